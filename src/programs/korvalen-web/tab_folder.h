// SPDX-License-Identifier: GPL-3.0-or-later
// The tab's game folder on every visit, by the installed game's rules (dist/korvalen-launcher.sh):
// a new folder gets the shipped files and an order of its own at once, as `korvabank fresh` gives
// one; a shipped bank the player left unchanged is replaced by a newer one (the shipped-banks
// list); the pictures and the manual follow the site; the order, the state and the scores are the
// player's.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "console/random.h"

namespace korvalen {

// The files that come with the site, beside each other in `shipped`: the bank, the order and state
// for a folder copied by hand, the pictures, the manual and the list of every bank shipped.
inline constexpr const char* kShippedBanksFile = "shipped-banks.sha256";

// Brings `folder` up to the shipped files in `shipped`. Returns what could not be done, one line
// each (nothing when all went well); the game then finds the folder as it is.
std::vector<std::string> PrepareTabFolder(const std::filesystem::path& folder,
                                          const std::filesystem::path& shipped,
                                          console::Random& random);

// Whether the list (shipped-banks.sha256's text) names this hash.
bool ListedBank(const std::string& list, const std::string& hashHex);

}  // namespace korvalen
