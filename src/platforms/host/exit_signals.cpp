// SPDX-License-Identifier: GPL-3.0-or-later
#include "platforms/host/exit_signals.h"

#include <algorithm>

#include "console/program_end.h"
#include "platforms/host/restore_actions.h"
#include "platforms/host/signal_wake.h"

namespace korvalen::console {

namespace {

// What the signal handlers may touch: plain data, set up before they are installed.
volatile sig_atomic_t gSignal = 0;  // the first exit signal that reached the game
struct sigaction gExitPrevious[std::size(kExitSignals)];
struct sigaction gCrashPrevious[std::size(kCrashSignals)];
struct sigaction gIgnoredPrevious[std::size(kIgnoredSignals)];
// The real-time signals too end a program by default; their numbers are known only at run time.
constexpr int kMostRealTimeSignals = 64;
struct sigaction gRealTimePrevious[kMostRealTimeSignals];

int RealTimeSignals() {
  return std::min(SIGRTMAX - SIGRTMIN + 1, kMostRealTimeSignals);
}
bool gInstalled = false;

void OnExitSignal(int sig) {
  if (gSignal == 0) gSignal = sig;
  WakeFromSignal();
}

void OnCrashSignal(int sig) {
  RunRestoreActions();
  // Hand the signal to whoever had it before (the default: end with a core), as if we had not been
  // there.
  for (size_t i = 0; i < std::size(kCrashSignals); ++i) {
    if (kCrashSignals[i] == sig) sigaction(sig, &gCrashPrevious[i], nullptr);
  }
  raise(sig);
}

}  // namespace

void InstallExitSignalHandlers() {
  SignalWakeFd();  // made before a handler can write to it
  struct sigaction action {};
  // No SA_RESTART: the signal must wake the waiting read so the game can end at once.
  action.sa_handler = OnExitSignal;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < std::size(kExitSignals); ++i) {
    sigaction(kExitSignals[i], &action, &gExitPrevious[i]);
    // A signal the game was started with ignored (nohup) stays ignored. A closed terminal is then
    // still seen: as the end of input.
    if (gExitPrevious[i].sa_handler == SIG_IGN)
      sigaction(kExitSignals[i], &gExitPrevious[i], nullptr);
  }
  for (int i = 0; i < RealTimeSignals(); ++i) {
    sigaction(SIGRTMIN + i, &action, &gRealTimePrevious[i]);
    if (gRealTimePrevious[i].sa_handler == SIG_IGN)
      sigaction(SIGRTMIN + i, &gRealTimePrevious[i], nullptr);
  }
  struct sigaction crash {};
  crash.sa_handler = OnCrashSignal;
  sigemptyset(&crash.sa_mask);
  crash.sa_flags = SA_RESETHAND;
  for (size_t i = 0; i < std::size(kCrashSignals); ++i)
    sigaction(kCrashSignals[i], &crash, &gCrashPrevious[i]);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (size_t i = 0; i < std::size(kIgnoredSignals); ++i)
    sigaction(kIgnoredSignals[i], &ignore, &gIgnoredPrevious[i]);
  gInstalled = true;
}

void RemoveExitSignalHandlers() {
  if (!gInstalled) return;
  gInstalled = false;
  for (size_t i = 0; i < std::size(kExitSignals); ++i)
    sigaction(kExitSignals[i], &gExitPrevious[i], nullptr);
  for (size_t i = 0; i < std::size(kCrashSignals); ++i)
    sigaction(kCrashSignals[i], &gCrashPrevious[i], nullptr);
  for (size_t i = 0; i < std::size(kIgnoredSignals); ++i)
    sigaction(kIgnoredSignals[i], &gIgnoredPrevious[i], nullptr);
  for (int i = 0; i < RealTimeSignals(); ++i)
    sigaction(SIGRTMIN + i, &gRealTimePrevious[i], nullptr);
}

int PendingExitSignal() {
  return gSignal;
}

void ClearPendingExitSignal() {
  gSignal = 0;
}

void ThrowIfExitSignalled() {
  if (const int sig = gSignal; sig != 0) throw SignalExit{sig};
}

bool ExitSignalIgnoredAtStart(int sig) {
  for (size_t i = 0; i < std::size(kExitSignals); ++i) {
    if (kExitSignals[i] != sig) continue;
    if (gInstalled) return gExitPrevious[i].sa_handler == SIG_IGN;
    struct sigaction now {};
    return sigaction(sig, nullptr, &now) == 0 && now.sa_handler == SIG_IGN;
  }
  return false;
}

}  // namespace korvalen::console
