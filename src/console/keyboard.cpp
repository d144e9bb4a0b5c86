// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard buffer and the clock-tick waits. Every wait blocks in the platform until the next
// key or its deadline, and files keys that arrive meanwhile, so no wait spins.
#include "console/console.h"
#include "console/ticks.h"

namespace korvalen::console {

namespace {
// The PC's BIOS buffer holds 15 keys; ours is roomier, but still bounded against a stuck key.
constexpr size_t kBufferLimit = 64;
}  // namespace

void Console::Present() {
  if (!dirty_) return;
  platform_.show(cells_, cursor_);
  dirty_ = false;
}

void Console::Buffer(KeyCode key) {
  if (capsLock_ && key >= 'a' && key <= 'z') key = static_cast<KeyCode>(key - 'a' + 'A');
  if (buffer_.size() < kBufferLimit) buffer_.push_back(key);
}

void Console::DrainPlatformKeys() {
  const int64_t now = platform_.nowNs();
  while (auto key = platform_.readKey(now)) Buffer(*key);
}

void Console::WaitUntilNs(int64_t deadlineNs) {
  Present();
  while (platform_.nowNs() < deadlineNs) {
    if (auto key = platform_.readKey(deadlineNs)) Buffer(*key);
  }
}

int64_t Console::Ticks() {
  return TickAt(platform_.nowNs());
}

void Console::PauseTicks(int ticks) {
  if (ticks <= 0) return;
  // n changes of the counter: the first may come at any moment of the running tick.
  WaitUntilNs(TickStartNs(Ticks() + ticks));
}

KeyCode Console::WaitKey() {
  DrainPlatformKeys();
  buffer_.clear();
  return NextKey();
}

KeyCode Console::NextKey() {
  DrainPlatformKeys();
  if (buffer_.empty()) {
    Present();
    while (buffer_.empty()) {
      if (auto key = platform_.readKey(kForever)) Buffer(*key);
    }
  }
  const KeyCode key = buffer_.front();
  buffer_.pop_front();
  return key;
}

std::string Console::PollKey() {
  Present();
  DrainPlatformKeys();
  if (buffer_.empty()) return {};
  const KeyCode key = buffer_.front();
  buffer_.pop_front();
  if (key > 0) return std::string(1, static_cast<char>(key));
  return std::string{'\0', static_cast<char>(-key)};
}

}  // namespace korvalen::console
