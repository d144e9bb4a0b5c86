// SPDX-License-Identifier: GPL-3.0-or-later
// A virtual X display of the test's own (Xvfb) and what a test does on it as a player and a window
// manager would: find a window by its title, press real keys into it (XTEST, through xdotool),
// read its pixels back, resize it and close it with WM_DELETE_WINDOW.
#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvalen::e2e {

using XWindowId = unsigned long;

struct Capture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBB, row by row
  uint32_t At(int x, int y) const {
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
};

// Whether a program of that name is on PATH.
bool OnPath(const std::string& name);

class XSession {
 public:
  // Starts Xvfb on the first free display from :71 on (or in the range KORVALEN_TEST_DISPLAYS
  // names, "81-89"; a 1600x1200 screen of 24 bits) and connects to it; Ready() is false when it
  // could not.
  XSession();
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  bool Ready() const { return display_ != nullptr; }
  const std::string& Name() const { return name_; }  // ":71"

  // The top-level window whose title is exactly `title`, once there is one that is shown.
  std::optional<XWindowId> FindShown(const std::string& title,
                                     std::chrono::milliseconds timeout = std::chrono::seconds(10));
  bool Shown(XWindowId window);
  // The window's size now; 0x0 when it has gone.
  std::pair<int, int> Size(XWindowId window);
  // Gives the window the keyboard, then presses the keys (xdotool's names: F1, alt+n, Return).
  bool Keys(XWindowId window, const std::vector<std::string>& keys);
  Capture Grab(XWindowId window);
  // One pixel of the window (0xRRGGBB); nothing when it cannot be read.
  std::optional<uint32_t> Pixel(XWindowId window, int x, int y);
  // A key pressed and let go, sent straight to the window (no focus needed, no program started):
  // for measuring, where starting xdotool would take longer than what is measured.
  void SendKey(XWindowId window, const std::string& keysym);
  void Resize(XWindowId window, int width, int height);
  // Where the window is and how large, x, y, width and height (on a display without a window
  // manager, as here, relative to the screen's top left); all 0 when it has gone.
  std::array<int, 4> Geometry(XWindowId window);
  void Place(XWindowId window, int x, int y, int width, int height);
  // The window's icon as the window manager reads it (_NET_WM_ICON: the first image's width,
  // height and 0xAARRGGBB pixels); width and height 0 when it has none.
  Capture Icon(XWindowId window);
  // As a window manager's close button: a WM_DELETE_WINDOW message.
  void Close(XWindowId window);
  // The display ends under the programs on it, as when a desktop session ends.
  void EndServer();

 private:
  pid_t server_ = -1;
  std::string name_;
  void* display_ = nullptr;  // Display*
};

// A program started on the display, killed when this goes while it still runs.
class XProgram {
 public:
  XProgram(const XSession& session, const std::string& program,
           const std::vector<std::string>& args, const std::string& workingDir,
           const std::vector<std::pair<std::string, std::string>>& env);
  ~XProgram();
  XProgram(const XProgram&) = delete;
  XProgram& operator=(const XProgram&) = delete;

  pid_t Pid() const { return pid_; }
  // The exit status as a shell gives it (128 + a signal), once it has ended within the timeout.
  std::optional<int> Wait(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  bool Running();

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

}  // namespace korvalen::e2e
