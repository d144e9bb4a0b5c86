// SPDX-License-Identifier: GPL-3.0-or-later
// A player at the keyboard of the virtual platform, for whole games: it reads the screen at every
// wait and answers what it sees, as a person would. It stops the spinner as soon as it asks,
// answers (or lets the time run out) once the countdown bar stands, goes on at the start-of-turn
// prompt and at the offer after a turn without points, and takes the keys of every other wait
// (names, the play-again and exit questions, ...) from a list.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/keys.h"
#include "console/ticks.h"
#include "platforms/virtual/virtual_platform.h"

namespace korvalen::testing {

class ScriptedPlayer : public console::VirtualPlatform {
 public:
  // What to answer to a question for player p whose right letter is `right`: a letter or 0 (none).
  std::function<console::KeyCode(int player, char right)> answer = [](int, char right) {
    return static_cast<console::KeyCode>(right);
  };
  // Whose turn it is and the right letter of the question asked: the test reads them from its game.
  std::function<int()> currentPlayer = [] { return 1; };
  std::function<char()> rightLetter = [] { return 'A'; };
  // Keys for the waits that take a key from the list: the names, the play-again question, ...
  std::deque<console::KeyCode> keys;

  // What it saw.
  int spins = 0;
  int questionsAnswered = 0;
  bool sawThanks = false;
  std::vector<int> turnOrder;
  std::vector<std::string> prompts;  // every different text the prompt line showed

  void Keys(std::initializer_list<console::KeyCode> ks) { keys.insert(keys.end(), ks); }
  void Text(const std::string& s) {
    for (char c : s) keys.push_back(static_cast<console::KeyCode>(static_cast<unsigned char>(c)));
  }

  void show(const console::ScreenImage& cells, const console::CursorState& cursor) override {
    VirtualPlatform::show(cells, cursor);
    if (Shows(9, 25, "Thanks for Playing Korvalen 95")) sawThanks = true;
    const std::string_view row3 = PromptLine();
    if (prompts.empty() || prompts.back() != row3) prompts.emplace_back(row3);
  }

  std::optional<console::KeyCode> readKey(int64_t deadlineNs) override {
    const std::string_view row3 = PromptLine();
    const bool spinnerAsks = row3.find("Hit any key to stop spinner.") != std::string::npos;
    if (spinnerAsks && !spinnerPressed_) {
      spinnerPressed_ = true;
      ++spins;
      turnOrder.push_back(currentPlayer());
      Press(' ');
    }
    if (!spinnerAsks) spinnerPressed_ = false;
    // The whole bar of full blocks, top and bottom cell: no other screen has both.
    const bool barStands = Screen()[console::CellIndex(3, 10)].character == 219 &&
                           Screen()[console::CellIndex(22, 10)].character == 219;
    if (barStands && !answered_) {
      answered_ = true;
      ++questionsAnswered;
      if (console::KeyCode k = answer(currentPlayer(), rightLetter())) {
        // ESC comes a moment later, so a full poll of the first second reads it.
        PressAtNs(nowNs() + (k == console::key::kEsc ? console::TickStartNs(2) : 0), k);
      }
    }
    if (!barStands) answered_ = false;
    if (deadlineNs == console::kForever) {
      // The start-of-turn prompt and the offer after a turn without points: any key goes on.
      if (Shows(8, 20, "F5 for correct answer") ||
          row3.find("hit any key to start spinner.") != std::string::npos) {
        Press(' ');
      } else if (!keys.empty()) {
        Press(keys.front());
        keys.pop_front();
      }
    }
    return VirtualPlatform::readKey(deadlineNs);
  }

 private:
  // Whether the last screen shown has the text at (row, column). Looked at on every wait of a whole
  // game, so it builds no strings.
  bool Shows(int row, int column, std::string_view text) const {
    const int first = console::CellIndex(row, column);
    for (size_t i = 0; i < text.size(); ++i) {
      if (Screen()[static_cast<size_t>(first) + i].character != static_cast<uint8_t>(text[i]))
        return false;
    }
    return true;
  }
  // Row 3 from column 19 for 45 cells, where every prompt of a turn stands.
  std::string_view PromptLine() {
    const int first = console::CellIndex(3, 19);
    for (size_t i = 0; i < promptLine_.size(); ++i)
      promptLine_[i] = static_cast<char>(Screen()[static_cast<size_t>(first) + i].character);
    return {promptLine_.data(), promptLine_.size()};
  }

  std::array<char, 45> promptLine_{};
  bool spinnerPressed_ = false;
  bool answered_ = false;
};

}  // namespace korvalen::testing
