// SPDX-License-Identifier: GPL-3.0-or-later
#include "platforms/window/window_keys.h"

#include <string_view>

#include "console/alt_key.h"
#include "console/cp437.h"

namespace korvalen::console {

namespace {

// A key without a character and its PC codes alone and with Shift, Ctrl and Alt (the enhanced
// keyboard's codes; 0 where the PC gives none). A plain code of 0 means the key types text.
struct KeyRow {
  SDL_Keycode sym;
  KeyCode plain, shift, ctrl, alt;
};

// clang-format off
constexpr KeyRow kKeys[] = {
    {SDLK_F1, -59, -84, -94, -104},   {SDLK_F2, -60, -85, -95, -105},
    {SDLK_F3, -61, -86, -96, -106},   {SDLK_F4, -62, -87, -97, -107},
    {SDLK_F5, -63, -88, -98, -108},   {SDLK_F6, -64, -89, -99, -109},
    {SDLK_F7, -65, -90, -100, -110},  {SDLK_F8, -66, -91, -101, -111},
    {SDLK_F9, -67, -92, -102, -112},  {SDLK_F10, -68, -93, -103, -113},
    {SDLK_F12, -134, -136, -138, -140},
    {SDLK_HOME, key::kHome, key::kHome, -119, -151},
    {SDLK_UP, key::kUp, key::kUp, -141, -152},
    {SDLK_PAGEUP, key::kPgUp, key::kPgUp, -132, -153},
    {SDLK_LEFT, key::kLeft, key::kLeft, key::kCtrlLeft, -155},
    {SDLK_RIGHT, key::kRight, key::kRight, key::kCtrlRight, -157},
    {SDLK_END, key::kEnd, key::kEnd, key::kCtrlEnd, -159},
    {SDLK_DOWN, key::kDown, key::kDown, -145, -154},
    {SDLK_PAGEDOWN, key::kPgDn, key::kPgDn, -118, -161},
    {SDLK_INSERT, key::kIns, key::kIns, -146, -162},
    {SDLK_DELETE, key::kDel, key::kDel, -147, -163},
    {SDLK_TAB, key::kTab, key::kShiftTab, -148, -165},
    {SDLK_RETURN, key::kEnter, key::kEnter, 10, -28},
    {SDLK_KP_ENTER, key::kEnter, key::kEnter, 10, -166},
    {SDLK_BACKSPACE, key::kBackspace, key::kBackspace, 127, -14},
    {SDLK_ESCAPE, key::kEsc, key::kEsc, key::kEsc, -1},
    // The keypad's operators type their character; with Ctrl or Alt they are keys.
    {SDLK_KP_DIVIDE, 0, 0, -149, -164},
    {SDLK_KP_MULTIPLY, 0, 0, -150, -55},
    {SDLK_KP_MINUS, 0, 0, -142, -74},
    {SDLK_KP_PLUS, 0, 0, -144, -78},
};

// The keypad with Num Lock off: the cursor keys printed on it (the centre key has a code of its
// own). With Num Lock on it types its digits, as text.
constexpr KeyRow kKeypad[] = {
    {SDLK_KP_7, key::kHome, key::kHome, -119, 0},   {SDLK_KP_8, key::kUp, key::kUp, -141, 0},
    {SDLK_KP_9, key::kPgUp, key::kPgUp, -132, 0},   {SDLK_KP_4, key::kLeft, key::kLeft, -115, 0},
    {SDLK_KP_5, -76, -76, -143, 0},                 {SDLK_KP_6, key::kRight, key::kRight, -116, 0},
    {SDLK_KP_1, key::kEnd, key::kEnd, -117, 0},     {SDLK_KP_2, key::kDown, key::kDown, -145, 0},
    {SDLK_KP_3, key::kPgDn, key::kPgDn, -118, 0},   {SDLK_KP_0, key::kIns, key::kIns, -146, 0},
    {SDLK_KP_PERIOD, key::kDel, key::kDel, -147, 0},
};
// clang-format on

KeyCode FromRow(const KeyRow& row, Uint16 mod) {
  if (mod & KMOD_ALT) return row.alt;
  if (mod & KMOD_CTRL) return row.ctrl;
  if (mod & KMOD_SHIFT) return row.shift;
  return row.plain;
}

bool Printable(SDL_Keycode sym) {
  return sym >= 0x20 && sym < 0x7F;
}

bool TogglesFullScreen(const SDL_Keysym& key) {
  if (key.sym == SDLK_F11) return true;
  return (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER) && (key.mod & KMOD_ALT) &&
         !(key.mod & (KMOD_CTRL | KMOD_SHIFT));
}

void AppendText(std::string_view utf8, std::vector<KeyCode>& out) {
  for (char32_t c : DecodeUtf8(utf8)) {
    if (const auto byte = TypedTextToCp437(c)) out.push_back(static_cast<KeyCode>(*byte));
  }
}

char32_t Lower(char32_t c) {
  return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

}  // namespace

KeyCode KeyDownCode(const SDL_Keysym& key) {
  for (const KeyRow& row : kKeys) {
    if (row.sym == key.sym) return FromRow(row, key.mod);
  }
  for (const KeyRow& row : kKeypad) {
    if (row.sym != key.sym) continue;
    // Shift with Num Lock on gives the cursor key, as on the PC.
    const bool digits = (key.mod & KMOD_NUM) && !(key.mod & KMOD_SHIFT);
    return digits && !(key.mod & (KMOD_CTRL | KMOD_ALT)) ? KeyCode{0} : FromRow(row, key.mod);
  }
  if (!Printable(key.sym)) return 0;
  const bool alt = (key.mod & KMOD_ALT) != 0;
  const bool ctrl = (key.mod & KMOD_CTRL) != 0;
  if (alt && ctrl) return 0;
  if (alt) return AltKey(static_cast<char32_t>(key.sym));
  // Ctrl with a letter is its control code, 1 for A to 26 for Z; the rest types nothing.
  if (ctrl && key.sym >= 'a' && key.sym <= 'z') return static_cast<KeyCode>(key.sym - 'a' + 1);
  return 0;
}

WindowKeyboard::Action WindowKeyboard::Feed(const SDL_Event& event, std::vector<KeyCode>& out) {
  if (event.type == SDL_KEYDOWN) {
    // A key held back that no text followed is complete.
    EndOfEvents(out);
    const SDL_Keysym& key = event.key.keysym;
    if (TogglesFullScreen(key)) return Action::kToggleFullScreen;
    const KeyCode code = KeyDownCode(key);
    if (code == 0) return Action::kNone;
    if ((key.mod & KMOD_ALT) && Printable(key.sym)) {
      heldAlt_ = code;
      heldSym_ = key.sym;
      heldRightAltOnly_ = (key.mod & KMOD_RALT) && !(key.mod & KMOD_LALT);
      return Action::kNone;
    }
    out.push_back(code);
    return Action::kNone;
  }
  if (event.type == SDL_TEXTINPUT) {
    const std::string_view text = event.text.text;
    if (heldAlt_ != 0) {
      const KeyCode held = heldAlt_;
      heldAlt_ = 0;
      const auto typed = DecodeUtf8(text);
      // Left Alt never types: its key's text is dropped. Right Alt is AltGr on many layouts: a
      // character other than the key's own is what the player typed.
      const bool ownText =
          !heldRightAltOnly_ ||
          (typed.size() == 1 && Lower(typed[0]) == static_cast<char32_t>(heldSym_));
      if (ownText) {
        out.push_back(held);
        return Action::kNone;
      }
    }
    AppendText(text, out);
  }
  return Action::kNone;
}

void WindowKeyboard::EndOfEvents(std::vector<KeyCode>& out) {
  if (heldAlt_ == 0) return;
  out.push_back(heldAlt_);
  heldAlt_ = 0;
}

}  // namespace korvalen::console
