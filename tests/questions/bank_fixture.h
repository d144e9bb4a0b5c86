// SPDX-License-Identifier: GPL-3.0-or-later
// A data folder of its own for every case, with helpers that write the three files byte by byte.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/program_end.h"
#include "files/files.h"
#include "game/core/game_state.h"
#include "game/questions/question_bank.h"
#include "game/questions/question_file.h"
#include "platforms/virtual/virtual_platform.h"

namespace korvalen::testing {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

inline Bytes ReadAll(const fs::path& path) {
  auto bytes = console::ReadFileBytes(path);
  return bytes ? *bytes : Bytes{};
}

inline void WriteAll(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline Bytes Cut(Bytes bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

inline std::string Padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

// The text of a field: "q", the record's number and the words. Appended, not summed: GCC 12 warns
// falsely (-Wrestrict, its bug 105329) on sums of strings in a Release build.
inline std::string FieldText(int q, const char* words, const std::string& tail) {
  std::string text = "q";
  text += std::to_string(q);
  text += words;
  text += tail;
  return text;
}

// A question file of `count` records; every field of record q says which record and field it is.
inline Bytes MakeBank(int count) {
  std::vector<QuestionRecord> records;
  for (int q = 1; q <= count; ++q) {
    QuestionRecord record;
    for (size_t line = 0; line < 3; ++line) {
      record.questionLines[line] = FieldText(q, " line ", std::to_string(line + 1));
    }
    for (size_t a = 0; a < 4; ++a) {
      record.answerTexts[a] = FieldText(q, " answer ", std::string(1, "ABCD"[a]));
    }
    record.answerLetter = "ABCD"[q % 4];
    records.push_back(record);
  }
  return question_file::QuestionFileBytes(records);
}

inline Bytes OrderBytes(const std::vector<float>& order) {
  Bytes out;
  for (float v : order) console::AppendLe32(out, std::bit_cast<uint32_t>(v));
  return out;
}

inline std::vector<float> OrderFromBytes(const Bytes& bytes) {
  std::vector<float> out;
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    out.push_back(std::bit_cast<float>(console::ReadLe32(bytes.data() + i)));
  }
  return out;
}

inline std::vector<float> Identity(int count) {
  std::vector<float> out;
  for (int i = 1; i <= count; ++i) out.push_back(static_cast<float>(i));
  return out;
}

inline Bytes StateBytes(int16_t position, const std::string& rest = "") {
  Bytes out;
  console::AppendLe16(out, static_cast<uint16_t>(position));
  for (char c : rest) out.push_back(static_cast<uint8_t>(c));
  return out;
}

// The text of the Notice that f ends with, or "" when it returns. Every notice ends the program
// with a status that is not 0.
inline std::string NoticeOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const console::Notice& notice) {
    EXPECT_NE(notice.status(), 0);
    return notice.what();
  }
  return "";
}

class BankTest : public ::testing::Test {
 protected:
  BankTest() {
    std::string pattern = (fs::temp_directory_path() / "kq-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    folder = pattern;
    game.random.Pin(12345);
  }
  ~BankTest() override {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }

  fs::path Ans() const { return folder / kQuestionFile; }
  fs::path Que() const { return folder / kOrderFile; }
  fs::path Cfg() const { return folder / kStateFile; }

  // A bank of count questions in the identity order, with the saved position in the state file.
  void Install(int count, int16_t position, const std::string& stateRest = "") {
    WriteAll(Ans(), MakeBank(count));
    WriteAll(Que(), OrderBytes(Identity(count)));
    WriteAll(Cfg(), StateBytes(position, stateRest));
  }

  int16_t StateWord() const {
    const Bytes b = ReadAll(Cfg());
    return b.size() >= 2 ? static_cast<int16_t>(console::ReadLe16(b.data())) : int16_t{-999};
  }

  std::vector<float> BankOrder() const {
    return std::vector<float>(game.bank.questionOrder.begin() + 1,
                              game.bank.questionOrder.begin() + 1 + game.bank.questionCount);
  }

  // Start-up as the entry runs it: the saved position, then the order.
  void StartUp() {
    ReadSavedPosition(game);
    PrepareQuestionOrder(game);
  }

  std::string FolderText() const { return fs::absolute(folder).lexically_normal().string(); }

  fs::path folder;
  console::VirtualPlatform platform;
  console::Console con{platform};
  Game game{con, "."};

  void SetUp() override { game.folder = folder; }
};

inline bool IsPermutation(std::vector<float> order, int count) {
  if (static_cast<int>(order.size()) != count) return false;
  std::sort(order.begin(), order.end());
  return order == Identity(count);
}

}  // namespace korvalen::testing
