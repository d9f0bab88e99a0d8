// The viewer file of a run: geometry blocks, the results of every animation step and the
// global-load plot series, each file checked by the block walker.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "input/kelvo_inp_items.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "services/tests/vtf_walker.hpp"
#include "services/vtf.hpp"
#include "solver/output/global_loads_plot.hpp"
#include "solver/files/load_files.hpp"
#include "solver/core/run_units.hpp"
#include "solver/core/messages.hpp"
#include "solver/core/tests/solver_fixture.hpp"
#include "solver/files/vtf_output.hpp"

namespace kelvo::solver::test {
namespace {

namespace vtf = kelvo::services;
using kelvo::vtf_test::Block;
using kelvo::vtf_test::VtfFile;
using kelvo::vtf_test::walk_vtf;

// Builds small panel and slender-element models and load files whose values follow simple
// formulas, writes viewer files from them and compares the decoded blocks with numbers worked out
// by hand. Model turns a list of these sheets into nodes, panels and pressures, and write_run
// takes such a model through all stages of a run. A viewer file is created first, then filled, and
// closed before walk_vtf reads it. The open viewer file, load_files and solve_main_state are
// shared between tests, so the fixture or the test itself resets them.
struct Sheet {
  int c1, c2, type, sub;
};

// A panel model of the given sheets (the doubled list of a half model), node g at (g, g/2,
// -g/10), and a dry part of 2 x 1 panels when dry is set; pressures per panel p: total p,
// hydrostatic p/4, Froude-Krylov 2p, radiation 3p, slamming 4p.
struct Model {
  FArray<float, 2> nodes;
  FArray<int, 2> panels;
  FArray<int, 1> c1, c2, type, sub;
  FArray<float, 1> total, hydro, fkhs, rad, slam;
  VtfModel m;
  int wet_nodes = 0, wet_panels = 0, dry_nodes = 0, dry_panels = 0;

  // The sheets come in block order, and a half model must already list both halves, since nsheets
  // is then half the length of the list. The coefficient counts exceed the panel counts by two: c1
  // = 5, c2 = 4 gives 3 x 2 panels on 4 x 3 nodes.
  Model(const std::vector<Sheet>& sheets, int isym, bool dry, float alength) {
    const int nbw = static_cast<int>(sheets.size());
    c1 = FArray<int, 1>(nbw);
    c2 = FArray<int, 1>(nbw);
    type = FArray<int, 1>(nbw);
    sub = FArray<int, 1>(nbw);
    std::vector<Sheet> all = sheets;
    // The dry part goes last, so its nodes and panels are numbered after all the wet ones. It adds
    // 6 nodes and 2 panels.
    if (dry) all.push_back({4, 3, 0, 0});
    int nn = 0, np = 0;
    for (const Sheet& s : all) {
      nn += (s.c1 - 1) * (s.c2 - 1);
      np += (s.c1 - 2) * (s.c2 - 2);
    }
    nodes = FArray<float, 2>(3, nn);
    panels = FArray<int, 2>(4, np);
    for (int g = 1; g <= nn; ++g) {
      nodes(1, g) = static_cast<float>(g);
      nodes(2, g) = 0.5f * static_cast<float>(g);
      nodes(3, g) = -0.1f * static_cast<float>(g);
    }
    // Nodes and panels are numbered through the whole model; n0 and p0 count those of the sheets
    // already done.
    int n0 = 0, p0 = 0;
    for (std::size_t b = 0; b < all.size(); ++b) {
      const Sheet& s = all[b];
      // The dry part gets no entry in the sheet tables, which have room for the wet sheets only.
      if (b < sheets.size()) {
        c1(b + 1) = s.c1;
        c2(b + 1) = s.c2;
        type(b + 1) = s.type;
        sub(b + 1) = s.sub;
      }
      const int n1 = s.c1 - 2, n2 = s.c2 - 2;
      for (int j = 0; j < n2; ++j)
        for (int i = 0; i < n1; ++i) {
          const int p = ++p0;
          // Node numbers run along a row of n1 + 1 nodes first, and the corners go round the
          // panel. For a 3 x 2 panel sheet after 6 nodes, the first panel is 7, 8, 12, 11.
          const int a = n0 + i + (n1 + 1) * j + 1;
          panels(1, p) = a;
          panels(2, p) = a + 1;
          panels(3, p) = a + n1 + 2;
          panels(4, p) = a + n1 + 1;
        }
      n0 += (n1 + 1) * (n2 + 1);
      // After the last wet sheet the running counts are the wet totals; what the dry part adds
      // later is found by subtraction.
      if (b + 1 == sheets.size()) {
        wet_nodes = n0;
        wet_panels = p0;
      }
    }
    dry_nodes = nn - wet_nodes;
    dry_panels = np - wet_panels;
    // The pressure arrays also cover the dry panels, whose values follow the wet ones.
    for (auto* a : {&total, &hydro, &fkhs, &rad, &slam}) *a = FArray<float, 1>(np);
    for (int p = 1; p <= np; ++p) {
      total(p) = static_cast<float>(p);
      hydro(p) = 0.25f * static_cast<float>(p);
      fkhs(p) = 2.0f * static_cast<float>(p);
      rad(p) = 3.0f * static_cast<float>(p);
      slam(p) = 4.0f * static_cast<float>(p);
    }
    // The view points at this object's own arrays. A copied Model would still point into the one
    // it was copied from, so the tests build it in place and keep it alive while m is in use.
    m.nodes = &nodes;
    m.panels = &panels;
    m.ncoef1 = &c1;
    m.ncoef2 = &c2;
    m.type = &type;
    m.subtype = &sub;
    m.isym = isym;
    m.nsheets = isym == 1 ? nbw / 2 : nbw;
    m.alength = alength;
  }
  [[nodiscard]] VtfPressures pressures() const { return {&fkhs, &rad, &total, &hydro, &slam}; }
};

// A slender-element model of three nodes and two two-dimensional Morison elements in one section
// (and one other element between them).
struct Slender {
  // As in Model, s holds pointers to the arrays of this same object, which must therefore stay
  // where it is while s is used.
  FArray<float, 2> nodes{3, 3};
  FArray<int, 1> marker{3}, section{1};
  FArray<int, 2> refs{2, 3};
  VtfSlender s;
  Slender() {
    for (int i = 1; i <= 3; ++i) {
      nodes(1, i) = 10.0f * static_cast<float>(i);
      nodes(2, i) = 1.0f;
      nodes(3, i) = -2.0f;
    }
    // The marker picks elements 1 and 3. Element 2 is left unmarked between them, so code that
    // simply took the first two elements would be found out.
    marker(1) = 1, marker(2) = 0, marker(3) = 1;
    refs(1, 1) = 1, refs(2, 1) = 2, refs(1, 2) = 2, refs(2, 2) = 3, refs(1, 3) = 2, refs(2, 3) = 3;
    section(1) = 2;
    s = {true, &nodes, &marker, &refs, &section};
  }
};

// The load files as the run writes them: time records 1 .. records, time 0.5 i, component e of
// cut m in direction d worth 1000 i + 100 d + 10 m + e.
void write_loads(input::KelvoInp& in, int records) {
  in.FILLD = fit("run", 200);
  in.FILEWP = fit("0", 200);
  in.FILESTATUS = fit("UNKNOWN", 200);
  // With length, gravity and density all 1, any scaling by them leaves the numbers unchanged, and
  // the tests can compare with the plain formula.
  in.ALENGTH = 1, in.GRAV = 1, in.DENSITY = 1;
  LoadFileArgs o;
  o.nstep = records;
  o.items = &in;
  OPEN_LOAD_FILES(o);
  FArray<float, 2> totals[3];
  FArray<float, 3> kinds[3];
  for (int i = 1; i <= records; ++i) {
    for (int d = 0; d < 3; ++d) {
      // The value names its own place: record 10, direction 1, cut 2, component 3 is 10123. Floats
      // hold these whole numbers exactly, so a wrong record, cut or component gives a different
      // value.
      totals[d] = FArray<float, 2>(6, 9);
      kinds[d] = FArray<float, 3>(6, 9, 40);
      for (int m = 1; m <= 9; ++m)
        for (int e = 1; e <= 6; ++e) totals[d](e, m) = static_cast<float>(1000 * i + 100 * (d + 1) + 10 * m + e);
    }
    WriteLoadsArgs a;
    a.items = &in;
    a.t = 0.5f * static_cast<float>(i);
    for (int d = 0; d < 3; ++d) {
      a.point[d] = d == 0 ? &in.XLOAD1 : d == 1 ? &in.XLOAD2 : &in.XLOAD3;
      a.totals[d] = &totals[d];
      a.kinds[d] = &kinds[d];
    }
    WRITE_LOADS(a);
  }
}

struct RunCase {
  const char* label;
  std::vector<Sheet> sheets;
  int isym;
  bool dry, slender;
  float depth;
  int slamming;
  std::vector<std::string> names;  // element block names in block order
};

// A whole run of the viewer file: create, geometry, steps 2 and 4, global-load plot.
VtfFile write_run(const fs::path& file, const RunCase& c, const std::function<void()>& plot) {
  // The block layout is worked out first because vtf_create needs the number and kinds of the
  // blocks. Geometry follows, then the results step by step, then the plot, and the file is closed
  // before it is walked.
  Model md(c.sheets, c.isym, c.dry, 2.0f);
  Slender sl;
  VtfSlender none;
  const VtfSlender& s = c.slender ? sl.s : none;
  const VtfBlocks blocks = vtf_blocks(md.m, md.dry_nodes, 1, s, c.depth);
  const std::string slam_file = c.slamming == 1 ? "slam.dat" : "0";
  vtf::vtf_create(file.c_str(), "model", blocks.nb, blocks.kinds.data(), 0.5f, 2, 2, 4, 2, c.slamming);
  // wet_geometry sets these to the wet totals, and dry_geometry takes them as the place where the
  // dry nodes and panels begin.
  int nodes = 0, panels = 0;
  wet_geometry(6, md.m, nodes, panels);
  EXPECT_EQ(nodes, md.wet_nodes);
  EXPECT_EQ(panels, md.wet_panels);
  // A block number of 0 means the model has no such block, so its geometry and results are
  // skipped.
  if (blocks.dry != 0) dry_geometry(6, md.m, nodes, md.dry_nodes, panels, md.dry_panels, blocks.dry);
  if (blocks.slender != 0) vtf_morison_geometry(6, s, blocks.slender, md.m.alength);
  // The arrays span wet and dry panels alike, but only the wet ones are flagged and given centres
  // here, at (p, p + 1).
  FArray<float, 2> store, centres(3, md.wet_panels + md.dry_panels);
  FArray<int, 1> ptype(md.wet_panels + md.dry_panels), per_sheet(md.m.nbw());
  for (int p = 1; p <= md.wet_panels; ++p) {
    ptype(p) = 1;
    centres(1, p) = static_cast<float>(p);
    centres(2, p) = static_cast<float>(p) + 1;
  }
  for (int b = 1; b <= md.m.nbw(); ++b) per_sheet(b) = md.m.sheet_panels(b);
  if (blocks.sea_bed != 0) {
    VtfSeaBedArgs a;
    a.depth = c.depth;
    a.isym = c.isym;
    a.panel_type = &ptype;
    a.centres = &centres;
    a.nsheets = md.m.nbw();
    a.sheet_panels = &per_sheet;
    a.sheet_type = &md.type;
    a.block = blocks.sea_bed;
    a.alength = md.m.alength;
    vtf_sea_bed_geometry(6, a, store);
  }
  FArray<float, 2> A(3, md.wet_nodes + md.dry_nodes), B(3, md.wet_nodes + md.dry_nodes);
  // The identity matrix, which reads the same by rows and by columns.
  const float F[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  for (int step : {2, 4}) {
    VtfVectorArgs v;
    v.step = step;
    v.A = &A;
    v.B = &B;
    v.model = &md.m;
    // The dry node count is passed on only together with a dry block to receive the vectors.
    v.dry_nodes = blocks.dry != 0 ? md.dry_nodes : 0;
    v.dry_block = blocks.dry;
    v.slender = &s;
    v.slender_block = blocks.slender;
    v.F = F;
    vtf_vector(6, v);
    int offset = 0;
    vtf_pressure_linear(6, step, md.pressures(), md.m, offset, slam_file);
    EXPECT_EQ(offset, md.wet_panels);
    if (blocks.dry != 0)
      vtf_pressure_linear(6, step, md.pressures(), md.wet_panels, md.dry_panels, blocks.dry, slam_file, 2.0f);
    if (blocks.sea_bed != 0) vtf_sea_bed_vectors(6, step, blocks.sea_bed, v.motion, store, 2.0f);
  }
  // The plot is written into the same viewer file, so it has to come before the close.
  plot();
  vtf::vtf_close();
  return walk_vtf(file);
}

std::vector<std::string> element_names(const VtfFile& f) {
  std::vector<std::string> n;
  for (const Block* b : f.all(vtf::VTF_ELEMENTS)) n.push_back(b->text(b->header, 4));
  return n;
}

class VtfOutput : public InScratchDir {
 protected:
  // Closes a viewer file that may still be open from elsewhere, so that each test begins without
  // one.
  void SetUp() override {
    InScratchDir::SetUp();
    vtf::vtf_close();
  }
  void TearDown() override {
    // A failed assertion can leave a test before its own close. The file is closed here before the
    // base class tears the scratch directory down.
    vtf::vtf_close();
    InScratchDir::TearDown();
  }
};

// Nodes and panels of each: HULL 6 and 2, WALL 4 and 1, FS 12 and 6, OTHER 4 and 1. Type and
// subtype decide the block name: 2 with 1 is a hull, 2 with 2 a wall, 3 a free surface, and type 1
// becomes a plain sheet.
const Sheet HULL{4, 3, 2, 1}, WALL{3, 3, 2, 2}, FS{5, 4, 3, 0}, OTHER{3, 3, 1, 0};

TEST_F(VtfOutput, EveryBlockOfARunIsWhole) {
  // The number in a block name counts the sheets of that name, so the second half of a half model
  // gives Hull 2 while its block number simply runs on. The dry part, slender elements and sea bed
  // follow the sheets in that order, and a depth of 0 or below gives no sea bed.
  const std::vector<RunCase> cases = {
      {"half model with dry part, slender elements and sea bed", {HULL, FS, HULL, FS}, 1, true, true, 30.0f, 0,
       {"Hull  1", "Free surface  1", "Hull  2", "Free surface  2", "Dry part", "Morison", "Sea Bed"}},
      {"full model, slamming", {HULL, WALL, FS}, 0, true, true, 30.0f, 1,
       {"Hull  1", "Wall  1", "Free surface  1", "Dry part", "Morison", "Sea Bed"}},
      {"half model of 3 sheets", {HULL, WALL, FS, HULL, WALL, FS}, 1, false, false, 0.0f, 0,
       {"Hull  1", "Wall  1", "Free surface  1", "Hull  2", "Wall  2", "Free surface  2"}},
      {"no dry part: the slender elements follow the sheets", {HULL, FS}, 0, false, true, 0.0f, 0,
       {"Hull  1", "Free surface  1", "Morison"}},
      {"a sheet of another type carries no results", {HULL, OTHER}, 0, false, false, -1.0f, 0,
       {"Hull  1", "Sheet  1"}},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.label);
    VtfFile f;
    ASSERT_EQ(run_with_listing("run.LIS", [&] {
      // The load-file state is global, so every case starts from an empty one instead of what the
      // previous case left.
      load_files = {};
      input::KelvoInp in;
      in.NLOAD1 = 1;
      write_loads(in, 4);
      f = write_run(dir_ / "run.vtf", c, [] {
        GlobalLoadsPlotArgs a;
        // First 2, interval 2 and two points select records 2 and 4 of the four written, the same
        // steps as the animation.
        a.first = 2, a.interval = 2, a.e = 2;
        a.w[0] = 1;
        GLOBAL_LOADS_PLOT(a);
      });
    }), -1) << slurp("run.LIS");
    ASSERT_TRUE(f.faults.empty()) << f.faults.front();
    EXPECT_EQ(element_names(f), c.names);
    // The result ids announced in the file must be exactly those that are written, with none left
    // over on either side.
    EXPECT_EQ(f.defined_ids, f.result_ids);
    for (std::size_t b = 1; b <= c.names.size(); ++b) {
      EXPECT_NE(f.find(vtf::VTF_NODES, static_cast<int>(b)), nullptr);
      const Block* e = f.find(vtf::VTF_ELEMENTS, static_cast<int>(b));
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->di(0), c.names[b - 1] == "Morison" ? vtf::VTF_LINE : vtf::VTF_QUAD);
    }
    // Scalars per wet sheet and step: 5, 3, 1, 7 and 9 with slamming.
    const int nb = static_cast<int>(c.names.size());
    // Two steps with four scalars each give 8 results, or 10 with slamming. The second condition
    // in the loop keeps the vector results out of the count.
    int scalars_of_block_1 = 0;
    for (const Block* r : f.all(vtf::VTF_RESULTS))
      if (r->hi(0) == 1 && r->hi(4) == 1) ++scalars_of_block_1;
    EXPECT_EQ(scalars_of_block_1, 2 * (c.slamming == 1 ? 5 : 4));
    ASSERT_NE(f.find(vtf::VTF_RESULTS, vtf::vtf_result_id(nb, 4, 1, 7)), nullptr);
    EXPECT_NE(f.find(vtf::VTF_TRANSFORM_VALUES, 4), nullptr);
    ASSERT_EQ(f.all(vtf::VTF_PLOT).size(), 1u);
    // One cut in direction 1 with six load components makes six series.
    EXPECT_EQ(f.all(vtf::VTF_PLOT)[0]->hi(264), 6);
  }
}

TEST_F(VtfOutput, BlockNumbersStayConsecutive) {
  // The model itself has no dry part; vtf_blocks learns of one only through the node count passed
  // to it.
  Model md({HULL, FS}, 0, false, 1.0f);
  Slender sl;
  struct Case {
    int dry_nodes, option;
    bool slender;
    float depth;
    std::vector<int> kinds;
    int dry, mor, bed;
  };
  // The first two blocks are the sheets, and each optional block takes the next free number.
  // Without dry nodes the slender block moves from 4 to 3, and without slender elements the sea
  // bed moves up as well. An absent block has number 0.
  const Case cases[] = {
      {4, 1, true, 10.0f, {3, 3, 3, 2, 2}, 3, 4, 5},
      {4, 0, false, 10.0f, {3, 3, 2, 2}, 3, 0, 4},
      {0, 1, true, 0.0f, {3, 3, 2}, 0, 3, 0},
      {0, 1, false, 5.0f, {3, 3, 2}, 0, 0, 3},
  };
  for (const Case& c : cases) {
    VtfSlender none;
    const VtfBlocks b = vtf_blocks(md.m, c.dry_nodes, c.option, c.slender ? sl.s : none, c.depth);
    EXPECT_EQ(b.kinds, c.kinds);
    EXPECT_EQ(b.nb, static_cast<int>(c.kinds.size()));
    EXPECT_EQ(b.dry, c.dry);
    EXPECT_EQ(b.slender, c.mor);
    EXPECT_EQ(b.sea_bed, c.bed);
  }
  // The sheet number takes three columns, right-aligned, so 12 leaves one blank and 1 leaves two.
  EXPECT_EQ(vtf_block_name("Free surface", 12), "Free surface 12");
  EXPECT_EQ(vtf_block_name("Hull", 1), "Hull  1");
}

TEST_F(VtfOutput, GeometryIsScaledAndNumberedWithinItsBlock) {
  Model md({HULL, FS}, 0, true, 2.0f);
  const int kinds[3] = {3, 3, 3};
  vtf::vtf_create("g.vtf", "g", 3, kinds, 1.0f, 1, 1, 1, 0, 0);
  int nodes = 0, panels = 0;
  wet_geometry(6, md.m, nodes, panels);
  dry_geometry(6, md.m, nodes, md.dry_nodes, panels, md.dry_panels, 3);
  vtf::vtf_close();
  const VtfFile f = walk_vtf("g.vtf");
  ASSERT_TRUE(f.faults.empty()) << f.faults.front();
  // Block 2 (the free surface) starts at global node 7: (7, 3.5, -0.7) times 2.
  const Block* n2 = f.find(vtf::VTF_NODES, 2);
  ASSERT_NE(n2, nullptr);
  EXPECT_EQ(n2->hi(4), 12);
  EXPECT_FLOAT_EQ(n2->df(0), 14.0f);
  EXPECT_FLOAT_EQ(n2->df(4), 7.0f);
  EXPECT_FLOAT_EQ(n2->df(8), -1.4f);
  const Block* e2 = f.find(vtf::VTF_ELEMENTS, 2);
  EXPECT_EQ(e2->di(4), 6);
  const int first_panel[4] = {1, 2, 6, 5};  // a 3 x 2 panel sheet, 4 nodes a row
  // Global nodes 7, 8, 12 and 11 become 1, 2, 6 and 5, because 6 hull nodes come before this block
  // and each block counts from 1.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(e2->di(8 + 4 * k), first_panel[k]);
  const Block* e3 = f.find(vtf::VTF_ELEMENTS, 3);
  EXPECT_EQ(e3->text(e3->header, 4), "Dry part");
  EXPECT_EQ(e3->di(8), 1);
  // The first dry node is global node 19, after 6 + 12 wet ones, so its x is 2 * 19 = 38.
  EXPECT_FLOAT_EQ(f.find(vtf::VTF_NODES, 3)->df(0), 2.0f * static_cast<float>(md.wet_nodes + 1));
}

TEST_F(VtfOutput, MorisonLinesAndAZeroNodeReference) {
  Slender sl;
  const int kinds[1] = {2};
  vtf::vtf_create("m.vtf", "g", 1, kinds, 1.0f, 1, 1, 1, 0, 0);
  vtf_morison_geometry(6, sl.s, 1, 3.0f);
  vtf::vtf_close();
  const VtfFile f = walk_vtf("m.vtf");
  ASSERT_TRUE(f.faults.empty()) << f.faults.front();
  const Block* e = f.find(vtf::VTF_ELEMENTS, 1);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->di(4), 2);
  const int refs[4] = {1, 2, 2, 3};  // elements 1 and 3: the other element is left out
  for (int k = 0; k < 4; ++k) EXPECT_EQ(e->di(8 + 4 * k), refs[k]);
  // Each node takes 12 bytes, so byte 12 is the x of node 2: 20 times the length 3.
  EXPECT_FLOAT_EQ(f.find(vtf::VTF_NODES, 1)->df(12), 60.0f);

  // Element 3 is a marked one, so its reference is used. The call has to end with status 1 and
  // leave the message in the listing.
  sl.refs(1, 3) = 0;
  EXPECT_EQ(run_with_listing("m.LIS", [&] { vtf_morison_geometry(6, sl.s, 1, 3.0f); }), 1);
  EXPECT_NE(slurp("m.LIS").find("Node reference no. = 0. Error in vtf output for Morison model"),
            std::string::npos);
}

TEST_F(VtfOutput, SeaBedBoxOfTheFlaggedFreeSurfacePanels) {
  // Sheet 1 a hull panel far out (ignored), sheet 2 free-surface panels: one unflagged far out,
  // flagged ones spanning x -100 .. 200, y 0 .. 150.
  FArray<int, 1> ptype(5), per_sheet(2), stype(2);
  FArray<float, 2> c(3, 5);
  // Panel 1 is flagged but belongs to the hull sheet, and panel 5 lies in the free surface but is
  // not flagged. Counting either would widen the box to 900 or to -500.
  const float xy[5][2] = {{900, 900}, {-100, 0}, {200, 150}, {50, 20}, {-500, 500}};
  for (int p = 1; p <= 5; ++p) {
    c(1, p) = xy[p - 1][0];
    c(2, p) = xy[p - 1][1];
    ptype(p) = p == 5 ? 0 : 1;
  }
  per_sheet(1) = 1, per_sheet(2) = 4, stype(1) = 2, stype(2) = 3;
  struct Case {
    int isym;
    char grid;
    float xmax, xmin, ymax, ymin;
  };
  // Grid type r shrinks the extents by the square root of 2: 200 becomes 141.42 and 150 becomes
  // 106.07, while c keeps them. With isym 1 the box is mirrored to ymin = -ymax; otherwise the
  // smallest y of the panels stays, here 0.
  const Case cases[] = {
      {1, 'r', 141.42136f, -70.710678f, 106.06602f, -106.06602f},
      {0, 'r', 141.42136f, -70.710678f, 106.06602f, 0.0f},
      {1, 'c', 200.0f, -100.0f, 150.0f, -150.0f},
  };
  for (const Case& k : cases) {
    const int kinds[1] = {2};
    vtf::vtf_create("s.vtf", "g", 1, kinds, 1.0f, 1, 1, 1, 0, 0);
    VtfSeaBedArgs a;
    a.depth = 4.0f, a.isym = k.isym, a.panel_type = &ptype, a.centres = &c, a.nsheets = 2;
    a.sheet_panels = &per_sheet, a.sheet_type = &stype, a.block = 1, a.alength = 10.0f, a.grid_type = k.grid;
    FArray<float, 2> store;
    vtf_sea_bed_geometry(6, a, store);
    vtf::vtf_close();
    // Three rows of three nodes, from largest to smallest x and y, with the middle ones on the
    // axes. When ymin is 0 the last two rows coincide, and nine nodes are still written.
    const float want[9][2] = {{k.xmax, k.ymax}, {0, k.ymax}, {k.xmin, k.ymax}, {k.xmax, 0}, {0, 0},
                              {k.xmin, 0},      {k.xmax, k.ymin}, {0, k.ymin}, {k.xmin, k.ymin}};
    const VtfFile f = walk_vtf("s.vtf");
    ASSERT_TRUE(f.faults.empty());
    const Block* n = f.find(vtf::VTF_NODES, 1);
    for (int i = 1; i <= 9; ++i) {
      // store keeps the coordinates without the length factor, whereas the file has them times 10:
      // depth 4 is -4 in store and -40 in the file.
      EXPECT_FLOAT_EQ(store(1, i), want[i - 1][0]) << i;
      EXPECT_FLOAT_EQ(store(2, i), want[i - 1][1]) << i;
      EXPECT_FLOAT_EQ(store(3, i), -4.0f);
      EXPECT_FLOAT_EQ(n->df(12 * (i - 1)), 10.0f * want[i - 1][0]);
      EXPECT_FLOAT_EQ(n->df(12 * (i - 1) + 8), -40.0f);
    }
    const Block* e = f.find(vtf::VTF_ELEMENTS, 1);
    EXPECT_EQ(e->text(e->header, 4), "Sea Bed");
    // The four quads around the middle node 5, which all of them share.
    const int quads[16] = {1, 2, 5, 4, 2, 3, 6, 5, 5, 6, 9, 8, 4, 5, 8, 7};
    for (int q = 0; q < 16; ++q) EXPECT_EQ(e->di(8 + 4 * q), quads[q]);
  }
}

// The vectors of one step of a hull sheet, a free-surface sheet and the dry part.
TEST_F(VtfOutput, VectorsAndTransformationOfAStep) {
  Model md({HULL, FS}, 0, true, 10.0f);
  const int n = md.wet_nodes + md.dry_nodes;
  FArray<float, 2> A(3, n), B(3, n);
  // The hull sheet has 6 nodes, so the free surface begins at global node 7.
  const int fs_node = 6 + 1;  // first node of the free surface
  A(3, fs_node) = 0.5f;
  B(1, fs_node) = 0.1f, B(3, fs_node) = 0.2f;
  A(1, 1) = 0.25f;  // a hull node's displacement
  float F[16];
  // Sixteen different entries, so a swapped row or column in the matrix product cannot go
  // unnoticed.
  for (int k = 0; k < 16; ++k) F[k] = static_cast<float>(k + 1) * 0.5f;

  struct Case {
    const char* label;
    VtfMotion mo;
  };
  // Position and reference are equal but not zero, so only their difference may count. R keeps its
  // default, which has to be the identity for the check against F below to hold.
  VtfMotion rest;
  rest.t[0] = 1, rest.t[1] = 2, rest.t[2] = 3;
  rest.t0[0] = 1, rest.t0[1] = 2, rest.t0[2] = 3;
  VtfMotion turn;  // 90 degrees about z, t - t0 = (1, 0, 0.5)
  // The matrix is stored by columns: the first three numbers are the image of the x axis, (0, 1,
  // 0).
  const float rz[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  for (int k = 0; k < 9; ++k) turn.R[k] = rz[k];
  turn.t[0] = 1.5f, turn.t[2] = 0.5f, turn.t0[0] = 0.5f;
  for (const Case& c : {Case{"rest", rest}, Case{"turn", turn}}) {
    SCOPED_TRACE(c.label);
    const int kinds[3] = {3, 3, 3};
    vtf::vtf_create("v.vtf", "g", 3, kinds, 1.0f, 1, 1, 1, 0, 0);
    VtfVectorArgs v;
    v.step = 1, v.A = &A, v.B = &B, v.model = &md.m, v.dry_nodes = md.dry_nodes, v.dry_block = 3;
    v.motion = c.mo, v.F = F;
    vtf_vector(6, v);
    vtf::vtf_close();
    const VtfFile f = walk_vtf("v.vtf");
    ASSERT_TRUE(f.faults.empty()) << f.faults.front();
    // The free surface: incident, radiated and total at its first node.
    const float want[3][3] = {{0, 0, 5}, {1, 0, 2}, {0, 0, 7}};
    const int types[3] = {6, 4, 2};
    for (int k = 0; k < 3; ++k) {
      const Block* r = f.find(vtf::VTF_RESULTS, vtf::vtf_result_id(3, 1, 2, types[k]));
      ASSERT_NE(r, nullptr);
      for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(r->df(4 * i), want[k][i]);
    }
    // The hull: A three times.
    for (int t : types) EXPECT_FLOAT_EQ(f.find(vtf::VTF_RESULTS, vtf::vtf_result_id(3, 1, 1, t))->df(0), 2.5f);
    // The dry part: its first node X = (19, 9.5, -1.9) (19 wet nodes before it).
    const float X[3] = {19.0f, 9.5f, -1.9f};
    const double Xd[3] = {19.0, 9.5, -1.9};
    double d[3];
    // The displacement of a dry node is R X + (t - t0) - X, times the length 10. At rest this is
    // zero; for the turn it is (-275, 95, 5).
    if (std::string(c.label) == "rest") {
      d[0] = d[1] = d[2] = 0;
    } else {  // R X = (-X2, X1, X3)
      d[0] = (-Xd[1] - Xd[0] + 1.0) * 10;
      d[1] = (Xd[0] - Xd[1]) * 10;
      d[2] = 0.5 * 10;
    }
    EXPECT_EQ(static_cast<float>(X[0]), md.nodes(1, md.wet_nodes + 1));
    for (int t : types) {
      const Block* r = f.find(vtf::VTF_RESULTS, vtf::vtf_result_id(3, 1, 3, t));
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->hi(16), md.dry_nodes);
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(r->df(4 * i), d[i], 1e-4);
    }
    // M = [R | t - t0] F, by hand in double.
    const Block* tr = f.find(vtf::VTF_TRANSFORM_VALUES, 1);
    ASSERT_NE(tr, nullptr);
    EXPECT_EQ(tr->hi(4), -99);
    double P[3][4];
    for (int i = 0; i < 3; ++i) {
      // Column k of R starts at index 3 * k, and the fourth column of P takes the translation.
      for (int k = 0; k < 3; ++k) P[i][k] = c.mo.R[i + 3 * k];
      P[i][3] = c.mo.t[i] - c.mo.t0[i];
    }
    // The product has three rows and four columns and is stored by columns. For the turn, its
    // first entry is -1 * 1 + 1 * 2 = 1, from the first column 0.5, 1, 1.5, 2 of F.
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 3; ++i) {
        double s = 0;
        for (int k = 0; k < 4; ++k) s += P[i][k] * F[k + 4 * j];
        if (std::string(c.label) == "rest") {
          EXPECT_EQ(s, F[i + 4 * j]);  // the first three rows of F
        }
        EXPECT_FLOAT_EQ(tr->df(4 * (i + 3 * j)), static_cast<float>(s));
      }
  }
}

TEST_F(VtfOutput, SeaBedVectorsAreHorizontal) {
  FArray<float, 2> store(3, 9);
  for (int k = 1; k <= 9; ++k) store(1, k) = static_cast<float>(k), store(2, k) = 1.0f, store(3, k) = -7.0f;
  VtfMotion turn;
  const float rz[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  for (int k = 0; k < 9; ++k) turn.R[k] = rz[k];
  // A purely vertical shift, there to show that the vertical component is dropped: without that,
  // node 3 would get 6 as its third value.
  turn.t[2] = 3.0f;
  const int kinds[2] = {0, 2};
  vtf::vtf_create("b.vtf", "g", 2, kinds, 1.0f, 5, 1, 5, 1, 0);
  vtf_sea_bed_vectors(6, 5, 2, turn, store, 2.0f);
  vtf::vtf_close();
  const VtfFile f = walk_vtf("b.vtf");
  ASSERT_TRUE(f.faults.empty());
  // Only block 2 announces results, one id for each of its three vector types; block 1 with kind 0
  // has none.
  EXPECT_EQ(f.defined_ids.size(), 3u);
  EXPECT_EQ(f.defined_ids, f.result_ids);
  const Block* r = f.find(vtf::VTF_RESULTS, vtf::vtf_result_id(2, 5, 2, 2));
  ASSERT_NE(r, nullptr);
  // node 3: X = (3, 1, -7), R X = (-1, 3, -7): d = (-4, 2, 3) -> (-8, 4, 0)
  EXPECT_FLOAT_EQ(r->df(24), -8.0f);
  EXPECT_FLOAT_EQ(r->df(28), 4.0f);
  EXPECT_FLOAT_EQ(r->df(32), 0.0f);
}

TEST_F(VtfOutput, PressureResultsOfWetSheetsAndDryPart) {
  Model md({HULL, OTHER, FS}, 0, true, 2.0f);
  for (const int slamming : {0, 1}) {
    SCOPED_TRACE(slamming);
    const int kinds[4] = {3, 0, 3, 3};
    vtf::vtf_create("p.vtf", "g", 4, kinds, 1.0f, 1, 1, 1, 1, slamming);
    // The starting value must not matter: the call sets offset to the wet panel count, 2 + 1 + 6 =
    // 9, and does not add to it.
    int offset = -5;
    const std::string slam = slamming == 1 ? "slam.dat" : "0";
    vtf_pressure_linear(6, 1, md.pressures(), md.m, offset, slam);
    EXPECT_EQ(offset, md.wet_panels);
    vtf_pressure_linear(6, 1, md.pressures(), md.wet_panels, md.dry_panels, 4, slam, 2.0f);
    vtf::vtf_close();
    const VtfFile f = walk_vtf("p.vtf");
    ASSERT_TRUE(f.faults.empty());
    EXPECT_EQ(f.result_ids.size(), 3u * (slamming == 1 ? 5 : 4));
    // The free surface (sheet 3) starts after 2 + 1 panels: panel 4.
    const auto value = [&](int block, int type, int k) {
      return f.find(vtf::VTF_RESULTS, vtf::vtf_result_id(4, 1, block, type))->df(4 * k);
    };
    // Panel 4 has pressures 8, 12, 4 and 16 for Froude-Krylov, radiation, total and slamming, all
    // written times the length 2. Type 7 is total minus hydrostatic, 0.75 p, so it gives 6 here.
    EXPECT_FLOAT_EQ(value(3, 5, 0), 2.0f * 2 * 4);
    EXPECT_FLOAT_EQ(value(3, 3, 0), 2.0f * 3 * 4);
    EXPECT_FLOAT_EQ(value(3, 1, 1), 2.0f * 5);
    EXPECT_FLOAT_EQ(value(3, 7, 0), 2.0f * 0.75f * 4);
    if (slamming == 1) {
      EXPECT_FLOAT_EQ(value(3, 9, 0), 2.0f * 4 * 4);
    }
    // The dry part: radiation zeros, Froude-Krylov and total the total pressure.
    const int d = md.wet_panels + 1;
    EXPECT_FLOAT_EQ(value(4, 3, 0), 0.0f);
    EXPECT_FLOAT_EQ(value(4, 5, 0), 2.0f * static_cast<float>(d));
    EXPECT_FLOAT_EQ(value(4, 1, 0), 2.0f * static_cast<float>(d));
    EXPECT_FLOAT_EQ(value(4, 7, 0), 2.0f * 0.75f * static_cast<float>(d));
    // The sheet of another type has kind 0 and gets no result, but its panel still counts in the
    // numbering of the sheets after it.
    EXPECT_EQ(f.find(vtf::VTF_RESULTS, vtf::vtf_result_id(4, 1, 2, 1)), nullptr);
  }
}

// ---- global loads --------------------------------------------------------------------------

class GlobalLoads : public VtfOutput {};

TEST_F(GlobalLoads, SeriesOfBothLayoutsCarryTheKeptRecords) {
  for (const int layout : {0, 1}) {
    SCOPED_TRACE(layout);
    load_files = {};
    input::KelvoInp in;
    // The load files are written in the layout IFORM names, and the plot is told the same layout
    // below; the two have to agree.
    in.IFORM = layout;
    in.NLOAD1 = 2, in.NLOAD3 = 3;
    EXPECT_EQ(run_with_listing("g.LIS", [&] {
      // The last kept record is 25. Records 26 and 27 are there to show that later ones stay out
      // of the plot.
      write_loads(in, 27);
      const int kinds[1] = {0};
      vtf::vtf_create("l.vtf", "g", 1, kinds, 1.0f, 1, 1, 1, 0, 0);
      GlobalLoadsPlotArgs a;
      a.layout = layout;
      a.first = 10, a.interval = 5, a.e = 4;
      a.w[0] = 2, a.w[2] = 3;
      GLOBAL_LOADS_PLOT(a);
      vtf::vtf_close();
    }), -1) << slurp("g.LIS");
    const VtfFile f = walk_vtf("l.vtf");
    ASSERT_TRUE(f.faults.empty()) << f.faults.front();
    const auto plots = f.all(vtf::VTF_PLOT);
    ASSERT_EQ(plots.size(), 1u);
    const Block& p = *plots[0];
    EXPECT_EQ(p.text(p.header, 0), "Job name: Global loads");
    // Two cuts in direction 1 and three in direction 3, with six components each, make 30 series.
    ASSERT_EQ(p.hi(264), 30);
    // Byte position of the current series: 96 bytes with its name and point count, then 8 bytes of
    // time and load per point, 128 in all for four points.
    std::size_t at = 0;
    int series = 0;
    for (int d = 1; d <= 3; ++d)
      for (int m = 1; m <= (d == 1 ? 2 : d == 3 ? 3 : 0); ++m)
        for (int e = 1; e <= 6; ++e, ++series) {
          EXPECT_EQ(p.text(p.data, at), global_load_series_name(d, m, e));
          EXPECT_EQ(p.di(at + 92), 4);
          const int kept[4] = {10, 15, 20, 25};
          for (int k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(p.df(at + 96 + 8 * k), 0.5f * static_cast<float>(kept[k]));
            EXPECT_FLOAT_EQ(p.df(at + 100 + 8 * k), static_cast<float>(1000 * kept[k] + 100 * d + 10 * m + e))
                << "series " << series;
          }
          at += 96 + 8 * 4;
        }
  }
}

TEST_F(GlobalLoads, NamesOfTheEighteenSeries) {
  std::vector<std::string> names;
  // Two cuts, none and one give (2 + 0 + 1) * 6 = 18 names. A direction without cuts is passed
  // over, so index 12 already belongs to direction 3.
  const int w[3] = {2, 0, 1};
  for (int u = 1; u <= 3; ++u)
    for (int I = 1; I <= w[u - 1]; ++I)
      for (int j = 1; j <= 6; ++j) names.push_back(global_load_series_name(u, I, j));
  ASSERT_EQ(names.size(), 18u);
  EXPECT_EQ(names.front(), "L1 11");
  EXPECT_EQ(names[7], "L1 22");
  EXPECT_EQ(names[12], "L3 11");
  EXPECT_EQ(names.back(), "L3 16");
  // The cut number takes two columns: 12 fills both, while a one-digit cut leaves a blank after
  // the direction.
  EXPECT_EQ(global_load_series_name(2, 12, 3), "L2123");
}

TEST_F(GlobalLoads, AShortDirectionGivesItsMessagesAndNoPlotBlock) {
  input::KelvoInp in;
  in.IFORM = 0;
  in.NLOAD1 = 1, in.NLOAD2 = 1;
  EXPECT_EQ(run_with_listing("s.LIS", [&] {
    write_loads(in, 24);  // kept records 10, 15, 20: three of four
    const int kinds[1] = {0};
    vtf::vtf_create("s.vtf", "g", 1, kinds, 1.0f, 1, 1, 1, 0, 0);
    GlobalLoadsPlotArgs a;
    a.first = 10, a.interval = 5, a.e = 4;
    a.w[0] = 1, a.w[1] = 1;
    GLOBAL_LOADS_PLOT(a);
    vtf::vtf_close();
  }), -1);
  const std::string lis = slurp("s.LIS");
  EXPECT_NE(lis.find(" Incomplete data for global loads\n Cannot create 2dplotseries for cut direction           1"),
            std::string::npos)
      << lis;
  // The missing record 25 is reported for direction 2 as well, so the first short direction does
  // not end the check.
  EXPECT_NE(lis.find("cut direction           2"), std::string::npos);
  const VtfFile f = walk_vtf("s.vtf");
  EXPECT_TRUE(f.faults.empty()) << f.faults.front();
  EXPECT_TRUE(f.all(vtf::VTF_PLOT).empty());
  EXPECT_EQ(f.blocks.size(), 2u);
}

// The end-of-run entry reads the cut counts, IFORM, the load-file units and the animation steps.
TEST_F(GlobalLoads, TheEndOfRunEntryTakesTheRunsModules) {
  solve_main_state = {};
  // The state owns the items, and the reference taken next is valid only until the state is reset
  // at the end of the test.
  solve_main_state.items = std::make_unique<input::KelvoInp>();
  input::KelvoInp& in = *solve_main_state.items;
  in.IFORM = 1;
  in.NLOAD2 = 1;
  // First 2, interval 3 and count 3 select steps 2, 5 and 8 of the nine records.
  solve_main_state.anim_first_step = 2;
  solve_main_state.anim_interval = 3;
  solve_main_state.anim_step_count = 3;
  load_files = {};
  EXPECT_EQ(run_with_listing("e.LIS", [&] {
    write_loads(in, 9);
    const int kinds[1] = {0};
    vtf::vtf_create("e.vtf", "g", 1, kinds, 1.0f, 1, 1, 1, 0, 0);
    global_loads_plot_end_step();
    vtf::vtf_close();
  }), -1) << slurp("e.LIS");
  const VtfFile f = walk_vtf("e.vtf");
  ASSERT_TRUE(f.faults.empty()) << f.faults.front();
  const auto plots = f.all(vtf::VTF_PLOT);
  ASSERT_EQ(plots.size(), 1u);
  EXPECT_EQ(plots[0]->hi(264), 6);
  EXPECT_EQ(plots[0]->text(plots[0]->data, 0), "L2 11");
  EXPECT_FLOAT_EQ(plots[0]->df(96 + 16), 0.5f * 8);  // the third kept record: step 8
  // Step 8, direction 2, cut 1, component 1 gives 8211, in the 8 bytes of the third point, which
  // start 16 bytes after the first.
  EXPECT_FLOAT_EQ(plots[0]->df(100 + 16), 8000 + 200 + 10 + 1);
  // Clears the global state, so that no later test finds the items or animation steps of this one.
  solve_main_state = {};
}

}  // namespace
}  // namespace kelvo::solver::test
