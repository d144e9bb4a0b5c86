// SPDX-License-Identifier: GPL-3.0-or-later
#include "platforms/sdl/sdl_module.h"

#include "platforms/audio/audio_speaker.h"
#ifdef KORVALEN_HAVE_WINDOW
#include "platforms/window/window_platform.h"
#endif

namespace korvalen::console {
namespace {

// Fills the constant table from which a loading program gets its speaker and window, and exports
// one function that returns its address. The pointer is good only while the module stays loaded.
std::unique_ptr<Speaker> MakeSpeaker() {
  return std::make_unique<AudioSpeaker>();
}

#ifdef KORVALEN_HAVE_WINDOW
std::unique_ptr<Platform> MakeWindow(const WindowRequest& request, PlatformHost& host,
                                     std::unique_ptr<Speaker> speaker) {
  WindowOptions options;
  options.squarePixels = request.squarePixels;
  if (!request.title.empty()) options.title = request.title;
  options.host = &host;
  return MakeWindowPlatform(options, std::move(speaker));
}
#else
// A null under the function's name lets the table below read the same in both builds.
constexpr std::nullptr_t MakeWindow = nullptr;
#endif

constexpr SdlModule kModule{kSdlModuleInterface, KORVALEN_VERSION, &MakeSpeaker, MakeWindow};

}  // namespace
}  // namespace korvalen::console

// C linkage keeps the name unmangled, so a lookup by kSdlModuleEntry finds it.
extern "C" __attribute__((visibility("default"))) const korvalen::console::SdlModule*
korvalen_sdl_module() {
  return &korvalen::console::kModule;
}
