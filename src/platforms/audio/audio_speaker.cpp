// SPDX-License-Identifier: GPL-3.0-or-later
#include "platforms/audio/audio_speaker.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <span>

#include "platforms/speaker/square_wave.h"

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
  SDL_AudioDeviceID device = 0;  // 0 while the audio rests
  bool failed = false;           // no device opened: silent for the rest of the run
  LetGoRule letGo;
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

  // Starts SDL's audio subsystem and opens the default device; false (and nothing held) when
  // either fails.
  bool Start() {
    QuietStderr quiet;
    // A terminal program reads its signals itself; SDL's handlers would turn them into events.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_LogSetOutputFunction(NoLog, nullptr);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{};
    want.freq = kRateHz;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kBufferSamples;
    want.callback = &Impl::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (device == 0) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    // The device starts paused, so the callback cannot run before its timeline is there. Rendering
    // ahead by two of the device's buffers lets every change land on its exact sample.
    timeline = std::make_unique<SpeakerTimeline>(kRateHz, 2 * std::max<int>(have.samples, 1));
    SDL_PauseAudioDevice(device, 0);
    return true;
  }

  // Closes the device and ends the subsystem, with every thread of theirs.
  void Stop() {
    if (device == 0) return;
    QuietStderr quiet;
    SDL_CloseAudioDevice(device);  // waits for the audio thread to end
    device = 0;
    letGo.Released();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);  // and the driver's own threads
  }

  // Everything set has sounded and faded out.
  bool Silent() {
    SDL_LockAudioDevice(device);
    const bool silent = timeline->Silent();
    SDL_UnlockAudioDevice(device);
    return silent;
  }
};

AudioSpeaker::AudioSpeaker() : impl_(std::make_unique<Impl>()) {}

AudioSpeaker::~AudioSpeaker() {
  impl_->Stop();
}

void AudioSpeaker::Set(uint32_t freqHz, int64_t monotonicNs) {
  Impl& a = *impl_;
  if (a.failed) return;
  if (a.device == 0) {
    // Nothing sounds while the audio rests, so switching off needs none.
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
  return impl_->device != 0 ? impl_->letGo.atNs() : std::nullopt;
}

bool AudioSpeaker::LetGoIfIdle(int64_t nowNs) {
  Impl& a = *impl_;
  if (a.device == 0) return false;
  if (!a.letGo.Due(nowNs)) return true;
  if (!a.Silent()) {
    // Still fading out (it never takes this long): look again soon.
    a.letGo.NotYetSilent(nowNs);
    return true;
  }
  a.Stop();
  return false;
}

bool AudioSpeaker::LetGo() {
  Impl& a = *impl_;
  if (a.device == 0) return true;
  if (!a.Silent()) return false;
  a.Stop();
  return true;
}

bool AudioSpeaker::Held() const {
  return impl_->device != 0;
}

void AudioSpeaker::SetBufferTap(BufferTap tap) {
  if (impl_->device != 0) SDL_LockAudioDevice(impl_->device);
  impl_->tap = std::move(tap);
  if (impl_->device != 0) SDL_UnlockAudioDevice(impl_->device);
}

}  // namespace korvalen::console
