// SPDX-License-Identifier: GPL-3.0-or-later
// The name field as the game uses it: TEXTIN with the real help pages and sound toggle behind F1
// and F2.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/textin.h"
#include "game/core/game_state.h"
#include "game/core/sound_cues.h"
#include "game/help/trivhelp.h"
#include "platforms/virtual/virtual_platform.h"

namespace korvalen {
namespace {

using namespace console::key;

class NameFieldTest : public ::testing::Test {
 protected:
  NameFieldTest() {
    for (int row = 1; row <= 24; ++row) con.WriteText(std::string(80, '#'), row, 1, 30);
    WriteSoundLabel(game, true);
    hooks.help = [&](int topic) {
      ShowHelp(con, topic);
      helpTitle = platform.RowText(1);  // the page as it stood while it waited
    };
    hooks.toggleSound = [&] { ToggleSound(game); };
  }
  // The game's call: row 3, column 32, eight blanks, width 8, colour 112, help page 3.
  std::string Edit(int numbersOnly = 0) {
    con.MoveCursor(3, 32);
    std::string text(8, ' ');
    TEXTIN(con, text, 8, numbersOnly, 0, exitCode, 112, 3, hooks);
    return text;
  }
  console::VirtualPlatform platform;
  console::Console con{platform};
  Game game{con};
  console::TextinHooks hooks;
  std::string helpTitle;
  int exitCode = -1;
};

TEST_F(NameFieldTest, NumbersOnlyRefusesALetterAudiblyEvenWithTheSoundOff) {
  game.state.soundMode = SoundMode::kOff;
  platform.Type({'a', kEnter});
  EXPECT_EQ(Edit(1), std::string(8, ' '));
  ASSERT_EQ(platform.SpeakerLog().size(), 2u);
  EXPECT_EQ(game.state.soundMode, SoundMode::kOff);
}

TEST_F(NameFieldTest, F1ShowsPlayerNameHelpAndComesBackToTheSameCellWithTheFieldIntact) {
  platform.PressAtTick(1, 'A');
  platform.PressAtTick(2, kF1);
  platform.PressAtTick(10, 'x');  // closes the page; it is not typed into the field
  platform.PressAtTick(20, 'B');
  platform.PressAtTick(21, kEnter);
  console::ScreenImage expected{};
  con.SaveRegion(1, 1, 25, 80, expected);
  for (int i = 0; i < 8; ++i) {
    expected[static_cast<size_t>(console::CellIndex(3, 32 + i))] = {
        static_cast<uint8_t>("AB      "[i]), 112};
  }

  EXPECT_EQ(Edit(), "AB      ");
  EXPECT_NE(helpTitle.find("Player name help"), std::string::npos);
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(con.CursorRow(), 3);
  EXPECT_EQ(con.CursorColumn(), 34);
  con.Present();
  EXPECT_EQ(platform.Screen(), expected);
}

TEST_F(NameFieldTest, F2TogglesTheSoundAndTheLabelAndComesBackToTheSameCell) {
  platform.Type({'A', kF2, 'B', kF2, kF2, 'C', kEnter});
  EXPECT_EQ(Edit(), "ABC     ");
  EXPECT_EQ(game.state.soundMode, SoundMode::kOff);
  con.Present();
  EXPECT_EQ(platform.TextAt(25, 71, 9), "Sound OFF");
  EXPECT_EQ(platform.TextAt(3, 32, 8), "ABC     ");
}

}  // namespace
}  // namespace korvalen
