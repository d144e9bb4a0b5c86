// SPDX-License-Identifier: GPL-3.0-or-later
// Any question, order and state files, and the game starts on them as it always does: the saved
// position, the question order, then a game's questions one turn after another and the order
// prepared for a further game. Either a notice names the file that keeps the game from being
// played, or every question asked is a whole record of the question file, the order is a
// permutation of the records and on disk as in memory, and the state file keeps every byte after
// the position.
//
// The input is taken apart by FuzzedDataProvider: which files exist, the state file's bytes, the
// question count and how many records (patched here and there) and loose bytes follow it, and an
// order file that is raw bytes, the records in turn or a shuffle of them, patched with odd values.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/program_end.h"
#include "files/files.h"
#include "game/core/game_state.h"
#include "game/questions/question_bank.h"
#include "game/questions/question_file.h"
#include "platforms/virtual/virtual_platform.h"

namespace {

namespace fs = std::filesystem;
using namespace korvalen;
using Bytes = std::vector<uint8_t>;

// A folder of this process's own in memory when the system has one: the game syncs every file it
// writes, which a disk makes slow.
// Removed again when the fuzzer ends.
struct FuzzFolder {
  FuzzFolder() {
    std::error_code ec;
    const fs::path base =
        fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    path = base / ("korvalen-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(path);
  }
  ~FuzzFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

const fs::path& Folder() {
  static const FuzzFolder folder;
  return folder.path;
}

void Write(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

Bytes Read(const fs::path& path) {
  auto bytes = console::ReadFileBytes(path);
  return bytes ? *bytes : Bytes{};
}

// Stops the run where a rule does not hold, naming the line of the rule.
#define Check(condition)                                                              \
  do {                                                                                \
    if (!(condition)) {                                                               \
      std::fprintf(stderr, "question_files_fuzz.cpp:%d: %s\n", __LINE__, #condition); \
      std::abort();                                                                   \
    }                                                                                 \
  } while (false)

Bytes MakeQuestionFile(FuzzedDataProvider& in) {
  Bytes out;
  const int count =
      in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(-3, 620) : in.ConsumeIntegral<int16_t>();
  question_file::AppendCount(out, count);
  const int records = std::clamp(count + in.ConsumeIntegralInRange<int>(-2, 2), 0, 620);
  for (int q = 1; q <= records; ++q) {
    QuestionRecord record;
    record.questionLines[0] = "Question " + std::to_string(q);
    record.answerLetter = "ABCD"[q % 4];
    question_file::AppendRecord(out, record);
  }
  const int patches = in.ConsumeIntegralInRange<int>(0, 6);
  for (int i = 0; i < patches && out.size() > 2; ++i) {
    const size_t at = in.ConsumeIntegralInRange<size_t>(2, out.size() - 1);
    out[at] = in.ConsumeIntegral<uint8_t>();
  }
  const Bytes tail = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 204));
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

Bytes MakeOrderFile(FuzzedDataProvider& in, int count) {
  const int mode = in.ConsumeIntegralInRange<int>(0, 2);
  if (mode == 0) return in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 64));
  const int length = std::clamp(count + in.ConsumeIntegralInRange<int>(-2, 2), 0, 620);
  std::vector<float> order;
  for (int i = 1; i <= length; ++i) order.push_back(static_cast<float>(i));
  if (mode == 2) {
    for (int i = length - 1; i > 0; --i) {
      std::swap(order[static_cast<size_t>(i)],
                order[in.ConsumeIntegralInRange<size_t>(0, static_cast<size_t>(i))]);
    }
  }
  const int patches = in.ConsumeIntegralInRange<int>(0, 3);
  for (int i = 0; i < patches && !order.empty(); ++i) {
    const size_t at = in.ConsumeIntegralInRange<size_t>(0, order.size() - 1);
    const float odd[] = {
        0.0f, -1.0f,    1.0f,  1.5f, static_cast<float>(count), static_cast<float>(count + 1),
        NAN,  INFINITY, -0.0f, 1e9f};
    order[at] = in.ConsumeBool() ? odd[in.ConsumeIntegralInRange<size_t>(0, 9)]
                                 : std::bit_cast<float>(in.ConsumeIntegral<uint32_t>());
  }
  Bytes out;
  for (float v : order) console::AppendLe32(out, std::bit_cast<uint32_t>(v));
  return out;
}

// What the bank holds after the order was prepared: a permutation of the records, the position
// inside it with a whole game ahead, and the order file holding the same values.
void CheckOrder(const Game& game) {
  const int count = game.bank.questionCount;
  Check(count >= kQuestionsPerGame && count <= kMaxQuestions);
  const int position = game.state.questionPosition;
  // A whole game of at most 40 questions ahead.
  Check(position >= 1 && position + kQuestionsPerGame - 1 <= count);
  std::vector<bool> seen(static_cast<size_t>(count) + 1, false);
  for (int i = 1; i <= count; ++i) {
    const float v = game.bank.questionOrder[static_cast<size_t>(i)];
    Check(v >= 1 && v <= static_cast<float>(count) && v == std::floor(v));
    Check(!seen[static_cast<size_t>(v)]);
    seen[static_cast<size_t>(v)] = true;
  }
  const Bytes file = Read(Folder() / kOrderFile);
  Check(file.size() >= static_cast<size_t>(count) * 4);
  for (int i = 1; i <= count; ++i) {
    const uint32_t bits = console::ReadLe32(file.data() + (i - 1) * 4);
    Check(std::bit_cast<float>(bits) == game.bank.questionOrder[static_cast<size_t>(i)]);
  }
}

void PlayQuestions(Game& game, int turns, const Bytes& bank) {
  for (int t = 0; t < turns; ++t) {
    LoadQuestion(game);
    const int record = game.recordNumber;
    Check(record == static_cast<int>(
                        game.bank.questionOrder[static_cast<size_t>(game.state.questionPosition)]));
    const size_t start = 2 + static_cast<size_t>(record - 1) * 205;
    Check(start + 205 <= bank.size());
    std::string stored(bank.begin() + static_cast<std::ptrdiff_t>(start),
                       bank.begin() + static_cast<std::ptrdiff_t>(start + 205));
    std::string got;
    for (const auto& line : game.question.questionLines) got += line;
    for (const auto& answer : game.question.answerTexts) got += answer;
    got += game.question.answerLetter;
    Check(got == stored);
    ++game.state.questionPosition;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const fs::path& folder = Folder();
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) fs::remove(entry.path(), ec);

  const uint8_t present = in.ConsumeIntegral<uint8_t>();
  Bytes state;
  if (in.ConsumeBool()) {
    console::AppendLe16(state, static_cast<uint16_t>(in.ConsumeIntegralInRange<int>(-2, 622)));
  } else {
    state = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 2));
  }
  const Bytes stateRest = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 6));
  state.insert(state.end(), stateRest.begin(), stateRest.end());
  const Bytes bank = MakeQuestionFile(in);
  const int count = bank.size() >= 2 ? static_cast<int16_t>(console::ReadLe16(bank.data())) : 0;
  const Bytes order = MakeOrderFile(in, count);
  const int turns = in.ConsumeIntegralInRange<int>(0, kQuestionsPerGame);
  const bool furtherGame = in.ConsumeBool();

  if ((present & 1) == 0) Write(folder / kQuestionFile, bank);
  if ((present & 2) == 0) Write(folder / kOrderFile, order);
  if ((present & 4) == 0) Write(folder / kStateFile, state);

  console::VirtualPlatform platform;
  console::Console console(platform);
  Game game(console, folder);
  game.random.Pin(size);
  game.state.soundMode = (present & 8) ? SoundMode::kOn : SoundMode::kOff;
  try {
    ReadSavedPosition(game);
    PrepareQuestionOrder(game);
    CheckOrder(game);
    PlayQuestions(game, turns, bank);
    if (furtherGame) {
      PrepareFurtherGame(game);
      CheckOrder(game);
      PlayQuestions(game, kQuestionsPerGame, bank);
    }
  } catch (const console::Notice& notice) {
    // Only before a game can be played, and always naming the file.
    const std::string text = notice.what();
    Check(text.find("KORVALEN.") != std::string::npos);
  }
  Check(game.saveFailures.empty());
  // The state file's bytes after the position are never touched.
  if ((present & 4) == 0) {
    const Bytes after = Read(folder / kStateFile);
    if (state.size() > 2) {
      Check(after.size() == state.size() &&
            std::equal(state.begin() + 2, state.end(), after.begin() + 2));
    }
  }
  return 0;
}
