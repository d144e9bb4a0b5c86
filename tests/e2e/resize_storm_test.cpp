// SPDX-License-Identifier: GPL-3.0-or-later
// Resizes by the dozen in the middle of a countdown, many of them to a terminal too small for the
// game: it must not crash, its clock must stand still while it cannot be seen, and the countdown
// must go on from where it stood, down to the points the answer earns.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "game_session.h"
#include "pty_harness.h"

namespace korvalen::e2e {
namespace {

using namespace std::chrono_literals;

struct Size {
  int rows;
  int columns;
};

// Too small, each in a different way: a row short, a column short, tiny, long and thin.
const std::vector<Size> kTooSmall = {{24, 80}, {25, 79}, {20, 60}, {1, 1},   {2, 200},
                                     {60, 3},  {24, 79}, {12, 40}, {5, 300}, {3, 7}};
// Large enough: exact, a cell larger, and much larger (the game then stands in the middle).
const std::vector<Size> kLargeEnough = {{25, 80}, {26, 81}, {40, 132}, {60, 200}, {25, 200}};
// Sizes a terminal may say it has but no screen could show: beyond what curses holds (sizes are
// 16-bit there), and none at all.
const std::vector<Size> kAbsurd = {
    {25, 40000}, {40000, 80}, {32768, 32768}, {65535, 65535}, {0, 0}};

bool TooSmall(const Size& s) {
  return s.rows < 25 || s.columns < 80;
}

// The game seen whole at this size: its bottom row in place where it stands centred.
bool GameShown(const PtyTerminal& term, const Size& s) {
  const int top = (s.rows - 25) / 2;
  const int left = (s.columns - 80) / 2;
  return term.Text(top + 25, left + 71, 9) == "Sound OFF";
}

// The message of a terminal too small, naming this size; a terminal too narrow for the size to
// stand on one row shows nothing that can be checked.
bool SizeMessageShown(const PtyTerminal& term, const Size& s) {
  return term.ScreenContains("Korvalen needs") &&
         term.ScreenContains(std::to_string(s.columns) + "x" + std::to_string(s.rows) + ".");
}

bool Readable(const Size& s) {
  return s.columns >= 40 && s.rows >= 3;
}

// Everything on an 80x25 screen but the countdown bar, for comparing the screens around a storm.
std::vector<std::string> AllButTheBar(const PtyTerminal& term) {
  std::vector<std::string> rows;
  for (int row = 1; row <= 25; ++row) {
    std::string text = term.RowText(row);
    text[kBarColumn - 1] = '|';
    rows.push_back(text);
  }
  return rows;
}

// The score field of player 1 on row 21 ("##,###"), or -1 while it holds no number.
int ShownScore(const PtyTerminal& term) {
  std::string digits;
  for (char c : term.Text(21, 19, 6)) {
    if (c >= '0' && c <= '9') digits += c;
  }
  return digits.empty() ? -1 : std::stoi(digits);
}

TEST(ResizeStorm, TheCountdownStandsStillWhileTooSmallAndGoesOnWhereItStood) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  auto pick = [&](const std::vector<Size>& sizes) {
    return sizes[std::uniform_int_distribution<size_t>(0, sizes.size() - 1)(random)];
  };

  GameFolder folder;
  WriteFile(folder, "KORVALEN.QUE", OrderBytes(600));
  folder.SetSavedPosition(7);
  // Record 7 is asked first: its letter answers it.
  const auto bank = FileBytes(folder, "KORVALEN.ANS");
  const char letter = static_cast<char>(bank.at(2 + 6 * 205 + 204));

  PtyTerminal term(Korvalen(folder, {"NOSOUND"}));
  ASSERT_TRUE(ToTurnPrompt(term)) << term.Dump();
  ASSERT_TRUE(ToCountdown(term)) << term.Dump();
  // "OK Player 1, here's your 500 pointer." stands on row 3 through the countdown.
  const std::string okLine = term.RowText(3);
  const size_t your = okLine.find("your");
  ASSERT_NE(your, std::string::npos) << term.Dump();
  const int spinValue = std::stoi(okLine.substr(your + 4));
  ASSERT_TRUE(term.WaitFor([&] { return BarSpent(term) == 1; })) << term.Dump();
  const auto before = AllButTheBar(term);

  // The storm: sizes of both kinds in random order, some followed at once by the next, some
  // waited for until the game shows them.
  for (int i = 0; i < 60; ++i) {
    if (random() % 6 == 0) {
      const Size s = pick(kAbsurd);
      term.ReportSize(s.rows, s.columns);
      continue;
    }
    const Size s = random() % 3 == 0 ? pick(kLargeEnough) : pick(kTooSmall);
    term.Resize(s.rows, s.columns);
    if (random() % 2 == 0) continue;
    if (!TooSmall(s)) {
      ASSERT_TRUE(term.WaitFor([&] { return GameShown(term, s); })) << i << "\n" << term.Dump();
    } else if (Readable(s)) {
      ASSERT_TRUE(term.WaitFor([&] { return SizeMessageShown(term, s); })) << i << "\n"
                                                                           << term.Dump();
    }
  }
  ASSERT_TRUE(term.Running()) << "the game ended in the storm\n" << term.Dump();

  // Back at 80x25 the screen is the one before the storm, but for the seconds that ran meanwhile.
  term.Resize(25, 80);
  ASSERT_TRUE(term.WaitFor([&] {
    return GameShown(term, {25, 80}) && BarSpent(term) >= 0;
  })) << term.Dump();
  EXPECT_EQ(AllButTheBar(term), before) << term.Dump();

  // Too small for three seconds, through small sizes only: the countdown must not move on. A
  // second that was about to end as the terminal shrank may still be counted.
  const int spentBefore = BarSpent(term);
  ASSERT_GE(spentBefore, 1);
  ASSERT_LT(spentBefore, 15) << "the storm took too long for the rest of the test";
  const auto smallUntil = Clock::now() + 3s;
  while (Clock::now() < smallUntil) {
    const Size s = pick(kTooSmall);
    term.Resize(s.rows, s.columns);
    if (Readable(s)) {
      ASSERT_TRUE(term.WaitFor([&] { return SizeMessageShown(term, s); })) << term.Dump();
    }
    term.WaitFor([] { return false; }, 100ms);  // the game keeps drawing; read it meanwhile
  }
  term.Resize(25, 80);
  ASSERT_TRUE(term.WaitFor([&] {
    return GameShown(term, {25, 80}) && BarSpent(term) >= 0;
  })) << term.Dump();
  const int spentAfter = BarSpent(term);
  EXPECT_LE(spentAfter, spentBefore + 1) << "the countdown ran on while the game could not be seen";
  EXPECT_GE(spentAfter, spentBefore);

  // And it goes on, a second at a time, from where it stood.
  ASSERT_TRUE(term.WaitFor([&] { return BarSpent(term) == spentAfter + 1; }, 3s)) << term.Dump();
  const int spentAtAnswer = BarSpent(term);
  term.Send(std::string(1, letter));
  ASSERT_TRUE(term.WaitForScreenText("hit any key to start spinner.")) << term.Dump();
  // Five points off for every second the countdown counted: the time the game could not be seen
  // costs nothing.
  const int score = ShownScore(term);
  EXPECT_TRUE(score == spinValue - 5 * spentAtAnswer ||
              score == spinValue - 5 * (spentAtAnswer + 1))
      << "score " << score << ", " << spinValue << " points, " << spentAtAnswer << " seconds";
  ASSERT_TRUE(term.Running());
}

// Started in a terminal that says it has a size no screen could show, the game comes up all the
// same, and shows itself as soon as the terminal has a real size.
class AbsurdSizeAtTheStart : public ::testing::TestWithParam<Size> {};

TEST_P(AbsurdSizeAtTheStart, TheGameStartsAndShowsItselfOnceTheSizeIsReal) {
  GameFolder folder;
  ChildOptions options = Korvalen(folder, {"NOSOUND"});
  options.reportedRows = GetParam().rows;
  options.reportedColumns = GetParam().columns;
  PtyTerminal term(options);
  // Something is drawn, and the game is still there to be resized.
  ASSERT_TRUE(term.WaitFor([&] { return !term.Output().empty() && term.AltScreen(); }))
      << term.Dump();
  ASSERT_TRUE(term.Running()) << term.Dump();
  term.Resize(25, 80);
  ASSERT_TRUE(AtTitle(term)) << term.Dump();
  term.Signal(SIGTERM);
  const auto status = term.WaitExit();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->Status(), 128 + SIGTERM);
  ExpectTerminalRestored(term);
}

INSTANTIATE_TEST_SUITE_P(Sizes, AbsurdSizeAtTheStart,
                         ::testing::Values(Size{25, 40000}, Size{40000, 80}, Size{65535, 65535},
                                           Size{0, 0}),
                         [](const auto& sizeInfo) {
                           return std::to_string(sizeInfo.param.rows) + "x" +
                                  std::to_string(sizeInfo.param.columns);
                         });

}  // namespace
}  // namespace korvalen::e2e
