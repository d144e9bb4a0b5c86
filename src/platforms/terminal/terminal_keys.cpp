// SPDX-License-Identifier: GPL-3.0-or-later
#define NCURSES_WIDECHAR 1
#include "platforms/terminal/terminal_keys.h"

#include <ncursesw/curses.h>
#include <ncursesw/term.h>

namespace korvalen::console {

std::unordered_map<int, KeyCode> MakeKeyMap() {
  std::unordered_map<int, KeyCode> keys;
  auto add = [&](int code, KeyCode pc) {
    if (code > 0) keys.emplace(code, pc);  // the first meaning given stays
  };
  for (int n = 1; n <= 10; ++n) add(KEY_F(n), static_cast<KeyCode>(-(58 + n)));
  add(KEY_F(11), -133);
  add(KEY_F(12), -134);
  add(KEY_BTAB, key::kShiftTab);
  add(KEY_HOME, key::kHome);
  add(KEY_END, key::kEnd);
  add(KEY_IC, key::kIns);
  add(KEY_DC, key::kDel);
  add(KEY_UP, key::kUp);
  add(KEY_DOWN, key::kDown);
  add(KEY_LEFT, key::kLeft);
  add(KEY_RIGHT, key::kRight);
  add(KEY_PPAGE, key::kPgUp);
  add(KEY_NPAGE, key::kPgDn);
  add(KEY_BACKSPACE, key::kBackspace);
  add(KEY_ENTER, key::kEnter);
  // The keypad's corners and centre, and the Find and Select keys of terminals whose Home and End
  // send those (ESC [1~ and ESC [4~ under an xterm entry).
  add(KEY_A1, key::kHome);
  add(KEY_A3, key::kPgUp);
  add(KEY_B2, -76);
  add(KEY_C1, key::kEnd);
  add(KEY_C3, key::kPgDn);
  add(KEY_FIND, key::kHome);
  add(KEY_SELECT, key::kEnd);

  struct Named {
    const char* capability;
    KeyCode pc;
  };
  // Ctrl with cursor keys: the extended names of terminfo, whose curses codes differ per entry.
  constexpr Named kNamed[] = {{"kLFT5", key::kCtrlLeft},
                              {"kRIT5", key::kCtrlRight},
                              {"kEND5", key::kCtrlEnd},
                              {"kHOM5", -119},
                              {"kUP5", -141},
                              {"kDN5", -145},
                              {"kcbt2", key::kShiftTab}};
  for (const auto& n : kNamed) {
    const char* s = tigetstr(n.capability);
    if (s == nullptr || s == reinterpret_cast<const char*>(-1)) continue;
    add(key_defined(s), n.pc);
  }

  struct Sequence {
    const char* bytes;
    KeyCode pc;
  };
  constexpr Sequence kFallbacks[] = {
      {"\x1b[1;5D", key::kCtrlLeft},
      {"\x1b[5D", key::kCtrlLeft},
      {"\x1bOd", key::kCtrlLeft},
      {"\x1b[1;5C", key::kCtrlRight},
      {"\x1b[5C", key::kCtrlRight},
      {"\x1bOc", key::kCtrlRight},
      {"\x1b[1;5F", key::kCtrlEnd},
      {"\x1b[4;5~", key::kCtrlEnd},
      {"\x1b[8^", key::kCtrlEnd},
      {"\x1b[1;5H", -119},
      {"\x1b[1;5~", -119},
      {"\x1b[7^", -119},
      {"\x1b[Z", key::kShiftTab},
      {"\x1b[1~", key::kHome},
      {"\x1b[H", key::kHome},
      {"\x1bOH", key::kHome},
      {"\x1b[7~", key::kHome},
      {"\x1b[4~", key::kEnd},
      {"\x1b[F", key::kEnd},
      {"\x1bOF", key::kEnd},
      {"\x1b[8~", key::kEnd},
      {"\x1b[2~", key::kIns},
      {"\x1b[3~", key::kDel},
      {"\x1b[5~", key::kPgUp},
      {"\x1b[6~", key::kPgDn},
      {"\x1b[A", key::kUp},
      {"\x1b[B", key::kDown},
      {"\x1b[C", key::kRight},
      {"\x1b[D", key::kLeft},
      {"\x1bOA", key::kUp},
      {"\x1bOB", key::kDown},
      {"\x1bOC", key::kRight},
      {"\x1bOD", key::kLeft},
      {"\x1bOP", key::kF1},
      {"\x1bOQ", key::kF2},
      {"\x1bOR", key::kF3},
      {"\x1bOS", key::kF4},
      {"\x1b[11~", key::kF1},
      {"\x1b[12~", key::kF2},
      {"\x1b[13~", key::kF3},
      {"\x1b[14~", key::kF4},
      {"\x1b[[A", key::kF1},
      {"\x1b[[B", key::kF2},
      {"\x1b[[C", key::kF3},
      {"\x1b[[D", key::kF4},
      {"\x1b[[E", key::kF5},
      {"\x1b[15~", key::kF5},
      {"\x1b[17~", key::kF6},
      {"\x1b[18~", key::kF7},
      {"\x1b[19~", key::kF8},
      {"\x1b[20~", key::kF9},
      {"\x1b[21~", key::kF10},
      {"\x1b[23~", -133},
      {"\x1b[24~", -134},
  };
  // Our own codes start well above curses' own, which it allocates just above KEY_MAX.
  int next = 0x1000;
  for (const auto& f : kFallbacks) {
    const int code = key_defined(f.bytes);
    if (code > 0) {
      add(code, f.pc);
    } else if (code == 0 && define_key(f.bytes, next) == OK) {
      add(next++, f.pc);
    }
    // -1: it would clash with a longer or shorter sequence the terminal already has.
  }
  return keys;
}

}  // namespace korvalen::console
