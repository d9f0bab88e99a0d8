#pragma once
// The run parameters of kelvo_stru: STRU_INPUT (defaults, the command-line keys SNAP,
// PRESSURE_SCALING and STRETCH_AMP, then the group STRU_PARAMETERS of <INPUT>.inp or its older
// fixed form) and READ_SNAPSHOT_SCALES (the solver's and the snapshot program's items that the
// time-domain results need).
#include <string>
#include <string_view>

#include "platform/farray.hpp"

namespace kelvo::stru {

inline constexpr int STRU_LISTING_UNIT = 6;
inline constexpr int SCALES_INPUT_UNIT = 11;  // <prefix>solve.inp, then <prefix>snapshots.inp

inline constexpr int MAX_TANKS = 100;
inline constexpr int MAX_USER_POINTS = 100;   // acceleration and zero-pressure points
inline constexpr int MAX_POINT_NODES = 100;   // places of NODEN

// The items of STRU_PARAMETERS; one instance for the run, fixed once STRU_INPUT has read them
// (NPOINT is lowered by the result reading).
struct StruParameters {
  bool LIN_SNAP = false;
  int WL_PRES = 1;
  float WL_PRES_XMIN = -1.0e30f, WL_PRES_XMAX = 1.0e30f;
  FArray<float, 1> WAVEAM{Bounds(1, 1)};
  std::string GRIPRE = std::string(200, ' ');
  std::string FILPRE = std::string(200, ' ');
  int ISEANA = 1;
  float DISTOL = 50.0f, ANGTOL = 40.0f;
  int IFLGRA = 1;
  bool LFORM = false;
  int ISTATN = 0;
  int NTNK = 1;
  FArray<int, 1> TNKNUM{Bounds(1, MAX_TANKS)};
  FArray<float, 1> RHOTAN{Bounds(1, MAX_TANKS)};
  int NACCPT = 0;
  FArray<int, 1> ACCUSR{Bounds(1, MAX_USER_POINTS)};
  FArray<float, 2> ACCPT{Bounds(1, 3), Bounds(1, MAX_USER_POINTS)};
  int NZERPT = 0;
  FArray<int, 1> ZERUSR{Bounds(1, MAX_USER_POINTS)};
  FArray<float, 2> ZEROPT{Bounds(1, 3), Bounds(1, MAX_USER_POINTS)};
  int NPOINT = 0;
  FArray<int, 1> NODEN{Bounds(1, MAX_POINT_NODES)};
  int MOR_TOPSEL = 0;
  double TSTART = 0, TLAST = 0, DELT = 0;
  int NSTEP = 0;
  int NON_COMPLEX = 0;
  int ISTATIC = 1;

  StruParameters();
};
extern StruParameters stru_parameters;  // a test fixture starts with stru_parameters = {}

// What READ_SNAPSHOT_SCALES keeps: items of the solver's input and of the snapshot input.
struct SnapshotScales {
  std::string FILEPR = std::string(200, ' ');  // the solver's panel-pressure file
  int IRESTYP = 0;
  float HS = 0, TZ = 0, MAINHEADING = 0, SEA_DEPTH = -1;
  float SC_LEN = 1, SC_MAS = 1;
  float mass_length_scale = 1;                 // SC_MAS / SC_LEN
};
extern SnapshotScales snapshot_scales;  // a test fixture starts with snapshot_scales = {}

// Sets every item of p to its default, applies the command-line keys and reads <INPUT>.inp on
// inp_unit (the namelist, else the fixed form). Stops the run (status 0) when the file cannot
// be opened, when the fixed form ends before its point-force nodes are read, or when NPOINT
// exceeds the 100 places of NODEN.
void STRU_INPUT(int inp_unit, int lis_unit, std::string_view INPUT, StruParameters& p);

// Reads FILEPR, IRESTYP, HS, TZ, MAINHEADING and SEA_DEPTH from <prefix>solve.inp and SC_LEN and
// SC_MAS from <prefix>snapshots.inp into snapshot_scales; listing on unit 6, input on unit 11.
void READ_SNAPSHOT_SCALES(std::string_view prefix);

}  // namespace kelvo::stru
