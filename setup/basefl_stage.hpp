#pragma once
// The base flow as a stage of the set-up main flow.
#include "input/program_inputs.hpp"

namespace kelvo::setup {

// BASEFL on the journal units of jou_units for the model of
// panel_model::grid and setup_main_state (symmetry, counts, trailing records, NOFF, the
// reference table of panvel), with the base-flow items of the input, n_kernel sea-bottom image
// pairs and the nondimensional depth. The off-body points, when NOFF > 0, are those of
// basefl_state.offbody_xyz; without them the run stops with a message.
void base_flow_stage(int lis, const input::SetupInput& in, int n_kernel, float sea_depth);

}  // namespace kelvo::setup
