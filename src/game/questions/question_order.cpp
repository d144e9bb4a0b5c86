// SPDX-License-Identifier: GPL-3.0-or-later
// The shuffled question order and the position in it that lasts from one run to the next.
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "console/file_test.h"
#include "files/files.h"
#include "game/questions/bank_files.h"
#include "game/questions/question_bank.h"
#include "game/questions/question_draw.h"
#include "game/questions/question_file.h"

namespace korvalen {

namespace fs = std::filesystem;
using bank_files::DamagedFile;
using bank_files::RequireFile;

namespace {

// The question count of the question file, checked against the limits of the order and of a game
// and against the records the file really holds, so nothing is played from a bank that cannot last.
int16_t ReadQuestionCount(const Game& game) {
  const fs::path path = RequireFile(game, kQuestionFile);
  // At most the largest bank the game takes: records beyond those are never asked.
  std::string why;
  const auto bytes =
      console::ReadFileBytes(path, &why, question_file::RecordOffset(kMaxQuestions + 1));
  if (!bytes) DamagedFile(game, path, kQuestionFile, "could not be read: " + why);
  const std::optional<int16_t> read = question_file::ReadCount(*bytes);
  if (!read) {
    DamagedFile(game, path, kQuestionFile,
                "is damaged: it is too short to hold its question count");
  }
  const int16_t count = *read;
  if (count < 0) {
    DamagedFile(game, path, kQuestionFile,
                "is damaged: its question count reads " + std::to_string(count));
  }
  if (count < kQuestionsPerGame) {
    DamagedFile(game, path, kQuestionFile,
                "holds " + std::to_string(count) + " questions; a game needs at least " +
                    std::to_string(kQuestionsPerGame));
  }
  if (count > kMaxQuestions) {
    DamagedFile(game, path, kQuestionFile,
                "holds " + std::to_string(count) + " questions; the game takes at most " +
                    std::to_string(kMaxQuestions));
  }
  const uint64_t records = question_file::RecordsHeld(bytes->size());
  if (records < static_cast<uint64_t>(count)) {
    DamagedFile(game, path, kQuestionFile,
                "is damaged: it should hold " + std::to_string(count) + " questions but has only " +
                    std::to_string(records));
  }
  return count;
}

// Reads the order file into questionOrder[1] to questionOrder[questionCount]. True when those
// values are exactly the record numbers 1 to questionCount, each once; a file cut short (a crash
// while it was written) or one that belongs to a bank of another size is not.
bool ReadQuestionOrder(Game& game) {
  auto& bank = game.bank;
  const int count = bank.questionCount;
  const fs::path path = RequireFile(game, kOrderFile);
  const auto bytes = console::ReadFileBytes(path, nullptr, static_cast<size_t>(count) * 4);
  for (int i = 1; i <= count; ++i) bank.questionOrder[static_cast<size_t>(i)] = 0;
  if (!bytes) return false;
  const int values = static_cast<int>(bytes->size() / 4);
  for (int i = 1; i <= values; ++i) {
    const uint32_t bits = console::ReadLe32(bytes->data() + static_cast<size_t>(i - 1) * 4);
    bank.questionOrder[static_cast<size_t>(i)] = std::bit_cast<float>(bits);
  }
  if (values < count) return false;
  std::vector<bool> seen(static_cast<size_t>(count) + 1, false);
  for (int i = 1; i <= count; ++i) {
    const float v = bank.questionOrder[static_cast<size_t>(i)];
    if (!(v >= 1 && v <= static_cast<float>(count)) || v != std::floor(v)) return false;
    const auto record = static_cast<size_t>(v);
    if (seen[record]) return false;
    seen[record] = true;
  }
  return true;
}

}  // namespace

void ReadSavedPosition(Game& game) {
  const fs::path path = RequireFile(game, kStateFile);
  std::string why;
  const auto head = console::ReadFileBytes(path, &why, 2);
  if (!head) DamagedFile(game, path, kStateFile, "could not be read: " + why);
  // A new, emptied or cut-off state file holds no position. 0 is taken as an order used up, so
  // PrepareQuestionOrder draws a new one instead of asking record 0.
  game.bank.savedPosition =
      head->size() >= 2 ? static_cast<int16_t>(console::ReadLe16(head->data())) : int16_t{0};
}

void PrepareQuestionOrder(Game& game) {
  game.random.SeedFromTimeOfDay();
  auto& bank = game.bank;
  bank.questionCount = ReadQuestionCount(game);
  // The order is read on every call, also when a shuffle follows.
  const bool orderSound = ReadQuestionOrder(game);
  // Resume only while a whole game of unasked questions is left; a position below 1 (a new or
  // zeroed state file) counts as used up.
  if (orderSound && bank.savedPosition >= 1 &&
      bank.savedPosition < bank.questionCount - kQuestionsPerGame) {
    game.state.questionPosition = bank.savedPosition;
    return;
  }
  ShuffleQuestions(game);
}

void ShuffleQuestions(Game& game) {
  auto& con = game.console;
  auto& bank = game.bank;

  // The notice on the bottom line, blinking, while the order is drawn.
  std::array<console::ScreenCell, console::kColumns> bottomLine{};
  con.SaveRegion(25, 1, 25, console::kColumns, bottomLine);
  con.WriteText(std::string(console::kColumns, ' '), 25, 1, 14);
  con.SetColor(31, 0);
  con.MoveCursor(25, 1);
  con.PrintText("Shuffling questions");
  con.SetColor(15, 0);

  // One click per question placed paces the shuffle at a question a tick.
  DrawQuestionOrder(bank, game.random, [&] {
    if (game.state.soundMode != SoundMode::kOff) con.Tone(100, 1);
  });
  con.RestoreRegion(25, 1, 25, console::kColumns, bottomLine);

  const std::vector<uint8_t> bytes = QuestionOrderBytes(bank);
  // Through a temporary file and a rename: a crash leaves the old order or the new one whole.
  const fs::path orderPath = bank_files::PathOf(game, kOrderFile);
  const std::string why = console::WriteFileAtomically(orderPath, bytes);
  bank.orderUnsaved = !why.empty();
  if (!why.empty()) {
    game.saveFailures.push_back("The new question order could not be saved to " +
                                bank_files::ShownPath(game, orderPath) + ": " + why + ".");
  }

  game.state.questionPosition = 1;
  SaveQuestionPosition(game);
}

void SaveQuestionPosition(Game& game) {
  // A position in an order that is not on disk would be a position in the old one.
  if (game.bank.orderUnsaved) return;
  std::vector<uint8_t> word;
  console::AppendLe16(word, static_cast<uint16_t>(game.state.questionPosition));
  // One small write at offset 0: every other byte of the state file stays as it was.
  const fs::path statePath = bank_files::PathOf(game, kStateFile);
  const std::string why = console::WriteBytesAt(statePath, 0, word);
  if (!why.empty()) {
    game.saveFailures.push_back("The question position could not be saved to " +
                                bank_files::ShownPath(game, statePath) + ": " + why + ".");
  }
}

void PrepareFurtherGame(Game& game) {
  SaveQuestionPosition(game);
  game.bank.savedPosition = game.state.questionPosition;
  // At exactly questionCount - 40 the next game's questions still come from the order.
  if (game.state.questionPosition > game.bank.questionCount - kQuestionsPerGame) {
    PrepareQuestionOrder(game);
  }
}

void ShowRecordNumber(Game& game) {
  auto& con = game.console;
  con.SetColor(1, 7);
  con.MoveCursor(24, 34);
  con.PrintText("Record # ");
  con.PrintUsing("###", game.state.questionPosition);
  con.WaitKey();
  // Put back the bar of row 24.
  con.MoveCursor(24, 34);
  if (game.state.monoDisplay) {
    con.SetColor(15, 0);
  } else {
    con.SetColor(12, 4);
  }
  con.PrintText(std::string(18, '\xB2'));
  con.SetColor(15, 0);
}

}  // namespace korvalen
