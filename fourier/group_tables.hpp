#pragma once
// The text tables of a heading group: the frequency lists put in ascending order, the steady
// forces and responses of the .fmout file, and the steady and unsteady tables of the point
// values and the sectional loads in their own files.
#include <array>

namespace kelvo::fourier {

struct FourierMainModule;

// nsets: datasets of the heading group; calm: the speed group has a calm-sea run.
void write_tables(FourierMainModule& m, int nsets, bool calm);

}  // namespace kelvo::fourier
