#pragma once
// The speed groups and distinct headings of a kelvo_fourier run, and the output-frequency lists
// of its two interface files.
#include "platform/farray.hpp"

namespace kelvo::fourier {

struct SpeedGroup {
  float speed = 0;
  int nsets = 0;
  FArray<int, 1> sets;  // dataset numbers of the speed, in dataset order
  int calm_set = 0;     // the calm-sea dataset of the speed, 0 when none
};

struct GroupsModule {
  int NSPEEDS = 0, NHEADINGS = 0;
  FArray<SpeedGroup, 1> speed_groups;
  FArray<float, 1> headings;  // radians
  float common_wmin = 0, common_wmax = 0;
  int NMODE_GROUPS = 0;       // forced-motion modes of the run (from the dataset checks)
  // output frequencies (rad/s) of the result file and of the load-transfer file
  FArray<float, 1> outfreqs, outfreqs_load;
};
extern GroupsModule groups_module;  // a test resets it with groups_module = {}

}  // namespace kelvo::fourier
