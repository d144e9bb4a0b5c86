// SPDX-License-Identifier: GPL-3.0-or-later
// korvabank fresh: a game folder made whole for a compiled bank. Beside the bank go an order of its
// own, drawn with the game's own draw from a fresh seed, the state at the order's start, and the
// game's pictures and manual, copied from the installed (or built) game.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <vector>

#include "console/random.h"

namespace korvalen::korvabank {

// The files of a game folder that come with the game, not with a bank.
inline constexpr std::array<const char*, 3> kGameFiles = {"KORVALEN.SCR", "KORVALEN.OPN",
                                                          "KORVADOC.TXT"};

struct OrderAndState {
  std::vector<uint8_t> order;  // the order file
  std::vector<uint8_t> state;  // the state file's first word: all of a new one
};

// A new order of the record numbers 1 to count drawn from `random` as the game draws one, and the
// saved position 1: the first start plays at once.
OrderAndState DrawnOrderAndState(int count, console::Random& random);

// The order and state the game ships, for a folder copied by hand: the order 1 to count and the
// saved position 32767, past the end of any order, so the first start draws the order itself.
OrderAndState ShippedOrderAndState(int count);

// A seed no other run is likely to have: the system's random device and the time.
uint64_t FreshSeed();

struct FreshRequest {
  std::filesystem::path bank;
  // Beside the bank under their fixed names (or the lower-case copies there) when not given.
  std::optional<std::filesystem::path> order;
  std::optional<std::filesystem::path> state;
  bool shipped = false;  // ShippedOrderAndState instead of a drawn order
  // Where the game's pictures and manual are looked for, in turn; the first folder that holds all
  // of kGameFiles is taken. Nothing is copied when the bank lies in one of these folders.
  std::vector<std::filesystem::path> gameFileFolders;
};

// Writes the order and the state's first word (the rest of an existing state file stays as it is)
// and copies the pictures and the manual beside the bank. Nothing is
// written when the bank is not one the game plays or the pictures are not found. Returns the exit
// status: 0 done, 1 a file that cannot be used.
int Fresh(const FreshRequest& request, std::ostream& out, std::ostream& err);

}  // namespace korvalen::korvabank
