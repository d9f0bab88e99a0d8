#pragma once
// The run of kelvo_setup: input and panel model, model summary, journal files, equation
// assembly and factorisation, base flow, off-body kinematics and the B-spline filter files.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/program_inputs.hpp"
#include "panel_model/panel_model.hpp"
#include "setup/influence.hpp"
#include "setup/journals.hpp"
#include "setup/seteqn.hpp"

namespace kelvo::setup {

// The steps of the run, in their order; a step that the input does not ask for is left out.
enum class SetupStep { control_surface, offbody_points, assembly, offbody_rows, base_flow, offbody_journal, filter };

// Called after every step (after each sheet's filter file; the journals are opened, under
// their temporary names, between the off-body points and the assembly). Tests use it to look
// at the files or to break the run at a step; unset in a run.
struct SetupProbe {
  void (*after_step)(SetupStep step) = nullptr;
};
extern SetupProbe setup_probe;

// The arguments of an equation assembly for the run that SETUP_MAIN is making: its journal
// units, model counts, influence items and depth, with the given INFINVS.
SeteqnArgs run_seteqn_args(int lis, int infinvs);

// Stored copy of the model placement, read by the control surface from horizontal cuts.
struct ModelPlacement {
  float x0 = 0, y0 = 0, z0 = 0, angle1 = 0, angle2 = 0, angle3 = 0;
  bool order = false;  // the order flag of the panel-model header
};

// Module data of the run.
struct SetupMainModule {
  // fixed once the input and the model are read
  std::string prefix;              // file prefix of the run (INPUT argument, "setup" by default)
  // the input items (built at the start of the run: their defaults come from the namelist
  // reader's tables, which are not ready while static data is initialised)
  std::optional<input::SetupInput> input;
  float sea_depth = -1;            // nondimensional after the read
  int npatch = 0, ntot = 0, isym = 0, maxsh = 0;
  int ntail = 0;                   // trailing seven-integer records of the panel-model file
  std::uint64_t model_checksum = 0;  // of the panel model as read, kept on .jou3
  panel_model::HydroSummary hydro; // in the units of the computation frame
  int noff = 0, nev = 0;
  int n_kernel = 0;                // kernel count handed to the base flow
  ModelPlacement placement;        // set_mesh_transform
  std::vector<std::string> filter_files;
  InfluenceGrid influence_view;    // the grid as the influence routines see it
  FArray<float, 2> panel_ref;      // (2, slots): reference length 1 and element area
};
extern SetupMainModule setup_main_state;  // a test resets it with setup_main_state = {}

// The whole run of kelvo_setup; returns after "FINISHED: SUCCESS", stops the run on any error.
void SETUP_MAIN();

// Pre-scan of the panel-model files on the unit, which must be open on the hull file: the
// patch count of both files, the unknown count sum (n1 + 2)(n2 + 2), the symmetry flag (of the
// free-surface file when one is named) and the node count sum (n1 + 1)(n2 + 1). Closes the
// hull file; when fs_file is not "0" opens it on the same unit and leaves it open. Returns 0,
// or -1 with message set when a file cannot be opened or read.
[[nodiscard]] int scan_tvg_dims(int unit, std::string_view fs_file, int& npatch, int& ntot, int& isym, long& nnodes,
                                std::string& message);

void set_mesh_transform(float x0, float y0, float z0, float angle1, float angle2, float angle3, bool order);
// Places p (frame of the panel-model file) into the computation frame with the stored placement.
void transform_point(float p[3]);

// The influence routines' view of panel_model::grid, attached (after the grid is read).
void attach_influence_grid();

}  // namespace kelvo::setup
