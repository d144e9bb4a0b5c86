// SPDX-License-Identifier: GPL-3.0-or-later
#include "platforms/host/resize_signal.h"

#include <signal.h>

#include "platforms/host/signal_wake.h"

namespace korvalen::console {

namespace {

volatile sig_atomic_t gResized = 0;  // SIGWINCH came: the terminal may have a new size
struct sigaction gResizePrevious {};

// The size is taken where the game waits, not here.
void OnResize(int) {
  gResized = 1;
  WakeFromSignal();
}

}  // namespace

void WatchResizeSignal() {
  SignalWakeFd();
  gResized = 0;
  struct sigaction onResize {};
  onResize.sa_handler = OnResize;
  sigemptyset(&onResize.sa_mask);
  sigaction(SIGWINCH, &onResize, &gResizePrevious);
}

void UnwatchResizeSignal() {
  sigaction(SIGWINCH, &gResizePrevious, nullptr);
}

bool ResizeSignalled() {
  return gResized != 0;
}

void ClearResizeSignal() {
  gResized = 0;
}

}  // namespace korvalen::console
