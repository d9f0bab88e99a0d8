#include "services/program.hpp"
#include "services/startup.hpp"

namespace {
// Stands in for the program's main routine until it is built: the common opening (listing and
// banner), then one line saying what the program will do.
void main_routine() {
  kelvo::services::start_program("kelvo_stru");
  kelvo::services::write_listing_line(" kelvo_stru: maps wave loads onto a structural finite-element model (not yet available in this build).");
}
}  // namespace

int main(int argc, char** argv) {
  return kelvo::services::run_program("KELVO_STRU", argc, argv, main_routine);
}
