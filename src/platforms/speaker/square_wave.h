// SPDX-License-Identifier: GPL-3.0-or-later
// The PC speaker as sound samples: a square wave from a phase accumulator that wraps, with a short
// gain ramp at every switch on and off so the speaker never clicks. Pure: no device, no clock, so
// the synthesis and the placing of every frequency change on its exact sample are tested as they
// are.
#pragma once

#include <cstdint>
#include <deque>
#include <span>

namespace korvalen::console {

// About a quarter of full scale: loud enough, and a square wave's harmonics still leave headroom.
constexpr int16_t kSquareAmplitude = 8000;
// The ramp lasts 2 ms: short enough that a one-tick note keeps its shape, long enough not to click.
constexpr int kRampMs = 2;

struct SquareState {
  uint32_t freqHz = 0;      // what the speaker is set to; 0 is off
  uint32_t soundingHz = 0;  // what the wave runs at (kept while it fades out after off)
  // Where in its period the wave is, in units of 1/rateHz of a period: it grows by the frequency
  // every sample and wraps at the rate, so the pitch is exact and never drifts.
  uint32_t phase = 0;
  int32_t gain = 0;  // 0 (silent) to the ramp's length in samples (full)
};

constexpr int RampSamples(int rateHz) {
  return rateHz * kRampMs / 1000 > 0 ? rateHz * kRampMs / 1000 : 1;
}

// Fills out with the speaker's wave at state.freqHz, continuing where the last buffer stopped.
// Frequencies at or above half the sample rate cannot be sampled and are silent.
void RenderSquare(std::span<int16_t> out, SquareState& state, int rateHz);

// The speaker's frequency changes in time order, each placed on the sample that plays at its
// moment. Times are monotonic nanoseconds. The audio side renders a little ahead of the clock, so
// every change is heard `latencySamples` later than it was made: all by the same amount, so
// lengths stay exact.
class SpeakerTimeline {
 public:
  SpeakerTimeline(int rateHz, int latencySamples)
      : rateHz_(rateHz), latencySamples_(latencySamples) {}

  // From atNs on the speaker sounds freqHz (0: off).
  void Schedule(uint32_t freqHz, int64_t atNs);

  // Renders the next buffer; nowNs is the clock when the audio asks for it.
  void Render(std::span<int16_t> out, int64_t nowNs);

  // The sample that plays at time ns.
  int64_t SampleAt(int64_t ns) const;
  int64_t NextSample() const { return nextSample_; }
  // Nothing left to sound: every change rendered, the speaker off and faded out.
  bool Silent() const { return changes_.empty() && state_.freqHz == 0 && state_.gain == 0; }
  const SquareState& State() const { return state_; }

 private:
  struct Change {
    uint32_t freqHz;
    int64_t atNs;
  };
  int rateHz_;
  int latencySamples_;
  bool anchored_ = false;
  int64_t anchorNs_ = 0;
  int64_t anchorSample_ = 0;
  int64_t nextSample_ = 0;
  SquareState state_;
  std::deque<Change> changes_;
};

}  // namespace korvalen::console
