#pragma once
// The datasets of a kelvo_fourier run: one record per kelvo_solve run, named by a line of the
// run-data file and filled from the run's solver input, its panel-model header and its
// ship-parameter file.
#include <string>
#include <string_view>
#include <vector>

#include "platform/farray.hpp"

namespace kelvo::fourier {

// Fixed units of the program.
inline constexpr int INPUT_UNIT = 5;
inline constexpr int LISTING_UNIT = 6;
inline constexpr int INPUT_LOG_UNIT = 7;
inline constexpr int DATA_UNIT = 20;    // the file a reader has open for the moment

inline std::string name_field(std::string_view s = "0") {
  std::string r(s);
  r.resize(200, ' ');
  return r;
}

struct Dataset {
  std::string title = std::string(80, ' ');
  std::string input_file = name_field();
  std::string FILE_TVG = name_field(), FILEPR = name_field(), FILEPRESS = name_field(), FILEFRC = name_field(),
              FILEMOT = name_field(), FILEPF = name_field(), SHIPPAR = name_field(), FILEREL = name_field(),
              FILLD = name_field(), DETFRC = name_field(), FILEWEL = name_field(), offbody_file = name_field();
  float ALENGTH = 0, GRAV = 0, DENSITY = 0;
  int ILIN = 0;
  int run_kind = 0;  // 1 forced motion, 2 MODE = -1, 3 MODE = 0
  int IFORM = 0, MODE = 0;
  int nmat = 0;
  float xcg = 0, ycg = 0, zcg = 0, xcb = 0, ycb = 0, zcb = 0;
  float XMTN = 0, YMTN = 0, ZMTN = 0;
  float tvg_dz = 0, tvg_trim = 0, tvg_dx = 0, tvg_dy = 0, tvg_heel = 0, tvg_rotz = 0;
  std::string tvg_code = " ";
  float t_required = 0;
  int spacing_flag = 0;
  float wllen = 0, displ = 0, warea = 0, sarea = 0, wght = 0, beam = 0;
  int nfreq_analysis = 0;
  FArray<float, 1> freq_analysis;
  bool tvg_flag = false;
  int KFILTER = 0, MSTEADY = 0, IFSBC = 0;
  bool WADD_FILTER = false;
  bool calm_run = false;
  int NOMEGA = 0;
  float SPEEDX = 0, SEA_DEPTH = 0;
  // wave components, nwave entries each
  FArray<float, 1> omega_sign, PERIOD, BETA, AMPLTD, PHASE, phase_rad, omega, omega_e;
  int NLOAD1 = 0, NLOAD2 = 0, NLOAD3 = 0;
  FArray<int, 1> ILOUT{40};
  FArray<float, 2> cuts_x, cuts_y, cuts_z;  // (3, max(n, 1))
  int NREL = 0;
  FArray<float, 2> rel_points;
  int NWEL = 0;
  FArray<float, 2> wel_points;
  int NOFFUDF = 0;
  FArray<float, 2> off_points;
  int NPRESS = 0;
  FArray<float, 2> press_points;
  FArray<int, 1> press_index;
  FArray<float, 2> press_centroid, press_normal;
  FArray<float, 1> press_area;
  FArray<float, 3> press_corners;  // (4, 3, NPRESS)
  int npoint_forces = 0;
  FArray<float, 2> pf_points;
  int tvg_isym = 0;
  int n_wet_patches = 0;
  int npatch = 0;
  FArray<int, 1> wet_patch_panels;
  FArray<float, 2> mass_matrix{6, 6}, restoring_matrix{6, 6};
};

struct DatasetsModule {
  int NDATASETS = 0;
  FArray<Dataset, 1> datasets;
  int current_dataset = 0;
  std::vector<std::string> shippar_lines;  // 80 characters each, of the last file read
  int INFWADD = 0;                         // of the last dataset read
};
extern DatasetsModule datasets_module;  // a test resets it with datasets_module = {}

// Reads the run-data file (open on the input unit) and every dataset; status 0.
void rundata(int& status);
// The solver input of dataset n; status 0.
void readinp(int n, int& status);
// The panel-model header of dataset n; status 1 when the file is missing or corrupt.
void readtvg(int n, int& status);
// The ship-parameter file of dataset n, whose panel model has npatch patches.
void readpar(int n, int npatch);
// The real in columns 49-60 of the line (1-based) of the ship-parameter lines.
[[nodiscard]] float shippar_value(int line);

}  // namespace kelvo::fourier
