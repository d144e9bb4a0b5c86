// SPDX-License-Identifier: GPL-3.0-or-later
#include "platforms/terminal/text_wrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvalen::console {
namespace {

TEST(Wrap, WordsFillLinesWithTheBlanksOfTheGamesTexts) {
  struct Case {
    std::string text;
    int width;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", 10, {}},
      {"one two", 80, {"one two"}},
      {"Stop. Go on", 80, {"Stop.  Go on"}},
      {"a   b  ", 80, {"a b"}},
      {"aaa bbb ccc", 7, {"aaa bbb", "ccc"}},
      // The two blanks after the full stop count: the next word goes on the next line.
      {"Stop. Go", 8, {"Stop.", "Go"}},
      {"Stop. Go", 9, {"Stop.  Go"}},
      // A word longer than a line is broken across lines.
      {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"xy abcdefghij", 4, {"xy", "abcd", "efgh", "ij"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Wrap(c.text, c.width), c.lines) << c.text << " in " << c.width;
}

TEST(Wrap, NoLineIsWiderThanTheTerminal) {
  const std::string text =
      "Korvalen needs a terminal of at least 80 columns and 25 rows (80x25); this one is 33x9.  "
      "Please make it larger.";
  for (int width = 1; width <= 40; ++width) {
    const auto lines = Wrap(text, width);
    ASSERT_FALSE(lines.empty());
    for (const auto& line : lines) EXPECT_LE(static_cast<int>(line.size()), width) << line;
  }
}

}  // namespace
}  // namespace korvalen::console
