#pragma once
// The load files of the sectional loads: per cut family (x, y, z) one file of total loads and
// one per force kind whose output flag is set, and the plot file of the shear force, torsion
// and bending moments of the x and y cuts; opened with their headers once at start-up, and
// continued after a restart.
#include <array>
#include <string>
#include <string_view>

#include "input/kelvo_inp_items.hpp"
#include "panel_model/panel_model.hpp"
#include "platform/farray.hpp"
#include "solver/core/run_control.hpp"

namespace kelvo::solver {

inline constexpr int FORCE_KINDS = 40;
inline constexpr int LOAD_PLOT_UNIT = 30;

// The load-file suffix of force kind k (1..40).
[[nodiscard]] std::string_view load_file_suffix(int k);

struct LoadFilesModule {
  // fixed once the files are open
  std::array<int, 3> total_units{31, 32, 33};
  std::array<std::array<int, FORCE_KINDS>, 3> kind_units{};  // drawn for every direction and kind
  std::array<std::string, 3> total_files;                    // blank: not opened
  std::array<std::array<std::string, FORCE_KINDS>, 3> kind_files;
  std::string plot_file;                                     // blank: not opened
  int plot_unit = 0;
};
extern LoadFilesModule load_files;  // a test starts with load_files = {}

struct LoadFileArgs {
  int lis = 6;
  int nstep = 0;              // time steps of the run (the header's J=)
  int istep0 = 0;             // restart step
  int anim_first_step = 1, anim_last_step = 0;
  std::string viewer_name;    // the animation name as the result files leave it; blank: FILEWP
  const input::KelvoInp* items = nullptr;  // FILLD, IFORM, ILOUT, NLOAD1-3, FILEWP, ISTART, FILESTATUS
};

// Opens the files of every family with cuts (and the plot file when FILEWP is given) and writes
// the headers of those opened new. A failed header write: "ERROR: Not able to write into file."
// on the listing and the stop (status 0); open failures are reported by the opener.
void OPEN_LOAD_FILES(const LoadFileArgs& a);

// One output step of the load files, on the units OPEN_LOAD_FILES left in load_files.
struct WriteLoadsArgs {
  const input::KelvoInp* items = nullptr;  // IFORM, ILOUT, NLOAD1-3, FILEWP, ALENGTH, GRAV, DENSITY
  float t = 0;                 // time (nondimensional)
  bool in_window = false;      // the step lies in the animation window: the plot records too
  panel_model::MeshTransform frame;  // the input frame of the panel model
  // per family x, y, z: cut points (3, >= ncut), totals (6, ncut), kinds (6, ncut, 40)
  const FArray<float, 2>* point[3] = {nullptr, nullptr, nullptr};
  FArray<float, 2>* totals[3] = {nullptr, nullptr, nullptr};
  FArray<float, 3>* kinds[3] = {nullptr, nullptr, nullptr};
};

// Scaled to full scale (time by sqrt(L/g), forces by rho g L^3, moments by rho g L^4, points
// by L): IFORM = 0, one record per cut, (F14.6,1P,3E11.3,6E20.10), time, the cut point in the
// input frame and the six components in the solver's axes; IFORM = 1, the loads are first
// rotated into the input frame (in place), then one record per file, (F14.6,1P,12E20.10) with
// cuts 1-2 and continuation lines (14X,1P,12E20.10) of two cuts each. Then, in the animation
// window with FILEWP given, the plot records of the x and y cuts. A failed write: "ERROR: Not
// able to write into file." on the listing and the stop (status 0).
void WRITE_LOADS(const WriteLoadsArgs& a);

// WRITE_LOADS as the time loop calls it: the step's time, the animation window of the run and the cut
// loads of the working arrays.
void write_loads_main_call(input::KelvoInp& items, RunControl& runctl);

}  // namespace kelvo::solver
