#pragma once
// Steps of the solver's input phase that SOLVE_MAIN calls one after the other.
#include <initializer_list>
#include <string>
#include <string_view>

#include "input/kelvo_inp_items.hpp"
#include "panel_model/panel_model.hpp"
#include "platform/farray.hpp"
#include "solver/core/arrays_detail.hpp"
#include "solver/core/messages.hpp"

namespace kelvo::solver {

// The jets as the last IJET rudders (IRUD already counts them): drag limit 0, rate limit 3.
void place_jets(input::KelvoInp& in);

// The panel-type counts of the model against those of the pre-scan, with their trace lines;
// a difference stops the run.
void check_panel_types(const panel_model::PanelTypes& t);

// The input processing of a rigid body (nmot = 6) or of one with flexible modes.
void process_input(input::KelvoInp& in, int nmot, const FArray<float, 1>& gyration);

// Mirror check of the generalised normals of a half model: for point i and its mirror
// m = i + n, (n1(i) - n1(m), n2(i) + n2(m), n3(i) - n3(m)) into veldif, all 0 for an exact
// mirror image; the sum and the largest magnitude per row go to debug.log.
void symmetry_diagnostics(const FArray<float, 2>& nvec, int n, FArray<float, 2>& veldif);

// The regulator input and output files and the regulator models (FILE_REG not "0").
void open_regulators(const input::KelvoInp& in);

}  // namespace kelvo::solver
