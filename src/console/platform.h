// SPDX-License-Identifier: GPL-3.0-or-later
// The one seam between the game's PC-like console and the machine it runs on. Everything a modern
// machine differs in (terminal, clock, audio device, processes) lives behind it; the game above it
// sees only cells, ticks and key codes.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "console/keys.h"
#include "console/screen_image.h"

namespace korvalen::console {

enum class DisplayKind { kColour, kMonochrome };

constexpr int64_t kForever = std::numeric_limits<int64_t>::max();

class Platform {
 public:
  virtual ~Platform() = default;

  // Monotonic time in nanoseconds since the platform started; it never goes back. Time in which the
  // game cannot be shown (a terminal too small) does not count.
  virtual int64_t nowNs() = 0;

  // Shows the cell model and the cursor. Called at every wait; the platform sends only what
  // changed.
  virtual void show(const ScreenImage& cells, const CursorState& cursor) = 0;

  // Returns the next key as soon as one is there, or nothing once the clock has reached deadlineNs.
  // A deadline in the past never blocks. Blocks without using the processor.
  virtual std::optional<KeyCode> readKey(int64_t deadlineNs) = 0;

  // From time atNs on, the speaker sounds freqHz (0 switches it off). atNs is never before the last
  // change and at most a little in the past, so the audio can place the edge on its exact sample.
  virtual void speaker(uint32_t freqHz, int64_t atNs) = 0;

  // Runs another program by name (no shell, no arguments) and waits for it; the screen is shown
  // again afterwards. False when it could not be started.
  virtual bool runProgram(const std::string& name) = 0;

  virtual DisplayKind displayKind() = 0;
};

}  // namespace korvalen::console
