// SPDX-License-Identifier: GPL-3.0-or-later
#include "platforms/audio/sdl_quiet.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

namespace korvalen::console {

namespace {
// Mutes SDL's log through an empty callback, and the whole process's stderr by swapping its
// descriptor until the guard is destroyed.
void NoLog(void*, int, SDL_LogPriority, const char*) {}
}  // namespace

QuietStderr::QuietStderr() {
  saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  // Without a saved copy stderr is left alone, since it could not be put back.
  if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
  if (null >= 0) close(null);
}

QuietStderr::~QuietStderr() {
  if (saved_ >= 0) {
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
}

void SilenceSdlLog() {
  SDL_LogSetOutputFunction(NoLog, nullptr);
}

}  // namespace korvalen::console
