// SPDX-License-Identifier: GPL-3.0-or-later
// The speaker on the sound card: SDL2's audio subsystem and nothing else of SDL, held only while a
// sound can play (platforms/speaker/let_go.h), playing the square wave of platforms/speaker/.
// SDL's and the sound libraries' messages are kept off the screen.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "platforms/clock/monotonic_clock.h"
#include "platforms/speaker/speaker.h"

namespace korvalen::console {

class AudioSpeaker final : public Speaker {
 public:
  // Touches no audio yet: SDL's audio subsystem and the device start with the first sound, so a
  // game that never sounds (the sound off) never starts them.
  AudioSpeaker();
  ~AudioSpeaker() override;
  AudioSpeaker(const AudioSpeaker&) = delete;
  AudioSpeaker& operator=(const AudioSpeaker&) = delete;

  // A sound while the audio rests starts it again first (a millisecond or so). When no device
  // opens, the speaker stays silent for the rest of the run and is not tried again.
  void Set(uint32_t freqHz, int64_t monotonicNs) override;
  // The audio goes in two steps (LetGoRule): the device, soon after the last sound where opening
  // it again proved cheap, and SDL's audio subsystem with its drivers' threads after kKeepNs.
  // Closing the device waits for its thread to end (a few milliseconds); ending the subsystem may
  // wait for a driver's thread up to 100 ms, so a wait does that only with room for it.
  // When a wait must wake at the latest for the next step (for the device, a while after its
  // moment: LetGoRule::kDeviceSlackNs).
  std::optional<int64_t> LetGoAtNs() const override;
  // Lets go whatever is due, both steps, however little room the caller's wait has.
  bool LetGoIfIdle(int64_t nowNs) override;
  void RestFor(int64_t nowNs, int64_t untilNs) override;
  bool LetGo() override;
  // Whether any audio is held: SDL's audio subsystem started (the device may be closed).
  bool Held() const override;
  // Whether the device is open, and whether its last opening proved cheap (LetGoRule::Opened).
  bool DeviceOpen() const;
  bool CheapToOpen() const;

  // For measurements: sees every buffer the device is handed, on the audio thread, with the clock
  // (CLOCK_MONOTONIC) at which the device asked for it.
  using BufferTap = std::function<void(std::span<const int16_t> samples, int64_t monotonicNs)>;
  void SetBufferTap(BufferTap tap);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace korvalen::console
