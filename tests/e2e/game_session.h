// SPDX-License-Identifier: GPL-3.0-or-later
// The real game in a pseudo-terminal, on a game folder of the test's own: the steps that bring a
// game to the places the tests need (the title, the prompts, the spinner, the countdown), and the
// data files as bytes. Every step waits for what it expects on the screen, up to a deadline.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "game_folder.h"
#include "pty_harness.h"

namespace korvalen::e2e {

// A file of the game folder as bytes, and a file written whole.
inline std::vector<uint8_t> FileBytes(const GameFolder& folder, const std::string& name) {
  const std::string text = folder.Read(name);
  return {text.begin(), text.end()};
}

inline void WriteFile(const GameFolder& folder, const std::string& name,
                      const std::vector<uint8_t>& bytes) {
  std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// The order 1 to count, in that order, as the order file holds it.
inline std::vector<uint8_t> OrderBytes(int count) {
  std::vector<uint8_t> bytes;
  for (int i = 1; i <= count; ++i) {
    const auto value = static_cast<float>(i);
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<uint8_t>(bits >> (8 * b)));
  }
  return bytes;
}

// The game's clock this many times faster than the real one (the test-only variable of the
// terminal platform): waits that are not what a test looks at take a fraction of their time.
inline ChildOptions Faster(ChildOptions options, int speed) {
  options.env.emplace_back("KORVALEN_TEST_CLOCK_SPEED", std::to_string(speed));
  return options;
}

// --- The places of a game. Each returns false when the screen did not come. ---

inline bool AtTitle(PtyTerminal& term) {
  return term.WaitForScreenText("Hit any key to start");
}

// From the title (started with NOSOUND, so no sound question) to the number of players.
inline bool ToPlayerCount(PtyTerminal& term) {
  if (!AtTitle(term)) return false;
  term.Send(" ");
  return term.WaitForScreenText("How many players (1-4)?");
}

// From the title to the first player's start-of-turn prompt, with `players` players named by
// their numbers.
inline bool ToTurnPrompt(PtyTerminal& term, int players = 1) {
  if (!ToPlayerCount(term)) return false;
  term.Send(std::string(1, static_cast<char>('0' + players)));
  for (int p = 1; p <= players; ++p) {
    if (!term.WaitForScreenText("Player #" + std::to_string(p))) return false;
    term.Send("\r");
  }
  return term.WaitForScreenText("hit any key to start spinner.");
}

inline bool InSpinner(PtyTerminal& term) {
  term.Send(" ");
  return term.WaitForScreenText("Hit any key to stop spinner.");
}

// The countdown bar: column 10, rows 3 to 22, a full block for every second left.
constexpr int kBarColumn = 10;
constexpr int kBarTop = 3;
constexpr int kBarSeconds = 20;

// Seconds of the countdown spent as the bar shows them (dark shade cells from the top), or -1
// when the bar is not on the screen.
inline int BarSpent(const PtyTerminal& term) {
  int spent = 0;
  for (int i = 0; i < kBarSeconds; ++i) {
    const uint8_t c = term.At(kBarTop + i, kBarColumn).character;
    if (c == 178) {
      if (spent != i) return -1;
      ++spent;
    } else if (c != 219) {
      return -1;
    }
  }
  return spent;
}

// From the start-of-turn prompt through the spinner and the preview to the running countdown.
inline bool ToCountdown(PtyTerminal& term) {
  if (!InSpinner(term)) return false;
  term.Send(" ");
  return term.WaitFor([&] { return BarSpent(term) == 0; });
}

}  // namespace korvalen::e2e
