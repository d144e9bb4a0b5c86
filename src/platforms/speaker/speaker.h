// SPDX-License-Identifier: GPL-3.0-or-later
// The PC's speaker below the seam, as every platform takes it: a square wave at a frequency from
// a moment on, on whatever sound the machine has (SDL2 audio natively, platforms/audio/). The
// program makes its speaker and hands it to the platform, which owns it from then on; a platform
// given none is silent, its timing unchanged. Holding the audio only while a sound can play
// follows one rule (let_go.h).
#pragma once

#include <cstdint>
#include <optional>

#include "platforms/speaker/let_go.h"

namespace korvalen::console {

class Speaker {
 public:
  // How long the audio is kept after the last sound has ended (LetGoRule::kKeepNs).
  static constexpr int64_t kKeepNs = LetGoRule::kKeepNs;

  virtual ~Speaker() = default;

  // From monotonicNs (CLOCK_MONOTONIC) on the speaker sounds freqHz; 0 switches it off. A sound
  // while the audio rests starts it again first. A speaker with no sound to give stays silent
  // for the rest of the run; timing is unchanged.
  virtual void Set(uint32_t freqHz, int64_t monotonicNs) = 0;
  // When the audio is to be let go (CLOCK_MONOTONIC); nothing while no audio is held or a sound
  // is on.
  virtual std::optional<int64_t> LetGoAtNs() const = 0;
  // Lets the audio go when nowNs has reached LetGoAtNs and everything set has sounded and faded
  // out (if not, it looks again a little later). True while the audio is still held.
  virtual bool LetGoIfIdle(int64_t nowNs) = 0;
  // Lets it go now, however recent the last sound, once everything set has faded out (false until
  // then): for a while in which the game cannot sound, such as another program running.
  virtual bool LetGo() = 0;
  // Whether the audio is held.
  virtual bool Held() const = 0;

  // In a wait from nowNs until untilNs: lets go what is due and what the wait has room for.
  // Letting go takes time (the audio threads end), which must never make a pause end late. By
  // default that is LetGoIfIdle in a wait with LetGoRule::kRoomNs of room; a speaker whose audio
  // goes in steps (the device first, the rest later) says which step fits.
  virtual void RestFor(int64_t nowNs, int64_t untilNs) {
    if (LetGoRule::WaitHasRoom(nowNs, untilNs)) LetGoIfIdle(nowNs);
  }

  // For a wait that would otherwise sleep until untilNs (CLOCK_MONOTONIC; INT64_MAX for no limit),
  // the way every platform waits: lets the audio go when that is due and the wait has room for it
  // (RestFor), and returns when the wait must wake at the latest, so that the audio goes in time.
  int64_t RestDuringWait(int64_t nowNs, int64_t untilNs);
};

}  // namespace korvalen::console
