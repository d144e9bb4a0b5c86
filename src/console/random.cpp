// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/random.h"

#include <chrono>

namespace korvalen::console {

// A pinned generator returns before the clock is read, so its sequence carries on from where it
// stands.
void Random::SeedFromTimeOfDay() {
  if (pinned_) return;
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  Seed(static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
}

}  // namespace korvalen::console
