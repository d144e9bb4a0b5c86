// SPDX-License-Identifier: GPL-3.0-or-later
#include "fresh_folder.h"

#include <chrono>
#include <random>
#include <string>

#include "bank_source.h"
#include "files/files.h"
#include "files/output_files.h"
#include "game/core/game_state.h"
#include "game/questions/question_bank.h"
#include "game/questions/question_draw.h"

namespace korvalen::korvabank {

namespace fs = std::filesystem;

namespace {

// Prepares a folder in which the game can start on a given bank. Fresh reads and checks the bank,
// finds where the game's own files can be copied from, and builds the order and state bytes in
// memory. Only when every output path has passed OutputsUsable does it write: the order, then the
// state word, then the copied files. Failures are told on the error stream and end the run with
// status 1.
std::vector<uint8_t> StateBytes(int16_t position) {
  std::vector<uint8_t> out;
  // The low byte comes first: 1 becomes 01 00, and 0x7FFF becomes FF 7F.
  console::AppendLe16(out, static_cast<uint16_t>(position));
  return out;
}

bool Write(const fs::path& path, std::span<const uint8_t> bytes, std::ostream& err) {
  const std::string why = console::WriteFileAtomically(path, bytes);
  if (why.empty()) return true;
  err << "korvabank: " << path.string() << " cannot be written: " << why << "\n";
  return false;
}

// The state file's first word is the saved position; the bytes after it are not ours and stay as
// they are, as the game keeps them when it saves a position. A missing file is made of the word.
bool WriteStateWord(const fs::path& path, std::span<const uint8_t> word, std::ostream& err) {
  const std::string why = console::WriteBytesAt(path, 0, word);
  if (why.empty()) return true;
  err << "korvabank: " << path.string() << " cannot be written: " << why << "\n";
  return false;
}

// An error, such as a path that does not exist, counts as "not the same" and raises no exception.
// A target not yet copied is therefore treated as a different file.
bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec);
}

// All the files must be there; a folder with some of them is passed over, so copies never come
// from a mixture of folders.
bool HoldsGameFiles(const fs::path& folder) {
  for (const char* name : kGameFiles) {
    std::error_code ec;
    if (!fs::is_regular_file(console::FindDataFile(folder, name), ec)) return false;
  }
  return true;
}

// Before anything is written: no output may destroy an input (the bank, a picture to be copied)
// or another output, and each must be missing or a regular file that may be written.
bool OutputsUsable(const fs::path& bank, const fs::path& order, const fs::path& state,
                   const std::optional<fs::path>& gameFiles, const fs::path& folder,
                   std::ostream& err) {
  std::vector<std::string> inputs = {bank.string()};
  std::vector<std::string> outputs = {order.string(), state.string()};
  if (gameFiles) {
    for (const char* name : kGameFiles) {
      const fs::path from = console::FindDataFile(*gameFiles, name);
      const fs::path to = console::FindDataFile(folder, name);
      // A file that would be copied onto itself is left out of both lists, as it would otherwise
      // be an output that destroys an input. Fresh makes the same test when copying, and the two
      // must agree.
      if (SameFile(from, to)) continue;
      inputs.push_back(from.string());
      outputs.push_back(to.string());
    }
  }
  const std::string problem = console::OutputsProblem(inputs, outputs);
  if (problem.empty()) return true;
  err << "korvabank: " << problem << "; nothing was written\n";
  return false;
}

}  // namespace

OrderAndState DrawnOrderAndState(int count, console::Random& random) {
  // Only the count is filled in, with no question texts. The caller must have checked it, because
  // it is narrowed to 16 bits here.
  QuestionBank bank;
  bank.questionCount = static_cast<int16_t>(count);
  DrawQuestionOrder(bank, random);
  return {QuestionOrderBytes(bank), StateBytes(1)};
}

OrderAndState ShippedOrderAndState(int count) {
  QuestionBank bank;
  bank.questionCount = static_cast<int16_t>(count);
  // Questions are numbered from 1, so entry 0 is not set. For a count of 3, entries 1 to 3 hold 1,
  // 2 and 3.
  for (int i = 1; i <= count; ++i)
    bank.questionOrder[static_cast<size_t>(i)] = static_cast<float>(i);
  return {QuestionOrderBytes(bank), StateBytes(0x7FFF)};
}

uint64_t FreshSeed() {
  std::random_device device;
  // The first draw fills the upper 32 bits and the second the lower. The clock is mixed in as
  // well, so the seed still varies where the device repeats its numbers.
  const uint64_t drawn = (static_cast<uint64_t>(device()) << 32) ^ device();
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return drawn ^ static_cast<uint64_t>(std::chrono::nanoseconds(now).count());
}

int Fresh(const FreshRequest& request, std::ostream& out, std::ostream& err) {
  const std::string bankName = request.bank.string();
  std::string why;
  const auto bytes = console::ReadFileBytes(request.bank, &why);
  if (!bytes) {
    err << "korvabank: " << bankName << " cannot be read: " << why << "\n";
    return 1;
  }
  const Bank bank = ReadBank(*bytes, bankName);
  for (const auto& problem : bank.problems) err << problem << "\n";
  // Stricter than a dump: a bank cut short is refused too, since an order must cover the questions
  // its count promises.
  if (!bank.problems.empty()) return 1;
  const auto count = static_cast<int>(bank.questions.size());
  if (count < kQuestionsPerGame || count > kMaxQuestions) {
    err << bankName << ": holds " << count << " questions; the game plays banks of "
        << kQuestionsPerGame << " to " << kMaxQuestions << "\n";
    return 1;
  }

  fs::path folder = request.bank.parent_path();
  // A bare file name such as "BANK.ANS" has no parent path and means the current folder.
  if (folder.empty()) folder = ".";
  // The pictures and the manual come from the game; a bank in the game's own folder has them.
  std::optional<fs::path> gameFiles;
  bool inGameFolder = false;
  for (const auto& candidate : request.gameFileFolders) {
    // Compares the files behind the paths, not their spelling, so a relative path or a link to the
    // game's folder is recognised. Nothing is copied then, and gameFiles stays empty.
    if (SameFile(candidate, folder)) inGameFolder = true;
  }
  if (!inGameFolder) {
    for (const auto& candidate : request.gameFileFolders) {
      if (HoldsGameFiles(candidate)) {
        gameFiles = candidate;
        break;
      }
    }
    // Also reached when no folders were given at all; the message then names none.
    if (!gameFiles) {
      err << "korvabank: the game's pictures and manual (KORVALEN.SCR, KORVALEN.OPN, "
             "KORVADOC.TXT) were not found";
      for (size_t i = 0; i < request.gameFileFolders.size(); ++i) {
        err << (i == 0 ? " in " : " or ") << request.gameFileFolders[i].lexically_normal().string();
      }
      err << "; is the game installed?\n";
      return 1;
    }
  }

  console::Random random(FreshSeed());
  const OrderAndState files =
      request.shipped ? ShippedOrderAndState(count) : DrawnOrderAndState(count, random);
  // A path given in the request is used as it stands; otherwise the file belongs beside the bank.
  const fs::path orderPath = request.order.value_or(console::FindDataFile(folder, kOrderFile));
  const fs::path statePath = request.state.value_or(console::FindDataFile(folder, kStateFile));
  if (!OutputsUsable(request.bank, orderPath, statePath, gameFiles, folder, err)) return 1;
  if (!Write(orderPath, files.order, err)) return 1;
  if (!WriteStateWord(statePath, files.state, err)) return 1;

  if (gameFiles) {
    for (const char* name : kGameFiles) {
      const fs::path from = console::FindDataFile(*gameFiles, name);
      const fs::path to = console::FindDataFile(folder, name);
      if (SameFile(from, to)) continue;
      const auto data = console::ReadFileBytes(from, &why);
      if (!data) {
        err << "korvabank: " << from.string() << " cannot be read: " << why << "\n";
        return 1;
      }
      if (!Write(to, *data, err)) return 1;
    }
  }
  std::error_code ec;
  std::string shown = fs::absolute(folder, ec).lexically_normal().string();
  if (ec) shown = folder.string();
  while (shown.size() > 1 && shown.back() == '/') shown.pop_back();
  out << shown << ": " << (request.shipped ? "the shipped order" : "a new order") << " of " << count
      << " questions" << (gameFiles ? ", the pictures and the manual" : "") << "\n";
  return 0;
}

}  // namespace korvalen::korvabank
