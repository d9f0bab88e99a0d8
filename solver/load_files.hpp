#pragma once
// The load files of the sectional loads: per cut family (x, y, z) one file of total loads and
// one per force kind whose output flag is set, and the plot file of the shear force, torsion
// and bending moments of the x and y cuts; opened with their headers once at start-up, and
// continued after a restart.
#include <array>
#include <string>
#include <string_view>

#include "input/kelvo_inp_items.hpp"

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

}  // namespace kelvo::solver
