// SPDX-License-Identifier: GPL-3.0-or-later
// One question record, read field by field at its offsets in the question file.
#include <cmath>
#include <fstream>
#include <string>

#include "game/questions/bank_files.h"
#include "game/questions/question_bank.h"

namespace korvalen {

namespace {
// Record q starts at byte 2 + (q - 1) x 205; within it the three question lines, the four answers
// and the letter follow one another at these offsets.
constexpr int kLineOffsets[3] = {0, 36, 72};
constexpr int kAnswerOffsets[4] = {108, 132, 156, 180};
constexpr int kLetterOffset = 204;
}  // namespace

void LoadQuestion(Game& game) {
  const auto path = bank_files::RequireFile(game, kQuestionFile);
  std::ifstream in(path, std::ios::binary);
  if (!in) bank_files::DamagedFile(game, path, kQuestionFile, "could not be read");
  // The first word is read as the file's own count; the count that the order was drawn for stays.
  char countWord[2];
  in.read(countWord, 2);

  const int position = game.state.questionPosition;
  const float stored = position >= 1 && position <= game.bank.questionCount
                           ? game.bank.questionOrder[static_cast<size_t>(position)]
                           : 0.0f;
  const int record = stored >= 1 && stored == std::floor(stored) ? static_cast<int>(stored) : 0;

  // The whole record in one read, then each field taken at its offset with its full width: texts
  // are used exactly as stored, trailing blanks included.
  char buffer[kRecordSize] = {};
  if (record >= 1) {
    in.seekg(2 + static_cast<std::streamoff>(record - 1) * kRecordSize);
    in.read(buffer, kRecordSize);
  }
  if (record < 1 || in.gcount() != kRecordSize) {
    bank_files::DamagedFile(game, path, kQuestionFile,
                            "is damaged: it has no question record " + std::to_string(record) +
                                " for position " + std::to_string(position));
  }
  QuestionRecord q;
  for (size_t i = 0; i < 3; ++i) {
    q.questionLines[i].assign(buffer + kLineOffsets[i], kQuestionLineWidth);
  }
  for (size_t i = 0; i < 4; ++i) {
    q.answerTexts[i].assign(buffer + kAnswerOffsets[i], kAnswerWidth);
  }
  q.answerLetter = buffer[kLetterOffset];
  game.question = q;
  game.recordNumber = record;
}

}  // namespace korvalen
