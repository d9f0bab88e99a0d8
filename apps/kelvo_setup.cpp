#include "services/startup.hpp"
#include "setup/setup_main.hpp"

int main(int argc, char** argv) {
  return kelvo::services::run_program("KELVO_SETUP", argc, argv, kelvo::setup::SETUP_MAIN);
}
