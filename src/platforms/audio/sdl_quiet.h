// SPDX-License-Identifier: GPL-3.0-or-later
// SDL and the libraries below it (ALSA, PulseAudio, Xlib, libwayland) print their own lines to
// stderr: over a curses screen that is garbage, and beside the game's own notice it is noise. The
// audio and the window keep them off the player's screen in the same way.
#pragma once

namespace korvalen::console {

// While alive, whatever is written to stderr goes nowhere.
class QuietStderr {
 public:
  QuietStderr();
  ~QuietStderr();
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

// SDL's own log lines go nowhere from now on.
void SilenceSdlLog();

}  // namespace korvalen::console
