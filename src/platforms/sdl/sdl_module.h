// SPDX-License-Identifier: GPL-3.0-or-later
// The game's SDL2 code as a module of its own (korvalen-sdl.so, beside the programs): the window
// and the speaker's audio. The programs link no SDL and load the module only when a window opens
// or a sound is due (platforms/sdl_loader/), so a game on the terminal with the sound off maps no
// library of SDL's, X11's, Wayland's or the sound servers'. The module holds SDL code only: the
// signals, the restore actions and the other programs stay in the program, which lends them to the
// window (console/platform_host.h).
#pragma once

#include <memory>
#include <string>

#include "console/platform.h"
#include "console/platform_host.h"
#include "platforms/speaker/speaker.h"

namespace korvalen::console {

// What a program asks of the window (platforms/window/window_platform.h's WindowOptions).
struct WindowRequest {
  bool squarePixels = false;  // the picture keeps 720:400 instead of the CRT's 4:3
  std::string title;          // empty: the window's own ("Korvalen")
};

// The module's file name, looked for in the folder of the running program.
inline constexpr const char* kSdlModuleFile = "korvalen-sdl.so";
// The one symbol the module exports: a function that returns its table.
inline constexpr const char* kSdlModuleEntry = "korvalen_sdl_module";

// What the module offers. The program and the module are built together: a table whose interface
// or version differs from the program's is not used.
struct SdlModule {
  int interface;        // kSdlModuleInterface
  const char* version;  // the game's version it was built with
  // The speaker on SDL2 audio (platforms/audio/audio_speaker.h): it starts the audio with its
  // first sound.
  std::unique_ptr<Speaker> (*makeSpeaker)();
  // Opens the game's window (MakeWindowPlatform) with the program's host and the speaker given
  // (none: silent); nullptr in a build without the window.
  std::unique_ptr<Platform> (*makeWindow)(const WindowRequest& request, PlatformHost& host,
                                          std::unique_ptr<Speaker> speaker);
};

// Changed whenever SdlModule or anything handed through it changes its shape.
inline constexpr int kSdlModuleInterface = 1;

using SdlModuleEntry = const SdlModule* (*)();

}  // namespace korvalen::console
