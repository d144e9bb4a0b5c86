// SPDX-License-Identifier: GPL-3.0-or-later
// Terminal input to PC key codes. The terminal layer reads one character or one key at a time
// (curses has already matched the escape sequences it knows); this decoder makes the PC's codes of
// them: Alt+key from ESC and the key, Enter, Backspace and Tab as the PC gives them, typed Unicode
// as its code page 437 byte. Unknown escape sequences are swallowed whole, so they never show up as
// an Esc followed by letters. Pure: fed reads, and "nothing came" for a read that timed out.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "console/alt_key.h"
#include "console/keys.h"

namespace korvalen::console {

// One read of the terminal.
struct TerminalInput {
  enum class Kind { kNothing, kCharacter, kKey };
  Kind kind = Kind::kNothing;
  char32_t character = 0;  // kCharacter: the Unicode character typed
  int key = 0;             // kKey: the terminal layer's code of a special key
  static TerminalInput Nothing() { return {}; }
  static TerminalInput Character(char32_t c) { return {Kind::kCharacter, c, 0}; }
  static TerminalInput Key(int code) { return {Kind::kKey, 0, code}; }
};

class KeyDecoder {
 public:
  // keys: the PC code of each special key code the terminal layer can return.
  explicit KeyDecoder(std::unordered_map<int, KeyCode> keys) : keys_(std::move(keys)) {}

  // Takes one read; appends the keys it completes to out.
  void Feed(const TerminalInput& input, std::vector<KeyCode>& out);

  // How the next read should wait: while an ESC is held, the next read must not wait (a character
  // already there makes it Alt+character, none makes it Esc); inside an unknown sequence it may
  // wait a moment for the rest. kNone: nothing held, wait as long as you like.
  enum class Want { kNone, kImmediate, kShortWait };
  Want Wants() const;

 private:
  enum class State { kIdle, kEscape, kCsi, kSs3 };
  void Idle(const TerminalInput& input, std::vector<KeyCode>& out);
  static void Emit(KeyCode key, std::vector<KeyCode>& out) {
    if (key != 0) out.push_back(key);
  }

  std::unordered_map<int, KeyCode> keys_;
  State state_ = State::kIdle;
  int sequenceLength_ = 0;
};

// The PC code of a typed character: Enter (CR or LF) 13, Backspace (BS or DEL) 8, Tab 9, control
// characters as they are, other characters as their code page 437 byte (TypedTextToCp437); 0 when
// it has none, or its byte is a control code.
KeyCode CharacterKey(char32_t character);

}  // namespace korvalen::console
