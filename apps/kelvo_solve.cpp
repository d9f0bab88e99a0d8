#include <cstdio>

int main() {
  std::puts("kelvo_solve: runs the time-domain simulation of the body in waves (not yet available in this build).");
  return 0;
}
