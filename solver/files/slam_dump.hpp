#pragma once
// The slamming dump file torv2slam: the panel model, the waves and the motions of every pass,
// unformatted sequential records, for the slamming program that reads them afterwards.
#include <string>

#include "platform/farray.hpp"

namespace kelvo::solver {

struct SlamDumpArgs {
  int pass_flag = 2, level = 4;     // level: the history index L of the pass
  int nbody = 0, ndry = 0, ncolloc = 0, nnodes = 0, npoints = 0, nmot = 6;
  const FArray<float, 2>& nodes;          // (3, nnodes)
  const FArray<int, 1>& panel_point;      // (nbody + ndry)
  const FArray<int, 1>& panel_colloc;     // (nbody + ndry)
  const FArray<int, 2>& node_lists;       // (4, npoints)
  const FArray<float, 2>& xct;            // (3, ncolloc)
  const FArray<float, 2>& geometry;       // (15, ncolloc); the first value is written
  const FArray<float, 2>& nvec;           // (nmot, ncolloc)
  float time = 0;
  int NOMEGA = 0, step = 0;
  const FArray<float, 1>* components[5];  // the two prepared arrays, BETA, AMPLTD, PHASE (NOMEGA used)
  const FArray<float, 2>& sdis;           // (1:5, nmot)
  const FArray<float, 2>& svel;
  const FArray<float, 2>& sacc;
  std::string FILE_SLAM, file2, file3;    // written as 200 characters each
  float TSTEP = 0;
  int pass = 1, mstep = 1;
  float transform[9] = {};
  float GRAV = 9.81f, DENSITY = 1025.0f;
};

// The header (first pass only) and records 1 to 8 of the pass. Write errors are not checked.
void write_slam_dump(int unit, const SlamDumpArgs& a);

}  // namespace kelvo::solver
