// SPDX-License-Identifier: GPL-3.0-or-later
// Any text as music strings (one per line, the octave and length carrying over from one to the
// next as they do in the game): the speaker sounds only notes of the scale, every note ends, and
// the whole takes no longer than two seconds a note.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/console.h"
#include "console/ticks.h"
#include "platforms/virtual/virtual_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvalen::console;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  VirtualPlatform platform;
  Console console(platform);
  size_t notes = 0;
  for (char c : text) {
    if ((c >= 'A' && c <= 'G') || (c >= 'a' && c <= 'g')) ++notes;
  }
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = text.find('\n', start);
    console.PlayMusic(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (platform.nowNs() < 0 || platform.nowNs() > static_cast<int64_t>(notes) * 2 * kNsPerSecond) {
    std::abort();
  }
  size_t sounded = 0;
  for (const SpeakerSpan& span : platform.SpeakerLog()) {
    if (span.freqHz == 0) continue;
    ++sounded;
    // From the lowest C of octave 0 (16 Hz) to the B of octave 6.
    if (span.freqHz < 16 || span.freqHz > 7902) std::abort();
    if (span.endNs < span.startNs) std::abort();
  }
  if (sounded > notes) std::abort();
  return 0;
}
