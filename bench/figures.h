// SPDX-License-Identifier: GPL-3.0-or-later
// One line per measured figure, for bench/run.sh to gather into its table:
//   FIGURE <tab> figure <tab> measured <tab> goal <tab> verdict <tab> reference
// The verdict is "met", "MISSED" or "-" (a figure without a goal of its own).
#pragma once

#include <cstdio>
#include <string>

namespace korvalen::bench {

inline std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

inline void Figure(const std::string& figure, const std::string& measured, const std::string& goal,
                   const char* verdict, const std::string& reference = "-") {
  std::printf("FIGURE\t%s\t%s\t%s\t%s\t%s\n", figure.c_str(), measured.c_str(), goal.c_str(),
              verdict, reference.c_str());
  std::fflush(stdout);
}

inline const char* Verdict(bool met) {
  return met ? "met" : "MISSED";
}

}  // namespace korvalen::bench
