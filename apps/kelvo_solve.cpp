/*
 * Enters SOLVE_MAIN through run_program, but only once use_passive_parallel_waits has returned.
 */
#include "services/startup.hpp"
#include "services/threads.hpp"
#include "solver/driver/solve_main.hpp"

int main(int argc, char** argv) {
  kelvo::services::use_passive_parallel_waits(argv);
  return kelvo::services::run_program("KELVO_SOLVE", argc, argv, kelvo::solver::SOLVE_MAIN);
}
