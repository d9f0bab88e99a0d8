#pragma once
// The free surface behind a transom stern as the tests and the benchmark build it: a slanted hull
// sheet of 5 x 5 panels (coefficients 1..49) ahead of free-surface sheets of nu x nv coefficients
// each, u across (y) and v aft (-x), with transom-edge records on the first line of the first
// sheet, and a steady flow of unit speed plus a small base flow.
#include <cmath>

#include "panel_model/tests/tvg_fixture.hpp"

namespace kelvo::solver::test {

inline panel_fixture::Model wake_model(int nu, int nv, int sheets) {
  const double h = 0.05;
  panel_fixture::Model model;
  model.patches.push_back(panel_fixture::plane(5, 5, 2, 1, {0.2, 0, -0.3}, {0.1, 0.015, 0.01}, {0, 0.04, 0.06}));
  for (int s = 0; s < sheets; ++s)
    model.patches.push_back(
        panel_fixture::plane(nu - 2, nv - 2, 3, 0, {-s * (nv * h + 1.0), 0, 0}, {0, h, 0}, {-h, 0, 0}));
  model.tail = true;
  for (int i = 2; i <= nu - 1; ++i) model.tail_records.push_back({49 + i, 1, 4, 9, 10, 1, 1});
  return model;
}

inline void wake_flow(int q, float& fvx, float& fvy, float& bf_vx, float& bf_vy) {
  fvx = 1.0f;
  fvy = 0.0f;
  bf_vx = 0.05f * std::sin(0.01f * static_cast<float>(q));
  bf_vy = 0.02f * std::cos(0.013f * static_cast<float>(q));
}

}  // namespace kelvo::solver::test
