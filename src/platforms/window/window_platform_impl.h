// SPDX-License-Identifier: GPL-3.0-or-later
// The window platform's class, SDL and all: for window_platform.cpp and the window's tests only,
// which look at its insides (its pixels, its SDL window, full screen). A program opens the window
// through MakeWindowPlatform (window_platform.h) and sees no SDL.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/platform.h"
#include "platforms/clock/game_clock.h"
#include "platforms/clock/monotonic_clock.h"
#include "platforms/speaker/speaker.h"
#include "platforms/vga/picture_scaler.h"
#include "platforms/vga/vga_text_mode.h"
#include "platforms/window/signal_wake_event.h"
#include "platforms/window/window_keys.h"
#include "platforms/window/window_platform.h"

namespace korvalen::console {

class XPut;  // x_put.h

// The window as window_platform.h describes it.
class WindowPlatform final : public Platform {
 public:
  explicit WindowPlatform(const WindowOptions& options, std::unique_ptr<Speaker> speaker = nullptr);
  ~WindowPlatform() override;
  WindowPlatform(const WindowPlatform&) = delete;
  WindowPlatform& operator=(const WindowPlatform&) = delete;

  int64_t nowNs() override { return clock_.GameNs(MonotonicNs()); }
  void show(const ScreenImage& cells, const CursorState& cursor) override;
  std::optional<KeyCode> readKey(int64_t deadlineNs) override;
  void speaker(uint32_t freqHz, int64_t atNs) override;
  bool runProgram(const std::string& name) override;
  DisplayKind displayKind() override { return DisplayKind::kColour; }

  // Gives the desktop back: the window closed, the signal handlers as they were.
  void Restore();

  // For tests and pictures: the window's pixels as last shown (0xAARRGGBB, row by row), and
  // their size; how many times the window was drawn to so far.
  std::vector<uint32_t> ReadWindow(int& width, int& height);
  int framesPresented() const { return framesPresented_; }
  SDL_Window* window() const { return window_; }
  bool fullScreen() const { return fullScreen_; }

 private:
  // Draws into the text picture whatever changed since it was last drawn (every cell with
  // `everything`), and into the window the rows it reaches.
  void Repaint(bool everything);
  // The whole window drawn again, at its size now.
  void Present();
  // The size the picture is to fill: the surface's, or less where the window really is smaller.
  void FitSize(const SDL_Surface& surface, int& width, int& height) const;
  // A rectangle of the window's picture onto the window's surface, and shown.
  void Show(PixelRect rect, bool small = false);
  // The same from pixels kept elsewhere, `stride` pixels a row from the rectangle's top left
  // (`small`: a few cells, sent to the X server straight where the window is on one).
  void Show(PixelRect rect, const uint32_t* first, size_t stride, bool small);
  // Shows the blinking text's phase from its copy, where the window showed it before with the
  // same cells, cursor and size; false when there is none.
  bool ShowBlinkCopy(bool textShown);
  // Draws and shows the window pixels that the text pixels `changed` reach, all that the blink
  // changes, and keeps them as the phase's copy.
  void KeepBlinkCopy(PixelRect changed, bool textShown);
  // One event: keys into pending_, the window's own events handled here.
  void Handle(const SDL_Event& event);
  void ToggleFullScreen();
  // The next event, or false once timeoutMs (-1: none) has passed or a signal came.
  bool WaitForEvent(SDL_Event& event, int timeoutMs);
  int64_t PictureNs() const { return MonotonicNs() - startNs_; }

  bool open_ = false;
  WindowOptions options_;
  PlatformHost& host_;
  std::unique_ptr<Speaker> audio_;
  SDL_Window* window_ = nullptr;
  PictureScaler scaler_;
  std::vector<uint32_t> frame_;  // the window's picture, as large as the window
  int displayFd_ = -1;           // the X display's connection, where the window is on one
  std::unique_ptr<XPut> xPut_;   // sends pixels to the X window without waiting for an answer
  struct XSize;                  // asks the X server the size the window really has
  std::unique_ptr<XSize> xSize_;
  int surfaceWidth_ = 0;  // the surface the picture was last fitted in
  int surfaceHeight_ = 0;
  bool displayGone_ = false;  // its connection broke: SDL must not wait for it any more
  std::unique_ptr<SignalWakeEvent> wake_;
  bool fullScreen_ = false;
  int framesPresented_ = 0;

  GameClock clock_;
  int64_t startNs_ = 0;  // the blinks count from here
  WindowKeyboard keyboard_;
  std::deque<KeyCode> pending_;

  ScreenImage cells_{};
  CursorState cursor_{};
  // The 720x400 text picture, and the cells, cursor and phases it shows.
  std::vector<uint32_t> pixels_;
  ScreenImage drawnCells_{};
  CursorState drawnCursor_{};
  BlinkPhases drawnPhases_{};
  BlinkPhases shownPhases_{};  // what the window shows: the text picture's or a copy's
  bool drawn_ = false;
  bool blinkingText_ = false;  // a cell of cells_ has its blink bit

  // The window's pixels where blinking text changes them (the cursor hidden), one copy for each
  // phase shown since the cells, the cursor or the window's size last changed: a blink's edge is
  // then a copy.
  struct BlinkCopy {
    bool textShown;
    PixelRect rect;
    std::vector<uint32_t> pixels;
  };
  std::vector<BlinkCopy> blinkCopies_;
  ScreenImage copiedCells_{};
  CursorState copiedCursor_{};
};

}  // namespace korvalen::console
