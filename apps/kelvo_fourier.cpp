#include <cstdio>

int main() {
  std::puts("kelvo_fourier: performs the harmonic analysis of solver time series (not yet available in this build).");
  return 0;
}
