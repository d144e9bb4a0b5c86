#include <cstdio>

int main() {
  std::puts("Korvalen: the console services are built; start-up comes next.");
  return 0;
}
