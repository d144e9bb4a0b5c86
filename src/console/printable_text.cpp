// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/printable_text.h"

#include <cstdint>

namespace korvalen::console {

namespace {

void AppendEscaped(std::string& out, uint8_t byte) {
  constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0F];
}

// The length of the valid UTF-8 character at text[i] that is no control, or 0.
size_t PrintableCharacterAt(std::string_view text, size_t i) {
  const auto b = static_cast<uint8_t>(text[i]);
  if (b < 0x80) return b >= 0x20 && b != 0x7F ? 1 : 0;
  const size_t extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : 0;
  if (extra == 0 || i + extra >= text.size()) return 0;  // no lead byte, or cut off by the end
  char32_t c = b & (0x3F >> extra);
  for (size_t k = 1; k <= extra; ++k) {
    const auto cb = static_cast<uint8_t>(text[i + k]);
    if ((cb & 0xC0) != 0x80) return 0;
    c = (c << 6) | (cb & 0x3F);
  }
  // The shortest form only; no surrogate half, nothing past U+10FFFF, no C1 control.
  constexpr char32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};
  if (c < kLeast[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  if (c >= 0x80 && c <= 0x9F) return 0;
  return extra + 1;
}

std::string Escape(std::string_view text, bool keepLineFeeds) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (keepLineFeeds && text[i] == '\n') {
      out += '\n';
      ++i;
      continue;
    }
    const size_t length = PrintableCharacterAt(text, i);
    if (length == 0) {
      AppendEscaped(out, static_cast<uint8_t>(text[i]));
      ++i;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

}  // namespace

std::string PrintableText(std::string_view text) {
  return Escape(text, false);
}

std::string PrintableLines(std::string_view text) {
  return Escape(text, true);
}

}  // namespace korvalen::console
