// SPDX-License-Identifier: GPL-3.0-or-later
// The mechanical signs that a question may give itself away. They are notes for the writer to read
// beside the findings, never refusals: a sign is often harmless, and only a reader can tell.
#pragma once

#include <string>
#include <vector>

#include "bank_source.h"

namespace korvalen::korvabank {

// The notes a question earns, each kind at most once unless told otherwise:
// - an answer that stands word for word in its own question ("Which Mets side ..." - "New York
//   Mets" does not, "Who won the Ryder Cup for Europe?" - "Europe" does);
// - a number or year of the question that only one answer holds;
// - one answer of another kind than the other three (a number among names, or a name among
//   numbers);
// - another row's right answer standing word for word in its question, or inside a longer answer
//   ("Los Angeles 1984" holds "Los Angeles"; the same name offered again as a choice tells
//   nothing), once for each row it tells. Only right answers of two words or more, one of them
//   with a letter, count ("Geoff Hurst", "St. Louis", "200 laps", not "Wembley", "1966" or "4-2"):
//   bare years and small numbers stand in too many rows to be signs.
std::vector<Finding> GiveAwayNotes(const std::vector<BankQuestion>& questions,
                                   const std::string& fileName);

}  // namespace korvalen::korvabank
