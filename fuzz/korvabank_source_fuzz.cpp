// SPDX-License-Identifier: GPL-3.0-or-later
// Any text as a question-bank source: every row it takes is a question the game can show (three
// lines of 36 characters, four answers of 24, a letter A to D); the question file compiled from
// those rows reads back as the same questions, and the source dumped from that file reads back as
// the same questions again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "bank_source.h"

namespace {
using korvalen::korvabank::BankQuestion;

bool SameTexts(const std::vector<BankQuestion>& a, const std::vector<BankQuestion>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].questionLines != b[i].questionLines || a[i].answerTexts != b[i].answerTexts ||
        a[i].answerLetter != b[i].answerLetter) {
      return false;
    }
  }
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvalen::korvabank;
  if (size == 0) return 0;
  const bool strict = (data[0] & 1) != 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const Source source = ReadSource(text, "fuzz.tsv", strict);
  for (const BankQuestion& q : source.questions) {
    for (const auto& line : q.questionLines) {
      if (line.size() != 36) std::abort();
    }
    for (const auto& answer : q.answerTexts) {
      if (answer.size() != 24) std::abort();
    }
    if (q.answerLetter < 'A' || q.answerLetter > 'D') std::abort();
    if (strict && (q.category.empty() || q.fact.empty())) std::abort();
  }
  for (const Finding& f : source.findings) {
    if (f.reason.empty() || f.line < 0) std::abort();
  }

  const std::vector<uint8_t> bytes = BankBytes(source.questions);
  if (bytes.size() != 2 + source.questions.size() * 205) std::abort();
  const Bank bank = ReadBank(bytes, "fuzz.ans");
  // A file of no questions, or of more than a bank may hold, is no bank: told, never read as one.
  const bool aBank = !source.questions.empty() && source.questions.size() <= 600;
  if (!aBank) {
    if (bank.problems.empty() || !bank.questions.empty()) std::abort();
    return 0;
  }
  if (!bank.problems.empty() || !SameTexts(bank.questions, source.questions)) std::abort();

  const std::string dump = DumpSource(bank.questions);
  const Source again = ReadSource(dump, "dump.tsv");
  if (!SameTexts(again.questions, source.questions)) std::abort();
  for (const Finding& f : again.findings) {
    // Only the bank's size may be found wanting; every row of a dump is a row the tool takes.
    if (f.line != 0) std::abort();
  }
  return 0;
}
