// SPDX-License-Identifier: GPL-3.0-or-later
// The game killed with SIGKILL at random moments while it writes the high-score, order and state
// files, many times over: each file is left as a whole old or whole new version (the state file's
// first two bytes an old or a new position, every other byte unchanged), and the game starts on
// what is left.
//
// A child process runs the game's own writers in a loop; the parent kills it after a random wait
// and looks at the files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "console/files.h"
#include "console/virtual_platform.h"
#include "questions/question_bank.h"
#include "results/high_scores.h"
#include "results_fixture.h"

namespace korvalen {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr int kKills = 60;
constexpr int kCount = 100;

Bytes BankBytes() {
  Bytes out;
  console::AppendLe16(out, kCount);
  for (int q = 1; q <= kCount; ++q) {
    std::string record = "Question " + std::to_string(q);
    record.resize(205, ' ');
    record[204] = 'B';
    out.insert(out.end(), record.begin(), record.end());
  }
  return out;
}

Bytes OrderBytes() {
  Bytes out;
  for (int q = 1; q <= kCount; ++q)
    console::AppendLe32(out, std::bit_cast<uint32_t>(static_cast<float>(q)));
  return out;
}

class CrashSafety : public ResultsTest {
 protected:
  // Runs `writes` in a child process again and again; once the first pass is done, the child is
  // killed after a wait of up to maxMicros, most likely in the middle of a later write.
  void KillWhileWriting(const std::function<void(Game&)>& writes, int maxMicros) {
    const int wait = std::uniform_int_distribution<int>(0, maxMicros)(random);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      console::VirtualPlatform childPlatform;
      console::Console childConsole(childPlatform);
      Game childGame(childConsole, folder);
      childGame.state.soundMode = SoundMode::kOff;
      writes(childGame);
      const char done = 1;
      if (::write(ready[1], &done, 1) != 1) ::_exit(1);
      for (;;) writes(childGame);
    }
    ::close(ready[1]);
    char done = 0;
    const bool started = ::read(ready[0], &done, 1) == 1;
    ::close(ready[0]);
    std::this_thread::sleep_for(std::chrono::microseconds(wait));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(started);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  }

  // Start-up on the files as they are: the saved position, the order, a game's questions.
  void StartsOnThem() {
    RecordingPlatform p;
    console::Console c(p);
    Game g(c, folder);
    g.state.soundMode = SoundMode::kOff;
    ReadSavedPosition(g);
    PrepareQuestionOrder(g);
    for (int turn = 0; turn < kQuestionsPerGame; ++turn) {
      LoadQuestion(g);
      ASSERT_EQ(g.question.questionLines[0].substr(0, 9), "Question ");
      ++g.state.questionPosition;
    }
    EXPECT_TRUE(g.saveFailures.empty());
    // Temporary files of a killed write may stay behind; the game reads past them.
  }

  void InstallBank() {
    const Bytes bank = BankBytes();
    const Bytes order = OrderBytes();
    WriteFile(kQuestionFile, std::string(bank.begin(), bank.end()));
    WriteFile(kOrderFile, std::string(order.begin(), order.end()));
    WriteFile(kStateFile, std::string("\x05\x00rest of the state", 19));
  }

  std::mt19937 random{20261222};
};

TEST_F(CrashSafety, TheHighScoreFileIsAlwaysAWholeTable) {
  InstallBank();
  int counter = 0;
  std::set<std::string> seen;
  for (int kill = 0; kill < kKills; ++kill) {
    // Each pass of the child enters one new best score: the table after pass i is P(i) down to
    // P(i - 4), so any whole table is five names with falling consecutive scores.
    KillWhileWriting(
        [&](Game& g) {
          ++counter;
          g.state = GameState{};
          g.state.playerCount = 1;
          g.state.playerNames[1] =
              std::string("P") + std::to_string(1000 + kill * 1000 + counter % 1000);
          g.state.playerScores[1] = static_cast<int16_t>(1000 + kill * 100 + counter % 100);
          UpdateHighScores(g);
        },
        3000);
    const std::string file = ReadFile(kHighScoreFile);
    seen.insert(file);
    const HighScoreEntries read =
        ReadHighScoreEntries(std::span(reinterpret_cast<const uint8_t*>(file.data()), file.size()));
    EXPECT_EQ(HighScoreFileBytes(read, RankHighScores(read)), Bytes(file.begin(), file.end()))
        << kill;
    EXPECT_GT(read[1].score, 0) << kill;
    for (size_t h = 2; h <= kStoredRanks; ++h) EXPECT_LE(read[h].score, read[h - 1].score) << kill;
  }
  // Every child wrote tables of its own before it was killed.
  EXPECT_EQ(seen.size(), static_cast<size_t>(kKills));
  StartsOnThem();

  // The temporary files of the killed writes stay for a while, then the next save takes them away.
  std::vector<std::string> temporaries;
  for (const std::string& name : FolderNames()) {
    if (name.starts_with(".KORVALEN.WIN.") && name.ends_with(".tmp")) temporaries.push_back(name);
  }
  EXPECT_EQ(FolderNames().size(), 4 + temporaries.size());
  if (temporaries.empty()) return;
  fs::last_write_time(folder / temporaries[0],
                      fs::file_time_type::clock::now() - std::chrono::seconds(30));
  for (size_t i = 1; i < temporaries.size(); ++i) {
    fs::last_write_time(folder / temporaries[i],
                        fs::file_time_type::clock::now() - std::chrono::minutes(5));
  }
  game.state = GameState{};
  UpdateHighScores(game);
  // Only the one left half a minute ago stays: it could still belong to a write under way.
  std::vector<std::string> expected = {temporaries[0]};
  expected.insert(expected.end(), {"KORVALEN.ANS", "KORVALEN.CFG", "KORVALEN.QUE", "KORVALEN.WIN"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FolderNames(), expected);
}

TEST_F(CrashSafety, TheOrderFileIsAlwaysAWholeOrder) {
  InstallBank();
  uint64_t seed = 1;
  for (int kill = 0; kill < kKills; ++kill) {
    KillWhileWriting(
        [&](Game& g) {
          g.random.Pin(++seed);
          ReadSavedPosition(g);
          g.bank.questionCount = kCount;
          ShuffleQuestions(g);
        },
        3000);
    const auto order = console::ReadFileBytes(folder / kOrderFile);
    ASSERT_TRUE(order.has_value());
    ASSERT_EQ(order->size(), static_cast<size_t>(kCount) * 4) << kill;
    std::set<float> values;
    for (size_t i = 0; i < order->size(); i += 4) {
      values.insert(std::bit_cast<float>(console::ReadLe32(order->data() + i)));
    }
    EXPECT_EQ(values.size(), static_cast<size_t>(kCount)) << kill;
    EXPECT_EQ(*values.begin(), 1.0f);
    EXPECT_EQ(*values.rbegin(), static_cast<float>(kCount));
    StartsOnThem();
  }
}

TEST_F(CrashSafety, TheStateFileChangesOnlyInItsPosition) {
  InstallBank();
  for (int kill = 0; kill < kKills; ++kill) {
    // Positions 10 to 59, again and again.
    int16_t next = 10;
    KillWhileWriting(
        [&](Game& g) {
          g.state.questionPosition = next;
          next = static_cast<int16_t>(next == 59 ? 10 : next + 1);
          SaveQuestionPosition(g);
        },
        3000);
    const std::string state = ReadFile(kStateFile);
    ASSERT_EQ(state.size(), 19u) << kill;
    EXPECT_EQ(state.substr(2), "rest of the state");
    const int position = static_cast<uint8_t>(state[0]) | (static_cast<uint8_t>(state[1]) << 8);
    EXPECT_TRUE(position == 5 || (position >= 10 && position <= 59)) << position;
    StartsOnThem();
  }
}

}  // namespace
}  // namespace korvalen
