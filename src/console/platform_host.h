// SPDX-License-Identifier: GPL-3.0-or-later
// What a platform asks of the program it runs in, where that must be there once for the whole
// process: the signals that end the game and the self-pipe that wakes a wait for them, what must be
// put back when the program leaves past the platform's destructor, and the other programs it
// starts. A platform that lives in a loadable module reaches them only through here: a copy of its
// own would never be woken by a signal.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace korvalen::console {

class PlatformHost {
 public:
  // Another program found and made ready to start (see platforms/host/child_program.h).
  class Program {
   public:
    virtual ~Program() = default;
    // Starts it and waits until it has ended; true when it started.
    virtual bool RunAndWait() = 0;
  };

  virtual ~PlatformHost() = default;

  // The exit signals (platforms/host/exit_signals.h): installed while the platform holds the
  // screen; the first one that came since the last clear, 0 while none did.
  virtual void InstallExitSignalHandlers() = 0;
  virtual void RemoveExitSignalHandlers() = 0;
  virtual void ClearPendingExitSignal() = 0;
  virtual int PendingExitSignal() = 0;
  // The self-pipe the signal handlers write to (-1 when there is none), and its emptying.
  virtual int SignalWakeFd() = 0;
  virtual void DrainSignalWake() = 0;
  // What std::exit gives back through restore(owner) (platforms/host/restore_actions.h).
  virtual void RestoreAtExit(void (*restore)(void* owner), void* owner) = 0;
  virtual void CancelRestoreAtExit(void* owner) = 0;
  // Another program by name, beside this one or on the PATH, with its arguments and variables
  // ("NAME=value") set in its environment besides the game's own; nothing when it cannot be
  // started.
  virtual std::unique_ptr<Program> FindProgram(const std::string& name,
                                               const std::vector<std::string>& args,
                                               const std::vector<std::string>& env) = 0;
};

}  // namespace korvalen::console
