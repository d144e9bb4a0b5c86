// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a piece of a test in a child process whose address space is capped, so that a reader that
// takes in a whole huge file fails there (out of memory) instead of slowing the machine down.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "support/sanitizers.h"

namespace korvalen::testing_support {

// The sanitizers reserve terabytes of address space up front: a cap cannot work under them.
inline constexpr bool kCanCapMemory = !kAddressSanitizer;

// True when `body` returned true in a child whose address space was capped at capBytes; an
// exception (std::bad_alloc) or a crash there gives false. Without a cap (under the sanitizers)
// the body runs in the child all the same.
inline bool WithinMemory(size_t capBytes, const std::function<bool()>& body) {
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    if (kCanCapMemory) {
      const rlimit cap{capBytes, capBytes};
      ::setrlimit(RLIMIT_AS, &cap);
    }
    bool ok = false;
    try {
      ok = body();
    } catch (...) {
      ok = false;
    }
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace korvalen::testing_support
