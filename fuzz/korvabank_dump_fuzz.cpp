// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a question file given to the bank tool's dump and check: the records it finds are
// whole records, what is damaged is named, and every record comes out as one row of the dump
// (taken back, or refused with its line named), never lost or split.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <span>
#include <string>

#include "bank_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvalen::korvabank;
  const Bank bank = ReadBank(std::span<const uint8_t>(data, size), "fuzz.ans");
  if (!bank.isBank) {
    // No bank at all: nothing of it comes out, and what is wrong is named.
    if (!bank.questions.empty() || bank.problems.empty()) std::abort();
  } else {
    if (size < 2) std::abort();
    const auto count = static_cast<int16_t>(data[0] | (data[1] << 8));
    if (count < 1 || count > 600) std::abort();
    const size_t records = (size - 2) / 205;
    if (bank.questions.size() != std::min(records, static_cast<size_t>(count))) std::abort();
    if ((records < static_cast<size_t>(count)) == bank.problems.empty()) std::abort();
  }
  for (const BankQuestion& q : bank.questions) {
    for (const auto& line : q.questionLines) {
      if (line.size() != 36) std::abort();
    }
    for (const auto& answer : q.answerTexts) {
      if (answer.size() != 24) std::abort();
    }
  }

  const std::string dump = DumpSource(bank.questions);
  const Source source = ReadSource(dump, "dump.tsv");
  std::set<int> refused;
  for (const Finding& f : source.findings) {
    if (f.line > 0) refused.insert(f.line);
  }
  if (source.questions.size() + refused.size() != bank.questions.size()) std::abort();
  for (const BankQuestion& q : source.questions) {
    if (refused.count(q.line) != 0) std::abort();
  }
  return 0;
}
