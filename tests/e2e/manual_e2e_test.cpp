// SPDX-License-Identifier: GPL-3.0-or-later
// The manual program korvadoc in a pseudo-terminal: on its own, without its manual, and started
// from help page 7 of the title screen, after which the title must be back cell for cell.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "game_folder.h"
#include "pty_harness.h"

namespace korvalen::e2e {
namespace {

using namespace std::chrono_literals;

constexpr const char* kPgDn = "\x1b[6~";
constexpr const char* kPgUp = "\x1b[5~";
constexpr const char* kDown = "\x1bOB";
constexpr const char* kHome = "\x1bOH";
constexpr const char* kEnd = "\x1bOF";

const std::string kKorvadoc = std::string(KORVALEN_GAME_DIR) + "/korvadoc";

ChildOptions Korvadoc(const std::string& program, const GameFolder& folder,
                      std::vector<std::string> args = {}) {
  ChildOptions options;
  options.program = program;
  options.args = std::move(args);
  options.workingDir = folder.Path().string();
  return options;
}

// The manual's lines as the file has them, in code page 437.
std::vector<std::string> ManualLines(const GameFolder& folder) {
  std::vector<std::string> lines;
  const std::string text = folder.Read("KORVADOC.TXT");
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(Cp437(text.substr(start, end - start)));
    start = end + 1;
  }
  return lines;
}

std::string Padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

// The page that shows the manual from line `top` (1-based) on, waited for as a whole: the line
// counter on the frame's bottom edge (" Lines 1-22 of 338 "), rows 2-23 with the manual's lines as
// the file has them (they are short enough for the text area), and the key bar.
::testing::AssertionResult ShowsManualFrom(PtyTerminal& term, const std::vector<std::string>& lines,
                                           size_t top) {
  const size_t last = std::min(lines.size(), top + 21);
  const std::string counter = " Lines " + std::to_string(top) + "-" + std::to_string(last) +
                              " of " + std::to_string(lines.size()) + " ";
  return Eventually(term, [&]() -> ::testing::AssertionResult {
    if (term.RowText(24).find(counter) == std::string::npos) {
      return ::testing::AssertionFailure() << "no \"" << counter << "\" on row 24";
    }
    for (int row = 2; row <= 23; ++row) {
      const size_t i = top - 1 + static_cast<size_t>(row - 2);
      auto shown = TextAt(term, row, 2, Padded(i < lines.size() ? lines[i] : "", 78));
      if (!shown) return shown << " (line " << i + 1 << ")";
    }
    if (term.RowText(25).find("Esc Q close") == std::string::npos) {
      return ::testing::AssertionFailure() << "no key bar on row 25";
    }
    return ::testing::AssertionSuccess();
  });
}

bool InManual(PtyTerminal& term) {
  return term.WaitFor([&] {
    return term.Text(1, 32, 17) == " Korvalen manual " &&
           term.RowText(24).find(" Lines ") != std::string::npos &&
           term.RowText(25).find("Esc Q close") != std::string::npos;
  });
}

// The processes whose parent is pid.
std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::vector<pid_t> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = all.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(all.substr(close + 2));
    std::string state;
    long parent = 0;
    if (rest >> state >> parent && parent == pid) children.push_back(std::stoi(name));
  }
  return children;
}

// Running, and not merely a zombie waiting to be reaped.
bool Alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t close = all.rfind(')');
  return close != std::string::npos && all.size() > close + 2 && all[close + 2] != 'Z';
}

// --- On its own ---

TEST(Korvadoc, ShowsTheManualScrollsAndClosesWithQ) {
  GameFolder folder;
  const auto lines = ManualLines(folder);
  ASSERT_GT(lines.size(), 50u);
  for (const auto& line : lines) ASSERT_LE(line.size(), 78u) << line;
  const size_t n = lines.size();

  PtyTerminal term(Korvadoc(kKorvadoc, folder));
  ASSERT_TRUE(ShowsManualFrom(term, lines, 1));
  // The game's look: black on light grey in a single-line frame, headings in blue.
  EXPECT_EQ(term.At(1, 1).character, 0xDA);
  EXPECT_EQ(term.At(2, 2).fg, kXtermColour[1]);  // "KORVALEN MANUAL", a heading
  EXPECT_EQ(term.At(2, 2).bg, kXtermColour[7]);
  EXPECT_EQ(term.At(4, 4).fg, kXtermColour[0]);
  EXPECT_EQ(term.At(4, 4).bg, kXtermColour[7]);

  term.Send(kPgDn);  // a page keeps one line of the last in view
  ASSERT_TRUE(ShowsManualFrom(term, lines, 22));
  term.Send(kDown);
  ASSERT_TRUE(ShowsManualFrom(term, lines, 23));
  term.Send(kPgUp);
  ASSERT_TRUE(ShowsManualFrom(term, lines, 2));
  term.Send(kEnd);
  ASSERT_TRUE(ShowsManualFrom(term, lines, n - 21));
  term.Send(kDown);  // nothing below the end
  term.Send(" ");    // nor a page
  term.Send(kHome);
  ASSERT_TRUE(ShowsManualFrom(term, lines, 1));

  term.Send("q");
  const auto status = term.WaitExit();
  ASSERT_TRUE(status) << term.Dump();
  EXPECT_EQ(status->Status(), 0);
  ExpectTerminalRestored(term);
}

TEST(Korvadoc, ClosesWithEsc) {
  GameFolder folder;
  PtyTerminal term(Korvadoc(kKorvadoc, folder));
  ASSERT_TRUE(InManual(term)) << term.Dump();
  term.Send(kEscKey);
  const auto status = term.WaitExit();
  ASSERT_TRUE(status) << term.Dump();
  EXPECT_EQ(status->Status(), 0);
  ExpectTerminalRestored(term);
}

struct MissingCase {
  std::string name;
  std::vector<std::string> args;
  std::string lookedFor;  // a file the screen names
};

void PrintTo(const MissingCase& c, std::ostream* out) {
  *out << c.name;
}

class MissingManual : public ::testing::TestWithParam<MissingCase> {};

TEST_P(MissingManual, SaysSoAndEndsWithAFailure) {
  GameFolder folder;
  folder.Remove("KORVADOC.TXT");
  // korvadoc in the folder too, so that the folder beside the program has no manual either.
  const auto program = folder.CopyProgram("korvadoc");
  PtyTerminal term(Korvadoc(program.string(), folder, GetParam().args));
  // The screen may come in more than one read: waited for as a whole.
  EXPECT_TRUE(term.WaitFor([&] {
    return term.ScreenContains("The manual could not be found.") &&
           term.ScreenContains(GetParam().lookedFor) &&
           term.ScreenContains("Press any key to return.");
  })) << term.Dump();
  EXPECT_TRUE(term.Running());
  term.Send("x");
  const auto status = term.WaitExit();
  ASSERT_TRUE(status) << term.Dump();
  EXPECT_EQ(status->Status(), 1);
  // Told again once the terminal is back to normal.
  EXPECT_TRUE(term.ScreenContains("korvadoc: the manual could not be found")) << term.Dump();
  ExpectTerminalRestored(term);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, MissingManual,
    ::testing::Values(
        MissingCase{"NotInTheFolderNorBesideTheProgram", {}, "KORVADOC.TXT"},
        MissingCase{"AGivenFileThatIsNotThere", {"no-such-manual.txt"}, "no-such-manual.txt"}),
    [](const auto& caseInfo) { return caseInfo.param.name; });

// --- From help page 7 of the title screen ---

// The title up and copied, then F1 for help page 7 and F1 again for the manual.
Snapshot OpenTheManualFromTheTitle(PtyTerminal& term, const GameFolder& folder) {
  Snapshot title;
  EXPECT_TRUE(ShowsScreen(term, ExpectedScreen(folder.Image("KORVALEN.OPN"))));
  title = Take(term);
  term.Send(kF1);
  EXPECT_TRUE(term.WaitForText(1, 32, "Starting the game")) << term.Dump();
  term.Send(kF1);
  return title;
}

TEST(ManualFromHelp, OpensFromHelpPageSevenAndTheTitleIsBackExactlyAfterwards) {
  GameFolder folder;
  const auto lines = ManualLines(folder);
  PtyTerminal term(Korvalen(folder, {"NOSOUND"}));
  const Snapshot title = OpenTheManualFromTheTitle(term, folder);
  const bool cursorShown = term.CursorVisible();
  ASSERT_FALSE(title.empty());

  ASSERT_TRUE(ShowsManualFrom(term, lines, 1));
  term.Send(kPgDn);
  ASSERT_TRUE(ShowsManualFrom(term, lines, 22));
  term.Send(kDown);
  ASSERT_TRUE(ShowsManualFrom(term, lines, 23));

  term.Send(kEscKey);
  // The manual closes the help page with it: the title is back, every cell as it was.
  ASSERT_TRUE(ShowsScreen(term, title));
  EXPECT_TRUE(term.AltScreen());
  EXPECT_EQ(term.CursorVisible(), cursorShown);
  EXPECT_TRUE(term.Running());

  // The game reads its keys again: the title goes on to the game.
  term.Send("x");
  EXPECT_TRUE(term.WaitForText(3, 21, "How many players (1-4)?")) << term.Dump();
}

// Ctrl+Z while the manual runs stops the game as it is, beside the manual: when both go on again
// the game does not draw over the manual, and the terminal is as it was after the game has ended.
TEST(ManualFromHelp, CtrlZAndGoingOnLeaveTheManualOnTheScreen) {
  GameFolder folder;
  const auto lines = ManualLines(folder);
  PtyTerminal term(Korvalen(folder, {"NOSOUND"}));
  const Snapshot title = OpenTheManualFromTheTitle(term, folder);
  ASSERT_TRUE(ShowsManualFrom(term, lines, 1));
  const size_t before = term.Output().size();
  term.Send("\x1a");
  // As `fg` does it for the whole job.
  ::kill(-term.Pid(), SIGCONT);
  // Nothing to wait for but time: what must not come (the game's help page, drawn again) would
  // come within it.
  term.WaitFor([] { return false; }, std::chrono::milliseconds(500));
  EXPECT_EQ(term.Output().find("on-line Manual", before), std::string::npos);
  EXPECT_TRUE(ShowsManualFrom(term, lines, 1)) << term.Dump();
  term.Send(kDown);
  EXPECT_TRUE(ShowsManualFrom(term, lines, 2)) << term.Dump();
  term.Send(kEscKey);
  ASSERT_TRUE(ShowsScreen(term, title));
  term.Send("\x03");
  ASSERT_TRUE(term.WaitExit());
  ExpectTerminalRestored(term);
}

TEST(ManualFromHelp, AManualThatIsMissingStillGivesTheTitleBack) {
  GameFolder folder;
  folder.Remove("KORVADOC.TXT");
  // Both programs in the folder: korvalen finds korvadoc beside itself, and korvadoc finds no
  // manual beside itself either.
  auto options = Korvalen(folder, {"NOSOUND"});
  options.program = folder.CopyProgram("korvalen").string();
  folder.CopyProgram("korvadoc");
  PtyTerminal term(options);
  const Snapshot title = OpenTheManualFromTheTitle(term, folder);
  ASSERT_TRUE(term.WaitForScreenText("The manual could not be found.")) << term.Dump();
  term.Send("x");
  ASSERT_TRUE(ShowsScreen(term, title));
  EXPECT_TRUE(term.Running());
}

TEST(ManualFromHelp, AManualProgramThatCannotBeStartedIsToldOnThePage) {
  GameFolder folder;
  // korvalen alone: nothing beside it, nothing on the PATH.
  auto options = Korvalen(folder, {"NOSOUND"});
  options.program = folder.CopyProgram("korvalen").string();
  options.env = {{"PATH", (folder.Path() / "no-such-folder").string()}};
  PtyTerminal term(options);
  const Snapshot title = OpenTheManualFromTheTitle(term, folder);
  const std::string told = " The manual program could not be started ";
  // On the page's bottom line, centred.
  ASSERT_TRUE(term.WaitForText(23, 20, told)) << term.Dump();
  EXPECT_EQ(term.At(23, 20).fg, kXtermColour[0]);
  EXPECT_EQ(term.At(23, 20).bg, kXtermColour[7]);
  // A moment later the page closes by itself and the title waits again.
  ASSERT_TRUE(ShowsScreen(term, title));
  term.Send("x");
  EXPECT_TRUE(term.WaitForText(3, 21, "How many players (1-4)?")) << term.Dump();
}

TEST(ManualFromHelp, ATerminateWhileTheManualIsOpenEndsBothAndRestoresTheTerminal) {
  GameFolder folder;
  PtyTerminal term(Korvalen(folder, {"NOSOUND"}));
  OpenTheManualFromTheTitle(term, folder);
  ASSERT_TRUE(InManual(term)) << term.Dump();
  const std::vector<pid_t> children = ChildrenOf(term.Pid());
  ASSERT_EQ(children.size(), 1u) << "korvadoc is not the game's child";
  term.Signal(SIGTERM);
  const auto status = term.WaitExit();
  ASSERT_TRUE(status) << term.Dump();
  EXPECT_EQ(status->Status(), 143);
  ExpectTerminalRestored(term);
  // korvadoc has gone too.
  EXPECT_TRUE(term.WaitFor([&] { return !Alive(children[0]); })) << "korvadoc still runs";
}

}  // namespace
}  // namespace korvalen::e2e
