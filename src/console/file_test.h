// SPDX-License-Identifier: GPL-3.0-or-later
// A test whether a file exists that never lets an error interrupt the game, and the array search.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace korvalen::console {

// True when a file of that name (a path may be included) exists; directories do not count. An empty
// name or one over 64 characters gives false, and so does every error.
bool FileExists(std::string_view name);

// Element types of FindInArray, by type code.
constexpr int kInt16 = -1;
constexpr int kInt32 = -2;
constexpr int kSingle = -3;
constexpr int kDouble = -4;

// Looks through count elements of array (never past its end) for the first match of value and
// returns how many elements it stepped over, or -1. Direction 0 walks from the first element up,
// any other direction from the last element down. Compare 0 matches equal, > 0 the first element >=
// value, < 0 the first element <= value. An unknown type code gives -1.
int FindInArray(std::span<const std::byte> array, int count, double value, int direction,
                int compare, int type);

// The same over a typed range.
template <typename T>
int FindInArray(std::span<const T> array, int count, double value, int direction, int compare);

}  // namespace korvalen::console
