// SPDX-License-Identifier: GPL-3.0-or-later
// The real game killed with SIGKILL (nothing runs after it) at the moments it writes: the shuffle
// at start-up, the way out after a game with scores, and the start of a further game. Every file
// is left whole: the high-score and order files hold their old or their new content, the state
// file's first word the old or the new position with every other byte as it was, and the game
// starts on what is left. The game's own writers killed at any moment of a write, in a process of
// their own, are in tests/results, under the same suite name.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "files/files.h"
#include "game/results/high_scores.h"
#include "game_session.h"
#include "pty_harness.h"

namespace korvalen::e2e {
namespace {

using namespace std::chrono_literals;

// Bytes of the state file after its first word, which belong to other uses.
const std::vector<uint8_t> kOtherStateBytes = {0x00, 0xFF, 0x0D, 0x0A, 0x1A, 'K', 'V'};

std::vector<uint8_t> StateBytes(int position) {
  std::vector<uint8_t> bytes(2 + kOtherStateBytes.size());
  bytes[0] = static_cast<uint8_t>(position & 0xFF);
  bytes[1] = static_cast<uint8_t>((position >> 8) & 0xFF);
  std::copy(kOtherStateBytes.begin(), kOtherStateBytes.end(), bytes.begin() + 2);
  return bytes;
}

std::vector<uint8_t> TableBytes(const std::string& text) {
  return {text.begin(), text.end()};
}

const std::string kFirstTable =
    "Ann\r\n 50 \r\nBob\r\n 40 \r\nCid\r\n 30 \r\nDee\r\n 20 \r\nEve\r\n 10 \r\n";

// The number of questions of the built question file, which every game folder copies.
int BankCount(const GameFolder& folder) {
  const auto bank = FileBytes(folder, "KORVALEN.ANS");
  return bank.size() < 2 ? 0 : console::ReadLe16(bank.data());
}

// True when the bytes are a whole order: the numbers 1 to count, each once, as floats.
bool WholeOrder(const std::vector<uint8_t>& bytes, int count) {
  if (count < 1 || bytes.size() != size_t{4} * static_cast<size_t>(count)) return false;
  std::vector<bool> seen(static_cast<size_t>(count) + 1, false);
  for (size_t i = 0; i < bytes.size(); i += 4) {
    const float v = std::bit_cast<float>(console::ReadLe32(bytes.data() + i));
    if (!(v >= 1 && v <= static_cast<float>(count)) || v != static_cast<float>(static_cast<int>(v)))
      return false;
    if (seen[static_cast<size_t>(v)]) return false;
    seen[static_cast<size_t>(v)] = true;
  }
  return true;
}

// The table after a game of one player with this name and score, from the table stored before.
std::vector<uint8_t> TableAfter(const std::vector<uint8_t>& stored, const std::string& name,
                                int score) {
  HighScoreEntries entries = ReadHighScoreEntries(stored);
  GameState state;
  state.playerCount = 1;
  state.playerNames[1] = name;
  state.playerScores[1] = static_cast<int16_t>(score);
  AddHighScoreCandidates(entries, state);
  return HighScoreFileBytes(entries, RankHighScores(entries));
}

std::string Show(const std::vector<uint8_t>& bytes) {
  std::string text;
  for (uint8_t b : bytes) {
    text +=
        b >= 0x20 && b < 0x7F ? std::string(1, static_cast<char>(b)) : "\\x" + std::to_string(b);
  }
  return text;
}

// Starts the real game on the folder and brings it to the number of players, where it has read
// all three files of the question bank; then leaves with Esc, which writes nothing, and a key that
// ends the closing screen.
void ExpectTheGameStarts(const GameFolder& folder, const std::string& after) {
  PtyTerminal term(Korvalen(folder, {"NOSOUND"}));
  ASSERT_TRUE(ToPlayerCount(term)) << after << "\n" << term.Dump();
  term.Send("\x1b");
  ASSERT_TRUE(term.WaitForScreenText("Thanks for Playing")) << after << "\n" << term.Dump();
  term.Send(" ");
  const auto status = term.WaitExit();
  ASSERT_TRUE(status) << after;
  EXPECT_EQ(status->Status(), 0) << after;
}

// --- The real game, killed at the moments it writes ---

// Kills the game delayUs after `key` is sent.
void SendAndKill(PtyTerminal& term, const std::string& key, int delayUs) {
  term.Send(key);
  std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
  kill(term.Pid(), SIGKILL);
  ASSERT_TRUE(term.WaitExit());
}

// The shuffle at start-up: a saved position past the end of the order makes every start draw a new
// order and write it, then the position 1 that goes with it. The game is killed at random moments
// from the key at the title until a little after the number of players is asked, many times over
// in one folder, so that what each kill leaves is the next start's files.
TEST(CrashSafeWrites, TheGameKilledWhileItShufflesAtStartUp) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  GameFolder folder;
  const int count = BankCount(folder);
  ASSERT_GE(count, 40);
  // How long the game takes from the key at the title to the number of players, the shuffle and
  // its two writes included: the kills are spread over that time and half as much again.
  WriteFile(folder, "KORVALEN.CFG", StateBytes(32767));
  int takesUs = 0;
  {
    PtyTerminal term(Korvalen(folder, {"NOSOUND"}));
    ASSERT_TRUE(AtTitle(term)) << term.Dump();
    const auto start = Clock::now();
    ASSERT_TRUE(ToPlayerCount(term)) << term.Dump();
    takesUs = static_cast<int>(
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
    ASSERT_EQ(folder.SavedPosition(), 1);
  }
  constexpr int kRuns = 25;
  int newOrders = 0;
  int positionsSaved = 0;
  for (int run = 1; run <= kRuns; ++run) {
    const std::string after = "run " + std::to_string(run);
    const auto before = FileBytes(folder, "KORVALEN.QUE");
    WriteFile(folder, "KORVALEN.CFG", StateBytes(32767));
    {
      PtyTerminal term(Korvalen(folder, {"NOSOUND"}));
      ASSERT_TRUE(AtTitle(term)) << after << "\n" << term.Dump();
      SendAndKill(term, " ", std::uniform_int_distribution<int>(0, takesUs * 3 / 2)(random));
    }
    const auto order = FileBytes(folder, "KORVALEN.QUE");
    EXPECT_TRUE(WholeOrder(order, count)) << after << ": " << order.size() << " bytes";
    if (order != before) ++newOrders;
    const int word = folder.SavedPosition();
    EXPECT_TRUE(word == 32767 || word == 1) << after << ": position " << word;
    const auto state = FileBytes(folder, "KORVALEN.CFG");
    ASSERT_EQ(state.size(), 2 + kOtherStateBytes.size()) << after;
    EXPECT_EQ(std::vector<uint8_t>(state.begin() + 2, state.end()), kOtherStateBytes) << after;
    // The position 1 is saved only once the new order is in place.
    if (word == 1) {
      EXPECT_NE(order, before) << after;
      ++positionsSaved;
    }
    ExpectTheGameStarts(folder, after);
    if (::testing::Test::HasFailure()) return;
  }
  // Some of the kills came after a new order was written: the writes really were under way.
  EXPECT_GT(newOrders, 0);
  std::printf(
      "%d of %d runs were killed after a new order was written, %d after its position "
      "(the start takes %d us)\n",
      newOrders, kRuns, positionsSaved, takesUs);
}

// The end-of-game tests play a turn first: their clock runs this much faster.
constexpr int kEndOfGameSpeed = 4;

// How a game ends: the way out, or a further game.
enum class Ending { kLeave, kPlayAgain };

// One game: a question answered right, Esc, and the end of the game killed as it writes.
void KillAtTheEndOfAGame(Ending ending, int delayUs, const std::string& after) {
  GameFolder folder;
  WriteFile(folder, "KORVALEN.WIN", TableBytes(kFirstTable));
  WriteFile(folder, "KORVALEN.QUE", OrderBytes(BankCount(folder)));
  WriteFile(folder, "KORVALEN.CFG", StateBytes(7));
  const auto bank = FileBytes(folder, "KORVALEN.ANS");
  const char letter = static_cast<char>(bank.at(2 + 6 * 205 + 204));

  int score = 0;
  {
    PtyTerminal term(Faster(Korvalen(folder, {"NOSOUND"}), kEndOfGameSpeed));
    ASSERT_TRUE(ToTurnPrompt(term)) << after << "\n" << term.Dump();
    ASSERT_TRUE(ToCountdown(term)) << after << "\n" << term.Dump();
    term.Send(std::string(1, letter));
    ASSERT_TRUE(term.WaitForScreenText("hit any key to start spinner.")) << after;
    std::string digits;
    for (char c : term.Text(21, 19, 6)) {
      if (c >= '0' && c <= '9') digits += c;
    }
    ASSERT_FALSE(digits.empty()) << after << "\n" << term.Dump();
    score = std::stoi(digits);
    term.Send("\x1b");
    ASSERT_TRUE(term.WaitForScreenText("Play again (Y/N)")) << after << "\n" << term.Dump();
    if (ending == Ending::kLeave) {
      term.Send("n");
      ASSERT_TRUE(term.WaitForScreenText("Exit to DOS (Y/N)?")) << after << "\n" << term.Dump();
      // The position, then the table, are written at once.
      SendAndKill(term, "y", delayUs);
    } else {
      // The table is written at once; the position once the table has stood two seconds of the
      // game's clock.
      term.Send("y");
      ASSERT_TRUE(term.WaitForScreenText(" High Scores to date. ")) << after;
      std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
      kill(term.Pid(), SIGKILL);
      ASSERT_TRUE(term.WaitExit());
    }
  }
  const auto table = FileBytes(folder, "KORVALEN.WIN");
  const auto newTable = TableAfter(TableBytes(kFirstTable), "Player 1", score);
  EXPECT_TRUE(table == TableBytes(kFirstTable) || table == newTable)
      << after << ": the high-score file is neither the old table nor the new one:\n"
      << Show(table);
  EXPECT_EQ(FileBytes(folder, "KORVALEN.QUE"), OrderBytes(BankCount(folder))) << after;
  // One turn was played: the position saved is the next one.
  const int word = folder.SavedPosition();
  EXPECT_TRUE(word == 7 || word == 8) << after << ": position " << word;
  // On the way out the position is saved before the table; before a further game after it.
  if (ending == Ending::kLeave && table == newTable) {
    EXPECT_EQ(word, 8) << after;
  }
  if (ending == Ending::kPlayAgain) {
    EXPECT_EQ(table, newTable) << after;
  }
  const auto state = FileBytes(folder, "KORVALEN.CFG");
  ASSERT_EQ(state.size(), 2 + kOtherStateBytes.size()) << after;
  EXPECT_EQ(std::vector<uint8_t>(state.begin() + 2, state.end()), kOtherStateBytes) << after;
  ExpectTheGameStarts(folder, after);
}

TEST(CrashSafeWrites, TheGameKilledWhileItSavesAtTheEndOfAGame) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  auto within = [&](int fromUs, int toUs) {
    return std::uniform_int_distribution<int>(fromUs, toUs)(random);
  };
  // Side by side: each game spends most of its time in its own pauses.
  struct Case {
    Ending ending;
    int delayUs;
  };
  const std::vector<Case> cases = {
      {Ending::kLeave, within(0, 8000)},
      {Ending::kLeave, within(0, 8000)},
      {Ending::kPlayAgain, within(1'900'000 / kEndOfGameSpeed, 2'100'000 / kEndOfGameSpeed)},
      {Ending::kPlayAgain, within(1'900'000 / kEndOfGameSpeed, 2'100'000 / kEndOfGameSpeed)}};
  std::vector<std::thread> games;
  for (size_t i = 0; i < cases.size(); ++i) {
    games.emplace_back([&cases, i] {
      KillAtTheEndOfAGame(cases[i].ending, cases[i].delayUs,
                          "game " + std::to_string(i) + " killed after " +
                              std::to_string(cases[i].delayUs) + " us");
    });
  }
  for (auto& g : games) g.join();
}

}  // namespace
}  // namespace korvalen::e2e
