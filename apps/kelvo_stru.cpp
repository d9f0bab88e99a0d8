#include <cstdio>

int main() {
  std::puts("kelvo_stru: maps wave loads onto a structural finite-element model (not yet available in this build).");
  return 0;
}
