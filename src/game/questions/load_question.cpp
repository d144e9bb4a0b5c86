// SPDX-License-Identifier: GPL-3.0-or-later
// One question record, read from its place in the question file.
#include <cmath>
#include <optional>
#include <string>

#include "files/files.h"
#include "game/questions/bank_files.h"
#include "game/questions/question_bank.h"
#include "game/questions/question_file.h"

namespace korvalen {

void LoadQuestion(Game& game) {
  const auto path = bank_files::RequireFile(game, kQuestionFile);
  // The count that the order was drawn for stays; the file's own count is not read again.
  const int position = game.state.questionPosition;
  const float stored = position >= 1 && position <= game.bank.questionCount
                           ? game.bank.questionOrder[static_cast<size_t>(position)]
                           : 0.0f;
  const int record = stored >= 1 && stored == std::floor(stored) ? static_cast<int>(stored) : 0;

  // The whole record in one read, then each field taken at its offset with its full width: texts
  // are used exactly as stored, trailing blanks included.
  std::optional<QuestionRecord> q;
  if (record >= 1) {
    std::string why;
    const auto bytes =
        console::ReadFileBytesAt(path, question_file::RecordOffset(record), kRecordSize, &why);
    if (!bytes) bank_files::DamagedFile(game, path, kQuestionFile, "could not be read: " + why);
    q = question_file::ReadRecord(*bytes);
  }
  if (!q) {
    bank_files::DamagedFile(game, path, kQuestionFile,
                            "is damaged: it has no question record " + std::to_string(record) +
                                " for position " + std::to_string(position));
  }
  game.question = *q;
  game.recordNumber = record;
}

}  // namespace korvalen
