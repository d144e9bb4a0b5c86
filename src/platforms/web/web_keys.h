// SPDX-License-Identifier: GPL-3.0-or-later
// The browser's keydown events as the PC's key codes, through one table as the window's SDL keys
// and the terminal's sequences are: function, cursor and keypad keys with Shift, Ctrl and Alt from
// the key's place (KeyboardEvent.code), characters from what the key types (KeyboardEvent.key)
// turned into code page 437. Pure, so the table is tested without a browser. It also says whether
// the game takes the key: a key it takes never reaches the browser (F1 opens no browser help, Tab
// moves no focus, Alt+N opens no menu); F11, F12 and the system's own keys are left to it.
#pragma once

#include <string_view>
#include <vector>

#include "console/keys.h"

namespace korvalen::console {

struct DomKeyDown {
  std::string_view code;  // the key's place: "KeyA", "F1", "Numpad8", "ShiftLeft", ...
  std::string_view key;   // what it types ("a", "é", " ") or its name ("F1", "Home", "Dead")
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool meta = false;      // the system's key (Super, Command): its combinations are the system's
  bool altGraph = false;  // AltGr held: the key types a character of its own
};

struct WebKey {
  enum class Action { kNone, kToggleFullScreen };
  std::vector<KeyCode> codes;  // the PC codes it gives, in order (none for most keys it leaves)
  bool taken = false;          // the page keeps it from the browser (preventDefault)
  Action action = Action::kNone;
};

// One keydown as the game sees it. Alt+Enter switches the page's full screen, as in the window.
WebKey WebKeyDown(const DomKeyDown& key);

}  // namespace korvalen::console
