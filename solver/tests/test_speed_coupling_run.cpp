// The speed terms of the local flow on the shipped Wigley hull at Fn 0.2, meshed and set up here
// (the double-body base flow of the set-up program) and run by the solver for a few steps of a
// forced heave. The local flow (potential 0 on the free surface) must couple the modes
// antisymmetrically: the hull is wall-sided at the waterline and the base flow is tangent to it,
// so by Tuck's theorem and Green's reciprocity
//   RLB35 + RLB53 = 0,  RLB26 + RLB62 = 0,
// measured against 2 U RLA33 and 2 U RLA22. The sharp stem, stern and V-keel of the hull are
// creases on the centreplane, where the m-terms carry the line term that the differences of the
// base flow leave out; without it the sums stay at 10 % and 60 % of that scale on these meshes.
#include <string>
#include <vector>

#include "solver/tests/wigley_run_fixture.hpp"

namespace kelvo::solver::test {
namespace {

constexpr double kFroude = 0.2;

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
  // Fn 0.2, and the two sums of the local flow's coefficients.
  static Sums sums(const std::string& nbx, const std::string& nbz) {
    const fs::path ex = example_input();
    for (const char* f : {"wigley.pln", "setup.inp"}) fs::copy_file(ex / f, f, fs::copy_options::overwrite_existing);
    spit("defaults.inp", replaced(replaced(slurp(ex / "defaults.inp"), "NBX = 40", "NBX = " + nbx), "NBZ = 12",
                                  "NBZ = " + nbz));
    const ChainStatus s = mesh_and_set_up(".", KELVO_MESH_PROGRAM, KELVO_SETUP_PROGRAM);
    EXPECT_EQ(s.mesh, 0);
    EXPECT_EQ(s.setup, 0) << slurp("setup.LIS");
    const fs::path speed = fs::path(KELVO_SOURCE_DIR) / "examples" / "wigley" / "speed";
    spit("heave.inp", replaced(slurp(speed / "heave.inp"), "TMAX = 64.0", "TMAX = 0.3"));
    fresh();
    const RunOutcome o = run({"/INPUT=heave"});
    EXPECT_EQ(o.status, 0) << o.out << slurp("heave.LIS");
    const auto rla = printed("heave.par", "RLA:"), rlb = printed("heave.par", "RLB:");
    EXPECT_EQ(rla.size(), 6u);
    EXPECT_EQ(rlb.size(), 6u);
    if (rla.size() != 6 || rlb.size() != 6) return {};
    const double u = kFroude * std::sqrt(9.81 * 100.0);
    return {(rlb[2][4] + rlb[4][2]) / (2 * u * rla[2][2]), (rlb[1][5] + rlb[5][1]) / (2 * u * rla[1][1])};
  }
};

TEST_F(SpeedCouplingRun, LocalFlowCouplesHeavePitchAndSwayYawAntisymmetrically) {
  const Sums coarse = sums("20", "6");
  const Sums fine = sums("40", "12");
  std::printf("(RLB35 + RLB53) / (2 U RLA33): %+.4f (20 x 6), %+.4f (40 x 12)\n", coarse.heave_pitch, fine.heave_pitch);
  std::printf("(RLB26 + RLB62) / (2 U RLA22): %+.4f (20 x 6), %+.4f (40 x 12)\n", coarse.sway_yaw, fine.sway_yaw);
  EXPECT_LT(std::abs(coarse.heave_pitch), 0.08);
  EXPECT_LT(std::abs(fine.heave_pitch), 0.02);
  EXPECT_LT(std::abs(coarse.sway_yaw), 0.1);
  EXPECT_LT(std::abs(fine.sway_yaw), 0.1);
}

}  // namespace
}  // namespace kelvo::solver::test
