// SPDX-License-Identifier: GPL-3.0-or-later
// The game's one random generator: uniform values in [0, 1). The game seeds it from the time of
// day; tests seed it with a fixed number.
#pragma once

#include <cstdint>
#include <random>

namespace korvalen::console {

class Random {
 public:
  explicit Random(uint64_t seed = 1) : engine_(seed) {}
  void Seed(uint64_t seed) { engine_.seed(seed); }
  // Seeds from the time of day, unless a test has pinned the generator.
  void SeedFromTimeOfDay();
  // Tests fix the sequence: the generator takes this seed and the time-of-day reseeding that the
  // game does before every shuffle leaves it alone from then on.
  void Pin(uint64_t seed) {
    Seed(seed);
    pinned_ = true;
  }
  // 53 random bits, so every double in [0, 1) on a 2^-53 grid is equally likely.
  double Uniform() {
    const uint64_t bits = engine_() >> 11;
    return static_cast<double>(bits) * 0x1.0p-53;
  }

 private:
  std::mt19937_64 engine_;
  bool pinned_ = false;
};

}  // namespace korvalen::console
