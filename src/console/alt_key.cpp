// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/alt_key.h"

namespace korvalen::console {

namespace {

// The PC scan code of the key that types an ASCII character on a US keyboard (shifted or not), for
// Alt+character; 0 where there is none.
int ScanCodeOf(char32_t c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
    return -key::AltLetter(static_cast<char>(c));
  switch (c) {
    case '1':
    case '!':
      return 2;
    case '2':
    case '@':
      return 3;
    case '3':
    case '#':
      return 4;
    case '4':
    case '$':
      return 5;
    case '5':
    case '%':
      return 6;
    case '6':
    case '^':
      return 7;
    case '7':
    case '&':
      return 8;
    case '8':
    case '*':
      return 9;
    case '9':
    case '(':
      return 10;
    case '0':
    case ')':
      return 11;
    case '-':
    case '_':
      return 12;
    case '=':
    case '+':
      return 13;
    case '[':
    case '{':
      return 26;
    case ']':
    case '}':
      return 27;
    case ';':
    case ':':
      return 39;
    case '\'':
    case '"':
      return 40;
    case '`':
    case '~':
      return 41;
    case '\\':
    case '|':
      return 43;
    case ',':
    case '<':
      return 51;
    case '.':
    case '>':
      return 52;
    case '/':
    case '?':
      return 53;
    default:
      return 0;
  }
}
}  // namespace

KeyCode AltKey(char32_t c) {
  const int scan = ScanCodeOf(c);
  if (scan == 0) {
    // Alt with Backspace, Tab and Enter have codes of their own on the enhanced keyboard.
    if (c == 8 || c == 127) return -14;
    if (c == 9) return -165;
    if (c == 13 || c == 10) return -28;
    return 0;
  }
  // The digit row and - = give 120-131 with Alt, the other keys their plain scan code.
  if (scan >= 2 && scan <= 13) return static_cast<KeyCode>(-(scan + 118));
  return static_cast<KeyCode>(-scan);
}

}  // namespace korvalen::console
