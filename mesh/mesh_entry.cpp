// The main routine as the program entry calls it: the command-line keys come from the
// argument store.
#include "mesh/mesh.hpp"
#include "services/args.hpp"
#include "services/program.hpp"

namespace kelvo::mesh {

void MESH_MAIN() {
  MeshKeys keys;
  int status = 0;
  services::GetArgValue("INPUT", keys.INPUT, status, 200);
  services::GetArgValue("OUTPUT", keys.OUTPUT, status, 200);
  services::GetArgValue("MODE", keys.MODE, status, 5);
  status = 0;
  services::GetArgRealValue("BASELINE", keys.BASELINE, status);
  keys.baseline_given = status == 0;
  if (status == -1) {
    // given, but not a number as a whole ("0,5", "0.5x"): named on the listing, not used
    int text_status = 0;
    services::GetArgValue("BASELINE", keys.baseline_refused, text_status, 80);
  }
  // identification, the listing "kelvo_mesh.lis" on unit 6 and the short banner; a failed
  // start stops the run with status 1
  keys.program_start = [] {
    services::start_program("kelvo_mesh");
    return true;
  };
  MESH_MAIN(keys);
}

}  // namespace kelvo::mesh
