// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as UTF-8 (typed text, the command line, a question-bank source) and as code page 437
// (every text of the data files): a text that decodes as valid is the one encoding of its
// characters, every byte has a glyph that maps back to it, and a text turned into code page 437
// comes back the same from its glyphs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/cp437.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvalen::console;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  bool valid = false;
  const auto decoded = DecodeUtf8(text, &valid);
  if (decoded.size() > text.size()) std::abort();
  if (valid) {
    std::string again;
    for (char32_t c : decoded) {
      if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) std::abort();
      AppendUtf8(again, c);
    }
    if (again != text) std::abort();
  }

  bool complete = false;
  const std::string cp437 = Utf8ToCp437(text, '?', &complete);
  if (complete && !valid) std::abort();
  if (complete && cp437.size() != decoded.size()) std::abort();
  if (Utf8ToCp437(Cp437ToUtf8(cp437)) != cp437) std::abort();

  // The same bytes taken as code page 437: each glyph leads back to its byte (0x00, drawn as a
  // blank, to the blank).
  std::string expected(text);
  for (char& c : expected) {
    if (c == '\0') c = ' ';
  }
  bool all = false;
  if (Utf8ToCp437(Cp437ToUtf8(text), '?', &all) != expected || !all) std::abort();
  return 0;
}
