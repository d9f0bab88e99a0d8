#include <cstdio>

#include "services/startup.hpp"

namespace {
// Stands in for the program's main routine until it is built.
void main_routine() {
  std::puts("kelvo_stru: maps wave loads onto a structural finite-element model (not yet available in this build).");
}
}  // namespace

int main(int argc, char** argv) {
  return kelvo::services::run_program("KELVO_STRU", argc, argv, main_routine);
}
