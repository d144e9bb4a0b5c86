// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace korvalen::console {

void OpenClosedStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is the closed one, as every one below it is open by now.
    const int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null < 0) return;  // no /dev/null to be had: nothing more can be done
    if (null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
}

}  // namespace korvalen::console
