// Manoeuvring stations and hull derivatives on a box hull: the sections of a half and of a
// whole body, the derivatives against hand values, the refused inputs and the main program's
// entry.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "panel_model/panel_model.hpp"
#include "solver/core/arrays.hpp"
#include "solver/forces/force.hpp"
#include "solver/forces/tests/force_rig.hpp"
#include "solver/motion/manoeuvre.hpp"
#include "solver/core/run_control.hpp"
#include "solver/regulators/tests/autopilot_fixture.hpp"

namespace kelvo::solver {
namespace {

constexpr float kB = 0.1f, kT = 0.05f;  // half breadth and draft of the box, from x = -0.5 to 0.5

// Panels of a box hull without end walls, two along its length per side (joint at x = 0.125),
// and a free-surface panel and a border slot that the cut must skip.
struct BoxHull {
  FArray<int, 1> flag{20};
  FArray<float, 2> xct{3, 20}, corners{12, 20};
  int n = 0;
  void panel(const float (&x)[4], const float (&y)[4], const float (&z)[4], int f = 1) {
    ++n;
    flag(n) = f;
    for (int c = 1; c <= 4; ++c) {
      corners(c, n) = x[c - 1], corners(4 + c, n) = y[c - 1], corners(8 + c, n) = z[c - 1];
      xct(1, n) += 0.25f * x[c - 1], xct(2, n) += 0.25f * y[c - 1], xct(3, n) += 0.25f * z[c - 1];
    }
  }
  explicit BoxHull(bool half) {
    const float xs[3] = {-0.5f, 0.125f, 0.5f};
    for (int p = 0; p < 2; ++p) {
      const float a = xs[p], b = xs[p + 1];
      panel({a, b, b, a}, {kB, kB, kB, kB}, {0, 0, -kT, -kT});                   // side y = +B
      if (!half) panel({a, b, b, a}, {-kB, -kB, -kB, -kB}, {-kT, -kT, 0, 0});    // side y = -B
      panel({a, b, b, a}, {half ? 0.0f : -kB, half ? 0.0f : -kB, kB, kB}, {-kT, -kT, -kT, -kT});  // bottom
    }
    panel({-0.5f, 0.5f, 0.5f, -0.5f}, {0.2f, 0.2f, 0.4f, 0.4f}, {0, 0, 0, 0});  // free surface
    panel({-0.5f, 0.5f, 0.5f, -0.5f}, {kB, kB, kB, kB}, {0, 0, -kT, -kT}, 0);   // no panel
  }
  ManoeuvreHull hull(bool half) const {
    return {half ? 1 : 0, n, &flag, &xct, &corners, 0.5f, -0.5f};
  }
};

class Manoeuvre : public test::PilotTest {
 protected:
  struct Stations {
    FArray<float, 1> area, breadth, draft, girth;
    explicit Stations(int N) : area(N), breadth(N), draft(N), girth(N) {}
    ManoeuvreStations bind() { return {&area, &breadth, &draft, &girth}; }
  };
};

TEST_F(Manoeuvre, BoxSectionsOfHalfAndWholeBody) {
  const int N = 4;  // stations at 0.25, 0, -0.25 and the stern end -0.5
  for (const bool half : {false, true}) {
    BoxHull box(half);
    Stations st(N);
    ManoeuvreResult r;
    manoeuvre_quantity(6, box.hull(half), N, 1.0e-6f, 1.0f, st.bind(), r);
    EXPECT_FLOAT_EQ(r.dx, 0.25f);
    for (int i = 1; i <= N; ++i) {
      EXPECT_NEAR(st.area(i), 2 * kB * kT, 1e-8) << half << " station " << i;
      EXPECT_NEAR(st.breadth(i), 2 * kB, 1e-7) << half << " station " << i;
      EXPECT_NEAR(st.draft(i), kT, 1e-8) << half << " station " << i;
      EXPECT_NEAR(st.girth(i), 2 * kT + 2 * kB, 1e-7) << half << " station " << i;
    }
  }
  // the stern station cuts the panels whose aft edges lie in its plane
  const auto l = debug_lines();
  int stern = 0;
  for (const auto& s : l)
    if (s.find("station") != std::string::npos && s.find("segments") != std::string::npos &&
        s.find(" 4 ") != std::string::npos)
      ++stern;
  EXPECT_EQ(stern, 2);
}

TEST_F(Manoeuvre, EdgeSharedInTheStationPlaneCountsOnce) {
  // panels joined at x = 0, where station 2 of 4 lies: both panels have the joint as an edge
  BoxHull box(false);
  box.n = 0;
  const float xs[3] = {-0.5f, 0.0f, 0.5f};
  for (int p = 0; p < 2; ++p) {
    const float a = xs[p], b = xs[p + 1];
    box.panel({a, b, b, a}, {kB, kB, kB, kB}, {0, 0, -kT, -kT});
    box.panel({a, b, b, a}, {-kB, -kB, -kB, -kB}, {-kT, -kT, 0, 0});
    box.panel({a, b, b, a}, {-kB, -kB, kB, kB}, {-kT, -kT, -kT, -kT});
  }
  Stations st(4);
  ManoeuvreResult r;
  manoeuvre_quantity(6, box.hull(false), 4, 1.0e-6f, 1.0f, st.bind(), r);
  for (int i = 1; i <= 4; ++i) {
    EXPECT_NEAR(st.area(i), 2 * kB * kT, 1e-8) << i;
    EXPECT_NEAR(st.girth(i), 2 * kT + 2 * kB, 1e-7) << i;
  }
}

TEST_F(Manoeuvre, DerivativesOfAPrismaticHull) {
  const int N = 4;
  BoxHull box(false);
  Stations st(N);
  ManoeuvreResult r;
  manoeuvre_quantity(6, box.hull(false), N, 1.0e-6f, 1.0f, st.bind(), r);
  // constant sections: no entrance and no run counted, every station follows the run rule from
  // an empty station 0: B' = 0.75 B, T' = T, sigma' = 0.85
  EXPECT_EQ(r.n1, 0);
  EXPECT_EQ(r.n2, 0);
  const double B = 0.75 * 2 * kB, T = kT, s = 0.85, s4 = s * s * s * s, h = 0.25, xbow = 0.5;
  const double e = (0.2 * s - 0.587) * B / T;
  const double m = 1.57078 * T * T * ((0.7529 - 0.4677 * s + 1.6148 * s4) + (0.388 + 0.1485 * s - 1.3283 * s4) * std::exp(e));
  // added mass constant along the hull; its moment falls, the falling slope reduced to 0.56
  const double mry_N = m * (xbow - h) - 0.56 * m * h * (N - 1);
  EXPECT_NEAR(r.yuv, -m, 1e-6 * m);
  EXPECT_NEAR(r.yur, -mry_N, 1e-5 * m);
  EXPECT_NEAR(r.nuv, -m * (xbow - h / 2), 1e-5 * m);
  // the printed derivatives are 1025 times those of the force step
  const auto l = debug_lines();
  bool printed = false;
  for (std::size_t i = 0; i + 1 < l.size(); ++i)
    if (l[i].find("yuv,yur,nuv,nur") != std::string::npos) {
      printed = true;
      EXPECT_NEAR(std::stod(l[i + 1].substr(0, 17)), 1025 * r.yuv, 1e-4 * std::fabs(1025 * r.yuv));
    }
  EXPECT_TRUE(printed);
}

TEST_F(Manoeuvre, TaperedHullEntranceRunAndBoundaryLayer) {
  // half breadth 0.1 between x = -0.3 and 0.3, tapering to 0.05 at both ends; whole body
  BoxHull box(false);
  box.n = 0;
  auto b = [](float x) { return std::fabs(x) <= 0.3f ? 0.1f : 0.1f - 0.25f * (std::fabs(x) - 0.3f); };
  const float xs[4] = {-0.5f, -0.3f, 0.3f, 0.5f};
  for (int p = 0; p < 3; ++p) {
    const float a = xs[p], e = xs[p + 1], ba = b(a), be = b(e);
    box.panel({a, e, e, a}, {ba, be, be, ba}, {0, 0, -kT, -kT});
    box.panel({a, e, e, a}, {-ba, -be, -be, -ba}, {-kT, -kT, 0, 0});
    box.panel({a, e, e, a}, {-ba, -be, be, ba}, {-kT, -kT, -kT, -kT});
  }
  const int N = 8;
  Stations st(N);
  ManoeuvreResult r;
  const float nu = 1.0e-3f, U = 2.0f;
  manoeuvre_quantity(6, box.hull(false), N, nu, U, st.bind(), r);
  const float want_b[N] = {0.08125f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.08125f, 0.05f};
  for (int i = 1; i <= N; ++i) EXPECT_NEAR(st.area(i), 2 * want_b[i - 1] * kT, 1e-7) << i;
  // growth 0.1875 at the entrance, falls of 0.23 and 0.625 at the run: one entrance interval,
  // five before the run
  EXPECT_EQ(r.n1, 1);
  EXPECT_EQ(r.n2, 5);
  // station 1 lies in the middle body: the full boundary layer thickens the section
  const double ksi = 0.125, Re = U * ksi / nu, d = 0.03975 * ksi / std::pow(Re, 0.2);
  const double A = 2 * 0.08125 * kT + d * (2 * kT + 2 * 0.08125), B = 2 * 0.08125 + d, T = kT + d;
  const double sg = A / (B * T), s4 = sg * sg * sg * sg, e = (0.2 * sg - 0.587) * B / T;
  const double myy1 = 1.57078 * T * T * ((0.7529 - 0.4677 * sg + 1.6148 * s4) + (0.388 + 0.1485 * sg - 1.3283 * s4) * std::exp(e));
  const auto l = debug_lines();
  bool found = false;
  for (std::size_t i = 0; i + 1 < l.size(); ++i)
    if (l[i].find("ksi and original myy mry values") != std::string::npos) {
      found = true;
      EXPECT_NEAR(std::stod(l[i + 1].substr(23, 15)), myy1, 1e-5 * myy1);
    }
  EXPECT_TRUE(found);
}

TEST_F(Manoeuvre, RefusedInputsNameTheItemOrStation) {
  struct Case {
    int N;
    float speed;
    float xbow;  // beyond 0.5 the first station lies ahead of the hull
    const char* text;
  };
  const Case cases[] = {{1, 1.0f, 0.5f, "NSTATION_MAN must be at least 2"},
                        {0, 1.0f, 0.5f, "NSTATION_MAN must be at least 2"},
                        {4, 0.0f, 0.5f, "SPEEDX"},
                        {4, -1.0f, 0.5f, "SPEEDX"},
                        {4, 1.0f, 1.0f, "Station 1 at x =  6.25000E-01 cuts no hull panel"}};
  for (const Case& cs : cases) {
    BoxHull box(true);
    ManoeuvreHull hull = box.hull(true);
    hull.xbow = cs.xbow;
    Stations st(std::max(cs.N, 1));
    ManoeuvreResult r;
    const int status = test::run_with_listing("listing.txt", [&] {
      manoeuvre_quantity(6, hull, cs.N, 1.0e-6f, cs.speed, st.bind(), r);
    });
    EXPECT_EQ(status, 0) << cs.text;
    EXPECT_NE(test::slurp("listing.txt").find(cs.text), std::string::npos) << test::slurp("listing.txt");
  }
  // more than 100 cut panels at one station
  BoxHull box(true);
  FArray<int, 1> flag(120);
  FArray<float, 2> xct(3, 120), corners(12, 120);
  for (int j = 1; j <= 120; ++j) {
    flag(j) = 1;
    xct(3, j) = -0.01f;
    for (int c = 1; c <= 4; ++c) {
      corners(c, j) = c <= 2 ? -0.5f : 0.5f;
      corners(4 + c, j) = 0.001f * static_cast<float>(j);  // 120 distinct strips
      corners(8 + c, j) = -0.01f * static_cast<float>(c);
    }
  }
  const ManoeuvreHull many{1, 120, &flag, &xct, &corners, 0.5f, -0.5f};
  Stations st(4);
  ManoeuvreResult r;
  EXPECT_EQ(test::run_with_listing("listing.txt", [&] { manoeuvre_quantity(6, many, 4, 1e-6f, 1.0f, st.bind(), r); }), 0);
  EXPECT_NE(test::slurp("listing.txt").find("Station 1 at x =  2.50000E-01 cuts more than 100 hull panels"), std::string::npos);
}

TEST_F(Manoeuvre, MainCallTakesTheRunsPanelModel) {
  BoxHull box(false);
  auto& g = panel_model::grid;
  g = {};
  g.isym = 0;
  g.ntot = box.n;
  g.indom = box.flag, g.xct = box.xct, g.panel_corners = box.corners;
  g.waterline_xmax = 0.5f, g.waterline_xmin = -0.5f;
  arrays = {};
  items.NSTATION_MAN = 4, items.VISCOSITY = 1.0e-6f, items.SPEEDX = 1.0f;
  RunControl rc;
  manoeuvre_quantity_main_call(items, rc);
  Stations st(4);
  ManoeuvreResult r;
  manoeuvre_quantity(6, box.hull(false), 4, 1.0e-6f, 1.0f, st.bind(), r);
  ASSERT_EQ(arrays.station_area.size(), 4u);
  EXPECT_EQ(arrays.station_area(3), st.area(3));
  EXPECT_EQ(arrays.station_girth(2), st.girth(2));
  EXPECT_EQ(manoeuvre.result.yuv, r.yuv);
  EXPECT_EQ(manoeuvre.result.nur, r.nur);
  g = {};
  arrays = {};

  // the force step adds (U + u)(yuv v + yur r) to sway and (U + u)(nuv v + nur r) to yaw
  test::ForceRig rig;
  rig.items.MANOEUVRE = true;
  rig.items.SPEEDX = 1.0f;
  bind_manoeuvre(rig.c);
  rig.c.svel(5, 2) = 0.1f, rig.c.svel(5, 6) = 0.05f;
  FORCE(rig.c, rig.f);
  EXPECT_NEAR(rig.f.manoeuvre_forces(2), r.yuv * 0.1f + r.yur * 0.05f, 1e-6);
  EXPECT_NEAR(rig.f.manoeuvre_forces(6), r.nuv * 0.1f + r.nur * 0.05f, 1e-6);
}

}  // namespace
}  // namespace kelvo::solver
