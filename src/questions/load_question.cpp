/*
 * Loads the current question by turning the game's position into a record number through the
 * question order, then reading that fixed-size record from the bank file.
 */
#include <fstream>

#include "console/files.h"
#include "console/program_end.h"
#include "questions/question_bank.h"

namespace korvalen {

void LoadQuestion(Game& game) {
  const auto path = console::FindDataFile(game.folder, kQuestionFile);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw console::Notice("The question file " + std::string(kQuestionFile) +
                          " was not found in " + game.folder.string() + ".");
  }
  const int position = game.state.questionPosition;
  // Positions count from 1; one out of range gives record 0, which ends in the notice below.
  const float stored = position >= 1 && position <= kMaxQuestions
                           ? game.bank.questionOrder[static_cast<size_t>(position)]
                           : 0.0f;
  const int record = static_cast<int>(stored);
  game.recordNumber = record;
  QuestionRecord q;
  char buffer[kRecordSize] = {};
  if (record >= 1) {
    // Records follow a two-byte head: record 1 starts at byte 2, record 3 at 2 + 2 * kRecordSize.
    in.seekg(2 + static_cast<std::streamoff>(record - 1) * kRecordSize);
    in.read(buffer, kRecordSize);
  }
  // A record past the end or cut short reads too few bytes, and game.question keeps its old value.
  if (record < 1 || in.gcount() != kRecordSize) {
    throw console::Notice("The question file " + path.string() + " has no record " +
                          std::to_string(record) + ".");
  }
  for (size_t i = 0; i < 3; ++i) {
    q.questionLines[i].assign(buffer + i * kQuestionLineWidth, kQuestionLineWidth);
  }
  // Texts keep their full width, padding included.
  for (size_t i = 0; i < 4; ++i) {
    q.answerTexts[i].assign(buffer + 3 * kQuestionLineWidth + i * kAnswerWidth, kAnswerWidth);
  }
  q.answerLetter = buffer[kRecordSize - 1];
  game.question = q;
}

}  // namespace korvalen
