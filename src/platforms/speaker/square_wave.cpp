// SPDX-License-Identifier: GPL-3.0-or-later
#include "platforms/speaker/square_wave.h"

#include <cstdlib>

#include "console/ticks.h"

namespace korvalen::console {

void RenderSquare(std::span<int16_t> out, SquareState& state, int rate_hz) {
  const int32_t ramp = RampSamples(rate_hz);
  const bool audible =
      state.freqHz > 0 && static_cast<uint64_t>(state.freqHz) * 2 < static_cast<uint64_t>(rate_hz);
  if (audible) state.soundingHz = state.freqHz;
  const auto rate = static_cast<uint32_t>(rate_hz);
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
  const Int128 elapsed = static_cast<Int128>(ns - anchor_ns_) * rate_hz_;
  Int128 samples = elapsed / kNsPerSecond;
  if (elapsed < 0 && samples * kNsPerSecond != elapsed) --samples;  // floor
  return anchor_sample_ + latency_samples_ + static_cast<int64_t>(samples);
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
  const int64_t end = next_sample_ + static_cast<int64_t>(out.size());
  if (!anchored_ || end > SampleAt(nowNs) ||
      SampleAt(nowNs) - latency_samples_ - next_sample_ > rate_hz_ / 5) {
    anchored_ = true;
    anchor_ns_ = nowNs;
    anchor_sample_ = next_sample_;
  }
  size_t done = 0;
  while (done < out.size()) {
    int64_t until = end;
    if (!changes_.empty()) {
      const int64_t at = SampleAt(changes_.front().atNs);
      if (at <= next_sample_ + static_cast<int64_t>(done)) {
        // Due now (or late): it takes effect on this very sample.
        state_.freqHz = changes_.front().freqHz;
        changes_.pop_front();
        continue;
      }
      if (at < until) until = at;
    }
    const size_t count = static_cast<size_t>(until - (next_sample_ + static_cast<int64_t>(done)));
    RenderSquare(out.subspan(done, count), state_, rate_hz_);
    done += count;
  }
  next_sample_ = end;
}

}  // namespace korvalen::console
