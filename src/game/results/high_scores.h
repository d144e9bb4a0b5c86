// SPDX-License-Identifier: GPL-3.0-or-later
// The high-score table: the five best scores so far, kept between runs in the text file
// KORVALEN.WIN (ten lines ended by CR LF: a name line and a score line for ranks 1 to 5, best
// first).
//
// UpdateHighScores is the whole step at the end of a game. Its parts are pure functions over bytes
// and entries, so the reading, the merge and the writing can be tried on any file without a screen.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "game/core/game_state.h"

namespace korvalen {

inline constexpr const char* kHighScoreFile = "KORVALEN.WIN";

struct HighScoreEntry {
  std::string name;  // empty in an empty entry
  int16_t score = 0;
  friend bool operator==(const HighScoreEntry&, const HighScoreEntry&) = default;
};

// Ten short lines need far less; what lies beyond this is not read, and counts as damaged.
constexpr size_t kHighScoreReadLimit = size_t{64} * 1024;

constexpr int kStoredRanks = 5;       // entries 1-5: the table the file keeps
constexpr int kHighScoreEntries = 9;  // and entry 5 + s for player slot s = 1 to 4
// The box leaves columns 30 to 43 for a name; the score field starts at column 45.
constexpr size_t kShownNameLength = 14;

// Slot 0 is never used, so entry 5 + s is player s and rank h is place h as the rules count them.
using HighScoreEntries = std::array<HighScoreEntry, kHighScoreEntries + 1>;
using HighScoreRank = std::array<int, kHighScoreEntries + 1>;

// The file's bytes into entries 1 to 5 (entries 6 to 9 empty). Line ends are CR LF, LF or CR;
// Ctrl-Z marks at the very end (an old DOS editor's) are dropped, one anywhere else is a character
// of its line. Of bytes longer than kHighScoreReadLimit only the whole lines within the limit are
// read: the line the limit cuts and all after it count as damaged. A name line skips its leading
// blanks and ends at a comma or at the end of the line; one that starts with a double quote gives
// the text up to the next quote. The rest of a name line is ignored. A score line holds one signed
// decimal number between blanks. Whatever is damaged (the file ends before ten lines, a score line
// without a number or with one outside 16 bits) gives an empty entry; the others are read as they
// stand.
HighScoreEntries ReadHighScoreEntries(std::span<const uint8_t> bytes);

// A player's name as the table stores it: every control code (0-31: a line end, the Ctrl-Z end
// mark, ...) a blank, so no name can end a line or the file early. A name given with P: may hold
// them as code page 437 glyphs (♪ is 13, → is 26).
std::string TableName(std::string_view name);

// Player slot s (1-4) becomes entry 5 + s, its name as TableName stores it, when its score is above
// the score of at least one of entries 1 to 5; otherwise that entry stays empty.
void AddHighScoreCandidates(HighScoreEntries& entries, const GameState& state);

// The entry numbers in order of falling score, by the table's own exchange sort: each place p
// takes, from the places after it, every entry that beats the one it holds. Equal scores are never
// swapped with each other, so their order is whatever the swaps leave.
HighScoreRank RankHighScores(const HighScoreEntries& entries);

// The ten lines of ranks 1 to 5, each ended by CR LF: the name exactly as held, then the score as
// " 2450 " (a blank or a minus sign, the digits, a blank). Ranks 6 to 9 are dropped.
std::vector<uint8_t> HighScoreFileBytes(const HighScoreEntries& entries, const HighScoreRank& rank);

// A name as the box shows it: trailing blanks removed, at most kShownNameLength characters.
std::string ShownName(std::string_view name);

// The box over rows 1 to 7, columns 28 to 52, with ranks 1 to 5; an entry scoring 0 or less leaves
// its row blank. Leaves the text colour at blue on light grey and the cursor after the last text
// printed.
void ShowHighScores(console::Console& console, const HighScoreEntries& entries,
                    const HighScoreRank& rank);

// Reads the stored table, adds this game's players, shows the best five at the top of the screen
// and writes them back through a temporary file and a rename (under the name the file was found by,
// e.g. korvalen.win), all under a lock beside the table so that two games in one folder take turns
// (unlocked where the folder cannot be written). A table that cannot be written, or a stored one
// that cannot be read, leaves the file as it was and adds a line to game.saveFailures; the game
// goes on.
void UpdateHighScores(Game& game);

}  // namespace korvalen
