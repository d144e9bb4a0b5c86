// SPDX-License-Identifier: GPL-3.0-or-later
// When a speaker lets its audio go. An open device asks for a buffer every few milliseconds even
// in silence, and some drivers run a thread of their own that looks for new devices ten times a
// second: either would wake the process all through a long wait. So a speaker holds its audio
// only while a sound can play, and lets it go a while after the last one, in a wait with room for
// it. Pure: every speaker (SDL2 audio, a browser's WebAudio) keeps this one rule with its device.
#pragma once

#include <cstdint>
#include <optional>

namespace korvalen::console {

class LetGoRule {
 public:
  // How long the audio is kept after the last sound has ended: 32 ticks of the PC's clock. The
  // game's silences within a turn are at most 30 ticks long (a countdown clicks every 19, and its
  // first click comes 30 after the question's beep), so a turn keeps it; a wait for a key lets it
  // go.
  static constexpr int64_t kKeepNs = 1'760'000'000;
  // Letting go waits for the audio threads to end: a wait shorter than this does not do it, so it
  // never makes a pause end late.
  static constexpr int64_t kRoomNs = 20'000'000;
  // Audio that has not yet faded out when it is to be let go is looked at again this much later.
  static constexpr int64_t kLookAgainNs = 20'000'000;

  // Where opening the device again is cheap, the device alone goes much sooner: once the last
  // sound has faded out (it was rendered two buffers ahead, about 12 ms, and fades in 2 ms), so
  // that a countdown's clicks, a second apart, do not keep a device that wakes the process for
  // every buffer. What else the audio holds (SDL's audio subsystem, a driver's threads) is kept
  // for kKeepNs as before, so the next sound only opens the device.
  static constexpr int64_t kDeviceKeepNs = 20'000'000;
  // Opening is cheap when a device just opened has asked for its first three buffers within this
  // time: a tone that opens it then reaches the stream as soon as one set while it was open.
  static constexpr int64_t kCheapOpenNs = 20'000'000;
  // Ending the rest of the audio waits for a driver's threads, which may sleep 100 ms at a time
  // (SDL's ALSA driver looks for new devices so): only a wait with this much room does it.
  static constexpr int64_t kAllRoomNs = 150'000'000;

  // The speaker was set to freqHz from monotonicNs on (CLOCK_MONOTONIC), with its audio held: a
  // sound keeps the audio for as long as it is on, and the keep time starts when it is switched
  // off (0).
  void Sounded(uint32_t freqHz, int64_t monotonicNs);
  // The audio was let go: nothing is due until the next sound.
  void Released() {
    atNs_.reset();
    deviceAtNs_.reset();
  }

  // The device was opened and took tookNs to ask for its first three buffers: whether opening it
  // again is cheap, until the next opening says otherwise. Before any, it is not.
  void Opened(int64_t tookNs) { cheapToOpen_ = tookNs <= kCheapOpenNs; }
  bool CheapToOpen() const { return cheapToOpen_; }
  // When the device alone is to be closed; nothing while a sound is on, or where opening it is
  // not cheap (then it goes with the rest of the audio, at atNs).
  std::optional<int64_t> deviceAtNs() const { return cheapToOpen_ ? deviceAtNs_ : std::nullopt; }
  // A wait is not made to wake for the device alone: it goes in the first wait with room that
  // starts once it is due (in a countdown, the next tick's), and a wait wakes for it only this
  // much after its moment (one that sleeps for long, at a prompt).
  static constexpr int64_t kDeviceSlackNs = 100'000'000;
  std::optional<int64_t> deviceWakeNs() const {
    const std::optional<int64_t> at = deviceAtNs();
    return at ? std::optional<int64_t>(*at + kDeviceSlackNs) : std::nullopt;
  }
  bool DeviceDue(int64_t nowNs) const {
    const std::optional<int64_t> at = deviceAtNs();
    return at && nowNs >= *at;
  }
  void DeviceNotYetSilent(int64_t nowNs) { deviceAtNs_ = nowNs + kLookAgainNs; }
  // The device was closed, the rest of the audio kept.
  void DeviceReleased() { deviceAtNs_.reset(); }
  // Whether a wait has room to end the rest of the audio.
  static bool WaitHasRoomForAll(int64_t nowNs, int64_t untilNs) {
    return untilNs - nowNs >= kAllRoomNs;
  }
  // When the audio is to be let go; nothing while a sound is on or no audio is held.
  std::optional<int64_t> atNs() const { return atNs_; }
  // Whether letting it go is due at nowNs.
  bool Due(int64_t nowNs) const { return atNs_ && nowNs >= *atNs_; }
  // It was due, but the last sound had not yet faded out: it is looked at again a little later.
  void NotYetSilent(int64_t nowNs) { atNs_ = nowNs + kLookAgainNs; }

  // Whether a wait from nowNs until untilNs (INT64_MAX for no limit) has room to let the audio go.
  static bool WaitHasRoom(int64_t nowNs, int64_t untilNs) { return untilNs - nowNs >= kRoomNs; }
  // When that wait must wake at the latest, so that audio to be let go at letGoAtNs goes in time.
  // One that is due already goes at the next wait with room.
  static int64_t WakeFor(int64_t nowNs, int64_t untilNs, std::optional<int64_t> letGoAtNs);

 private:
  std::optional<int64_t> atNs_;
  std::optional<int64_t> deviceAtNs_;
  bool cheapToOpen_ = false;
};

}  // namespace korvalen::console
