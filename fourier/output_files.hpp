#pragma once
// The text result files of a run, created once and written by the table writers to the end.
#include <string>
#include <string_view>

namespace kelvo::fourier {

struct OutputFilesModule {
  // units of the files; 0 when the file is not written
  int fmout = 0, mean = 0, ldout = 0, relout = 0, welout = 0, offout = 0, prout = 0, ptfor = 0;
  int ld_kind[5] = {};  // .ld_inertia, .ld_gravity, .ld_hydsta, .ld_fk, .ld_rad
};
extern OutputFilesModule output_files;  // a test resets it with output_files = {}

// Creates the text files for the prefix (the INPUT value) with their header lines, each under
// its temporary name until the run is complete (staged_files.hpp).
void open_outfiles(std::string_view prefix);

}  // namespace kelvo::fourier
