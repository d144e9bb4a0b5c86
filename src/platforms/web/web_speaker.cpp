// SPDX-License-Identifier: GPL-3.0-or-later
#include "platforms/web/web_speaker.h"

extern "C" {
// From atMs (the page's clock, performance.now()) on, the square wave at hz (0: off).
void korvalen_web_tone(int hz, double atMs);
// Suspends the audio context until the next tone.
void korvalen_web_audio_rest();
}

namespace korvalen::console {

void WebSpeaker::Set(uint32_t freqHz, int64_t monotonicNs) {
  if (!on_) return;
  held_ = true;
  rule_.Sounded(freqHz, monotonicNs);
  // The monotonic clock of a tab is the page's clock, in nanoseconds.
  korvalen_web_tone(static_cast<int>(freqHz), static_cast<double>(monotonicNs) / 1e6);
}

std::optional<int64_t> WebSpeaker::LetGoAtNs() const {
  return held_ ? rule_.atNs() : std::nullopt;
}

bool WebSpeaker::LetGoIfIdle(int64_t nowNs) {
  if (!held_) return false;
  if (!rule_.Due(nowNs)) return true;
  // The last change faded out long since (its 2 ms ramp, a few tens of milliseconds ahead).
  return !LetGo();
}

bool WebSpeaker::LetGo() {
  if (held_) korvalen_web_audio_rest();
  held_ = false;
  rule_.Released();
  return true;
}

}  // namespace korvalen::console
