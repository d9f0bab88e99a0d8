#pragma once
// The factory of the HOSM wave-field objects: reads the header of a coefficient file and builds
// the object its layout needs, HOSM_swd_1d for a long-crested file (ny < 1), HOSM_swd_2d for a
// short-crested one. Every refusal writes its lines to the standard output and stops the run.
#include <memory>
#include <string>

#include "waves/hosm_swd.hpp"

namespace kelvo::waves {

// The header items of the last query (lengths in metres, times in seconds).
struct HosmHeader {
  std::string prog, date, cid;
  int fmt = 0, nid = 0, nx = 0, ny = 0, order = 0, nsteps = 0;
  float grav = 0, aux_real = 0, depth = 0, dkx = 0, dky = 0, dt = 0;
  int dim_class = 0;  // 1 long-crested, 2 short-crested
};

// The optional arguments of the factory.
struct HosmAllocateOptions {
  float rho = 1025.0f;
  int nx_request = -1, ny_request = -1;  // negative: all modes
  int msg_unit = 6;                      // handed to the constructor
  int impl_request = 0;                  // 0: the header decides
};

// Module state of the factory: the header of the last query and the effective arguments.
struct HosmFactoryModule {
  HosmHeader header;
  HosmAllocateOptions effective;
  int impl_swd = 0;  // 1 HOSM_swd_1d, 2 HOSM_swd_2d, 0 none assigned
};
extern HosmFactoryModule hosm_swd_f;

// The header query: the implementation code of the file, 1 (long-crested, fmt 1) or 2
// (short-crested). A file that cannot be opened or read, or whose fmt flag no object takes,
// stops the run with the lines of "ERROR in HOSM_swd_f :: get_swd_data".
int get_swd_data(const std::string& file_name);

// Replaces obj by the object the file needs (file name, x0 and y0 in metres, t0 in seconds,
// beta in degrees). A requested implementation other than 0 is refused.
void hosm_swd_allocate(std::unique_ptr<HOSM_SWD>& obj, const std::string& file_name, float x0, float y0, float t0,
                       float beta_deg, const HosmAllocateOptions& o = {});

}  // namespace kelvo::waves
