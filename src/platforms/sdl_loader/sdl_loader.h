// SPDX-License-Identifier: GPL-3.0-or-later
// The program's side of the SDL module (platforms/sdl/sdl_module.h): it is loaded from the folder
// of the running program the first time a window or a sound asks for it, and stays loaded to the
// end. Nothing here links SDL.
#pragma once

#include <memory>
#include <string>

#include "console/platform.h"
#include "platforms/sdl/sdl_module.h"
#include "platforms/speaker/speaker.h"

namespace korvalen::console {

// The module's table, loaded now if it is not yet; nullptr when it cannot be loaded (its file is
// missing, a library it needs is, or it is of another build), and then `why` says so. A module that
// failed once is not tried again.
const SdlModule* LoadSdlModule(std::string* why = nullptr);

// The game's window with the program's own host and the speaker given (none: silent). Throws
// Notice when the module cannot be loaded or has no window, as when no window can be opened.
std::unique_ptr<Platform> OpenWindow(const WindowRequest& request,
                                     std::unique_ptr<Speaker> speaker);

// A speaker for any platform: the module's speaker on SDL2 audio, once the module is loaded. With
// loadEarly (the game starts with its sound on) the module is loaded in the first wait that has
// room for it, such as the title's wait for a key, so that the first sound finds it there; else
// with the first sound. A module that cannot be loaded leaves the speaker silent, the timing
// unchanged.
std::unique_ptr<Speaker> MakeModuleSpeaker(bool loadEarly);

}  // namespace korvalen::console
