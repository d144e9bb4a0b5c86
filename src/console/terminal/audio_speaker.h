// The speaker on the sound card: SDL2's audio subsystem and nothing else of SDL. Opened before the
// terminal is taken over, with SDL's and the sound libraries' messages kept off the screen.
#pragma once

#include <cstdint>
#include <memory>

namespace korvalen::console {

class AudioSpeaker {
 public:
  // Nothing when no device opens: the game then runs silent, its timing unchanged.
  static std::unique_ptr<AudioSpeaker> Open();
  ~AudioSpeaker();
  AudioSpeaker(const AudioSpeaker&) = delete;
  AudioSpeaker& operator=(const AudioSpeaker&) = delete;

  // From monotonicNs (CLOCK_MONOTONIC) on the speaker sounds freqHz; 0 switches it off.
  void Set(uint32_t freqHz, int64_t monotonicNs);

  struct Impl;

 private:
  explicit AudioSpeaker(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// CLOCK_MONOTONIC in nanoseconds.
int64_t MonotonicNs();

}  // namespace korvalen::console
