/*
 * Delegates to run_program with SNAPSHOTS_MAIN; its return value ends the process.
 */
#include "services/startup.hpp"
#include "snapshots/snapshots.hpp"

int main(int argc, char** argv) {
  return kelvo::services::run_program("KELVO_SNAPSHOTS", argc, argv, kelvo::snapshots::SNAPSHOTS_MAIN);
}
