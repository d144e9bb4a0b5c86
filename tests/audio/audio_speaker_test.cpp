// SPDX-License-Identifier: GPL-3.0-or-later
// The speaker on SDL's dummy driver, which runs a real audio thread and throws the samples away.
#include "platforms/audio/audio_speaker.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <limits>
#include <thread>

namespace korvalen::console {
namespace {

// The threads of this process: an open device runs one of its own.
int Threads() {
  int count = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    ++count;
  return count;
}

class AudioSpeakerTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
  void TearDown() override { unsetenv("SDL_AUDIODRIVER"); }

  // Asks the speaker to let go at `at` until it has (the last sound has faded out on the audio
  // thread); false if it never did.
  static bool LetGoBy(AudioSpeaker& speaker, int64_t at) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (speaker.LetGoIfIdle(at)) {
      if (std::chrono::steady_clock::now() > giveUp) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      at = std::max(at, *speaker.LetGoAtNs());
    }
    return true;
  }
};

TEST_F(AudioSpeakerTest, NothingStartsUntilASound) {
  const int before = Threads();
  AudioSpeaker speaker;
  speaker.Set(0, MonotonicNs());  // switching off a speaker that is off needs no audio
  EXPECT_FALSE(speaker.Held());
  EXPECT_EQ(speaker.LetGoAtNs(), std::nullopt);
  EXPECT_EQ(Threads(), before);

  speaker.Set(400, MonotonicNs());
  EXPECT_TRUE(speaker.Held());
  EXPECT_GT(Threads(), before);
}

TEST_F(AudioSpeakerTest, LetsGoOnlyAfterTheKeepTimeWithoutASound) {
  const int before = Threads();
  AudioSpeaker speaker;
  const int64_t start = MonotonicNs();
  speaker.Set(400, start);
  // A sound that is on is never let go, however long it lasts.
  EXPECT_EQ(speaker.LetGoAtNs(), std::nullopt);
  EXPECT_TRUE(speaker.LetGoIfIdle(start + 10 * AudioSpeaker::kKeepNs));
  EXPECT_FALSE(speaker.LetGo());

  const int64_t off = start + 110'000'000;
  speaker.Set(0, off);
  // The device alone may go soon after the sound (where opening it proved cheap); all of the
  // audio goes after the keep time.
  const int64_t deviceAt =
      speaker.CheapToOpen() ? off + LetGoRule::kDeviceKeepNs : off + AudioSpeaker::kKeepNs;
  ASSERT_EQ(speaker.LetGoAtNs(), speaker.CheapToOpen() ? deviceAt + LetGoRule::kDeviceSlackNs
                                                       : off + AudioSpeaker::kKeepNs);
  EXPECT_TRUE(speaker.LetGoIfIdle(deviceAt - 1));
  EXPECT_TRUE(speaker.DeviceOpen());
  EXPECT_TRUE(speaker.LetGoIfIdle(off + AudioSpeaker::kKeepNs - 1));
  ASSERT_TRUE(LetGoBy(speaker, off + AudioSpeaker::kKeepNs));
  EXPECT_FALSE(speaker.Held());
  EXPECT_EQ(speaker.LetGoAtNs(), std::nullopt);
  EXPECT_EQ(Threads(), before);  // the audio thread has ended

  // The next sound starts it again, and a new sound before the keep time is up keeps it.
  const int64_t again = MonotonicNs();
  speaker.Set(200, again);
  EXPECT_TRUE(speaker.Held());
  speaker.Set(0, again + 55'000'000);
  speaker.Set(200, again + AudioSpeaker::kKeepNs);
  EXPECT_TRUE(speaker.LetGoIfIdle(again + AudioSpeaker::kKeepNs + 55'000'000));
  EXPECT_TRUE(speaker.Held());
}

TEST_F(AudioSpeakerTest, LetGoNowWaitsOnlyForTheLastSoundToFade) {
  AudioSpeaker speaker;
  const int64_t now = MonotonicNs();
  speaker.Set(400, now);
  speaker.Set(0, now);
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!speaker.LetGo() && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(speaker.Held());
}

TEST_F(AudioSpeakerTest, AWaitWakesToLetGoAndOnlyAWaitWithRoomLetsGo) {
  AudioSpeaker speaker;
  constexpr int64_t kNoLimit = std::numeric_limits<int64_t>::max();
  const int64_t off = MonotonicNs();
  speaker.Set(400, off - 1'000'000);
  speaker.Set(0, off);
  const int64_t due = off + AudioSpeaker::kKeepNs;
  // Before the keep time is up: a long wait wakes when it is (or when the device alone is to go,
  // where opening it proved cheap), a shorter one keeps its own limit.
  EXPECT_EQ(
      speaker.RestDuringWait(off, kNoLimit),
      speaker.CheapToOpen() ? off + LetGoRule::kDeviceKeepNs + LetGoRule::kDeviceSlackNs : due);
  EXPECT_EQ(speaker.RestDuringWait(off, off + 50'000'000), off + 50'000'000);
  EXPECT_TRUE(speaker.Held());
  // Once due, a wait of a few milliseconds leaves the audio be: letting go could make it late.
  EXPECT_EQ(speaker.RestDuringWait(due, due + 5'000'000), due + 5'000'000);
  EXPECT_TRUE(speaker.Held());
  // A wait with room lets it go (as soon as the last sound has faded out).
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int64_t at = due;
  while (speaker.Held() && std::chrono::steady_clock::now() < giveUp) {
    speaker.RestDuringWait(at, kNoLimit);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    at += 5'000'000;
  }
  EXPECT_FALSE(speaker.Held());
  EXPECT_EQ(speaker.RestDuringWait(at, kNoLimit), kNoLimit);
}

TEST_F(AudioSpeakerTest, WhereOpeningIsCheapTheDeviceGoesSoonAfterASoundAndTheRestLater) {
  constexpr int64_t kNoLimit = std::numeric_limits<int64_t>::max();
  AudioSpeaker speaker;
  // Opened until an opening has shown the device's pace (a dummy device's first buffers come
  // 5.8 ms apart; a loaded machine may make one opening slow).
  for (int i = 0; i < 10 && !speaker.CheapToOpen(); ++i) {
    speaker.Set(400, MonotonicNs());
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    speaker.Set(0, MonotonicNs());
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    while (!speaker.LetGo()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(speaker.CheapToOpen()) << "the dummy device never took three buffers in 20 ms";

  const int64_t on = MonotonicNs();
  speaker.Set(200, on);
  const int64_t off = on + 55'000'000;
  speaker.Set(0, off);
  const int64_t deviceAt = off + LetGoRule::kDeviceKeepNs;
  // A wait that sleeps for long wakes a while after the device's moment; one that ends sooner is
  // not cut short for it.
  EXPECT_EQ(speaker.RestDuringWait(off, kNoLimit), deviceAt + LetGoRule::kDeviceSlackNs);
  EXPECT_EQ(speaker.RestDuringWait(off, off + 55'000'000), off + 55'000'000);
  EXPECT_TRUE(speaker.DeviceOpen());
  // The next tick's wait (55 ms) has room to close the device, once the click has faded out.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  int64_t at = deviceAt;
  while (speaker.DeviceOpen() && std::chrono::steady_clock::now() < giveUp) {
    speaker.RestDuringWait(at, at + 55'000'000);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    at += 5'000'000;
  }
  EXPECT_FALSE(speaker.DeviceOpen());
  EXPECT_TRUE(speaker.Held()) << "the rest of the audio stays for the keep time";
  EXPECT_EQ(speaker.LetGoAtNs(), off + AudioSpeaker::kKeepNs);
  // The rest goes only in a wait with room for a driver's thread to end.
  const int64_t due = off + AudioSpeaker::kKeepNs;
  EXPECT_EQ(speaker.RestDuringWait(due, due + 55'000'000), due + 55'000'000);
  EXPECT_TRUE(speaker.Held());
  EXPECT_EQ(speaker.RestDuringWait(due, kNoLimit), kNoLimit);
  EXPECT_FALSE(speaker.Held());

  // The next sound opens the device again.
  speaker.Set(400, MonotonicNs());
  EXPECT_TRUE(speaker.DeviceOpen());
}

TEST_F(AudioSpeakerTest, WithoutADeviceItStaysSilentAndIsNotTriedAgain) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  AudioSpeaker speaker;
  speaker.Set(400, MonotonicNs());
  EXPECT_FALSE(speaker.Held());
  // Even once a device could open, the run stays silent rather than trying at every sound.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  speaker.Set(0, MonotonicNs());
  speaker.Set(400, MonotonicNs());
  EXPECT_FALSE(speaker.Held());
  EXPECT_EQ(speaker.LetGoAtNs(), std::nullopt);
}

}  // namespace
}  // namespace korvalen::console
