#include <cstdio>

#include "services/startup.hpp"

namespace {
// Stands in for the program's main routine until it is built.
void main_routine() {
  std::puts("kelvo_setup: sets up and factorises the boundary-integral equations and writes the journal files (not yet available in this build).");
}
}  // namespace

int main(int argc, char** argv) {
  return kelvo::services::run_program("KELVO_SETUP", argc, argv, main_routine);
}
