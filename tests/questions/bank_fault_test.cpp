// SPDX-License-Identifier: GPL-3.0-or-later
// The question bank on a disk that fails while the order and the position are written: the files
// keep what they held, the game goes on with the order it drew, and each failure names its file.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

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
// were, and the game is played from the order it drew.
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
  if (f.step != FileStep::kSync) {
    EXPECT_EQ(ReadAll(Cfg()), cfg);
  }
  EXPECT_EQ(Names(), kThreeFiles);
  ASSERT_EQ(game.saveFailures.size(), 2u);
  const std::string why = std::strerror(f.error);
  EXPECT_EQ(game.saveFailures[0], "The new question order could not be saved to " + FolderText() +
                                      "/KORVALEN.QUE: " + why + ".");
  EXPECT_EQ(game.saveFailures[1], "The question position could not be saved to " + FolderText() +
                                      "/KORVALEN.CFG: " + why + ".");

  // The game goes on: every question of a game comes from the order drawn.
  for (int turn = 0; turn < 40; ++turn) {
    LoadQuestion(game);
    EXPECT_EQ(game.recordNumber,
              static_cast<int>(game.bank.questionOrder[game.state.questionPosition]));
    ++game.state.questionPosition;
  }
  // Before the next game the position cannot be saved either, and nothing else is lost.
  PrepareFurtherGame(game);
  EXPECT_EQ(ReadAll(Que()), que);
  EXPECT_EQ(Names(), kThreeFiles);
  ASSERT_GE(game.saveFailures.size(), 3u);
  EXPECT_NE(game.saveFailures[2].find("KORVALEN.CFG"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Steps, OrderFault,
                         ::testing::Values(DiskFault{"ReadOnlyFolder", FileStep::kOpen, EROFS, 0},
                                           DiskFault{"NoSpaceLeft", FileStep::kWrite, ENOSPC, 0},
                                           DiskFault{"SyncFails", FileStep::kSync, EIO, 0}),
                         [](const ::testing::TestParamInfo<DiskFault>& p) {
                           return std::string(p.param.name);
                         });

TEST_F(BankFault, ADiskThatFillsUpHalfWayThroughTheOrderKeepsTheOldOrder) {
  Install(kCount, kCount - 40);
  const Bytes que = ReadAll(Que());
  game.state.soundMode = SoundMode::kOff;
  console::InjectFileFault(FileStep::kWrite, ENOSPC, 1, 100);
  StartUp();
  EXPECT_EQ(ReadAll(Que()), que);
  EXPECT_EQ(Names(), kThreeFiles);
  // Only the order failed; the position went to the state file.
  ASSERT_EQ(game.saveFailures.size(), 1u);
  EXPECT_NE(game.saveFailures[0].find("/KORVALEN.QUE: No space left on device"), std::string::npos)
      << game.saveFailures[0];
  EXPECT_EQ(StateWord(), 1);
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
