// Dry-part geometry: the panel list, the geometry of quadrilaterals, triangles and degenerate
// panels, the volume and symmetry checks, the linear run and the failures.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "panel_model/drygeo.hpp"
#include "panel_model/tests/listing_capture.hpp"
#include "platform/fio.hpp"

namespace pm = kelvo::panel_model;
namespace lc = listing_capture;
namespace fio = kelvo::fio;

namespace {

constexpr int DRY_UNIT = 44;
// The wet counts of nodes, elements, points and body entries all differ, so an offset taken from
// the wrong one lands on another index.
constexpr int NNODE_WET = 5, NELEM = 3, NPOINT = 4, NBODY = 2, NTOT = 4;

// The box 0 <= x <= 4, -1 <= y <= 1, 0 <= z <= 2 (dimensional; 2 x 1 x 1 with ALENGTH 2), its
// faces ordered counterclockwise seen from outside, the top face as two triangles unless
// top_quad.
std::string box_file(bool top_quad, const std::string& extra_nodes = "", const std::string& extra_list = "",
                     int extra_nodes_n = 0, int extra_panels = 0, int extra_conn = 0) {
  // Node numbers start at 1 with x running fastest, then y, then z, matching the loops that write
  // the coordinates below. Corner (1, 0, 1) is 1 + 1 + 4 = 6, the point (4, -1, 2).
  auto n = [](int ix, int iy, int iz) { return 1 + ix + 2 * iy + 4 * iz; };
  std::vector<std::vector<int>> faces = {
      {n(0, 0, 0), n(0, 1, 0), n(1, 1, 0), n(1, 0, 0)},  // -z
      {n(1, 0, 0), n(1, 1, 0), n(1, 1, 1), n(1, 0, 1)},  // +x
      {n(0, 0, 0), n(0, 0, 1), n(0, 1, 1), n(0, 1, 0)},  // -x
      {n(0, 1, 0), n(0, 1, 1), n(1, 1, 1), n(1, 1, 0)},  // +y
      {n(0, 0, 0), n(1, 0, 0), n(1, 0, 1), n(0, 0, 1)},  // -y
  };
  // The top is either the quadrilateral 5, 6, 8, 7 or the triangles 5, 6, 8 and 5, 8, 7, cut along
  // the diagonal from 5 to 8.
  if (top_quad) {
    faces.push_back({n(0, 0, 1), n(1, 0, 1), n(1, 1, 1), n(0, 1, 1)});
  } else {
    faces.push_back({n(0, 0, 1), n(1, 0, 1), n(1, 1, 1)});
    faces.push_back({n(0, 0, 1), n(1, 1, 1), n(0, 1, 1)});
  }
  std::ostringstream s;
  int nconn = 0;
  // The header needs the total number of list entries: 6 * 4 = 24 with the quadrilateral top, 5 *
  // 4 + 2 * 3 = 26 with the triangles.
  for (const auto& f : faces) nconn += static_cast<int>(f.size());
  // The counts are sheets, nodes, panels and list entries. The extra counts are given apart from
  // the extra text, so the caller has to keep the two in step.
  s << " 1 " << 8 + extra_nodes_n << " " << faces.size() + extra_panels << " " << nconn + extra_conn << "\n";
  s << " 3 7\n";
  for (int iz = 0; iz <= 1; ++iz)
    for (int iy = 0; iy <= 1; ++iy)
      for (int ix = 0; ix <= 1; ++ix) s << " " << 4 * ix << " " << (iy == 0 ? -1 : 1) << " " << 2 * iz << "\n";
  s << extra_nodes;
  for (const auto& f : faces) {
    // A negative node number closes its panel, so the list needs no corner counts: the first top
    // triangle is written as 5 6 -8.
    for (std::size_t k = 0; k < f.size(); ++k) s << " " << (k + 1 == f.size() ? -f[k] : f[k]);
    s << "\n";
  }
  s << extra_list;
  return s.str();
}

// Builds the state the reader appends to: counters of a small wet part and room for ten dry
// panels. The default maxn leaves 12 nodes beyond the wet ones, enough for the 8 of the box.
void wet_part(pm::Grid& g, int maxn = NNODE_WET + 12) {
  pm::GridDims d;
  d.maxsh = 1;
  d.maxn = maxn;
  d.ntot = NTOT;
  d.npan_dry = 10;
  d.npan = NBODY + 10;
  pm::allocate_grid(g, d);
  g.ntot = NTOT;
  g.nnode_wet = NNODE_WET;
  g.nelem = NELEM;
  g.npoint = NPOINT;
  g.nbody = NBODY;
  // Body entry k points to panel k and point k; the dry panels are expected to continue this list
  // at NBODY + 1.
  for (int k = 1; k <= NBODY; ++k) {  // wet panels in the centre plane, without area
    g.body_point_index(k) = k;
    g.body_panel_index(k) = k;
  }
}

// What one call leaves behind: the listing with its stop status, the returned counts and the text
// of the debug unit.
struct DryRun {
  lc::Outcome outcome;
  pm::ReadrygeoResult r;
  std::string debug;
};

// Writes text to dry.geo and reads it with the listing captured. A stop leaves the inner call by
// an exception, so the dry unit is closed after the capture, where both outcomes pass.
DryRun read(pm::Grid& g, const std::string& text, int ilin = 3, bool greenwater = false) {
  { std::ofstream("dry.geo") << text; }
  fio::OpenSpec dbg;
  dbg.file = "debug.log";
  dbg.status = "REPLACE";
  // The geometry checks are printed on unit 123, so it has to be open before the reader runs.
  EXPECT_EQ(fio::OPEN(123, dbg), 0);
  DryRun run;
  run.outcome = lc::run([&](int lu) {
    fio::OpenSpec spec;
    spec.file = "dry.geo";
    spec.status = "OLD";
    spec.action = "READ";
    ASSERT_EQ(fio::OPEN(DRY_UNIT, spec), 0);
    pm::ReadrygeoArgs a;
    a.lu = lu;
    a.unit = DRY_UNIT;
    a.ilin = ilin;
    a.include_greenwater = greenwater;
    // Lengths in the file are divided by this value: x = 4 becomes 2 and y = -1 becomes -0.5.
    a.alength = 2.0f;
    a.ntot = NTOT;
    pm::READRYGEO(g, a, run.r);
  });
  (void)fio::CLOSE(DRY_UNIT);
  // Closing comes before the file is read back, so that the text is complete.
  EXPECT_EQ(fio::CLOSE(123), 0);
  std::ifstream in("debug.log");
  std::stringstream s;
  s << in.rdbuf();
  run.debug = s.str();
  return run;
}

// Returns the first number after the first occurrence of the label, leading blanks skipped. A
// missing label gives NAN, which fails both EXPECT_EQ and EXPECT_NEAR, so absent output cannot
// pass as a value.
float value_after(const std::string& text, const std::string& label) {
  const auto at = text.find(label);
  if (at == std::string::npos) return NAN;
  return std::stof(text.substr(at + label.size()));
}

}  // namespace

TEST(Readrygeo, BoxIsAppendedWithItsGeometryAndChecks) {
  pm::Grid g;
  wet_part(g);
  const DryRun run = read(g, box_file(false), 3, true);
  ASSERT_FALSE(run.outcome.stopped) << run.outcome.text;
  const auto& r = run.r;
  EXPECT_EQ(r.nsheet2, 1);
  // Five quadrilaterals and two triangles make 7 panels.
  EXPECT_EQ(r.npan_dry, 7);
  EXPECT_EQ(r.npan_dry_read, 7);
  EXPECT_EQ(r.nnodes_dry_read, 8);
  EXPECT_EQ(r.node_count, NNODE_WET + 8);
  EXPECT_EQ(g.nelem, NELEM + 7);
  EXPECT_EQ(g.npoint, NPOINT + 7);
  EXPECT_FLOAT_EQ(r.xdry_max, 2.0f);
  EXPECT_FLOAT_EQ(r.xdry_min, 0.0f);
  EXPECT_EQ(pm::dry_part.dry_sheet_list(1, 1), 3);
  EXPECT_EQ(pm::dry_part.dry_sheet_list(2, 1), 7);
  // nodes after the wet ones, nondimensional
  EXPECT_FLOAT_EQ(g.grid_nodes(1, NNODE_WET + 8), 2.0f);
  EXPECT_FLOAT_EQ(g.grid_nodes(2, NNODE_WET + 1), -0.5f);
  // the first triangle closes after two nodes: corner 4 repeats corner 3
  const int tri = NELEM + 6;
  EXPECT_EQ(g.panel_nodes(3, tri), g.panel_nodes(4, tri));
  // The file's node numbers are shifted by the wet nodes: node 1 of the file becomes node 6 of the
  // grid.
  EXPECT_EQ(g.panel_nodes(1, NELEM + 1), NNODE_WET + 1);
  for (int i = 1; i <= 7; ++i) {
    // Elements, points and body entries each continue their own count. The first dry panel is
    // element 4, point 5 and body entry 3.
    const int p = NPOINT + i;
    EXPECT_EQ(g.body_panel_index(NBODY + i), NELEM + i);
    EXPECT_EQ(g.body_point_index(NBODY + i), p);
    EXPECT_EQ(g.body_point_flag(p), 1);
    const float n2 = g.nvec(1, p) * g.nvec(1, p) + g.nvec(2, p) * g.nvec(2, p) + g.nvec(3, p) * g.nvec(3, p);
    EXPECT_NEAR(n2, 1.0f, 1e-6f) << i;
    // moment normal xct x n
    EXPECT_NEAR(g.nvec(6, p), g.xct(1, p) * g.nvec(2, p) - g.xct(2, p) * g.nvec(1, p), 1e-6f) << i;
    // the corner record of the panel, when green water is on
    EXPECT_EQ(g.panel_corners(1, NTOT + i), g.grid_nodes(1, g.panel_nodes(1, NELEM + i)));
  }
  // bottom quad: normal into the box, area 2; top triangles: into the box, area 1 each
  EXPECT_NEAR(g.nvec(3, NPOINT + 1), 1.0f, 1e-6f);
  EXPECT_NEAR(g.panel_moments(1, NPOINT + 1), 2.0f, 1e-5f);
  EXPECT_NEAR(g.nvec(3, NPOINT + 6), -1.0f, 1e-6f);
  EXPECT_NEAR(g.panel_moments(1, NPOINT + 6), 1.0f, 1e-6f);
  // The triangle's corners have x = 0, 2, 2 and y = -0.5, -0.5, 0.5, so the centroid is at 4/3 and
  // -1/6.
  EXPECT_NEAR(g.xct(1, NPOINT + 6), 4.0f / 3.0f, 1e-6f);
  EXPECT_NEAR(g.xct(2, NPOINT + 6), -1.0f / 6.0f, 1e-6f);
  // the three volume integrals of the closed box agree
  EXPECT_NE(run.debug.find(" Check of geometry input:"), std::string::npos) << run.debug;
  // After the division the box measures 2 x 1 x 1, so each integral has to give 2; the wet panels
  // have no area to add.
  for (const char* label : {"Volume X: ", "Volume Y: ", "Volume Z: "})
    EXPECT_NEAR(value_after(run.debug, label), 2.0f, 1e-5f) << label << "\n" << run.debug;
  // the two top triangles are not mirror images of each other; every other panel is
  EXPECT_EQ(value_after(run.debug, "Number of non-symmetric panels "), 2.0f) << run.debug;
  // The ten blanks and the two digits form an integer field 12 characters wide.
  EXPECT_NE(run.debug.find(" No symmetry for panel: " + std::string(10, ' ') + "10"), std::string::npos);
  EXPECT_NE(run.debug.find("    node4     = "), std::string::npos);
}

TEST(Readrygeo, SymmetricBodyHasNoNonSymmetricPanels) {
  pm::Grid g;
  wet_part(g);
  // With an undivided top, the faces at y = -1 and y = 1 mirror each other and every other face is
  // its own mirror image.
  const DryRun run = read(g, box_file(true));
  ASSERT_FALSE(run.outcome.stopped) << run.outcome.text;
  EXPECT_EQ(value_after(run.debug, "Number of non-symmetric panels "), 0.0f) << run.debug;
  EXPECT_EQ(g.panel_corners(1, NTOT + 1), 0.0f);  // without green water no corners are stored
}

TEST(Readrygeo, PanelWithTwoCollapsedEdgesIsDegenerate) {
  pm::Grid g;
  wet_part(g);
  // an eighth panel 1, 1, 2, 2: two edges of length 0
  const DryRun run = read(g, box_file(true, "", " 1 1 2 -2\n", 0, 1, 4));
  ASSERT_FALSE(run.outcome.stopped) << run.outcome.text;
  // The box with a quadrilateral top has six faces, so the added panel is the seventh dry one.
  const int p = NPOINT + 7;
  EXPECT_EQ(g.panel_moments(1, p), 0.0f);
  // Without an area there is no direction to compute, and the normal falls back to the unit vector
  // along x.
  EXPECT_EQ(g.nvec(1, p), 1.0f);
  EXPECT_EQ(g.nvec(2, p), 0.0f);
  EXPECT_FLOAT_EQ(g.xct(1, p), 1.0f);  // mean of the four corners
  // The panel keeps its place in the body list although its area is zero, so the numbering has no
  // gap.
  EXPECT_EQ(g.body_point_index(NBODY + 7), p);
}

TEST(Readrygeo, LinearRunReadsButDoesNotAddTheDryPart) {
  pm::Grid g;
  wet_part(g);
  // With ilin = 0 the file is still read, and the two read counts report its contents, while the
  // counts of added panels, sheets and nodes stay at 0.
  const DryRun run = read(g, box_file(false), 0);
  ASSERT_FALSE(run.outcome.stopped) << run.outcome.text;
  EXPECT_EQ(run.r.npan_dry, 0);
  EXPECT_EQ(run.r.nsheet2, 0);
  EXPECT_EQ(run.r.node_count, 0);
  EXPECT_EQ(run.r.npan_dry_read, 7);
  EXPECT_EQ(run.r.nnodes_dry_read, 8);
  EXPECT_EQ(g.nelem, NELEM);
  EXPECT_EQ(g.npoint, NPOINT);
  // The sheet list lives outside the grid and is shared between calls, so zero here also rules out
  // entries left by an earlier read.
  EXPECT_EQ(pm::dry_part.dry_sheet_list(1, 1), 0);
  // The body slots that the seven panels would have taken hold -1, which cannot be mistaken for an
  // index.
  for (int k = NBODY + 1; k <= NBODY + 7; ++k) {
    EXPECT_EQ(g.body_panel_index(k), -1);
    EXPECT_EQ(g.body_point_index(k), -1);
  }
  EXPECT_EQ(run.debug.find("Check of geometry"), std::string::npos);
}

TEST(Readrygeo, CountsNodeNumbersAndClosingEntriesAreChecked) {
  struct Case {
    const char* name;
    std::string text;
    int maxn;
    const char* line;
  };
  const std::string two_nodes = " 0 0 0\n 1 0 0\n";
  const Case cases[] = {
      {"one node more than maxn", box_file(true), NNODE_WET + 7, "ERROR: Number of nodes in combined grid larger than MAXN!"},
      {"node number beyond the dry nodes", " 0 2 1 3\n\n" + two_nodes + " 1 2 -3\n", 20,
       "ERROR: Node number out of range in the dry-part panel list:"},
      {"zero node number", " 0 2 1 3\n\n" + two_nodes + " 1 2 0\n", 20,
       "ERROR: Node number out of range in the dry-part panel list:"},
      {"more panels closed than counted", " 0 2 2 8\n\n" + two_nodes + " 1 2 -1 2 1 -2 1 -2\n", 20,
       "ERROR: More panels in the dry-part panel list than its count:"},
      // the corners of a third panel would go past the two counted
      {"corners after the last counted panel", " 0 2 2 8\n\n" + two_nodes + " 1 2 -1 2 1 -2\n 1 2\n", 20,
       "       entry 7 belongs to panel 3, the file gives 2 panels"},
      {"list longer than its panels hold", " 0 2 1 6\n\n" + two_nodes + " 1 2 -1 2 1 -2\n", 20,
       "ERROR: Counts of the dry-part geometry file that its panels or its size cannot hold:"},
      {"sheet list longer than the file", " 1000000000 2 1 3\n 1 1\n" + two_nodes + " 1 2 -1\n", 20,
       "       sheets = 1000000000, nodes = 2, panels = 1, panel list = 3"},
      {"negative count names the file and line", " 0 -2 1 3\n" + two_nodes, 20, "dry.geo', line 1"},
      {"list errors name the lines of the list", " 0 2 1 3\n\n" + two_nodes + " 1 2\n -3\n", 20,
       "dry.geo', panel list on lines 5 to 6"},
      {"panel left open", " 0 2 2 5\n\n" + two_nodes + " 1 2 -1 2 1\n", 20,
       "ERROR: The dry-part panel list does not close its panels:"},
      {"fewer panels than counted", " 0 2 2 3\n\n" + two_nodes + " 1 2 -1\n", 20,
       "ERROR: The dry-part panel list does not close its panels:"},
      {"five corners", " 0 2 2 5\n\n" + two_nodes + " 1 2 1 2 -1\n", 20, "ERROR: Too many nodes per panel."},
      {"one corner", " 0 2 1 2\n\n" + two_nodes + " 1 -2\n", 20, "ERROR: Too many nodes per panel."},
      {"early end of the file", " 0 2 1 4\n\n" + two_nodes + " 1 2\n", 20,
       "ERROR: Not able to read the dry-part geometry file: panel list"},
  };
  // The reader appends to the counters in the grid, so each case starts from a fresh one.
  for (const auto& c : cases) {
    pm::Grid g;
    wet_part(g, c.maxn);
    const DryRun run = read(g, c.text);
    EXPECT_TRUE(run.outcome.stopped) << c.name;
    EXPECT_TRUE(lc::has(run.outcome, c.line)) << c.name << "\n" << run.outcome.text;
  }
  // exactly maxn nodes is accepted
  pm::Grid g;
  // 5 wet and 8 dry nodes need 13 places; the first case above offers 12 and stops.
  wet_part(g, NNODE_WET + 8);
  EXPECT_FALSE(read(g, box_file(true)).outcome.stopped);
}

// The status is 0 for a usable triangle and 1 when its corners span no area, independent of the
// triangle's size.
TEST(TrianglePanelGeometry, NormalAndAreaAtAnyScale) {
  struct Case {
    const char* name;
    float scale;
    int status;
  };
  // right triangle in the plane z = 0.3; a tiny one is as good a panel as a large one
  const Case cases[] = {{"unit", 1.0f, 0}, {"small", 1e-3f, 0}, {"tiny", 1e-6f, 0}};
  for (const auto& c : cases) {
    const float s = c.scale;
    // The three x values come first, then y, then z. The points (0, 0), (s, 0) and (s, 2s) give a
    // cross product of 2 s^2 and an area of s^2.
    const float corners[9] = {0, s, s, 0, 0, 2 * s, 0.3f, 0.3f, 0.3f};
    // The area starts at -1, a value no triangle has, so an output left unset fails the checks.
    float centroid[3], normal[3], area = -1;
    EXPECT_EQ(pm::TRIANGLE_PANEL_GEOMETRY(corners, centroid, normal, area), c.status) << c.name;
    EXPECT_NEAR(normal[2], -1.0f, 1e-6f) << c.name;  // -(P2 - P1) x (P3 - P1), normalised
    // The tolerance scales with the area; at s = 1e-6 the area is 1e-12, and a fixed tolerance of
    // 1e-6 would accept zero.
    EXPECT_NEAR(area, s * s, 1e-6f * s * s) << c.name;
    EXPECT_NEAR(centroid[0], 2 * s / 3, 1e-6f) << c.name;
  }
  // three points on a line have no direction
  const float line[9] = {0, 1, 2, 0, 1, 2, 0, 0, 0};
  // The points (0, 0, 0), (1, 1, 0) and (2, 2, 0) have a zero cross product, so the routine
  // reports status 1 and sets the x direction as the normal, as for the collapsed quadrilateral.
  float centroid[3], normal[3], area = -1;
  EXPECT_EQ(pm::TRIANGLE_PANEL_GEOMETRY(line, centroid, normal, area), 1);
  EXPECT_EQ(area, 0.0f);
  EXPECT_EQ(normal[0], 1.0f);
}
