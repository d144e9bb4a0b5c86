// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as KORVALEN.WIN: the table read from them, merged with a game's scores, sorted and
// written must give ten CR LF lines whose scores read back in falling order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "game/results/high_scores.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvalen;
  HighScoreEntries entries = ReadHighScoreEntries(std::span<const uint8_t>(data, size));
  GameState state;
  for (size_t s = 1; s <= 4; ++s) {
    state.playerNames[s] = "P" + std::to_string(s);
    state.playerScores[s] = static_cast<int16_t>(250 * s);
  }
  AddHighScoreCandidates(entries, state);
  const HighScoreRank rank = RankHighScores(entries);
  const std::vector<uint8_t> written = HighScoreFileBytes(entries, rank);
  const HighScoreEntries back = ReadHighScoreEntries(written);
  for (size_t h = 1; h <= kStoredRanks; ++h) {
    if (back[h].score != entries[static_cast<size_t>(rank[h])].score) std::abort();
    if (h > 1 && back[h].score > back[h - 1].score) std::abort();
    if (ShownName(back[h].name).size() > kShownNameLength) std::abort();
  }
  return 0;
}
