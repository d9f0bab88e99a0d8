// The speed terms of the local flow on the shipped Wigley hull at Fn 0.2, meshed and set up here
// (the double-body base flow of the set-up program) and run by the solver for a few steps of a
// forced heave. The local flow (potential 0 on the free surface) must couple the modes
// antisymmetrically: the hull is wall-sided at the waterline and the base flow is tangent to it,
// so by Tuck's theorem and Green's reciprocity
//   RLB35 + RLB53 = 0,  RLB26 + RLB62 = 0,
// measured against 2 U RLA33 and 2 U RLA22. The sharp stem, stern and V-keel of the hull are
// creases on the centreplane, where the m-terms of the symmetric modes carry the line term that
// the differences of the base flow leave out; without it the heave-pitch sum stays at 10 % of
// that scale on these meshes. The odd modes have no line term (it cancels across the edge); their
// sum converges slowly, since an odd flow round the sharp stem and stern (fluid angle beta near
// 2 pi) goes like r^(pi / beta), r^0.53, with a velocity that the panels resolve only to
// O(h^0.5). Tuck's theorem for test potentials with exact gradients and Green's reciprocity of
// the local flow hold the m-terms of both systems apart from that.
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "solver/driver/tests/wigley_run_fixture.hpp"

namespace kelvo::solver::test {
namespace {

constexpr double kFroude = 0.2;

using D3 = std::array<double, 3>;
double dot(const D3& a, const D3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A test potential on the hull and its exact gradient (coordinates in hull lengths).
struct TestPotential {
  std::function<double(const D3&)> phi;
  std::function<D3(const D3&)> grad;
};

// Tuck's theorem on the wet hull points of the run, for the relative steady flow W tangent to
// the hull and the waterline (the double-body flow of a wall-sided hull): for every mode j
//   T_j = sum A n_j (W . grad phi)  equals  M_j = sum A m_j phi;
// per mode the residual (M_j - T_j) / sum A (|m_j phi| + |n_j W . grad phi|).
std::array<double, 6> tuck_residuals(const TestPotential& t) {
  const auto& g = panel_model::grid;
  const auto& A = arrays;
  std::array<double, 6> T{}, M{}, S{}, r{};
  for (const int p : g.types.bodpan_list) {
    const D3 x{g.xct(1, p), g.xct(2, p), g.xct(3, p)};
    const D3 w{A.fvx(p) - A.bf_vx(p), A.fvy(p) - A.bf_vy(p), -A.bf_vz(p)};
    const double area = g.panel_moments(1, p), f = t.phi(x), wg = dot(w, t.grad(x));
    for (int j = 0; j < 6; ++j) {
      T[j] += area * g.nvec(j + 1, p) * wg;
      M[j] += area * A.mterm(j + 1, p) * f;
      S[j] += area * (std::abs(g.nvec(j + 1, p) * wg) + std::abs(A.mterm(j + 1, p) * f));
    }
  }
  for (int j = 0; j < 6; ++j) r[j] = S[j] > 0 ? (M[j] - T[j]) / S[j] : 0.0;
  return r;
}

// Green's reciprocity of the local flow's two problems of modes m and j (potential 0 on the free
// surface): sum A m_j phi1_m = sum A n_m phi2_j, the difference relative to 2 U local_added_mass(k, k), k the
// translation of the pair (both sums on the whole hull, twice the half model's).
double green_residual(int j, int m, int k, double u) {
  const auto& g = panel_model::grid;
  const auto& A = arrays;
  double a = 0, b = 0;
  for (const int p : g.types.bodpan_list) {
    const double area = 2 * g.panel_moments(1, p);
    a += area * A.mterm(j, p) * A.pot1loc(m, p);
    b += area * g.nvec(m, p) * A.pot2loc(j, p);
  }
  return (a - b) / (2 * u * std::abs(A.local_added_mass(k, k)));
}

// The printed 6 x 6 matrix after the label in the ship-parameter file.
std::vector<std::vector<double>> printed(const std::string& file, const std::string& label) {
  std::istringstream in(slurp(file));
  std::vector<std::vector<double>> m;
  for (std::string line; std::getline(in, line);)
    if (line == " " + label) {
      for (int r = 0; r < 6 && std::getline(in, line); ++r) {
        std::vector<double> row;
        for (std::size_t c = 0; c + 12 <= line.size(); c += 12) row.push_back(std::stod(line.substr(c, 12)));
        m.push_back(row);
      }
      break;
    }
  return m;
}

class SpeedCouplingRun : public WigleyRun {
 protected:
  struct Sums {
    double heave_pitch = 0, sway_yaw = 0;
  };
  // The hull of nbx x nbz elements a side meshed and set up, three steps of the forced heave at
  // Fn 0.2, and the two sums of the local flow's coefficients; after_set_up is called after the
  // run, on the m-terms and the local flow it left in its modules.
  static Sums sums(const std::string& nbx, const std::string& nbz,
                   const std::function<void()>& after_set_up = [] {}, const std::string& tmax = "0.3") {
    const fs::path ex = example_input();
    for (const char* f : {"wigley.pln", "setup.inp"}) fs::copy_file(ex / f, f, fs::copy_options::overwrite_existing);
    spit("defaults.inp", replaced(replaced(slurp(ex / "defaults.inp"), "NBX = 40", "NBX = " + nbx), "NBZ = 12",
                                  "NBZ = " + nbz));
    const ChainStatus s = mesh_and_set_up(".", KELVO_MESH_PROGRAM, KELVO_SETUP_PROGRAM);
    EXPECT_EQ(s.mesh, 0);
    EXPECT_EQ(s.setup, 0) << slurp("setup.LIS");
    const fs::path speed = fs::path(KELVO_SOURCE_DIR) / "examples" / "wigley" / "speed";
    spit("heave.inp", replaced(slurp(speed / "heave.inp"), "TMAX = 64.0", "TMAX = " + tmax));
    fresh();
    const RunOutcome o = run({"/INPUT=heave"});
    // the m-terms, the local flow and the panel model stay in their modules after the run
    after_set_up();
    EXPECT_EQ(o.status, 0) << o.out << slurp("heave.LIS");
    const auto rla = printed("heave.par", "RLA:"), rlb = printed("heave.par", "RLB:");
    EXPECT_EQ(rla.size(), 6u);
    EXPECT_EQ(rlb.size(), 6u);
    if (rla.size() != 6 || rlb.size() != 6) return {};
    const double u = kFroude * std::sqrt(9.81 * 100.0);
    return {(rlb[2][4] + rlb[4][2]) / (2 * u * rla[2][2]), (rlb[1][5] + rlb[5][1]) / (2 * u * rla[1][1])};
  }
};

// The m-terms of the whole run on three meshes against Tuck's theorem for smooth test potentials:
// an odd one for the antisymmetric modes (sway, roll, yaw), vanishing on the centreplane, and an
// even one that does not vanish at the stem and stern for the symmetric modes (surge, heave,
// pitch), where the line term of the creases decides. Both residuals fall at least twofold with
// each halving of the panels. Green's reciprocity of the local flow holds for both pairs.
TEST_F(SpeedCouplingRun, MtermsHoldTuckAndGreenOnBothSystems) {
  const TestPotential odd{[](const D3& x) { return x[1] * (1 + x[0]); }, [](const D3& x) { return D3{x[1], 1 + x[0], 0}; }};
  const TestPotential even{[](const D3& x) { return 1 + x[0] + x[2]; }, [](const D3&) { return D3{1, 0, 1}; }};
  std::vector<std::array<double, 6>> r_odd, r_even;
  std::vector<std::array<double, 4>> green;
  for (const auto& [nbx, nbz] : std::vector<std::pair<std::string, std::string>>{{"20", "6"}, {"40", "12"}, {"80", "24"}})
    sums(nbx, nbz, [&] {
      const double u = std::abs(arrays.fvx(panel_model::grid.types.bodpan_list.at(0)));  // the speed in run units
      r_odd.push_back(tuck_residuals(odd));
      r_even.push_back(tuck_residuals(even));
      green.push_back({green_residual(6, 2, 2, u), green_residual(2, 6, 2, u), green_residual(5, 3, 3, u), green_residual(3, 5, 3, u)});
    });
  ASSERT_EQ(r_odd.size(), 3u);
  const char* meshes[3] = {"20 x 6", "40 x 12", "80 x 24"};
  for (int k = 0; k < 3; ++k)
    std::printf("%-8s Tuck, odd potential: sway %+.4f roll %+.4f yaw %+.4f; even: surge %+.4f heave %+.4f pitch %+.4f;"
                " Green 62 %+.4f 26 %+.4f 53 %+.4f 35 %+.4f\n",
                meshes[k], r_odd[k][1], r_odd[k][3], r_odd[k][5], r_even[k][0], r_even[k][2], r_even[k][4], green[k][0],
                green[k][1], green[k][2], green[k][3]);
  for (const int j : {1, 3, 5}) {
    EXPECT_GT(std::abs(r_odd[0][j]), 2 * std::abs(r_odd[1][j])) << "mode " << j + 1;
    EXPECT_GT(std::abs(r_odd[1][j]), 2 * std::abs(r_odd[2][j])) << "mode " << j + 1;
    EXPECT_LT(std::abs(r_odd[2][j]), 0.01) << "mode " << j + 1;
  }
  for (const int j : {0, 2, 4}) {
    EXPECT_GT(std::abs(r_even[0][j]), 2 * std::abs(r_even[1][j])) << "mode " << j + 1;
    EXPECT_GT(std::abs(r_even[1][j]), 2 * std::abs(r_even[2][j])) << "mode " << j + 1;
    EXPECT_LT(std::abs(r_even[2][j]), 0.03) << "mode " << j + 1;
  }
  for (int k = 0; k < 3; ++k)
    for (int q = 0; q < 4; ++q) EXPECT_LT(std::abs(green[k][q]), 0.006) << meshes[k] << ", pair " << q;
}

TEST_F(SpeedCouplingRun, LocalFlowCouplesHeavePitchAndSwayYawAntisymmetrically) {
  const Sums coarse = sums("20", "6");
  const Sums fine = sums("40", "12");
  std::printf("(RLB35 + RLB53) / (2 U RLA33): %+.4f (20 x 6), %+.4f (40 x 12)\n", coarse.heave_pitch, fine.heave_pitch);
  std::printf("(RLB26 + RLB62) / (2 U RLA22): %+.4f (20 x 6), %+.4f (40 x 12)\n", coarse.sway_yaw, fine.sway_yaw);
  EXPECT_LT(std::abs(coarse.heave_pitch), 0.08);
  EXPECT_LT(std::abs(fine.heave_pitch), 0.02);
  // the odd flow round the sharp stem and stern: slow, but towards 0
  EXPECT_LT(std::abs(fine.sway_yaw), 0.85 * std::abs(coarse.sway_yaw));
  EXPECT_LT(std::abs(fine.sway_yaw), 0.7);
}


// The velocities of the disturbance potential on the hull, which its convective pressure
// W . grad phi takes, against central differences of the potential along the hull grid after 6 s
// of the forced heave (the potential the solver's own spline coefficients carry): their part
// along the grid step must match the difference to the order of the step. The spline
// coefficients carry the basis factor 64, so their derivative weights give the parametric
// derivatives themselves; a map that divided them by 64 again left the velocities 1/64 of their
// value (ratio 61, 63 and 63.4 on the three meshes) and the speed coupling of that pressure out.
TEST_F(SpeedCouplingRun, HullVelocitiesOfTheDisturbancePotentialMatchItsDifferences) {
  for (const auto& [nbx, nbz] : std::vector<std::pair<std::string, std::string>>{{"20", "6"}, {"40", "12"}})
    sums(
        nbx, nbz,
        [&nbx] {
          const auto& g = panel_model::grid;
          const auto& A = arrays;
          double dphi = 0, dvel = 0, diff = 0;
          int n = 0, o = 0;
          for (int sh = 1; sh <= g.npatch; ++sh) {
            const int n1 = g.NP1(sh), n2 = g.NP2(sh);
            if (g.KP(sh) == panel_model::kHullSheet && g.MP(sh) == 1)
              for (int j = 3; j <= n2 - 2; ++j)
                for (int i = 3; i <= n1 - 2; ++i) {
                  const int e = o + i + (j - 1) * n1;
                  double along = 0;
                  for (int r = 1; r <= 3; ++r) along += A.POT_HISTORY(5, r, e) * (g.xct(r, e + 1) - g.xct(r, e - 1));
                  const double d = A.phi_hist(5, e + 1) - A.phi_hist(5, e - 1);
                  dphi += std::abs(d);
                  dvel += std::abs(along);
                  diff += std::abs(d - along);
                  ++n;
                }
            o += g.NP(sh);
          }
          ASSERT_GT(n, 0);
          std::printf("%s x: mean |difference| %.4e, mean |velocity . step| %.4e, mean |their difference| %.4e\n",
                      nbx.c_str(), dphi / n, dvel / n, diff / n);
          EXPECT_GT(dphi, 0.0);
          EXPECT_LT(diff, 0.1 * dphi) << nbx;
          EXPECT_NEAR(dvel / dphi, 1.0, 0.1) << nbx;
        },
        "6.0");
}

}  // namespace
}  // namespace kelvo::solver::test
