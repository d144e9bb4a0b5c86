// SPDX-License-Identifier: GPL-3.0-or-later
// The program's side of the SDL module (platforms/sdl/sdl_module.h): it is loaded from the folder
// of the running program the first time a window or a sound asks for it, and stays loaded to the
// end. Nothing here links SDL.
#pragma once

#include <memory>
#include <string>

#include "console/platform.h"
#include "platforms/sdl/sdl_module.h"

namespace korvalen::console {

// The module's table, loaded now if it is not yet; nullptr when it cannot be loaded (its file is
// missing, a library it needs is, or it is of another build), and then `why` says so. A module that
// failed once is not tried again.
const SdlModule* LoadSdlModule(std::string* why = nullptr);

// The game's window (platforms/window/window_platform.h) with the program's own host. Throws
// Notice when the module cannot be loaded or has no window, as when no window can be opened.
std::unique_ptr<Platform> OpenWindow(const WindowOptions& options);

}  // namespace korvalen::console
