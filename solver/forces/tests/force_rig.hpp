#pragma once
// A body for the force-step tests: input items, the step's context and module, sized for nmot
// modes, with a unit-free scale (GRAV 1, DENSITY 1) and a forced-motion run unless changed.
#include "solver/core/force_context.hpp"

namespace kelvo::solver::test {

struct ForceRig {
  input::KelvoInp items;
  ForceContext c{items};
  ForceModule f;
  explicit ForceRig(int nmot = 6, int nprop = 0) {
    items.GRAV = 1.0f;
    items.DENSITY = 1.0f;
    items.MODE = 1;
    items.NPROP = nprop;
    for (int j = 1; j <= 100; ++j) items.MFFB(j) = 1;
    c.allocate(nmot);
    f.allocate(nmot, nprop);
    for (int i = 1; i <= nmot; ++i) c.mass(i, i) = 1.0f;
    c.it = 1;
    c.t = 1.0f;
  }
};

}  // namespace kelvo::solver::test
