#pragma once
// The input items of the wave set-up, taken from the solver's input.
#include "input/kelvo_inp_items.hpp"
#include "waves/wave_inputs.hpp"

namespace kelvo::solver {

// The wave items of in (after the input processing), SEA_DEPTH and WAVE_Z of the namelist
// module and the motion reference point of inslv as read.
[[nodiscard]] waves::WaveInputs wave_inputs(const input::KelvoInp& in);

}  // namespace kelvo::solver
