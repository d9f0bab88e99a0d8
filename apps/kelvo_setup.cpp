/*
 * Makes the passive-wait call on argv before run_program gets SETUP_MAIN, so it precedes all setup
 * work.
 */
#include "services/startup.hpp"
#include "services/threads.hpp"
#include "setup/setup_main.hpp"

int main(int argc, char** argv) {
  kelvo::services::use_passive_parallel_waits(argv);
  return kelvo::services::run_program("KELVO_SETUP", argc, argv, kelvo::setup::SETUP_MAIN);
}
