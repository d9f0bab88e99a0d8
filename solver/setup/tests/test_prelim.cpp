// The start-up as a whole: the order of its trace lines and of the steps it calls, what it reads
// from the base-flow journals, what it releases and closes, for the model and option forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "solver/flow/tests/bvp_fixture.hpp"
#include "panel_model/journals.hpp"
#include "platform/fio.hpp"
#include "solver/setup/tests/prelim_fixture.hpp"
#include "solver/core/arrays.hpp"
#include "solver/setup/prelim.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver::test {
namespace {

// Units of the three journals that this file fills itself. U1, U1A, U2 and their off-body partners
// come from the shared fixture, so these numbers must stay clear of those and of 6 and 123.
constexpr int U3 = 37, U4 = 38, U3OFF = 39;

// Stages a whole start-up: build sizes the global arrays and leaves the journals written but
// closed, open_all opens them for PRELIM, and logging_steps puts recorders in place of the steps
// that PRELIM calls. A test may rewrite a journal between build and open_all, not later, because
// the run reads through the opened units.
class PrelimTest : public InScratchDir {
 protected:
  // The grid comes first, since n sizes all that follows, and n must agree with m.ntot, from which
  // the journals are written. The globals are reset before sizing so that nothing is carried over
  // from an earlier test. noff may be zero.
  void build(const Model& m, int noff) {
    n = make_default_sheets();
    ASSERT_EQ(n, m.ntot);
    pm::Grid& g = pm::grid;
    g.xct.resize(3, 2 * n);
    g.nvec.resize(6, 2 * n);
    for (int k = 1; k <= n; ++k) {
      // Points 33 to 48 lie at z = 0, the others at z = -1. As x and y grow with k, point 33 at
      // (3.3, 1.65) is the surface point nearest to a centroid at (-0.5, -0.5).
      g.xct(1, k) = 0.1f * k, g.xct(2, k) = 0.05f * k, g.xct(3, k) = k > 32 && k <= 48 ? 0.0f : -1.0f;
      for (int c = 1; c <= 6; ++c) g.nvec(c, k) = 0.01f * c;
    }
    g.types.bodpan_list = {7, 8};
    g.body_centroid.resize(3, 3);
    g.body_centroid.fill(-0.5f);
    arrays = {};
    SolverArraysModule& a = arrays;
    // A full model keeps 1 x 1 antisymmetric matrices, in line with the ntota = 1 that its test
    // passes.
    const int na = m.isym ? n : 1;
    a.bvp_rows.resize(n, n), a.bvp_rows_asym.resize(na, na), a.bvp_lu.resize(n, n), a.bvp_lu_asym.resize(na, na);
    a.bvp_ipiv.resize(n), a.bvp_ipiv_asym.resize(na);
    for (FArray<float, 1>* v : {&a.fvx, &a.fvy, &a.bphi, &a.bf_vx, &a.bf_vy, &a.bf_vz, &a.fs_dvx_dx, &a.fs_dvy_dy, &a.base_wflux})
      v->resize(n);
    a.mterm_rhs.resize(6, n);
    a.outno.resize(n), a.outno_hull.resize(n), a.ipan_fs.resize(3), a.pan_dry.resize(3), a.pan_depth.resize(3);
    a.mode_sym_index.resize(3), a.mode_asym_index.resize(3);
    // Modes 1, 3 and 5 are symmetric and 2, 4 and 6 antisymmetric; together they cover the six
    // rows of mterm_rhs.
    for (int i = 1; i <= 3; ++i) a.mode_sym_index(i) = 2 * i - 1, a.mode_asym_index(i) = 2 * i;
    a.nmot_sym = a.nmot_asym = 3;
    a.filter_unit.resize(2);
    offbody_arrays = {};
    OffBodyArraysModule& o = offbody_arrays;
    o.file.NEV = m.nev;
    o.file.NOFF = noff;
    o.file.tables.off_xyz.resize(3, std::max(1, noff));
    o.file.tables.off_xyz.fill(-0.3f);
    const int ne = std::max(1, m.nev);
    o.off_rows_k.resize(ne, n), o.off_rows_u.resize(ne, n);
    o.off_rows_k_a.resize(m.isym ? ne : 1, m.isym ? n : 1), o.off_rows_u_a.resize(m.isym ? ne : 1, m.isym ? n : 1);
    for (FArray<float, 1>* v : {&o.obphi, &o.obvx, &o.obvy, &o.obvz}) v->resize(std::max(1, noff));
    write_journals(m, {});
    // A one-value placeholder that lets open_all open the unit; the test with off-body points
    // replaces it.
    write_record(U3OFF, "run.jou3off", {0.0f});
  }
  // With append the file must already exist and the record goes behind its last one; otherwise the
  // file starts afresh. The unit is closed again because open_all opens it later.
  void write_record(int unit, const std::string& name, const std::vector<float>& v, bool append = false) {
    fio::OpenSpec s;
    s.file = name;
    s.form = "UNFORMATTED";
    s.status = append ? "OLD" : "REPLACE";
    if (append) s.position = "APPEND";
    ASSERT_EQ(fio::OPEN(unit, s), 0);
    ASSERT_EQ(pm::write_real_record(unit, v), 0);
    ASSERT_EQ(fio::CLOSE(unit), 0);
  }
  void open_all() {
    ASSERT_EQ(open_text(123, "debug.log"), 0);
    for (auto [u, f] : std::vector<std::pair<int, std::string>>{{U1, "run.jou1"},       {U1A, "run.jou1a"},
                                                                 {U2, "run.jou2"},       {U3, "run.jou3"},
                                                                 {U4, "run.jou4"},       {U1OFF, "run.jou1off"},
                                                                 {U1AOFF, "run.jou1aoff"}, {U2OFF, "run.jou2off"},
                                                                 {U3OFF, "run.jou3off"}})
      ASSERT_EQ(open_unformatted(u, f, false), 0) << f;
  }
  // The recorders push their names into called, so its order is the order of the steps. They
  // capture this and must not outlive the fixture.
  PrelimSteps logging_steps() {
    PrelimSteps s;
    auto log = [this](const char* name) { return [this, name] { called.push_back(name); }; };
    s.BFSPEEDOFF = log("BFSPEEDOFF");
    s.BFSPEED = log("BFSPEED");
    s.mterms = log("mterms");
    s.free_surface_damping = log("damping");
    s.pressure_geometry = log("pressure_geometry");
    s.FIND_NEIGHBOUR = log("FIND_NEIGHBOUR");
    s.SET_GREENWATER_PANEL = log("SET_GREENWATER_PANEL");
    return s;
  }
  // Units are closed before the base class finishes with the scratch directory. The close results
  // are ignored because PRELIM may have closed some units already.
  void TearDown() override {
    for (int u : {6, 123, U1, U1A, U2, U3, U4, U1OFF, U1AOFF, U2OFF, U3OFF}) (void)fio::CLOSE(u);
    InScratchDir::TearDown();
  }
  int n = 0;
  std::vector<std::string> called;
};

// Lays out seven values per point, point after point: value c of point i is i + 0.1c. Point 30
// thus gives bphi 30.1, bf_vz 30.4 and base_wflux 30.7.
std::vector<float> base_flow(int n) {
  std::vector<float> v;
  for (int i = 1; i <= n; ++i)
    for (int c = 1; c <= 7; ++c) v.push_back(float(i) + 0.1f * c);
  return v;
}

TEST_F(PrelimTest, FullModelWithBaseFlow) {
  const Model m{0, 57, 0, 1};
  build(m, 0);
  write_record(U3, "run.jou3", base_flow(n));
  // The contents do not matter here; the journal has to exist so that it can be opened and then
  // seen closed.
  write_record(U4, "run.jou4", {1.0f});
  PrelimArgs a;
  a.jou1 = U1, a.jou1a = U1A, a.jou2 = U2, a.jou3 = U3, a.jou4 = U4;
  a.jou1off = U1OFF, a.jou1aoff = U1AOFF, a.jou2off = U2OFF, a.jou3off = U3OFF;
  a.ntot = n, a.ntota = 1, a.IFSBC = 1, a.SPEEDX = 0.5f, a.MSTEADY = 1, a.npan = 3, a.npan_wet = 2;
  const int status = run_with_listing("lis.txt", [&] {
    open_all();
    PRELIM(a, logging_steps());
    for (int u : {U1, U1A, U2, U3, U4}) EXPECT_FALSE(fio::INQUIRE_UNIT(u).opened) << u;
    EXPECT_TRUE(fio::INQUIRE_UNIT(U1OFF).opened);  // nev = 0: the off-body journals stay
    EXPECT_TRUE(fio::INQUIRE_UNIT(U3OFF).opened);
  });
  ASSERT_EQ(status, -1) << slurp("lis.txt");
  // BFSPEEDOFF is absent because the model has no off-body points, and mterms because IFSBC is 1.
  EXPECT_EQ(called, (std::vector<std::string>{"BFSPEED", "damping", "FIND_NEIGHBOUR"}));
  (void)fio::CLOSE(123);
  EXPECT_EQ(lines_of("debug.log"),
            (std::vector<std::string>{"Reading boundary integral equation from setup ...", " Enter SPEED:",
                                      " Skip GTERM...", " Read baseflow quantities:", " Enter BFSPEED:"}));
  const SolverArraysModule& s = arrays;
  EXPECT_EQ(a.sym_select, 0);
  EXPECT_EQ(a.pfac, 1.0f);
  // First, middle and last point, so that a shift in the seven-value layout shows up anywhere
  // along the record.
  for (int i : {1, 30, n}) {
    EXPECT_EQ(s.bphi(i), float(i) + 0.1f);
    EXPECT_EQ(s.bf_vz(i), float(i) + 0.4f);
    EXPECT_EQ(s.base_wflux(i), float(i) + 0.7f);
    EXPECT_EQ(s.fvx(i), 0.5f);
  }
  EXPECT_EQ(s.outno(7), 1);
  EXPECT_EQ(s.ipan_fs(1), 33);  // the surface point nearest to the centroid (-0.5, -0.5)
  // Panel 3 lies beyond npan_wet = 2 and therefore counts as dry.
  EXPECT_EQ(s.pan_dry(3), 1);
}

TEST_F(PrelimTest, HalfModelMtermsFiltersOffBodyAndOptions) {
  const Model m{1, 57, 2, -1};
  build(m, 2);
  write_record(U3, "run.jou3", base_flow(n));
  {
    fio::OpenSpec s;
    s.file = "run.jou4";
    s.form = "UNFORMATTED";
    s.status = "REPLACE";
    ASSERT_EQ(fio::OPEN(U4, s), 0);
    for (int j = 1; j <= n; ++j)
      if (pm::grid.indom(j) != 0) {
        // Six values: the symmetric velocity (1, 0, 0), then the antisymmetric one (0, 1, 0).
        // Points whose indom is zero get no record, so writer and reader must skip the same
        // points.
        for (int b = 1; b <= 2; ++b) ASSERT_EQ(pm::write_real_record(U4, std::vector<float>{1, 0, 0, 0, 1, 0}), 0);
      }
    ASSERT_EQ(fio::CLOSE(U4), 0);
  }
  write_record(U3OFF, "run.jou3off", {1, 2, 3, 4, 5, 6, 7, 8});
  {
    fio::OpenSpec s;
    s.file = "run.jou2";
    s.form = "UNFORMATTED";
    s.status = "OLD";
    // The filter list belongs behind the factors that write_journals put into .jou2; replacing the
    // file would lose them.
    s.position = "APPEND";
    ASSERT_EQ(fio::OPEN(U2, s), 0);
    ASSERT_EQ(pm::write_filter_list(U2, {"run.jou05"}), 0);
    ASSERT_EQ(fio::CLOSE(U2), 0);
  }
  PrelimArgs a;
  a.jou1 = U1, a.jou1a = U1A, a.jou2 = U2, a.jou3 = U3, a.jou4 = U4;
  a.jou1off = U1OFF, a.jou1aoff = U1AOFF, a.jou2off = U2OFF, a.jou3off = U3OFF;
  a.isym = 1, a.ntot = n, a.ntota = n, a.IFSBC = 2, a.INFINVS = -1, a.SPEEDX = 0.5f, a.npan = 3, a.npan_wet = 2;
  a.B_FILTER = true, a.MEM_FILTER = false, a.GEOPRESS = true, a.INCLUDE_GREENWATER = true, a.ILIN = 1;
  const int status = run_with_listing("lis.txt", [&] {
    open_all();
    PRELIM(a, logging_steps());
    // With nev = 2 the off-body journals are used as well, so they are closed along with the
    // others.
    for (int u : {U1, U1A, U2, U3, U4, U1OFF, U1AOFF, U2OFF, U3OFF}) EXPECT_FALSE(fio::INQUIRE_UNIT(u).opened) << u;
  });
  ASSERT_EQ(status, -1) << slurp("lis.txt");
  EXPECT_EQ(called, (std::vector<std::string>{"BFSPEEDOFF", "BFSPEED", "mterms", "damping", "pressure_geometry",
                                              "FIND_NEIGHBOUR", "SET_GREENWATER_PANEL"}));
  (void)fio::CLOSE(123);
  EXPECT_EQ(lines_of("debug.log"),
            (std::vector<std::string>{"Reading boundary integral equation from setup ...",
                                      "Reading off-body kinematics ...", " Enter SPEED:", " Enter BFSPEEDOFF:",
                                      " Skip GTERM...", " Set baseflow = 0:", " Enter BFSPEED:"}));
  const SolverArraysModule& s = arrays;
  // base_flow wrote nonzero values for this point, so the zero shows that the m-term form does not
  // keep the base flow of .jou3.
  EXPECT_EQ(s.bf_vx(7), 0.0f);
  EXPECT_EQ(s.base_wflux(7), 1.0f);
  // R = (-fvx, -fvy, 0) with the symmetric velocity (1, 0, 0) and the antisymmetric (0, 1, 0)
  EXPECT_FLOAT_EQ(s.mterm_rhs(1, 7), 2 * 0.01f * -0.5f);
  // Mode 2 is antisymmetric and meets fvy, which is zero because SPEEDX alone is set.
  EXPECT_FLOAT_EQ(s.mterm_rhs(2, 7), 0.0f);
  EXPECT_EQ(s.bvp_rows.size(), 0u);  // released after the m-terms
  EXPECT_EQ(s.bvp_rows_asym.size(), 0u);
  // Four values per off-body point, so the eighth value of the record is the last velocity
  // component of point 2.
  EXPECT_EQ(offbody_arrays.obvz(2), 8.0f);
  EXPECT_EQ(s.fs_filter.filter_files, std::vector<std::string>{"run.jou05"});
}

// With IFSBC 0 the base-flow journals are not consumed, and PRELIM leaves both units to its
// caller.
TEST_F(PrelimTest, NoBaseFlowLeavesItsJournalsOpen) {
  const Model m{0, 57, 0, 0};
  build(m, 0);
  write_record(U3, "run.jou3", {1.0f});
  write_record(U4, "run.jou4", {1.0f});
  PrelimArgs a;
  a.jou1 = U1, a.jou1a = U1A, a.jou2 = U2, a.jou3 = U3, a.jou4 = U4;
  a.ntot = n, a.IFSBC = 0, a.INFINVS = 0, a.npan = 3, a.npan_wet = 2;
  const int status = run_with_listing("lis.txt", [&] {
    open_all();
    PRELIM(a, logging_steps());
    EXPECT_TRUE(fio::INQUIRE_UNIT(U3).opened);
    EXPECT_TRUE(fio::INQUIRE_UNIT(U4).opened);
  });
  ASSERT_EQ(status, -1) << slurp("lis.txt");
  EXPECT_EQ(arrays.base_wflux(1), 1.0f);
}

}  // namespace
}  // namespace kelvo::solver::test
