#include <cstdio>

#include "services/startup.hpp"

namespace {
// Stands in for the program's main routine until it is built.
void main_routine() {
  std::puts("kelvo_mesh: generates the panel model (.tvg, .geo, .FEM) of hull and free surface from a patch description (not yet available in this build).");
}
}  // namespace

int main(int argc, char** argv) {
  return kelvo::services::run_program("TORV_MESH", argc, argv, main_routine);
}
