#pragma once
// The reader of the input group KELVO_INP shared by five programs.
#include <string>

#include "input/kelvo_inp_items.hpp"
#include "platform/farray.hpp"
#include "platform/fio.hpp"

namespace kelvo::input {

// The group description of KELVO_INP bound to inp (and to namelist_module).
fio::NmlGroup kelvo_inp_group(KelvoInp& inp);

// Gives every item with a default its default value.
void set_kelvo_inp_defaults(KelvoInp& inp);

// Reads KELVO_INP from the file open on inp_unit: defaults, the read, the limits, the derived
// items and the echo "<log file name>2". Reports on log_unit and the listing (unit 6).
// Returns only after a successful read; every failure ends the run with status 0.
// extra: the hundred reals beside the group, set to 3.0.
void get_namelist(int inp_unit, int log_unit, KelvoInp& inp, FArray<float, 1>& extra);

}  // namespace kelvo::input
