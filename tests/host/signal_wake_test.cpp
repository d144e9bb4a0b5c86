// SPDX-License-Identifier: GPL-3.0-or-later
#include "platforms/host/signal_wake.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>

#include "platforms/host/exit_signals.h"
#include "platforms/host/resize_signal.h"

namespace korvalen::console {
namespace {

// Checks that exit and resize signals make one shared descriptor readable, so a wait polling it
// wakes, and that draining makes it quiet again. The descriptor and the noted signals outlast a
// test, so each test drains and takes its handlers away at its end.
bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  // A timeout of 0 makes poll answer at once, so a quiet descriptor gives false instead of
  // hanging.
  return poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

TEST(SignalWake, AnExitOrResizeSignalWakesAWaitAndDrainingPutsItToSleep) {
  const int fd = SignalWakeFd();
  ASSERT_GE(fd, 0);
  DrainSignalWake();
  EXPECT_FALSE(Readable(fd));

  InstallExitSignalHandlers();
  ClearPendingExitSignal();
  raise(SIGTERM);
  EXPECT_TRUE(Readable(fd));
  EXPECT_EQ(PendingExitSignal(), SIGTERM);
  DrainSignalWake();
  EXPECT_FALSE(Readable(fd));
  ClearPendingExitSignal();
  RemoveExitSignalHandlers();

  WatchResizeSignal();
  raise(SIGWINCH);
  EXPECT_TRUE(Readable(fd));
  EXPECT_TRUE(ResizeSignalled());
  UnwatchResizeSignal();
  DrainSignalWake();
  ClearResizeSignal();
}

TEST(SignalWake, AFloodOfSignalsNeverBlocksTheHandler) {
  WatchResizeSignal();
  // In a single thread, raise returns only after the handler has, so a handler blocked on a full
  // pipe would hang this loop.
  for (int i = 0; i < 100000; ++i) raise(SIGWINCH);  // far more than a pipe holds
  EXPECT_TRUE(Readable(SignalWakeFd()));
  UnwatchResizeSignal();
  DrainSignalWake();
  EXPECT_FALSE(Readable(SignalWakeFd()));
}

}  // namespace
}  // namespace korvalen::console
