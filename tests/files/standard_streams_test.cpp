// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/standard_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

namespace korvalen::console {
namespace {

// What descriptor fd refers to, as /proc names it ("/dev/null", "pipe:[...]"); empty when closed.
std::string Target(int fd) {
  char link[PATH_MAX];
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = readlink(path.c_str(), link, sizeof link - 1);
  return n < 0 ? std::string() : std::string(link, static_cast<size_t>(n));
}

// In a child of its own, the descriptors of `closed` closed, the others on a pipe: after the call
// every closed one is /dev/null (readable as stdin, writable as the others), an open one is left
// as it was, and the next file opened lands above them. The child's exit status says which check
// failed (0: none).
int RunWith(const std::vector<int>& closed) {
  const pid_t pid = fork();
  if (pid != 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
  }
  int keep[2];
  if (pipe(keep) != 0) _exit(90);
  for (int fd = 0; fd <= 2; ++fd) dup2(keep[1], fd);
  for (int fd : closed) close(fd);
  close(keep[0]);
  close(keep[1]);
  OpenClosedStandardStreams();
  for (int fd = 0; fd <= 2; ++fd) {
    bool wasClosed = false;
    for (int c : closed) wasClosed = wasClosed || c == fd;
    const std::string target = Target(fd);
    if (wasClosed && target != "/dev/null") _exit(10 + fd);
    if (!wasClosed && target.rfind("pipe:", 0) != 0) _exit(20 + fd);
    const int mode = fcntl(fd, F_GETFL) & O_ACCMODE;
    if (wasClosed && mode != (fd == 0 ? O_RDONLY : O_WRONLY)) _exit(30 + fd);
  }
  const int next = open("/dev/null", O_RDONLY);
  if (next < 3) _exit(40);
  _exit(0);
}

TEST(StandardStreams, EachClosedOneIsOpenedOnDevNullAndTheOthersStay) {
  const std::vector<std::vector<int>> cases = {{}, {2}, {1}, {0}, {0, 2}, {1, 2}, {0, 1, 2}};
  for (const auto& closed : cases) {
    std::string name;
    for (int fd : closed) name += std::to_string(fd) + " ";
    EXPECT_EQ(RunWith(closed), 0) << "closed: " << name;
  }
}

}  // namespace
}  // namespace korvalen::console
