// Waterline values, the waterline file (read by gfortran) and the waterline force per mode.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "panel_model/waterline.hpp"
#include "platform/fio.hpp"
#include "solver/core/tests/solver_fixture.hpp"
#include "solver/output/waterline_output.hpp"

namespace kelvo::solver {
namespace {

namespace pm = panel_model;
constexpr int kUnit = 32;

pm::WaterlineSegment segment(float x, float y, float z, float length, float nx, float ny, float nz) {
  pm::WaterlineSegment s;
  s.point[0] = x;
  s.point[1] = y;
  s.point[2] = z;
  s.length = length;
  s.normal[0] = nx;
  s.normal[1] = ny;
  s.normal[2] = nz;
  return s;
}

// Replaces the global waterline. The count is taken before the vector is moved from, so nseg and
// seg agree.
void set_waterline(std::vector<pm::WaterlineSegment> segs) {
  pm::waterline = {};
  pm::waterline.wline.nseg = static_cast<int>(segs.size());
  pm::waterline.wline.seg = std::move(segs);
}

// With no access given the unit is sequential, so each record is framed by a 4-byte length before
// and after it.
int open_waterline(const std::string& file) {
  fio::OpenSpec spec;
  spec.file = file;
  spec.status = "REPLACE";
  spec.form = "UNFORMATTED";
  return fio::OPEN(kUnit, spec);
}

// Bit pattern of a float as eight hex digits, so values are compared exactly and not through
// decimal rounding.
std::string hex(float v) {
  char b[16];
  std::snprintf(b, sizeof b, "%08X", std::bit_cast<std::uint32_t>(v));
  return b;
}

class WaterlineFile : public test::InScratchDir {
 protected:
  void SetUp() override {
    InScratchDir::SetUp();
    // The output state lasts from call to call and decides whether the header is still due, so
    // each test starts from an empty one.
    waterline_output = {};
  }
  void TearDown() override {
    pm::waterline = {};
    waterline_output = {};
    InScratchDir::TearDown();
  }
};

TEST_F(WaterlineFile, NoSegmentsGiveTheHeaderAndTimeRecords) {
  set_waterline({});
  ASSERT_EQ(open_waterline("wl.bin"), 0);
  WRITE_WATERLINE_FILE(6, kUnit, 3, 2.0f, 1025.0f, 9.81f, 100.0f);
  WRITE_WATERLINE_FILE(6, kUnit, 3, 2.5f, 1025.0f, 9.81f, 100.0f);
  ASSERT_EQ(fio::CLOSE(kUnit), 0);
  const std::string b = test::slurp("wl.bin");
  // The header is 16 bytes plus two 4-byte markers, 24 in all; each call adds a time record of 4 +
  // 8 = 12. Without segments no empty records appear, so the 48 bytes are exactly the 12 words
  // compared below.
  ASSERT_EQ(b.size(), 24u + 2 * 12u);
  std::uint32_t w[12];
  std::memcpy(w, b.data(), sizeof w);
  const float T = std::sqrt(100.0f / 9.81f);
  // The 16 and 4 are record markers. The header holds the tag, 1, the third argument of the call
  // (3) and the segment count (0); times are scaled by sqrt(L / g), here about 3.19.
  const std::uint32_t want[12] = {16, WATERLINE_FILE_TAG, 1, 3, 0, 16, 4, std::bit_cast<std::uint32_t>(2.0f * T), 4,
                                  4, std::bit_cast<std::uint32_t>(2.5f * T), 4};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(w[i], want[i]) << "word " << i;
}

TEST_F(WaterlineFile, GfortranReadsHeaderSegmentsAndSteps) {
  set_waterline({segment(0.5f, 0.1f, 0.0f, 0.02f, 0.1f, 0.99f, 0.05f), segment(-0.3f, 0.12f, -1e-6f, 0.03f, 0, 1, 0),
                 segment(0.1f, -0.2f, 0.0f, 0.01f, -0.6f, -0.8f, 0.0f)});
  // The comparison is bit for bit, so these factors are formed in single precision, and another
  // order of the products could change the last bit.
  const float L = 150.0f, g = 9.81f, rho = 1025.0f, P = rho * g * L, T = std::sqrt(L / g);
  ASSERT_EQ(open_waterline("wl.bin"), 0);
  std::vector<std::string> want;
  // hex takes a float; the bit_cast keeps the tag's bits, where a conversion would change them.
  want.push_back(hex(std::bit_cast<float>(WATERLINE_FILE_TAG)) + " 1 0 3");
  for (const auto& s : pm::waterline.wline.seg) {
    std::string l = hex(s.point[0] * L) + " " + hex(s.point[1] * L) + " " + hex(s.point[2] * L) + " " +
                    hex(s.length * L);
    for (float n : s.normal) l += " " + hex(n);
    want.push_back(l);
  }
  for (int step = 1; step <= 2; ++step) {
    for (auto& s : pm::waterline.wline.seg)
      for (int v = 0; v < 6; ++v) s.step_values[v] = 0.001f * step * (v + 1) - 0.0005f * s.point[0];
    const float t = 0.5f * step;
    WRITE_WATERLINE_FILE(6, kUnit, 0, t, rho, g, L);
    want.push_back(hex(t * T));
    for (const auto& s : pm::waterline.wline.seg) {
      const float* v = s.step_values;
      // The file order is not the storage order: body displacement, incident elevation, incident
      // relative to the body, total elevation, total relative to the body, then the pressure
      // value. The first five scale with L and the last with rho g L.
      want.push_back(hex(v[4] * L) + " " + hex(v[0] * L) + " " + hex(v[3] * L) + " " + hex(v[1] * L) + " " +
                     hex(v[2] * L) + " " + hex(v[5] * P));
    }
  }
  want.push_back("end");
  ASSERT_EQ(fio::CLOSE(kUnit), 0);
  // Error output goes into the same file, so a failed read shows its message in the assertion.
  const std::string cmd = std::string(WATERLINE_READ_F) + " wl.bin > fortran.out 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << test::slurp("fortran.out");
  EXPECT_EQ(test::lines_of("fortran.out"), want);
}

// A unit opened for stream access gets the same records, markers included.
TEST_F(WaterlineFile, AStreamUnitGetsTheSameRecords) {
  set_waterline({segment(0.5f, 0.1f, 0.0f, 0.02f, 0, 1, 0), segment(0.4f, 0.2f, 0.0f, 0.03f, 1, 0, 0)});
  for (auto& s : pm::waterline.wline.seg) s.step_values[2] = 0.125f;
  std::string bytes[2];
  for (int stream = 0; stream < 2; ++stream) {
    // Without this reset the second file would count as already begun and get no header.
    waterline_output = {};
    fio::OpenSpec spec;
    spec.file = "wl" + std::to_string(stream);
    spec.status = "REPLACE";
    spec.form = "UNFORMATTED";
    if (stream) spec.access = "STREAM";
    ASSERT_EQ(fio::OPEN(kUnit, spec), 0);
    WRITE_WATERLINE_FILE(6, kUnit, 0, 1.0f, 1.0f, 1.0f, 1.0f);
    WRITE_WATERLINE_FILE(6, kUnit, 0, 2.0f, 1.0f, 1.0f, 1.0f);
    ASSERT_EQ(fio::CLOSE(kUnit), 0);
    bytes[stream] = test::slurp(spec.file);
  }
  // Each segment has one geometry record of 7 floats, 28 + 8 = 36 bytes, and per step one record
  // of 6 floats, 24 + 8 = 32 bytes. That makes 24 + 72 + 2 * 76 = 248.
  EXPECT_EQ(bytes[0].size(), 24u + 2 * 36u + 2 * (12u + 2 * 32u));
  EXPECT_EQ(bytes[1], bytes[0]);
}

// A file continued on a restart keeps its header: nothing but step records are added.
TEST_F(WaterlineFile, AContinuedFileGetsNoSecondHeader) {
  set_waterline({segment(0.5f, 0.1f, 0.0f, 0.02f, 0, 1, 0)});
  test::spit("wl.bin", std::string(8, 'x'));
  fio::OpenSpec spec;
  spec.file = "wl.bin";
  spec.form = "UNFORMATTED";
  // No REPLACE here: the eight bytes stay and writing starts behind them. The output state is
  // fresh, so it is the file's existing content that has to hold back the header.
  spec.position = "APPEND";
  ASSERT_EQ(fio::OPEN(kUnit, spec), 0);
  WRITE_WATERLINE_FILE(6, kUnit, 0, 1.0f, 1.0f, 1.0f, 1.0f);
  ASSERT_EQ(fio::CLOSE(kUnit), 0);
  EXPECT_EQ(test::slurp("wl.bin").size(), 8u + 12u + 32u);
}

// ---------------------------------------------------------------------------------------------

struct Motion {
  FArray<float, 2> sdis{{1, 5}, 6};
  FArray<float, 2> R{3, 3};
  FArray<float, 2> rad{3, 4}, inc{3, 4};
  Motion() {
    sdis.fill(0.0f);
    R.fill(0.0f);
    rad.fill(0.0f);
    inc.fill(0.0f);
  }
};

TEST(WaterlineElevation, ElevationsAndBodyDisplacementByHand) {
  const struct {
    const char* name;
    int ilin;
  } cases[] = {{"linear: heave - pitch x + roll y", 0}, {"body-exact: heave + R31 x + R32 y", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = segment(0.4f, -0.3f, 0.0f, 0.05f, 0, -1, 0);
    s.node1 = 2;
    s.node2 = 4;
    s.weight1 = 0.25f;
    s.weight2 = 0.75f;
    s.iunk = 3;
    s.ipanel = 7;  // the panel number among all panels; the terms are kept per body panel list entry
    s.ilist = 2;
    set_waterline({s});
    Motion m;
    m.sdis(4, 3) = 0.1f;   // the level of the call
    // A wrong level would be plain to see: reading level 5 moves the body displacement by 8.9.
    m.sdis(5, 3) = 9.0f;
    m.sdis(4, 4) = 0.02f;  // roll
    m.sdis(4, 5) = 0.03f;  // pitch
    // Both cases get the matrix and the angles, with different results, so using the wrong set for
    // a run type fails.
    m.R(3, 1) = -0.05f;
    m.R(3, 2) = 0.04f;
    m.inc(3, 2) = 0.2f;
    m.inc(3, 4) = 0.6f;
    m.rad(3, 2) = -0.1f;
    m.rad(3, 4) = 0.3f;
    FArray<float, 1> ptot(4), ta(3), tb(3);
    ptot.fill(0.0f);
    ta.fill(0.0f);
    tb.fill(0.0f);
    // The total pressure is looked up by iunk = 3, the two terms by ilist = 2; ipanel = 7 would
    // lie outside all three arrays.
    ptot(3) = 0.07f;
    ta(2) = 0.01f;
    tb(2) = 0.02f;
    WaterlineElevationArgs a{.sdis = m.sdis, .rad_nodes = m.rad, .inc_nodes = m.inc, .R = m.R};
    a.level = 4;
    a.ILIN = c.ilin;
    a.total_pressure = &ptot;
    a.term_a = &ta;
    a.term_b = &tb;
    WATERLINE_ELEVATION(a);
    // inc = 0.05 + 0.45 = 0.5 and rad = -0.025 + 0.225 = 0.2. The displacement h is 0.1 - 0.012 -
    // 0.006 = 0.082 in the linear case and 0.1 - 0.02 - 0.012 = 0.068 in the body-exact one.
    const double inc = 0.25 * 0.2 + 0.75 * 0.6, rad = 0.25 * -0.1 + 0.75 * 0.3;
    const double h = c.ilin ? 0.1 - 0.05 * 0.4 + 0.04 * -0.3 : 0.1 - 0.03 * 0.4 + 0.02 * -0.3;
    const float* v = pm::waterline.wline.seg[0].step_values;
    EXPECT_NEAR(v[0], inc, 1e-7);
    EXPECT_NEAR(v[1], inc + rad, 1e-7);
    EXPECT_NEAR(v[2], inc + rad - h, 1e-7);
    EXPECT_NEAR(v[3], inc - h, 1e-7);
    EXPECT_NEAR(v[4], h, 1e-7);
    // Linear case: 0.5 - 0.082 + 0.07 - 0.01 - 0.02 = 0.458. A body-exact run leaves this value at
    // zero.
    EXPECT_NEAR(v[5], c.ilin ? 0.0 : inc - h + 0.07 - 0.01 - 0.02, 1e-7);
  }
  pm::waterline = {};
}

// A closed waterline (a rectangle off the origin, flared sides) with the same relative
// elevation everywhere: no surge, sway or yaw force; a segment with a vertical normal adds
// nothing.
TEST(WaterlineModeForces, UniformElevationOnAClosedWaterline) {
  std::vector<pm::WaterlineSegment> segs;
  const float x0 = 1.0f, x1 = 4.0f, y0 = -0.5f, y1 = 1.5f, c = 0.8f, nz = 0.6f;  // |n| = 1
  // Segments come in opposite pairs that share x or y and have equal lengths, so surge, sway and
  // yaw cancel pair by pair although the rectangle is off the origin.
  for (int i = 0; i < 3; ++i) {
    const float x = x0 + (i + 0.5f), yl = y0 + (i + 0.5f) * (y1 - y0) / 3;
    segs.push_back(segment(x, y1, 0, 1.0f, 0, c, nz));
    segs.push_back(segment(x, y0, 0, 1.0f, 0, -c, nz));
    segs.push_back(segment(x1, yl, 0, (y1 - y0) / 3, c, 0, nz));
    segs.push_back(segment(x0, yl, 0, (y1 - y0) / 3, -c, 0, nz));
  }
  // Here 1 - nz * nz is zero, so the flare factor 1 / sqrt(1 - nz * nz) does not exist and the
  // segment has to be passed over.
  segs.push_back(segment(2.0f, 0.3f, 0, 0.1f, 0, 0, 1));  // vertical normal
  for (auto& s : segs) s.step_values[2] = 0.05f;
  set_waterline(segs);
  FArray<float, 1> f(6);
  // A nonzero start shows that the forces are set and not added to what the array held.
  f.fill(7.0f);
  WATERLINE_MODE_FORCES(6, 6, f);
  EXPECT_NEAR(f(1), 0.0f, 1e-7);
  EXPECT_NEAR(f(2), 0.0f, 1e-7);
  EXPECT_NEAR(f(6), 0.0f, 1e-6);
  // heave: every flared segment pushes up with w nz
  const double w = 0.5 * 0.05 * 0.05 / std::sqrt(1.0 - nz * nz);
  const double perimeter = 2 * (x1 - x0) + 2 * (y1 - y0);
  EXPECT_NEAR(f(3), w * perimeter * nz, 1e-7);
  // Roll and pitch have no reference value here; they only have to be finite.
  for (int k = 1; k <= 6; ++k) EXPECT_TRUE(std::isfinite(f(k))) << k;
  pm::waterline = {};
}

}  // namespace
}  // namespace kelvo::solver
