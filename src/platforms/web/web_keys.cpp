// SPDX-License-Identifier: GPL-3.0-or-later
#include "platforms/web/web_keys.h"

#include "console/alt_key.h"
#include "console/cp437.h"

namespace korvalen::console {

namespace {

// A key without a character and its PC codes alone and with Shift, Ctrl and Alt, as in the
// window's table (platforms/window/window_keys.cpp). A plain code of 0 means the key types text.
struct KeyRow {
  std::string_view code;
  KeyCode plain, shift, ctrl, alt;
};

// clang-format off
constexpr KeyRow kKeys[] = {
    {"F1", -59, -84, -94, -104},   {"F2", -60, -85, -95, -105},
    {"F3", -61, -86, -96, -106},   {"F4", -62, -87, -97, -107},
    {"F5", -63, -88, -98, -108},   {"F6", -64, -89, -99, -109},
    {"F7", -65, -90, -100, -110},  {"F8", -66, -91, -101, -111},
    {"F9", -67, -92, -102, -112},  {"F10", -68, -93, -103, -113},
    {"Home", key::kHome, key::kHome, -119, -151},
    {"ArrowUp", key::kUp, key::kUp, -141, -152},
    {"PageUp", key::kPgUp, key::kPgUp, -132, -153},
    {"ArrowLeft", key::kLeft, key::kLeft, key::kCtrlLeft, -155},
    {"ArrowRight", key::kRight, key::kRight, key::kCtrlRight, -157},
    {"End", key::kEnd, key::kEnd, key::kCtrlEnd, -159},
    {"ArrowDown", key::kDown, key::kDown, -145, -154},
    {"PageDown", key::kPgDn, key::kPgDn, -118, -161},
    {"Insert", key::kIns, key::kIns, -146, -162},
    {"Delete", key::kDel, key::kDel, -147, -163},
    {"Tab", key::kTab, key::kShiftTab, -148, -165},
    {"Enter", key::kEnter, key::kEnter, 10, -28},
    {"NumpadEnter", key::kEnter, key::kEnter, 10, -166},
    {"Backspace", key::kBackspace, key::kBackspace, 127, -14},
    {"Escape", key::kEsc, key::kEsc, key::kEsc, -1},
    // The keypad's operators type their character; with Ctrl or Alt they are keys.
    {"NumpadDivide", 0, 0, -149, -164},
    {"NumpadMultiply", 0, 0, -150, -55},
    {"NumpadSubtract", 0, 0, -142, -74},
    {"NumpadAdd", 0, 0, -144, -78},
};

// The keypad with Num Lock off: the cursor keys printed on it (the centre key has a code of its
// own). With Num Lock on it types its digits, as text.
constexpr KeyRow kKeypad[] = {
    {"Numpad7", key::kHome, key::kHome, -119, 0},   {"Numpad8", key::kUp, key::kUp, -141, 0},
    {"Numpad9", key::kPgUp, key::kPgUp, -132, 0},   {"Numpad4", key::kLeft, key::kLeft, -115, 0},
    {"Numpad5", -76, -76, -143, 0},                 {"Numpad6", key::kRight, key::kRight, -116, 0},
    {"Numpad1", key::kEnd, key::kEnd, -117, 0},     {"Numpad2", key::kDown, key::kDown, -145, 0},
    {"Numpad3", key::kPgDn, key::kPgDn, -118, 0},   {"Numpad0", key::kIns, key::kIns, -146, 0},
    {"NumpadDecimal", key::kDel, key::kDel, -147, 0},
};
// clang-format on

KeyCode FromRow(const KeyRow& row, const DomKeyDown& key) {
  if (key.alt) return row.alt;
  if (key.ctrl) return row.ctrl;
  if (key.shift) return row.shift;
  return row.plain;
}

// The one character a key types, or nothing when `key` names a key ("Home", "Dead") or holds more.
std::optional<char32_t> OneCharacter(std::string_view text) {
  bool valid = true;
  const std::vector<char32_t> decoded = DecodeUtf8(text, &valid);
  if (!valid || decoded.size() != 1) return std::nullopt;
  return decoded[0];
}

// The letter or digit printed on a key of the main block ("KeyN" is n, "Digit1" is 1), for Ctrl
// and Alt where the layout's own character is not a plain one (Alt+N types ~ on some systems).
char32_t PlaceCharacter(std::string_view code) {
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z')
    return static_cast<char32_t>(code[3] - 'A' + 'a');
  if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9')
    return static_cast<char32_t>(code[5]);
  return 0;
}

char32_t Lower(char32_t c) {
  return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

WebKey Gives(KeyCode code) {
  WebKey out;
  if (code != 0) {
    out.codes.push_back(code);
    out.taken = true;
  }
  return out;
}

// A typed character: the game's whether or not code page 437 has a form for it.
WebKey Typed(char32_t c) {
  WebKey out;
  out.taken = true;
  if (const auto byte = TypedTextToCp437(c)) out.codes.push_back(static_cast<KeyCode>(*byte));
  return out;
}

}  // namespace

WebKey WebKeyDown(const DomKeyDown& key) {
  // The system's combinations, and the browser's full screen and developer tools.
  if (key.meta || key.code == "F11" || key.code == "F12") return {};
  const bool enter = key.code == "Enter" || key.code == "NumpadEnter";
  if (enter && key.alt && !key.ctrl && !key.shift) {
    WebKey out;
    out.taken = true;
    out.action = WebKey::Action::kToggleFullScreen;
    return out;
  }
  const std::optional<char32_t> typed = OneCharacter(key.key);
  for (const KeyRow& row : kKeys) {
    if (row.code != key.code) continue;
    const KeyCode code = FromRow(row, key);
    if (code == 0 && typed && !key.ctrl && !key.alt) return Typed(*typed);
    return Gives(code);
  }
  for (const KeyRow& row : kKeypad) {
    if (row.code != key.code) continue;
    // With Num Lock on the key types its digit (Shift gives the cursor key, as on the PC).
    if (typed && !key.ctrl && !key.alt) return Typed(*typed);
    return Gives(FromRow(row, key));
  }
  if (!typed) return {};  // a modifier alone, a dead key, a key the PC did not have
  if (key.altGraph) return Typed(*typed);
  if (key.alt && key.ctrl) return {};
  const char32_t plain = *typed < 0x80 && *typed > 0x20 ? Lower(*typed) : PlaceCharacter(key.code);
  if (key.alt) return Gives(AltKey(plain));
  if (key.ctrl) {
    // Ctrl with a letter is its control code, 1 for A to 26 for Z. Ctrl+Shift and Ctrl with
    // anything else are the browser's (its developer tools, zoom, tabs).
    if (key.shift || plain < 'a' || plain > 'z') return {};
    return Gives(static_cast<KeyCode>(plain - 'a' + 1));
  }
  return Typed(*typed);
}

}  // namespace korvalen::console
