// SPDX-License-Identifier: GPL-3.0-or-later
#include "tab_folder.h"

#include <array>
#include <optional>
#include <sstream>

#include "files/files.h"
#include "game/core/game_state.h"
#include "game/help/korvadoc.h"
#include "game/play/startup.h"
#include "game/questions/question_bank.h"
#include "game/questions/question_draw.h"
#include "sha256.h"

namespace korvalen {

namespace fs = std::filesystem;

namespace {

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// The player's file of this name (in any case), or nothing.
std::optional<fs::path> Found(const fs::path& folder, const char* name) {
  const fs::path path = console::FindDataFile(folder, name);
  if (!Exists(path)) return std::nullopt;
  return path;
}

class Preparer {
 public:
  Preparer(const fs::path& folder, const fs::path& shipped) : folder_(folder), shipped_(shipped) {}

  std::optional<std::vector<uint8_t>> Shipped(const char* name) {
    std::string why;
    auto bytes = console::ReadFileBytes(shipped_ / name, &why);
    if (!bytes) problems_.push_back(std::string("the site's ") + name + " cannot be read: " + why);
    return bytes;
  }

  void Write(const fs::path& to, std::span<const uint8_t> bytes) {
    const std::string why = console::WriteFileAtomically(to, bytes);
    if (!why.empty()) problems_.push_back(to.filename().string() + " cannot be written: " + why);
  }

  // The site's copy over the player's (under the name the player's has) when they differ.
  void Follow(const char* name) {
    const auto site = Shipped(name);
    if (!site) return;
    const fs::path mine = Found(folder_, name).value_or(folder_ / name);
    if (const auto have = console::ReadFileBytes(mine); have && *have == *site) return;
    Write(mine, *site);
  }

  std::vector<std::string> problems_;
  fs::path folder_;
  fs::path shipped_;
};

}  // namespace

bool ListedBank(const std::string& list, const std::string& hashHex) {
  std::istringstream lines(list);
  for (std::string line; std::getline(lines, line);) {
    if (line.size() > hashHex.size() + 1 && line.compare(0, hashHex.size(), hashHex) == 0 &&
        line[hashHex.size()] == ' ') {
      return true;
    }
  }
  return false;
}

std::vector<std::string> PrepareTabFolder(const fs::path& folder, const fs::path& shipped,
                                          console::Random& random) {
  Preparer p(folder, shipped);
  // The question bank: copied the first time; replaced by the site's only while the player's copy
  // is one we shipped, unchanged. A bank the player made stays.
  if (const auto site = p.Shipped(kQuestionFile)) {
    if (const auto mine = Found(folder, kQuestionFile)) {
      const auto have = console::ReadFileBytes(*mine);
      if (have && *have != *site) {
        const auto list = p.Shipped(kShippedBanksFile);
        if (list && ListedBank(std::string(list->begin(), list->end()), Sha256Hex(*have))) {
          p.Write(*mine, *site);
        }
      }
    } else {
      p.Write(folder / kQuestionFile, *site);
    }
  }

  // The order and the state are the player's once made. A new folder gets an order of its own,
  // drawn now, and the state at its start, so the first start plays at once. One of the two lost
  // alone is copied from the site's, and the game's rules see to the rest.
  if (!Found(folder, kOrderFile) && !Found(folder, kStateFile)) {
    const fs::path bankPath = console::FindDataFile(folder, kQuestionFile);
    const auto head = console::ReadFileBytes(bankPath, nullptr, 2);
    const int count =
        head && head->size() == 2 ? static_cast<int16_t>(console::ReadLe16(head->data())) : 0;
    if (count >= kQuestionsPerGame && count <= kMaxQuestions) {
      QuestionBank bank;
      bank.questionCount = static_cast<int16_t>(count);
      DrawQuestionOrder(bank, random);
      p.Write(folder / kOrderFile, QuestionOrderBytes(bank));
      std::vector<uint8_t> state;
      console::AppendLe16(state, 1);
      p.Write(folder / kStateFile, state);
    }
  }
  for (const char* name : {kOrderFile, kStateFile}) {
    if (Found(folder, name)) continue;
    if (const auto site = p.Shipped(name)) p.Write(folder / name, *site);
  }

  // The pictures and the manual follow the site: a newer one brings its own.
  for (const char* name : {kGameImageFile, kTitleImageFile, korvadoc::kManualFile}) p.Follow(name);
  return p.problems_;
}

}  // namespace korvalen
