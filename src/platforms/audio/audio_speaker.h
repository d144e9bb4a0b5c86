// SPDX-License-Identifier: GPL-3.0-or-later
// The speaker on the sound card: SDL2's audio subsystem and nothing else of SDL, held only while a
// sound can play. SDL's and the sound libraries' messages are kept off the screen.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "platforms/clock/monotonic_clock.h"

namespace korvalen::console {

class AudioSpeaker {
 public:
  // How long the audio is kept after the last sound has ended: 32 ticks of the PC's clock. The
  // game's silences within a turn are at most 30 ticks long (a countdown clicks every 19, and its
  // first click comes 30 after the question's beep), so a turn keeps it; a wait for a key lets it
  // go.
  static constexpr int64_t kKeepNs = 1'760'000'000;

  // Touches no audio yet: SDL's audio subsystem and the device start with the first sound, so a
  // game that never sounds (the sound off) never starts them.
  AudioSpeaker();
  ~AudioSpeaker();
  AudioSpeaker(const AudioSpeaker&) = delete;
  AudioSpeaker& operator=(const AudioSpeaker&) = delete;

  // From monotonicNs (CLOCK_MONOTONIC) on the speaker sounds freqHz; 0 switches it off. A sound
  // while the audio rests starts it again first (a millisecond or so). When no device opens, the
  // speaker stays silent for the rest of the run and is not tried again; timing is unchanged.
  void Set(uint32_t freqHz, int64_t monotonicNs);

  // An open device asks for a buffer every few milliseconds even in silence, and some drivers run
  // a thread of their own that looks for new devices ten times a second: either would wake the
  // process all through a long wait. So the audio is let go once kKeepNs have passed since the
  // last sound ended. LetGoAtNs says when that is (CLOCK_MONOTONIC); nothing while no audio is held
  // or a sound is on. Letting go waits for the audio threads to end: a few milliseconds.
  std::optional<int64_t> LetGoAtNs() const;
  // Lets the audio go when nowNs has reached LetGoAtNs and everything set has sounded and faded
  // out (if not, it looks again a little later). True while the audio is still held.
  bool LetGoIfIdle(int64_t nowNs);
  // Lets it go now, however recent the last sound, once everything set has faded out (false until
  // then): for a while in which the game cannot sound, such as another program running.
  bool LetGo();
  // For a wait that would otherwise sleep until untilNs (CLOCK_MONOTONIC; INT64_MAX for no limit),
  // the way every platform waits: lets the audio go when that is due and the wait has room for it
  // (letting go takes a few milliseconds, which must never make a pause end late), and returns
  // when the wait must wake at the latest, so that the audio goes in time.
  int64_t RestDuringWait(int64_t nowNs, int64_t untilNs);
  // Whether the audio runs: SDL's audio subsystem started and a device open.
  bool Held() const;

  // For measurements: sees every buffer the device is handed, on the audio thread, with the clock
  // (CLOCK_MONOTONIC) at which the device asked for it.
  using BufferTap = std::function<void(std::span<const int16_t> samples, int64_t monotonicNs)>;
  void SetBufferTap(BufferTap tap);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace korvalen::console
