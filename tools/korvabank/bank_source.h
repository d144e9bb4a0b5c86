// SPDX-License-Identifier: GPL-3.0-or-later
// The question-bank tool's logic: a UTF-8 TSV source of questions to the game's question file and
// back, and the checks that keep a bad row out of the bank.
//
// Source rows, tab-separated, no header; empty lines and lines starting with # are skipped:
//   question  answer A  answer B  answer C  answer D  letter  category  fact
// Category and fact belong to the source only: they are optional when compiling (a row may end
// after the letter), required by a strict check, and empty in a dump.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/game_state.h"

namespace korvalen::korvabank {

// One question: the record as the question file holds it (code page 437 texts padded to their
// widths), and what only the source has.
struct BankQuestion : QuestionRecord {
  std::string category;
  std::string fact;
  int line = 0;  // the source line it came from; 0 for a question read from a question file
};

// What is wrong with a source, and where: "questions.tsv:12: answer B is 27 characters long".
// Line 0 is a finding about the whole file.
struct Finding {
  std::string file;
  int line = 0;
  std::string reason;
  std::string Text() const;
};

struct Source {
  std::vector<BankQuestion> questions;  // the rows without a finding, in source order
  std::vector<Finding> findings;
};

// Reads a source; with strict, every row also needs a category and a fact.
Source ReadSource(std::string_view text, const std::string& fileName, bool strict = false);

// The question's words on three lines of 36 code page 437 characters, each filled as far as it
// goes, then padded with blanks. Nothing when the question does not fit.
std::optional<std::array<std::string, 3>> WrapQuestion(std::string_view cp437);

// The question file: the count, then the 205-byte records.
std::vector<uint8_t> BankBytes(const std::vector<BankQuestion>& questions);

// A question file as read. A bank cut short keeps the records found; a file that is no bank at all
// (no count, a count below 1 or above 600, a record that does not end in a letter A to D) keeps
// none.
struct Bank {
  std::vector<BankQuestion> questions;
  std::vector<std::string> problems;  // what is wrong with the file
  bool isBank = true;
};
Bank ReadBank(std::span<const uint8_t> bytes, const std::string& fileName);

// The source form of a bank: the question lines joined again, the texts without their padding,
// category and fact empty. A question that starts with # gets a blank before it, so its row is not
// read as a comment.
std::string DumpSource(const std::vector<BankQuestion>& questions);

// Count, questions per category and the share of each letter.
struct Statistics {
  int count = 0;
  std::map<std::string, int> perCategory;  // "" for rows without one
  std::array<int, 4> perLetter{};
};
Statistics Gather(const std::vector<BankQuestion>& questions);
std::string StatisticsText(const Statistics& statistics);

// The command line: compile, dump, check, fresh. Returns the exit status (0 done, 1 findings or a
// file that cannot be used, 2 a wrong command line). fresh takes the game's pictures and manual
// from the first of gameFileFolders that holds them.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        const std::vector<std::filesystem::path>& gameFileFolders = {});

}  // namespace korvalen::korvabank
