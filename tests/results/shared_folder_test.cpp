// SPDX-License-Identifier: GPL-3.0-or-later
// Two games in one folder that leave at about the same time: each one's scores reach the table,
// whichever saves last. Two real processes update one table over and over, started together.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "game/results/high_scores.h"
#include "platforms/virtual/virtual_platform.h"
#include "results_fixture.h"

namespace korvalen {
namespace {

constexpr int kRounds = 2;

// Game k of process `which` scores 100 + 200k + 100 x which: the four games of both processes fit
// in the table together, so a score that one save dropped stays lost.
[[noreturn]] void PlayGames(const std::filesystem::path& folder, int which, int startFd) {
  console::VirtualPlatform platform;
  console::Console con(platform);
  Game game(con, folder);
  game.state.playerCount = 1;
  char go = 0;
  if (::read(startFd, &go, 1) != 1) ::_exit(3);
  for (int k = 0; k < kRounds; ++k) {
    game.state.playerNames[1] = std::string(1, static_cast<char>('A' + which)) + std::to_string(k);
    game.state.playerScores[1] = static_cast<int16_t>(100 + 200 * k + 100 * which);
    UpdateHighScores(game);
  }
  ::_exit(game.saveFailures.empty() ? 0 : 4);
}

TEST_F(ResultsTest, TwoGamesLeavingTogetherLoseNoScore) {
  // Many tries: without a lock the race is lost in about half of them, but not in every one.
  for (int attempt = 0; attempt < 20; ++attempt) {
    std::filesystem::remove(folder / kHighScoreFile);
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> children;
    for (int which = 0; which < 2; ++which) {
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        ::close(start[1]);
        PlayGames(folder, which, start[0]);
      }
      children.push_back(child);
    }
    ::close(start[0]);
    // Both go at once.
    ASSERT_EQ(::write(start[1], "gg", 2), 2);
    ::close(start[1]);
    for (pid_t child : children) {
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    const std::string expected =
        "B1\r\n 400 \r\nA1\r\n 300 \r\nB0\r\n 200 \r\nA0\r\n 100 \r\n\r\n 0 \r\n";
    ASSERT_EQ(ReadFile(kHighScoreFile), expected) << "attempt " << attempt;
  }
}

TEST_F(ResultsTest, ALockFileThatCannotBeMadeLeavesTheSaveUnlocked) {
  // Something else in its place, as a folder that cannot be written would refuse the file.
  std::filesystem::create_directory(folder / ".KORVALEN.WIN.lock");
  SetPlayers({{"Ann", 500}});
  UpdateHighScores(game);
  EXPECT_EQ(ReadFile(kHighScoreFile).substr(0, 12), "Ann\r\n 500 \r\n");
  EXPECT_TRUE(game.saveFailures.empty());
}

}  // namespace
}  // namespace korvalen
