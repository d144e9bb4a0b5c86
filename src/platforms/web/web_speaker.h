// SPDX-License-Identifier: GPL-3.0-or-later
// The speaker in a tab: a WebAudio square wave (web_platform.js), every change placed on the audio
// clock at its moment, so tones and clicks are exactly as long as the game makes them. The browser
// starts its audio only after the player's first key; before that the speaker is silent and the
// timing unchanged. A running audio context costs the processor even in silence, so it is
// suspended between sounds by the rule every speaker lets its audio go by
// (platforms/speaker/let_go.h).
#pragma once

#include <cstdint>
#include <optional>

#include "platforms/speaker/speaker.h"

namespace korvalen::console {

class WebSpeaker final : public Speaker {
 public:
  explicit WebSpeaker(bool on) : on_(on) {}

  void Set(uint32_t freqHz, int64_t monotonicNs) override;
  std::optional<int64_t> LetGoAtNs() const override;
  bool LetGoIfIdle(int64_t nowNs) override;
  bool LetGo() override;
  bool Held() const override { return held_; }

 private:
  bool on_;
  bool held_ = false;  // the audio runs (or would, once the first key has started it)
  LetGoRule rule_;
};

}  // namespace korvalen::console
