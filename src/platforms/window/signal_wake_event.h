// SPDX-License-Identifier: GPL-3.0-or-later
// The exit signals as SDL events. The window waits in SDL's event queue, not on a file, so a small
// thread sleeps on the program's signal self-pipe (console/platform_host.h) and pushes an event of
// its own type whenever a signal writes to it: the wait wakes for a signal at once and at no other
// time.
#pragma once

#include <SDL.h>

#include <thread>

#include "console/platform_host.h"

namespace korvalen::console {

class SignalWakeEvent {
 public:
  // Starts the thread, with every signal blocked in it so they all reach the game's own thread.
  // Call after SDL's events are started.
  explicit SignalWakeEvent(PlatformHost& host);
  // Stops the thread and waits for it.
  ~SignalWakeEvent();
  SignalWakeEvent(const SignalWakeEvent&) = delete;
  SignalWakeEvent& operator=(const SignalWakeEvent&) = delete;

  // The type of the events the thread pushes; 0 when no event type was left to register.
  Uint32 type() const { return type_; }
  // False when the thread could not start: a wait then has to look at the signals now and again.
  bool running() const { return thread_.joinable(); }

 private:
  void Run();

  PlatformHost& host_;
  Uint32 type_ = 0;
  int stopRead_ = -1;
  int stopWrite_ = -1;
  std::thread thread_;
};

}  // namespace korvalen::console
