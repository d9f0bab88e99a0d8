#pragma once
// Shared by the slamming step tests: a box-shaped body of four panels (a bottom and two sides
// inside the slamming box of the section files, one dry panel outside it), the body at rest,
// calm water with one input wave component, and section files of both layouts.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "panel_model/modes.hpp"
#include "platform/file_helpers.hpp"
#include "solver/slamming/slam_files.hpp"
#include "solver/slamming/slam_step.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver::test {

// Box x 0..4, y -1..1, z -3..-1; z_bottom -2.5, z_top 0.5 (h_max 3); the table penetration
// equals the geometric one (zeta_tab = h); Cs 2 and psi 0.5 at every point and row.
inline const char* kBoxSection =
    "2.0 0.0 4.0   0.0 -1.0 1.0   -2.0 -3.0 -1.0\n"
    "-0.05 0.1\n"
    "ship.tvg\n"
    "ship_dry.geo\n"
    "3 3 1 -2.5 0.5\n"
    "1 0.0 0.0 0.0\n"
    "1 2.0 0.5 -0.8 -2.0 0.2\n"
    "2 2.0 0.5  0.0 -2.5 0.2\n"
    "3 2.0 0.5  0.8 -2.0 0.2\n"
    "2 1.0 0.0 1.0\n"
    "1 2.0 0.5 -0.9 -1.6 0.2\n"
    "2 2.0 0.5  0.0 -2.5 0.2\n"
    "3 2.0 0.5  0.9 -1.6 0.2\n"
    "3 3.0 0.0 3.0\n"
    "1 2.0 0.5 -1.0 -0.5 0.2\n"
    "2 2.0 0.5  0.0 -2.5 0.2\n"
    "3 2.0 0.5  1.0 -0.5 0.2\n";

// The same box in the pulse layout with five gamma functions (more than the three of the
// closed-form fit).
inline std::string pulse_section() {
  std::ostringstream s;
  s << "2.0 0.0 4.0   0.0 -1.0 1.0   -2.0 -3.0 -1.0\n-0.05 0.1\nship.tvg\nship_dry.geo\n"
    << "3 3 5 -2.5 0.5\n"
    << "1 -0.8 -2.0 0.2\n2 0.0 -2.5 0.2\n3 0.8 -2.0 0.2\n";
  const double h[3] = {0, 1, 3};
  for (int r = 1; r <= 3; ++r) {
    s << r << " " << h[r - 1] << " 0.0 " << h[r - 1] << "\n";
    for (int k = 1; k <= 3; ++k) {
      s << k;
      for (int g = 1; g <= 10; ++g) s << " " << 0.1 * r * g + 0.01 * k;
      s << "\n";
    }
  }
  return s.str();
}

struct SlamStepRun : InScratchDir {
  static constexpr int kPosUnit = 77;
  FArray<float, 2> centroids{3, 4}, normals{6, 4}, properties{15, 4}, nodes{3, 16};
  FArray<int, 1> element_index{4}, panel_index{4};
  FArray<int, 2> corners{4, 4};
  FArray<float, 2> sdis{5, 6}, svel{5, 6}, sacc{5, 6};
  FArray<float, 1> xoff{5}, yoff{5};
  FArray<float, 1> omega_e{1}, omega{1}, BETA{1}, AMPLTD{1}, PHASE{1}, wavenumber{1};
  FArray<float, 1> p_slam{4};
  FArray<float, 2> a_slam{6, 4};
  float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  float R2[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  waves::IWave calm;
  GetSlammingArgs a;

  void SetUp() override {
    InScratchDir::SetUp();
    init();
  }
  // A case of a table: the folder emptied and the fixture as SetUp leaves it.
  void fresh() {
    for (const auto& e : fs::directory_iterator(fs::current_path())) fs::remove_all(e.path());
    init();
  }
  void init() {
    slam = {};
    a = {};
    calm = {};
    for (auto* h : {&sdis, &svel, &sacc}) h->fill(0.0f);
    xoff.fill(0.0f);
    yoff.fill(0.0f);
    slam_files = {};
    panel_model::modes = {};
    file_helpers_detail::reset_unit_counter();
    // corners of panel p: bottom at z = -2.5, sides at y = -0.8 and 0.8, the dry panel at x = 6
    const double c[4][4][3] = {
        {{1, -0.5, -2.5}, {3, -0.5, -2.5}, {3, 0.5, -2.5}, {1, 0.5, -2.5}},
        {{1, -0.8, -2.4}, {3, -0.8, -2.4}, {3, -0.8, -1.6}, {1, -0.8, -1.6}},
        {{1, 0.8, -2.4}, {1, 0.8, -1.6}, {3, 0.8, -1.6}, {3, 0.8, -2.4}},
        {{5, -0.5, -2.5}, {7, -0.5, -2.5}, {7, 0.5, -2.5}, {5, 0.5, -2.5}}};
    const double n[4][3] = {{0, 0, -1}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}};
    const double area[4] = {2, 1.6, 1.6, 2};
    for (int p = 1; p <= 4; ++p) {
      panel_index(p) = p;
      element_index(p) = p;
      double cen[3] = {0, 0, 0};
      for (int k = 1; k <= 4; ++k) {
        const int node = 4 * (p - 1) + k;
        corners(k, p) = node;
        for (int i = 0; i < 3; ++i) {
          nodes(i + 1, node) = static_cast<float>(c[p - 1][k - 1][i]);
          cen[i] += c[p - 1][k - 1][i] / 4;
        }
      }
      for (int i = 0; i < 3; ++i) {
        centroids(i + 1, p) = static_cast<float>(cen[i]);
        normals(i + 1, p) = static_cast<float>(n[p - 1][i]);
      }
      // moment normals r x n
      normals(4, p) = static_cast<float>(cen[1] * n[p - 1][2] - cen[2] * n[p - 1][1]);
      normals(5, p) = static_cast<float>(cen[2] * n[p - 1][0] - cen[0] * n[p - 1][2]);
      normals(6, p) = static_cast<float>(cen[0] * n[p - 1][1] - cen[1] * n[p - 1][0]);
      properties(1, p) = static_cast<float>(area[p - 1]);
    }
    a.nmot = 6;
    a.listing = 6;
    a.lev = 0;
    a.p_slam = &p_slam;
    a.a_slam = &a_slam;
    a.panels = {6, &centroids, &normals, &properties, &nodes, 4, &element_index, &panel_index, &corners};
    a.nA = 3;
    a.nB = 1;
    a.components = {1, &omega_e, &omega, &BETA, &AMPLTD, &PHASE, &wavenumber};
    a.sdis = &sdis;
    a.svel = &svel;
    a.sacc = &sacc;
    a.FILE_SLAM = "2dbem001.cs";
    a.FILE_TVG = "ship.tvg";
    a.FILE_DRYGEO = "ship_dry.geo";
    a.TSTEP = 0.1f;
    a.rotation = rotation;
    a.R2 = R2;
    a.iwave = &calm;
    a.xoff = &xoff;
    a.yoff = &yoff;
    a.UVRSLAM = 0;
    a.pos_unit = kPosUnit;
    a.last_step = 10;
    a.TSLAMVIEW1 = 0;
    a.TSLAMVIEW2 = 0;
    wave(0, 0, 0, 0);
  }
  void TearDown() override {
    slam = {};
    slam_files = {};
    InScratchDir::TearDown();
  }
  // One wave component: amplitude, wave number, phase (radians), circular frequency; heading 0.
  void wave(float A, float k, float eps, float w) {
    AMPLTD(1) = A, wavenumber(1) = k, PHASE(1) = eps, omega(1) = w, omega_e(1) = w, BETA(1) = 0;
  }
  // The elevation of that component at x and time t, in double precision from the stored floats.
  double elevation(double x, double t) const {
    return static_cast<double>(AMPLTD(1)) *
           std::cos(static_cast<double>(wavenumber(1)) * x + PHASE(1) - static_cast<double>(omega(1)) * t);
  }
  // Writes n section files of the text.
  static void sections(int n, const std::string& text) {
    for (int i = 1; i <= n; ++i) spit(section_file_name("", i), text);
  }
  // Runs steps first..last with mstep stages (t = step TSTEP, stage by stage). The stop status,
  // or -1 when every call returned.
  int run(int first, int last, int mstep = 1, const std::function<void(int step, int stage)>& before = {}) {
    return run_with_listing("solve.LIS", [&] {
      ASSERT_EQ(open_text(123, "debug.log"), 0);
      if (!fio::unit_is_open(kPosUnit)) {
        ASSERT_EQ(open_text(kPosUnit, "slam_earth_pos1.dat"), 0);
      }
      for (int step = first; step <= last; ++step)
        for (int stage = 1; stage <= mstep; ++stage) {
          a.step = step;
          a.stage = stage;
          a.mstep = mstep;
          a.t = static_cast<float>(step) * a.TSTEP;
          if (before) before(step, stage);
          GET_SLAMMING(a);
        }
      ASSERT_EQ(fio::FLUSH(kPosUnit), 0);
    });
  }
  std::string listing() { return slurp("solve.LIS"); }
};

// The numbers of a line of free-format or fixed-field numbers.
inline std::vector<double> numbers(const std::string& line) {
  std::vector<double> v;
  std::istringstream s(line);
  double x;
  while (s >> x) v.push_back(x);
  return v;
}

// The numbers of every line of a file.
inline std::vector<std::vector<double>> table_of(const std::string& file) {
  std::vector<std::vector<double>> t;
  for (const auto& l : lines_of(file)) t.push_back(numbers(l));
  return t;
}

}  // namespace kelvo::solver::test
