// SPDX-License-Identifier: GPL-3.0-or-later
#include "platforms/window/signal_wake_event.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace korvalen::console {

SignalWakeEvent::SignalWakeEvent(PlatformHost& host) : host_(host) {
  const Uint32 type = SDL_RegisterEvents(1);
  if (type != static_cast<Uint32>(-1)) type_ = type;
  int ends[2];
  if (host_.SignalWakeFd() < 0 || type_ == 0 || pipe2(ends, O_CLOEXEC) != 0) return;
  stopRead_ = ends[0];
  stopWrite_ = ends[1];
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  thread_ = std::thread([this] { Run(); });
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

SignalWakeEvent::~SignalWakeEvent() {
  if (thread_.joinable()) {
    close(stopWrite_);  // the thread sees the end of the pipe
    thread_.join();
  }
  if (stopRead_ >= 0) close(stopRead_);
}

void SignalWakeEvent::Run() {
  for (;;) {
    pollfd fds[2] = {{host_.SignalWakeFd(), POLLIN, 0}, {stopRead_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    if (fds[0].revents & POLLIN) {
      // The flags are set before the byte is written: the game's thread looks at them when the
      // event wakes it.
      host_.DrainSignalWake();
      SDL_Event event{};
      event.type = type_;
      SDL_PushEvent(&event);
    } else if (fds[0].revents != 0) {
      return;  // the pipe has gone: the game looks at the signals now and again instead
    }
  }
}

}  // namespace korvalen::console
