// The pre-scan of SET_ARRAYDIM: the counts of hull-only, half and full models, a free-surface
// file in either header layout, a dry-part geometry and a mode file, with the count lines of
// debug.log; the refused program name and the scan's own errors.
#include <optional>

#include "solver/core/tests/arrays_fixture.hpp"

namespace kelvo::solver::test {
namespace {

// Filled by position, both in the rows of model_cases and in `got` of the count test, so a field
// moved or inserted here shifts the numbers there without a compile error, all of them being int.
struct Counts {
  // ntot counts one side of a half model and ntot_full both sides; ntot_all also holds the
  // dry-part panels. nfstot is the free-surface share of ntot, for example 80 of 344.
  int isym, ntot, ntot_full, ntot_all, nnodes, npan, npan_all, maxsh, nfstot, nbodpan;
  // In the rows below each ld is 3 * kb + 1, so 3 gives 10 and 16 gives 49. n2max_fs is the
  // free-surface sheet's second panel count plus 2: 8 + 2 = 10, or 2 without such a sheet.
  int kb_bmat, ld_bmat, kb_cmat, ld_cmat, n2max_fs;
};

// An aggregate filled by position up to `want`. The members after it keep their defaults unless a
// case sets them by name, so new ones belong at the end.
struct ModelCase {
  const char* name;
  pf::Model hull;
  std::optional<pf::Model> fs;  // the separate free-surface file
  // Where this is false, the expected kb_bmat exceeds kb_cmat (4 against 3, 16 against 9); where
  // it is true the two are equal.
  bool splines = true;
  std::optional<std::string> drygeo;  // first record of the dry-part file
  std::optional<std::string> modes;   // the sixth record of the mode file
  // A nonzero value without a dry-part file makes the test expect the warning line ahead of the
  // counts.
  int ilin = 0;
  Counts want;
  int nsheet2 = 0, nnodes_dry = 0;
  // The defaults describe a run without a mode file: six modes, of which 1, 3 and 5 are symmetric
  // and 2, 4 and 6 antisymmetric.
  int nmot = 6, nmot_sym = 3, nmot_asym = 3, nflex = 0, nflexa = 0, ndof_aux = 0;
};

// Takes the model by value, so the change stays in the returned copy.
pf::Model with_column8(pf::Model m, char c) {
  m.column8 = c;
  return m;
}
pf::Model titled(pf::Model m, const char* t) {
  m.title = t;
  return m;
}

// The sums behind the rows: a sheet of n x m panels has (n + 2)(m + 2) coefficients and (n + 1)(m
// + 1) nodes, and symmetry flag 1 doubles the full counts but not ntot, nfstot or nbodpan.
std::vector<ModelCase> model_cases() {
  const auto H = [] { return hull_sheet(10, 20); };
  std::vector<ModelCase> c;
  // one wet hull sheet of 10 x 20 panels: 12 x 22 coefficients, 11 x 21 nodes
  c.push_back({"hull", model({H()}, 0), {}, true, {}, {}, 0,
               {0, 264, 264, 264, 231, 200, 200, 1, 0, 200, 3, 10, 3, 10, 2}});
  // With the wet flag 0 the sheet's 200 panels drop out of npan and nbodpan but stay in npan_all,
  // while coefficients and nodes are unchanged.
  c.push_back({"hull, wet flag 0", model({hull_sheet(10, 20, 0)}, 0), {}, false, {}, {}, 0,
               {0, 264, 264, 264, 231, 0, 200, 1, 0, 0, 4, 13, 3, 10, 2}});
  // The half model keeps ntot at 264 and doubles the rest: 528 coefficients, 2 x 231 = 462 nodes,
  // 400 panels and 2 sheets.
  c.push_back({"half hull", model({H()}, 1), {}, true, {}, {}, 0,
               {1, 264, 528, 528, 462, 400, 400, 2, 0, 200, 3, 10, 3, 10, 2}});
  c.push_back({"any character between Version and 2.0", with_column8(model({H()}, 1), 'x'), {}, true, {}, {}, 0,
               {1, 264, 528, 528, 462, 400, 400, 2, 0, 200, 3, 10, 3, 10, 2}});
  c.push_back({"lower-case title of the older layout", titled(model({H()}, 0, false), "version 2.0"), {}, true, {},
               {}, 0, {0, 264, 264, 264, 231, 200, 200, 1, 0, 200, 3, 10, 3, 10, 2}});
  // a free-surface sheet of 6 x 8 panels (80 coefficients, 63 nodes) in a file of its own,
  // whose symmetry flag wins
  c.push_back({"free-surface file, current layout", model({H()}, 0), model({fs_sheet(6, 8)}, 1, true), true, {}, {},
               0, {1, 344, 688, 688, 588, 400, 496, 4, 80, 200, 9, 28, 9, 28, 10}});
  // The reverse of the case before: flag 0 in the free-surface file overrides the hull's 1, so
  // nothing is doubled and maxsh is 2.
  c.push_back({"free-surface file, older layout", model({H()}, 1), model({fs_sheet(6, 8)}, 0, false), false, {}, {},
               0, {0, 344, 344, 344, 294, 200, 248, 2, 80, 200, 16, 49, 9, 28, 10}});
  {
    // The record gives 2 sheets, 40 nodes and 30 panels. The panels raise ntot_all to 264 + 30 =
    // 294 and npan to 230, the nodes raise nnodes to 231 + 40 = 271, and ntot_full and maxsh stay
    // as they were.
    ModelCase d{"dry geometry", model({H()}, 0), {}, true, std::string("2 40 30"), {}, 1,
                {0, 264, 264, 294, 271, 230, 230, 1, 0, 200, 3, 10, 3, 10, 2}};
    d.nsheet2 = 2;
    d.nnodes_dry = 40;
    c.push_back(d);
  }
  {
    // Two symmetric and one antisymmetric flexible mode join the six: 6 + 3 = 9 modes, 3 + 2 = 5
    // symmetric and 3 + 1 = 4 antisymmetric.
    ModelCase m{"mode file", model({H()}, 0), {}, true, {}, std::string("2 1"), 0,
                {0, 264, 264, 264, 231, 200, 200, 1, 0, 200, 3, 10, 3, 10, 2}};
    m.nmot = 9;
    m.nmot_sym = 5;
    m.nmot_asym = 4;
    m.nflex = 2;
    m.nflexa = 1;
    m.ndof_aux = 2;  // MFFB 0 for modes 2 and 8; entry 50 lies beyond nmot
    c.push_back(m);
  }
  // a sheet of type 1 (4 x 4 panels) counts towards the unknowns and nodes only; a nonlinear
  // run without dry geometry gets the warning line
  c.push_back({"type-1 sheet, nonlinear run", model({H(), pf::plane(4, 4, 1, 0, {0, 2, -1}, {0.1, 0, 0}, {0, 0, 0.1})}, 0),
               {}, true, {}, {}, 1, {0, 300, 300, 300, 256, 200, 200, 2, 0, 200, 3, 10, 3, 10, 2}});
  return c;
}

TEST_F(ArraysTest, CountsAndDebugLinesOfEveryModel) {
  for (const ModelCase& c : model_cases()) {
    SCOPED_TRACE(c.name);
    // The counts, the grid and the input live in module state shared by the cases, so it is reset
    // before each one.
    reset();
    SetArraydimArgs a = args_for(c.hull);
    a.SPLINES = c.splines;
    a.ILIN = c.ilin;
    if (c.fs) {
      pf::write("fs.tvg", *c.fs);
      a.FILE_FS = "fs.tvg";
    }
    if (c.drygeo) {
      pf::write_text("dry.geo", *c.drygeo + "\n");
      a.FILE_DRYGEO = "dry.geo";
    }
    // Declared outside the branch below because a.MFFB keeps a pointer to it, which has to stay
    // valid until run returns. A zero entry within nmot adds one auxiliary degree of freedom.
    FArray<int, 1> mffb({1, 100});
    mffb.fill(1);
    if (c.modes) {
      // Five records come before the counts, which makes *c.modes the sixth.
      pf::write_text("modes.mtx", "'file_tvg: hull.tvg'\n'file_geo: 0'\nnload 0 0 0\n'shapes'\n'checksum'\n" +
                                      *c.modes + "\n");
      a.FILE_MTX = "modes.mtx";
      mffb(2) = mffb(8) = mffb(50) = 0;
    }
    a.MFFB = &mffb;
    const ArraydimRun r = run(a);
    ASSERT_FALSE(r.out.stopped) << r.out.text;

    const SolverArraysModule& m = arrays;
    const Counts got{m.isym, m.ntot, m.ntot_full, m.ntot_all, m.nnodes, m.npan, m.npan_all, m.maxsh, m.nfstot,
                     m.nbodpan, m.kb_bmat, m.ld_bmat, m.kb_cmat, m.ld_cmat, m.n2max_fs};
    const Counts& w = c.want;
    EXPECT_EQ(std::vector<int>({got.isym, got.ntot, got.ntot_full, got.ntot_all, got.nnodes, got.npan, got.npan_all,
                                got.maxsh, got.nfstot, got.nbodpan}),
              std::vector<int>({w.isym, w.ntot, w.ntot_full, w.ntot_all, w.nnodes, w.npan, w.npan_all, w.maxsh,
                                w.nfstot, w.nbodpan}));
    EXPECT_EQ(std::vector<int>({got.kb_bmat, got.ld_bmat, got.kb_cmat, got.ld_cmat, got.n2max_fs}),
              std::vector<int>({w.kb_bmat, w.ld_bmat, w.kb_cmat, w.ld_cmat, w.n2max_fs}));
    EXPECT_EQ(m.maxn, m.nnodes);
    EXPECT_EQ(m.maxn2, m.nnodes);
    // ntota is the size of the antisymmetric problem: ntot on a half model, and 1 rather than 0 on
    // a full one.
    EXPECT_EQ(m.ntota, m.isym == 1 ? m.ntot : 1);

    std::vector<std::string> want;
    if (c.ilin != 0 && !c.drygeo) want.push_back(" Warning: geo file missing for nonlinear run");
    const int ndof = c.nmot + c.ndof_aux;
    // Order and padding both matter, as the whole log is compared. Seven mode lines come first,
    // then eight model lines from ntot to maxsh; labels are padded to 11 characters.
    for (const auto& [label, v] : std::vector<std::pair<std::string, int>>{
             {"nmot:      ", c.nmot},         {"nmot_sym:  ", c.nmot_sym}, {"nmot_asym: ", c.nmot_asym},
             {"nflex:     ", c.nflex},        {"nflexa:    ", c.nflexa},   {"ndof_aux:  ", c.ndof_aux},
             {"ndof:      ", ndof},           {"ntot:      ", w.ntot},     {"nnodes_dry:", c.nnodes_dry},
             {"nnodes:    ", w.nnodes},       {"nsheet2:   ", c.nsheet2},  {"npan:      ", w.npan},
             {"maxn:      ", w.nnodes},       {"maxn2:     ", w.nnodes},   {"maxsh:     ", w.maxsh}})
      want.push_back(count_record(label, v));
    EXPECT_EQ(r.debug, want);

    // the grid, the mode kinematics and the body matrices are sized from the counts
    const panel_model::Grid& g = panel_model::grid;
    // Slots cover both sides and the dry part, ntot_max one side only: 528 against 264 for the
    // half hull.
    EXPECT_EQ(g.nslot, w.ntot_all);
    EXPECT_EQ(g.ntot_max, w.ntot);
    EXPECT_EQ(g.maxsh, w.maxsh);
    EXPECT_EQ(g.xct.extent(2), w.ntot_all);
    EXPECT_EQ(g.nvec.extent(1), c.nmot);
    EXPECT_EQ(g.grid_nodes.extent(2), w.nnodes);
    EXPECT_EQ(g.body_point_index.extent(1), w.npan);
    EXPECT_EQ(panel_model::kinematics.dxct.extent(3), w.ntot_all);
    EXPECT_EQ(input::inslv.body.mass.extent(1), c.nmot);
    // One entry per triple of modes, so 216 for 6 modes and 729 for 9.
    EXPECT_EQ(input::inslv.QUAD_DAMPING.size(), static_cast<std::size_t>(c.nmot * c.nmot * c.nmot));
    EXPECT_EQ(panel_model::dry_part.dry_sheet_list.extent(2), c.nsheet2);
    EXPECT_EQ(m.ndof, ndof);
  }
}

// Flexible modes are numbered from 7, the symmetric ones first: "2 1" makes 7 and 8 symmetric and
// 9 antisymmetric.
TEST_F(ArraysTest, ModeListsWithAndWithoutFlexibleModes) {
  const struct {
    const char* modes;
    std::vector<int> sym, asym;
    std::vector<bool> is_sym;
  } cases[] = {
      {nullptr, {1, 3, 5}, {2, 4, 6}, {true, false, true, false, true, false}},
      {"2 1", {1, 3, 5, 7, 8}, {2, 4, 6, 9}, {true, false, true, false, true, false, true, true, false}},
      {"0 2", {1, 3, 5}, {2, 4, 6, 7, 8}, {true, false, true, false, true, false, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.modes ? c.modes : "no mode file");
    reset();
    SetArraydimArgs a = args_for(model({hull_sheet(5, 5)}, 0));
    if (c.modes) {
      pf::write_text("m.mtx", "a\nb\nc\nd\ne\n" + std::string(c.modes) + "\n");
      a.FILE_MTX = "m.mtx";
    }
    ASSERT_FALSE(run(a).out.stopped);
    const SolverArraysModule& m = arrays;
    std::vector<int> sym, asym;
    for (int k = 1; k <= m.mode_sym_index.extent(1); ++k) sym.push_back(m.mode_sym_index(k));
    for (int k = 1; k <= m.mode_asym_index.extent(1); ++k) asym.push_back(m.mode_asym_index(k));
    EXPECT_EQ(sym, c.sym);
    EXPECT_EQ(asym, c.asym);
    EXPECT_EQ(m.mode_sym_flags(), c.is_sym);
  }
}

// The free-surface B-spline filters get one entry per free-surface sheet of both files.
TEST_F(ArraysTest, FilterTablesCountTheFreeSurfaceSheetsOfBothFiles) {
  // Only one of this file's two sheets is a free surface; with the two of fs.tvg that gives the 3
  // filter entries, not 4.
  SetArraydimArgs a = args_for(model({hull_sheet(10, 20), fs_sheet(5, 5)}, 0));
  pf::write("fs.tvg", model({fs_sheet(6, 8), fs_sheet(5, 6)}, 0));
  a.FILE_FS = "fs.tvg";
  a.B_FILTER = true;
  ASSERT_FALSE(run(a).out.stopped);
  const SolverArraysModule& m = arrays;
  EXPECT_EQ(m.nsheet_tvg, 2);
  EXPECT_EQ(m.nsheet_fs, 2);
  EXPECT_EQ(m.nsheet_fsurf, 3);
  EXPECT_EQ(m.filter_unit.extent(1), 3);
  EXPECT_EQ(m.fs_filter.filter_files.size(), 3u);
  EXPECT_EQ(m.fs_filter.filters.size(), 3u);
  EXPECT_TRUE(m.fs_filter.b_filter);
  for (const auto& n : m.fs_filter.filter_files) EXPECT_EQ(n.size(), 200u);
}

TEST_F(ArraysTest, ProgramNameOtherThanSolveIsRefusedAfterTheCountLines) {
  // "Solve" shows that the comparison heeds case, and "solve2" that a matching start is not
  // enough.
  for (const char* prog : {"Solve", "setup", "solve2"}) {
    SCOPED_TRACE(prog);
    reset();
    SetArraydimArgs a = args_for(model({hull_sheet(10, 20)}, 0));
    a.prog = prog;
    a.FILE_MTX = "missing.mtx";  // never opened for another program
    const ArraydimRun r = run(a);
    EXPECT_TRUE(r.out.stopped);
    EXPECT_EQ(r.out.status, 0);
    EXPECT_EQ(r.out.text, std::string(" ERROR: Error detected in SetArrayDim:\n prog = ") + prog +
                              "\n Legal values = \"solve\" \n");
    // These are the eight model lines, ntot to maxsh, so the name is checked after they are
    // written and before the mode lines and any allocation.
    ASSERT_EQ(r.debug.size(), 8u);  // no mode lines
    EXPECT_EQ(r.debug[0], count_record("ntot:      ", 264));
    EXPECT_EQ(r.debug[7], count_record("maxsh:     ", 1));
    EXPECT_TRUE(arrays.allocated.empty());
  }
}

TEST_F(ArraysTest, UnreadableFilesStopWithAMessageNamingThem) {
  const std::string hull = pf::text(model({hull_sheet(5, 5)}, 0));
  const struct {
    const char* name;
    std::string tvg, fs, dry, mtx;
    std::vector<std::string> in_listing;
  } cases[] = {
      {"missing free-surface file", hull, "", "", "", {"ERROR: Unable to open file: fs.tvg"}},
      {"hull file cut short", hull.substr(0, hull.size() / 2), "", "", "",
       {"ERROR: Not able to read the panel-model file 'hull.tvg'"}},
      {"sheet of 0 panels", "title\n0 'o'\n1\n 0 4 2 1\n", "", "", "",
       {"ERROR: Invalid panel-model file 'hull.tvg' (line 4): sheet 1 with 0 x 4 panels, expected at least 1 x 1."}},
      {"negative sheet count", "title\n0 'o'\n-2\n", "", "", "",
       {"ERROR: Invalid panel-model file 'hull.tvg' (line 3): a sheet count of -2, expected 0 or more."}},
      {"free-surface file without sheets' nodes", hull, "title\n1 'o'\n1 0 0 0\n 3 3 3 0\n 0 0 0\n", "", "",
       {"ERROR: Not able to read the panel-model file 'fs.tvg'"}},
      {"dry geometry with a negative count", hull, "", "1 -5 3\n", "",
       {"ERROR: Invalid dry-part geometry file 'dry.geo' (line 1): the counts 1, -5, 3 of sheets, nodes and panels"}},
      {"mode file with a negative count", hull, "", "", "a\nb\nc\nd\ne\n-1 2\n",
       {"ERROR: Invalid mode/matrix file 'm.mtx' (line 6): -1 symmetric and 2 antisymmetric flexible modes"}},
      {"mode file without counts", hull, "", "", "a\nb\nc\nd\ne\n",
       {"ERROR: Not able to read the mode/matrix file 'm.mtx'"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    pf::write_text("hull.tvg", c.tvg);
    SetArraydimArgs a;
    a.FILE_TVG = "hull.tvg";
    a.FILE_FS = "fs.tvg";
    // A file left by an earlier case would hide the missing-file error, so it is removed before
    // this case's own text is written.
    fs::remove("fs.tvg");
    if (!c.fs.empty()) pf::write_text("fs.tvg", c.fs);
    // "0" stands for no file. The missing-file case keeps the name fs.tvg, so that the scan tries
    // to open it.
    if (c.fs.empty() && std::string(c.name) != "missing free-surface file") a.FILE_FS = "0";
    if (!c.dry.empty()) {
      pf::write_text("dry.geo", c.dry);
      a.FILE_DRYGEO = "dry.geo";
    }
    if (!c.mtx.empty()) {
      pf::write_text("m.mtx", c.mtx);
      a.FILE_MTX = "m.mtx";
    }
    const ArraydimRun r = run(a);
    EXPECT_TRUE(r.out.stopped);
    EXPECT_EQ(r.out.status, 0);
    for (const auto& s : c.in_listing) EXPECT_TRUE(listing_capture::has(r.out, s)) << r.out.text;
    // The errors come from the scan, which runs ahead of the allocations, so a refused file leaves
    // no arrays behind.
    EXPECT_TRUE(arrays.allocated.empty());
    EXPECT_FALSE(arrays.has("bvp_lu"));
  }
}

TEST_F(ArraysTest, DebugLogThatCannotBeWrittenStopsTheRun) {
  SetArraydimArgs a = args_for(model({hull_sheet(5, 5)}, 0));
  const ArraydimRun r = run(a, false);
  EXPECT_TRUE(r.out.stopped);
  EXPECT_EQ(r.out.status, 0);
  EXPECT_EQ(r.out.text, " ERROR: Not able to write into debug.log.\n");
}

}  // namespace
}  // namespace kelvo::solver::test
