// SPDX-License-Identifier: GPL-3.0-or-later
// The signals that end the game. An interrupt, terminate or hang-up is noted for the wait to see,
// so the game ends the ordinary way (SignalExit) and saves what it must; a crash signal puts back
// what the platform took (its restore actions) and then ends the program as it would have ended.
#pragma once

#include <signal.h>

#include <iterator>

namespace korvalen::console {

inline constexpr int kExitSignals[] = {SIGINT, SIGTERM, SIGHUP};
inline constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,
                                        SIGABRT, SIGQUIT, SIGTRAP, SIGSYS};

// An exit signal sets the pending signal, without SA_RESTART so that it wakes the waiting read or
// poll at once; one the game was started with ignored (nohup) stays ignored. A crash signal runs
// the restore actions (restore_actions.h), then goes to whoever had it before (by default: the end
// of the program, with a core) as if the game had not been there. Remove puts back what was there.
void InstallExitSignalHandlers();
void RemoveExitSignalHandlers();

// The first exit signal that reached the game since the last clear, 0 while none did.
int PendingExitSignal();
void ClearPendingExitSignal();
// Throws SignalExit (console/program_end.h) for a pending exit signal.
void ThrowIfExitSignalled();

// Whether the game was started with sig ignored (nohup), as the handlers found it when they were
// installed (or as it is now, while they are not): a program the game starts gets it so too.
bool ExitSignalIgnoredAtStart(int sig);

}  // namespace korvalen::console
