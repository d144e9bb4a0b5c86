// SPDX-License-Identifier: GPL-3.0-or-later
#include "platforms/audio/audio_speaker.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <span>

#include "platforms/audio/sdl_quiet.h"
#include "platforms/speaker/square_wave.h"

namespace korvalen::console {

namespace {
constexpr int kRateHz = 44100;
// 256 samples: about 5.8 ms a buffer. A change is rendered two buffers ahead of the clock, so a
// tone reaches the stream 11.6 ms after it was set. (SDL 2.26 overruns its own buffer with sizes
// that are not a power of two.)
constexpr int kBufferSamples = 256;
}  // namespace

struct AudioSpeaker::Impl {
  bool subsystem = false;        // SDL's audio subsystem started
  SDL_AudioDeviceID device = 0;  // 0 while the device is closed
  bool failed = false;           // no device opened: silent for the rest of the run
  LetGoRule letGo;
  std::unique_ptr<SpeakerTimeline> timeline;
  BufferTap tap;
  // How soon a device just opened asks for its first buffers: the audio thread notes the time of
  // its third, the game's thread hands it to the rule.
  int64_t openedNs = 0;
  int buffersSinceOpen = 0;  // the audio thread's
  std::atomic<int64_t> paceNs{-1};

  static void Callback(void* user, Uint8* stream, int len) {
    auto* self = static_cast<Impl*>(user);
    std::span<int16_t> out(reinterpret_cast<int16_t*>(stream),
                           static_cast<size_t>(len) / sizeof(int16_t));
    const int64_t now = MonotonicNs();
    self->timeline->Render(out, now);
    if (self->tap) self->tap(out, now);
    if (self->buffersSinceOpen < 3 && ++self->buffersSinceOpen == 3) {
      self->paceNs.store(now - self->openedNs, std::memory_order_release);
    }
  }

  // Starts SDL's audio subsystem if it rests and opens the default device; false (and nothing
  // held) when either fails.
  bool Start() {
    QuietStderr quiet;
    if (!subsystem) {
      // A terminal program reads its signals itself; SDL's handlers would turn them into events.
      SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
      SilenceSdlLog();
      if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
      subsystem = true;
    }
    SDL_AudioSpec want{};
    want.freq = kRateHz;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kBufferSamples;
    want.callback = &Impl::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    openedNs = MonotonicNs();
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (device == 0) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      subsystem = false;
      return false;
    }
    // The device starts paused, so the callback cannot run before its timeline is there. Rendering
    // ahead by two of the device's buffers lets every change land on its exact sample.
    timeline = std::make_unique<SpeakerTimeline>(kRateHz, 2 * std::max<int>(have.samples, 1));
    buffersSinceOpen = 0;
    SDL_PauseAudioDevice(device, 0);
    return true;
  }

  // Closes the device (waiting for its audio thread to end); the subsystem stays.
  void CloseDevice() {
    if (device == 0) return;
    QuietStderr quiet;
    SDL_CloseAudioDevice(device);
    device = 0;
    letGo.DeviceReleased();
  }

  // Closes the device and ends the subsystem, with every thread of theirs.
  void Stop() {
    CloseDevice();
    if (!subsystem) return;
    QuietStderr quiet;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);  // and the driver's own threads
    subsystem = false;
    letGo.Released();
  }

  // Everything set has sounded and faded out (a closed device has nothing left).
  bool Silent() {
    if (device == 0) return true;
    SDL_LockAudioDevice(device);
    const bool silent = timeline->Silent();
    SDL_UnlockAudioDevice(device);
    return silent;
  }

  // What the last opening showed of the device's pace, for the rule.
  void TakePace() {
    const int64_t pace = paceNs.exchange(-1, std::memory_order_acquire);
    if (pace >= 0) letGo.Opened(pace);
  }

  // Lets go what is due at nowNs: the device when closeDevice, the rest too when all. True while
  // anything is still held.
  bool LetGoDue(int64_t nowNs, bool closeDevice, bool all) {
    TakePace();
    if (closeDevice && device != 0 && letGo.DeviceDue(nowNs)) {
      if (Silent()) {
        CloseDevice();
      } else {
        letGo.DeviceNotYetSilent(nowNs);  // still fading out (it never takes this long)
      }
    }
    if (all && subsystem && letGo.Due(nowNs)) {
      if (Silent()) {
        Stop();
      } else {
        letGo.NotYetSilent(nowNs);
      }
    }
    return subsystem;
  }
};

AudioSpeaker::AudioSpeaker() : impl_(std::make_unique<Impl>()) {}

AudioSpeaker::~AudioSpeaker() {
  impl_->Stop();
}

void AudioSpeaker::Set(uint32_t freqHz, int64_t monotonicNs) {
  Impl& a = *impl_;
  if (a.failed) return;
  a.TakePace();
  if (a.device == 0) {
    // Nothing sounds while the device is closed, so switching off needs none.
    if (freqHz == 0) return;
    if (!a.Start()) {
      a.failed = true;
      return;
    }
  }
  SDL_LockAudioDevice(a.device);
  a.timeline->Schedule(freqHz, monotonicNs);
  SDL_UnlockAudioDevice(a.device);
  a.letGo.Sounded(freqHz, monotonicNs);
}

std::optional<int64_t> AudioSpeaker::LetGoAtNs() const {
  const Impl& a = *impl_;
  if (!a.subsystem) return std::nullopt;
  const std::optional<int64_t> all = a.letGo.atNs();
  const std::optional<int64_t> device = a.device != 0 ? a.letGo.deviceWakeNs() : std::nullopt;
  return device && (!all || *device < *all) ? device : all;
}

bool AudioSpeaker::LetGoIfIdle(int64_t nowNs) {
  return impl_->LetGoDue(nowNs, true, true);
}

void AudioSpeaker::RestFor(int64_t nowNs, int64_t untilNs) {
  impl_->LetGoDue(nowNs, LetGoRule::WaitHasRoom(nowNs, untilNs),
                  LetGoRule::WaitHasRoomForAll(nowNs, untilNs));
}

bool AudioSpeaker::LetGo() {
  Impl& a = *impl_;
  if (!a.subsystem) return true;
  if (!a.Silent()) return false;
  a.Stop();
  return true;
}

bool AudioSpeaker::Held() const {
  return impl_->subsystem;
}

bool AudioSpeaker::DeviceOpen() const {
  return impl_->device != 0;
}

bool AudioSpeaker::CheapToOpen() const {
  return impl_->letGo.CheapToOpen();
}

void AudioSpeaker::SetBufferTap(BufferTap tap) {
  if (impl_->device != 0) SDL_LockAudioDevice(impl_->device);
  impl_->tap = std::move(tap);
  if (impl_->device != 0) SDL_UnlockAudioDevice(impl_->device);
}

}  // namespace korvalen::console
