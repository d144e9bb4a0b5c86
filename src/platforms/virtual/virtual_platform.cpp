// SPDX-License-Identifier: GPL-3.0-or-later
#include "platforms/virtual/virtual_platform.h"

#include <algorithm>

namespace korvalen::console {

// Plays a key script against a clock that moves only when told to or when a key is read. Keys wait
// in a queue sorted by time; readKey takes the front one and moves the clock on to it, or to the
// deadline. Screens, sounds and program names are just recorded, to be read back afterwards.
void VirtualPlatform::PressAtNs(int64_t ns, KeyCode key) {
  // Stable: keys at the same time keep the order they were given in.
  auto at = std::upper_bound(keys_.begin(), keys_.end(), ns,
                             [](int64_t t, const ScriptedKey& k) { return t < k.atNs; });
  keys_.insert(at, ScriptedKey{ns, key});
}

void VirtualPlatform::Type(const std::vector<KeyCode>& keys) {
  for (KeyCode k : keys) Press(k);
}

void VirtualPlatform::TypeText(const std::string& text) {
  // Through uint8_t, so that bytes from 0x80 up stay positive codes where char is signed.
  for (char c : text) Press(static_cast<KeyCode>(static_cast<uint8_t>(c)));
}

std::string VirtualPlatform::RowText(int row) const {
  return TextAt(row, 1, kColumns);
}

std::string VirtualPlatform::TextAt(int row, int column, int length) const {
  std::string out;
  for (int i = 0; i < length; ++i) {
    // A stretch longer than its row runs on into the next one and stops at the screen's end.
    const int index = CellIndex(row, column) + i;
    if (index < 0 || index >= kCellCount) break;
    out += static_cast<char>(screen_[static_cast<size_t>(index)].character);
  }
  return out;
}

void VirtualPlatform::show(const ScreenImage& cells, const CursorState& cursor) {
  screen_ = cells;
  cursor_ = cursor;
  ++shows_;
}

std::optional<KeyCode> VirtualPlatform::readKey(int64_t deadlineNs) {
  // A key already due is given even when the deadline has passed: at 100, with deadline 50, a key
  // set for 80 is returned and the clock stays at 100.
  if (!keys_.empty() && keys_.front().atNs <= std::max(deadlineNs, now_)) {
    now_ = std::max(now_, keys_.front().atNs);
    const KeyCode key = keys_.front().key;
    keys_.pop_front();
    return key;
  }
  if (deadlineNs == kForever) throw ScriptExhausted(TickAt(now_));
  now_ = std::max(now_, deadlineNs);
  return std::nullopt;
}

void VirtualPlatform::speaker(uint32_t freqHz, int64_t atNs) {
  // A negative endNs marks the span still sounding: the same frequency lets it run on, another
  // closes it and opens a new one, 0 only closes it.
  if (!speaker_.empty() && speaker_.back().endNs < 0) {
    if (speaker_.back().freqHz == freqHz) return;
    speaker_.back().endNs = atNs;
  }
  if (freqHz > 0) speaker_.push_back(SpeakerSpan{freqHz, atNs, -1});
}

bool VirtualPlatform::runProgram(const std::string& name) {
  programs_.push_back(name);
  return programsStart_;
}

}  // namespace korvalen::console
