// SPDX-License-Identifier: GPL-3.0-or-later
// Test platforms on top of the VirtualPlatform:
// - PollCountingPlatform hands a key to the n-th look at the keyboard, for the points of a loop
//   that all fall on the same instant and so cannot be told apart by time;
// - every screen shown is kept, for effects that last only between two waits.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "platforms/virtual/virtual_platform.h"

namespace korvalen::testing {

class PollCountingPlatform : public console::VirtualPlatform {
 public:
  // From now on looks at the keyboard are counted from 1.
  void StartCountingPolls() {
    polls_ = 0;
    inLook_ = false;
    atPoll_.clear();
  }
  // The key arrives at the n-th look (counted since StartCountingPolls), as if typed just before
  // it.
  void PressAtPoll(int n, console::KeyCode key) { atPoll_[n] = key; }
  int Polls() const { return polls_; }

  // Keeps every screen shown (off by default: a whole game shows many).
  void KeepShownScreens(bool keep) { keepShown_ = keep; }
  const std::vector<console::ScreenImage>& ShownScreens() const { return shown_; }

  // A look at the keyboard asks for keys with a deadline that has already come; a wait asks with
  // one still ahead. A look goes on until it is told there is no key.
  std::optional<console::KeyCode> readKey(int64_t deadlineNs) override {
    const bool look = deadlineNs <= nowNs();
    if (look && !inLook_) {
      inLook_ = true;
      ++polls_;
      if (auto it = atPoll_.find(polls_); it != atPoll_.end()) {
        const console::KeyCode key = it->second;
        atPoll_.erase(it);
        return key;
      }
    }
    auto key = VirtualPlatform::readKey(deadlineNs);
    if (!look || !key) inLook_ = false;
    return key;
  }

  void show(const console::ScreenImage& cells, const console::CursorState& cursor) override {
    VirtualPlatform::show(cells, cursor);
    if (keepShown_) shown_.push_back(cells);
  }

 private:
  int polls_ = 0;
  bool inLook_ = false;
  std::map<int, console::KeyCode> atPoll_;
  bool keepShown_ = false;
  std::vector<console::ScreenImage> shown_;
};

}  // namespace korvalen::testing
