#pragma once
// Records of the force series files: the total-force, force-kind, drift and wave-added files
// (and the motion files, which share their layout), the point-force file and the prescribed
// auxiliary-force file; and the two "variables=" header lines of the force and motion files.
#include <span>
#include <string>

#include "platform/farray.hpp"

namespace kelvo::solver {

inline constexpr std::size_t VARIABLES_LINE_LENGTH = 200;

struct ForceRecordsModule {
  // fixed once the result files are opened
  std::string FORCE_VARIABLES_LINE;   // 200 characters, blank-padded
  std::string MOTION_VARIABLES_LINE;  // 200 characters, blank-padded
  // run state, moving forward with the time; not in the restart file
  int aux_index = 2;                  // table index of the last auxiliary-force interpolation
};
extern ForceRecordsModule force_records;  // a test starts with force_records = {}

// " variables=t" then ",<letter><k>" for k = 1..nmot, then ",wav"; cut at 200 characters
// (more than 48 modes no longer fit), not padded.
[[nodiscard]] std::string variables_line(char letter, int nmot);
// Fills FORCE_VARIABLES_LINE (letter f) and MOTION_VARIABLES_LINE (letter d).
void build_variables_lines(int nmot);

// One force record (F14.6,1P,100E14.6): the time, the n components of F scaled to the ship
// (forces and the generalised components 7..n by s^3, moments by s^4 and moved to the point
// s*(x, y, z)) and s*eta. A failed write stops the run.
void WRITE_FORCE_RECORD(int unit, float time, std::span<const float> F, float eta, float x, float y, float z, int n,
                        float s);

// The point-force records of one output step. points and forces are (3, m); the forces are
// multiplied by force_scale. Two couple points carry the roll moment M: (0, 0, M/b) at
// (0, b/2, 0) and (0, 0, -M/b) at (0, -b/2, 0). form 0: one line per point with the time,
// the position and the force; form 1: the time and the force triples only, 4 triples on the
// first line and 4 on each continuation line. Other forms write nothing.
void WRITE_POINT_FORCE_RECORD(int unit, int form, float time, const FArray<float, 2>& points,
                              const FArray<float, 2>& forces, float force_scale, float b, float M);

// One record of the prescribed auxiliary forces at the nondimensional time t: the table A
// (6, w, K) of six components per location and tabulated time T(1..K), interpolated in time
// and scaled by rho*g*L^3 (forces) and rho*g*L^4 (moments); the time is written times
// sqrt(L/g) and eta times L. With more than four locations the locations 5..w and eta follow
// in continuation lines. The table index moves only forward from call to call. A failed write
// stops the run.
void WRITE_AUX_FORCE_RECORD(int unit, float t, float eta, float rho, float g, float L, int w,
                            const FArray<float, 1>& T, const FArray<float, 3>& A);

}  // namespace kelvo::solver
