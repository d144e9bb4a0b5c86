// SPDX-License-Identifier: GPL-3.0-or-later
// The real game in a pseudo-terminal from its start: the command line, the title screen and help
// page 7, the game screen with its sound label, black and white, a terminal too small, and a
// terminate. Each test plays in a game folder of its own.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "game_folder.h"
#include "pty_harness.h"

namespace korvalen::e2e {
namespace {

using namespace std::chrono_literals;

constexpr const char* kCommandLineError = "Incorrect command line paramenter.  Try again.";

// Waits for the whole title screen, exactly as its image file has it.
::testing::AssertionResult ShowsTitle(PtyTerminal& term, const GameFolder& folder) {
  return ShowsScreen(term, ExpectedScreen(folder.Image("KORVALEN.OPN")));
}

// Writes text into an expected image as the game writes it: at a place, in an attribute.
void Put(console::ScreenImage& image, int row, int column, std::string_view cp437,
         uint8_t attribute) {
  for (size_t i = 0; i < cp437.size(); ++i) {
    auto& cell = image[static_cast<size_t>(console::CellIndex(row, column + static_cast<int>(i)))];
    cell.character = static_cast<uint8_t>(cp437[i]);
    cell.attribute = attribute;
  }
}

// Help page 7 as a whole: its title, its first and last lines and the footer.
::testing::AssertionResult HelpPageSeven(const PtyTerminal& term) {
  auto shown = TextAt(term, 1, 32, "Starting the game");
  if (shown) shown = TextAt(term, 3, 3, "The object of the game is to accumulate");
  if (shown) shown = TextAt(term, 21, 3, "From anywhere in the program, ESC exits");
  if (shown) shown = TextAt(term, 23, 15, "F1 for on-line Manual or any other key to return");
  return shown;
}

// --- The command line ---

struct CommandLineCase {
  std::string name;
  std::vector<std::string> args;
};

void PrintTo(const CommandLineCase& c, std::ostream* out) {
  *out << c.name;
}

class CommandLineError : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineError, ShowsTheMessageOnRowOneAndEndsWithStatusTwo) {
  GameFolder folder;
  // The error comes before anything is read: without the images and the state file it is still
  // the command-line error, not a missing file.
  folder.Remove("KORVALEN.OPN");
  folder.Remove("KORVALEN.SCR");
  folder.Remove("KORVALEN.CFG");
  PtyTerminal term(Korvalen(folder, GetParam().args));
  const auto status = term.WaitExit();
  ASSERT_TRUE(status) << term.Dump();
  EXPECT_TRUE(status->exited);
  EXPECT_EQ(status->Status(), 2);
  // Told again once the terminal is back to normal, where it stays readable.
  EXPECT_EQ(term.Text(1, 1, static_cast<int>(std::strlen(kCommandLineError))), kCommandLineError)
      << term.Dump();
  EXPECT_FALSE(term.ScreenContains("File not found")) << term.Dump();
  // On the terminal's own screen after the game: why, with the name as taken and the limit.
  EXPECT_NE(term.Output().find("korvalen: the name after P: may have at most 9 characters"),
            std::string::npos)
      << term.Output();
  ExpectTerminalRestored(term);
}

INSTANTIATE_TEST_SUITE_P(
    Names, CommandLineError,
    ::testing::Values(CommandLineCase{"TenCharacters", {"P:ABCDEFGHIJ"}},
                      CommandLineCase{"InSmallLetters", {"p:abcdefghij"}},
                      // The name runs to the end of the line: "ANN NOSOUND" has 11 characters.
                      CommandLineCase{"AnOptionAfterTheName", {"P:ANN", "NOSOUND"}},
                      // Ten characters, twenty bytes of UTF-8.
                      CommandLineCase{"TenAccentedLetters",
                                      {"P:\xc3\x85\xc3\x85\xc3\x85\xc3\x85"
                                       "\xc3\x85\xc3\x85\xc3\x85\xc3\x85"
                                       "\xc3\x85\xc3\x85"}}),
    [](const auto& caseInfo) { return caseInfo.param.name; });

struct PresetCase {
  std::string name;
  std::vector<std::string> args;
  std::string shownName;  // UTF-8
};

void PrintTo(const PresetCase& c, std::ostream* out) {
  *out << c.name;
}

class PresetName : public ::testing::TestWithParam<PresetCase> {};

TEST_P(PresetName, NineCharactersAreAcceptedAndTheGameStartsForOnePlayer) {
  GameFolder folder;
  PtyTerminal term(Korvalen(folder, GetParam().args));
  ASSERT_TRUE(ShowsTitle(term, folder));
  term.Send("x");
  // No sound prompt and no player prompts: the first turn waits for its key.
  const std::string name = Cp437(GetParam().shownName);
  EXPECT_TRUE(Eventually(term, [&] {
    // The name centred on column 23 of row 20: 23 - 4.5 rounds to the even 18.
    auto shown = TextAt(term, 3, 20, name + ", hit any key to start spinner.");
    if (shown) shown = TextAt(term, 25, 71, "Sound OFF");
    if (shown) shown = TextAt(term, 20, 18, name);
    return shown;
  }));
}

INSTANTIATE_TEST_SUITE_P(
    Names, PresetName,
    ::testing::Values(PresetCase{"Capitals", {"NOSOUND", "P:ABCDEFGHI"}, "ABCDEFGHI"},
                      PresetCase{
                          "SmallLettersBecomeCapitals", {"nosound", "p:abcdefghi"}, "ABCDEFGHI"},
                      // Nine characters of code page 437, eighteen bytes as typed.
                      PresetCase{"NineAccentedLetters",
                                 {"NOSOUND",
                                  "P:\xc3\x85\xc3\x85\xc3\x85\xc3\x85\xc3\x85\xc3\x85"
                                  "\xc3\x85\xc3\x85\xc3\x85"},
                                 "\xc3\x85\xc3\x85\xc3\x85\xc3\x85\xc3\x85\xc3\x85\xc3\x85\xc3"
                                 "\x85\xc3\x85"}),
    [](const auto& caseInfo) { return caseInfo.param.name; });

// Typed glyphs whose code page 437 code is a control code are dropped at the name prompt: a ←
// (0x1B) does not leave like Esc, a ♪ (0x0D) is no Enter, a ○ (0x09) no Tab.
TEST(NamePrompt, TypedGlyphsOfControlCodesAreNotKeys) {
  GameFolder folder;
  PtyTerminal term(Korvalen(folder, {"NOSOUND"}));
  ASSERT_TRUE(ShowsTitle(term, folder));
  term.Send("x");
  ASSERT_TRUE(term.WaitForScreenText("How many players (1-4)?"));
  term.Send("1");
  ASSERT_TRUE(term.WaitForScreenText("Player #1"));
  term.Send("A\u2190\u266A\u25CBB");
  EXPECT_TRUE(Eventually(term, [&] { return TextAt(term, 3, 32, "AB"); }));
  term.Send("\r");
  EXPECT_TRUE(Eventually(term, [&] { return TextAt(term, 3, 20, "AB"); }));
  EXPECT_TRUE(term.WaitForScreenText("hit any key to start spinner."));
}

// --- Start-up ends that are not the game's ---

TEST(StartUp, AMissingStateFileEndsBeforeTheTitleWithANotice) {
  GameFolder folder;
  folder.Remove("KORVALEN.CFG");
  PtyTerminal term(Korvalen(folder, {"NOSOUND"}));
  const auto status = term.WaitExit();
  ASSERT_TRUE(status) << "the game waits although it cannot play:\n" << term.Dump();
  EXPECT_EQ(status->Status(), 1);
  EXPECT_TRUE(term.ScreenContains("KORVALEN.CFG")) << term.Dump();
  ExpectTerminalRestored(term);
}

TEST(StartUp, AMissingTitleImageIsAFatalErrorThatWaitsForAKey) {
  GameFolder folder;
  folder.Remove("KORVALEN.OPN");
  PtyTerminal term(Korvalen(folder, {"NOSOUND"}));
  ASSERT_TRUE(term.WaitForScreenText("Hit any key to return to system")) << term.Dump();
  EXPECT_TRUE(term.ScreenContains("File not found")) << term.Dump();
  EXPECT_TRUE(term.Running());
  // The wait throws away keys typed before it began, and the report shows just before it: a key
  // sent at once may land in between, so it is sent again until the program has gone.
  std::optional<ExitStatus> status;
  for (int attempt = 0; attempt < 20 && !status; ++attempt) {
    term.Send("x");
    status = term.WaitExit(std::chrono::milliseconds(500));
  }
  ASSERT_TRUE(status) << term.Dump();
  EXPECT_EQ(status->Status(), 1);
  // The report is repeated where it stays readable, naming where the picture was looked for and
  // the command that puts the pictures there.
  EXPECT_TRUE(term.ScreenContains("File not found")) << term.Dump();
  const std::string shown = std::filesystem::canonical(folder.Path()).string();
  EXPECT_NE(term.Output().find("korvalen: File not found in LoadScreenImage (" + shown +
                               "/KORVALEN.OPN).  korvabank fresh " + shown + "/KORVALEN.ANS"),
            std::string::npos)
      << term.Output();
  ExpectTerminalRestored(term);
}

// --- A resource that runs out as the game starts ---

// Too few files may be open for curses to read the terminal's description: the notice names the
// limit, and no terminal that is fine is blamed. Descriptors 3 and 4 are closed first, should the
// test's runner have left them open (ctest leaves its log there), so that the game has only its
// own below the limit.
TEST(StartWithoutResources, TooFewOpenFilesAreTold) {
  GameFolder folder;
  ChildOptions options = Korvalen(folder);
  options.program = "/bin/sh";
  options.args = {"-c", "exec 3>&- 4>&-; ulimit -n 5 && exec \"$0\" NOSOUND", KORVALEN_BINARY};
  PtyTerminal term(options);
  const auto status = term.WaitExit();
  ASSERT_TRUE(status) << term.Dump();
  EXPECT_EQ(status->Status(), 1);
  EXPECT_NE(term.Output().find(
                "Korvalen cannot start: too many open files (the limit, ulimit -n, is 5)."),
            std::string::npos)
      << term.Output();
  EXPECT_EQ(term.Output().find("cannot use this terminal"), std::string::npos) << term.Output();
}

// --- Standard error closed at the start ---

// Started with standard error closed, the game and the manual hold /dev/null in its place, so
// that what they open (the signal pipe, a data file) never takes descriptor 2 and a message meant
// for standard error cannot go into it.
TEST(ClosedStandardError, IsDevNullWhileTheProgramRuns) {
  struct Case {
    std::string program;
    std::vector<std::string> args;
    std::string shows;
  };
  const std::vector<Case> cases = {
      {KORVALEN_BINARY, {"NOSOUND"}, "Hit any key to start"},
      {std::string(KORVALEN_GAME_DIR) + "/korvadoc", {}, "Korvalen manual"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    GameFolder folder;
    ChildOptions options = Korvalen(folder);
    options.program = "/bin/sh";
    options.args = {"-c", "exec \"$0\" \"$@\" 2>&-", c.program};
    options.args.insert(options.args.end(), c.args.begin(), c.args.end());
    PtyTerminal term(options);
    ASSERT_TRUE(term.WaitForScreenText(c.shows)) << term.Dump();
    const auto target =
        std::filesystem::read_symlink("/proc/" + std::to_string(term.Pid()) + "/fd/2");
    EXPECT_EQ(target, "/dev/null");
    term.Signal(SIGTERM);
    EXPECT_TRUE(term.WaitExit());
  }
}

// --- The game folder removed under the running game ---

// What can no longer be saved, and a file no longer found, are told with the folder the game
// started in, as when it is there; the closing screen names that folder too.
TEST(FolderRemoved, TheMessagesNameTheFolderTheGameStartedIn) {
  for (const bool playOn : {false, true}) {
    SCOPED_TRACE(playOn ? "playing on" : "leaving");
    GameFolder folder;
    const std::string shown = std::filesystem::canonical(folder.Path()).string();
    ChildOptions options = Korvalen(folder, {"NOSOUND", "P:ANN"});
    options.env.emplace_back("HOME", "/nonexistent");
    PtyTerminal term(options);
    ASSERT_TRUE(term.WaitForScreenText("Hit any key to start")) << term.Dump();
    term.Send(" ");
    ASSERT_TRUE(term.WaitForScreenText("hit any key to start spinner.")) << term.Dump();
    std::filesystem::remove_all(folder.Path());
    std::optional<ExitStatus> status;
    if (playOn) {
      // The spinner, and the question its stop loads from a question file that has gone.
      for (int attempt = 0; attempt < 10 && !term.ScreenContains("Hit any key to stop");
           ++attempt) {
        term.Send(" ");
        term.WaitForScreenText("Hit any key to stop spinner.", 500ms);
      }
      term.Send(" ");
      status = term.WaitExit(30s);
      ASSERT_TRUE(status) << term.Dump();
      EXPECT_EQ(status->Status(), 1);
      EXPECT_NE(term.Output().find("korvalen: The question file KORVALEN.ANS was not found in " +
                                   shown + "."),
                std::string::npos)
          << term.Output();
    } else {
      for (int attempt = 0; attempt < 10 && !term.ScreenContains("Exit to DOS (Y/N)?"); ++attempt) {
        term.Send("\x1b");
        term.WaitForScreenText("Exit to DOS (Y/N)?", 500ms);
      }
      term.Send("y");
      ASSERT_TRUE(term.WaitForScreenText("Thanks for Playing Korvalen 95")) << term.Dump();
      EXPECT_TRUE(term.ScreenContains(Cp437(shown))) << term.Dump();
      status = term.WaitExit();
      ASSERT_TRUE(status) << term.Dump();
      EXPECT_EQ(status->Status(), 0);
      EXPECT_NE(term.Output().find("The question position could not be saved to " + shown +
                                   "/KORVALEN.CFG: No such file or directory."),
                std::string::npos)
          << term.Output();
    }
    EXPECT_EQ(term.Output().find("./KORVALEN"), std::string::npos) << term.Output();
    EXPECT_EQ(term.Output().find(" .."), std::string::npos) << term.Output();
  }
}

// --- The title screen and help page 7 ---

TEST(Title, ShowsTheTitleImageCellForCell) {
  GameFolder folder;
  PtyTerminal term(Korvalen(folder, {"NOSOUND"}));
  ASSERT_TRUE(ShowsTitle(term, folder));
  EXPECT_TRUE(term.AltScreen());
  EXPECT_FALSE(term.CursorVisible());
  // The title waits: no beep, no game screen, until a key.
  EXPECT_FALSE(term.WaitFor(
      [&] { return !SameScreen(ExpectedScreen(folder.Image("KORVALEN.OPN")), Take(term)); }, 500ms))
      << term.Dump();
}

TEST(Title, F1ShowsHelpPageSevenAndAnyKeyBringsTheTitleBackExactly) {
  GameFolder folder;
  PtyTerminal term(Korvalen(folder, {"NOSOUND"}));
  ASSERT_TRUE(ShowsTitle(term, folder));
  const Snapshot title = Take(term);
  const bool cursorShown = term.CursorVisible();

  for (int time = 1; time <= 2; ++time) {
    term.Send(kF1);
    ASSERT_TRUE(Eventually(term, [&] { return HelpPageSeven(term); }));
    // Black on light grey in a single-line frame over rows 1-23.
    EXPECT_EQ(term.At(1, 1).character, 0xDA);
    EXPECT_EQ(term.At(23, 80).character, 0xD9);
    EXPECT_EQ(term.At(1, 1).fg, kXtermColour[0]);
    EXPECT_EQ(term.At(1, 1).bg, kXtermColour[7]);
    EXPECT_EQ(term.At(12, 40).bg, kXtermColour[7]);
    // Below the page the title stays as it was.
    for (int column = 1; column <= 80; ++column) {
      const size_t at = static_cast<size_t>(console::CellIndex(24, column));
      EXPECT_TRUE(SameCell(term.At(24, column), title[at])) << "row 24 column " << column;
    }
    term.Send(time == 1 ? "x" : "\r");
    ASSERT_TRUE(ShowsScreen(term, title)) << "after help page " << time;
    EXPECT_EQ(term.CursorVisible(), cursorShown);
  }
  // The title still waits for its key after the help.
  term.Send("x");
  EXPECT_TRUE(term.WaitForText(3, 21, "How many players (1-4)?")) << term.Dump();
}

// --- The game screen ---

TEST(GameScreen, AnyKeyShowsTheGameImageWithSoundOnInWhiteOnBlack) {
  GameFolder folder;
  // A saved position inside the order: the start resumes there and draws no new order, so the
  // screen waits at the sound prompt with the label start-up wrote.
  folder.SetSavedPosition(1);
  const std::string order = folder.Read("KORVALEN.QUE");
  PtyTerminal term(Korvalen(folder));
  ASSERT_TRUE(ShowsTitle(term, folder));
  term.Send("x");

  console::ScreenImage expected = folder.Image("KORVALEN.SCR");
  Put(expected, 25, 71, "Sound ON ", 15);
  Put(expected, 3, 20, "Do you want the sound on (Y/N)?", 15);
  ASSERT_TRUE(ShowsScreen(term, ExpectedScreen(expected)));
  EXPECT_EQ(term.At(25, 71).fg, 231);
  EXPECT_EQ(term.At(25, 71).bg, 16);
  EXPECT_EQ(folder.Read("KORVALEN.QUE"), order) << "a new order was drawn";
  EXPECT_EQ(folder.SavedPosition(), 1);

  // The prompt beeps before it waits, and a key typed during the beep is thrown away: N is typed
  // again until the prompt has taken it.
  auto nextTry = Clock::now();
  ASSERT_TRUE(term.WaitFor([&] {
    if (Clock::now() >= nextTry) {
      term.Send("n");
      nextTry = Clock::now() + 300ms;
    }
    return term.Text(25, 71, 9) == "Sound OFF";
  })) << term.Dump();
  EXPECT_EQ(term.At(25, 79).fg, 231);
  EXPECT_TRUE(term.WaitForText(3, 21, "How many players (1-4)?")) << term.Dump();
}

TEST(GameScreen, NosoundShufflesANewOrderAndSkipsTheSoundPrompt) {
  // The built game folder holds a saved position past the order's end: the first start draws a new
  // order. With NOSOUND it makes no sound and is not paced by the clicks.
  GameFolder folder;
  const std::string builtOrder = folder.Read("KORVALEN.QUE");
  PtyTerminal term(Korvalen(folder, {"NOSOUND"}));
  ASSERT_TRUE(ShowsTitle(term, folder));
  term.Send("x");
  // The shuffle notice is gone and the bottom line is the game image's again.
  const Snapshot image = ExpectedScreen(folder.Image("KORVALEN.SCR"));
  EXPECT_TRUE(Eventually(term, [&] {
    auto shown = TextAt(term, 3, 21, "How many players (1-4)?");
    if (shown) shown = TextAt(term, 25, 71, "Sound OFF");
    for (int column = 1; shown && column <= 70; ++column) {
      const size_t at = static_cast<size_t>(console::CellIndex(25, column));
      if (!SameCell(term.At(25, column), image[at])) {
        shown = ::testing::AssertionFailure()
                << "row 25 column " << column << ": " << Describe(term.At(25, column));
      }
    }
    return shown;
  }));

  EXPECT_EQ(folder.SavedPosition(), 1);
  const std::string order = folder.Read("KORVALEN.QUE");
  ASSERT_EQ(order.size(), builtOrder.size());
  EXPECT_NE(order, builtOrder);
  // A permutation of the record numbers.
  std::vector<int> numbers;
  for (size_t i = 0; i + 4 <= order.size(); i += 4) {
    float value = 0;
    std::memcpy(&value, order.data() + i, 4);
    numbers.push_back(static_cast<int>(value));
  }
  std::sort(numbers.begin(), numbers.end());
  for (size_t i = 0; i < numbers.size(); ++i) ASSERT_EQ(numbers[i], static_cast<int>(i) + 1);
}

// --- Black and white ---

// True when every cell shows only the colours of a monochrome screen: black, the two greys and
// white. A blank's foreground cannot be seen and is not looked at.
::testing::AssertionResult OnlyMonochromeColours(const PtyTerminal& term) {
  auto mono = [](int colour) {
    return colour == kXtermColour[0] || colour == kXtermColour[7] || colour == kXtermColour[8] ||
           colour == kXtermColour[15];
  };
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const Cell c = term.At(row, column);
      if (!mono(c.bg) || (c.character != ' ' && !mono(c.fg))) {
        return ::testing::AssertionFailure()
               << "row " << row << " column " << column << ": " << Describe(c) << "\n"
               << term.Dump();
      }
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(NoColor, TitleHelpAndGameInMonochromeAttributes) {
  GameFolder folder;
  PtyTerminal term(Korvalen(folder, {"NOCOLOR", "NOSOUND", "P:ANN"}));
  console::ScreenImage title = folder.Image("KORVALEN.OPN");
  console::ToMonochrome(title, console::kCellCount);
  ASSERT_TRUE(ShowsScreen(term, ExpectedScreen(title)));
  EXPECT_TRUE(OnlyMonochromeColours(term));

  term.Send(kF1);
  ASSERT_TRUE(Eventually(term, [&] { return HelpPageSeven(term); }));
  EXPECT_TRUE(OnlyMonochromeColours(term));
  term.Send("x");
  ASSERT_TRUE(ShowsScreen(term, ExpectedScreen(title)));

  term.Send("x");
  EXPECT_TRUE(Eventually(term, [&] {
    auto shown = TextAt(term, 3, 20, "ANN, hit any key to start spinner.");
    // The question-number field's filler is white on black.
    for (int column = 34; shown && column <= 53; ++column) {
      const Cell c = term.At(24, column);
      if (c.character != 0xB2 || c.fg != 231 || c.bg != 16) {
        shown = ::testing::AssertionFailure() << "row 24 column " << column << ": " << Describe(c);
      }
    }
    if (shown) shown = TextAt(term, 25, 71, "Sound OFF");
    return shown;
  }));
  EXPECT_TRUE(OnlyMonochromeColours(term));
}

// --- The size of the terminal ---

TEST(SmallTerminal, NamesBothSizesAndTheTitleComesBackWhenItIsLargeEnough) {
  GameFolder folder;
  PtyTerminal term(Korvalen(folder, {"NOSOUND"}));
  ASSERT_TRUE(ShowsTitle(term, folder));

  term.Resize(20, 60);
  ASSERT_TRUE(term.WaitFor([&] {
    return term.ScreenContains("80x25") && term.ScreenContains("60x20");
  })) << term.Dump();
  term.Resize(24, 80);  // one row short is still too small
  ASSERT_TRUE(term.WaitFor([&] {
    return term.ScreenContains("80x25") && term.ScreenContains("80x24");
  })) << term.Dump();

  term.Resize(25, 80);
  ASSERT_TRUE(ShowsTitle(term, folder));
  // The title still waits for its key.
  term.Send("x");
  EXPECT_TRUE(term.WaitForText(3, 21, "How many players (1-4)?")) << term.Dump();
}

// --- A terminate ---

TEST(GameEnding, SigtermOnTheTitleRestoresTheTerminalAndExitsWith143) {
  GameFolder folder;
  PtyTerminal term(Korvalen(folder, {"NOSOUND"}));
  ASSERT_TRUE(ShowsTitle(term, folder));
  EXPECT_FALSE(term.Modes().c_lflag & ECHO);
  term.Signal(SIGTERM);
  const auto status = term.WaitExit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->exited) << "killed by signal " << status->signal;
  EXPECT_EQ(status->Status(), 143);
  ExpectTerminalRestored(term);
}

}  // namespace
}  // namespace korvalen::e2e
