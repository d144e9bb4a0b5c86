// SPDX-License-Identifier: GPL-3.0-or-later
// SDL's keyboard events as the PC's codes: the key table with its modifiers, typed text in code
// page 437, and the text X11 sends after a key pressed with Alt.
#include "platforms/window/window_keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace korvalen::console {
namespace {

SDL_Event KeyDown(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.keysym.sym = sym;
  event.key.keysym.mod = mod;
  return event;
}

SDL_Event Text(const char* utf8) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
  return event;
}

// The events of one key press as SDL hands them over together, and what comes of them.
std::vector<KeyCode> Keys(const std::vector<SDL_Event>& events, int* toggles = nullptr) {
  WindowKeyboard keyboard;
  std::vector<KeyCode> out;
  for (const SDL_Event& e : events) {
    if (keyboard.Feed(e, out) == WindowKeyboard::Action::kToggleFullScreen && toggles) ++*toggles;
  }
  keyboard.EndOfEvents(out);
  return out;
}

TEST(WindowKeysTest, KeysBecomeThePcCodesTheTerminalGives) {
  struct Case {
    const char* name;
    std::vector<SDL_Event> events;
    std::vector<KeyCode> expected;
  };
  const Case cases[] = {
      {"F1", {KeyDown(SDLK_F1)}, {key::kF1}},
      {"F2", {KeyDown(SDLK_F2)}, {key::kF2}},
      {"F5", {KeyDown(SDLK_F5)}, {key::kF5}},
      {"F10", {KeyDown(SDLK_F10)}, {key::kF10}},
      {"Alt+F1", {KeyDown(SDLK_F1, KMOD_LALT)}, {-104}},
      {"Esc, at once", {KeyDown(SDLK_ESCAPE)}, {key::kEsc}},
      {"Enter", {KeyDown(SDLK_RETURN)}, {key::kEnter}},
      {"keypad Enter", {KeyDown(SDLK_KP_ENTER)}, {key::kEnter}},
      {"Backspace", {KeyDown(SDLK_BACKSPACE)}, {key::kBackspace}},
      {"Tab", {KeyDown(SDLK_TAB)}, {key::kTab}},
      {"Shift+Tab", {KeyDown(SDLK_TAB, KMOD_LSHIFT)}, {key::kShiftTab}},
      {"Home", {KeyDown(SDLK_HOME)}, {key::kHome}},
      {"End", {KeyDown(SDLK_END)}, {key::kEnd}},
      {"Ins", {KeyDown(SDLK_INSERT)}, {key::kIns}},
      {"Del", {KeyDown(SDLK_DELETE)}, {key::kDel}},
      {"PgUp", {KeyDown(SDLK_PAGEUP)}, {key::kPgUp}},
      {"PgDn", {KeyDown(SDLK_PAGEDOWN)}, {key::kPgDn}},
      {"Up", {KeyDown(SDLK_UP)}, {key::kUp}},
      {"Ctrl+Left", {KeyDown(SDLK_LEFT, KMOD_LCTRL)}, {key::kCtrlLeft}},
      {"Ctrl+Right", {KeyDown(SDLK_RIGHT, KMOD_RCTRL)}, {key::kCtrlRight}},
      {"Ctrl+End", {KeyDown(SDLK_END, KMOD_LCTRL)}, {key::kCtrlEnd}},
      {"keypad 8 without Num Lock", {KeyDown(SDLK_KP_8)}, {key::kUp}},
      {"keypad 5 without Num Lock", {KeyDown(SDLK_KP_5)}, {-76}},
      {"keypad . without Num Lock", {KeyDown(SDLK_KP_PERIOD)}, {key::kDel}},
      {"keypad 8 with Num Lock types 8", {KeyDown(SDLK_KP_8, KMOD_NUM), Text("8")}, {'8'}},
      {"Ctrl+A", {KeyDown(SDLK_a, KMOD_LCTRL)}, {1}},
      {"a letter types itself", {KeyDown(SDLK_a), Text("a")}, {'a'}},
      {"a capital", {KeyDown(SDLK_a, KMOD_LSHIFT), Text("A")}, {'A'}},
      // X11 sends the letter as text after Alt+N: Alt+N arrives alone.
      {"Alt+N with its text", {KeyDown(SDLK_n, KMOD_LALT), Text("n")}, {key::kAltN}},
      {"Alt+N without text", {KeyDown(SDLK_n, KMOD_LALT)}, {key::kAltN}},
      {"Alt+Shift+N", {KeyDown(SDLK_n, KMOD_LALT | KMOD_LSHIFT), Text("N")}, {key::kAltN}},
      {"Alt+R then a letter",
       {KeyDown(SDLK_r, KMOD_RALT), Text("r"), KeyDown(SDLK_b), Text("b")},
       {key::kAltR, 'b'}},
      {"Alt+C then Alt+N, no text",
       {KeyDown(SDLK_c, KMOD_LALT), KeyDown(SDLK_n, KMOD_LALT)},
       {key::kAltC, key::kAltN}},
      {"Alt+1", {KeyDown(SDLK_1, KMOD_LALT), Text("1")}, {-120}},
      // AltGr is the right Alt on many layouts: the character it types is the player's.
      {"AltGr+Q types @", {KeyDown(SDLK_q, KMOD_RALT), Text("@")}, {'@'}},
      // Typed text in code page 437; a glyph of a control code is dropped, never a key.
      {"é", {Text("\xC3\xA9")}, {0x82}},
      {"½ and ß", {Text("\xC2\xBD\xC3\x9F")}, {0xAB, 0xE1}},
      {"♪ (0x0D) is no Enter", {Text("\xE2\x99\xAA")}, {}},
      {"← (0x1B) is no Esc", {Text("\xE2\x86\x90")}, {}},
      {"☺ (0x01) is dropped", {Text("\xE2\x98\xBA")}, {}},
      {"⌂ (0x7F) stays", {Text("\xE2\x8C\x82")}, {0x7F}},
      {"a character code page 437 lacks", {Text("\xE2\x82\xAC")}, {}},
      {"two characters at once", {Text("ab")}, {'a', 'b'}},
      {"Shift and Ctrl alone", {KeyDown(SDLK_LSHIFT), KeyDown(SDLK_LCTRL)}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Keys(c.events), c.expected) << c.name;
}

TEST(WindowKeysTest, AltEnterAndF11SwitchFullScreenAndAreNoKeys) {
  int toggles = 0;
  EXPECT_TRUE(Keys({KeyDown(SDLK_RETURN, KMOD_LALT)}, &toggles).empty());
  EXPECT_TRUE(Keys({KeyDown(SDLK_F11)}, &toggles).empty());
  EXPECT_EQ(toggles, 2);
  toggles = 0;
  EXPECT_EQ(Keys({KeyDown(SDLK_RETURN)}, &toggles), std::vector<KeyCode>{key::kEnter});
  EXPECT_EQ(toggles, 0);
}

}  // namespace
}  // namespace korvalen::console
