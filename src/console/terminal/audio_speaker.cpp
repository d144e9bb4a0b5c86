#include "console/terminal/audio_speaker.h"

#include <SDL.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <span>

#include "console/terminal/square_wave.h"

namespace korvalen::console {

int64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

namespace {
constexpr int kRateHz = 44100;
// 512 samples: about 11.6 ms a buffer. (SDL 2.26 overruns its own buffer with sizes that are not
// a power of two.)
constexpr int kBufferSamples = 512;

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
  SDL_AudioDeviceID device = 0;
  std::unique_ptr<SpeakerTimeline> timeline;

  static void Callback(void* user, Uint8* stream, int len) {
    auto* self = static_cast<Impl*>(user);
    std::span<int16_t> out(reinterpret_cast<int16_t*>(stream),
                           static_cast<size_t>(len) / sizeof(int16_t));
    self->timeline->Render(out, MonotonicNs());
  }
};

AudioSpeaker::AudioSpeaker(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::unique_ptr<AudioSpeaker> AudioSpeaker::Open() {
  QuietStderr quiet;
  // A terminal program reads its signals itself; SDL's handlers would turn them into events.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_LogSetOutputFunction(NoLog, nullptr);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
  auto impl = std::make_unique<Impl>();
  SDL_AudioSpec want{};
  want.freq = kRateHz;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kBufferSamples;
  want.callback = &Impl::Callback;
  want.userdata = impl.get();
  SDL_AudioSpec have{};
  impl->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (impl->device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SDL_Quit();
    return nullptr;
  }
  // The device starts paused, so the callback cannot run before its timeline is there. Rendering
  // ahead by two of the device's buffers lets every change land on its exact sample.
  impl->timeline = std::make_unique<SpeakerTimeline>(kRateHz, 2 * std::max<int>(have.samples, 1));
  SDL_PauseAudioDevice(impl->device, 0);
  return std::unique_ptr<AudioSpeaker>(new AudioSpeaker(std::move(impl)));
}

AudioSpeaker::~AudioSpeaker() {
  QuietStderr quiet;
  SDL_CloseAudioDevice(impl_->device);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  SDL_Quit();
}

void AudioSpeaker::Set(uint32_t freqHz, int64_t monotonicNs) {
  SDL_LockAudioDevice(impl_->device);
  impl_->timeline->Schedule(freqHz, monotonicNs);
  SDL_UnlockAudioDevice(impl_->device);
}

}  // namespace korvalen::console
