// Whole body-exact runs (ILIN = 3) of the shipped Wigley hull (coarse mesh) meshed and set up
// here, with and without the dry part above the waterline that the mesh program writes: the run
// goes to its end, a small head wave moves the hull as the linear run does, and a hull held sunk
// in calm water carries the restoring force of the linear run with the dry panels below the
// water surface tested wet, also with the pressure-geometry table of the dry panels. The same
// fixture gives the panel-pressure file of the hull at rest.
#include <array>
#include <cmath>
#include <functional>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "panel_model/kinematics.hpp"
#include "panel_model/panel_model.hpp"
#include "platform/fio.hpp"
#include "solver/core/arrays.hpp"
#include "solver/driver/tests/wigley_run_fixture.hpp"

namespace kelvo::solver::test {
namespace {

class BodyExactRun : public WigleyRun {
 protected:
  static void prepare() { prepare_hull_with_dry_part(); }
  // The example's solver input with TMAX, the wave amplitude and the extra items; the run to its
  // end, its motion and force series kept as <name>_mot and <name>_frc.
  static void run_case(const std::string& name, const std::string& tmax, const std::string& amplitude,
                       const std::string& extra) {
    const RunOutcome o = run_example_input(name, tmax, amplitude, extra);
    ASSERT_EQ(o.status, 0) << o.out << slurp(name + ".LIS");
    ASSERT_EQ(lines_to_last_text(name + ".LIS").back(), " FINISHED: SUCCESS");
    fs::copy_file("wigley_mot", name + "_mot", fs::copy_options::overwrite_existing);
    fs::copy_file("wigley_frc", name + "_frc", fs::copy_options::overwrite_existing);
  }
};

// A head wave of 0.1 m (period 8 s, the hull's length) over 20 s: heave and pitch of the
// body-exact runs, with and without the dry part, differ from the linear run's by at most 4 % of
// its largest value at every step; the antisymmetric motions stay at rest. The body-exact run
// with the dry part takes its panels behind the hull's in the pressure step and in the lists of
// the incident-wave sampling.
TEST_F(BodyExactRun, SmallHeadWaveMovesTheHullAsTheLinearRunDoes) {
  prepare();
  if (HasFatalFailure()) return;
  const std::string airy = "IWAVE_MODEL = 3";  // sampled at the panels by the wave object
  run_case("linear", "20.0", "0.1", airy);
  if (HasFatalFailure()) return;
  run_case("exact", "20.0", "0.1", airy + ", ILIN = 3");
  if (HasFatalFailure()) return;
  EXPECT_EQ(panel_model::wet_lists.npan_dry, 0);
  EXPECT_EQ(pressures_state.npan, panel_model::grid.nbody);
  run_case("exact_dry", "20.0", "0.1", airy + ", ILIN = 3, FILE_DRYGEO = 'wigley_dry.geo'");
  if (HasFatalFailure()) return;
  const int nbody = panel_model::grid.nbody, ndry = solve_main_state.npan_dry;
  ASSERT_GT(ndry, 0);
  EXPECT_EQ(panel_model::wet_lists.nwet_list, nbody);
  EXPECT_EQ(panel_model::wet_lists.npan_dry, ndry);
  EXPECT_EQ(pressures_state.npan, nbody + ndry);

  const auto lin = series_rows("linear_mot");
  ASSERT_EQ(lin.size(), 201u);
  double largest[8] = {};
  for (const auto& r : lin)
    for (int c : {3, 5}) largest[c] = std::max(largest[c], std::fabs(r[c]));
  EXPECT_GT(largest[3], 0.05) << "the wave heaves the hull";
  EXPECT_GT(largest[5], 0.1) << "and pitches it (degrees)";
  for (const char* name : {"exact_mot", "exact_dry_mot"}) {
    SCOPED_TRACE(name);
    const auto ex = series_rows(name);
    ASSERT_EQ(ex.size(), lin.size());
    int off = 0;
    for (std::size_t k = 0; k < lin.size(); ++k) {
      ASSERT_EQ(ex[k].size(), lin[k].size());
      EXPECT_NEAR(ex[k][0], lin[k][0], 1e-5);
      for (int c : {3, 5})
        if (std::fabs(ex[k][c] - lin[k][c]) > 0.04 * largest[c]) ++off;
      for (int c : {2, 4, 6}) EXPECT_LT(std::fabs(ex[k][c]), 1e-4) << "t = " << lin[k][0] << " column " << c;
    }
    EXPECT_EQ(off, 0);
  }
}

// The hull held 0.5 m below its floating position in calm water (no mode free): the heave force
// of the body-exact run with the dry part is the linear run's restoring force within 1 %; the
// hull panels are all wet, and a dry panel is wet exactly when its current centroid lies below
// the calm surface, where it carries the hydrostatic pressure of its depth.
TEST_F(BodyExactRun, SunkHullCarriesTheRestoringForceOnItsWettedDryPanels) {
  prepare();
  if (HasFatalFailure()) return;
  const std::string held = "SDIS0(3) = -0.5, MFFB = 6*0";
  run_case("linear", "0.3", "0.0", held);
  if (HasFatalFailure()) return;
  run_case("exact_dry", "0.3", "0.0", held + ", ILIN = 3, FILE_DRYGEO = 'wigley_dry.geo'");
  if (HasFatalFailure()) return;
  const auto lin = series_rows("linear_frc"), ex = series_rows("exact_dry_frc");
  ASSERT_FALSE(lin.empty());
  ASSERT_EQ(ex.size(), lin.size());
  // the linear restoring force of the sunk hull: rho g times the waterplane area times 0.5 m
  EXPECT_GT(lin.back()[3], 1.0e6);
  for (std::size_t k = 0; k < lin.size(); ++k) EXPECT_NEAR(ex[k][3], lin[k][3], 0.01 * lin[k][3]) << k;

  const panel_model::Grid& g = panel_model::grid;
  const int nbody = g.nbody, ndry = solve_main_state.npan_dry;
  ASSERT_GT(ndry, 0);
  const PressuresModule& p = pressures_state;
  ASSERT_EQ(p.npan, nbody + ndry);
  for (int i = 1; i <= nbody; ++i) EXPECT_EQ(p.dryflag(i), 0) << "hull panel " << i;
  int wet = 0, dry = 0;
  for (int i = nbody + 1; i <= nbody + ndry; ++i) {
    const float z = panel_model::kinematics.body_pos(3, i);
    EXPECT_EQ(p.dryflag(i), z < 0.0f ? 0 : 1) << "dry panel " << i - nbody << " at z = " << z;
    if (p.dryflag(i) == 0) {
      ++wet;
      EXPECT_FLOAT_EQ(arrays.pan_press_hstat(i), -z) << "dry panel " << i - nbody;
    } else {
      ++dry;
    }
  }
  EXPECT_GT(wet, 0);
  EXPECT_GT(dry, 0);
}

// A pressure-geometry table of two levels over the height range hspan, two points a level with
// zero coefficients, and for every one of npan dry panels its vector A on both levels (B, C and
// D zero).
void write_geometry_table(const std::string& file, int npan, float hspan,
                          const std::function<std::array<float, 3>(int p)>& A) {
  constexpr int unit = 57;
  fio::OpenSpec o;
  o.file = file, o.status = "REPLACE", o.form = "UNFORMATTED";
  ASSERT_EQ(fio::OPEN(unit, o), 0);
  auto rec = [](auto&&... items) {
    fio::UWriter w(unit);
    (w << ... << items);
    ASSERT_EQ(w.finish(), 0);
  };
  const int nlev = 2;
  rec(nlev, npan, hspan);
  rec(std::vector<int>{2, 2});
  for (int j = 1; j <= nlev; ++j) rec(std::vector<float>{0, 0, 1, 0});
  for (int j = 1; j <= nlev; ++j) rec(std::vector<float>(10, 0.0f));
  for (int p = 1; p <= npan; ++p) {
    std::vector<float> v(12, 0.0f);
    for (int d = 0; d < 3; ++d) v[4 * static_cast<std::size_t>(d)] = A(p)[d];
    for (int k = 1; k <= nlev; ++k) rec(v);
  }
  ASSERT_EQ(fio::CLOSE(unit), 0);
}

// The same sunk hull with the pressure-geometry table of the dry panels: at rest the table adds no
// pressure, so the heave force stays the one without it, while the dry panels that the water
// reaches take the table's vectors (here each panel's normal) and add their generalised areas to
// the acceleration matrix (sway: area times the normal's y times the generalised area, summed
// over the wet dry panels).
TEST_F(BodyExactRun, SunkHullWithThePressureGeometryOfItsDryPanels) {
  prepare();
  if (HasFatalFailure()) return;
  const std::string held = "SDIS0(3) = -0.5, MFFB = 6*0, ILIN = 3, FILE_DRYGEO = 'wigley_dry.geo'";
  run_case("exact_dry", "0.3", "0.0", held);
  if (HasFatalFailure()) return;
  const int ndry = solve_main_state.npan_dry;
  ASSERT_GT(ndry, 0);
  const float rla_without = arrays.local_added_mass(2, 2);
  const panel_model::Grid& g = panel_model::grid;
  const int nbody = g.nbody;
  write_geometry_table("wigley.geo.bin", ndry, 1.0f, [&](int n) {
    return std::array<float, 3>{g.body_nvec(1, nbody + n), g.body_nvec(2, nbody + n), g.body_nvec(3, nbody + n)};
  });
  if (HasFatalFailure()) return;
  run_case("geopress", "0.3", "0.0", held + ", GEOPRESS = T, FILE_GEOPRESS = 'wigley.geo.bin', MEM_GEOPRESS = T");
  if (HasFatalFailure()) return;
  const auto without = series_rows("exact_dry_frc"), with = series_rows("geopress_frc");
  ASSERT_EQ(with.size(), without.size());
  for (std::size_t k = 0; k < with.size(); ++k) EXPECT_NEAR(with[k][3], without[k][3], 1e-4 * without[k][3]) << k;

  double added = 0;
  int reached = 0;
  for (int n = 1; n <= ndry; ++n) {
    const int i = nbody + n;
    if (pressures_state.dryflag(i) != 0) continue;
    ++reached;
    EXPECT_EQ(arrays.dry_panel_rec(1, n), -1.0f) << "dry panel " << n;
    // sway's generalised area: minus the y of A at the panel's wave height, of the normal's sign
    EXPECT_LE(arrays.dry_agen(2, n) * g.body_nvec(2, i), 0.0f) << "dry panel " << n;
    added -= static_cast<double>(g.body_area(i)) * g.body_nvec(2, i) * arrays.dry_agen(2, n);
  }
  ASSERT_GT(reached, 0);
  EXPECT_GT(added, 0.0);
  EXPECT_NEAR(arrays.local_added_mass(2, 2), rla_without + added, 1e-4 * std::fabs(rla_without) + 1e-6 * added);
}

// The hull at rest in calm water carries the hydrostatic pressure -rho g z at every panel: the
// panel-pressure file (FILEPR) gives it for every panel of its geometry file (FILEPR_geo, the
// same panels in the same order) at every output step after the start.
TEST_F(BodyExactRun, PanelPressureFilesOfTheHullAtRestAreHydrostatic) {
  prepare();
  if (HasFatalFailure()) return;
  run_case("rest", "0.3", "0.0", "MFFB = 6*0, FILEPR = 'rest_press'");
  if (HasFatalFailure()) return;
  const double rho_g = 1025.0 * 9.81;
  // the geometry file: the count, then per panel 4 corner lines, the centroid, the normal, the area
  std::ifstream geo("rest_press_geo");
  ASSERT_TRUE(geo.good());
  int P = 0;
  geo >> P;
  ASSERT_EQ(P, panel_model::grid.isym == 1 ? panel_model::grid.nbody / 2 : panel_model::grid.nbody);
  std::vector<double> z(static_cast<std::size_t>(P));
  double deepest = 0;
  for (int i = 0; i < P; ++i) {
    double v[19];
    for (double& x : v) geo >> x;
    z[static_cast<std::size_t>(i)] = v[14];  // the centroid's z
    deepest = std::min(deepest, v[14]);
  }
  ASSERT_TRUE(geo.good());
  ASSERT_LT(deepest, -1.0);
  // the pressure file: a time and P pressures per output step, 100 to a line after the first
  std::ifstream pr("rest_press");
  std::vector<std::vector<double>> steps;
  for (std::string line; std::getline(pr, line);) {
    std::istringstream s(line);
    std::vector<double> r;
    for (double v; s >> v;) r.push_back(v);
    if (line.rfind("           ", 0) == 0 && !steps.empty()) {
      steps.back().insert(steps.back().end(), r.begin(), r.end());
    } else if (!r.empty() && line.find_first_not_of(" 0123456789.E+-") == std::string::npos) {
      steps.push_back(r);
    }
  }
  ASSERT_GE(steps.size(), 2u);
  for (const auto& r : steps) {
    ASSERT_EQ(r.size(), static_cast<std::size_t>(P) + 1) << "t = " << r[0];
    for (int i = 0; i < P; ++i)
      EXPECT_NEAR(r[static_cast<std::size_t>(i) + 1], -rho_g * z[static_cast<std::size_t>(i)], 2e-3 * rho_g * -deepest)
          << "panel " << i + 1 << " at t = " << r[0];
  }
}

}  // namespace
}  // namespace kelvo::solver::test
