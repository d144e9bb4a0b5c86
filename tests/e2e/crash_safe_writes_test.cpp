// SPDX-License-Identifier: GPL-3.0-or-later
// A kill at any moment of a write (SIGKILL: nothing runs after it) leaves every file whole: the
// high-score and order files read back as their old or their new content, the state file's first
// word holds the old or the new position with every other byte as it was, and the game starts on
// what is left. The writers are killed in a loop of their own (save_loop, many times over) and in
// the real game at the moments it writes: the shuffle at start-up, the way out after a game with
// scores, and the start of a further game.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game_session.h"
#include "pty_harness.h"
#include "results/high_scores.h"

namespace korvalen::e2e {
namespace {

using namespace std::chrono_literals;

constexpr int kQuestions = 600;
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

uint64_t Fnv1a(const std::vector<uint8_t>& bytes) {
  uint64_t hash = 1469598103934665603ULL;
  for (uint8_t b : bytes) {
    hash ^= b;
    hash *= 1099511628211ULL;
  }
  return hash;
}

// True when the bytes are a whole order: the numbers 1 to kQuestions, each once, as floats.
bool WholeOrder(const std::vector<uint8_t>& bytes) {
  if (bytes.size() != kQuestions * 4) return false;
  std::vector<bool> seen(kQuestions + 1, false);
  for (size_t i = 0; i < kQuestions; ++i) {
    uint32_t bits = 0;
    for (size_t b = 0; b < 4; ++b) bits |= static_cast<uint32_t>(bytes[i * 4 + b]) << (8 * b);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    if (!(v >= 1 && v <= kQuestions) || v != static_cast<float>(static_cast<int>(v))) return false;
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

// --- The writers in a loop of their own ---

struct Marker {
  char what;  // H h O o S s, as save_loop tells them
  long k;
  std::string rest;
};

// The whole lines save_loop wrote; a line cut off by the kill is not one.
std::vector<Marker> ParseMarkers(const std::string& out) {
  std::vector<Marker> markers;
  size_t start = 0;
  for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
    std::istringstream line(out.substr(start, end - start));
    Marker m{};
    line >> m.what >> m.k;
    std::getline(line >> std::ws, m.rest);
    markers.push_back(m);
  }
  return markers;
}

// The files as the test last found them; each kill starts from these.
struct Known {
  std::vector<uint8_t> table;
  uint64_t orderHash = 0;
  int position = 0;
};

struct LoopRun {
  std::string output;
  long lastIteration = 0;
};

// Starts save_loop, lets it write until it has told `lines` lines (or the deadline), waits a
// moment more, and kills it.
LoopRun KillSaveLoop(const GameFolder& folder, long first, unsigned seed, int lines, int extraUs) {
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  const std::string firstText = std::to_string(first);
  const std::string seedText = std::to_string(seed);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    execl(KORVALEN_SAVE_LOOP, "save_loop", folder.Path().c_str(), firstText.c_str(),
          seedText.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  LoopRun run;
  char buffer[4096];
  const auto deadline = Clock::now() + 5s;
  int told = 0;
  while (told < lines && Clock::now() < deadline) {
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    run.output.append(buffer, static_cast<size_t>(n));
    told = static_cast<int>(std::count(run.output.begin(), run.output.end(), '\n'));
  }
  if (extraUs > 0) std::this_thread::sleep_for(std::chrono::microseconds(extraUs));
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
    run.output.append(buffer, static_cast<size_t>(n));
  }
  close(out[0]);
  return run;
}

// Checks the three files after a kill against what save_loop said it was doing, and takes them
// as the new known state.
void CheckAfterKill(const GameFolder& folder, const std::vector<Marker>& markers, Known& known,
                    const std::string& after) {
  // Play the markers forward from the known files: what each file must hold if the last write
  // begun was done, and what it holds if it was not.
  std::vector<uint8_t> table = known.table;
  std::vector<uint8_t> tableInFlight;
  uint64_t orderHash = known.orderHash;
  bool orderInFlight = false;
  int position = known.position;
  int positionInFlight = -1;
  for (const Marker& m : markers) {
    ASSERT_NE(m.what, '!') << after << ": a save failed: " << m.rest;
    tableInFlight.clear();
    orderInFlight = false;
    positionInFlight = -1;
    switch (m.what) {
      case 'H':
        tableInFlight = TableAfter(table, "P" + std::to_string(m.k), 100 + static_cast<int>(m.k));
        break;
      case 'h':
        table = TableAfter(table, "P" + std::to_string(m.k), 100 + static_cast<int>(m.k));
        break;
      case 'O':
        orderInFlight = true;
        positionInFlight = 1;  // the shuffle saves position 1 after the order
        break;
      case 'o':
        orderHash = std::stoull(m.rest, nullptr, 16);
        position = 1;
        break;
      case 'S':
        positionInFlight = std::stoi(m.rest);
        break;
      case 's':
        position = m.k % 500 + 2;
        break;
    }
  }

  const auto tableNow = FileBytes(folder, "KORVALEN.WIN");
  EXPECT_TRUE(tableNow == table || (!tableInFlight.empty() && tableNow == tableInFlight))
      << after << ": the high-score file is neither the old table nor the new one:\n"
      << Show(tableNow) << "\nold: " << Show(table) << "\nnew: " << Show(tableInFlight);

  const auto orderNow = FileBytes(folder, "KORVALEN.QUE");
  EXPECT_TRUE(WholeOrder(orderNow))
      << after << ": the order file is not a whole order (" << orderNow.size() << " bytes)";
  if (!orderInFlight) {
    EXPECT_EQ(Fnv1a(orderNow), orderHash)
        << after << ": the order file is not the last one written";
  }

  const auto stateNow = FileBytes(folder, "KORVALEN.CFG");
  ASSERT_EQ(stateNow.size(), 2 + kOtherStateBytes.size()) << after;
  EXPECT_EQ(std::vector<uint8_t>(stateNow.begin() + 2, stateNow.end()), kOtherStateBytes) << after;
  const int word = folder.SavedPosition();
  EXPECT_TRUE(word == position || word == positionInFlight)
      << after << ": position " << word << ", expected " << position << " or " << positionInFlight;

  known = {tableNow, Fnv1a(orderNow), word};
}

TEST(CrashSafeWrites, TheWritersKilledAtRandomMomentsLeaveEveryFileWhole) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);

  GameFolder folder;
  WriteFile(folder, "KORVALEN.WIN", TableBytes(kFirstTable));
  WriteFile(folder, "KORVALEN.QUE", OrderBytes(kQuestions));
  WriteFile(folder, "KORVALEN.CFG", StateBytes(5));
  Known known{TableBytes(kFirstTable), Fnv1a(OrderBytes(kQuestions)), 5};

  constexpr int kKills = 120;
  long next = 1;
  int writesCut = 0;
  for (int kill = 1; kill <= kKills; ++kill) {
    // Killed after 1 to 18 of its lines (three iterations) and a random moment more: any point
    // of any write.
    const int lines = std::uniform_int_distribution<int>(1, 18)(random);
    const int extraUs = std::uniform_int_distribution<int>(0, 4000)(random);
    const LoopRun run = KillSaveLoop(folder, next, random(), lines, extraUs);
    const auto markers = ParseMarkers(run.output);
    const std::string after = "kill " + std::to_string(kill);
    ASSERT_FALSE(markers.empty()) << after << ": save_loop told nothing";
    if (std::isupper(static_cast<unsigned char>(markers.back().what))) ++writesCut;
    CheckAfterKill(folder, markers, known, after);
    if (::testing::Test::HasFailure()) return;
    next = markers.back().k + 1;
    if (kill % 50 == 0) {
      ExpectTheGameStarts(folder, after);
      known.table = FileBytes(folder, "KORVALEN.WIN");
      known.position = folder.SavedPosition();
      known.orderHash = Fnv1a(FileBytes(folder, "KORVALEN.QUE"));
    }
  }
  // Most kills must have struck in the middle of a write, or the test proved little.
  EXPECT_GT(writesCut, kKills / 2);
  std::printf("%d of %d kills struck in the middle of a write\n", writesCut, kKills);
}

// --- The real game, killed at the moments it writes ---

// Kills the game delayUs after `key` is sent.
void SendAndKill(PtyTerminal& term, const std::string& key, int delayUs) {
  term.Send(key);
  std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
  kill(term.Pid(), SIGKILL);
  ASSERT_TRUE(term.WaitExit());
}

TEST(CrashSafeWrites, TheGameKilledWhileItShufflesAtStartUp) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  // How long the game takes from the key at the title to the number of players, the shuffle and
  // its two writes included: the kills are spread over that time.
  int takesUs = 0;
  {
    GameFolder folder;
    WriteFile(folder, "KORVALEN.CFG", StateBytes(32767));
    PtyTerminal term(Korvalen(folder, {"NOSOUND"}));
    ASSERT_TRUE(AtTitle(term)) << term.Dump();
    const auto start = Clock::now();
    ASSERT_TRUE(ToPlayerCount(term)) << term.Dump();
    takesUs = static_cast<int>(
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
    ASSERT_EQ(folder.SavedPosition(), 1);
  }
  int shuffled = 0;
  for (int run = 1; run <= 12; ++run) {
    const std::string after = "run " + std::to_string(run);
    GameFolder folder;
    WriteFile(folder, "KORVALEN.QUE", OrderBytes(kQuestions));
    // A position past the end of the order: a new order is drawn as the title closes.
    WriteFile(folder, "KORVALEN.CFG", StateBytes(32767));
    {
      PtyTerminal term(Korvalen(folder, {"NOSOUND"}));
      ASSERT_TRUE(AtTitle(term)) << term.Dump();
      SendAndKill(term, " ", std::uniform_int_distribution<int>(0, takesUs)(random));
    }
    const auto order = FileBytes(folder, "KORVALEN.QUE");
    EXPECT_TRUE(WholeOrder(order)) << after;
    const int word = folder.SavedPosition();
    EXPECT_TRUE(word == 32767 || word == 1) << after << ": position " << word;
    const auto state = FileBytes(folder, "KORVALEN.CFG");
    EXPECT_EQ(std::vector<uint8_t>(state.begin() + 2, state.end()), kOtherStateBytes) << after;
    // The position 1 is saved only once the new order is in place.
    if (word == 1) {
      EXPECT_NE(order, OrderBytes(kQuestions)) << after;
      ++shuffled;
    }
    ExpectTheGameStarts(folder, after);
    if (::testing::Test::HasFailure()) return;
  }
  std::printf(
      "%d of 12 runs were killed after the new position was saved (the shuffle takes %d us)\n",
      shuffled, takesUs);
}

// The end-of-game tests play a turn first: their clock runs this much faster.
constexpr int kEndOfGameSpeed = 4;

// How a game ends: the way out, or a further game.
enum class Ending { kLeave, kPlayAgain };

// One game: a question answered right, Esc, and the end of the game killed as it writes.
void KillAtTheEndOfAGame(Ending ending, int delayUs, const std::string& after) {
  GameFolder folder;
  WriteFile(folder, "KORVALEN.WIN", TableBytes(kFirstTable));
  WriteFile(folder, "KORVALEN.QUE", OrderBytes(kQuestions));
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
  EXPECT_EQ(FileBytes(folder, "KORVALEN.QUE"), OrderBytes(kQuestions)) << after;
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
