// SPDX-License-Identifier: GPL-3.0-or-later
// The rule every speaker lets its audio go by, on a speaker of the test's own: no device.
#include "platforms/speaker/let_go.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

#include "platforms/speaker/speaker.h"

namespace korvalen::console {
namespace {

constexpr int64_t kMs = 1'000'000;
constexpr int64_t kNoLimit = std::numeric_limits<int64_t>::max();

TEST(LetGoRule, TheKeepTimeStartsWhenTheLastSoundEnds) {
  LetGoRule rule;
  EXPECT_EQ(rule.atNs(), std::nullopt);
  rule.Sounded(440, 1000 * kMs);
  EXPECT_EQ(rule.atNs(), std::nullopt) << "a sound that is on is never let go";
  EXPECT_FALSE(rule.Due(1000 * kMs + 100 * LetGoRule::kKeepNs));
  rule.Sounded(0, 2000 * kMs);
  EXPECT_EQ(rule.atNs(), 2000 * kMs + LetGoRule::kKeepNs);
  EXPECT_FALSE(rule.Due(2000 * kMs + LetGoRule::kKeepNs - 1));
  EXPECT_TRUE(rule.Due(2000 * kMs + LetGoRule::kKeepNs));
  // Not faded out yet: looked at again a little later.
  rule.NotYetSilent(2000 * kMs + LetGoRule::kKeepNs);
  EXPECT_EQ(rule.atNs(), 2000 * kMs + LetGoRule::kKeepNs + LetGoRule::kLookAgainNs);
  // A sound within the keep time keeps the audio.
  rule.Sounded(200, 3000 * kMs);
  EXPECT_EQ(rule.atNs(), std::nullopt);
  rule.Sounded(0, 3100 * kMs);
  rule.Released();
  EXPECT_EQ(rule.atNs(), std::nullopt);
  // The game's longest silence within a turn (30 ticks) is shorter than the keep time.
  EXPECT_GT(LetGoRule::kKeepNs, 30 * 54'925'000);
}

TEST(LetGoRule, WhereOpeningIsCheapTheDeviceAloneGoesOnceTheSoundHasFaded) {
  struct Case {
    int64_t openedInNs;  // the last opening: the device's first three buffers within this
    bool cheap;
  };
  for (const Case c : {Case{11 * kMs, true}, Case{LetGoRule::kCheapOpenNs, true},
                       Case{LetGoRule::kCheapOpenNs + 1, false}, Case{190 * kMs, false}}) {
    LetGoRule rule;
    EXPECT_FALSE(rule.CheapToOpen()) << "not before an opening has shown it";
    rule.Opened(c.openedInNs);
    EXPECT_EQ(rule.CheapToOpen(), c.cheap) << c.openedInNs;
    rule.Sounded(200, 1000 * kMs);
    EXPECT_EQ(rule.deviceAtNs(), std::nullopt) << "a sound that is on keeps its device";
    rule.Sounded(0, 1055 * kMs);
    EXPECT_EQ(rule.atNs(), 1055 * kMs + LetGoRule::kKeepNs);
    if (c.cheap) {
      EXPECT_EQ(rule.deviceAtNs(), 1055 * kMs + LetGoRule::kDeviceKeepNs);
      EXPECT_EQ(rule.deviceWakeNs(),
                1055 * kMs + LetGoRule::kDeviceKeepNs + LetGoRule::kDeviceSlackNs);
      EXPECT_FALSE(rule.DeviceDue(1055 * kMs + LetGoRule::kDeviceKeepNs - 1));
      EXPECT_TRUE(rule.DeviceDue(1055 * kMs + LetGoRule::kDeviceKeepNs));
      rule.DeviceNotYetSilent(1080 * kMs);
      EXPECT_EQ(rule.deviceAtNs(), 1080 * kMs + LetGoRule::kLookAgainNs);
      rule.DeviceReleased();
      EXPECT_EQ(rule.deviceAtNs(), std::nullopt);
      EXPECT_EQ(rule.atNs(), 1055 * kMs + LetGoRule::kKeepNs) << "the rest stays";
    } else {
      // The device goes with the rest of the audio.
      EXPECT_EQ(rule.deviceAtNs(), std::nullopt);
      EXPECT_FALSE(rule.DeviceDue(1055 * kMs + LetGoRule::kKeepNs));
    }
  }
  // A countdown clicks (one tick) once a second: its device is closed for most of every second,
  // and the click that opens it again still reaches the stream within 25 ms of its tick.
  EXPECT_LT(LetGoRule::kDeviceKeepNs + 55'000'000, 500'000'000);
  EXPECT_LE(LetGoRule::kCheapOpenNs, 25'000'000);
  EXPECT_TRUE(LetGoRule::WaitHasRoomForAll(0, LetGoRule::kAllRoomNs));
  EXPECT_FALSE(LetGoRule::WaitHasRoomForAll(0, LetGoRule::kAllRoomNs - 1));
  EXPECT_GT(LetGoRule::kAllRoomNs, 100'000'000) << "a driver's thread may sleep 100 ms";
}

TEST(LetGoRule, AWaitWakesForTheLetGoAndOnlyOneWithRoomLetsGo) {
  struct Wait {
    int64_t nowNs;
    int64_t untilNs;
    std::optional<int64_t> letGoAtNs;
    bool room;
    int64_t wakeNs;
  };
  const int64_t now = 5000 * kMs;
  const Wait cases[] = {
      {now, kNoLimit, {}, true, kNoLimit},
      {now, kNoLimit, now + 700 * kMs, true, now + 700 * kMs},
      {now, now + 50 * kMs, now + 700 * kMs, true, now + 50 * kMs},
      {now, now + LetGoRule::kRoomNs, {}, true, now + LetGoRule::kRoomNs},
      {now, now + LetGoRule::kRoomNs - 1, {}, false, now + LetGoRule::kRoomNs - 1},
      {now, now, {}, false, now},
      // Due already (a wait without room came at its moment): it goes at the next wait with room,
      // and no wait is made shorter for it.
      {now, now + 5 * kMs, now, false, now + 5 * kMs},
      {now, kNoLimit, now - kMs, true, kNoLimit},
  };
  for (const Wait& c : cases) {
    EXPECT_EQ(LetGoRule::WaitHasRoom(c.nowNs, c.untilNs), c.room) << c.untilNs - c.nowNs;
    EXPECT_EQ(LetGoRule::WakeFor(c.nowNs, c.untilNs, c.letGoAtNs), c.wakeNs) << c.untilNs - c.nowNs;
  }
}

// A speaker with a device of its own that takes `fadeNs` to fall silent after it is switched off.
class FakeSpeaker final : public Speaker {
 public:
  explicit FakeSpeaker(int64_t fadeNs) : fadeNs_(fadeNs) {}
  void Set(uint32_t freqHz, int64_t monotonicNs) override {
    if (!held_ && freqHz == 0) return;
    held_ = true;
    silentAtNs_ = freqHz == 0 ? monotonicNs + fadeNs_ : kNoLimit;
    rule_.Sounded(freqHz, monotonicNs);
  }
  std::optional<int64_t> LetGoAtNs() const override { return held_ ? rule_.atNs() : std::nullopt; }
  bool LetGoIfIdle(int64_t nowNs) override {
    ++looks_;
    if (!held_) return false;
    if (!rule_.Due(nowNs)) return true;
    if (nowNs < silentAtNs_) {
      rule_.NotYetSilent(nowNs);
      return true;
    }
    held_ = false;
    rule_.Released();
    return false;
  }
  bool LetGo() override { return !held_; }
  bool Held() const override { return held_; }
  int looks() const { return looks_; }

 private:
  int64_t fadeNs_;
  bool held_ = false;
  int64_t silentAtNs_ = 0;
  int looks_ = 0;
  LetGoRule rule_;
};

TEST(Speaker, AWaitLetsTheAudioGoWhenItIsDueAndHasRoom) {
  FakeSpeaker speaker(0);
  const int64_t off = 1000 * kMs;
  speaker.Set(440, off - 100 * kMs);
  speaker.Set(0, off);
  const int64_t due = off + Speaker::kKeepNs;
  // The wait for a key sleeps until the let-go, not for ever.
  EXPECT_EQ(speaker.RestDuringWait(off, kNoLimit), due);
  EXPECT_TRUE(speaker.Held());
  // A tick's pause that reaches the moment is not made longer, nor given the let-go: no room.
  const int looks = speaker.looks();
  EXPECT_EQ(speaker.RestDuringWait(due, due + 5 * kMs), due + 5 * kMs);
  EXPECT_EQ(speaker.looks(), looks);
  EXPECT_TRUE(speaker.Held());
  // The next wait with room lets it go, and then sleeps for ever.
  EXPECT_EQ(speaker.RestDuringWait(due + 5 * kMs, kNoLimit), kNoLimit);
  EXPECT_FALSE(speaker.Held());
}

TEST(Speaker, AudioStillFadingOutIsLookedAtAgainSoon) {
  const int64_t off = 1000 * kMs;
  const int64_t due = off + Speaker::kKeepNs;
  // A speaker that fades out for longer than the keep time (none really does).
  FakeSpeaker speaker(Speaker::kKeepNs + 30 * kMs);
  speaker.Set(440, off - 100 * kMs);
  speaker.Set(0, off);
  EXPECT_EQ(speaker.RestDuringWait(due, kNoLimit), due + LetGoRule::kLookAgainNs);
  EXPECT_TRUE(speaker.Held());
  EXPECT_EQ(speaker.RestDuringWait(due + LetGoRule::kLookAgainNs, kNoLimit),
            due + 2 * LetGoRule::kLookAgainNs);
  EXPECT_EQ(speaker.RestDuringWait(due + 2 * LetGoRule::kLookAgainNs, kNoLimit), kNoLimit);
  EXPECT_FALSE(speaker.Held());
}

}  // namespace
}  // namespace korvalen::console
