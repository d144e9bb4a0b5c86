// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/turn/spinner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keys.h"
#include "support/fixture_game.h"

namespace korvalen {
namespace {

namespace key = console::key;
using console::CellIndex;
using console::TickStartNs;

class SpinnerTest : public ::testing::Test {
 protected:
  testing::FixtureGame f;
  Game& game = f.game;

  console::ScreenCell Cell(int row, int column) const {
    return f.console.cells()[CellIndex(row, column)];
  }
  // The slots drawn highlighted, by slot number.
  std::vector<int> HighlightedSlots() const {
    std::vector<int> out;
    for (int slot = 1; slot <= 18; ++slot) {
      if (Cell(slot + 3, 68).attribute == 112) out.push_back(slot);
    }
    return out;
  }
};

TEST_F(SpinnerTest, StopsNineSlotsAfterTheLastFastStep) {
  // A fast step takes two ticks and looks at the keyboard at its end: the k-th look comes at tick
  // 2k and sees every key typed since the one before.
  struct Case {
    const char* name;
    int64_t pressTick;  // -1: typed before the spinner starts
    console::KeyCode key;
    int fastSteps;
    int stopSlot;
    int16_t value;
  };
  const std::vector<Case> cases = {
      {"typed ahead", -1, 'x', 1, 10, 100},
      {"right after slot 9", 18, ' ', 9, 18, 250},
      {"during slot 9", 17, 'q', 9, 18, 250},
      {"right after slot 18", 36, key::kEnter, 18, 9, 1000},
      {"second time round", 38, '7', 19, 10, 100},
      {"F1 is any key", 4, key::kF1, 2, 11, 500},
      {"F2 is any key", 6, key::kF2, 3, 12, 100},
      {"slot 15", 12, 'z', 6, 15, 750},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FixtureGame g;
    if (c.pressTick < 0) {
      g.platform.Press(c.key);
    } else {
      g.platform.PressAtTick(c.pressTick, c.key);
    }
    g.game.state.spinValue = -1;
    EXPECT_FALSE(RunSpinner(g.game));
    EXPECT_EQ(g.game.state.spinValue, c.value);
    EXPECT_EQ(spinnerWheel[static_cast<size_t>(c.stopSlot - 1)].value, c.value);
    // The slow phase: nine clicks and 1 + 2 + ... + 9 ticks of pauses.
    EXPECT_EQ(g.platform.nowNs(), TickStartNs(2 * c.fastSteps + 54));
    for (int slot = 1; slot <= 18; ++slot) {
      const auto cell = g.console.cells()[CellIndex(slot + 3, 68)];
      EXPECT_EQ(cell.attribute, slot == c.stopSlot ? 112 : 7) << "slot " << slot;
    }
    EXPECT_EQ(g.platform.TextAt(3, 19, 39), std::string(39, ' '));
    EXPECT_EQ(g.console.PollKey(), "");  // the stopping key was taken
    EXPECT_EQ(g.game.state.soundMode, SoundMode::kOn);
    EXPECT_TRUE(g.platform.ProgramsRun().empty());
    EXPECT_EQ(g.console.CurrentAttribute(), 15);
  }
}

TEST_F(SpinnerTest, DrawsTheWheelAndThePromptWhileItCycles) {
  f.platform.PressAtTick(20, 'x');
  f.platform.KeepShownScreens(true);
  RunSpinner(game);
  // At the look after the fifth step: the prompt, slot 5 highlighted, slot 4 back to normal.
  const auto& shown = f.platform.ShownScreens();
  ASSERT_GT(shown.size(), 10u);
  const console::ScreenImage* atStep5 = nullptr;
  for (const auto& s : shown) {
    if (s[CellIndex(8, 68)].attribute == 112) {
      atStep5 = &s;
      break;
    }
  }
  ASSERT_NE(atStep5, nullptr);
  std::string prompt;
  for (int column = 20; column < 20 + 28; ++column) {
    prompt += static_cast<char>((*atStep5)[CellIndex(3, column)].character);
  }
  EXPECT_EQ(prompt, "Hit any key to stop spinner.");
  EXPECT_EQ((*atStep5)[CellIndex(3, 20)].attribute, 15);
  for (int slot = 1; slot <= 4; ++slot) {
    std::string label;
    for (int column = 68; column <= 71; ++column) {
      label += static_cast<char>((*atStep5)[CellIndex(slot + 3, column)].character);
    }
    EXPECT_EQ(label, spinnerWheel[static_cast<size_t>(slot - 1)].label);
    EXPECT_EQ((*atStep5)[CellIndex(slot + 3, 68)].attribute, 7);
  }
  // Slots not yet reached are not drawn.
  EXPECT_EQ((*atStep5)[CellIndex(10, 68)].character, 0);
  // The wheel as the rules give it: eight 100s, four 250s, three 500s, two 750s, one 1000.
  std::vector<int> counts(1001, 0);
  for (const auto& slot : spinnerWheel) ++counts[static_cast<size_t>(slot.value)];
  EXPECT_EQ(counts[100], 8);
  EXPECT_EQ(counts[250], 4);
  EXPECT_EQ(counts[500], 3);
  EXPECT_EQ(counts[750], 2);
  EXPECT_EQ(counts[1000], 1);
}

TEST_F(SpinnerTest, EscInTheFastPhaseReturnsAtOnceWithTheScreenUntouched) {
  f.platform.PressAtTick(10, key::kEsc);
  f.platform.PressAtTick(10, 'x');
  game.state.spinValue = -1;
  EXPECT_TRUE(RunSpinner(game));
  EXPECT_EQ(f.platform.nowNs(), TickStartNs(10));
  EXPECT_EQ(game.state.spinValue, -1);
  // Nothing was drawn after the look that found ESC: the screen is the one shown at that look.
  EXPECT_EQ(f.console.cells(), f.platform.Screen());
  EXPECT_EQ(f.platform.TextAt(3, 20, 28), "Hit any key to stop spinner.");
  EXPECT_EQ(HighlightedSlots(), std::vector<int>{5});
  EXPECT_EQ(Cell(7, 68).attribute, 7);
  EXPECT_EQ(f.console.PollKey(), "x");  // the key behind ESC is left waiting
}

TEST_F(SpinnerTest, KeysInTheSlowPhaseAreNotRead) {
  f.platform.PressAtTick(2, 'x');
  f.platform.PressAtTick(10, key::kEsc);
  f.platform.PressAtTick(30, 'q');
  EXPECT_FALSE(RunSpinner(game));
  EXPECT_EQ(game.state.spinValue, 100);
  EXPECT_EQ(f.console.PollKey(), "\x1b");
  EXPECT_EQ(f.console.PollKey(), "q");
}

TEST_F(SpinnerTest, EveryStepTakesTheSameTimeWithTheSoundOff) {
  struct Case {
    SoundMode mode;
    size_t clicks;
  };
  for (const auto& c : {Case{SoundMode::kOn, 4 + 9}, Case{SoundMode::kClicksOnly, 4 + 9},
                        Case{SoundMode::kOff, 0}}) {
    testing::FixtureGame g;
    g.game.state.soundMode = c.mode;
    g.platform.PressAtTick(8, 'x');
    RunSpinner(g.game);
    EXPECT_EQ(g.platform.nowNs(), TickStartNs(8 + 54));
    EXPECT_EQ(g.game.state.spinValue, 250);  // four fast steps: it stops on slot 13
    const auto& log = g.platform.SpeakerLog();
    ASSERT_EQ(log.size(), c.clicks);
    for (const auto& span : log) {
      EXPECT_EQ(span.freqHz, 200u);
      EXPECT_EQ(span.EndTick() - span.StartTick(), 1);
    }
  }
}

}  // namespace
}  // namespace korvalen
