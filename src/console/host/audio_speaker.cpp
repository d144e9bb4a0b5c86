// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/host/audio_speaker.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <span>

#include "console/host/square_wave.h"

namespace korvalen::console {

namespace {
constexpr int kRateHz = 44100;
// 256 samples: about 5.8 ms a buffer. A change is rendered two buffers ahead of the clock, so a
// tone reaches the stream 11.6 ms after it was set. (SDL 2.26 overruns its own buffer with sizes
// that are not a power of two.)
constexpr int kBufferSamples = 256;

// While alive, whatever SDL and the sound libraries below it print to stderr goes nowhere.
class QuietStderr {
 public:
  QuietStderr() {
    saved_ = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStderr() {
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      close(saved_);
    }
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

void NoLog(void*, int, SDL_LogPriority, const char*) {}
}  // namespace

struct AudioSpeaker::Impl {
  SDL_AudioDeviceID device = 0;  // 0 while suspended, or when the device would not open again
  bool suspended = false;
  std::unique_ptr<SpeakerTimeline> timeline;
  BufferTap tap;

  static void Callback(void* user, Uint8* stream, int len) {
    auto* self = static_cast<Impl*>(user);
    std::span<int16_t> out(reinterpret_cast<int16_t*>(stream),
                           static_cast<size_t>(len) / sizeof(int16_t));
    const int64_t now = MonotonicNs();
    self->timeline->Render(out, now);
    if (self->tap) self->tap(out, now);
  }

  // Opens the default device and starts it; false when it does not open.
  bool OpenDevice() {
    QuietStderr quiet;
    SDL_AudioSpec want{};
    want.freq = kRateHz;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kBufferSamples;
    want.callback = &Impl::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (device == 0) return false;
    // The device starts paused, so the callback cannot run before its timeline is there. Rendering
    // ahead by two of the device's buffers lets every change land on its exact sample.
    timeline = std::make_unique<SpeakerTimeline>(kRateHz, 2 * std::max<int>(have.samples, 1));
    SDL_PauseAudioDevice(device, 0);
    return true;
  }

  void CloseDevice() {
    if (device == 0) return;
    QuietStderr quiet;
    SDL_CloseAudioDevice(device);  // waits for the audio thread to end
    device = 0;
  }
};

AudioSpeaker::AudioSpeaker(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::unique_ptr<AudioSpeaker> AudioSpeaker::Open() {
  {
    QuietStderr quiet;
    // A terminal program reads its signals itself; SDL's handlers would turn them into events.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_LogSetOutputFunction(NoLog, nullptr);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  if (!impl->OpenDevice()) {
    QuietStderr quiet;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SDL_Quit();
    return nullptr;
  }
  return std::unique_ptr<AudioSpeaker>(new AudioSpeaker(std::move(impl)));
}

AudioSpeaker::~AudioSpeaker() {
  impl_->CloseDevice();
  QuietStderr quiet;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  SDL_Quit();
}

void AudioSpeaker::Set(uint32_t freqHz, int64_t monotonicNs) {
  if (impl_->suspended) {
    // Nothing sounds while suspended, so switching off needs no device.
    if (freqHz == 0) return;
    Resume();
  }
  if (impl_->device == 0) return;
  SDL_LockAudioDevice(impl_->device);
  impl_->timeline->Schedule(freqHz, monotonicNs);
  SDL_UnlockAudioDevice(impl_->device);
}

bool AudioSpeaker::Suspend() {
  if (impl_->suspended) return true;
  if (impl_->device == 0) return false;
  SDL_LockAudioDevice(impl_->device);
  const bool silent = impl_->timeline->Silent();
  SDL_UnlockAudioDevice(impl_->device);
  if (!silent) return false;
  impl_->CloseDevice();
  impl_->suspended = true;
  return true;
}

void AudioSpeaker::Resume() {
  if (!impl_->suspended) return;
  impl_->suspended = false;
  // A device that has gone away leaves the game silent, as one that never opened does.
  impl_->OpenDevice();
}

bool AudioSpeaker::Suspended() const {
  return impl_->suspended;
}

void AudioSpeaker::SetBufferTap(BufferTap tap) {
  if (impl_->device != 0) SDL_LockAudioDevice(impl_->device);
  impl_->tap = std::move(tap);
  if (impl_->device != 0) SDL_UnlockAudioDevice(impl_->device);
}

}  // namespace korvalen::console
