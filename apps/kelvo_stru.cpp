/*
 * Completes STRU_REGISTER before run_program receives STRU_MAIN, so registration precedes argument
 * handling.
 */
#include "services/startup.hpp"
#include "stru/stru_main.hpp"

int main(int argc, char** argv) {
  kelvo::stru::STRU_REGISTER();
  return kelvo::services::run_program("KELVO_STRU", argc, argv, kelvo::stru::STRU_MAIN);
}
