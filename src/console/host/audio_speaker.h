// SPDX-License-Identifier: GPL-3.0-or-later
// The speaker on the sound card: SDL2's audio subsystem and nothing else of SDL. Opened before the
// terminal is taken over, with SDL's and the sound libraries' messages kept off the screen.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "console/host/monotonic_clock.h"

namespace korvalen::console {

class AudioSpeaker {
 public:
  // Nothing when no device opens: the game then runs silent, its timing unchanged.
  static std::unique_ptr<AudioSpeaker> Open();
  ~AudioSpeaker();
  AudioSpeaker(const AudioSpeaker&) = delete;
  AudioSpeaker& operator=(const AudioSpeaker&) = delete;

  // From monotonicNs (CLOCK_MONOTONIC) on the speaker sounds freqHz; 0 switches it off. A
  // suspended device is opened again first.
  void Set(uint32_t freqHz, int64_t monotonicNs);

  // An open device asks for a buffer every few milliseconds even in silence, which would keep the
  // processor busy through every long wait. Suspend lets the device go, but only once everything
  // set has sounded and faded out (false until then); Resume opens it again. Sounds set after a
  // Resume keep their exact lengths.
  bool Suspend();
  void Resume();
  bool Suspended() const;

  // For measurements: sees every buffer the device is handed, on the audio thread, with the clock
  // (CLOCK_MONOTONIC) at which the device asked for it. Set it before the first sound.
  using BufferTap = std::function<void(std::span<const int16_t> samples, int64_t monotonicNs)>;
  void SetBufferTap(BufferTap tap);

  struct Impl;

 private:
  explicit AudioSpeaker(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace korvalen::console
