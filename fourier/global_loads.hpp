#pragma once
// The sectional loads of a dataset: per cut direction the load files of the total loads and of
// the load kinds the run wrote, fitted into the global-load result arrays and their means
// written to the .mean file.
#include <string>

#include "fourier/result_arrays.hpp"

namespace kelvo::fourier {

inline constexpr int LOAD_FILE_UNIT = 50;

void global_loads(int idat, int offset, bool calm, int& status);
// Opens the load file, counts its complete time steps and leaves it after its header.
void count_load_steps(int unit, const std::string& file_name, int layout, int nsec, long& nsteps);
// Reads, fits and stores one load file of direction dir (1 x, 2 y, 3 z) and closes it.
void loads(int unit, const std::string& file_name, int idat, int dir, long first, long nsteps, int offset,
           GlobalLoadPair& pair, bool calm, int& status);

}  // namespace kelvo::fourier
