#pragma once
// The mass file: the group MASS_INP with the rigid-body mass matrix, the load cuts with their
// boxes and the mass matrices of the body parts they cut off.
#include <string>
#include <string_view>

#include "platform/farray.hpp"

namespace kelvo::input {

struct MassModule {
  // results of the last read, divided by the water density
  FArray<float, 2> RIGID_MASS_MATRIX{{1, 6}, {1, 6}};
  FArray<float, 3> CUT_MASS_MATRICES;  // (6, 6, NLOAD1 + NLOAD2 + NLOAD3)
  // the reader's own items of the group, reset at every read
  int NFLEX = 0;
  std::string FILEFLEX = std::string(80, ' ');
  float RGYR_X = 0, RGYR_Y = 0, RGYR_Z = 0, MOM_XZ = 0, MOM_YZ = 0, MOM_XY = 0;
  FArray<float, 1> MASSMAT{{1, 36}};
  FArray<float, 1> SECMAT{{1, 10692}};
};
extern MassModule mass_module;

struct MassInpArgs {
  int& NLOAD1;
  int& NLOAD2;
  int& NLOAD3;
  FArray<int, 1>& ILOUT;  // at least 9 entries; the first nine belong to the group
  FArray<float, 2>& XLOAD1;
  FArray<float, 2>& XLOAD2;
  FArray<float, 2>& XLOAD3;
  FArray<float, 2>& BOXLOAD1;
  FArray<float, 2>& BOXLOAD2;
  FArray<float, 2>& BOXLOAD3;
  float& MASS;
  float& XCG;
  float& YCG;
  float& ZCG;
  float (&gyration)[6];
};

// Reads the mass file (unit 10) into the caller's items and the module's matrices; status is
// the result of the second read. Failures end the run with status 0 and their listing lines.
void READ_MASS_INP(MassInpArgs a, float density, int& status, std::string_view file);

}  // namespace kelvo::input
