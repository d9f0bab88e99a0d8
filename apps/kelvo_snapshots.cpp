#include <cstdio>

#include "services/startup.hpp"

namespace {
// Stands in for the program's main routine until it is built.
void main_routine() {
  std::puts("kelvo_snapshots: writes chosen instants of a solver run as a result interface file (not yet available in this build).");
}
}  // namespace

int main(int argc, char** argv) {
  return kelvo::services::run_program("KELVO_SNAPSHOTS", argc, argv, main_routine);
}
