// SPDX-License-Identifier: GPL-3.0-or-later
// The speaker in a tab: a WebAudio square wave (web_platform.js), every change placed on the audio
// clock at its moment, so tones and clicks are exactly as long as the game makes them. The browser
// starts its audio only after the player's first key; before that the speaker is silent and the
// timing unchanged. A running audio context costs the processor even in silence, so it is
// suspended between sounds by the rule the native speaker lets its device go by.
#pragma once

#include <cstdint>

namespace korvalen::console {

class WebSpeaker {
 public:
  explicit WebSpeaker(bool on) : on_(on) {}

  // From monotonicNs on the speaker sounds freqHz; 0 switches it off.
  void Set(uint32_t freqHz, int64_t monotonicNs);
  // For a wait that would sleep until untilNs: suspends the audio when that is due, and returns
  // when the wait must wake at the latest so that it is suspended in time.
  int64_t RestDuringWait(int64_t nowNs, int64_t untilNs);
  // Suspends the audio now (the program is ending, or another one runs).
  void Rest();

 private:
  bool on_;
  bool held_ = false;  // the audio runs
  uint32_t freqHz_ = 0;
  int64_t offNs_ = 0;  // when the last sound ended
};

}  // namespace korvalen::console
