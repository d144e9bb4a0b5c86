// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/executable_dir.h"

#include <unistd.h>

namespace korvalen::console {

// Reads the running program's path from its link and cuts it at the last slash.
std::string ExecutableDir() {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  // readlink writes no terminating zero, so n sets the length.
  std::string path(buffer, static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  // For /game the slash is at 0: cutting there would return the failure value.
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace korvalen::console
