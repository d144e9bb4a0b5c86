// SPDX-License-Identifier: GPL-3.0-or-later
// The high-score table on a disk that fails while it is written: the stored table is kept byte for
// byte, the game's table is still shown, the game goes on, and the failure names the file.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "files/files.h"
#include "game/results/high_scores.h"
#include "results_fixture.h"

namespace korvalen {
namespace {

using console::FileStep;

struct TableFault {
  const char* name;
  FileStep step;
  int error;
  size_t bytesFirst;
};

class HighScoreFault : public ResultsTest, public ::testing::WithParamInterface<TableFault> {
 protected:
  ~HighScoreFault() override { console::ClearFileFaults(); }
};

TEST_P(HighScoreFault, TheStoredTableIsKeptAndTheFailureNamesTheFile) {
  const TableFault f = GetParam();
  const std::string stored =
      "S5\r\n 500 \r\nS4\r\n 400 \r\nS3\r\n 300 \r\nS2\r\n 200 \r\nS1\r\n 100 \r\n";
  WriteFile("KORVALEN.WIN", stored);
  SetPlayers({{"Ann", 9000}, {"Bo", 350}});
  console::InjectFileFault(f.step, f.error, 1, f.bytesFirst);
  UpdateHighScores(game);

  // The table of this game is shown all the same.
  EXPECT_EQ(Text(2, 30, 3), "Ann");
  EXPECT_EQ(Text(2, 45, 6), " 9,000");
  EXPECT_EQ(Text(5, 30, 2), "Bo");
  EXPECT_EQ(ReadFile("KORVALEN.WIN"), stored);
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"KORVALEN.WIN"});
  ASSERT_EQ(game.saveFailures.size(), 1u);
  const std::string& told = game.saveFailures[0];
  EXPECT_NE(told.find((folder / "KORVALEN.WIN").string()), std::string::npos) << told;
  EXPECT_NE(told.find(std::strerror(f.error)), std::string::npos) << told;

  // The next end of a game, with the disk mended, saves both games' best.
  game.state = GameState{};
  SetPlayers({{"Cy", 450}});
  UpdateHighScores(game);
  EXPECT_EQ(ReadFile("KORVALEN.WIN"),
            "S5\r\n 500 \r\nCy\r\n 450 \r\nS4\r\n 400 \r\nS3\r\n 300 \r\nS2\r\n 200 \r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Steps, HighScoreFault,
    ::testing::Values(TableFault{"ReadOnlyFolder", FileStep::kOpen, EROFS, 0},
                      TableFault{"NoSpaceLeft", FileStep::kWrite, ENOSPC, 0},
                      TableFault{"NoSpaceLeftAfterTheFirstLines", FileStep::kWrite, ENOSPC, 20},
                      TableFault{"SyncFails", FileStep::kSync, EIO, 0},
                      TableFault{"RenameRefused", FileStep::kRename, EACCES, 0}),
    [](const ::testing::TestParamInfo<TableFault>& p) { return std::string(p.param.name); });

// The file is there but cannot be read (a bad sector): this game's table is shown, and the
// stored one is not replaced by it.
TEST_F(ResultsTest, AStoredTableThatFailsToReadIsKept) {
  const std::string stored = "Old\r\n 400 \r\n\r\n 0 \r\n\r\n 0 \r\n\r\n 0 \r\n\r\n 0 \r\n";
  WriteFile("KORVALEN.WIN", stored);
  SetPlayers({{"New", 600}});
  console::InjectFileFault(FileStep::kRead, EIO);
  UpdateHighScores(game);
  console::ClearFileFaults();
  EXPECT_EQ(ReadFile("KORVALEN.WIN"), stored);
  EXPECT_EQ(Text(2, 30, 3), "New");
  ASSERT_EQ(game.saveFailures.size(), 1u);
  EXPECT_NE(game.saveFailures[0].find((folder / "KORVALEN.WIN").string() +
                                      ": the stored table could not be read"),
            std::string::npos)
      << game.saveFailures[0];
}

// A table the player made read-only stays as it is, mode and all, and the save is told as failed;
// a linked one is written through to the player's own file, which keeps its mode.
TEST_F(ResultsTest, AReadOnlyTableIsKeptAndALinkedOneWrittenThrough) {
  namespace fs = std::filesystem;
  const std::string stored = "Old\r\n 400 \r\n\r\n 0 \r\n\r\n 0 \r\n\r\n 0 \r\n\r\n 0 \r\n";
  WriteFile(kHighScoreFile, stored);
  fs::permissions(folder / kHighScoreFile, fs::perms::owner_read | fs::perms::group_read);
  SetPlayers({{"New", 600}});
  UpdateHighScores(game);
  EXPECT_EQ(ReadFile(kHighScoreFile), stored);
  EXPECT_EQ(fs::status(folder / kHighScoreFile).permissions(),
            fs::perms::owner_read | fs::perms::group_read);
  ASSERT_EQ(game.saveFailures.size(), 1u);
  EXPECT_EQ(game.saveFailures[0], "The high scores could not be saved to " +
                                      (folder / kHighScoreFile).string() +
                                      ": the file is read-only.");

  fs::remove(folder / kHighScoreFile);
  fs::create_directory(folder / "shared");
  WriteFile("shared/scores", stored);
  fs::permissions(folder / "shared/scores", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink("shared/scores", folder / kHighScoreFile);
  game.saveFailures.clear();
  UpdateHighScores(game);
  EXPECT_TRUE(game.saveFailures.empty());
  EXPECT_TRUE(fs::is_symlink(folder / kHighScoreFile));
  EXPECT_EQ(ReadFile("shared/scores").substr(0, 12), "New\r\n 600 \r\n");
  EXPECT_EQ(fs::status(folder / "shared/scores").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
}  // namespace korvalen
