// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal platform in a real pseudo-terminal, driven through the keyecho program: keys as
// terminals send them, the colours and glyphs of its cells, a terminal too small, signals, and
// running another program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game_folder.h"
#include "pty_harness.h"

namespace korvalen::e2e {
namespace {

using namespace std::chrono_literals;

ChildOptions KeyEcho(const std::string& term = "xterm-256color",
                     std::vector<std::string> args = {}) {
  ChildOptions options;
  options.program = KORVALEN_KEYECHO;
  options.args = std::move(args);
  options.term = term;
  return options;
}

// The number after a label keyecho shows ("KEYS 3" on row 10), or nothing while it is not there.
std::optional<long> Shown(const PtyTerminal& term, int row, const std::string& label) {
  const std::string text = term.RowText(row);
  if (text.compare(0, label.size() + 1, label + " ") != 0) return std::nullopt;
  try {
    return std::stol(text.substr(label.size() + 1));
  } catch (...) {
    return std::nullopt;
  }
}

// The first screen is complete once its last row (the clock, row 22) is there: curses draws top to
// bottom, and a large first paint may arrive in several reads.
bool Started(PtyTerminal& term) {
  return term.WaitFor([&] { return term.Text(1, 1, 7) == "KEYECHO" && Shown(term, 22, "TIME"); });
}

// The key keyecho received last, and how many it has received: "KEYS 3 LAST -59" on row 10.
struct Received {
  long count = 0;
  std::optional<long> last;
};
Received Keys(const PtyTerminal& term) {
  Received r;
  const std::string text = term.RowText(10);
  r.count = Shown(term, 10, "KEYS").value_or(0);
  const size_t at = text.find(" LAST ");
  if (at != std::string::npos) r.last = std::stol(text.substr(at + 6));
  return r;
}

// Waits for the count-th key to be `expected`; gives the key shown when it is not.
std::optional<long> KeyNumber(PtyTerminal& term, long count, long expected) {
  term.WaitFor([&] { return Keys(term).count == count && Keys(term).last == expected; }, 5s);
  if (Keys(term).count != count) return std::nullopt;
  return Keys(term).last;
}

// The terminal as the shell had it: the normal screen, echo and line editing back on.
void ExpectRestored(const PtyTerminal& term) {
  EXPECT_FALSE(term.AltScreen()) << term.Dump();
  EXPECT_TRUE(term.CursorVisible());
  const termios modes = term.Modes();
  EXPECT_TRUE(modes.c_lflag & ECHO);
  EXPECT_TRUE(modes.c_lflag & ICANON);
  EXPECT_TRUE(modes.c_lflag & ISIG);
}

// --- The key table: the bytes each terminal sends for a key, and the PC code it must give. ---

struct KeyCase {
  std::string bytes;
  int pc;
  std::string what;
};

// What every terminal sends alike, or what the platform binds on all of them.
const std::vector<KeyCase> kCommonKeys = {
    {"a", 97, "a"},
    {"N", 78, "N"},
    {"\r", 13, "Enter"},
    {"\t", 9, "Tab"},
    {"\x13", 19, "Ctrl+S, a key and not flow control"},
    {"\x11", 17, "Ctrl+Q"},
    {"\x7f", 8, "Backspace as DEL"},
    {"\x08", 8, "Backspace as BS"},
    {"\x1b", 27, "Esc alone"},
    {"\x1bn", -49, "Alt+N"},
    {"\x1bN", -49, "Alt+Shift+N"},
    {"\x1br", -19, "Alt+R"},
    {"\x1b"
     "c",
     -46, "Alt+C"},
    {"\xc3\xa9", 130, "typed e-acute"},
    {"\xc3\xbc", 129, "typed u-umlaut"},
    {"\xe2\x82\xacx", 'x', "the euro sign has no form and is dropped"},
    {"\x1b[1;2Ax", 'x', "an unknown sequence (Shift+Up) is swallowed whole"},
    {"\x1b[Z", -15, "Shift+Tab"},
    {"\x1b[2~", -82, "Ins"},
    {"\x1b[3~", -83, "Del"},
    {"\x1b[1;5D", -115, "Ctrl+Left"},
    {"\x1b[1;5C", -116, "Ctrl+Right"},
    {"\x1b[1;5F", -117, "Ctrl+End"},
    {"\x1b[15~", -63, "F5"},
    {"\x1b[17~", -64, "F6"},
    {"\x1b[18~", -65, "F7"},
    {"\x1b[19~", -66, "F8"},
    {"\x1b[20~", -67, "F9"},
    {"\x1b[21~", -68, "F10"},
};

const std::vector<KeyCase> kXtermKeys = {
    {"\x1bOP", -59, "F1"},   {"\x1bOQ", -60, "F2"},    {"\x1bOR", -61, "F3"},
    {"\x1bOS", -62, "F4"},   {"\x1bOH", -71, "Home"},  {"\x1b[H", -71, "Home"},
    {"\x1bOF", -79, "End"},  {"\x1b[F", -79, "End"},   {"\x1b[1~", -71, "Home"},
    {"\x1b[4~", -79, "End"}, {"\x1bOA", -72, "Up"},    {"\x1bOB", -80, "Down"},
    {"\x1bOD", -75, "Left"}, {"\x1bOC", -77, "Right"}, {"\x1b[A", -72, "Up"},
    {"\x1b[D", -75, "Left"},
};

// tmux and GNU screen send the same keys.
const std::vector<KeyCase> kTmuxKeys = {
    {"\x1bOP", -59, "F1"},   {"\x1bOQ", -60, "F2"},    {"\x1b[1~", -71, "Home"},
    {"\x1b[4~", -79, "End"}, {"\x1bOA", -72, "Up"},    {"\x1bOB", -80, "Down"},
    {"\x1bOD", -75, "Left"}, {"\x1bOC", -77, "Right"},
};

const std::vector<KeyCase> kLinuxKeys = {
    {"\x1b[[A", -59, "F1"},  {"\x1b[[B", -60, "F2"},   {"\x1b[[C", -61, "F3"},
    {"\x1b[[D", -62, "F4"},  {"\x1b[[E", -63, "F5"},   {"\x1b[1~", -71, "Home"},
    {"\x1b[4~", -79, "End"}, {"\x1b[A", -72, "Up"},    {"\x1b[B", -80, "Down"},
    {"\x1b[D", -75, "Left"}, {"\x1b[C", -77, "Right"}, {"\x1b\t", -15, "Shift+Tab"},
};

struct TermKeys {
  std::string term;
  const std::vector<KeyCase>* own;
};

void PrintTo(const TermKeys& keys, std::ostream* out) {
  *out << keys.term;
}

class KeyTable : public ::testing::TestWithParam<TermKeys> {};

TEST_P(KeyTable, EachKeyGivesItsPcCode) {
  PtyTerminal term(KeyEcho(GetParam().term));
  ASSERT_TRUE(Started(term)) << term.Dump();
  std::vector<KeyCase> cases = *GetParam().own;
  cases.insert(cases.end(), kCommonKeys.begin(), kCommonKeys.end());
  long count = 0;
  for (const auto& c : cases) {
    term.Send(c.bytes);
    ++count;
    // Retried until the row shows the expected key: a screen may arrive in more than one read.
    const bool shown =
        term.WaitFor([&] { return Keys(term).count >= count && Keys(term).last == c.pc; }, 5s);
    EXPECT_TRUE(shown) << c.what << ": no key or another key came";
    EXPECT_EQ(Keys(term).count, count) << c.what << ": more than one key";
    EXPECT_EQ(Keys(term).last, c.pc) << c.what;
    if (!shown) break;
    count = Keys(term).count;
  }
  term.Send("\x18");  // Ctrl+X ends keyecho
  auto status = term.WaitExit();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->Status(), 0);
  ExpectRestored(term);
}

INSTANTIATE_TEST_SUITE_P(Terminals, KeyTable,
                         ::testing::Values(TermKeys{"xterm-256color", &kXtermKeys},
                                           TermKeys{"tmux-256color", &kTmuxKeys},
                                           TermKeys{"screen", &kTmuxKeys},
                                           TermKeys{"linux", &kLinuxKeys}),
                         [](const auto& termInfo) {
                           std::string name = termInfo.param.term;
                           for (char& ch : name) {
                             if (ch == '-') ch = '_';
                           }
                           return name;
                         });

TEST(Keys, AUsersEscDelayDecidesWhenEscAndALetterAreAltLetter) {
  // With the platform's own short delay an Esc and an n a moment later are two keys...
  {
    PtyTerminal term(KeyEcho());
    ASSERT_TRUE(Started(term));
    term.Send("\x1b");
    EXPECT_EQ(KeyNumber(term, 1, 27), 27) << term.Dump();
    term.Send("n");
    EXPECT_EQ(KeyNumber(term, 2, 110), 110) << term.Dump();
  }
  // ... and with ESCDELAY=3000 the same keys 300 ms apart are Alt+N.
  auto options = KeyEcho();
  options.env = {{"ESCDELAY", "3000"}};
  PtyTerminal term(options);
  ASSERT_TRUE(Started(term));
  term.Send("\x1b");
  std::this_thread::sleep_for(300ms);  // the gap between the two keys is the point of this case
  term.Send("n");
  EXPECT_EQ(KeyNumber(term, 1, -49), -49) << term.Dump();
}

// --- Colours and glyphs ---

constexpr int kXterm[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                            240, 63, 83, 87, 203, 207, 227, 231};

void ExpectEveryCellSetsItsBackground(const PtyTerminal& term) {
  int unset = 0;
  for (int row = 1; row <= term.Rows(); ++row) {
    for (int column = 1; column <= term.Columns(); ++column)
      unset += term.At(row, column).bg == kDefaultColour;
  }
  EXPECT_EQ(unset, 0) << "cells left in the terminal's own background";
}

TEST(Rendering, VgaPaletteOn256Colours) {
  PtyTerminal term(KeyEcho("xterm-256color"));
  ASSERT_TRUE(Started(term)) << term.Dump();
  EXPECT_EQ(term.Text(1, 1, 14), "KEYECHO COLOUR");
  for (int i = 0; i < 16; ++i) {
    const Cell c = term.At(2, 1 + i);
    EXPECT_EQ(c.character, 'A' + i);
    EXPECT_EQ(c.fg, kXterm[i]) << "foreground " << i;
    EXPECT_EQ(c.bg, 16) << "foreground " << i;
    EXPECT_FALSE(c.bold);
  }
  for (int i = 0; i < 8; ++i) {
    const Cell c = term.At(3, 1 + i);
    EXPECT_EQ(c.bg, kXterm[i]) << "background " << i;
    EXPECT_EQ(c.fg, 231);
  }
  ExpectEveryCellSetsItsBackground(term);
}

TEST(Rendering, CodePage437Glyphs) {
  PtyTerminal term(KeyEcho());
  ASSERT_TRUE(Started(term));
  const char32_t expected[] = {U'☺', U'⌂', U'░', U'▒', U'▓', U'╔', U'═', U'╗', U'█', U'ß'};
  const uint8_t bytes[] = {0x01, 0x7F, 0xB0, 0xB1, 0xB2, 0xC9, 0xCD, 0xBB, 0xDB, 0xE1};
  for (int i = 0; i < 10; ++i) {
    const Cell c = term.At(4, 1 + i);
    EXPECT_EQ(c.glyph, expected[i]) << i;
    EXPECT_EQ(c.character, bytes[i]) << i;
    EXPECT_EQ(c.fg, 227);  // yellow on blue
    EXPECT_EQ(c.bg, 19);
  }
}

TEST(Rendering, AsciiStandInsWhenTheLocaleIsNotUtf8) {
  auto options = KeyEcho();
  options.env = {{"LANG", "C"}};
  PtyTerminal term(options);
  ASSERT_TRUE(Started(term)) << term.Dump();
  EXPECT_EQ(term.Text(4, 1, 10), "o^:%#+=+#B");
}

TEST(Rendering, SixteenAnsiColours) {
  PtyTerminal term(KeyEcho("xterm-16color"));
  ASSERT_TRUE(Started(term));
  const int ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int i = 0; i < 16; ++i) {
    const Cell c = term.At(2, 1 + i);
    EXPECT_EQ(c.fg, ansi[i]) << "foreground " << i;
    EXPECT_EQ(c.bg, 0);
    EXPECT_FALSE(c.bold);
  }
  ExpectEveryCellSetsItsBackground(term);
}

TEST(Rendering, EightColoursShowBrightAsBold) {
  PtyTerminal term(KeyEcho("xterm"));
  ASSERT_TRUE(Started(term));
  const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int i = 0; i < 16; ++i) {
    const Cell c = term.At(2, 1 + i);
    EXPECT_EQ(c.fg, ansi[i % 8]) << "foreground " << i;
    EXPECT_EQ(c.bold, i >= 8) << "foreground " << i;
    EXPECT_EQ(c.bg, 0);
  }
  for (int i = 0; i < 8; ++i) EXPECT_EQ(term.At(3, 1 + i).bg, ansi[i]);
  // Light grey on black is curses' pair 0 here: it must still be set, not the terminal's own.
  EXPECT_EQ(term.At(1, 1).fg, 7);
  EXPECT_EQ(term.At(1, 1).bg, 0);
  ExpectEveryCellSetsItsBackground(term);
}

TEST(Rendering, BlinkIsTheTerminalsWhereItCanShowIt) {
  PtyTerminal term(KeyEcho("xterm-256color"));
  ASSERT_TRUE(Started(term));
  EXPECT_TRUE(term.At(5, 1).blink);
  EXPECT_FALSE(term.At(5, 3).blink);
}

TEST(Rendering, BlinkInSoftwareWhereTheTerminalDropsItWithColours) {
  // linux-16color cannot show blink together with colours (ncv): the cell is blanked in turn.
  PtyTerminal term(KeyEcho("linux-16color"));
  ASSERT_TRUE(Started(term));
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(term.WaitFor([&] { return term.At(5, 1).character == ' '; }, 3s)) << term.Dump();
    EXPECT_EQ(term.At(5, 1).bg, 0);
    ASSERT_TRUE(term.WaitFor([&] { return term.At(5, 1).character == 'B'; }, 3s)) << term.Dump();
    EXPECT_FALSE(term.At(5, 1).blink);
  }
  EXPECT_EQ(term.At(5, 3).character, 'R');
}

class Monochrome : public ::testing::TestWithParam<int> {};

TEST_P(Monochrome, AttributesOnlyAndAMonochromeDisplay) {
  auto options = KeyEcho("xterm-256color");
  if (GetParam() == 0) options.env = {{"NO_COLOR", "1"}};
  if (GetParam() == 1) options.args = {"--mono"};
  if (GetParam() == 2) options.term = "vt100";  // a terminal without colours
  PtyTerminal term(options);
  ASSERT_TRUE(Started(term)) << term.Dump();
  EXPECT_EQ(term.Text(1, 1, 12), "KEYECHO MONO");
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const Cell c = term.At(row, column);
      ASSERT_EQ(c.fg, kDefaultColour) << row << "," << column;
      ASSERT_EQ(c.bg, kDefaultColour) << row << "," << column;
    }
  }
  EXPECT_TRUE(term.At(5, 3).reverse);       // black on grey
  EXPECT_TRUE(term.At(5, 5).bold);          // white
  EXPECT_FALSE(term.At(1, 1).bold);         // light grey
  EXPECT_EQ(term.At(2, 1).character, ' ');  // black on black is not seen
  if (GetParam() != 2) {
    EXPECT_TRUE(term.At(5, 1).blink);
  }
}

std::string WayName(const ::testing::TestParamInfo<int>& way) {
  static const char* const kNames[] = {"NoColorSet", "ColoursSwitchedOff",
                                       "TerminalWithoutColours"};
  return kNames[way.param];
}

INSTANTIATE_TEST_SUITE_P(Ways, Monochrome, ::testing::Values(0, 1, 2), WayName);

TEST(Rendering, TheCursorIsHiddenUntilShownWhereTheGamePutsIt) {
  auto options = KeyEcho();
  options.rows = 27;  // one row above and below the game
  PtyTerminal term(options);
  ASSERT_TRUE(term.WaitForText(2, 1, "KEYECHO")) << term.Dump();
  EXPECT_FALSE(term.CursorVisible());
  term.Send("\x15");  // Ctrl+U
  EXPECT_TRUE(term.WaitFor([&] {
    return term.CursorVisible() && term.Cursor() == std::make_pair(13, 5);
  })) << term.Cursor().first
      << "," << term.Cursor().second;
}

// --- The size of the terminal ---

TEST(Size, CentredInALargerTerminalWithTheMarginPainted) {
  auto options = KeyEcho();
  options.rows = 31;
  options.columns = 100;
  PtyTerminal term(options);
  // (31 - 25) / 2 = 3 rows and (100 - 80) / 2 = 10 columns around the screen.
  ASSERT_TRUE(term.WaitForText(4, 11, "KEYECHO")) << term.Dump();
  ASSERT_TRUE(term.WaitForText(25, 11, "TIME")) << term.Dump();
  EXPECT_EQ(term.At(1, 1).bg, 16);
  EXPECT_EQ(term.At(31, 100).bg, 16);
  ExpectEveryCellSetsItsBackground(term);
  // A resize centres it again.
  term.Resize(25, 80);
  ASSERT_TRUE(Started(term)) << term.Dump();
}

TEST(Size, TooSmallShowsTheSizesAndStopsTheClockKeepingTheKeys) {
  PtyTerminal term(KeyEcho());
  ASSERT_TRUE(Started(term));
  ASSERT_TRUE(term.WaitFor([&] { return Shown(term, 22, "TIME") > 0; })) << term.Dump();
  const auto before = Clock::now();
  const long gameMsBefore = *Shown(term, 22, "TIME");

  term.Resize(20, 60);
  ASSERT_TRUE(term.WaitFor([&] {
    return term.ScreenContains("80x25") && term.ScreenContains("60x20");
  })) << term.Dump();
  term.Send("q");
  // The terminal stays too small for a while: the game's clock must not count that time.
  std::this_thread::sleep_for(1500ms);
  EXPECT_TRUE(term.WaitFor([&] { return term.ScreenContains("60x20"); }, 1s));

  term.Resize(25, 80);
  ASSERT_TRUE(Started(term)) << term.Dump();
  // The key typed meanwhile comes now.
  EXPECT_EQ(KeyNumber(term, 1, 'q'), 'q') << term.Dump();
  ASSERT_TRUE(term.WaitFor([&] { return Shown(term, 22, "TIME") > gameMsBefore; })) << term.Dump();
  const long gameMs = *Shown(term, 22, "TIME") - gameMsBefore;
  const auto wallMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before).count();
  EXPECT_LT(gameMs, wallMs - 1000) << "the clock ran on while the terminal was too small";
}

TEST(Size, TooSmallFromTheStart) {
  auto options = KeyEcho();
  options.rows = 24;
  options.columns = 80;
  PtyTerminal term(options);
  ASSERT_TRUE(term.WaitFor([&] {
    return term.ScreenContains("80x25") && term.ScreenContains("80x24");
  })) << term.Dump();
  // The message stands on black, not on the terminal's own background.
  ExpectEveryCellSetsItsBackground(term);
  EXPECT_EQ(term.At(1, 1).bg, 16);
  term.Resize(25, 80);
  ASSERT_TRUE(Started(term)) << term.Dump();
  EXPECT_EQ(term.At(2, 15).fg, 227);
}

// --- Every way out restores the terminal ---

TEST(Ending, SigtermRestoresTheTerminalAndExitsWith143) {
  PtyTerminal term(KeyEcho());
  ASSERT_TRUE(Started(term));
  EXPECT_TRUE(term.AltScreen());
  EXPECT_FALSE(term.Modes().c_lflag & ECHO);
  term.Signal(SIGTERM);
  auto status = term.WaitExit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->exited);
  EXPECT_EQ(status->Status(), 143);
  ExpectRestored(term);
}

// Ctrl+C typed at the terminal and a hang-up: each ends the program with 128 + its signal.
struct EndingCase {
  const char* name;
  const char* typed;  // bytes typed, or nothing
  int signal;         // a signal sent, or 0
  int status;
};

class Endings : public ::testing::TestWithParam<EndingCase> {};

TEST_P(Endings, EndWithTheirSignalsStatusAndRestoreTheTerminal) {
  const EndingCase& c = GetParam();
  PtyTerminal term(KeyEcho());
  ASSERT_TRUE(Started(term));
  if (c.typed) term.Send(c.typed);
  if (c.signal) term.Signal(c.signal);
  auto status = term.WaitExit();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->Status(), c.status);
  ExpectRestored(term);
}

INSTANTIATE_TEST_SUITE_P(Ending, Endings,
                         ::testing::Values(EndingCase{"CtrlCIsAnInterrupt", "\x03", 0, 130},
                                           EndingCase{"Hangup", nullptr, SIGHUP, 129}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(Ending, AClosedWindowEndsTheProgramAsAHangup) {
  PtyTerminal term(KeyEcho());
  ASSERT_TRUE(Started(term));
  term.CloseTerminal();
  auto status = term.WaitExit();
  ASSERT_TRUE(status) << "still running after its terminal closed";
  EXPECT_EQ(status->Status(), 129);
}

TEST(Ending, TheEndOfInputCountsAsAHangup) {
  // Started with hang-ups ignored, the program sees its closed terminal only as input that has
  // ended: it must end all the same, neither spinning nor hanging.
  auto options = KeyEcho();
  options.ignoredSignals = {SIGHUP};
  PtyTerminal term(options);
  ASSERT_TRUE(Started(term));
  term.CloseTerminal();
  auto status = term.WaitExit();
  ASSERT_TRUE(status) << "still running after its terminal closed";
  EXPECT_EQ(status->Status(), 129);
}

TEST(Ending, ACrashRestoresTheTerminalFirst) {
  PtyTerminal term(KeyEcho());
  ASSERT_TRUE(Started(term));
  term.Send("\x0b");  // Ctrl+K: keyecho crashes on purpose
  auto status = term.WaitExit();
  ASSERT_TRUE(status);
  // Killed by the signal (or, in a sanitizer build, ended by the sanitizer's report).
  EXPECT_TRUE(!status->exited || status->code != 0);
  if (!status->exited) {
    EXPECT_EQ(status->signal, SIGSEGV);
  }
  ExpectRestored(term);
}

TEST(Ending, NoTerminalToRunInIsANotice) {
  // Standard input is not a terminal: the program says so and ends with status 1.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDERR_FILENO);
    execl(KORVALEN_KEYECHO, "keyecho", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

// A terminal the game cannot be drawn on is refused as one that is not known at all: the same
// notice, status 1, nothing drawn and the terminal's modes untouched.
class RefusedTerminal : public ::testing::TestWithParam<std::string> {};

TEST_P(RefusedTerminal, IsANotice) {
  PtyTerminal term(KeyEcho(GetParam()));
  auto status = term.WaitExit();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->Status(), 1);
  const std::string& out = term.Output();
  const size_t notice = out.find("Korvalen cannot use this terminal (TERM=" + GetParam() + ").");
  ASSERT_NE(notice, std::string::npos) << term.Dump();
  EXPECT_EQ(out.substr(0, notice).find('\x1b'), std::string::npos) << "something was drawn";
  EXPECT_TRUE(term.Modes().c_lflag & ECHO);
}

INSTANTIATE_TEST_SUITE_P(Ending, RefusedTerminal,
                         // Unknown; no cursor addressing and no clearing; a printing terminal;
                         // clearing without cursor addressing.
                         ::testing::Values("no-such-terminal", "dumb", "lpr", "glasstty"),
                         [](const ::testing::TestParamInfo<std::string>& terminal) {
                           std::string name;
                           for (char c : terminal.param)
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

// --- The speaker ---

// The samples SDL's disk driver has written so far.
std::vector<int16_t> ReadSamples(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> samples(bytes.size() / 2);
  if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

// The first and one past the last sounding sample, once a tone has sounded and at least
// `silence` samples of silence have followed it.
std::optional<std::pair<size_t, size_t>> SoundedTone(const std::vector<int16_t>& samples,
                                                     size_t silence = 4410) {
  size_t last = samples.size();
  while (last > 0 && samples[last - 1] == 0) --last;
  if (last == 0 || samples.size() - last <= silence) return std::nullopt;
  size_t first = 0;
  while (samples[first] == 0) ++first;
  return std::make_pair(first, last);
}

// Reads the disk driver's file until a whole tone is in it: a tenth of a second of silence after
// it, or the device closed after its fade-out (the speaker closes it soon after a sound, and the
// file then stops growing).
class ToneInFile {
 public:
  explicit ToneInFile(std::filesystem::path file) : file_(std::move(file)) {}
  bool operator()() {
    samples = ReadSamples(file_);
    const auto now = Clock::now();
    if (samples.size() != size_) {
      size_ = samples.size();
      grew_ = now;
    }
    tone = SoundedTone(samples);
    // 2 ms of fade-out at 44.1 kHz: 88 samples.
    if (!tone && now - grew_ > std::chrono::milliseconds(300)) tone = SoundedTone(samples, 88);
    return tone.has_value();
  }
  std::vector<int16_t> samples;
  std::optional<std::pair<size_t, size_t>> tone;

 private:
  std::filesystem::path file_;
  size_t size_ = 0;
  Clock::time_point grew_ = Clock::now();
};

// SDL's disk driver writes the samples to a file, one buffer (256 samples, 5.8 ms) every 6 ms: a
// device a little slower than real time, as a sound card may be.
std::vector<std::pair<std::string, std::string>> DiskAudio(const std::filesystem::path& file) {
  return {{"SDL_AUDIODRIVER", "disk"},
          {"SDL_DISKAUDIOFILE", file.string()},
          {"SDL_DISKAUDIODELAY", "6"}};
}

// A pause of n ticks lasts between n - 1 and n tick periods (2422.9 samples each at 44.1 kHz).
const double kTickSamples = 44100.0 * 65536 / 1193180;

// The disk driver runs in real time: on a machine loaded by other tests a buffer may come late and
// the speaker's timeline skip ahead, so a run whose length falls outside the bounds is tried again.
TEST(Speaker, ATonePlaysOnTheSoundDeviceForItsTicks) {
  namespace fs = std::filesystem;
  double length = 0;
  for (int attempt = 1; attempt <= 3; ++attempt) {
    char pattern[] = "/tmp/korvalen-audio-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path file = fs::path(pattern) / "speaker.raw";
    auto options = KeyEcho();
    options.env = DiskAudio(file);
    PtyTerminal term(options);
    ASSERT_TRUE(Started(term));
    term.Send("\x14");  // Ctrl+T: 441 Hz for nine ticks
    ToneInFile read(file);
    ASSERT_TRUE(term.WaitFor([&] { return read(); })) << read.samples.size() << " samples";
    const std::vector<int16_t>& samples = read.samples;
    const auto [first, last] = *read.tone;
    length = static_cast<double>(last - first);
    const bool whole = length >= 8 * kTickSamples - 10 && length <= 9 * kTickSamples + 200;
    if (whole || attempt == 3) {
      EXPECT_GE(length, 8 * kTickSamples - 10) << "attempt " << attempt;
      EXPECT_LE(length, 9 * kTickSamples + 200) << "attempt " << attempt;
      // 441 Hz: the sign changes every 50 samples, the level is the same throughout.
      const size_t middle = first + 1000;
      size_t edge = middle;
      while ((samples[edge] > 0) == (samples[middle] > 0)) ++edge;
      for (size_t i = edge; i < edge + 500; ++i) {
        ASSERT_EQ(samples[i] > 0, (((i - edge) / 50) % 2 == 0) == (samples[edge] > 0))
            << "sample " << i;
        ASSERT_EQ(std::abs(samples[i]), std::abs(samples[middle]));
      }
      fs::remove_all(pattern);
      return;
    }
    fs::remove_all(pattern);
  }
}

// While the game waits long for a key, no sound device keeps waking it: the device is let go, and
// the key brings it back in time for the sound that answers it. (Tried again, as above, when a
// loaded machine made the real-time driver late.)
TEST(Speaker, ALongWaitForAKeyLetsTheDeviceGoAndTheKeyBringsItBack) {
  namespace fs = std::filesystem;
  for (int attempt = 1; attempt <= 3; ++attempt) {
    GameFolder folder;
    folder.SetSavedPosition(1);  // no new order drawn at start-up
    const fs::path file = folder / "speaker.raw";
    ChildOptions options = Korvalen(folder);
    options.env = DiskAudio(file);
    PtyTerminal term(options);
    ASSERT_TRUE(term.WaitForScreenText("Hit any key to start")) << term.Dump();
    auto threads = [&] {
      const fs::path tasks = "/proc/" + std::to_string(term.Pid()) + "/task";
      std::error_code error;
      return std::distance(fs::directory_iterator(tasks, error), fs::directory_iterator());
    };
    ASSERT_TRUE(term.WaitFor([&] { return threads() == 1; }, 5s)) << "the audio thread runs on";

    term.Send(" ");
    ASSERT_TRUE(term.WaitForScreenText("Do you want the sound on (Y/N)?")) << term.Dump();
    // The prompt's beep, 400 Hz for two ticks, sounds whole on the device opened again.
    ToneInFile read(file);
    ASSERT_TRUE(term.WaitFor([&] { return read(); })) << read.samples.size() << " samples";
    const double length = static_cast<double>(read.tone->second - read.tone->first);
    const bool whole = length >= 1 * kTickSamples - 10 && length <= 2 * kTickSamples + 200;
    if (whole || attempt == 3) {
      EXPECT_GE(length, 1 * kTickSamples - 10) << "attempt " << attempt;
      EXPECT_LE(length, 2 * kTickSamples + 200) << "attempt " << attempt;
      return;
    }
  }
}

// --- Waiting costs nothing ---

long CpuTicks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // Fields after the command's closing parenthesis; utime and stime are the 12th and 13th.
  std::istringstream rest(all.substr(all.rfind(')') + 2));
  std::string field;
  long utime = 0;
  long stime = 0;
  for (int i = 1; i <= 13 && rest >> field; ++i) {
    if (i == 12) utime = std::stol(field);
    if (i == 13) stime = std::stol(field);
  }
  return utime + stime;
}

TEST(Waiting, AWaitingProgramUsesAlmostNoProcessor) {
  PtyTerminal term(KeyEcho());
  ASSERT_TRUE(Started(term));
  const long before = CpuTicks(term.Pid());
  const auto start = Clock::now();
  // keyecho waits tick by tick; read its output meanwhile so it never blocks on the terminal.
  term.WaitFor([] { return false; }, 2s);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const double cpuSeconds = static_cast<double>(CpuTicks(term.Pid()) - before) /
                            static_cast<double>(sysconf(_SC_CLK_TCK));
  // A wait that spins would use the whole of it.
  EXPECT_LT(cpuSeconds, seconds * 0.3);
}

// --- Running another program ---

TEST(RunProgram, LeavesTheScreenRunsTheProgramAndComesBack) {
  PtyTerminal term(KeyEcho());
  ASSERT_TRUE(Started(term));
  term.Send("\x12");  // Ctrl+R: runs e2e_child, found beside keyecho
  ASSERT_TRUE(term.WaitForScreenText("CHILD RUNNING")) << term.Dump();
  EXPECT_FALSE(term.AltScreen());
  EXPECT_TRUE(term.Modes().c_lflag & ICANON);
  term.Send("\r");
  ASSERT_TRUE(term.WaitForText(23, 1, "RAN 1")) << term.Dump();
  EXPECT_TRUE(term.AltScreen());
  EXPECT_EQ(term.Text(1, 1, 14), "KEYECHO COLOUR");
  EXPECT_EQ(term.At(2, 15).fg, 227);
  // Keys work as before.
  term.Send("\x1bOP");
  EXPECT_EQ(KeyNumber(term, 2, -59), -59) << term.Dump();
}

struct RunCase {
  std::string name;
  std::string program;
  std::string path;  // PATH for keyecho
  bool strayInWorkingDir;
  std::string shown;
};

void PrintTo(const RunCase& c, std::ostream* out) {
  *out << c.name;
}

class RunProgramTable : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunProgramTable, FindsProgramsOnlyWhereItShould) {
  namespace fs = std::filesystem;
  const RunCase& c = GetParam();
  char pattern[] = "/tmp/korvalen-e2e-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  // A program lying in the current directory must never be run by a bare name.
  std::ofstream(dir / "stray") << "#!/bin/sh\necho STRAY RAN\n";
  chmod((dir / "stray").c_str(), 0755);
  auto options = KeyEcho("xterm-256color", {"--run", c.program});
  options.workingDir = dir.string();
  options.env = {{"PATH", c.path}};
  {
    PtyTerminal term(options);
    ASSERT_TRUE(Started(term));
    term.Send("\x12");
    EXPECT_TRUE(term.WaitForText(23, 1, c.shown)) << term.Dump();
    EXPECT_FALSE(term.ScreenContains("STRAY RAN"));
    EXPECT_EQ(term.Text(1, 1, 7), "KEYECHO");
  }
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunProgramTable,
    ::testing::Values(RunCase{"Missing", "no-such-program", "/usr/bin:/bin", false, "RAN 0"},
                      RunCase{"NotFromTheCurrentDirectory", "stray", ":.:/usr/bin", true, "RAN 0"},
                      RunCase{"OnThePath", "true", "/usr/bin:/bin", false, "RAN 1"},
                      RunCase{"AGivenPath", "/bin/true", "", false, "RAN 1"},
                      RunCase{"AGivenPathThatIsNoProgram", "/etc/hostname", "", false, "RAN 0"}),
    [](const auto& runInfo) { return runInfo.param.name; });

}  // namespace
}  // namespace korvalen::e2e
