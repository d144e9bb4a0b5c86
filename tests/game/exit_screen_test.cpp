// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/core/exit_screen.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/program_end.h"
#include "platforms/virtual/virtual_platform.h"

namespace korvalen {
namespace {

using console::CellIndex;
using console::ScreenImage;

// Keeps every screen the game showed, so the closing screen can be read after the program ended.
class RecordingPlatform : public console::VirtualPlatform {
 public:
  void show(const ScreenImage& cells, const console::CursorState& cursor) override {
    VirtualPlatform::show(cells, cursor);
    screens.push_back(cells);
  }
  std::vector<ScreenImage> screens;
};

std::string Text(const ScreenImage& s, int row, int column, int length) {
  std::string out;
  for (int i = 0; i < length; ++i)
    out += static_cast<char>(s[CellIndex(row, column + i)].character);
  return out;
}

class ExitScreenTest : public ::testing::Test {
 protected:
  ExitScreenTest() {
    // A game screen to be covered: letters everywhere in yellow on blue.
    for (int row = 1; row <= 25; ++row) con.WriteText(std::string(80, 'X'), row, 1, 30);
  }
  // Runs a way out and returns the exit status it ended with.
  template <typename F>
  int Ends(F wayOut) {
    try {
      wayOut();
    } catch (const console::ProgramExit& e) {
      return e.status;
    }
    ADD_FAILURE() << "the exit screen returned";
    return -1;
  }
  // The closing screen as it stood during the wait (the first screen shown).
  const ScreenImage& Closing() { return platform.screens.front(); }

  RecordingPlatform platform;
  console::Console con{platform};
  Game game{con};
};

TEST_F(ExitScreenTest, AKeyEndsTheWaitWithinOneTick) {
  platform.PressAtTick(10, 'q');
  EXPECT_EQ(Ends([&] { ShowExitScreen(game); }), 0);
  EXPECT_EQ(platform.NowTick(), 10);
  EXPECT_EQ(con.PollKey(), "");  // the key was taken and not used
}

TEST_F(ExitScreenTest, AKeyBetweenTwoTicksEndsTheWaitAtTheNextTick) {
  platform.PressAtNs(console::TickStartNs(10) + 1000, 'q');
  Ends([&] { ShowExitScreen(game); });
  EXPECT_EQ(platform.NowTick(), 11);
}

TEST_F(ExitScreenTest, WithoutAKeyItStandsSixtyTicks) {
  platform.SetNowNs(console::TickStartNs(5) + 1000);
  EXPECT_EQ(Ends([&] { ShowExitScreen(game); }), 0);
  EXPECT_EQ(platform.NowTick(), 65);
  EXPECT_EQ(platform.nowNs(), console::TickStartNs(65));
}

TEST_F(ExitScreenTest, AKeyTypedAheadStillLetsItStandOneTick) {
  platform.Press(console::key::kEsc);
  Ends([&] { ShowExitScreen(game); });
  EXPECT_EQ(platform.NowTick(), 1);
}

TEST_F(ExitScreenTest, TheScreenLeftIsClearedWhiteOnBlackWithTheCursorHome) {
  for (int lower : {15, 0}) {
    platform.screens.clear();
    platform.PressAtTick(platform.NowTick() + 3, 'x');
    EXPECT_EQ(Ends([&] { LeaveGame(game, lower); }), 0);
    const ScreenImage& last = platform.Screen();
    for (int i = 0; i < console::kCellCount; ++i) {
      ASSERT_EQ(last[static_cast<size_t>(i)].character, ' ') << "lower " << lower << " cell " << i;
      ASSERT_EQ(last[static_cast<size_t>(i)].attribute, 15) << "lower " << lower << " cell " << i;
    }
    EXPECT_EQ(platform.Cursor().row, 1);
    EXPECT_EQ(platform.Cursor().column, 1);
  }
}

class LeaveGameTest : public ExitScreenTest, public ::testing::WithParamInterface<int> {};

TEST_P(LeaveGameTest, GreyAboveLowerAttributeBelowAndNothingOfTheGameLeft) {
  const int lower = GetParam();
  platform.PressAtTick(5, 'x');
  Ends([&] { LeaveGame(game, lower); });
  const ScreenImage& s = Closing();
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const console::ScreenCell cell = s[CellIndex(row, column)];
      if (cell.character == ' ') {
        // Printing leaves its blanks in blue on grey; every other blank is the background.
        ASSERT_TRUE(cell.attribute == (row <= 20 ? 112 : lower) ||
                    (row <= 20 && cell.attribute == 113))
            << row << "," << column << " attribute " << int(cell.attribute);
      } else {
        ASSERT_NE(cell.character, 'X') << row << "," << column;
        ASSERT_EQ(cell.attribute, 113) << row << "," << column;  // blue on light grey
        ASSERT_LE(row, 20);
      }
    }
  }
  EXPECT_EQ(s[CellIndex(25, 80)].attribute, lower);
  EXPECT_EQ(s[CellIndex(20, 1)].attribute, 112);
}

INSTANTIATE_TEST_SUITE_P(LowerAttributes, LeaveGameTest, ::testing::Values(15, 0));

TEST_F(ExitScreenTest, TheThanksAndEightCentredLines) {
  platform.PressAtTick(5, 'x');
  Ends([&] { LeaveGame(game, 15); });
  const ScreenImage& s = Closing();
  EXPECT_EQ(Text(s, 9, 25, 30), "Thanks for Playing Korvalen 95");
  std::string all;
  for (int row = 10; row <= 21; ++row) {
    std::string line = Text(s, row, 1, 80);
    const bool makerRow = row >= 11 && row <= 20 && row != 14 && row != 19;
    const size_t first = line.find_first_not_of(' ');
    if (!makerRow) {
      EXPECT_EQ(first, std::string::npos) << "row " << row;
      continue;
    }
    ASSERT_NE(first, std::string::npos) << "row " << row;
    line = line.substr(first, line.find_last_not_of(' ') - first + 1);
    EXPECT_EQ(static_cast<int>(first) + 1, console::CentredColumn(line)) << "row " << row;
    all += line + "\n";
  }
  // The lines give the licence, how to start the installed game and where this game played, and
  // point to the manual, the bank tool and the README's part on reports and help.
  for (const char* word :
       {"Korvalen", "free software", "GPL", "Start it with korvalen", "played in the folder",
        "korvadoc", "korvabank", "\"Reporting a fault and\nlending a hand\" in the README"}) {
    std::string lower = all;
    std::string w = word;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_NE(lower.find(w), std::string::npos) << word;
  }
}

// Row 13 names the folder this game played in, wherever that is: the player's own folder, the
// folder of scripts/play, any other.
TEST_F(ExitScreenTest, TheFolderRowNamesTheFolderTheGamePlayedIn) {
  const char* home = std::getenv("HOME");
  const std::string savedHome = home != nullptr ? home : "";
  setenv("HOME", "/home/ann", 1);
  struct Case {
    std::string folder, shown;
  };
  for (const Case& c : std::vector<Case>{
           {"/home/ann/.local/share/korvalen", "~/.local/share/korvalen"},
           {"/src/korvalen/build-play/play", "/src/korvalen/build-play/play"},
           {"/home/anne/play", "/home/anne/play"},
       }) {
    platform.screens.clear();
    Game played{con, c.folder};
    platform.PressAtTick(platform.NowTick() + 2, 'x');
    Ends([&] { LeaveGame(played, 15); });
    const std::string row = Text(Closing(), 13, 1, 80);
    const size_t first = row.find_first_not_of(' ');
    ASSERT_NE(first, std::string::npos) << c.folder;
    EXPECT_EQ(row.substr(first, row.find_last_not_of(' ') - first + 1), c.shown);
    EXPECT_EQ(static_cast<int>(first) + 1, console::CentredColumn(c.shown));
  }
  if (home != nullptr) {
    setenv("HOME", savedHome.c_str(), 1);
  } else {
    unsetenv("HOME");
  }
}

TEST(ShownFolder, HomeAsTildeAndALongFolderCutInTheMiddle) {
  struct Case {
    std::string folder, home, shown;
  };
  const std::string deep = "/srv/games/" + std::string(80, 'x') + "/korvalen/play";
  for (const Case& c : std::vector<Case>{
           {"/home/ann", "/home/ann", "~"},
           {"/home/ann/games", "/home/ann/", "~/games"},
           {"/home/ann/games", "", "/home/ann/games"},
           {"/games", "/", "/games"},
           {"/home/annex", "/home/ann", "/home/annex"},
           {"/home/ann/Spiele/Quizzes", "/home/ann", "~/Spiele/Quizzes"},
           {"/home/ann/\xC3\xA9t\xC3\xA9", "/home/ann", "~/\x82t\x82"},  // é in code page 437
           {deep, "",
            "/srv/games/" + std::string(13, 'x') + "..." + std::string(49 - 14, 'x') +
                "/korvalen/play"},
       }) {
    EXPECT_EQ(ShownFolder(c.folder, c.home, 76), c.shown) << c.folder;
    EXPECT_LE(ShownFolder(c.folder, c.home, 76).size(), 76u);
  }
}

TEST_F(ExitScreenTest, FromTheExitQuestionTheHighScoreTableStaysAbove) {
  // What the end of the game leaves: the grey background and the table in rows 1-7.
  con.FillRegion(1, 1, 20, 80, 112);
  con.FillRegion(21, 1, 25, 80, 15);
  con.DrawFrame(1, 28, 7, 52, 2, 113);
  con.WriteText(" High Scores to date. ", 1, 29, 113);
  con.WriteText("ANN            2,450", 2, 30, 113);
  ScreenImage before{};
  con.SaveRegion(1, 1, 25, 80, before);
  platform.PressAtTick(5, 'x');
  Ends([&] { ShowExitScreen(game); });
  for (int i = 0; i < CellIndex(8, 1); ++i) {
    ASSERT_EQ(Closing()[static_cast<size_t>(i)], before[static_cast<size_t>(i)]) << "cell " << i;
  }
}

}  // namespace
}  // namespace korvalen
