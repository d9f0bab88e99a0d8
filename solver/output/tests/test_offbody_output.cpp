// The off-body file (against gfortran writing the same values with the same formats), its
// start record, and the drift force by momentum flux through a control surface.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>

#include "platform/fio.hpp"
#include "solver/core/arrays.hpp"
#include "solver/output/offbody_output.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver {
namespace {

using test::lines_of;
namespace fs = std::filesystem;

constexpr int kUnit = 31;

// noff points (nuser users first), all arrays zero.
void off_points(int noff, int nuser, int isym) {
  // Both global modules are reset before anything is sized, so nothing left by an earlier case
  // reaches the next one. Any other field a test sets must therefore be set after this call.
  arrays = {};
  arrays.isym = isym;
  OffBodyArraysModule& o = offbody_arrays;
  o = {};
  o.file.NOFF = noff;
  o.file.NOFFUDF = nuser;
  // With isym 1 the totals hold two entries per point: i for the point itself and i + noff for its
  // mirror image. With 40 points, the image of point 3 is entry 43.
  o.noff2 = isym == 1 ? 2 * noff : noff;
  o.file.user_mirror.resize(nuser);
  o.file.user_mirror.fill(0);
  o.file.tables.off_xyz.resize(3, noff);
  o.file.tables.off_xyz.fill(0.0f);
  for (auto* a : {&o.obvx, &o.obvy, &o.obvz}) {
    a->resize(noff);
    a->fill(0.0f);
  }
  o.offvel_mem.resize(3, noff);
  o.offvel_mem.fill(0.0f);
  o.off_vel_total.resize(3, o.noff2);
  o.off_vel_total.fill(0.0f);
  o.off_pres_total.resize(o.noff2);
  o.off_pres_total.fill(0.0f);
}

// The tests work on global modules, so these are emptied after each test, before the base class
// does its own clean-up.
class OffbodyFile : public test::InScratchDir {
 protected:
  void TearDown() override {
    arrays = {};
    offbody_arrays = {};
    InScratchDir::TearDown();
  }
};

// Values over many magnitudes and both signs.
float sample(int i, int c) {
  // The sine gives the sign and the power of ten the size, with exponents from -4 to 4. Point 1
  // gets exponents 0, 1, 2, 3 for c = 1 to 4, and point 2 gets 3, 4, -4, -3.
  const double s = std::sin(1.7 * i + 0.9 * c);
  return static_cast<float>(s * std::pow(10.0, (i * 3 + c) % 9 - 4));
}

TEST_F(OffbodyFile, StepRecordEqualsGfortransLines) {
  const struct {
    const char* name;
    int np, ilin, isym;
    std::size_t lines;
  } cases[] = {{"250 points, two writes", 250, 0, 0, 10},
               {"dry points with the pressure option 3", 250, 3, 0, 10},
               {"40 points, mirrored user points", 40, 0, 1, 2}};
  const float t = 3.4567f, L = 120.0f, g = 9.81f, rho = 1025.0f;  // t nondimensional
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    off_points(c.np, c.np, c.isym);
    OffBodyArraysModule& o = offbody_arrays;
    std::vector<float> raw;
    for (int i = 1; i <= c.np; ++i) {
      const bool mirrored = c.isym == 1 && i % 3 == 0;
      o.file.user_mirror(i) = mirrored ? 1 : 0;
      // For a mirrored user point the expected line comes from the image entry, taken as it
      // stands: no sign is changed on the y velocity, because the entry already belongs to the
      // image.
      const int e = mirrored ? i + c.np : i;
      for (int k = 1; k <= 3; ++k) o.off_vel_total(k, e) = sample(i, k);
      o.off_pres_total(e) = sample(i, 4);
      for (int k = 1; k <= 3; ++k) raw.push_back(sample(i, k));
      raw.push_back(sample(i, 4));
      // If the writer took entry i instead of i + np, 99 would appear in our file but not in the
      // gfortran one, and the line comparison would fail.
      if (mirrored) {  // the computed point itself holds other values
        for (int k = 1; k <= 3; ++k) o.off_vel_total(k, i) = 99.0f;
        o.off_pres_total(i) = 99.0f;
      }
    }
    {
      // The inner block closes the stream, so the values are on disk before the other program
      // starts. The order is two 4-byte integers, four reals, then u, v, w and pressure for each
      // point.
      std::ofstream v("values.bin", std::ios::binary);
      const std::int32_t head[2] = {c.np, c.ilin};
      const float scal[4] = {t, L, g, rho};
      v.write(reinterpret_cast<const char*>(head), sizeof head);
      v.write(reinterpret_cast<const char*>(scal), sizeof scal);
      v.write(reinterpret_cast<const char*>(raw.data()), static_cast<std::streamsize>(raw.size() * 4));
    }
    const std::string cmd = std::string(OFFBODY_OUT_F) + " values.bin theirs.off > fortran.out 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << test::slurp("fortran.out");
    ASSERT_EQ(test::open_text(kUnit, "ours.off"), 0);
    OUTPUT_OFFBODY_KINEMATICS(kUnit, t, L, g, rho, 0, c.ilin);
    ASSERT_EQ(fio::CLOSE(kUnit), 0);
    const auto ours = lines_of("ours.off"), theirs = lines_of("theirs.off");
    // Comparing with a fixed count catches the case where both files are equally short. The
    // equal-size assertion after it keeps the index into theirs within range.
    EXPECT_EQ(ours.size(), c.lines);
    ASSERT_EQ(ours.size(), theirs.size());
    for (std::size_t l = 0; l < ours.size(); ++l) EXPECT_EQ(ours[l], theirs[l]) << "line " << l + 1;
  }
}

// Two separate reasons for an empty file: first nuser is 0 although two points exist, then there
// are three user points but the sixth argument is 1 instead of 0.
TEST_F(OffbodyFile, NothingWithoutUserPointsOrInAnotherOutputForm) {
  off_points(2, 0, 0);  // control-surface points only
  ASSERT_EQ(test::open_text(kUnit, "none.off"), 0);
  INIT_OFFBODY_OUTPUT(kUnit, 1.0f, 1.0f);
  OUTPUT_OFFBODY_KINEMATICS(kUnit, 1.0f, 1.0f, 1.0f, 1.0f, 0, 0);
  ASSERT_EQ(fio::CLOSE(kUnit), 0);
  EXPECT_EQ(test::slurp("none.off"), "");
  off_points(3, 3, 0);
  ASSERT_EQ(test::open_text(kUnit, "form1.off"), 0);
  OUTPUT_OFFBODY_KINEMATICS(kUnit, 1.0f, 1.0f, 1.0f, 1.0f, 1, 0);
  ASSERT_EQ(fio::CLOSE(kUnit), 0);
  EXPECT_EQ(test::slurp("form1.off"), "");
}

TEST_F(OffbodyFile, StartRecordHoldsTheBaseFlowOfTheUserPoints) {
  off_points(4, 3, 1);
  OffBodyArraysModule& o = offbody_arrays;
  for (int i = 1; i <= 4; ++i) {
    o.obvx(i) = 0.1f * i;
    o.obvy(i) = -0.2f * i;
    o.obvz(i) = 0.05f;
  }
  o.file.user_mirror(2) = 1;
  // The base flow is nondimensional and is written in units of sqrt(g L), here sqrt(784.8), about
  // 28.0 m/s.
  const float L = 80.0f, g = 9.81f, vs = std::sqrt(g * L);
  ASSERT_EQ(test::open_text(kUnit, "start.off"), 0);
  INIT_OFFBODY_OUTPUT(kUnit, L, g);
  ASSERT_EQ(fio::CLOSE(kUnit), 0);
  ASSERT_EQ(test::open_text(kUnit, "start.off", true), 0);
  std::vector<float> back(9);
  fio::Reader r(kUnit, "*");
  r >> back;
  ASSERT_EQ(r.finish(), 0);
  ASSERT_EQ(fio::CLOSE(kUnit), 0);
  for (int i = 1; i <= 3; ++i) {
    // The base flow is stored once per point, without image entries, so the y component of a
    // mirrored point has to change sign. Point 2 holds -0.4 and must read back as +0.4 times the
    // speed scale. The exact comparison also requires the text to carry enough digits to restore
    // each float.
    const float sy = i == 2 ? -1.0f : 1.0f;
    EXPECT_EQ(back[3 * (i - 1)], o.obvx(i) * vs);
    EXPECT_EQ(back[3 * (i - 1) + 1], sy * o.obvy(i) * vs);
    EXPECT_EQ(back[3 * (i - 1) + 2], o.obvz(i) * vs);
  }
}

// ---------------------------------------------------------------------------------------------
// Drift force

struct Panel {
  float x, y, z, n[3], area;
};

// The faces of the box [x0, x1] x [y0, y1] x [z0, z1], each cut into ny cells along y and two
// along its other direction; open at y = y0 when open_y0 (the symmetry plane of a half model).
std::vector<Panel> box(float x0, float x1, float y0, float y1, float z0, float z1, int ny, bool open_y0) {
  std::vector<Panel> p;
  const float lo[3] = {x0, y0, z0}, hi[3] = {x1, y1, z1};
  for (int a = 0; a < 3; ++a)
    for (int side = 0; side < 2; ++side) {
      if (a == 1 && side == 0 && open_y0) continue;
      // b and c are the two axes lying in the face, in cyclic order; for the y faces (a = 1) they
      // are z and x. Whichever of them is y gets ny cells, the other gets two.
      const int b = (a + 1) % 3, c = (a + 2) % 3;
      const int nb = b == 1 ? ny : 2, nc = c == 1 ? ny : 2;
      for (int i = 0; i < nb; ++i)
        for (int j = 0; j < nc; ++j) {
          float q[3];
          q[a] = side ? hi[a] : lo[a];
          const float db = (hi[b] - lo[b]) / nb, dc = (hi[c] - lo[c]) / nc;
          q[b] = lo[b] + (i + 0.5f) * db;
          q[c] = lo[c] + (j + 0.5f) * dc;
          Panel P{q[0], q[1], q[2], {0, 0, 0}, db * dc};
          // Normals point out of the box: positive on the high face, negative on the low one.
          P.n[a] = side ? 1.0f : -1.0f;
          p.push_back(P);
        }
    }
  return p;
}

// Segments of the box's waterline at z = 0 (y >= 0 only when half).
struct Segment {
  float x, y, length, n1, n2;
};
// The box must be symmetric in y, from -y1 to y1. Each end is split at y = 0 into pieces of length
// y1, so the half model's three segments are exactly half of the full model's six.
std::vector<Segment> waterline(float x0, float x1, float y1, bool half) {
  std::vector<Segment> s;
  for (const float side : {1.0f, -1.0f}) {
    if (half && side < 0) break;
    s.push_back({x1, side * y1 / 2, y1, 1, 0});
    s.push_back({x0, side * y1 / 2, y1, -1, 0});
    s.push_back({(x0 + x1) / 2, side * y1, x1 - x0, 0, side});
  }
  return s;
}

// A flow field symmetric in y = 0: u_x, u_z even in y, u_y odd.
std::array<float, 3> field(float x, float y, float z) {
  // At x = 2, z = 0 the points y = 0.5 and y = -0.5 both give u_x = 0.75 and u_z = -0.05, while
  // u_y is 0.2 and -0.2.
  return {0.5f + 0.1f * x + 0.2f * y * y, 0.3f * y + 0.05f * x * y, 0.1f * z - 0.2f * y * y};
}

// The drift force of the panels and segments in the flow f (uniform: f ignored), with base flow
// and second velocity at the segments and the elevation p there.
std::array<float, 3> drift(const std::vector<Panel>& panels, const std::vector<Segment>& segs, int isym,
                           bool uniform) {
  const int ncs = static_cast<int>(panels.size()), nw = static_cast<int>(segs.size());
  // Points are numbered users first, then panels, then waterline segments. The two user points
  // stay at zero and shift all later indices, so a force routine that ignored the offset would
  // read wrong points.
  const int nuser = 2, noff = nuser + ncs + nw;
  off_points(noff, nuser, isym);
  OffBodyArraysModule& o = offbody_arrays;
  auto& f = o.file;
  f.NCS1 = ncs;
  f.NCS2 = nw;
  f.cs_panel_area.resize(ncs);
  f.cs_panel_normal.resize(3, ncs);
  f.cs_wl_length.resize(nw);
  f.cs_wl_normal.resize(2, nw);
  auto set_flow = [&](int e, float x, float y, float z) {
    const auto u = uniform ? std::array<float, 3>{0.7f, -0.2f, 0.1f} : field(x, y, z);
    for (int c = 1; c <= 3; ++c) o.off_vel_total(c, e) = u[c - 1];
  };
  for (int i = 1; i <= ncs; ++i) {
    const Panel& P = panels[i - 1];
    const int k = nuser + i;
    f.cs_panel_area(i) = P.area;
    for (int c = 1; c <= 3; ++c) f.cs_panel_normal(c, i) = P.n[c - 1];
    f.tables.off_xyz(1, k) = P.x;
    f.tables.off_xyz(2, k) = P.y;
    f.tables.off_xyz(3, k) = P.z;
    set_flow(k, P.x, P.y, P.z);
    // The image entry gets the flow evaluated at -y, as a solved half model would supply it.
    if (isym == 1) set_flow(k + noff, P.x, -P.y, P.z);
  }
  for (int j = 1; j <= nw; ++j) {
    const Segment& S = segs[j - 1];
    const int k = nuser + ncs + j;
    f.cs_wl_length(j) = S.length;
    f.cs_wl_normal(1, j) = S.n1;
    f.cs_wl_normal(2, j) = S.n2;
    f.tables.off_xyz(1, k) = S.x;
    f.tables.off_xyz(2, k) = S.y;
    set_flow(k, S.x, S.y, 0.0f);
    o.obvx(k) = 0.1f * S.x;
    o.obvy(k) = 0.2f * S.y;
    o.offvel_mem(1, k) = 0.03f;
    o.offvel_mem(2, k) = 0.04f * S.y;
    // The elevation is even in y, like the flow. In the uniform case it is zero, although the base
    // flow and second velocity at the segments are not.
    o.off_pres_total(k) = uniform ? 0.0f : 0.02f + 0.01f * S.x + 0.03f * S.y * S.y;
  }
  OFFBODY_DRIFT_FORCE(6, 0.4f, 0.0f);
  return {offbody_output.drift_fx, offbody_output.drift_fy, offbody_output.drift_mz};
}

// A constant momentum flux cancels over a closed surface, since the area-weighted normals sum to
// zero: the two x faces have area 3 each and opposite normals. The lid at z = 0 is needed for
// this.
TEST(OffbodyDrift, ClosedSurfaceInAUniformFlowFeelsNoForce) {
  const auto full = box(-1.0f, 2.0f, -1.0f, 1.0f, -1.5f, 0.0f, 2, false);
  const auto d = drift(full, waterline(-1.0f, 2.0f, 1.0f, false), 0, true);
  EXPECT_NEAR(d[0], 0.0f, 2e-6);
  EXPECT_NEAR(d[1], 0.0f, 2e-6);
  EXPECT_NEAR(d[2], 0.0f, 2e-6);
  // and the same box off the origin still does
  const auto d2 = drift(box(3.0f, 5.0f, 1.0f, 2.5f, -1.0f, 0.0f, 3, false), {}, 0, true);
  for (float v : d2) EXPECT_NEAR(v, 0.0f, 1e-5);
}

TEST(OffbodyDrift, HalfSurfaceWithItsMirrorEqualsTheFullSurface) {
  const auto full = drift(box(-1.0f, 2.0f, -1.0f, 1.0f, -1.5f, 0.0f, 2, false), waterline(-1.0f, 2.0f, 1.0f, false),
                          0, false);
  // One cell over 0 to 1 matches two cells over -1 to 1, so the 12 half panels and their images
  // are the 24 full panels. A different ny would compare two discretisations. The symmetry plane
  // stays open because it is not part of the full surface.
  const auto half = drift(box(-1.0f, 2.0f, 0.0f, 1.0f, -1.5f, 0.0f, 1, true), waterline(-1.0f, 2.0f, 1.0f, true), 1,
                          false);
  // Without this check the comparison would also pass if both forces were zero.
  EXPECT_GT(std::abs(full[0]), 1e-2);  // the flow is not uniform: there is a force
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(half[c], full[c], 2e-6) << c;
  // These tests use no fixture, so the globals are emptied by hand.
  offbody_arrays = {};
  arrays = {};
}

}  // namespace
}  // namespace kelvo::solver
