// SPDX-License-Identifier: GPL-3.0-or-later
// Code page 437, the PC's character set: every byte has a glyph, and typed Unicode maps back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvalen::console {

// The glyph a byte shows (0x00 a blank, 0x01 a smiley, 0x7F a house).
char32_t Cp437ToUnicode(uint8_t byte);
// The byte of a character, or nothing when code page 437 has no form for it.
std::optional<uint8_t> UnicodeToCp437(char32_t codePoint);

// The byte of a character that arrived as typed text (a printable character, not a control key
// of the keyboard), or nothing when code page 437 has no form for it or its form is a control
// code 0-31: a typed ← (0x1B) or ♪ (0x0D) is text and must never read as Esc or Enter. Every
// platform turns typed text into keys through this rule.
std::optional<uint8_t> TypedTextToCp437(char32_t codePoint);

std::string Cp437ToUtf8(std::string_view bytes);
// UTF-8 to code page 437: a character without a form becomes `replacement` (dropped when it is 0);
// *complete tells whether every character had a form and the text was valid UTF-8.
std::string Utf8ToCp437(std::string_view text, char replacement = '?', bool* complete = nullptr);

// Each character of the text; whatever is not UTF-8 (a stray or missing continuation byte, an
// overlong form, a surrogate half, a number past U+10FFFF) gives U+FFFD for its first byte and
// *valid false.
std::vector<char32_t> DecodeUtf8(std::string_view text, bool* valid = nullptr);
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace korvalen::console
