// SPDX-License-Identifier: GPL-3.0-or-later
// The program keyecho starts in the tests of running another program: it shows that it runs, waits
// for a line, and ends.
#include <cstdio>
#include <string>

int main() {
  std::printf("CHILD RUNNING\n");
  std::fflush(stdout);
  int c;
  while ((c = std::getchar()) != EOF && c != '\n' && c != '\r') {
  }
  return 0;
}
