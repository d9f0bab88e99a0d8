#include "services/startup.hpp"
#include "solver/solve_main.hpp"

int main(int argc, char** argv) {
  return kelvo::services::run_program("KELVO_SOLVE", argc, argv, kelvo::solver::SOLVE_MAIN);
}
