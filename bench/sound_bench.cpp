// SPDX-License-Identifier: GPL-3.0-or-later
// The delay from a tone's start to its first samples in the audio stream, measured on the game's
// own speaker (AudioSpeaker of platforms/audio) on SDL's disk driver, which takes buffers in real
// time as a sound card does and writes them to a file, or on its dummy driver, which takes them in
// real time and throws them away. (These machines have no sound card.)
//
// A tone starts when the game sets the speaker (at clock time T). The buffer that holds its first
// sample is handed to the device at clock time t, with the sample at offset k: the sample is in
// the stream for time t + k / rate, and the delay is that minus T.
//
// A countdown with the sound on is played through the speaker too: a click (200 Hz for one tick)
// every 19 ticks, the wait between ticks as the platforms wait (RestDuringWait). Its wake-ups are
// counted in all the process's threads, those that ended meanwhile included (getrusage), and each
// click's delay from its tick to its first samples as above.
//
//   bench_sound [tones] [disk|dummy]
//   bench_sound countdown [seconds] [disk|dummy]
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "figures.h"
#include "platforms/audio/audio_speaker.h"

namespace korvalen::bench {
namespace {

namespace fs = std::filesystem;
using console::AudioSpeaker;
using console::MonotonicNs;

constexpr int kRateHz = 44100;
constexpr double kGoalMs = 25.0;
const std::string kGoal = "<= 25 ms";
// One tick of the PC's clock, and the countdown's second of 19 of them.
constexpr int64_t kTickNs = 54'925'493;
constexpr int kTicksPerSecond = 19;
constexpr double kWakeupsGoal = 60;
// Two ticks, as the game's prompt beep; then silence long enough for the tone to fade out.
constexpr int64_t kToneNs = 110'000'000;
constexpr int64_t kSilenceNs = 60'000'000;
constexpr int kTonesAfterWait = 10;

struct Buffer {
  int64_t askedNs = 0;  // when the device asked for it
  int onset = -1;       // the first sample at which a tone starts after silence, or -1
  int samples = 0;
};

void SleepNs(int64_t ns) {
  timespec ts{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
  nanosleep(&ts, nullptr);
}

// The samples at which a tone starts after silence, in the raw file the disk driver wrote.
int CountOnsets(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  int16_t previous = 0;
  int16_t sample = 0;
  int onsets = 0;
  while (in.read(reinterpret_cast<char*>(&sample), sizeof sample)) {
    if (previous == 0 && sample != 0) ++onsets;
    previous = sample;
  }
  return onsets;
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5)];
}

int Measure(int tones, const std::string& driver) {
  char pattern[] = "/tmp/korvalen-sound-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const fs::path file = fs::path(pattern) / "stream.raw";
  const bool disk = driver == "disk";
  setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  const std::string on = driver + " driver";

  std::vector<Buffer> buffers(200'000);
  std::atomic<size_t> count{0};
  int16_t last = 0;  // the audio thread's own
  auto speaker = std::make_unique<AudioSpeaker>();
  speaker->SetBufferTap([&](std::span<const int16_t> samples, int64_t askedNs) {
    const size_t i = count.load(std::memory_order_relaxed);
    if (i >= buffers.size()) return;
    Buffer& b = buffers[i];
    b.askedNs = askedNs;
    b.samples = static_cast<int>(samples.size());
    b.onset = -1;
    for (size_t k = 0; k < samples.size(); ++k) {
      if (last == 0 && samples[k] != 0 && b.onset < 0) b.onset = static_cast<int>(k);
      last = samples[k];
    }
    count.store(i + 1, std::memory_order_release);
  });

  // Tones at every phase of the device's buffers.
  std::mt19937 random(12345);
  std::uniform_int_distribution<int64_t> gap(0, 20'000'000);
  // The first tone starts the audio; then the device settles into its pace.
  const int64_t first = MonotonicNs();
  speaker->Set(400, first);
  speaker->Set(0, first);  // at the same moment: no sample sounds
  if (!speaker->Held()) {
    Figure("Sound: tone start to its first samples in the stream (" + on + ")", "no device", kGoal,
           "MISSED");
    return 1;
  }
  SleepNs(200'000'000);
  auto tone = [&](int64_t start) {
    speaker->Set(400, start);
    SleepNs(kToneNs);
    speaker->Set(0, MonotonicNs());
    SleepNs(kSilenceNs);
  };
  std::vector<int64_t> starts;
  for (int i = 0; i < tones; ++i) {
    SleepNs(gap(random));
    starts.push_back(MonotonicNs());
    tone(starts.back());
  }
  SleepNs(100'000'000);
  const size_t steady = count.load(std::memory_order_acquire);
  const int bufferSamples = steady > 0 ? buffers[steady / 2].samples : 0;
  // The disk driver has written the stream so far; it starts a new file when the device opens
  // again.
  const int onsetsInFile = disk ? CountOnsets(file) : tones;

  // The first tone after a pause: the audio was let go, and the tone starts it again.
  std::vector<int64_t> afterPause;
  std::vector<double> starting;
  for (int i = 0; i < kTonesAfterWait; ++i) {
    while (!speaker->LetGo()) SleepNs(5'000'000);
    SleepNs(100'000'000 + gap(random));
    afterPause.push_back(MonotonicNs());
    speaker->Set(400, afterPause.back());
    starting.push_back(static_cast<double>(MonotonicNs() - afterPause.back()) / 1e6);
    SleepNs(kToneNs);
    speaker->Set(0, MonotonicNs());
    SleepNs(kSilenceNs);
  }
  SleepNs(100'000'000);
  speaker->SetBufferTap(nullptr);
  const size_t n = count.load(std::memory_order_acquire);
  speaker.reset();
  fs::remove_all(pattern);

  // Each tone's delay: where its first sample stands in the stream, after its start.
  auto delaysOf = [&](const std::vector<int64_t>& tonesStarted, size_t from,
                      std::vector<double>* handed) {
    std::vector<double> delays;
    size_t at = from;
    for (const int64_t start : tonesStarted) {
      while (at < n && (buffers[at].askedNs < start || buffers[at].onset < 0)) ++at;
      if (at == n) break;
      const Buffer& b = buffers[at];
      delays.push_back(
          (static_cast<double>(b.askedNs - start) + static_cast<double>(b.onset) * 1e9 / kRateHz) /
          1e6);
      if (handed) handed->push_back(static_cast<double>(b.askedNs - start) / 1e6);
      ++at;
    }
    return delays;
  };
  std::vector<double> handed;
  const std::vector<double> delays = delaysOf(starts, 0, &handed);
  const std::vector<double> delaysAfterWait = delaysOf(afterPause, steady, nullptr);
  if (delays.size() != starts.size() || onsetsInFile != tones ||
      delaysAfterWait.size() != afterPause.size()) {
    std::fprintf(stderr,
                 "bench_sound: %zu of %d tones found in the buffers, %d in the file; %zu of %d "
                 "after a wait\n",
                 delays.size(), tones, onsetsInFile, delaysAfterWait.size(), kTonesAfterWait);
    Figure("Sound: tone start to its first samples in the stream (" + on + ")", "failed", kGoal,
           "MISSED");
    return 1;
  }
  const double median = Percentile(delays, 0.5);
  const double worst = Percentile(delays, 1.0);
  const double worstAfterWait = Percentile(delaysAfterWait, 1.0);
  const std::string noCard = ", " + on + "; no sound card here";
  Figure("Sound: tone start to its first samples in the stream (median of " +
             std::to_string(tones) + noCard + ")",
         Format("%.1f ms", median), kGoal, Verdict(median <= kGoalMs),
         "device buffer " + std::to_string(bufferSamples) + " samples (" +
             Format("%.1f ms", bufferSamples * 1000.0 / kRateHz) + ")");
  Figure("Sound: the same, worst tone (" + on + ")", Format("%.1f ms", worst), kGoal,
         Verdict(worst <= kGoalMs),
         "handed to the device after " + Format("%.1f", Percentile(handed, 0.0)) + "-" +
             Format("%.1f ms", Percentile(handed, 1.0)));
  Figure("Sound: first tone after a pause, audio started again (worst of " +
             std::to_string(kTonesAfterWait) + noCard + ")",
         Format("%.1f ms", worstAfterWait), kGoal, Verdict(worstAfterWait <= kGoalMs),
         "starting it took " + Format("%.2f ms", Percentile(starting, 0.5)) + " (median), " +
             Format("%.2f ms", Percentile(starting, 1.0)) + " (worst)");
  return 0;
}

// Sleeps until the monotonic clock reads atNs.
void SleepUntilNs(int64_t atNs) {
  timespec ts{static_cast<time_t>(atNs / 1'000'000'000), static_cast<long>(atNs % 1'000'000'000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
  }
}

struct Use {
  int64_t wakeups = 0;  // voluntary context switches: every sleep ends in one wake-up
  int64_t cpuNs = 0;
};
Use UseOf(int who) {
  rusage r{};
  getrusage(who, &r);
  auto ns = [](const timeval& t) { return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_usec * 1000; };
  return {r.ru_nvcsw, ns(r.ru_utime) + ns(r.ru_stime)};
}

int Countdown(double seconds, const std::string& driver) {
  char pattern[] = "/tmp/korvalen-sound-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
  setenv("SDL_DISKAUDIOFILE", (fs::path(pattern) / "stream.raw").c_str(), 1);
  const std::string on = driver + " driver";

  std::vector<Buffer> buffers(200'000);
  std::atomic<size_t> count{0};
  std::atomic<int> opened{0};
  int16_t last = 0;  // the audio thread's own
  int64_t lastAskedNs = 0;
  auto speaker = std::make_unique<AudioSpeaker>();
  speaker->SetBufferTap([&](std::span<const int16_t> samples, int64_t askedNs) {
    // A buffer asked for long after the last one comes from a device opened again.
    if (askedNs - lastAskedNs > 50'000'000) opened.fetch_add(1, std::memory_order_relaxed);
    lastAskedNs = askedNs;
    const size_t i = count.load(std::memory_order_relaxed);
    if (i >= buffers.size()) return;
    Buffer& b = buffers[i];
    b.askedNs = askedNs;
    b.samples = static_cast<int>(samples.size());
    b.onset = -1;
    for (size_t k = 0; k < samples.size(); ++k) {
      if (last == 0 && samples[k] != 0 && b.onset < 0) b.onset = static_cast<int>(k);
      last = samples[k];
    }
    count.store(i + 1, std::memory_order_release);
  });

  // One countdown second to begin with (the first click starts the audio), then the measured
  // seconds.
  const int measuredTicks = static_cast<int>(seconds) * kTicksPerSecond;
  const int64_t start = MonotonicNs() + kTickNs;
  std::vector<int64_t> clicks;
  Use allBefore, gameBefore;
  int openedBefore = 0;
  for (int tick = 0; tick <= kTicksPerSecond + measuredTicks; ++tick) {
    const int64_t at = start + int64_t{tick} * kTickNs;
    for (int64_t now = MonotonicNs(); now < at; now = MonotonicNs())
      SleepUntilNs(speaker->RestDuringWait(now, at));
    if (tick == kTicksPerSecond) {
      allBefore = UseOf(RUSAGE_SELF);
      gameBefore = UseOf(RUSAGE_THREAD);
      openedBefore = opened.load();
    }
    if (tick == kTicksPerSecond + measuredTicks) break;
    if (tick % kTicksPerSecond == 0) {
      speaker->Set(200, at);
      if (tick >= kTicksPerSecond) clicks.push_back(at);
    } else if (tick % kTicksPerSecond == 1) {
      speaker->Set(0, at);
    }
  }
  const Use all = UseOf(RUSAGE_SELF);
  const Use game = UseOf(RUSAGE_THREAD);
  const int openings = opened.load() - openedBefore;
  SleepNs(100'000'000);
  speaker->SetBufferTap(nullptr);
  const size_t n = count.load(std::memory_order_acquire);
  speaker.reset();
  fs::remove_all(pattern);

  std::vector<double> delays;
  size_t at = 0;
  for (const int64_t click : clicks) {
    while (at < n && (buffers[at].askedNs < click || buffers[at].onset < 0)) ++at;
    if (at == n) break;
    delays.push_back((static_cast<double>(buffers[at].askedNs - click) +
                      static_cast<double>(buffers[at].onset) * 1e9 / kRateHz) /
                     1e6);
    ++at;
  }
  const double span = static_cast<double>(measuredTicks) * static_cast<double>(kTickNs) / 1e9;
  const double allPerSecond = static_cast<double>(all.wakeups - allBefore.wakeups) / span;
  const double gamePerSecond = static_cast<double>(game.wakeups - gameBefore.wakeups) / span;
  const double cpu = 100.0 * static_cast<double>(all.cpuNs - allBefore.cpuNs) / 1e9 / span;
  const std::string of = " (" + Format("%.0f s", span) + ", " + on + ")";
  Figure(
      std::string("Sound: countdown, wake-ups a second in all threads, the speaker and a thread ") +
          "waiting tick by tick" + of,
      Format("%.1f/s", allPerSecond), "<= 60/s", Verdict(allPerSecond <= kWakeupsGoal),
      Format("the waiting thread %.1f/s", gamePerSecond) +
          Format(", the audio %.1f/s", allPerSecond - gamePerSecond) + "; the device opened " +
          std::to_string(openings) + " times; CPU " + Format("%.3f %% of a core", cpu));
  if (delays.size() != clicks.size()) {
    std::fprintf(stderr, "bench_sound countdown: %zu of %zu clicks found in the buffers\n",
                 delays.size(), clicks.size());
    Figure("Sound: countdown clicks, tick to first samples" + of, "failed", kGoal, "MISSED");
    return 1;
  }
  const double worst = Percentile(delays, 1.0);
  Figure("Sound: countdown clicks, tick to first samples (worst of " +
             std::to_string(delays.size()) + ", " + Format("%.0f s", span) + ", " + on + ")",
         Format("%.1f ms", worst), kGoal, Verdict(worst <= kGoalMs),
         "median " + Format("%.1f ms", Percentile(delays, 0.5)));
  return 0;
}

}  // namespace
}  // namespace korvalen::bench

int main(int argc, char** argv) {
  const std::string first = argc > 1 ? argv[1] : "";
  if (first == "countdown") {
    return korvalen::bench::Countdown(argc > 2 ? std::atof(argv[2]) : 10,
                                      argc > 3 ? argv[3] : "dummy");
  }
  return korvalen::bench::Measure(argc > 1 ? std::atoi(argv[1]) : 40, argc > 2 ? argv[2] : "disk");
}
