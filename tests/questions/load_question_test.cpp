// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "bank_fixture.h"

namespace korvalen::testing {
namespace {

using LoadQuestionTest = BankTest;

// Record 2 of a small file, every field distinct, with trailing blanks, a leading blank, a byte of
// the upper half and text running to the last cell of its field.
struct Fixture {
  std::string line1 = Padded("Who won the 1950 final", 36);
  // The 35 letters and the mark fill all 36 cells, so a read that stops one cell short loses the
  // mark.
  std::string line2 = std::string(35, 'x') + "!";
  std::string line3 = Padded("  M\x81nchen?", 36);
  std::string a = Padded("Uruguay", 24);
  std::string b = std::string(24, 'b');
  std::string c = Padded(" Brazil ", 24);
  std::string d = Padded("Sweden\xB2", 24);
  char letter = 'A';

  // The fields join in stored order with nothing between them: 3 x 36 + 4 x 24 + 1 = 205 bytes,
  // the letter last.
  std::string Record() const { return line1 + line2 + line3 + a + b + c + d + letter; }
};

TEST_F(LoadQuestionTest, FieldsComeFromTheirOffsetsExactlyAsStored) {
  Install(kQuestionsPerGame, 1);
  Bytes bank = MakeBank(kQuestionsPerGame);
  const Fixture f;
  const std::string record = f.Record();
  ASSERT_EQ(record.size(), 205u);
  // Record 2 starts at byte 207, after the two-byte count and the 205 bytes of record 1.
  std::copy(record.begin(), record.end(), bank.begin() + 2 + 205);
  WriteAll(Ans(), bank);
  StartUp();
  // Set after StartUp, which fills the order itself. Position 5 and record 2 differ, so a load
  // that took the position for the record number would fail here.
  game.bank.questionOrder[5] = 2;
  game.state.questionPosition = 5;
  LoadQuestion(game);
  EXPECT_EQ(game.recordNumber, 2);
  EXPECT_EQ(game.question.questionLines[0], f.line1);
  EXPECT_EQ(game.question.questionLines[1], f.line2);
  EXPECT_EQ(game.question.questionLines[2], f.line3);
  EXPECT_EQ(game.question.answerTexts[0], f.a);
  EXPECT_EQ(game.question.answerTexts[1], f.b);
  EXPECT_EQ(game.question.answerTexts[2], f.c);
  EXPECT_EQ(game.question.answerTexts[3], f.d);
  EXPECT_EQ(game.question.answerLetter, 'A');
}

TEST_F(LoadQuestionTest, FirstAndLastRecordsOfTheFile) {
  Install(45, 1);
  StartUp();
  for (const int record : {1, 45}) {
    game.bank.questionOrder[3] = static_cast<float>(record);
    game.state.questionPosition = 3;
    LoadQuestion(game);
    EXPECT_EQ(game.recordNumber, record);
    EXPECT_EQ(game.question.questionLines[2], Padded(FieldText(record, " line ", "3"), 36));
    EXPECT_EQ(game.question.answerTexts[3], Padded(FieldText(record, " answer ", "D"), 24));
    // Record 45 gives 45 % 4 = 1, the letter B.
    EXPECT_EQ(game.question.answerLetter, "ABCD"[record % 4]);
  }
}

TEST_F(LoadQuestionTest, TheCountReadAtStartUpStays) {
  Install(50, 1);
  StartUp();
  // The file's first word changes under the running game; the order keeps its count.
  Bytes bank = ReadAll(Ans());
  // The count is little-endian, so changing its low byte from 50 to 45 makes the file claim 45
  // records while all 50 are still there.
  bank[0] = 45;
  WriteAll(Ans(), bank);
  // Position 1 resumes in a bank of 50, so this entry is the one loaded; 50 lies beyond the count
  // now in the file.
  game.bank.questionOrder[1] = 50;
  LoadQuestion(game);
  EXPECT_EQ(game.recordNumber, 50);
  EXPECT_EQ(game.bank.questionCount, 50);
}

TEST_F(LoadQuestionTest, MissingFileEndsWithANotice) {
  Install(50, 1);
  StartUp();
  // Removed only after StartUp has read it, so the notice must come from LoadQuestion going back
  // to the file.
  fs::remove(Ans());
  EXPECT_EQ(NoticeOf([&] { LoadQuestion(game); }),
            "The question file KORVALEN.ANS was not found in " + FolderText() + ".");
}

TEST_F(LoadQuestionTest, AFileCutShortUnderTheGameEndsWithANotice) {
  Install(50, 1);
  StartUp();
  // Keeps the count, 49 whole records and 100 of the 205 bytes of record 50: 10147 bytes.
  WriteAll(Ans(), Cut(MakeBank(50), 2 + 49 * 205 + 100));
  game.bank.questionOrder[1] = 50;
  EXPECT_EQ(NoticeOf([&] { LoadQuestion(game); }),
            "The question file KORVALEN.ANS in " + FolderText() +
                " is damaged: it has no question record 50 for position 1.");
}

}  // namespace
}  // namespace korvalen::testing
