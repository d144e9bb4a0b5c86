// SPDX-License-Identifier: GPL-3.0-or-later
// The game in a browser tab, as a PC showed it: the VGA text mode of platforms/vga/ drawn into the
// page's canvas at the screen's own pixels, the page's keydown events as the PC's codes, the
// speaker on WebAudio, the game folder kept in the browser (IndexedDB). The browser cannot block:
// every wait of the game is a Promise that emscripten's ASYNCIFY waits on, and it settles on a key,
// the wait's deadline, the next blink edge or a new size of the canvas; nothing runs in between.
// Nothing here knows the game.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/platform.h"

namespace korvalen::console {

// Another program of the game (the manual) run in the same tab, on the same platform, when the
// game asks for it by name: a tab cannot start a process of its own.
struct WebProgram {
  std::string name;
  std::function<void(Platform&)> run;
};

struct WebOptions {
  bool sound = true;          // false: no audio is ever started (silent, timing unchanged)
  bool squarePixels = false;  // true: the picture keeps 720:400 instead of the CRT's 4:3
  std::vector<WebProgram> programs;
};

// Draws into the page's canvas (the module's `canvas`) and takes its keys; the canvas has the
// keyboard's focus from here on and again after every click on it. Alt+Enter switches the page's
// full screen. The game's clock runs faster for the tests that set kTestClockSpeedVariable in the
// module's environment (platforms/clock/game_clock.h). The platform gives the canvas and its keys
// back when it goes.
std::unique_ptr<Platform> MakeWebPlatform(WebOptions options);

// --- The game folder, kept in the browser ---
// Makes `folder` the game folder: when this tab may own it (one tab at a time: a second tab waits
// here, saying so on its page, until the first has closed) and the browser keeps files for the
// page, the folder as it was last saved, and true; else an empty folder in memory that keeps
// nothing, and false (the page then says why, once). From here on every whole write of the file
// layer is saved to the browser before it returns.
bool OpenWebFolder(const std::string& folder);

// Saves the folder now (after writes made with saving held back); an empty string or the reason
// the browser refused it.
std::string SaveWebFolder();
// While false, whole writes are not saved one by one (the first visit's many files).
void SaveEveryWrite(bool on);

// Shows a line on the page beside the canvas, once: a notice of the tab, never on the game's
// screen.
void TellPage(const std::string& text);

// The program has ended: the page offers to play again (a fresh instance of the program), with
// what the run had to tell (its errors, when it had any).
void TellPageEnded(int status, const std::string& output, const std::string& errors);

}  // namespace korvalen::console
