// SPDX-License-Identifier: GPL-3.0-or-later
#include "platforms/host/signal_wake.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

namespace korvalen::console {

namespace {

// Written by the handlers, so plain ints set before any handler can see them.
volatile int gReadEnd = -1;
volatile int gWriteEnd = -1;

void MakePipe() {
  int ends[2];
  if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) return;
  gReadEnd = ends[0];
  gWriteEnd = ends[1];
}

}  // namespace

int SignalWakeFd() {
  if (gReadEnd < 0) MakePipe();
  return gReadEnd;
}

void WakeFromSignal() {
  const int fd = gWriteEnd;
  if (fd < 0) return;
  const int saved = errno;
  const char byte = 1;
  ssize_t ignored = write(fd, &byte, 1);  // EAGAIN: the pipe is full, so the wait is woken anyway
  (void)ignored;
  errno = saved;
}

void DrainSignalWake() {
  const int fd = gReadEnd;
  if (fd < 0) return;
  char bytes[64];
  while (read(fd, bytes, sizeof bytes) > 0) {
  }
}

}  // namespace korvalen::console
