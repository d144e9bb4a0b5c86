// SPDX-License-Identifier: GPL-3.0-or-later
// A kill at any moment of a write (SIGKILL: nothing runs after it) leaves every file whole: the
// high-score and order files read back as their old or their new content, the state file's first
// word holds the old or the new position with every other byte as it was, and the game starts on
// what is left.
//
// A child process runs the game's own writers over and over and tells the parent which write it
// begins and which it has done; the parent kills it at a random moment and checks the files
// against what it was told. The real game killed as it writes is in tests/e2e, under the same
// suite name.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "files/files.h"
#include "game/questions/question_bank.h"
#include "game/questions/question_file.h"
#include "game/results/high_scores.h"
#include "platforms/virtual/virtual_platform.h"
#include "results_fixture.h"

namespace korvalen {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

constexpr int kQuestions = 600;
// Bytes of the state file after its first word, which belong to other uses.
const Bytes kOtherStateBytes = {0x00, 0xFF, 0x0D, 0x0A, 0x1A, 'K', 'V'};
const std::string kFirstTable =
    "Ann\r\n 50 \r\nBob\r\n 40 \r\nCid\r\n 30 \r\nDee\r\n 20 \r\nEve\r\n 10 \r\n";

Bytes StateBytes(int position) {
  Bytes bytes(2 + kOtherStateBytes.size());
  bytes[0] = static_cast<uint8_t>(position & 0xFF);
  bytes[1] = static_cast<uint8_t>((position >> 8) & 0xFF);
  std::copy(kOtherStateBytes.begin(), kOtherStateBytes.end(), bytes.begin() + 2);
  return bytes;
}

Bytes BankBytes() {
  std::vector<QuestionRecord> records(kQuestions);
  for (int q = 1; q <= kQuestions; ++q) {
    records[static_cast<size_t>(q - 1)].questionLines[0] = "Question " + std::to_string(q);
    records[static_cast<size_t>(q - 1)].answerLetter = 'B';
  }
  return question_file::QuestionFileBytes(records);
}

Bytes FirstOrderBytes() {
  Bytes out;
  for (int q = 1; q <= kQuestions; ++q) {
    console::AppendLe32(out, std::bit_cast<uint32_t>(static_cast<float>(q)));
  }
  return out;
}

uint64_t Fnv1a(const Bytes& bytes) {
  uint64_t hash = 1469598103934665603ULL;
  for (uint8_t b : bytes) {
    hash ^= b;
    hash *= 1099511628211ULL;
  }
  return hash;
}

// The order as the order file holds it.
Bytes OrderFileBytes(const QuestionBank& bank) {
  Bytes out;
  for (int i = 1; i <= bank.questionCount; ++i) {
    console::AppendLe32(out, std::bit_cast<uint32_t>(bank.questionOrder[static_cast<size_t>(i)]));
  }
  return out;
}

// True when the bytes are a whole order: the numbers 1 to kQuestions, each once, as floats.
bool WholeOrder(const Bytes& bytes) {
  if (bytes.size() != size_t{4} * kQuestions) return false;
  std::vector<bool> seen(kQuestions + 1, false);
  for (size_t i = 0; i < bytes.size(); i += 4) {
    const float v = std::bit_cast<float>(console::ReadLe32(bytes.data() + i));
    if (!(v >= 1 && v <= kQuestions) || v != static_cast<float>(static_cast<int>(v))) return false;
    if (seen[static_cast<size_t>(v)]) return false;
    seen[static_cast<size_t>(v)] = true;
  }
  return true;
}

// The table after a game of one player with this name and score, from the table stored before.
Bytes TableAfter(const Bytes& stored, const std::string& name, int score) {
  HighScoreEntries entries = ReadHighScoreEntries(stored);
  GameState state;
  state.playerCount = 1;
  state.playerNames[1] = name;
  state.playerScores[1] = static_cast<int16_t>(score);
  AddHighScoreCandidates(entries, state);
  return HighScoreFileBytes(entries, RankHighScores(entries));
}

std::string Show(const Bytes& bytes) {
  std::string text;
  for (uint8_t b : bytes) {
    text +=
        b >= 0x20 && b < 0x7F ? std::string(1, static_cast<char>(b)) : "\\x" + std::to_string(b);
  }
  return text;
}

// One line, in a single write: a kill leaves it whole or not there at all.
void Tell(int fd, const std::string& line) {
  const std::string text = line + "\n";
  if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) ::_exit(1);
}

// The writers, over and over until the process is killed; iteration k (from `first` on) records a
// game of player "P<k>" scoring 100 + k, draws a new question order, and saves the position
// k % 500 + 2. Before and after each write it tells `fd` what it does:
//
//   H k / h k          the high-score table of iteration k, begun / done
//   O k / o k HASH     the new order (and the position 1 that goes with it) / done, HASH the order
//                      file's FNV-1a hash
//   S k P / s k        the position P / done
//   ! reason           a save failed
[[noreturn]] void WriteForever(const fs::path& folder, long first, uint64_t seed, int fd) {
  console::VirtualPlatform platform;
  console::Console con(platform);
  Game game(con, folder);
  game.random.Pin(seed);
  game.state.soundMode = SoundMode::kOff;
  game.state.playerCount = 1;
  game.bank.questionCount = kQuestions;
  for (long k = first;; ++k) {
    const std::string n = std::to_string(k);
    game.state.playerNames[1] = "P" + n;
    game.state.playerScores[1] = static_cast<int16_t>(100 + k);
    Tell(fd, "H " + n);
    UpdateHighScores(game);
    Tell(fd, "h " + n);

    Tell(fd, "O " + n);
    ShuffleQuestions(game);
    Tell(fd, "o " + n + " " + std::to_string(Fnv1a(OrderFileBytes(game.bank))));

    const int position = static_cast<int>(k % 500) + 2;
    game.state.questionPosition = static_cast<int16_t>(position);
    Tell(fd, "S " + n + " " + std::to_string(position));
    SaveQuestionPosition(game);
    Tell(fd, "s " + n);

    if (!game.saveFailures.empty()) {
      Tell(fd, "! " + game.saveFailures.front());
      ::_exit(1);
    }
  }
}

struct Marker {
  char what;  // H h O o S s !, as WriteForever tells them
  long k;
  std::string rest;
};

// The whole lines the writers told; a line cut off by the kill is not one.
std::vector<Marker> ParseMarkers(const std::string& out) {
  std::vector<Marker> markers;
  size_t start = 0;
  for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
    std::istringstream line(out.substr(start, end - start));
    Marker m{};
    line >> m.what;
    if (m.what != '!') line >> m.k;
    std::getline(line >> std::ws, m.rest);
    markers.push_back(m);
  }
  return markers;
}

// The files as the test last found them; each kill starts from these.
struct Known {
  Bytes table;
  uint64_t orderHash = 0;
  int position = 0;
};

class CrashSafeWrites : public ResultsTest {
 protected:
  void InstallFiles() {
    const Bytes bank = BankBytes();
    WriteFile(kQuestionFile, std::string(bank.begin(), bank.end()));
    WriteFile(kHighScoreFile, kFirstTable);
    WriteBytes(kOrderFile, FirstOrderBytes());
    WriteBytes(kStateFile, StateBytes(5));
  }

  void WriteBytes(const std::string& name, const Bytes& bytes) {
    WriteFile(name, std::string(bytes.begin(), bytes.end()));
  }
  Bytes ReadBytes(const std::string& name) {
    const std::string text = ReadFile(name);
    return {text.begin(), text.end()};
  }
  int SavedPosition() {
    const Bytes state = ReadBytes(kStateFile);
    return state.size() < 2 ? -1 : static_cast<int16_t>(console::ReadLe16(state.data()));
  }
  Known FilesNow() {
    return {ReadBytes(kHighScoreFile), Fnv1a(ReadBytes(kOrderFile)), SavedPosition()};
  }

  // Starts the writers in a child from iteration `first`, lets them work until they have told
  // `lines` lines (or the deadline), waits extraUs more, and kills the child. Returns what it told.
  std::string KillWriters(long first, uint64_t seed, int lines, int extraUs) {
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
      ::close(out[0]);
      WriteForever(folder, first, seed, out[1]);
    }
    ::close(out[1]);
    std::string told;
    char buffer[4096];
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (std::count(told.begin(), told.end(), '\n') < lines &&
           std::chrono::steady_clock::now() < deadline) {
      const ssize_t n = ::read(out[0], buffer, sizeof buffer);
      if (n <= 0) break;
      told.append(buffer, static_cast<size_t>(n));
    }
    if (extraUs > 0) std::this_thread::sleep_for(std::chrono::microseconds(extraUs));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) {
      told.append(buffer, static_cast<size_t>(n));
    }
    ::close(out[0]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << told;
    return told;
  }

  // Checks the files after a kill against what the writers said they were doing.
  void CheckAfterKill(const std::vector<Marker>& markers, const Known& known,
                      const std::string& after) {
    // Play the markers forward from the known files: what each file must hold if the last write
    // begun was done, and what it holds if it was not.
    Bytes table = known.table;
    Bytes tableInFlight;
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
          orderHash = std::stoull(m.rest);
          position = 1;
          break;
        case 'S':
          positionInFlight = std::stoi(m.rest);
          break;
        case 's':
          position = static_cast<int>(m.k % 500) + 2;
          break;
        default:
          FAIL() << after << ": the writers told '" << m.what << "'";
      }
    }

    const Bytes tableNow = ReadBytes(kHighScoreFile);
    EXPECT_TRUE(tableNow == table || (!tableInFlight.empty() && tableNow == tableInFlight))
        << after << ": the high-score file is neither the old table nor the new one:\n"
        << Show(tableNow) << "\nold: " << Show(table) << "\nnew: " << Show(tableInFlight);

    const Bytes orderNow = ReadBytes(kOrderFile);
    EXPECT_TRUE(WholeOrder(orderNow))
        << after << ": the order file is not a whole order (" << orderNow.size() << " bytes)";
    if (!orderInFlight) {
      EXPECT_EQ(Fnv1a(orderNow), orderHash) << after << ": the order file is not the last written";
    }

    const Bytes stateNow = ReadBytes(kStateFile);
    ASSERT_EQ(stateNow.size(), 2 + kOtherStateBytes.size()) << after;
    EXPECT_EQ(Bytes(stateNow.begin() + 2, stateNow.end()), kOtherStateBytes) << after;
    const int word = SavedPosition();
    EXPECT_TRUE(word == position || word == positionInFlight)
        << after << ": position " << word << ", expected " << position << " or "
        << positionInFlight;
    // The position 1 of a shuffle is saved only once its order is in place.
    if (orderInFlight && word == 1 && position != 1) {
      EXPECT_NE(Fnv1a(orderNow), orderHash) << after << ": position 1 saved before its order";
    }

    // Nothing is left but the data files and the temporary files of writes cut off.
    for (const std::string& name : FolderNames()) {
      const bool data = name == kQuestionFile || name == kHighScoreFile || name == kOrderFile ||
                        name == kStateFile;
      const bool temporary =
          (name.starts_with(".KORVALEN.WIN.") || name.starts_with(".KORVALEN.QUE.")) &&
          name.ends_with(".tmp");
      EXPECT_TRUE(data || temporary) << after << ": " << name << " left in the folder";
    }
  }

  // Start-up on the files as they are, and the questions of a game of four players: each is the
  // record the order names.
  void StartsOnThem(const std::string& after) {
    console::VirtualPlatform p;
    console::Console c(p);
    Game g(c, folder);
    g.state.soundMode = SoundMode::kOff;
    ReadSavedPosition(g);
    PrepareQuestionOrder(g);
    for (int turn = 0; turn < kQuestionsPerGame; ++turn) {
      LoadQuestion(g);
      std::string line = g.question.questionLines[0];
      line.erase(line.find_last_not_of(' ') + 1);
      EXPECT_EQ(line, "Question " + std::to_string(g.recordNumber)) << after;
      ++g.state.questionPosition;
    }
    EXPECT_TRUE(g.saveFailures.empty()) << after;
  }
};

TEST_F(CrashSafeWrites, TheWritersKilledAtRandomMomentsLeaveEveryFileWhole) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  InstallFiles();
  Known known = FilesNow();

  constexpr int kKills = 120;
  long next = 1;
  int writesCut = 0;
  for (int kill = 1; kill <= kKills; ++kill) {
    // Killed after 1 to 18 of its lines (three iterations) and a random moment more: any point
    // of any write.
    const int lines = std::uniform_int_distribution<int>(1, 18)(random);
    const int extraUs = std::uniform_int_distribution<int>(0, 4000)(random);
    const auto markers = ParseMarkers(KillWriters(next, random(), lines, extraUs));
    const std::string after = "kill " + std::to_string(kill);
    ASSERT_FALSE(markers.empty()) << after << ": the writers told nothing";
    if (std::isupper(static_cast<unsigned char>(markers.back().what))) ++writesCut;
    CheckAfterKill(markers, known, after);
    if (HasFailure()) return;
    StartsOnThem(after);
    if (HasFailure()) return;
    known = FilesNow();  // the start may have drawn a new order
    next = markers.back().k + 1;
  }
  // Most kills must have struck in the middle of a write, or the test proved little.
  EXPECT_GT(writesCut, kKills / 2);
  std::printf("%d of %d kills struck in the middle of a write\n", writesCut, kKills);
}

// The temporary file a killed write leaves is taken away by a later save of the same file, once
// it is more than a minute old: a younger one may still belong to a write under way (another
// game in the same folder), and another file's are its own writer's business.
TEST_F(CrashSafeWrites, ALaterSaveRemovesTheTemporaryFilesOfKilledWritesOnceAMinuteOld) {
  struct Case {
    const char* file;
    void (*save)(Game&);
    const char* otherFile;
  };
  const Case cases[] = {
      {kHighScoreFile, [](Game& g) { UpdateHighScores(g); }, kOrderFile},
      {kOrderFile, [](Game& g) { ShuffleQuestions(g); }, kHighScoreFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    fs::remove_all(folder);
    fs::create_directories(folder);
    InstallFiles();
    const auto now = fs::file_time_type::clock::now();
    auto plant = [&](const std::string& name, std::chrono::seconds age) {
      WriteFile(name, "half a write");
      fs::last_write_time(folder / name, now - age);
    };
    const std::string own = std::string(".") + c.file + ".";
    plant(own + "104729.tmp", 5min);
    plant(own + "7.tmp", 2min);
    plant(own + "31337.tmp", 30s);                                // young: stays
    plant(std::string(".") + c.otherFile + ".271828.tmp", 5min);  // another file's: stays
    plant(own + "99.tmp.keep", 5min);                             // not a temporary: stays
    plant(std::string(c.file) + ".tmp", 5min);                    // not one of ours: stays

    game.state.soundMode = SoundMode::kOff;
    game.state.playerCount = 1;
    game.state.playerNames[1] = "NEW";
    game.state.playerScores[1] = 60;
    game.bank.questionCount = kQuestions;
    c.save(game);
    EXPECT_TRUE(game.saveFailures.empty());

    std::vector<std::string> expected = {
        own + "31337.tmp",   std::string(".") + c.otherFile + ".271828.tmp",
        own + "99.tmp.keep", std::string(c.file) + ".tmp",
        kQuestionFile,       kStateFile,
        kOrderFile,          kHighScoreFile};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderNames(), expected);
  }
}

}  // namespace
}  // namespace korvalen
