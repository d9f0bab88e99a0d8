/*
 * Starts MESH_MAIN through run_program and exits with the value that returns.
 */
#include "mesh/mesh.hpp"
#include "services/startup.hpp"

int main(int argc, char** argv) {
  return kelvo::services::run_program("BENTRA_MESH", argc, argv, kelvo::mesh::MESH_MAIN);
}
