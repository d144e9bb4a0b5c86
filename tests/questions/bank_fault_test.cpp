// SPDX-License-Identifier: GPL-3.0-or-later
// The question bank on a disk that fails while the order and the position are written: the files
// keep what they held, the game goes on with the order it drew, and each failure names its file.
// A file of the bank that cannot be read ends the program with a notice that says why.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "bank_fixture.h"

namespace korvalen::testing {
namespace {

using console::FileStep;
constexpr int kCount = 60;

class BankFault : public BankTest {
 protected:
  ~BankFault() override { console::ClearFileFaults(); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  const std::vector<std::string> kThreeFiles = {"KORVALEN.ANS", "KORVALEN.CFG", "KORVALEN.QUE"};
};

struct DiskFault {
  const char* name;
  FileStep step;
  int error;
  size_t bytesFirst;
};

class OrderFault : public BankFault, public ::testing::WithParamInterface<DiskFault> {};

// A start-up that draws a new order on a disk that fails for every write: both files stay as they
// were (the position is not even tried: it would belong to an order that is not on disk), and the
// game is played from the order it drew.
TEST_P(OrderFault, AStartThatShufflesKeepsBothFilesAndPlaysOn) {
  const DiskFault f = GetParam();
  Install(kCount, kCount - 40, "rest of the state file");
  const Bytes que = ReadAll(Que());
  const Bytes cfg = ReadAll(Cfg());
  game.state.soundMode = SoundMode::kOff;
  console::InjectFileFault(f.step, f.error, 100, f.bytesFirst);
  StartUp();

  EXPECT_EQ(game.state.questionPosition, 1);
  EXPECT_TRUE(IsPermutation(BankOrder(), kCount));
  EXPECT_NE(BankOrder(), Identity(kCount));
  EXPECT_EQ(ReadAll(Que()), que);
  EXPECT_EQ(ReadAll(Cfg()), cfg);
  EXPECT_EQ(Names(), kThreeFiles);
  ASSERT_EQ(game.saveFailures.size(), 1u);
  const std::string why = std::strerror(f.error);
  EXPECT_EQ(game.saveFailures[0], "The new question order could not be saved to " + FolderText() +
                                      "/KORVALEN.QUE: " + why + ".");

  // The game goes on: every question of a game comes from the order drawn.
  for (int turn = 0; turn < 40; ++turn) {
    LoadQuestion(game);
    EXPECT_EQ(game.recordNumber,
              static_cast<int>(game.bank.questionOrder[game.state.questionPosition]));
    ++game.state.questionPosition;
  }
  // Before the next game no position is written either; the new order that cannot be saved is
  // told once more, and nothing else is lost.
  PrepareFurtherGame(game);
  EXPECT_EQ(ReadAll(Que()), que);
  EXPECT_EQ(ReadAll(Cfg()), cfg);
  EXPECT_EQ(Names(), kThreeFiles);
  ASSERT_EQ(game.saveFailures.size(), 2u);
  EXPECT_NE(game.saveFailures[1].find("KORVALEN.QUE"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Steps, OrderFault,
                         ::testing::Values(DiskFault{"ReadOnlyFolder", FileStep::kOpen, EROFS, 0},
                                           DiskFault{"NoSpaceLeft", FileStep::kWrite, ENOSPC, 0},
                                           DiskFault{"SyncFails", FileStep::kSync, EIO, 0}),
                         [](const ::testing::TestParamInfo<DiskFault>& p) {
                           return std::string(p.param.name);
                         });

// A disk that fails while a file of the bank is read (a bad sector): the program ends with a
// notice that names the file, its folder and the system's reason.
struct ReadFault {
  const char* name;
  std::function<void(Game&)> before;  // the steps whose reads go well
  std::function<void(Game&)> struck;  // the step whose read fails
  std::string file;
};

void PrintTo(const ReadFault& f, std::ostream* os) {
  *os << f.name;
}

class BankReadFault : public BankFault, public ::testing::WithParamInterface<ReadFault> {};

TEST_P(BankReadFault, EndsTheProgramWithTheFileAndTheReason) {
  const ReadFault& f = GetParam();
  Install(kCount, 5);
  game.state.soundMode = SoundMode::kOff;
  f.before(game);
  console::InjectFileFault(FileStep::kRead, EIO);
  EXPECT_EQ(NoticeOf([&] { f.struck(game); }),
            "The " + f.file + " in " + FolderText() + " could not be read: Input/output error.");
  EXPECT_EQ(Names(), kThreeFiles);
  EXPECT_EQ(StateWord(), 5);
}

INSTANTIATE_TEST_SUITE_P(
    Reads, BankReadFault,
    ::testing::Values(ReadFault{"SavedPosition", [](Game&) {}, ReadSavedPosition,
                                "state file KORVALEN.CFG"},
                      ReadFault{"QuestionCount", ReadSavedPosition, PrepareQuestionOrder,
                                "question file KORVALEN.ANS"},
                      ReadFault{"QuestionRecord",
                                [](Game& g) {
                                  ReadSavedPosition(g);
                                  PrepareQuestionOrder(g);
                                },
                                LoadQuestion, "question file KORVALEN.ANS"}),
    [](const ::testing::TestParamInfo<ReadFault>& p) { return std::string(p.param.name); });

TEST_F(BankFault, ADiskThatFillsUpHalfWayThroughTheOrderKeepsTheOldOrder) {
  Install(kCount, kCount - 40);
  const Bytes que = ReadAll(Que());
  game.state.soundMode = SoundMode::kOff;
  console::InjectFileFault(FileStep::kWrite, ENOSPC, 1, 100);
  StartUp();
  EXPECT_EQ(ReadAll(Que()), que);
  EXPECT_EQ(Names(), kThreeFiles);
  // Only the order failed. The state file keeps the old position, which belongs to the old order
  // that is still on disk: the next start draws a new order instead of replaying the old one from
  // its start.
  ASSERT_EQ(game.saveFailures.size(), 1u);
  EXPECT_NE(game.saveFailures[0].find("/KORVALEN.QUE: No space left on device"), std::string::npos)
      << game.saveFailures[0];
  EXPECT_EQ(StateWord(), kCount - 40);
  // Nor does any later save of this run write it, until an order is saved.
  game.state.questionPosition = 9;
  SaveQuestionPosition(game);
  EXPECT_EQ(StateWord(), kCount - 40);
  ShuffleQuestions(game);
  EXPECT_NE(ReadAll(Que()), que);
  EXPECT_EQ(StateWord(), 1);
  game.state.questionPosition = 9;
  SaveQuestionPosition(game);
  EXPECT_EQ(StateWord(), 9);
}

TEST_F(BankFault, ARenameThatFailsKeepsTheOldOrder) {
  Install(kCount, kCount - 40);
  const Bytes que = ReadAll(Que());
  game.state.soundMode = SoundMode::kOff;
  console::InjectFileFault(FileStep::kRename, EACCES, 1);
  StartUp();
  EXPECT_EQ(ReadAll(Que()), que);
  EXPECT_EQ(Names(), kThreeFiles);
  ASSERT_EQ(game.saveFailures.size(), 1u);
  EXPECT_NE(game.saveFailures[0].find("KORVALEN.QUE"), std::string::npos);
}

TEST_F(BankFault, APositionThatCannotBeSavedLeavesTheStateFileAsItWas) {
  Install(kCount, 5, "kept");
  const Bytes cfg = ReadAll(Cfg());
  StartUp();
  EXPECT_EQ(game.state.questionPosition, 5);
  game.state.questionPosition = 9;
  console::InjectFileFault(FileStep::kWrite, ENOSPC, 1);
  SaveQuestionPosition(game);
  EXPECT_EQ(ReadAll(Cfg()), cfg);
  ASSERT_EQ(game.saveFailures.size(), 1u);
  EXPECT_EQ(game.saveFailures[0], "The question position could not be saved to " + FolderText() +
                                      "/KORVALEN.CFG: No space left on device.");
  // Saved again once the disk has room.
  SaveQuestionPosition(game);
  EXPECT_EQ(ReadAll(Cfg()), StateBytes(9, "kept"));
}

}  // namespace
}  // namespace korvalen::testing
