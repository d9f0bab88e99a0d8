#include <cstdio>

int main() {
  std::puts("kelvo_mesh: generates the panel model (.tvg, .geo, .FEM) of hull and free surface from a patch description (not yet available in this build).");
  return 0;
}
