// SPDX-License-Identifier: GPL-3.0-or-later
// The page's keydown events as the PC's codes: the same codes as the window's table gives, typed
// text in code page 437, and which keys the page keeps from the browser.
#include "platforms/web/web_keys.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvalen::console {
namespace {

// Each modifier has a bit of its own, so a case can join several with |, and Key takes them apart
// again with a mask. The enum is unscoped so that the joined value turns into Key's int parameter
// without a cast: kCtrl | kAlt | kAltGraph is 2 + 4 + 16 = 22.
enum Mod { kNone = 0, kShift = 1, kCtrl = 2, kAlt = 4, kMeta = 8, kAltGraph = 16 };

// Builds one keydown event from the place of the key (code) and what it types (key). The two
// differ on purpose in many cases, as with Numpad8 and ArrowUp. All callers here pass string
// literals, so the text outlives the event.
DomKeyDown Key(std::string_view code, std::string_view key, int mods = kNone) {
  DomKeyDown k;
  k.code = code;
  k.key = key;
  k.shift = (mods & kShift) != 0;
  k.ctrl = (mods & kCtrl) != 0;
  k.alt = (mods & kAlt) != 0;
  k.meta = (mods & kMeta) != 0;
  k.altGraph = (mods & kAltGraph) != 0;
  return k;
}

// The whole list of codes is compared, so a code too many fails as surely as a missing one, and an
// empty list means that the key must give nothing.
TEST(WebKeysTest, KeysBecomeThePcCodesTheWindowGives) {
  struct Case {
    const char* name;
    DomKeyDown key;
    std::vector<KeyCode> expected;
  };
  // The keypad cases share a place and differ in the typed text: Numpad8 with ArrowUp is Up, with
  // "8" the character. Ctrl+A is 1, the letter's place in the alphabet. AltGr+Q carries Ctrl and
  // Alt as well and still has to give '@', so AltGraph must win over both. Typed UTF-8 shrinks to
  // one byte: C3 A9 becomes 0x82. Characters whose byte would be a control code give nothing, or ♪
  // would act as Enter.
  const Case cases[] = {
      {"F1", Key("F1", "F1"), {key::kF1}},
      {"F2", Key("F2", "F2"), {key::kF2}},
      {"F5", Key("F5", "F5"), {key::kF5}},
      {"F10", Key("F10", "F10"), {key::kF10}},
      {"Alt+F1", Key("F1", "F1", kAlt), {-104}},
      {"Esc", Key("Escape", "Escape"), {key::kEsc}},
      {"Enter", Key("Enter", "Enter"), {key::kEnter}},
      {"keypad Enter", Key("NumpadEnter", "Enter"), {key::kEnter}},
      {"Backspace", Key("Backspace", "Backspace"), {key::kBackspace}},
      {"Tab", Key("Tab", "Tab"), {key::kTab}},
      {"Shift+Tab", Key("Tab", "Tab", kShift), {key::kShiftTab}},
      {"Home", Key("Home", "Home"), {key::kHome}},
      {"End", Key("End", "End"), {key::kEnd}},
      {"Ins", Key("Insert", "Insert"), {key::kIns}},
      {"Del", Key("Delete", "Delete"), {key::kDel}},
      {"PgUp", Key("PageUp", "PageUp"), {key::kPgUp}},
      {"PgDn", Key("PageDown", "PageDown"), {key::kPgDn}},
      {"Up", Key("ArrowUp", "ArrowUp"), {key::kUp}},
      {"Ctrl+Left", Key("ArrowLeft", "ArrowLeft", kCtrl), {key::kCtrlLeft}},
      {"Ctrl+Right", Key("ArrowRight", "ArrowRight", kCtrl), {key::kCtrlRight}},
      {"Ctrl+End", Key("End", "End", kCtrl), {key::kCtrlEnd}},
      {"keypad 8 without Num Lock", Key("Numpad8", "ArrowUp"), {key::kUp}},
      {"keypad 5 without Num Lock", Key("Numpad5", "Clear"), {-76}},
      {"keypad . without Num Lock", Key("NumpadDecimal", "Delete"), {key::kDel}},
      {"keypad 8 with Num Lock types 8", Key("Numpad8", "8"), {'8'}},
      {"keypad + types +", Key("NumpadAdd", "+"), {'+'}},
      {"Ctrl+keypad +", Key("NumpadAdd", "+", kCtrl), {-144}},
      {"Ctrl+A", Key("KeyA", "a", kCtrl), {1}},
      {"a letter types itself", Key("KeyA", "a"), {'a'}},
      {"a capital", Key("KeyA", "A", kShift), {'A'}},
      {"a blank", Key("Space", " "), {' '}},
      {"Alt+N", Key("KeyN", "n", kAlt), {key::kAltN}},
      {"Alt+Shift+N", Key("KeyN", "N", kAlt | kShift), {key::kAltN}},
      {"Alt+C", Key("KeyC", "c", kAlt), {key::kAltC}},
      {"Alt+R", Key("KeyR", "r", kAlt), {key::kAltR}},
      // Option+N types a dead tilde on a Mac: the key's place still says N.
      {"Alt+N whose key types something else", Key("KeyN", "Dead", kAlt), {}},
      {"Alt+N typing ñ", Key("KeyN", "\xC3\xB1", kAlt), {key::kAltN}},
      {"Alt+1", Key("Digit1", "1", kAlt), {-120}},
      {"AltGr+Q types @", Key("KeyQ", "@", kCtrl | kAlt | kAltGraph), {'@'}},
      {"é", Key("Quote", "\xC3\xA9"), {0x82}},
      {"ß", Key("Minus", "\xC3\x9F"), {0xE1}},
      {"♪ (0x0D) is no Enter", Key("KeyX", "\xE2\x99\xAA"), {}},
      {"← (0x1B) is no Esc", Key("KeyX", "\xE2\x86\x90"), {}},
      {"⌂ (0x7F) stays", Key("KeyX", "\xE2\x8C\x82"), {0x7F}},
      {"a character code page 437 lacks", Key("KeyE", "\xE2\x82\xAC"), {}},
      {"Shift alone", Key("ShiftLeft", "Shift", kShift), {}},
      {"a dead key", Key("BracketLeft", "Dead"), {}},
  };
  // EXPECT lets the loop run on after a failure, and the name tells which case it was.
  for (const Case& c : cases) EXPECT_EQ(WebKeyDown(c.key).codes, c.expected) << c.name;
}

// Being kept from the browser is a separate answer from giving codes: the euro sign gives no code
// in the test above, yet is taken here. Meta hands even F1 back to the browser.
TEST(WebKeysTest, TheGamesKeysNeverReachTheBrowserAndTheBrowsersStayWithIt) {
  struct Case {
    const char* name;
    DomKeyDown key;
    // True when the page keeps the key for itself, false when the browser may act on it.
    bool taken;
  };
  const Case cases[] = {
      {"F1 (the browser's help)", Key("F1", "F1"), true},
      {"F5 (reload)", Key("F5", "F5"), true},
      {"Tab (the focus)", Key("Tab", "Tab"), true},
      {"Shift+Tab", Key("Tab", "Tab", kShift), true},
      {"Alt+N (a menu)", Key("KeyN", "n", kAlt), true},
      {"Ctrl+R (reload)", Key("KeyR", "r", kCtrl), true},
      {"a blank (scrolling)", Key("Space", " "), true},
      {"a character without a form", Key("KeyE", "\xE2\x82\xAC"), true},
      {"F11 (full screen)", Key("F11", "F11"), false},
      {"F12 (developer tools)", Key("F12", "F12"), false},
      {"Ctrl+Shift+I (developer tools)", Key("KeyI", "I", kCtrl | kShift), false},
      {"Ctrl+1 (a tab)", Key("Digit1", "1", kCtrl), false},
      {"Ctrl++ (zoom)", Key("Equal", "=", kCtrl), false},
      {"Meta+Q", Key("KeyQ", "q", kMeta), false},
      {"Meta+F1", Key("F1", "F1", kMeta), false},
      {"Shift alone", Key("ShiftLeft", "Shift", kShift), false},
      {"Alt alone", Key("AltLeft", "Alt", kAlt), false},
      {"a dead key", Key("BracketLeft", "Dead"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(WebKeyDown(c.key).taken, c.taken) << c.name;
}

// The key must be taken and its codes empty along with the action, or the switch would also reach
// the game as an Enter.
TEST(WebKeysTest, AltEnterSwitchesFullScreenAndIsNoKey) {
  for (const char* code : {"Enter", "NumpadEnter"}) {
    const WebKey k = WebKeyDown(Key(code, "Enter", kAlt));
    EXPECT_EQ(k.action, WebKey::Action::kToggleFullScreen) << code;
    EXPECT_TRUE(k.taken) << code;
    EXPECT_TRUE(k.codes.empty()) << code;
  }
  // Enter needs Alt to switch. F11 asks for no action here because it is left to the browser, as
  // the test above expects.
  EXPECT_EQ(WebKeyDown(Key("Enter", "Enter")).action, WebKey::Action::kNone);
  EXPECT_EQ(WebKeyDown(Key("F11", "F11")).action, WebKey::Action::kNone);
}

}  // namespace
}  // namespace korvalen::console
