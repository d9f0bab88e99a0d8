// Hydrostatic summary of boxes worked out by hand, and the exact layout of the listing blocks.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "panel_model/panel_model.hpp"
#include "panel_model/tests/tvg_fixture.hpp"
#include "platform/fio.hpp"

namespace pm = kelvo::panel_model;
namespace fx = panel_fixture;

namespace {

// One flag for each of the 6 modes given to TVG2GEO along with it, so the list and that count have
// to change together.
const std::vector<bool> MODE_IS_SYM = {true, false, true, false, true, false};
const std::string DASHES = std::string(9, ' ') + std::string(58, '-');

// Reads the model, converts it with TVG2GEO and hands the resulting grid to STATIC, in that order.
// The checks are EXPECT, as ASSERT needs a void function, so after a failed read the later steps
// still run and may report follow-on failures.
pm::HydroSummary hydro(const fx::Model& m, int ilin = 0, int npan_dry = 0, pm::Grid* keep = nullptr) {
  pm::Grid local;
  pm::Grid& g = keep ? *keep : local;
  pm::TvgResult r;
  EXPECT_EQ(fx::read_model(g, m, "hydro.tvg", 1.0f, r), 0);
  EXPECT_EQ(r.tvg_status, 0) << (r.message.empty() ? "" : r.message[0]);
  EXPECT_EQ(pm::TVG2GEO(g, MODE_IS_SYM, 6), 0);
  pm::HydroSummary h;
  pm::STATIC(g, ilin, g.nbody, npan_dry, h);
  return h;
}

// Runs a writer on a fresh listing file and returns its lines.
template <class F>
std::vector<std::string> listing(F&& write) {
  // Each call uses this one path, and REPLACE discards the listing of the call before. The lines
  // are therefore returned as copies, which stay valid when a test calls listing twice.
  const auto file = fx::workdir() / "summary.lis";
  kelvo::fio::OpenSpec opts;
  opts.file = file.string();
  opts.status = "REPLACE";
  EXPECT_EQ(kelvo::fio::OPEN(64, opts), 0);
  EXPECT_EQ(write(64), 0);
  // Closing comes before read_file so that whatever the unit still buffers has reached the file.
  EXPECT_EQ(kelvo::fio::CLOSE(64), 0);
  std::vector<std::string> v;
  std::istringstream s(fx::read_file(file));
  // getline drops the newline, so a blank record becomes an empty string, while the newline that
  // ends the last record adds no entry. The line counts in the tests rely on this.
  for (std::string l; std::getline(s, l);) v.push_back(l);
  return v;
}

// The input of the solver's block on the given matrices; the other fields at their defaults.
pm::MassRestoringInput on_matrices(const kelvo::FArray<float, 2>& mass, const kelvo::FArray<float, 2>& ca,
                                   const kelvo::FArray<float, 2>& cb, const kelvo::FArray<float, 2>& k1,
                                   const kelvo::FArray<float, 2>& k2) {
  // The input keeps the addresses of the matrices, not copies. They must outlive it, so pass named
  // arrays; a temporary would bind to the parameters but be gone once the call statement ends.
  pm::MassRestoringInput in;
  in.mass_matrix = &mass;
  in.ca = &ca;
  in.cb = &cb;
  in.k1 = &k1;
  in.k2 = &k2;
  return in;
}

// The labels are 28 characters wide, so the value starts in column 47 and its number fills 12
// columns; a suffix such as (roll) follows it.
std::string value_line(const std::string& label, const std::string& value) {
  return std::string(18, ' ') + label + value;
}

}  // namespace

TEST(Static, HalfBoxWithNormalsInAndOut) {
  fx::Model m;
  m.isym = 1;
  m.patches = fx::half_box(10, 1, 1, 5);
  const pm::HydroSummary h = hydro(m);
  // The half box stands for a hull 10 long, 2 wide and 1 deep: volume 10 * 2 * 1 = 20. The wetted
  // area is bottom 20, sides 2 * 10 and ends 2 * 2, together 44, with no lid at the waterline.
  EXPECT_NEAR(h.volume, 20.0f, 1e-4f);
  EXPECT_NEAR(h.wetted_area, 44.0f, 5e-4f);
  EXPECT_FLOAT_EQ(h.length, 10.0f);
  EXPECT_FLOAT_EQ(h.beam, 2.0f);
  EXPECT_FLOAT_EQ(h.draft, 1.0f);
  EXPECT_NEAR(h.xb, 5.0f, 1e-5f);
  // Compared exactly: for a half model the transverse centre is to be zero itself, not a small
  // rounding remainder.
  EXPECT_EQ(h.yb, 0.0f);
  EXPECT_NEAR(h.zb, -0.5f, 1e-6f);

  // The final argument turns the normals round. The volume changes sign with them, while the area
  // does not depend on their direction.
  m.patches = fx::half_box(10, 1, 1, 5, true);
  const pm::HydroSummary out = hydro(m);
  EXPECT_NEAR(out.volume, -20.0f, 1e-4f);
  EXPECT_NEAR(out.wetted_area, 44.0f, 5e-4f);
  EXPECT_EQ(out.xb, 0.0f);  // no centre of buoyancy for a negative volume
}

TEST(Static, FullBoxKeepsTransverseMomentAndBeam) {
  fx::Model m;
  m.patches = fx::full_box(10, 1, 1, 5);
  for (auto& p : m.patches) {  // off the centre plane: y from -0.5 to 1.5
    // The old function is copied into the new lambda. Capturing p by reference instead would make
    // the lambda call itself through p.node without end.
    auto base = p.node;
    p.node = [base](int a, int b) {
      auto x = base(a, b);
      x[1] += 0.5;
      return x;
    };
  }
  const pm::HydroSummary h = hydro(m);
  EXPECT_NEAR(h.volume, 20.0f, 1e-4f);
  EXPECT_NEAR(h.wetted_area, 44.0f, 5e-4f);
  // Here the beam is the span 1.5 - (-0.5) = 2. Doubling the largest y, as suits a half model,
  // would give 3.
  EXPECT_FLOAT_EQ(h.beam, 2.0f);
  EXPECT_NEAR(h.yb, 0.5f, 1e-5f);
  EXPECT_NEAR(h.xb, 5.0f, 1e-5f);
  EXPECT_NEAR(h.zb, -0.5f, 1e-6f);
}

// The sheet lies wholly at z = 0, so it contributes no submerged hull.
TEST(Static, ModelWithoutWetHull) {
  fx::Model m;
  m.patches = {fx::plane(5, 5, 3, 0, {0, 0, 0}, {1, 0, 0}, {0, 1, 0})};
  const pm::HydroSummary h = hydro(m);
  // Without wet panels the extents come out as a large negative number, not zero, so a test for
  // zero length would not detect a missing hull. Volume and centres do stay at zero.
  EXPECT_FLOAT_EQ(h.length, -2e6f);
  EXPECT_FLOAT_EQ(h.beam, -2e6f);
  EXPECT_FLOAT_EQ(h.draft, -2e6f);
  EXPECT_EQ(h.volume, 0.0f);
  EXPECT_EQ(h.xb, 0.0f);
  EXPECT_EQ(h.zb, 0.0f);
}

TEST(Static, DryPanelsBelowTheWaterlineWithIlin) {
  // two extra sheets stand in for dry-part panels appended behind the body panels: one at
  // z = 0 beyond the bow, one above the water
  struct Case {
    int ilin;
    double y_dry;
  };
  const Case cases[] = {
      {0, 0.0},  // a linear run ignores them
      {1, 0.0},  // inside the half breadth: the beam is still doubled
      {1, 2.5},  // beyond it: widened once, not doubled
  };
  for (const auto& c : cases) {
    fx::Model m;
    m.isym = 1;
    m.patches = fx::half_box(10, 1, 1, 5);
    m.patches.push_back(fx::plane(5, 5, 3, 0, {11.5, c.y_dry, 0}, {0.2, 0, 0}, {0, 0.02, 0}));
    m.patches.push_back(fx::plane(5, 5, 3, 0, {20, 0, 0.5}, {0.2, 0, 0}, {0, 0.2, 0}));
    pm::Grid g;
    pm::TvgResult r;
    ASSERT_EQ(fx::read_model(g, m, "dry.tvg", 1.0f, r), 0);
    ASSERT_EQ(r.tvg_status, 0);
    ASSERT_EQ(pm::TVG2GEO(g, MODE_IS_SYM, 6), 0);
    // the last panel (6, 6) of each extra sheet: x of its centre 11.5 + 4.5 * 0.2 = 12.4 and 20.9
    const int first = 4 * 49 + 6 + 5 * 7, second = 5 * 49 + 6 + 5 * 7;
    // The index worked out by hand is 4 * 49 + 6 + 35 = 237, with 49 points for each of the four
    // box sheets ahead. It is checked before it is stored as a panel.
    ASSERT_EQ(g.indom(first), 1);
    // The two indices go directly behind the body panels, and nbody itself is left alone. STATIC
    // learns of them through its count argument 2.
    g.body_point_index(g.nbody + 1) = first;
    g.body_point_index(g.nbody + 2) = second;
    pm::HydroSummary h;
    pm::STATIC(g, c.ilin, g.nbody, 2, h);
    const float x_dry = static_cast<float>(11.5 + 4.5 * 0.2);
    // A dry panel extends the length to its centre, 12.4, not to its edge at 12.5. A result of
    // 20.9 would mean that the sheet above the water had been counted.
    EXPECT_NEAR(h.length, c.ilin ? x_dry : 10.0f, 1e-5f) << c.ilin << " " << c.y_dry;
    // The panel centre lies 4.5 * 0.02 = 0.09 beyond y_dry. At 0.09 it is inside the half breadth
    // 1, leaving the beam 2 * 1; at 2.59 it sets the beam to 2.59, not 5.18.
    EXPECT_NEAR(h.beam, c.ilin && c.y_dry > 1 ? static_cast<float>(c.y_dry + 0.09) : 2.0f, 1e-5f);
    // The panel at z = 0 adds 0.2 * 0.02 = 0.004 once, although the model is a half one. The
    // tolerance is tight enough to reject both 0 and the doubled 0.008.
    EXPECT_NEAR(h.wetted_area, 44.0f + (c.ilin ? 0.004f : 0.0f), 2e-4f);
    EXPECT_NEAR(h.volume, 20.0f, 1e-4f);  // at z = 0 it adds no volume
  }
}

TEST(WriteGridInfo, PatchTableColumns) {
  pm::Grid g;
  pm::GridDims d;
  // Set before allocate_grid, which sizes the grid from these dimensions; the loop below fills
  // twelve patches.
  d.maxsh = 12;
  pm::allocate_grid(g, d);
  g.npatch = 12;
  g.title = "a title longer than thirty characters is cut";
  for (int p = 1; p <= 12; ++p) {
    // NP1 differs from patch to patch, so a row printed out of order shows. Patch 1 gives 8 * 12 =
    // 96 and patch 12 gives 19 * 12 = 228.
    g.NP1(p) = 7 + p;
    g.NP2(p) = 12;
    g.NP(p) = g.NP1(p) * 12;
    g.KP(p) = p <= 3 ? 3 : 2;
    g.MP(p) = p <= 3 ? 0 : 1;
  }
  const auto lines = listing([&](int u) { return pm::WRITE_GRID_INFO(u, g); });
  // Five heading lines, twelve rows, then the closing dashes and one blank line.
  ASSERT_EQ(lines.size(), 5u + 12u + 2u);
  EXPECT_EQ(lines[0], DASHES);
  EXPECT_EQ(lines[1], std::string(30, ' ') + "GRID INFORMATION");
  EXPECT_EQ(lines[2], std::string(20, ' ') + "Name    :    a title longer than thirty cha");
  EXPECT_EQ(lines[3], DASHES);
  EXPECT_EQ(lines[4], std::string(16, ' ') + "Sheet#    NP1     NP2      NP      KP      MP");
  EXPECT_EQ(lines[5], std::string(17, ' ') + "   1       8      12      96       3       0");
  EXPECT_EQ(lines[16], std::string(17, ' ') + "  12      19      12     228       2       1");
  EXPECT_EQ(lines[7].substr(49, 4), "   3");  // KP in columns 50-53
  EXPECT_EQ(lines[17], DASHES);
  EXPECT_EQ(lines[18], "");
}

TEST(WritePrincipalParticulars, ScaledBlock) {
  // The fields are filled by position: length, draft, beam, volume, wetted area, then the three
  // centre coordinates. Draft comes before beam, so 0.5 prints as draft 1 and 1 as beam 2. With
  // the length scale 2, volume grows by 8 (2.5 to 20) and area by 4 (11 to 44).
  const pm::HydroSummary h{5, 0.5f, 1, 2.5f, 11, 2.5f, 0.25f, -0.25f};
  pm::MeshTransform t;
  // The mesh shift is in the same unscaled units as the summary: x0 = 1 moves LCB from 5 to 7. It
  // does not enter the height above the keel, which is measured within the hull.
  t.x0 = 1;
  t.z0 = -0.25f;
  // The huge negative waterline length marks a model with no waterline and has to print as zero,
  // not as a scaled number.
  const auto lines = listing([&](int u) { return pm::WRITE_PRINCIPAL_PARTICULARS(u, h, -2e15f, t, 2.0f); });
  const std::vector<std::string> expect = {
      DASHES,
      std::string(28, ' ') + "PRINCIPAL PARTICULARS",
      DASHES,
      value_line("Overall Length        (L)  :", "   1.000E+01"),
      value_line("Waterline Length      (L)  :", "   0.000E+00"),  // no waterline
      value_line("Waterline Beam        (L)  :", "   2.000E+00"),
      value_line("Maximum Draft         (L)  :", "   1.000E+00"),
      value_line("Displacement        (L^3)  :", "   2.000E+01"),
      value_line("Wetted Surface Area (L^2)  :", "   4.400E+01"),
      value_line("LCB (from origin)     (L)  :", "   7.000E+00"),  // 5 + the shift 2
      value_line("TCB (from origin)     (L)  :", "   5.000E-01"),
      value_line("VCB (from origin)     (L)  :", "  -1.000E+00"),  // -0.5 + the shift -0.5
      value_line("VCB (from keel)       (L)  :", "   5.000E-01"),  // -0.5 + the draft 1
      DASHES,
      "",
      "",
      "",
  };
  EXPECT_EQ(lines, expect);
  const auto with_wl = listing([&](int u) { return pm::WRITE_PRINCIPAL_PARTICULARS(u, h, 4.5f, t, 2.0f); });
  EXPECT_EQ(with_wl.at(4), value_line("Waterline Length      (L)  :", "   9.000E+00"));
}

TEST(WriteMassRestoring, BlocksAndScaledMatrices) {
  const int n = 8;
  kelvo::FArray<float, 2> mass(n, n), ca(n, n), cb(n, n), k1(6, 6), k2(6, 6);
  // With ones throughout, each printed mass entry is the bare scale factor of its block.
  mass.fill(1.0f);
  // Gives the waterplane area 2 * 2^2 = 8 and, with cb(3, 5), the centre of flotation 5 / 2 * 2 =
  // 5.
  cb(3, 3) = 2;
  cb(3, 5) = -5;
  cb(5, 3) = -5;
  // Roll adds this to k1(4, 4): (0.5 + 0.25) / 2.5 - 0.1 = 0.2, times the length 2 gives 0.4.
  // Pitch has 10 / 2.5 - 0.1 = 3.9, giving 7.8.
  cb(4, 4) = 0.5f;
  cb(5, 5) = 10;
  cb(7, 7) = 3;  // beyond the rigid modes: not written
  k1(4, 4) = 0.25f;
  pm::MassRestoringInput in = on_matrices(mass, ca, cb, k1, k2);
  in.nmot = n;
  in.density = 1025.9f;
  in.gravity = 9.81f;
  // Held as a volume in scaled units: 2.5 * 2^3 = 20 is printed as mass/density, and times 1025.9
  // as the mass 2.052E+04.
  in.mass = 2.5f;
  in.xg = 2.5f;
  in.zg = 0.1f;
  in.radii[0] = 0.5f;
  in.radii[1] = 1.25f;
  in.radii[2] = 1.25f;
  in.waterline_xmax = 5;
  in.waterline_xmin = 0;
  in.alength = 2;
  pm::HydroSummary h{5, 0.5f, 1, 2.5f, 11, 2.5f, 0, -0.25f};
  const auto lines = listing([&](int u) { return pm::WRITE_MASS_RESTORING(u, h, in); });
  const std::vector<std::string> head = {
      DASHES,
      std::string(22, ' ') + "PRINCIPAL HYDROSTATIC PARTICULARS",
      std::string(12, ' ') + "density (M/L^3)=    0.103E+04  gravity (M/T^2)=    0.981E+01",
      DASHES,
      value_line("Total Length          (L)  :", "   1.000E+01"),
      value_line("Waterline Length      (L)  :", "   1.000E+01"),
      value_line("Maximum Beam (WL)     (L)  :", "   2.000E+00"),
      value_line("Maximum Draft         (L)  :", "   1.000E+00"),
      value_line("Displacement        (L^3)  :", "   2.000E+01"),
      value_line("Wetted Surface Area (L^2)  :", "   4.400E+01"),
      value_line("LCB (from origin)     (L)  :", "   5.000E+00"),
      value_line("TCB (from origin)     (L)  :", "   0.000E+00"),
      value_line("VCB (from origin)     (L)  :", "  -5.000E-01"),
      value_line("VCB (from keel)       (L)  :", "   5.000E-01"),
      DASHES,
      value_line("Waterplane Area     (L^2)  :", "   8.000E+00"),
      value_line("LCF (from origin)     (L)  :", "   5.000E+00"),
      value_line("Metacentric height    (L)  :", "   4.000E-01 (roll) "),
      value_line("                      (L)  :", "   7.800E+00 (pitch)"),
      value_line("Mass                  (M)  :", "   2.052E+04"),
      value_line("Mass/density        (L^3)  :", "   2.000E+01"),
      value_line("LCG (from origin)     (L)  :", "   5.000E+00"),
      value_line("TCG (from origin)     (L)  :", "   0.000E+00"),
      value_line("VCG (from origin)     (L)  :", "   2.000E-01"),
      value_line("VCG (from keel)       (L)  :", "   1.200E+00"),
      value_line("Radii of Gyration     (L)  :", "   1.000E+00 (roll)"),
      value_line("   (about CG)         (L)  :", "   2.500E+00 (pitch)"),
      value_line("                      (L)  :", "   2.500E+00 (yaw)"),
      DASHES,
      "",
      "",
      "",
      value_line("Number of motion modes     :", "   8"),
      "",
      " ###########  Mass matrix ##############",
  };
  // After the heading come n mass rows, a spacer and the restoring title, n restoring rows and a
  // last spacer.
  ASSERT_EQ(lines.size(), head.size() + n + 2 + n + 1);
  for (std::size_t i = 0; i < head.size(); ++i) EXPECT_EQ(lines[i], head[i]) << i;
  auto field = [](const std::string& row, int j) { return row.substr(12 * (j - 1), 12); };
  const std::size_t m0 = head.size();
  for (int i = 1; i <= n; ++i) {
    const std::string& row = lines[m0 + i - 1];
    // All eight columns of 12 characters stand on a single record; a wrapped row would fail here
    // before field is used on it.
    ASSERT_EQ(row.size(), 12u * n) << row;
    for (int j = 1; j <= n; ++j) {
      // The factor is density times a power of the length 2 that rises with each rotational index:
      // 2^3 gives 8207, 2^4 gives 16414 and 2^5 gives 32829. Entries beyond the six rigid modes
      // get the density alone.
      const char* v = (i > 6 || j > 6)   ? "   1.026E+03"
                      : (i <= 3 && j <= 3) ? "   8.207E+03"
                      : (i > 3 && j > 3)   ? "   3.283E+04"
                                           : "   1.641E+04";
      EXPECT_EQ(field(row, j), v) << i << "," << j;
    }
  }
  // This spacer is a record of two blanks, unlike the empty lines in the heading.
  EXPECT_EQ(lines[m0 + n], "  ");
  EXPECT_EQ(lines[m0 + n + 1], " #########  Restoring matrix ###########");
  const std::size_t r0 = m0 + n + 2;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      // Zero is expected wherever no case below applies, including (7, 7), where cb holds 3. The
      // others are density * gravity = 10064 times the stiffness and 2^2, 2^3 or 2^4: at (3, 3),
      // 10064 * 2 * 4 = 8.051E+04.
      std::string v = "   0.000E+00";
      if (i == 3 && j == 3) v = "   8.051E+04";
      if ((i == 3 && j == 5) || (i == 5 && j == 3)) v = "  -4.026E+05";
      if (i == 4 && j == 4) v = "   1.208E+05";
      if (i == 5 && j == 5) v = "   1.610E+06";
      EXPECT_EQ(field(lines[r0 + i - 1], j), v) << i << "," << j;
    }
  EXPECT_EQ(lines.back(), "  ");

  // a vanishing displacement is raised to 1e-20 in the argument as well
  pm::HydroSummary dry{5, 0.5f, 1, 0, 11, 0, 0, 0};
  // The summary is passed as a modifiable object, because the writer changes its volume. The
  // raised value is then scaled like any other: 1e-20 * 8 = 8e-20.
  const auto l2 = listing([&](int u) { return pm::WRITE_MASS_RESTORING(u, dry, in); });
  EXPECT_EQ(dry.volume, 1e-20f);
  EXPECT_EQ(l2.at(8), value_line("Displacement        (L^3)  :", "   8.000E-20"));
}

TEST(SummaryWriters, FailedWriteIsReported) {
  const auto file = fx::workdir() / "readonly.lis";
  // Status OLD needs an existing file, so an empty one is created first; opening it for READ then
  // makes the write fail.
  fx::write_text(file, "");
  kelvo::fio::OpenSpec opts;
  opts.file = file.string();
  opts.status = "OLD";
  opts.action = "READ";
  ASSERT_EQ(kelvo::fio::OPEN(65, opts), 0);
  pm::Grid g;
  // The message goes to standard output, so capturing starts before the writer runs, and unit 6 is
  // flushed before the text is collected.
  testing::internal::CaptureStdout();
  const int st = pm::WRITE_GRID_INFO(65, g);
  (void)kelvo::fio::FLUSH(6);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(st, -1);
  EXPECT_NE(out.find("ERROR: Not able to write into file."), std::string::npos) << out;
  (void)kelvo::fio::CLOSE(65);
}

TEST(WriteMassRestoring, MetacentricHeightsAndRestoringTakeEveryStiffnessTerm) {
  // GM = (Cb + K1 + K2) / volume - zg for roll (4, 4) and pitch (5, 5), and the restoring block
  // rho g (Ca + Cb + K1 + K2) L^4 there, against double precision
  struct Case {
    double cb44, k1_44, k2_44, cb55, k1_55, k2_55, k2_46, zg, volume;
  };
  // The first case gives roll (0.5 + 0.25 + 0.8) / 2.5 - 0.1 = 0.52, times 2 = 1.04. The second
  // has stiffness from k2 alone and a negative zg, which raises the height; the third makes roll
  // negative, -1.85.
  const Case cases[] = {{0.5, 0.25, 0.8, 10, 0, -3, 0.6, 0.1, 2.5},
                        {0, 0, 1.5, 0, 0, 4, -0.2, -0.2, 1.25},
                        {0.3, -0.1, -0.9, 2, 1, 0.5, 0, 0.05, 0.8}};
  const double L = 2, rho = 1025, g = 9.81;
  // Takes the first line with the given start and reads one 12-column field after it. A missing
  // line records a failure and yields 0, so the remaining checks still run.
  const auto number_after = [](const std::vector<std::string>& lines, const std::string& start, int field) {
    for (const auto& l : lines)
      if (l.rfind(start, 0) == 0) return std::stod(l.substr(start.size() + 12 * field, 12));
    ADD_FAILURE() << "no line " << start;
    return 0.0;
  };
  for (const Case& c : cases) {
    kelvo::FArray<float, 2> mass(6, 6), ca(6, 6), cb(6, 6), k1(6, 6), k2(6, 6);
    mass.fill(1.0f);
    cb(3, 3) = 2;
    cb(4, 4) = float(c.cb44);
    cb(5, 5) = float(c.cb55);
    k1(4, 4) = float(c.k1_44);
    k1(5, 5) = float(c.k1_55);
    k2(4, 4) = float(c.k2_44);
    k2(5, 5) = float(c.k2_55);
    k2(4, 6) = float(c.k2_46);
    pm::MassRestoringInput in = on_matrices(mass, ca, cb, k1, k2);
    in.density = float(rho);
    in.gravity = float(g);
    in.mass = float(c.volume);
    in.zg = float(c.zg);
    in.waterline_xmax = 5;
    in.alength = float(L);
    pm::HydroSummary h{5, 0.5f, 1, float(c.volume), 11, 2.5f, 0, -0.25f};
    const auto lines = listing([&](int u) { return pm::WRITE_MASS_RESTORING(u, h, in); });
    const double roll = ((c.cb44 + c.k1_44 + c.k2_44) / c.volume - c.zg) * L;
    const double pitch = ((c.cb55 + c.k1_55 + c.k2_55) / c.volume - c.zg) * L;
    // Four printed digits can be off by half a unit in the last, at worst 5e-4 of the value. Where
    // zero is expected, as for (4, 6) in the third case, just 1e-30 is allowed.
    const auto near = [](double v, double e) { return std::fabs(v - e) <= 5e-4 * std::fabs(e) + 1e-30; };
    EXPECT_TRUE(near(number_after(lines, std::string(18, ' ') + "Metacentric height    (L)  :", 0), roll)) << roll;
    // The blank label also begins the yaw radius line further down. The search finds the pitch
    // height because that line is printed first.
    EXPECT_TRUE(near(number_after(lines, std::string(18, ' ') + "                      (L)  :", 0), pitch)) << pitch;
    // the restoring rows follow their marker line: entries (4, 4), (5, 5) and (4, 6)
    std::size_t r0 = 0;
    while (r0 < lines.size() && lines[r0] != " #########  Restoring matrix ###########") ++r0;
    // If the title is not found, r0 equals the number of lines and this stops the test before
    // entry reads past the end.
    ASSERT_LT(r0 + 6, lines.size());
    // r0 is the title line itself, so row i, counted from 1, is at r0 + i.
    const auto entry = [&](int i, int j) { return std::stod(lines[r0 + i].substr(12 * (j - 1), 12)); };
    const double L4 = L * L * L * L;
    EXPECT_TRUE(near(entry(4, 4), rho * g * (c.cb44 + c.k1_44 + c.k2_44) * L4)) << entry(4, 4);
    EXPECT_TRUE(near(entry(5, 5), rho * g * (c.cb55 + c.k1_55 + c.k2_55) * L4)) << entry(5, 5);
    EXPECT_TRUE(near(entry(4, 6), rho * g * c.k2_46 * L4)) << entry(4, 6);
  }
}
