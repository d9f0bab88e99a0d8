#include <cstdio>

int main() {
  std::puts("kelvo_snapshots: writes chosen instants of a solver run as a result interface file (not yet available in this build).");
  return 0;
}
