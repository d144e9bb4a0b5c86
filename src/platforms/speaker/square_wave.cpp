// SPDX-License-Identifier: GPL-3.0-or-later
#include "platforms/speaker/square_wave.h"

#include <cstdlib>

#include "console/ticks.h"

namespace korvalen::console {

void RenderSquare(std::span<int16_t> out, SquareState& state, int rateHz) {
  const int32_t ramp = RampSamples(rateHz);
  const bool audible =
      state.freqHz > 0 && static_cast<uint64_t>(state.freqHz) * 2 < static_cast<uint64_t>(rateHz);
  if (audible) state.soundingHz = state.freqHz;
  const auto rate = static_cast<uint32_t>(rateHz);
  for (int16_t& sample : out) {
    if (audible) {
      if (state.gain < ramp) ++state.gain;
    } else if (state.gain > 0) {
      --state.gain;
    }
    if (state.gain == 0) {
      sample = 0;
      if (!audible) {
        // Silent: the next tone starts its wave from the beginning.
        state.soundingHz = 0;
        state.phase = 0;
      }
      continue;
    }
    // High for the first half of the period, low for the second.
    const int32_t level =
        2 * static_cast<uint64_t>(state.phase) < rate ? kSquareAmplitude : -kSquareAmplitude;
    sample = static_cast<int16_t>(level * state.gain / ramp);
    state.phase += state.soundingHz;
    if (state.phase >= rate) state.phase -= rate;  // the end of a period: wrap
  }
}

int64_t SpeakerTimeline::SampleAt(int64_t ns) const {
  const Int128 elapsed = static_cast<Int128>(ns - anchorNs_) * rateHz_;
  Int128 samples = elapsed / kNsPerSecond;
  if (elapsed < 0 && samples * kNsPerSecond != elapsed) --samples;  // floor
  return anchorSample_ + latencySamples_ + static_cast<int64_t>(samples);
}

void SpeakerTimeline::Schedule(uint32_t freqHz, int64_t atNs) {
  if (!changes_.empty() && atNs < changes_.back().atNs) atNs = changes_.back().atNs;
  changes_.push_back({freqHz, atNs});
}

void SpeakerTimeline::Render(std::span<int16_t> out, int64_t nowNs) {
  // A change made now lands at SampleAt(now). A device that asks for samples faster than they play
  // (the dummy and disk drivers' timers are coarse) would have this buffer reach past that point,
  // making changes late: follow the clock again at once. One that lags (a stall) is followed once
  // it is 200 ms behind; until then every change keeps its exact place.
  const int64_t end = nextSample_ + static_cast<int64_t>(out.size());
  if (!anchored_ || end > SampleAt(nowNs) ||
      SampleAt(nowNs) - latencySamples_ - nextSample_ > rateHz_ / 5) {
    anchored_ = true;
    anchorNs_ = nowNs;
    anchorSample_ = nextSample_;
  }
  size_t done = 0;
  while (done < out.size()) {
    int64_t until = end;
    if (!changes_.empty()) {
      const int64_t at = SampleAt(changes_.front().atNs);
      if (at <= nextSample_ + static_cast<int64_t>(done)) {
        // Due now (or late): it takes effect on this very sample.
        state_.freqHz = changes_.front().freqHz;
        changes_.pop_front();
        continue;
      }
      if (at < until) until = at;
    }
    const size_t count = static_cast<size_t>(until - (nextSample_ + static_cast<int64_t>(done)));
    RenderSquare(out.subspan(done, count), state_, rateHz_);
    done += count;
  }
  nextSample_ = end;
}

}  // namespace korvalen::console
