// SPDX-License-Identifier: GPL-3.0-or-later
#include "platforms/web/web_speaker.h"

#include <algorithm>

extern "C" {
// From atMs (the page's clock, performance.now()) on, the square wave at hz (0: off).
void korvalen_web_tone(int hz, double atMs);
void korvalen_web_audio_rest();
}

namespace korvalen::console {

namespace {
// How long the audio is kept after the last sound has ended: 32 ticks of the PC's clock, so a turn
// keeps it and a wait for a key lets it go.
constexpr int64_t kKeepNs = 1'760'000'000;
}  // namespace

void WebSpeaker::Set(uint32_t freqHz, int64_t monotonicNs) {
  if (!on_) return;
  held_ = true;
  if (freqHz == 0 && freqHz_ != 0) offNs_ = monotonicNs;
  freqHz_ = freqHz;
  korvalen_web_tone(static_cast<int>(freqHz), static_cast<double>(monotonicNs) / 1e6);
}

int64_t WebSpeaker::RestDuringWait(int64_t nowNs, int64_t untilNs) {
  if (!held_ || freqHz_ != 0) return untilNs;
  const int64_t letGoNs = offNs_ + kKeepNs;
  if (nowNs >= letGoNs) {
    Rest();
    return untilNs;
  }
  return std::min(untilNs, letGoNs);
}

void WebSpeaker::Rest() {
  if (!held_) return;
  held_ = false;
  korvalen_web_audio_rest();
}

}  // namespace korvalen::console
