// SPDX-License-Identifier: GPL-3.0-or-later
#include "platforms/terminal/text_wrap.h"

namespace korvalen::console {

// Fills each line greedily and pushes it only when the next word no longer fits, so the last line
// is pushed after the loop.
std::vector<std::string> Wrap(const std::string& text, int width) {
  std::vector<std::string> lines;
  std::string line;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(at, end - at);
    at = end + 1;
    if (word.empty()) continue;
    // Two blanks after a full stop, one between other words.
    const std::string blank = !line.empty() && line.back() == '.' ? "  " : " ";
    if (!line.empty() && static_cast<int>(line.size() + blank.size() + word.size()) > width) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += blank;
    line += word;
    // At width 5, "abcdefgh" pushes "abcde" and keeps "fgh", which the next word may join. Without
    // the width > 0 test, a width of 0 would loop forever.
    while (static_cast<int>(line.size()) > width && width > 0) {
      lines.push_back(line.substr(0, static_cast<size_t>(width)));
      line.erase(0, static_cast<size_t>(width));
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace korvalen::console
