// SPDX-License-Identifier: GPL-3.0-or-later
// The shipped question, order and state files cut at every length from nothing to their full size,
// and with garbage after them, and the game started on them as it always starts: the saved
// position, the question order, then a whole game's questions. A file the game cannot be played
// from ends the run with a notice that names it; any other is played, repaired where it must be.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <string>
#include <vector>

#include "bank_fixture.h"

namespace korvalen::testing {
namespace {

const fs::path kShipped(KORVALEN_GAME_DIR);

Bytes Shipped(const char* name) {
  const auto bytes = console::ReadFileBytes(kShipped / name);
  if (!bytes) ADD_FAILURE() << "the build made no " << (kShipped / name);
  return bytes.value_or(Bytes{});
}

Bytes Garbage(size_t size, uint8_t seed) {
  Bytes out;
  for (size_t i = 0; i < size; ++i) out.push_back(static_cast<uint8_t>(seed + i * 167 + (i >> 3)));
  return out;
}

Bytes Joined(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class Truncation : public ::testing::Test {
 protected:
  Truncation() {
    // The game syncs each file it writes; a folder in memory keeps thousands of starts quick.
    std::error_code ec;
    const fs::path base =
        fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "korvalen-cut-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    folder = pattern;
  }
  ~Truncation() override {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }

  void Install(const Bytes& ans, const Bytes& que, const Bytes& cfg) {
    WriteAll(folder / kQuestionFile, ans);
    WriteAll(folder / kOrderFile, que);
    WriteAll(folder / kStateFile, cfg);
  }

  // Starts the game on the folder as it stands. Empty when a whole game was played from it, else
  // the notice it ended with.
  std::string Start() {
    console::VirtualPlatform platform;
    console::Console console(platform);
    Game game(console, folder);
    game.random.Pin(7);
    game.state.soundMode = SoundMode::kOff;
    try {
      ReadSavedPosition(game);
      PrepareQuestionOrder(game);
    } catch (const console::Notice& notice) {
      return notice.what();
    }
    const int count = game.bank.questionCount;
    const int position = game.state.questionPosition;
    startPosition = position;
    bankCount = count;
    EXPECT_TRUE(position >= 1 && position + kQuestionsPerGame - 1 <= count) << position;
    std::vector<float> order(game.bank.questionOrder.begin() + 1,
                             game.bank.questionOrder.begin() + 1 + count);
    EXPECT_TRUE(IsPermutation(order, count));
    const Bytes bank = ReadAll(folder / kQuestionFile);
    for (int turn = 0; turn < kQuestionsPerGame; ++turn) {
      LoadQuestion(game);
      const size_t start = 2 + static_cast<size_t>(game.recordNumber - 1) * kRecordSize;
      std::string stored(bank.begin() + static_cast<std::ptrdiff_t>(start),
                         bank.begin() + static_cast<std::ptrdiff_t>(start + kRecordSize));
      std::string got;
      for (const auto& line : game.question.questionLines) got += line;
      for (const auto& answer : game.question.answerTexts) got += answer;
      got += game.question.answerLetter;
      EXPECT_EQ(got, stored) << "record " << game.recordNumber;
      ++game.state.questionPosition;
    }
    EXPECT_TRUE(game.saveFailures.empty());
    return "";
  }

  // Where the last game that was played started, and the size of its bank.
  int startPosition = 0;
  int bankCount = 0;

  fs::path folder;
  const Bytes shippedAns = Shipped(kQuestionFile);
  const Bytes shippedQue = Shipped(kOrderFile);
  const Bytes shippedCfg = Shipped(kStateFile);
};

// The state file after one start of the shipped folder: a position the next start resumes from.
Bytes Resuming() {
  return StateBytes(5);
}

TEST_F(Truncation, AQuestionFileCutShortIsNamedAndNothingIsPlayedFromIt) {
  ASSERT_GT(shippedAns.size(), 2u + 40u * kRecordSize);
  Install(shippedAns, shippedQue, shippedCfg);
  for (size_t size = shippedAns.size(); size-- > 0;) {
    fs::resize_file(folder / kQuestionFile, size);
    const std::string notice = Start();
    ASSERT_TRUE(notice.starts_with("The question file KORVALEN.ANS in ")) << size << ": " << notice;
    ASSERT_NE(notice.find(size < 2 ? "too short to hold its question count" : "is damaged"),
              std::string::npos)
        << size << ": " << notice;
  }
  // The order and state files were not touched by any of those starts.
  EXPECT_EQ(ReadAll(folder / kOrderFile), shippedQue);
  EXPECT_EQ(ReadAll(folder / kStateFile), shippedCfg);
}

TEST_F(Truncation, AQuestionFileWithGarbageAfterItsRecordsIsPlayed) {
  for (size_t extra : {1, 7, 204, 205, 206, 4096}) {
    Install(Joined(shippedAns, Garbage(extra, static_cast<uint8_t>(extra))), shippedQue,
            Resuming());
    EXPECT_EQ(Start(), "") << extra;
    EXPECT_EQ(startPosition, 5);
  }
}

TEST_F(Truncation, AnOrderFileCutShortIsDrawnAgainAndWrittenWhole) {
  // With a position to resume from, the cut decides: every length. The shipped state file draws a
  // new order whatever the order file holds, so a few lengths stand for the rest there.
  const size_t full = shippedQue.size();
  std::vector<std::pair<Bytes, size_t>> starts;
  for (size_t size = 0; size <= full; ++size) starts.emplace_back(Resuming(), size);
  for (size_t size : {size_t{0}, size_t{1}, size_t{3}, size_t{4}, full / 2, full - 1, full}) {
    starts.emplace_back(shippedCfg, size);
  }
  for (const auto& [state, size] : starts) {
    Install(shippedAns, Cut(shippedQue, size), state);
    ASSERT_EQ(Start(), "") << size;
    const Bytes after = ReadAll(folder / kOrderFile);
    if (size == shippedQue.size() && state != shippedCfg) {
      // Whole, and a position left to resume from: nothing is drawn or written.
      EXPECT_EQ(after, shippedQue);
      EXPECT_EQ(startPosition, 5);
    } else {
      ASSERT_EQ(after.size(), shippedQue.size()) << size;
      EXPECT_TRUE(IsPermutation(OrderFromBytes(after), bankCount)) << size;
      EXPECT_EQ(startPosition, 1);
      EXPECT_EQ(ReadAll(folder / kStateFile),
                Joined(StateBytes(1), Bytes(state.begin() + 2, state.end())));
    }
  }
}

TEST_F(Truncation, AnOrderFileWithGarbageAfterItIsReadAsFarAsTheCountGoes) {
  for (size_t extra : {1, 3, 4, 400}) {
    const Bytes longer = Joined(shippedQue, Garbage(extra, 3));
    Install(shippedAns, longer, Resuming());
    EXPECT_EQ(Start(), "") << extra;
    EXPECT_EQ(startPosition, 5);
    EXPECT_EQ(ReadAll(folder / kOrderFile), longer);
  }
}

TEST_F(Truncation, AStateFileCutShortStartsANewOrder) {
  for (const Bytes& state : {shippedCfg, Resuming()}) {
    for (size_t size = 0; size <= state.size(); ++size) {
      Install(shippedAns, shippedQue, Cut(state, size));
      ASSERT_EQ(Start(), "") << size;
      // Without a whole position the order is used up; a new one is drawn from position 1.
      EXPECT_EQ(startPosition, size == 2 && state != shippedCfg ? 5 : 1) << size;
      EXPECT_EQ(ReadAll(folder / kStateFile).size(), std::max<size_t>(size, 2));
    }
  }
}

TEST_F(Truncation, AStateFileWithGarbageAfterThePositionKeepsEveryByteOfIt) {
  for (size_t extra : {1, 2, 100, 5000}) {
    const Bytes rest = Garbage(extra, 9);
    for (const Bytes& state : {shippedCfg, Resuming()}) {
      Install(shippedAns, shippedQue, Joined(state, rest));
      ASSERT_EQ(Start(), "") << extra;
      const Bytes after = ReadAll(folder / kStateFile);
      ASSERT_EQ(after.size(), 2 + extra);
      EXPECT_EQ(Bytes(after.begin() + 2, after.end()), rest);
    }
  }
}

TEST_F(Truncation, AMissingFileIsNamed) {
  for (const char* name : {kQuestionFile, kOrderFile, kStateFile}) {
    Install(shippedAns, shippedQue, Resuming());
    fs::remove(folder / name);
    const std::string notice = Start();
    EXPECT_NE(notice.find(std::string(name) + " was not found in "), std::string::npos) << notice;
  }
}

}  // namespace
}  // namespace korvalen::testing
