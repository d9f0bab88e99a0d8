// Whole linear runs of the shipped Wigley hull (coarse mesh, meshed and set up here) in waves
// read from IWAVE_FILE: the directional systems of wave model 2 and the component file of wave
// model 1. Each run goes to its end, and the incident elevation that it writes at its
// wave-elevation points is, at every step, the sum of the file's components, computed here in
// double precision from the file's periods, headings, amplitudes and phases.
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "solver/driver/tests/wigley_run_fixture.hpp"

namespace kelvo::solver::test {
namespace {

struct System {
  double heading, ta, tb;                        // degrees; period of the last and the first component, s
  std::vector<std::pair<double, double>> comps;  // amplitude (m), phase (degrees)
};

std::string systems_file(const std::vector<System>& systems) {
  std::ostringstream o;
  o << systems.size() << "\n";
  for (const System& s : systems) {
    o << s.heading << "\n" << s.ta << " " << s.tb << "\n" << s.comps.size() << "\n";
    for (const auto& [a, ph] : s.comps) o << a << " " << ph << "\n";
  }
  return o.str();
}

// eta(x, y, t) = sum a cos(k (x cos b + y sin b) - w t + phase), w equally spaced from 2 pi / T_b
// to 2 pi / T_a, k = w^2 / g (deep water), in metres and seconds
double component_sum(const std::vector<System>& systems, double x, double y, double t, double g) {
  double eta = 0;
  for (const System& s : systems) {
    const int n = static_cast<int>(s.comps.size());
    const double w1 = 2 * M_PI / s.tb, wn = 2 * M_PI / s.ta, b = s.heading * M_PI / 180;
    for (int j = 0; j < n; ++j) {
      const double w = w1 + j * (wn - w1) / (n - 1), k = w * w / g;
      eta += s.comps[j].first * std::cos(k * (x * std::cos(b) + y * std::sin(b)) - w * t + s.comps[j].second * M_PI / 180);
    }
  }
  return eta;
}

// The records of a point-series file written one point per line: time, x, y, values.
std::vector<std::vector<double>> records(const std::string& file) {
  std::vector<std::vector<double>> rows;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::vector<double> r;
    for (double v; s >> v;) r.push_back(v);
    if (r.size() == 5 && s.eof()) rows.push_back(r);
  }
  return rows;
}

class WaveSystemsRun : public WigleyRun {
 protected:
  // The example's solver input over 2 s in the waves of the given items, with three
  // wave-elevation points; the run to its end and the records of its elevation file.
  static std::vector<std::vector<double>> run_waves(const std::string& name, const std::string& wave_items) {
    std::string solve = slurp(example_input() / "solve.inp");
    solve = replaced(solve, "NOMEGA = 1, PERIOD(1) = 8.0, BETA(1) = 180.0, AMPLTD(1) = 1.0, PHASE(1) = 0.0,",
                     "NOMEGA = 0, " + wave_items + ",");
    solve = replaced(solve, "TMAX = 20.0", "TMAX = 2.0");
    solve = replaced(solve, "SHIPPAR",
                     "NWEL = 3, XWEL = 30.0, -20.0, 75.0, YWEL = 0.0, 25.0, -40.0, FILEWEL = 'wigley_wel', IFORM = 0,\n"
                     " SHIPPAR");
    spit(name + ".inp", solve);
    const RunOutcome o = run({"/INPUT=" + name});
    EXPECT_EQ(o.status, 0) << o.out << slurp(name + ".LIS");
    EXPECT_EQ(lines_to_last_text(name + ".LIS").back(), " FINISHED: SUCCESS");
    return records("wigley_wel");
  }
};

TEST_F(WaveSystemsRun, IncidentElevationIsTheSumOfTheFilesComponents) {
  prepare_coarse_hull();
  if (HasFatalFailure()) return;
  const std::vector<System> systems = {{180.0, 7.0, 9.0, {{0.05, 10.0}, {0.03, -40.0}, {0.04, 95.0}}},
                                       {135.0, 10.0, 12.0, {{0.06, 0.0}, {0.02, 170.0}}}};
  spit("systems.wav", systems_file(systems));
  const auto rows = run_waves("systems", "IWAVE_MODEL = 2, IWAVE_FILE = 'systems.wav'");
  if (HasFailure()) return;
  ASSERT_EQ(rows.size(), 3u * 21u) << slurp("wigley_wel");
  double largest = 0;
  for (const auto& r : rows) {
    const double ref = component_sum(systems, r[1], r[2], r[0], 9.81);
    largest = std::max(largest, std::fabs(ref));
    EXPECT_NEAR(r[3], ref, 2e-4) << "t = " << r[0] << " at " << r[1] << ", " << r[2];
  }
  EXPECT_GT(largest, 0.08) << "the systems make a wave at the points";
}

}  // namespace
}  // namespace kelvo::solver::test

namespace kelvo::solver::test {
namespace {

// Wave model 1 from its component file (period, amplitude, heading, phase per line).
TEST_F(WaveSystemsRun, ComponentFileElevationIsTheSumOfItsComponents) {
  prepare_coarse_hull();
  if (HasFatalFailure()) return;
  struct Comp {
    double period, amp, heading, phase;  // s, m, degrees, degrees
  };
  const std::vector<Comp> comps = {{8.0, 0.05, 150.0, 20.0}, {6.5, 0.03, 200.0, -70.0}, {11.0, 0.04, 90.0, 135.0}};
  std::ostringstream f;
  f << comps.size() << "\n";
  for (const Comp& c : comps) f << c.period << " " << c.amp << " " << c.heading << " " << c.phase << "\n";
  spit("components.wav", f.str());
  const auto rows = run_waves("components", "IWAVE_MODEL = 1, IWAVE_FILE = 'components.wav'");
  if (HasFailure()) return;
  ASSERT_EQ(rows.size(), 3u * 21u) << slurp("wigley_wel");
  double largest = 0;
  for (const auto& r : rows) {
    double ref = 0;
    for (const Comp& c : comps) {
      const double w = 2 * M_PI / c.period, k = w * w / 9.81, b = c.heading * M_PI / 180;
      ref += c.amp * std::cos(k * (r[1] * std::cos(b) + r[2] * std::sin(b)) - w * r[0] + c.phase * M_PI / 180);
    }
    largest = std::max(largest, std::fabs(ref));
    EXPECT_NEAR(r[3], ref, 2e-4) << "t = " << r[0] << " at " << r[1] << ", " << r[2];
  }
  EXPECT_GT(largest, 0.05) << "the components make a wave at the points";
}

}  // namespace
}  // namespace kelvo::solver::test
