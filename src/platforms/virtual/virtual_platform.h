// SPDX-License-Identifier: GPL-3.0-or-later
// The null driver of the platform: a virtual clock that jumps instead of sleeping, keys scripted at
// tick times, the last screen shown and a log of the speaker. Whole games run on it in
// milliseconds.
#pragma once

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/platform.h"
#include "console/ticks.h"

namespace korvalen::console {

// Thrown when the game waits for a key forever and the script has none left.
struct ScriptExhausted : std::runtime_error {
  explicit ScriptExhausted(int64_t tick)
      : std::runtime_error("the key script ran out at tick " + std::to_string(tick)) {}
};

// One stretch of sound: the speaker at freqHz from startNs to endNs (endNs -1 while it sounds).
struct SpeakerSpan {
  uint32_t freqHz = 0;
  int64_t startNs = 0;
  int64_t endNs = -1;
  double Seconds() const { return static_cast<double>(endNs - startNs) / kNsPerSecond; }
  int64_t StartTick() const { return TickAt(startNs); }
  int64_t EndTick() const { return TickAt(endNs); }
};

class VirtualPlatform : public Platform {
 public:
  // --- The script ---
  // The key arrives at the first nanosecond of that tick (or later, in the order given).
  void PressAtTick(int64_t tick, KeyCode key) { PressAtNs(TickStartNs(tick), key); }
  void PressAtNs(int64_t ns, KeyCode key);
  // The key arrives right now: it waits in the input as typed-ahead.
  void Press(KeyCode key) { PressAtNs(now_, key); }
  // Several keys typed now, one after the other.
  void Type(const std::vector<KeyCode>& keys);
  // A string of characters typed now.
  void TypeText(const std::string& text);
  // Keys still waiting in the script.
  size_t PendingKeys() const { return keys_.size(); }

  // --- The clock ---
  void AdvanceNs(int64_t ns) { now_ += ns; }
  void SetNowNs(int64_t ns) { now_ = ns; }
  int64_t NowTick() const { return TickAt(now_); }

  // --- What the game did ---
  const ScreenImage& Screen() const { return screen_; }
  const CursorState& Cursor() const { return cursor_; }
  int ShowCount() const { return shows_; }
  // Row (1-25) of the last screen shown, as text (code page 437 bytes).
  std::string RowText(int row) const;
  // A stretch of the last screen shown.
  std::string TextAt(int row, int column, int length) const;
  const std::vector<SpeakerSpan>& SpeakerLog() const { return speaker_; }
  void ClearSpeakerLog() { speaker_.clear(); }
  const std::vector<std::string>& ProgramsRun() const { return programs_; }

  // --- Settings ---
  void SetDisplayKind(DisplayKind kind) { kind_ = kind; }
  void SetProgramsStart(bool start) { programsStart_ = start; }

  // --- Platform ---
  int64_t nowNs() override { return now_; }
  void show(const ScreenImage& cells, const CursorState& cursor) override;
  std::optional<KeyCode> readKey(int64_t deadlineNs) override;
  void speaker(uint32_t freqHz, int64_t atNs) override;
  bool runProgram(const std::string& name) override;
  DisplayKind displayKind() override { return kind_; }

 private:
  struct ScriptedKey {
    int64_t atNs;
    KeyCode key;
  };
  int64_t now_ = 0;
  std::deque<ScriptedKey> keys_;  // kept in time order
  ScreenImage screen_{};
  CursorState cursor_{};
  int shows_ = 0;
  std::vector<SpeakerSpan> speaker_;
  std::vector<std::string> programs_;
  DisplayKind kind_ = DisplayKind::kColour;
  bool programsStart_ = true;
};

}  // namespace korvalen::console
