// SPDX-License-Identifier: GPL-3.0-or-later
#include "platforms/speaker/speaker.h"

namespace korvalen::console {

// Lets due audio go first, so the wake time counts what is still held.
int64_t Speaker::RestDuringWait(int64_t nowNs, int64_t untilNs) {
  RestFor(nowNs, untilNs);
  return LetGoRule::WakeFor(nowNs, untilNs, LetGoAtNs());
}

}  // namespace korvalen::console
