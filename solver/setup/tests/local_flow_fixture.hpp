#pragma once
// The steady local flow on small panel models: the solver's arrays dimensioned for a model
// written here, the model read into panel_model::grid with its generalised normals of all six
// rigid-body modes, a steady flow at rest, and LOCAL run with debug.log open.
#include <cmath>
#include <string>
#include <vector>

#include "input/input_files.hpp"
#include "panel_model/panel_model.hpp"
#include "solver/core/arrays.hpp"
#include "solver/setup/local_flow.hpp"
#include "solver/core/tests/arrays_fixture.hpp"

namespace kelvo::solver::test {

namespace pm = kelvo::panel_model;

class LocalFlowTest : public ArraysTest {
 protected:
  void SetUp() override {
    ArraysTest::SetUp();
    local_flow = {};
  }
  void TearDown() override {
    local_flow = {};
    ArraysTest::TearDown();
  }

  // Dimensions the arrays for the model and reads it (lengths as written); the rotational
  // normals r x n, a steady flow at rest and zero m-terms.
  static void load(const pf::Model& m, int infinvs = -1) {
    SetArraydimArgs a = args_for(m);
    a.INFINVS = infinvs;
    ASSERT_FALSE(run(a).out.stopped);
    input::OPEN_INPUT_FILES(6, 10, "hull.tvg", "formatted");
    pm::TvgResult r;
    pm::READ_TVG(pm::grid, 10, 1.0f, r);
    ASSERT_EQ(r.tvg_status, pm::TVG_OK);
    pm::COUNT_PANEL_TYPES(pm::grid, pm::grid.types);
    fill_rotational_normals(arrays.ntot);
    at_rest();
  }

  static void fill_rotational_normals(int ntot) {
    pm::Grid& g = pm::grid;
    for (int p = 1; p <= ntot; ++p) {
      const float x = g.xct(1, p), y = g.xct(2, p), z = g.xct(3, p);
      const float n1 = g.nvec(1, p), n2 = g.nvec(2, p), n3 = g.nvec(3, p);
      g.nvec(4, p) = -z * n2 + y * n3;
      g.nvec(5, p) = z * n1 - x * n3;
      g.nvec(6, p) = -y * n1 + x * n2;
    }
  }

  static void at_rest() {
    SolverArraysModule& a = arrays;
    for (auto* v : {&a.fvx, &a.fvy, &a.bf_vx, &a.bf_vy, &a.bf_vz}) v->fill(0.0f);
    a.mterm.fill(0.0f);
  }

  // The arguments of LOCAL for the loaded model.
  static LocalArgs args(int infinvs = -1) {
    static const LocalArrays bound = local_arrays(arrays);
    LocalArgs a;
    a.arrays = &bound;
    a.nmot = arrays.nmot;
    a.isym = pm::grid.isym;
    a.nsheet = pm::grid.npatch;
    a.ntot = arrays.ntot;
    a.ntota = arrays.ntota;
    a.nbodpan = pm::grid.types.nbodpan;
    a.maxsh = arrays.maxsh;
    a.npoint = arrays.ntot_all;
    a.INFINVS = infinvs;
    return a;
  }

  // LOCAL with the listing captured and debug.log open on unit 123.
  static listing_capture::Outcome run_local(LocalArgs a) {
    fio::OpenSpec spec;
    spec.file = "debug.log";
    spec.status = "REPLACE";
    EXPECT_EQ(fio::OPEN(kDebugUnit, spec), 0);
    auto out = listing_capture::run([&](int lis) {
      a.lis = lis;
      LOCAL(a);
    });
    EXPECT_EQ(fio::CLOSE(kDebugUnit), 0);
    return out;
  }

  // The sheet of every unknown (entry 0 unused).
  static std::vector<int> sheet_of_unknown() {
    const pm::Grid& g = pm::grid;
    std::vector<int> s(1);
    for (int sh = 1; sh <= g.npatch; ++sh)
      for (int i = 0; i < g.NP(sh); ++i) s.push_back(sh);
    return s;
  }
};

}  // namespace kelvo::solver::test
