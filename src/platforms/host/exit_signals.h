// SPDX-License-Identifier: GPL-3.0-or-later
// The signals that end the game. An exit signal is noted for the wait to see, so the game ends the
// ordinary way (SignalExit) and saves what it must; a crash signal puts back what the platform
// took (its restore actions) and then ends the program as it would have ended.
#pragma once

#include <signal.h>

#include <iterator>

namespace korvalen::console {

// Every signal whose default would end the program without a core (and Ctrl+\'s SIGQUIT and the
// CPU time limit's SIGXCPU, whose default would leave one): the game ends cleanly, as on Ctrl+C.
// The real-time signals SIGRTMIN to SIGRTMAX, which end a program too, are handled alike.
inline constexpr int kExitSignals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1,
                                       SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                                       SIGIO,   SIGPWR,  SIGSTKFLT};
// A fault of the program itself: the terminal is put back and the signal goes on as it would have.
inline constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
// Ignored while the game runs, so that the write that would raise them (a closed pipe, a file
// past `ulimit -f`) fails instead and is told. A program the game starts gets them as standard.
inline constexpr int kIgnoredSignals[] = {SIGPIPE, SIGXFSZ};

// An exit signal sets the pending signal, without SA_RESTART so that it wakes the waiting read or
// poll at once; one the game was started with ignored (nohup) stays ignored. A crash signal runs
// the restore actions (restore_actions.h), then goes to whoever had it before (by default: the end
// of the program, with a core) as if the game had not been there. The ignored signals are set to
// be ignored. Remove puts back what was there.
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
