// The main routine as the program entry calls it: the command-line keys come from the
// argument store.
#include "mesh/mesh.hpp"
#include "services/args.hpp"
#include "services/stores.hpp"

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
  services::put_key("OUTNAME", "kelvo_mesh.lis");
  MESH_MAIN(keys);
}

}  // namespace kelvo::mesh
