// SPDX-License-Identifier: GPL-3.0-or-later
#include "platforms/speaker/let_go.h"

#include <algorithm>

namespace korvalen::console {

// Sets when audio falls due: switched off at T, the device at T + 20 ms, the rest at T + 1.76 s.
void LetGoRule::Sounded(uint32_t freqHz, int64_t monotonicNs) {
  if (freqHz == 0) {
    atNs_ = monotonicNs + kKeepNs;
    deviceAtNs_ = monotonicNs + kDeviceKeepNs;
  } else {
    atNs_.reset();
    deviceAtNs_.reset();
  }
}

int64_t LetGoRule::WakeFor(int64_t nowNs, int64_t untilNs, std::optional<int64_t> letGoAtNs) {
  // From 100 until 500, due at 300 gives 300; due at 100 gives 500.
  return letGoAtNs && *letGoAtNs > nowNs ? std::min(untilNs, *letGoAtNs) : untilNs;
}

}  // namespace korvalen::console
