// SPDX-License-Identifier: GPL-3.0-or-later
// Debian's emscripten comes with libc++ 13, which lacks C++20's std::bit_cast (the game reads and
// writes the question order's floats with it). The browser build puts this before every file;
// clang's builtin is what later libc++ versions use themselves.
#pragma once

#include <version>

#if defined(__cplusplus) && !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  static_assert(sizeof(To) == sizeof(From), "bit_cast needs types of one size");
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
