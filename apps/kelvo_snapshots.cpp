#include "platform/stop.hpp"
#include "services/program.hpp"
#include "services/startup.hpp"

namespace {
// Stands in for the program's main routine until it is built: the common opening (listing and
// banner), then one line saying what the program will do. The run cannot do its job, so it ends
// as a failed run (status 1): a script chain never reads success from it.
void main_routine() {
  kelvo::services::start_program("kelvo_snapshots");
  kelvo::services::write_listing_line(" kelvo_snapshots: writes chosen instants of a solver run as a result interface file (not yet available in this build).");
  kelvo::STOP_PROGRAM(1);
}
}  // namespace

int main(int argc, char** argv) {
  return kelvo::services::run_program("KELVO_SNAPSHOTS", argc, argv, main_routine);
}
