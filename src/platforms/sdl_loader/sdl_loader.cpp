// SPDX-License-Identifier: GPL-3.0-or-later
#include "platforms/sdl_loader/sdl_loader.h"

#include <dlfcn.h>

#include <cstring>
#include <string>

#include "console/program_end.h"
#include "files/executable_dir.h"
#include "platforms/host/native_host.h"

namespace korvalen::console {

namespace {

struct Loaded {
  bool tried = false;
  const SdlModule* module = nullptr;
  std::string why;
};

Loaded& State() {
  static Loaded loaded;
  return loaded;
}

// Loads the module and checks its table. The handle is never closed: the window and the speaker
// it made run its code to the end of the program.
const SdlModule* Load(std::string& why) {
  const std::string folder = ExecutableDir();
  if (folder.empty()) {
    why = "the folder of the running program cannot be told";
    return nullptr;
  }
  const std::string path = folder + "/" + kSdlModuleFile;
  // Every symbol at once: a library the module needs that is missing fails here, not later.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* error = dlerror();
    why = error != nullptr ? error : path + ": cannot be loaded";
    return nullptr;
  }
  auto entry = reinterpret_cast<SdlModuleEntry>(dlsym(handle, kSdlModuleEntry));
  const SdlModule* module = entry != nullptr ? entry() : nullptr;
  if (module == nullptr || module->interface != kSdlModuleInterface || module->version == nullptr ||
      std::strcmp(module->version, KORVALEN_VERSION) != 0) {
    why = path + " is not of this build of the game";
    dlclose(handle);
    return nullptr;
  }
  return module;
}

}  // namespace

const SdlModule* LoadSdlModule(std::string* why) {
  Loaded& loaded = State();
  if (!loaded.tried) {
    loaded.tried = true;
    loaded.module = Load(loaded.why);
  }
  if (why != nullptr) *why = loaded.why;
  return loaded.module;
}

std::unique_ptr<Platform> OpenWindow(const WindowRequest& request,
                                     std::unique_ptr<Speaker> speaker) {
  std::string why;
  const SdlModule* module = LoadSdlModule(&why);
  if (module == nullptr) throw Notice("Korvalen cannot open its window: " + why);
  if (module->makeWindow == nullptr) {
    throw Notice("this build has no window (it needs SDL2 and GNU Unifont).");
  }
  return module->makeWindow(request, NativeHost(), std::move(speaker));
}

namespace {

// Forwards to the module's speaker, which it makes once the module is loaded.
class ModuleSpeaker final : public Speaker {
 public:
  explicit ModuleSpeaker(bool loadEarly) : loadEarly_(loadEarly) {}

  void Set(uint32_t freqHz, int64_t monotonicNs) override {
    // A sound before any wait had room for the loading: loaded now, a few milliseconds late.
    if (freqHz != 0) Load();
    if (inner_) inner_->Set(freqHz, monotonicNs);
  }
  std::optional<int64_t> LetGoAtNs() const override {
    return inner_ ? inner_->LetGoAtNs() : std::nullopt;
  }
  bool LetGoIfIdle(int64_t nowNs) override { return inner_ ? inner_->LetGoIfIdle(nowNs) : false; }
  void RestFor(int64_t nowNs, int64_t untilNs) override {
    // A wait with room to let audio go has room to load the module, with nothing waiting on it.
    if (loadEarly_ && LetGoRule::WaitHasRoom(nowNs, untilNs)) Load();
    if (inner_) inner_->RestFor(nowNs, untilNs);
  }
  bool LetGo() override { return inner_ ? inner_->LetGo() : true; }
  bool Held() const override { return inner_ && inner_->Held(); }

 private:
  void Load() {
    if (tried_) return;
    tried_ = true;
    if (const SdlModule* module = LoadSdlModule()) inner_ = module->makeSpeaker();
  }

  bool loadEarly_;
  bool tried_ = false;
  std::unique_ptr<Speaker> inner_;
};

}  // namespace

std::unique_ptr<Speaker> MakeModuleSpeaker(bool loadEarly) {
  return std::make_unique<ModuleSpeaker>(loadEarly);
}

}  // namespace korvalen::console
