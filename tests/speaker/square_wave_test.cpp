// SPDX-License-Identifier: GPL-3.0-or-later
#include "platforms/speaker/square_wave.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "console/ticks.h"

namespace korvalen::console {
namespace {

constexpr int kRate = 44100;

std::vector<int16_t> Render(SquareState& state, size_t count, int rate = kRate) {
  std::vector<int16_t> out(count, 12345);
  RenderSquare(out, state, rate);
  return out;
}

TEST(RenderSquareTest, SilentSpeakerRendersZeros) {
  SquareState state;
  for (int16_t s : Render(state, 300)) EXPECT_EQ(s, 0);
  EXPECT_EQ(state.phase, 0u);
}

TEST(RenderSquareTest, A441HzWaveHasHundredSamplePeriodsOfHalfHighHalfLow) {
  SquareState state{.freqHz = 441};
  const auto out = Render(state, 1000);
  const size_t ramp = static_cast<size_t>(RampSamples(kRate));
  // After the ramp: 50 samples at +A, 50 at -A, over and over.
  for (size_t i = 200; i < 1000; ++i) {
    const int16_t expected = (i % 100) < 50 ? kSquareAmplitude : -kSquareAmplitude;
    ASSERT_EQ(out[i], expected) << "sample " << i;
  }
  // The ramp rises without a jump: the first sample is quiet, full level comes after ramp samples.
  EXPECT_GT(out[0], 0);
  EXPECT_LT(out[0], kSquareAmplitude / 10);
  EXPECT_LT(std::abs(out[ramp / 2]), kSquareAmplitude);
  EXPECT_EQ(std::abs(out[ramp]), kSquareAmplitude);
  for (size_t i = 1; i < ramp && i < 50; ++i) EXPECT_GE(out[i], out[i - 1]);
}

TEST(RenderSquareTest, BuffersJoinWithoutASeam) {
  SquareState whole{.freqHz = 659};
  SquareState parts{.freqHz = 659};
  const auto one = Render(whole, 3001);
  std::vector<int16_t> joined;
  for (size_t size : {1u, 37u, 512u, 451u, 2000u}) {
    const auto piece = Render(parts, size);
    joined.insert(joined.end(), piece.begin(), piece.end());
  }
  EXPECT_EQ(joined, one);
  EXPECT_EQ(whole.phase, parts.phase);
}

TEST(RenderSquareTest, PhaseWrapsAndKeepsThePitchOverALongTone) {
  SquareState state{.freqHz = 1000};
  const auto out = Render(state, size_t{10} * kRate);  // ten seconds
  int rising = 0;
  for (size_t i = 1; i < out.size(); ++i) rising += out[i - 1] < 0 && out[i] > 0;
  // 10000 periods; the first starts high, so its rising edge is not counted.
  EXPECT_NEAR(rising, 9999, 1);
}

TEST(RenderSquareTest, SwitchingOffFadesOutThenRestartsTheWaveFromItsStart) {
  SquareState state{.freqHz = 441};
  Render(state, 1025);  // stops inside a high half-period, at full level
  state.freqHz = 0;
  const size_t ramp = static_cast<size_t>(RampSamples(kRate));
  const auto out = Render(state, 400);
  EXPECT_LT(std::abs(out[0]), kSquareAmplitude);
  EXPECT_GT(std::abs(out[0]), kSquareAmplitude * 9 / 10);
  for (size_t i = 1; i < ramp; ++i) EXPECT_LE(std::abs(out[i]), std::abs(out[i - 1]) + 1);
  for (size_t i = ramp; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;
  EXPECT_EQ(state.phase, 0u);
  EXPECT_EQ(state.gain, 0);
}

TEST(RenderSquareTest, ChangingPitchKeepsTheWaveGoingWithoutARamp) {
  SquareState state{.freqHz = 441};
  Render(state, 500);
  state.freqHz = 882;
  const auto out = Render(state, 200);
  for (int16_t s : out) EXPECT_EQ(std::abs(s), kSquareAmplitude);
}

TEST(RenderSquareTest, FrequenciesAtOrAboveHalfTheRateAreSilent) {
  SquareState state{.freqHz = 4000};
  for (int16_t s : Render(state, 100, 8000)) EXPECT_EQ(s, 0);
  state.freqHz = 3999;
  const auto out = Render(state, 100, 8000);
  EXPECT_NE(out[99], 0);
}

// Rate 8000 Hz: one sample is 125 us. The timeline renders 16 samples ahead of the clock.
class SpeakerTimelineTest : public ::testing::Test {
 protected:
  static constexpr int kSlowRate = 8000;
  static constexpr int kLatency = 16;
  SpeakerTimeline timeline{kSlowRate, kLatency};
  int64_t clockNs = 1'000'000'000;  // the clock when the audio first asks
  std::vector<int16_t> samples;

  // Renders count samples at the clock, then moves the clock on by as long as they play (times
  // pace: a device that asks too fast has a pace below 1).
  void RenderBuffer(size_t count, double pace = 1.0) {
    std::vector<int16_t> out(count, 12345);
    timeline.Render(out, clockNs);
    samples.insert(samples.end(), out.begin(), out.end());
    clockNs += static_cast<int64_t>(pace * static_cast<double>(count) * kNsPerSecond / kSlowRate);
  }
  static int64_t Ms(int64_t ms) { return ms * 1'000'000; }
};

TEST_F(SpeakerTimelineTest, ChangesLandOnTheirExactSamples) {
  RenderBuffer(64);                            // anchors: sample 0 is rendered at the clock's 1 s
  timeline.Schedule(1000, Ms(1000) + Ms(20));  // 160 samples later, heard 16 later still
  timeline.Schedule(0, Ms(1000) + Ms(45));     // 200 samples of tone
  for (int i = 0; i < 8; ++i) RenderBuffer(64);
  const size_t on = 16 + 160;
  const size_t off = on + 200;
  for (size_t i = 0; i < on; ++i) ASSERT_EQ(samples[i], 0) << i;
  EXPECT_NE(samples[on], 0);
  // Full level until the change to off, then the fade, then silence.
  const size_t ramp = static_cast<size_t>(RampSamples(kSlowRate));
  for (size_t i = on + ramp; i < off; ++i) ASSERT_EQ(std::abs(samples[i]), kSquareAmplitude) << i;
  EXPECT_LT(std::abs(samples[off]), kSquareAmplitude);
  EXPECT_NE(samples[off], 0);
  for (size_t i = off + ramp; i < samples.size(); ++i) ASSERT_EQ(samples[i], 0) << i;
}

TEST_F(SpeakerTimelineTest, NotesBackToBackSoundWithoutGapsForTheirExactLength) {
  RenderBuffer(32);
  // Three one-tick notes, as a tune plays them: 439.4 samples a tick, the fractions carried
  // forward.
  const int64_t start = Ms(1000) + Ms(10);
  const uint32_t notes[] = {400, 800, 1600};
  for (int n = 0; n < 3; ++n) timeline.Schedule(notes[n], start + TickStartNs(n));
  timeline.Schedule(0, start + TickStartNs(3));
  for (int i = 0; i < 60; ++i) RenderBuffer(37);
  const auto on = static_cast<size_t>(timeline.SampleAt(start));
  const auto second = static_cast<size_t>(timeline.SampleAt(start + TickStartNs(1)));
  const auto third = static_cast<size_t>(timeline.SampleAt(start + TickStartNs(2)));
  const auto off = static_cast<size_t>(timeline.SampleAt(start + TickStartNs(3)));
  EXPECT_NEAR(static_cast<double>(off - on), 3.0 * kSlowRate * kTimerDivisor / kTimerHz, 1.0);
  EXPECT_EQ(samples[on - 1], 0);
  for (size_t i = on; i < off; ++i) ASSERT_NE(samples[i], 0) << "a gap at sample " << i;
  for (size_t i = off + static_cast<size_t>(RampSamples(kSlowRate)); i < samples.size(); ++i)
    ASSERT_EQ(samples[i], 0);
  // Each note's pitch: the sign holds for 10 samples at 400 Hz, 5 at 800 Hz, 2 or 3 at 1600 Hz.
  auto longestRun = [&](size_t from, size_t to) {
    size_t longest = 0;
    size_t run = 0;
    for (size_t i = from + 1; i < to; ++i) {
      run = (samples[i] > 0) == (samples[i - 1] > 0) ? run + 1 : 0;
      longest = std::max(longest, run + 1);
    }
    return longest;
  };
  EXPECT_EQ(longestRun(on + 20, second), 10u);
  EXPECT_EQ(longestRun(second + 10, third), 5u);
  EXPECT_EQ(longestRun(third + 10, off), 3u);
}

TEST_F(SpeakerTimelineTest, ALateChangeTakesEffectAtTheNextBuffersFirstSample) {
  RenderBuffer(64);
  RenderBuffer(64);
  timeline.Schedule(1000, Ms(1000));  // long past: its sample was rendered already
  const size_t first = samples.size();
  RenderBuffer(64);
  EXPECT_NE(samples[first], 0);
  for (size_t i = 0; i < first; ++i) EXPECT_EQ(samples[i], 0);
}

TEST_F(SpeakerTimelineTest, FollowsTheClockAgainAfterTheDeviceStalled) {
  RenderBuffer(64);
  clockNs += Ms(500);  // the device did not ask for half a second
  RenderBuffer(64);
  const int64_t anchorSample = 64;
  // Now sample 64 plays at the clock of its render call (plus the latency).
  EXPECT_EQ(timeline.SampleAt(clockNs - Ms(8)), anchorSample + kLatency);
}

TEST_F(SpeakerTimelineTest, ADeviceThatAsksTooFastNeverMakesChangesLate) {
  for (int i = 0; i < 50; ++i) {
    RenderBuffer(8, 0.5);  // samples asked for twice as fast as they play
    // A change made now still lies ahead of everything rendered.
    ASSERT_GE(timeline.SampleAt(clockNs), timeline.NextSample()) << "buffer " << i;
  }
}

TEST_F(SpeakerTimelineTest, SilentOnlyOnceEverythingSetHasSoundedAndFadedOut) {
  EXPECT_TRUE(timeline.Silent());
  RenderBuffer(64);
  timeline.Schedule(1000, clockNs);
  EXPECT_FALSE(timeline.Silent());  // set, not yet rendered
  RenderBuffer(64);
  timeline.Schedule(0, clockNs);
  EXPECT_FALSE(timeline.Silent());  // sounding, its end not yet rendered
  // The end lies the latency ahead: rendered within the next buffer, then the fade.
  RenderBuffer(static_cast<size_t>(kLatency));
  EXPECT_FALSE(timeline.Silent());
  RenderBuffer(static_cast<size_t>(RampSamples(kSlowRate)) + 1);
  EXPECT_TRUE(timeline.Silent());
}

}  // namespace
}  // namespace korvalen::console
