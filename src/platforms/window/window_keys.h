// SPDX-License-Identifier: GPL-3.0-or-later
// SDL's keyboard events as the PC's key codes, through one table as the terminal's sequences are:
// function, cursor and keypad keys with Shift, Ctrl and Alt from the key pressed, characters from
// SDL's text input turned into code page 437. Two keys belong to the window itself: Alt+Enter and
// F11 switch full screen on and off.
#pragma once

#include <SDL.h>

#include <vector>

#include "console/keys.h"

namespace korvalen::console {

// The PC code of a key pressed, or 0 when it has none of its own: a character key without Ctrl or
// Alt types text, which arrives as text input.
KeyCode KeyDownCode(const SDL_Keysym& key);

class WindowKeyboard {
 public:
  enum class Action { kNone, kToggleFullScreen };

  // Takes one event (key presses and text input; any other event is ignored) and appends the keys
  // it completes to out.
  Action Feed(const SDL_Event& event, std::vector<KeyCode>& out);

  // No more events are waiting now: a key held back in case its text followed is complete.
  void EndOfEvents(std::vector<KeyCode>& out);

 private:
  // On X11 a key pressed with Alt also types its character as text: Alt+N is held back until that
  // text has come (and is dropped) or no text comes.
  KeyCode heldAlt_ = 0;
  SDL_Keycode heldSym_ = 0;
  bool heldRightAltOnly_ = false;  // AltGr on many layouts: its text is a character of its own
};

}  // namespace korvalen::console
