// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <set>

#include "bank_fixture.h"
#include "console/random.h"

namespace korvalen::testing {
namespace {

constexpr int kCount = 100;

// The draw as the rules give it, written out plainly: floor(u x count + 0.5), 0 and numbers
// already placed drawn again.
std::vector<float> ReferenceShuffle(uint64_t seed, int count) {
  console::Random random(seed);
  std::vector<float> out;
  std::set<int> used;
  while (static_cast<int>(out.size()) < count) {
    const int r = static_cast<int>(std::floor(random.Uniform() * count + 0.5));
    if (r == 0 || used.count(r)) continue;
    used.insert(r);
    out.push_back(static_cast<float>(r));
  }
  return out;
}

using QuestionOrder = BankTest;

TEST_F(QuestionOrder, SavedPositionCountMinus41Resumes) {
  Install(kCount, kCount - 41, "rest of the state");
  const Bytes order = ReadAll(Que());
  const Bytes state = ReadAll(Cfg());
  StartUp();
  EXPECT_EQ(game.state.questionPosition, kCount - 41);
  EXPECT_EQ(game.bank.questionCount, kCount);
  EXPECT_EQ(BankOrder(), Identity(kCount));
  EXPECT_EQ(ReadAll(Que()), order);
  EXPECT_EQ(ReadAll(Cfg()), state);
  EXPECT_TRUE(platform.SpeakerLog().empty());
}

TEST_F(QuestionOrder, SavedPositionCountMinus40Shuffles) {
  Install(kCount, kCount - 40, "rest of the state");
  StartUp();
  EXPECT_EQ(game.state.questionPosition, 1);
  EXPECT_EQ(StateWord(), 1);
  const std::vector<float> order = BankOrder();
  EXPECT_TRUE(IsPermutation(order, kCount));
  EXPECT_NE(order, Identity(kCount));
  // Written as little-endian IEEE singles, questionOrder[1] first.
  EXPECT_EQ(ReadAll(Que()), OrderBytes(order));
  // Every byte after the first two stays.
  const Bytes state = ReadAll(Cfg());
  EXPECT_EQ(std::string(state.begin() + 2, state.end()), "rest of the state");
}

TEST_F(QuestionOrder, TheDrawIsFloorOfUTimesCountPlusAHalf) {
  for (const uint64_t seed : {1u, 7u, 2024u}) {
    for (const int count : {40, 41, 600}) {
      game.random.Pin(seed);
      Install(count, static_cast<int16_t>(count));
      game.state.soundMode = SoundMode::kOff;
      StartUp();
      EXPECT_EQ(BankOrder(), ReferenceShuffle(seed, count))
          << "seed " << seed << " count " << count;
      EXPECT_EQ(OrderFromBytes(ReadAll(Que())), BankOrder());
    }
  }
}

TEST_F(QuestionOrder, ShuffledOrderFileHoldsExactlyTheCountValues) {
  Install(kCount, kCount);
  // An order left over from a bigger bank: the new order replaces all of it.
  WriteAll(Que(), OrderBytes(Identity(kCount + 20)));
  game.state.soundMode = SoundMode::kOff;
  StartUp();
  EXPECT_EQ(ReadAll(Que()).size(), static_cast<size_t>(kCount) * 4);
  EXPECT_TRUE(IsPermutation(OrderFromBytes(ReadAll(Que())), kCount));
}

TEST_F(QuestionOrder, NewOrderGoesThroughATemporaryFileAndARename) {
  Install(kCount, kCount);
  const Bytes old = ReadAll(Que());
  // A second name for the old file: a rewrite in place would change what it shows.
  fs::create_hard_link(Que(), folder / "old-order");
  game.state.soundMode = SoundMode::kOff;
  StartUp();
  EXPECT_EQ(ReadAll(folder / "old-order"), old);
  EXPECT_NE(ReadAll(Que()), old);
  // Nothing is left behind but the files of the game and the link.
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  EXPECT_EQ(names,
            (std::set<std::string>{"KORVALEN.ANS", "KORVALEN.QUE", "KORVALEN.CFG", "old-order"}));
}

TEST_F(QuestionOrder, StatePositionIsWrittenInPlaceAtOffsetZero) {
  Install(kCount, 5, std::string("\x01\x02\x03\xff\x00\x7f", 6));
  fs::create_hard_link(Cfg(), folder / "same-state");
  game.state.questionPosition = 0x1234;
  SaveQuestionPosition(game);
  const Bytes expected = StateBytes(0x1234, std::string("\x01\x02\x03\xff\x00\x7f", 6));
  EXPECT_EQ(ReadAll(Cfg()), expected);
  EXPECT_EQ(ReadAll(folder / "same-state"), expected);
  EXPECT_EQ(ReadAll(Cfg())[0], 0x34);  // little-endian
}

// A folder prepared by someone else may point the state file at the player's ~/.bashrc, or at a
// file of its own: the position is written only into a file the player owns.
TEST_F(QuestionOrder, AStateFileLinkedToAnotherUsersFileIsNotWritten) {
  const fs::path target = folder / "not-a-state-file";
  WriteAll(target, StateBytes(5, "rest"));
  const Bytes before = ReadAll(target);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
  } else {
    GTEST_SKIP() << "a file of another user is made here only by the superuser";
  }
  fs::create_symlink(target, Cfg());
  game.state.questionPosition = 0x1234;
  SaveQuestionPosition(game);
  EXPECT_EQ(ReadAll(target), before);
  ASSERT_EQ(game.saveFailures.size(), 1u);
  EXPECT_EQ(game.saveFailures[0], "The question position could not be saved to " + FolderText() +
                                      "/KORVALEN.CFG: it is a link to a file that is not yours.");
}

TEST_F(QuestionOrder, SavingCreatesAMissingStateFile) {
  game.state.questionPosition = -2;
  SaveQuestionPosition(game);
  EXPECT_EQ(ReadAll(Cfg()), (Bytes{0xFE, 0xFF}));
  EXPECT_TRUE(game.saveFailures.empty());
}

TEST_F(QuestionOrder, FurtherGameAtCountMinus40KeepsTheOrder) {
  Install(kCount, 10);
  StartUp();
  const Bytes order = ReadAll(Que());
  game.state.questionPosition = kCount - 40;
  PrepareFurtherGame(game);
  EXPECT_EQ(game.state.questionPosition, kCount - 40);
  EXPECT_EQ(game.bank.savedPosition, kCount - 40);
  EXPECT_EQ(StateWord(), kCount - 40);
  EXPECT_EQ(ReadAll(Que()), order);
  EXPECT_TRUE(platform.SpeakerLog().empty());
}

TEST_F(QuestionOrder, FurtherGameAtCountMinus39Draws) {
  Install(kCount, 10, "kept");
  StartUp();
  game.state.questionPosition = kCount - 39;
  PrepareFurtherGame(game);
  EXPECT_EQ(game.state.questionPosition, 1);
  EXPECT_EQ(StateWord(), 1);
  EXPECT_TRUE(IsPermutation(BankOrder(), kCount));
  EXPECT_EQ(ReadAll(Que()), OrderBytes(BankOrder()));
  EXPECT_EQ(platform.SpeakerLog().size(), static_cast<size_t>(kCount));
  const Bytes state = ReadAll(Cfg());
  EXPECT_EQ(std::string(state.begin() + 2, state.end()), "kept");
}

TEST_F(QuestionOrder, FurtherGameReadsTheFilesAgain) {
  Install(kCount, 10);
  StartUp();
  fs::remove(Que());
  game.state.questionPosition = kCount - 39;
  EXPECT_EQ(NoticeOf([&] { PrepareFurtherGame(game); }),
            "The question order file KORVALEN.QUE was not found in " + FolderText() +
                ".  korvabank fresh " + FolderText() +
                "/KORVALEN.ANS makes it, with a new question order.");
}

// --- The shuffle's notice and its clicks ---

TEST_F(QuestionOrder, BottomLineLooksTheSameAfterTheNotice) {
  con.WriteText("Round  3", 25, 2, 30);
  con.WriteText("Sound ON ", 25, 71, 15);
  con.SetColor(4, 1);
  const console::ScreenImage before = con.cells();
  Install(50, 50);
  StartUp();
  EXPECT_EQ(con.cells(), before);
  EXPECT_EQ(con.CurrentAttribute(), 15);  // the print colour is left at 15 on 0
  // While the clicks sounded, the notice was up: blinking white on black, the rest of the line
  // blank in yellow on black.
  EXPECT_EQ(platform.TextAt(25, 1, 80), Padded("Shuffling questions", 80));
  EXPECT_EQ(platform.Screen()[console::CellIndex(25, 1)].attribute, 128 + 15);
  EXPECT_EQ(platform.Screen()[console::CellIndex(25, 19)].attribute, 128 + 15);
  EXPECT_EQ(platform.Screen()[console::CellIndex(25, 20)].attribute, 14);
  EXPECT_EQ(platform.Screen()[console::CellIndex(25, 80)].attribute, 14);
}

struct ToneCase {
  const char* what;
  SoundMode mode;
  bool clicks;
};
void PrintTo(const ToneCase& c, std::ostream* os) {
  *os << c.what;
}

class ShuffleTones : public BankTest, public ::testing::WithParamInterface<ToneCase> {};

TEST_P(ShuffleTones, OneHundredHertzTickPerQuestionUnlessTheSoundIsOff) {
  constexpr int count = 60;
  Install(count, count);
  game.state.soundMode = GetParam().mode;
  const int64_t start = platform.NowTick();
  StartUp();
  const auto& log = platform.SpeakerLog();
  if (!GetParam().clicks) {
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(platform.NowTick(), start);  // unpaced
    return;
  }
  ASSERT_EQ(log.size(), static_cast<size_t>(count));
  for (const auto& span : log) {
    EXPECT_EQ(span.freqHz, 100u);
    EXPECT_EQ(span.EndTick() - span.StartTick(), 1);
  }
  EXPECT_EQ(platform.NowTick() - start, count);
}

INSTANTIATE_TEST_SUITE_P(SoundModes, ShuffleTones,
                         ::testing::Values(ToneCase{"On", SoundMode::kOn, true},
                                           ToneCase{"ClicksOnly", SoundMode::kClicksOnly, true},
                                           ToneCase{"Off", SoundMode::kOff, false}),
                         [](const auto& p) { return std::string(p.param.what); });

// --- Repairs of files the rules leave open ---

struct PositionCase {
  const char* what;
  Bytes state;
};

void PrintTo(const PositionCase& c, std::ostream* os) {
  *os << c.what;
}

class UnusablePosition : public BankTest, public ::testing::WithParamInterface<PositionCase> {};

// A new, zeroed, cut-off or negative position would ask record 0 or garbage: the order counts as
// used up and a new one is drawn.
TEST_P(UnusablePosition, DrawsANewOrder) {
  Install(kCount, 0);
  WriteAll(Cfg(), GetParam().state);
  game.state.soundMode = SoundMode::kOff;
  StartUp();
  EXPECT_EQ(game.state.questionPosition, 1);
  EXPECT_EQ(StateWord(), 1);
  EXPECT_NE(BankOrder(), Identity(kCount));
  EXPECT_TRUE(IsPermutation(OrderFromBytes(ReadAll(Que())), kCount));
}

INSTANTIATE_TEST_SUITE_P(States, UnusablePosition,
                         ::testing::Values(PositionCase{"Empty", {}},
                                           PositionCase{"OneByte", {0x05}},
                                           PositionCase{"Zero", {0x00, 0x00, 'x'}},
                                           PositionCase{"MinusOne", {0xFF, 0xFF}},
                                           PositionCase{"Lowest", {0x00, 0x80}}),
                         [](const auto& p) { return std::string(p.param.what); });

TEST_F(QuestionOrder, PositionOneResumes) {
  Install(kCount, 1);
  StartUp();
  EXPECT_EQ(game.state.questionPosition, 1);
  EXPECT_EQ(BankOrder(), Identity(kCount));
}

struct OrderCase {
  const char* what;
  std::vector<float> order;
};

void PrintTo(const OrderCase& c, std::ostream* os) {
  *os << c.what;
}

class DamagedOrder : public BankTest, public ::testing::WithParamInterface<OrderCase> {};

// An order that is not exactly the record numbers 1 to the count would ask records that do not
// exist: a new one is drawn and written, whatever the saved position says.
TEST_P(DamagedOrder, IsDrawnAgainAndRewritten) {
  constexpr int count = 40 + 5;
  Install(count, 2);
  WriteAll(Que(), OrderBytes(GetParam().order));
  game.state.soundMode = SoundMode::kOff;
  StartUp();
  EXPECT_EQ(game.state.questionPosition, 1);
  EXPECT_EQ(StateWord(), 1);
  EXPECT_TRUE(IsPermutation(BankOrder(), count));
  EXPECT_EQ(ReadAll(Que()), OrderBytes(BankOrder()));
}

std::vector<float> With(std::vector<float> order, size_t index, float value) {
  order[index] = value;
  return order;
}

INSTANTIATE_TEST_SUITE_P(
    Orders, DamagedOrder,
    ::testing::Values(OrderCase{"Empty", {}}, OrderCase{"CutShort", Identity(44)},
                      OrderCase{"Duplicate", With(Identity(45), 7, 3)},
                      OrderCase{"Zero", With(Identity(45), 0, 0)},
                      OrderCase{"AboveTheCount", With(Identity(45), 44, 46)},
                      OrderCase{"NotWhole", With(Identity(45), 10, 10.5f)},
                      OrderCase{"Negative", With(Identity(45), 3, -4)},
                      OrderCase{"NotANumber", With(Identity(45), 2, std::nanf(""))}),
    [](const auto& p) { return std::string(p.param.what); });

TEST_F(QuestionOrder, CutOffHalfValueCountsAsShort) {
  Install(45, 2);
  Bytes order = OrderBytes(Identity(45));
  order.pop_back();
  WriteAll(Que(), order);
  game.state.soundMode = SoundMode::kOff;
  StartUp();
  EXPECT_EQ(game.state.questionPosition, 1);
  EXPECT_EQ(ReadAll(Que()).size(), 45u * 4);
}

struct BankCase {
  const char* what;
  Bytes bank;
  std::string problem;
};

Bytes CountOnly(int16_t count) {
  Bytes out;
  question_file::AppendCount(out, count);
  return out;
}

void PrintTo(const BankCase& c, std::ostream* os) {
  *os << c.what;
}

class DamagedBank : public BankTest, public ::testing::WithParamInterface<BankCase> {};

// Checked before anything is played: nothing is shuffled, nothing written.
TEST_P(DamagedBank, EndsWithANoticeNamingFileAndProblem) {
  Install(kCount, 10, "state");
  WriteAll(Ans(), GetParam().bank);
  const Bytes order = ReadAll(Que());
  const Bytes state = ReadAll(Cfg());
  EXPECT_EQ(NoticeOf([&] { StartUp(); }),
            "The question file KORVALEN.ANS in " + FolderText() + " " + GetParam().problem + ".");
  EXPECT_EQ(ReadAll(Que()), order);
  EXPECT_EQ(ReadAll(Cfg()), state);
  EXPECT_TRUE(platform.SpeakerLog().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Banks, DamagedBank,
    ::testing::Values(
        BankCase{"Empty", {}, "is damaged: it is too short to hold its question count"},
        BankCase{"OneByte", {40}, "is damaged: it is too short to hold its question count"},
        BankCase{"Negative", CountOnly(-3), "is damaged: its question count reads -3"},
        BankCase{"None", CountOnly(0), "holds 0 questions; a game needs at least 40"},
        BankCase{"ThirtyNine", MakeBank(39), "holds 39 questions; a game needs at least 40"},
        BankCase{"SixHundredOne", MakeBank(601), "holds 601 questions; the game takes at most 600"},
        BankCase{"ShortByARecord", Cut(MakeBank(100), 2 + 99 * 205),
                 "is damaged: it should hold 100 questions but has only 99"},
        BankCase{"ShortByAByte", Cut(MakeBank(100), 2 + 100 * 205 - 1),
                 "is damaged: it should hold 100 questions but has only 99"}),
    [](const auto& p) { return std::string(p.param.what); });

TEST_F(QuestionOrder, BanksOfFortyAndSixHundredArePlayable) {
  for (const int count : {40, 600}) {
    Install(count, 1);
    StartUp();
    EXPECT_EQ(game.bank.questionCount, count);
    // At 40 questions no position resumes: every game draws a new order.
    EXPECT_EQ(game.state.questionPosition, 1);
  }
}

// --- Missing files ---

TEST_F(QuestionOrder, MissingFilesEndWithANoticeNamingFileAndFolder) {
  const std::string in = " was not found in " + FolderText() + ".";
  // The order and the state name the command that makes them, with the folder's own bank.
  const std::string makeIt =
      "  korvabank fresh " + FolderText() + "/korvalen.ans makes it, with a new question order.";
  Install(kCount, 10);
  fs::rename(Ans(), folder / "korvalen.ans");
  fs::remove(Cfg());
  EXPECT_EQ(NoticeOf([&] { ReadSavedPosition(game); }),
            "The state file KORVALEN.CFG" + in + makeIt);

  Install(kCount, 10);
  fs::remove(folder / "korvalen.ans");
  fs::remove(Ans());
  EXPECT_EQ(NoticeOf([&] { StartUp(); }), "The question file KORVALEN.ANS" + in);

  Install(kCount, 10);
  fs::rename(Ans(), folder / "korvalen.ans");
  fs::remove(Que());
  EXPECT_EQ(NoticeOf([&] { StartUp(); }), "The question order file KORVALEN.QUE" + in + makeIt);
}

TEST_F(QuestionOrder, TheCommandInANoticeIsOneTheShellTakesAsItStands) {
  struct Case {
    std::string folderName;
    std::string shown;  // the bank's path as the command shows it, after the test's folder
  };
  const std::vector<Case> cases = {
      {"plain-name_1.0", "/plain-name_1.0/KORVALEN.ANS"},
      {"my bank", "/my bank/KORVALEN.ANS'"},
      {"Ann's $HOME", "/Ann'\\''s $HOME/KORVALEN.ANS'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folderName);
    const fs::path own = folder / c.folderName;
    fs::create_directory(own);
    game.folder = own;
    const std::string notice = NoticeOf([&] { ReadSavedPosition(game); });
    const bool quoted = c.shown.back() == '\'';
    EXPECT_NE(notice.find("  korvabank fresh " + std::string(quoted ? "'" : "") + FolderText() +
                          c.shown + " makes it"),
              std::string::npos)
        << notice;
  }
}

// A folder or a FIFO under a data file's name ends the game with a notice that says what it is
// (a FIFO is never opened: it would wait for a writer).
TEST_F(QuestionOrder, WhatIsNoRegularFileUnderADataFilesNameIsTold) {
  for (const char* name : {kQuestionFile, kOrderFile, kStateFile}) {
    for (const bool fifo : {false, true}) {
      SCOPED_TRACE(std::string(name) + (fifo ? " fifo" : " folder"));
      Install(kCount, 10);
      fs::remove(folder / name);
      if (fifo) {
        ASSERT_EQ(::mkfifo((folder / name).c_str(), 0644), 0);
      } else {
        fs::create_directory(folder / name);
      }
      const std::string role = std::string(name) == kQuestionFile ? "question file"
                               : std::string(name) == kOrderFile  ? "question order file"
                                                                  : "state file";
      EXPECT_EQ(NoticeOf([&] { StartUp(); }),
                "The " + role + " " + name + " in " + FolderText() + " is not a regular file.");
      fs::remove(folder / name);
    }
  }
}

TEST_F(QuestionOrder, LowerCaseCopiesAreFound) {
  WriteAll(folder / "korvalen.ans", MakeBank(kCount));
  WriteAll(folder / "korvalen.que", OrderBytes(Identity(kCount)));
  WriteAll(folder / "korvalen.cfg", StateBytes(kCount - 40, "x"));
  game.state.soundMode = SoundMode::kOff;
  StartUp();
  EXPECT_EQ(game.state.questionPosition, 1);
  // The copies are rewritten under their own names; no second set appears.
  EXPECT_FALSE(fs::exists(Que()));
  EXPECT_FALSE(fs::exists(Cfg()));
  EXPECT_TRUE(IsPermutation(OrderFromBytes(ReadAll(folder / "korvalen.que")), kCount));
  EXPECT_EQ(ReadAll(folder / "korvalen.cfg"), StateBytes(1, "x"));
}

TEST_F(QuestionOrder, AFolderDeeperThanTheFileTestsNamesStillFindsItsFiles) {
  // The file test takes names of up to 64 characters; the folder alone is longer here.
  const fs::path deep = folder / std::string(70, 'd');
  fs::create_directory(deep);
  game.folder = deep;
  WriteAll(deep / kQuestionFile, MakeBank(kCount));
  WriteAll(deep / kOrderFile, OrderBytes(Identity(kCount)));
  WriteAll(deep / kStateFile, StateBytes(9));
  StartUp();
  EXPECT_EQ(game.state.questionPosition, 9);
  fs::remove(deep / kStateFile);
  EXPECT_NE(NoticeOf([&] { ReadSavedPosition(game); }), "");
}

// --- Saves that fail ---

TEST_F(QuestionOrder, FailedSavesAreToldNotPassedOver) {
  Install(kCount, kCount);
  ReadSavedPosition(game);
  game.bank.questionCount = kCount;
  // Neither file can be written where a folder stands in its place.
  fs::remove(Que());
  fs::remove(Cfg());
  fs::create_directory(Que());
  fs::create_directory(Cfg());
  game.state.soundMode = SoundMode::kOff;
  ShuffleQuestions(game);
  EXPECT_EQ(game.state.questionPosition, 1);
  EXPECT_TRUE(IsPermutation(BankOrder(), kCount));
  // The position is not tried while the order is not on disk.
  ASSERT_EQ(game.saveFailures.size(), 1u);
  EXPECT_TRUE(game.saveFailures[0].starts_with("The new question order could not be saved to " +
                                               FolderText() + "/KORVALEN.QUE: "))
      << game.saveFailures[0];
  // Once an order is saved, a position that cannot be saved is told too.
  fs::remove(Que());
  ShuffleQuestions(game);
  ASSERT_EQ(game.saveFailures.size(), 2u);
  EXPECT_TRUE(game.saveFailures[1].starts_with("The question position could not be saved to " +
                                               FolderText() + "/KORVALEN.CFG: "))
      << game.saveFailures[1];
}

// --- The record number on row 24 ---

TEST_F(QuestionOrder, RecordNumberShowsThePositionUntilAKey) {
  for (const bool mono : {false, true}) {
    game.state.monoDisplay = mono;
    game.state.questionPosition = 7;
    game.bank.questionOrder[7] = 93;  // the record number is not what is shown
    platform.PressAtTick(platform.NowTick() + 5, 'x');
    ShowRecordNumber(game);
    // The screen shown while it waited.
    EXPECT_EQ(platform.TextAt(24, 34, 12), "Record #   7");
    for (int column = 34; column < 46; ++column) {
      EXPECT_EQ(platform.Screen()[console::CellIndex(24, column)].attribute, 1 + 7 * 16);
    }
    // Afterwards the bar is back.
    for (int column = 34; column < 52; ++column) {
      const auto cell = con.cells()[console::CellIndex(24, column)];
      EXPECT_EQ(cell.character, 178);
      EXPECT_EQ(cell.attribute, mono ? 15 : 12 + 4 * 16);
    }
    EXPECT_EQ(con.CurrentAttribute(), 15);
    EXPECT_EQ(platform.PendingKeys(), 0u);
  }
}

TEST_F(QuestionOrder, RecordNumberOfThreeDigits) {
  game.state.questionPosition = 560;
  platform.PressAtTick(1, 'x');
  ShowRecordNumber(game);
  EXPECT_EQ(platform.TextAt(24, 34, 12), "Record # 560");
}

}  // namespace
}  // namespace korvalen::testing
