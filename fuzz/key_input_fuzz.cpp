// SPDX-License-Identifier: GPL-3.0-or-later
// Any stream of terminal reads (typed characters of any code point, special keys, reads that timed
// out) through the key decoder: every key it gives is a PC key code (a character byte 1-255, or a
// scan code), never more keys than reads, and two reads that time out always bring it back to
// waiting for the next key.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "platforms/terminal/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvalen::console;
  FuzzedDataProvider in(data, size);
  // Special keys as the terminal layer numbers them (curses' KEY_* from 0401 up): F1-F10.
  std::unordered_map<int, KeyCode> keys;
  for (int k = 0; k < 10; ++k) keys[0410 + 1 + k] = static_cast<KeyCode>(-(59 + k));
  KeyDecoder decoder(keys);
  std::vector<KeyCode> out;
  size_t reads = 0;
  while (in.remaining_bytes() > 0) {
    const uint8_t kind = in.ConsumeIntegralInRange<uint8_t>(0, 7);
    TerminalInput input;
    if (kind == 0) {
      input = TerminalInput::Nothing();
    } else if (kind == 1) {
      input = TerminalInput::Key(in.ConsumeIntegralInRange<int>(0400, 0777));
    } else if (kind == 2) {
      input = TerminalInput::Character(in.ConsumeIntegral<uint32_t>());
    } else {
      // Mostly ASCII, where the escape sequences live.
      input = TerminalInput::Character(in.ConsumeIntegralInRange<char32_t>(0, 0x7F));
    }
    ++reads;
    decoder.Feed(input, out);
    if (out.size() > reads) std::abort();
  }
  std::vector<KeyCode> rest;
  decoder.Feed(TerminalInput::Nothing(), rest);
  decoder.Feed(TerminalInput::Nothing(), rest);
  if (decoder.Wants() != KeyDecoder::Want::kNone) std::abort();
  if (rest.size() > 1) std::abort();
  out.insert(out.end(), rest.begin(), rest.end());
  for (KeyCode k : out) {
    if (k == 0 || k > 255 || k < -255) std::abort();
  }
  return 0;
}
