#include <cstdio>

int main() {
  std::puts("kelvo_setup: sets up and factorises the boundary-integral equations and writes the journal files (not yet available in this build).");
  return 0;
}
