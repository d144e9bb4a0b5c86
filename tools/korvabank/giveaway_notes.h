// SPDX-License-Identifier: GPL-3.0-or-later
// The mechanical signs that a question may give itself away. They are notes for the writer to read
// beside the findings, never refusals: a sign is often harmless, and only a reader can tell.
#pragma once

#include <string>
#include <vector>

#include "bank_source.h"

namespace korvalen::korvabank {

// One note a question earns; each question gets each kind of note at most once:
// - an answer that stands word for word in its own question ("Which Mets side ..." - "New York
// Mets"
//   does not, "Who won the Ryder Cup for Europe?" - "Europe" does);
// - a number or year of the question that only one answer holds;
// - one answer of another kind than the other three (a number among names, or a name among
// numbers).
std::vector<Finding> GiveAwayNotes(const std::vector<BankQuestion>& questions,
                                   const std::string& fileName);

}  // namespace korvalen::korvabank
