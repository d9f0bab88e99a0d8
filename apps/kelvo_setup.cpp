#include "services/program.hpp"
#include "services/startup.hpp"

namespace {
// Stands in for the program's main routine until it is built: the common opening (listing and
// banner), then one line saying what the program will do.
void main_routine() {
  kelvo::services::start_program("kelvo_setup");
  kelvo::services::write_listing_line(" kelvo_setup: sets up and factorises the boundary-integral equations and writes the journal files (not yet available in this build).");
}
}  // namespace

int main(int argc, char** argv) {
  return kelvo::services::run_program("KELVO_SETUP", argc, argv, main_routine);
}
