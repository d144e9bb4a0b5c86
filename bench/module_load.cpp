// SPDX-License-Identifier: GPL-3.0-or-later
// How long loading the SDL module takes (korvalen-sdl.so with SDL2 and the libraries it brings),
// in a fresh process each time that maps nothing of SDL's before, as the game loads it once while
// its title waits for a key. A first sound that had to load it itself would be that much later.
// The figure is printed as a line for bench/run.sh (figures.h).
//
//   bench_module_load [runs]
#include <dlfcn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "figures.h"

namespace korvalen::bench {
namespace {

double NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// In the child: loads the module as the game does and prints the time it took.
int LoadOnce(const char* path) {
  const double start = NowMs();
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr || dlsym(handle, "korvalen_sdl_module") == nullptr) {
    std::fprintf(stderr, "bench_module_load: %s\n", dlerror());
    return 1;
  }
  std::printf("%.3f\n", NowMs() - start);
  return 0;
}

// Runs this program again to load the module once; the time, -1 when it failed.
double LoadInChild(const char* self, const std::string& path) {
  int ends[2];
  if (pipe(ends) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    dup2(ends[1], STDOUT_FILENO);
    close(ends[0]);
    close(ends[1]);
    execl(self, self, "--once", path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ends[1]);
  char text[64] = {};
  const ssize_t got = child > 0 ? read(ends[0], text, sizeof text - 1) : -1;
  close(ends[0]);
  int status = 1;
  if (child > 0) waitpid(child, &status, 0);
  return got > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? std::atof(text) : -1;
}

}  // namespace
}  // namespace korvalen::bench

int main(int argc, char** argv) {
  namespace b = korvalen::bench;
  if (argc == 3 && std::strcmp(argv[1], "--once") == 0) return b::LoadOnce(argv[2]);
  const int runs = argc > 1 ? std::atoi(argv[1]) : 21;
  const std::string path = std::string(KORVALEN_GAME_DIR) + "/korvalen-sdl.so";
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const double one = b::LoadInChild("/proc/self/exe", path);
    if (one < 0) {
      b::Figure("Sound: loading the SDL module", "failed", "-", "MISSED");
      return 1;
    }
    ms.push_back(one);
  }
  std::sort(ms.begin(), ms.end());
  b::Figure("Sound: loading the SDL module, in a process with no SDL yet (median of " +
                std::to_string(runs) + ")",
            b::Format("%.1f ms", ms[ms.size() / 2]), "-", "-",
            "slowest " + b::Format("%.1f ms", ms.back()) +
                "; the game does it while its title waits for a key, before the first sound");
  return 0;
}
