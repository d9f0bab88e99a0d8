#pragma once
// The frequency tables of one analysed dataset in the .fmout file: motion, velocity and
// acceleration amplitudes of a free run, exciting forces of a restrained run, added mass and
// damping of a forced-motion run.
#include "platform/farray.hpp"

namespace kelvo::fourier {

struct AddmassArgs {
  int unit = 0;                 // the .fmout file
  float speed = 0;              // of the speed group
  float heading = 0;            // of the heading group, radians
  int nc = 0;                   // the dataset's frequencies
  int freq_offset = 0;          // its first column less one
  float xmtn = 0, ymtn = 0, zmtn = 0;
  int run_kind = 0, mode = 0;
  float grav = 0;
  const FArray<float, 1>* group_freq = nullptr;
  const FArray<float, 1>* group_period = nullptr;
  const FArray<int, 1>* group_slot = nullptr;
};

void write_addmass(const AddmassArgs& a);

}  // namespace kelvo::fourier
