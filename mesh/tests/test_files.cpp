// Files of the mesh generator: panel-model and geometry files, the pln-file, the defaults
// file, and whole runs of the program on the shipped examples and on faulty inputs.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "mesh/detail.hpp"
#include "mesh/mesh.hpp"
#include "mesh/tests/hulls.hpp"
#include "panel_model/panel_model.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "services/args.hpp"
#include "services/startup.hpp"

namespace kelvo::mesh {
namespace {
namespace fs = std::filesystem;

// Each test works in a folder of its own under the test's scratch folder.
class MeshFiles : public ::testing::Test {
 protected:
  // The folder name is built while the process is still in the scratch folder, so dir_ is
  // absolute. Tests rely on that when they return with current_path(dir_) from a subfolder.
  // Whatever an earlier run left there is removed first, and mesh_data is reset because it is
  // shared by all tests in the process.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::current_path() / (std::string(info->test_suite_name()) + "." + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    old_ = fs::current_path();
    fs::current_path(dir_);
    mesh_data = MeshData{};
  }
  // Units are closed before the folder is left, so no unit stays connected to a file of this test.
  // Going back to old_ keeps the next SetUp from building its folder inside this one, even when a
  // failed ASSERT ended the test in a subfolder.
  void TearDown() override {
    fio::close_all_units();
    fs::current_path(old_);
    mesh_data = MeshData{};
  }
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before the next call reads the file. An existing file is replaced.
  static void write_text(const std::string& name, const std::string& text) { std::ofstream(name) << text; }
  // A file that cannot be opened gives an empty string.
  static std::string read_text(const std::string& name) {
    std::ifstream in(name);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // A last line without a line end still counts, and a file that cannot be opened gives an empty
  // vector.
  static std::vector<std::string> lines_of(const std::string& name) {
    std::vector<std::string> out;
    std::ifstream in(name);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
  // Runs the program with the keys; returns the exit status.
  static int run(const MeshKeys& keys) {
    // run_until_stop turns a program stop into a returned status, so the test process lives on and
    // can look at the files. The global mesh_data is not reset here: a test that runs the program
    // more than once resets it before each run.
    return run_until_stop([&] { MESH_MAIN(keys); });
  }
  static void copy_example(const std::string& name) {
    // The target is the bare file name, so the files land in the current folder and the caller
    // must have changed to the wanted one first. The input folder may hold plain files only, since
    // copy_file does not take folders.
    for (const auto& e : fs::directory_iterator(fs::path(KELVO_SOURCE_DIR) / "examples" / name / "input"))
      fs::copy_file(e.path(), e.path().filename(), fs::copy_options::overwrite_existing);
  }
  fs::path dir_, old_;
};

fio::OpenSpec open_spec(const std::string& file, const std::string& status, const std::string& action) {
  fio::OpenSpec spec;
  spec.file = file;
  spec.status = status;
  spec.action = action;
  return spec;
}

// Compares floats by their bit pattern, which is needed for -0.0: it equals 0.0 under ==, so an
// ordinary comparison would not notice a lost sign.
std::uint32_t bits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// Two parts of one panel each, hence four nodes per part: (1 + 1) * (1 + 1). The values range from
// 1.25e-30 to 3.0e30 and include a negative zero, to stretch the number fields. The second part
// reuses x and y of the first; only its type, flag and z differ, with all z below the still-water
// plane.
TvgModel edge_model() {
  TvgModel m;
  m.title = "edge";
  m.isym = 1;
  m.placement = {1.5f, -2.0f, 0.25f, 0.1f, -0.01f, 0.0f, true};
  TvgPart p;
  p.n1 = 1;
  p.n2 = 1;
  p.ktype = 3;
  p.flag = 0;
  p.x = {-0.0f, 1.25e-30f, 3.0e30f, 123456.7f};
  p.y = {0.0f, -1.5f, 2.0e-7f, 9.875f};
  p.z = {0.0f, 0.0f, 0.0f, 0.0f};
  m.parts.push_back(p);
  p.ktype = 2;
  p.flag = 1;
  p.z = {-1.0f, -2.0f, -3.0f, -4.0f};
  m.parts.push_back(p);
  return m;
}

// The wet file has 17 lines: six of header, then for each part one header line and four nodes,
// then the count of transom edges. So l[6] is the header of the first part and l[7] its first
// node.
TEST_F(MeshFiles, PanelModelRoundTripAndLayout) {
  const TvgModel m = edge_model();
  ASSERT_EQ(write_tvg(UNIT_TVG, "edge.tvg", m), 0);
  const std::vector<std::string> l = lines_of("edge.tvg");
  ASSERT_GE(l.size(), 9u);
  EXPECT_EQ(l[0], "Version 2.0");
  EXPECT_EQ(l[1], "edge");
  EXPECT_EQ(l[2], "  1   'o'");
  // Type 3 and flag 0 of the first part, next to each other in the part header.
  EXPECT_NE(l[6].find("  3   0"), std::string::npos);
  // a node record: 1X, then three E13.6 fields 3X apart (the trailing 3X writes nothing)
  EXPECT_EQ(l[7], " -0.000000E+00    0.000000E+00    0.000000E+00");
  EXPECT_EQ(l.back().find_first_not_of(' '), l.back().size() - 1);  // "   0": no transom edges
  TvgModel back;
  ASSERT_EQ(read_tvg_file(UNIT_TVG, "edge.tvg", back), 0);
  ASSERT_EQ(back.parts.size(), 2u);
  EXPECT_TRUE(back.wet);
  EXPECT_EQ(back.isym, 1);
  EXPECT_EQ(back.parts[1].ktype, 2);
  EXPECT_EQ(back.parts[1].flag, 1);
  EXPECT_TRUE(back.transom_edges.empty());
  EXPECT_TRUE(back.placement.ROTATE_FIRST);
  // the trim of -0.01 rad is written as about -0.5729578 degrees
  EXPECT_NEAR(back.placement.TRIM, -0.01f, 1e-7f);
  // seven significant digits: every node comes back within half a unit in the last place
  for (std::size_t k = 0; k < 4; ++k) {
    // The tolerance is relative: for 123456.7 it is about 0.06. For a node value of 0 it is 0, so
    // zeros must come back exactly.
    EXPECT_NEAR(back.parts[0].x[k], m.parts[0].x[k], std::fabs(m.parts[0].x[k]) * 5e-7f) << k;
    EXPECT_NEAR(back.parts[0].y[k], m.parts[0].y[k], std::fabs(m.parts[0].y[k]) * 5e-7f) << k;
  }
  // The value check above cannot tell -0.0 from 0.0; this one shows that the sign survives the
  // text form.
  EXPECT_EQ(bits(back.parts[0].x[0]), bits(-0.0f));
  // dry model: isym alone on its line, no transom list
  TvgModel dry = m;
  // The same model as a dry one has 16 lines: the six header lines and two parts of five lines,
  // with no count of transom edges after them.
  dry.wet = false;
  ASSERT_EQ(write_tvg(UNIT_TVG, "edge_dry.tvg", dry), 0);
  const std::vector<std::string> ld = lines_of("edge_dry.tvg");
  EXPECT_EQ(ld[2], "  1");
  EXPECT_EQ(ld.size(), 6u + 2 * 5);
}

TEST_F(MeshFiles, TruncatedPanelModelIsAnError) {
  const TvgModel m = edge_model();
  ASSERT_EQ(write_tvg(UNIT_TVG, "t.tvg", m), 0);
  const std::vector<std::string> l = lines_of("t.tvg");
  for (std::size_t keep : {3u, 5u, 9u, 12u}) {
    std::string text;
    for (std::size_t k = 0; k < keep; ++k) text += l[k] + "\n";
    write_text("short.tvg", text);
    TvgModel back;
    EXPECT_EQ(read_tvg_file(UNIT_TVG, "short.tvg", back), ST_READ) << keep << " lines";
  }
  TvgModel back;
  EXPECT_EQ(read_tvg_file(UNIT_TVG, "missing.tvg", back), ST_READ);
}

// The smallest model, one panel with four nodes and no symmetry, so that every line of the
// geometry file can be worked out by hand.
TEST_F(MeshFiles, GeometryFileLayout) {
  TvgModel m;
  m.isym = 0;
  TvgPart p;
  p.n1 = 1;
  p.n2 = 1;
  p.x = {0, 1, 0, 1};
  p.y = {0, 0, 1, 1};
  p.z = {0, 0, 0, 0};
  m.parts.push_back(p);
  ASSERT_EQ(write_tvg(UNIT_TVG, "one.tvg", m), 0);
  ASSERT_EQ(tvg2geo_mesh(UNIT_TVG, "one.tvg", UNIT_GEO, "one.geo"), 0);
  const std::vector<std::string> l = lines_of("one.geo");
  ASSERT_EQ(l.size(), 5u);
  // The header holds the counts of parts, nodes, panels and connectivity entries: one part, four
  // nodes, one panel and 4 * 1 entries. With isym 0 nothing is mirrored, so no count is doubled.
  EXPECT_EQ(l[0], "      1      4      1      4");
  EXPECT_EQ(l[2].size(), 6u * 13u);  // two nodes per line
  EXPECT_EQ(l[3], "  0.00000E+00  0.10000E+01  0.00000E+00  0.10000E+01  0.10000E+01  0.00000E+00");
  // The panel runs around its edge: node 2 at (1, 0), 1 at (0, 0), 3 at (0, 1) and 4 at (1, 1).
  // The minus sign on the last node marks the end of the panel.
  EXPECT_EQ(l[4], "      2      1      3     -4");
}

TEST_F(MeshFiles, OutputNames) {
  struct Case {
    std::string prefix, tvg, dry_geo;
  };
  const std::string long_prefix(210, 'p');
  // Trailing blanks are not part of the name, so a prefix of 200 blanks leaves just the extension.
  // A prefix of 210 characters is cut to 196 for both names: with ".tvg" that makes 200
  // characters, with "_dry.geo" 204.
  for (const Case& c : std::vector<Case>{{"run1", "run1.tvg", "run1_dry.geo"},
                                         {std::string(200, ' '), ".tvg", "_dry.geo"},
                                         {"run1" + std::string(196, ' '), "run1.tvg", "run1_dry.geo"},
                                         {long_prefix, std::string(196, 'p') + ".tvg", std::string(196, 'p') + "_dry.geo"}}) {
    const OutputNames n = output_names(c.prefix);
    EXPECT_EQ(n.tvg, c.tvg);
    EXPECT_EQ(n.dry_geo, c.dry_geo);
  }
}

TEST_F(MeshFiles, PatchDescriptionIsReadInTwoPasses) {
  // type codes over two lines, extra values on count lines, a patch without curves and a
  // curve without points
  write_text("p.pln",
             "title of the file that is longer than forty characters\n3\n1 -1\n2\n1 extra\n-5.0, 5.0\n"
             "patch one\n2\n2 9\n0 0 0\n0 1 1\n0\n"
             "patch two\n0\n"
             "patch three\n1\n3\n1 2 3\n4 5 6\n7 8 9 10\n");
  // The test opens the unit itself, since readgeom works on a unit that is already connected.
  ASSERT_EQ(fio::OPEN(UNIT_PLN, open_spec("p.pln", "OLD", "READ")), 0);
  PlnPatches pln;
  ASSERT_EQ(readgeom(UNIT_LIS, UNIT_PLN, pln), 0);
  (void)fio::CLOSE(UNIT_PLN);
  // The tables are sized by the largest counts found in the file: three patches and at most three
  // points on a curve. The extra values are dropped: "1 extra" is read as symmetry flag 1, "2 9"
  // as two points and the 10 after "7 8 9" is ignored.
  EXPECT_EQ(pln.npatch, 3);
  EXPECT_EQ(pln.maxpts, 3);
  EXPECT_EQ(pln.maxcurv2, 4);
  EXPECT_EQ(pln.isym, 1);
  EXPECT_EQ(pln.x_ap, -5.0f);
  EXPECT_EQ(pln.ptype(2), -1);
  EXPECT_EQ(pln.ptype(3), 2);
  EXPECT_EQ(pln.ncurves(1), 2);
  EXPECT_EQ(pln.npts(2, 1), 0);
  EXPECT_EQ(pln.ncurves(2), 0);
  // The indices are point, curve and patch: point 3 of curve 1 of patch 3 is "7 8 9 10", whose
  // third value is 9. Patch two has no curves, yet patch three still keeps its own number.
  EXPECT_EQ(pln.z(3, 1, 3), 9.0f);
  EXPECT_EQ(pln.y(2, 1, 1), 1.0f);

  // a file that ends early is an error with a message, not a crash
  write_text("short.pln", "t\n1\n1\n1\n0 1\npatch\n1\n3\n0 0 0\n");
  // The curve announces three points and the file holds one, so the read ends in the middle of a
  // curve. The same pln object is filled again after the good file.
  ASSERT_EQ(fio::OPEN(UNIT_PLN, open_spec("short.pln", "OLD", "READ")), 0);
  EXPECT_EQ(readgeom(UNIT_LIS, UNIT_PLN, pln), ST_READ);
  (void)fio::CLOSE(UNIT_PLN);
}

TEST_F(MeshFiles, PatchTablesWithoutStorageStopTheRun) {
  write_text("p.pln", "t\n1\n1\n1\n0 1\npatch\n1\n3\n0 0 0\n0 1 1\n0 1 2\n");
  ASSERT_EQ(fio::OPEN(UNIT_LIS, open_spec("lis", "REPLACE", "WRITE")), 0);
  ASSERT_EQ(fio::OPEN(UNIT_PLN, open_spec("p.pln", "OLD", "READ")), 0);
  // A limit of 2 values lets the table of point counts fail, which needs 3 for this file. The
  // listing unit is opened beforehand because that is where the message is looked for.
  mesh_data.alloc_limit = 2;
  PlnPatches pln;
  EXPECT_EQ(run_until_stop([&] { (void)readgeom(UNIT_LIS, UNIT_PLN, pln); }), 1);
  const std::string lis = read_text("lis");
  EXPECT_NE(lis.find(" ERROR: Unable to allocate arrays in readgeom\n Execution stopped"), std::string::npos) << lis;
  // the table that could not be had, named before
  EXPECT_NE(lis.find(" ERROR: Not enough storage for the point counts: 3 values of 4 bytes"), std::string::npos) << lis;
}

// get_defaults takes the name asked for, returns the name of the file it read in its second
// argument and 0 or 1 as status. The third argument names the extension file and is empty when
// there is none.
TEST_F(MeshFiles, DefaultsFile) {
  write_text("d.inp",
             "&DEFAULT_VALUES\n FILNAM='hull.pln', TRIM=10.0, NBX=20, 30,\n MINWK=-4, ROTATE_FIRST=T\n/\n");
  DefaultValues d;
  std::string out = "d";
  // tried as given, then with ".inp" appended; the answers then go back to the file read
  ASSERT_EQ(get_defaults("d", out, "", d), 0);
  EXPECT_EQ(out, "d.inp");
  // Text items are padded with blanks to 200 characters, so a comparison has to cut out the part
  // it needs.
  EXPECT_EQ(d.FILNAM.substr(0, 9), "hull.pln ");
  EXPECT_EQ(d.FILNAM.size(), 200u);
  // Angles are degrees in the file and radians in the structure: 10 degrees become about 0.1745.
  EXPECT_NEAR(d.TRIM, 10.0f / DEG, 1e-7f);
  // A list of values fills an array from its first element: "NBX=20, 30" sets elements 1 and 2 and
  // leaves the others alone.
  EXPECT_EQ(d.NBX(1), 20);
  EXPECT_EQ(d.NBX(2), 30);
  EXPECT_EQ(d.NBX(3), 40);  // the rest keep their defaults
  EXPECT_EQ(d.NBZ(250), 12);
  EXPECT_EQ(d.MINWK, -4);
  EXPECT_TRUE(d.ROTATE_FIRST);
  EXPECT_EQ(d.RAD, 5.0f);

  out = "nothing";
  // Neither "nothing" nor "nothing.inp" exists. The status is 1 and the structure is back at its
  // defaults, so NBX(1) is 40 and no longer the 20 of the file read before.
  EXPECT_EQ(get_defaults("nothing", out, "", d), 1);
  EXPECT_EQ(d.NBX(1), 40);

  // An item that the group does not know makes the whole file fail; it is not skipped.
  write_text("bad.inp", "&DEFAULT_VALUES\n NOSUCH=1\n/\n");
  EXPECT_EQ(get_defaults("bad.inp", out, "", d), 1);

  // the extension file's items are read after the file's own, and the file stays as it was
  const std::string before = read_text("d.inp");
  write_text("ext", " NBX=7\n MINREC=3\n");
  // The extension holds bare items without a group name or closing "/". Since they come last they
  // win: NBX(1) changes from 20 to 7, while NBX(2) keeps the 30 from the file itself.
  ASSERT_EQ(get_defaults("d.inp", out, "ext", d), 0);
  EXPECT_EQ(d.NBX(1), 7);
  EXPECT_EQ(d.NBX(2), 30);
  EXPECT_EQ(d.MINREC, 3);
  EXPECT_EQ(read_text("d.inp"), before);

  // a defaults file without its closing "/" cannot take the extension's lines: refused, and
  // both files are closed again
  write_text("open.inp", "&DEFAULT_VALUES\n NBX=3\n");
  EXPECT_EQ(get_defaults("open.inp", out, "ext", d), 1);
  EXPECT_FALSE(fio::unit_is_open(UNIT_EXT));
  EXPECT_FALSE(fio::unit_is_open(UNIT_DEFAULTS));
}

struct RunExpect {
  int status;
  bool success_line;
};

// Each example runs in its own subfolder with mesh_data reset, so the second run cannot pick up
// files or state of the first. "defaults" has to be completed to defaults.inp on the way.
TEST_F(MeshFiles, ExampleRunsWriteAllFiles) {
  for (const char* name : {"wigley", "hemisphere"}) {
    fs::create_directories(name);
    fs::current_path(name);
    copy_example(name);
    mesh_data = MeshData{};
    MeshKeys keys;
    keys.INPUT = "defaults";
    keys.MODE = "batch";
    ASSERT_EQ(run(keys), 0) << name << "\n" << read_text("kelvo_mesh.lis");
    const std::vector<std::string> lis = lines_of("kelvo_mesh.lis");
    ASSERT_FALSE(lis.empty());
    EXPECT_EQ(lis.back(), " FINISHED: SUCCESS");
    const std::string base(name);
    for (const std::string& f : {base + ".tvg", base + ".geo", base + "_dry.tvg", base + "_dry.geo"})
      EXPECT_TRUE(fs::exists(f)) << f;
    TvgModel wet, dry;
    ASSERT_EQ(read_tvg_file(UNIT_TVG, base + ".tvg", wet), 0);
    ASSERT_EQ(read_tvg_file(UNIT_TVG, base + "_dry.tvg", dry), 0);
    EXPECT_EQ(wet.title, base);
    EXPECT_EQ(dry.title, base + "_dry.tvg");
    // The wet model holds the free surface (type 3) first and then the hull of 40 by 12 panels;
    // the dry model has only the hull above the water, as it needs no free surface.
    ASSERT_EQ(wet.parts.size(), 2u);
    EXPECT_EQ(wet.parts[0].ktype, 3);
    EXPECT_EQ(wet.parts[1].n1, 40);
    EXPECT_EQ(wet.parts[1].n2, 12);
    EXPECT_EQ(dry.parts.size(), 1u);
    // placement: the midpoint of the perpendiculars at the draft
    EXPECT_EQ(wet.placement.DX, 0.0f);
    EXPECT_GT(wet.placement.DZ, 0.0f);
    // geometry file header: half model mirrored, four-node panels
    ASSERT_EQ(fio::OPEN(UNIT_GEO, open_spec(base + ".geo", "OLD", "READ")), 0);
    int ns = 0, nn = 0, np = 0, nl = 0;
    {
      fio::Reader h(UNIT_GEO, "(4I7)");
      h >> ns >> nn >> np >> nl;
      ASSERT_EQ(h.finish(), 0);
    }
    (void)fio::CLOSE(UNIT_GEO);
    const TvgPart& f = wet.parts[0];
    // Both parts are written with their mirror images, so two parts count as 4 and the other
    // counts double as well. The hull alone gives 2 * 40 * 12 = 960 panels and 2 * 41 * 13 = 1066
    // nodes. Nodes on the centre plane are not merged with their images.
    EXPECT_EQ(ns, 4);
    EXPECT_EQ(np, 2 * (f.n1 * f.n2 + 40 * 12));
    EXPECT_EQ(nn, 2 * ((f.n1 + 1) * (f.n2 + 1) + 41 * 13));
    EXPECT_EQ(nl, 4 * np);
    fs::current_path(dir_);
  }
}

TEST_F(MeshFiles, PanelModelReaderAcceptsTheExampleModels) {
  struct Case {
    const char* name;
    double half_volume;  // analytic displaced volume of the port half
  };
  const double pi = 3.14159265358979;
  // Half of the Wigley volume 4/9 * L * B * T with 100, 10 and 6.25 is about 1388.9. For the
  // hemisphere of radius 5, half of 2/3 * pi * r^3 is pi * 125 / 3, about 130.9.
  for (const Case& c : {Case{"wigley", 2.0 * 100.0 * 10.0 * 6.25 / 9.0}, Case{"hemisphere", pi * 125.0 / 3.0}}) {
    fs::create_directories(c.name);
    fs::current_path(c.name);
    copy_example(c.name);
    mesh_data = MeshData{};
    MeshKeys keys;
    keys.MODE = "BATCH";
    ASSERT_EQ(run(keys), 0) << c.name;
    TvgModel m;
    ASSERT_EQ(read_tvg_file(UNIT_TVG, std::string(c.name) + ".tvg", m), 0);
    panel_model::GridDims dims;
    for (const TvgPart& p : m.parts) {
      // The grid has to be sized before allocate_grid, and READ_TVG then fills it, so the sizes
      // are summed over the parts of the model read above. Nodes and panels are counted twice to
      // leave room for mirror images: the hull of 40 by 12 adds 1066 nodes, 42 * 14 = 588 grid
      // points and 960 panels.
      dims.maxn += 2 * (p.n1 + 1) * (p.n2 + 1);
      dims.ntot += (p.n1 + 2) * (p.n2 + 2);
      dims.npan += 2 * p.n1 * p.n2;
    }
    dims.maxsh = 2 * static_cast<int>(m.parts.size()) + 2;
    dims.isym = 1;
    panel_model::Grid g;
    panel_model::allocate_grid(g, dims);
    ASSERT_EQ(fio::OPEN(31, open_spec(std::string(c.name) + ".tvg", "OLD", "READ")), 0);
    panel_model::TvgResult r;
    panel_model::READ_TVG(g, 31, 1.0f, r);
    (void)fio::CLOSE(31);
    ASSERT_EQ(r.tvg_status, 0) << c.name;
    ASSERT_EQ(g.npatch, 2);
    EXPECT_EQ(g.KP(1), 3);
    EXPECT_EQ(g.KP(2), 2);
    EXPECT_EQ(g.isym, 1);
    // the reader's normals of the hull point into the hull: V = -sum y n_y dA over its panels
    double v = 0.0;
    int below = 0, panels = 0;
    // The panels of patch 2, the hull, follow those of patch 1, so they start at NP(1) + 1. Panels
    // whose indom is not 1 are skipped, which has to leave exactly the 40 * 12 panels of one side.
    for (int k = g.NP(1) + 1; k <= g.NP(1) + g.NP(2); ++k) {
      if (g.indom(k) != 1) continue;
      // By the divergence theorem the integral of y times the y component of the outward normal is
      // the enclosed volume; the minus sign accounts for normals that point inwards. The centre
      // plane (y = 0) and the waterplane (no y component in the normal) add nothing, so the hull
      // panels alone suffice.
      v -= g.xct(2, k) * g.nvec(2, k) * g.panel_moments(1, k);
      ++panels;
      if (g.xct(3, k) < 0.0f) ++below;
    }
    EXPECT_EQ(panels, 40 * 12) << c.name;
    EXPECT_EQ(below, panels) << c.name;
    // Flat panels only approximate the curved hull, hence the 1 % margin. A reversed normal
    // direction would give about -1 and fail.
    EXPECT_NEAR(v / c.half_volume, 1.0, 0.01) << c.name;
    fs::current_path(dir_);
  }
}

// A separate Fortran program reads the model by list-directed input and prints what it found,
// which checks the file against a reader that shares no code with read_tvg_file.
TEST_F(MeshFiles, FortranListDirectedReaderReadsTheWetModel) {
  copy_example("wigley");
  MeshKeys keys;
  keys.MODE = "BATCH";
  ASSERT_EQ(run(keys), 0);
  TvgModel m;
  ASSERT_EQ(read_tvg_file(UNIT_TVG, "wigley.tvg", m), 0);
  // the reader's report, one record per line
  const std::string command = std::string(MESH_TVG_READER_F) + " wigley.tvg > fortran.out 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << read_text("fortran.out");
  const std::vector<std::string> out = lines_of("fortran.out");
  // Five lines before the parts, one line for each part and the tail line, 8 in all for this
  // model. The part lines therefore start at out[5].
  ASSERT_EQ(out.size(), 5 + m.parts.size() + 1) << read_text("fortran.out");
  EXPECT_EQ(out[0], "version Version 2.0");
  EXPECT_EQ(out[1], "title wigley");
  EXPECT_EQ(out[2], "isym   1 o");  // the code between apostrophes is read as the character o
  EXPECT_EQ(out[3], "parts      2");
  for (std::size_t p = 0; p < m.parts.size(); ++p) {
    // the part header reads as four integers: n1, n2, type and flag
    int n1 = 0, n2 = 0, kt = 0, fl = 0;
    double sx = 0, sy = 0, sz = 0;
    // The first five characters are the label of the report line; what follows is read as
    // free-format numbers.
    fio::Reader r(std::string_view(out[5 + p]).substr(5), "*");
    r >> n1 >> n2 >> kt >> fl >> sx >> sy >> sz;
    ASSERT_EQ(r.finish(), 0) << out[5 + p];
    const TvgPart& part = m.parts[p];
    EXPECT_EQ(n1, part.n1);
    EXPECT_EQ(n2, part.n2);
    EXPECT_EQ(kt, part.ktype);
    EXPECT_EQ(fl, part.flag);
    // the same node values: sums in the same order agree to the last bit
    double ex = 0, ey = 0, ez = 0;
    for (std::size_t k = 0; k < part.x.size(); ++k) {
      // The sums are accumulated in double and in storage order, as floating-point addition
      // depends on the order. The exact comparison below also catches a node that was skipped,
      // misread or read in the wrong field.
      ex += part.x[k];
      ey += part.y[k];
      ez += part.z[k];
    }
    EXPECT_EQ(sx, ex);
    EXPECT_EQ(sy, ey);
    EXPECT_EQ(sz, ez);
  }
  // the last line "   0" reads as the count 0 of transom-edge records
  EXPECT_EQ(out.back(), "tail      0     0");
}

// MESH_MAIN without arguments takes its keys from services::arg_store. The store is global, so it
// is emptied before the keys are set and again right after the run, before any check can end the
// test.
TEST_F(MeshFiles, KeysComeFromTheArgumentStore) {
  copy_example("wigley");
  // the example's drafts left out: the baseline of the command line gives them
  write_text("nodrafts.inp", "&DEFAULT_VALUES\n FILNAM='wigley.pln', FILPRE='keyed'\n/\n");
  services::arg_store = {};
  (void)services::ParseCommandLine(
      "BENTRA_MESH",
      {"BENTRA_MESH", services::compose_start_string("BENTRA_MESH", "/INPUT=nodrafts /MODE=batch /BASELINE=6.25")});
  const int status = run_until_stop([] { MESH_MAIN(); });
  services::arg_store = {};
  ASSERT_EQ(status, 0) << read_text("kelvo_mesh.lis");
  TvgModel m;
  ASSERT_EQ(read_tvg_file(UNIT_TVG, "keyed.tvg", m), 0);
  // Without drafts in the defaults file the vertical translation is the baseline alone, 6.25.
  // FILPRE 'keyed' decides the names of the output files.
  EXPECT_FLOAT_EQ(m.placement.DZ, 6.25f);
  EXPECT_TRUE(fs::exists("keyed_dry.tvg"));
}

TEST_F(MeshFiles, ProgramEntryRunsTheExample) {
  // the way the program is started: process entry, start string, argument store, main routine
  copy_example("wigley");
  services::arg_store = {};
  // The first entry is the program name, as in a real process start, and the count of 3 passed
  // below includes it.
  const char* argv[] = {"kelvo_mesh", "/INPUT=defaults.inp", "/MODE=BATCH"};
  const int status = services::run_program("BENTRA_MESH", 3, const_cast<char**>(argv), [] { MESH_MAIN(); });
  services::arg_store = {};
  EXPECT_EQ(status, 0) << read_text("kelvo_mesh.lis");
  EXPECT_EQ(lines_of("kelvo_mesh.lis").back(), " FINISHED: SUCCESS");
  for (const char* f : {"wigley.tvg", "wigley.geo", "wigley_dry.tvg", "wigley_dry.geo"}) EXPECT_TRUE(fs::exists(f)) << f;
}

TEST_F(MeshFiles, HullBelowTheWaterlineHasNoDryFiles) {
  copy_example("wigley");
  // drafts beyond the deck (10.25 above the keel): the whole hull is wet
  write_text("deep.inp", "&DEFAULT_VALUES\n FILNAM='wigley.pln', FILPRE='deep',\n DRAFTA=20, DRAFTF=20\n/\n");
  MeshKeys keys;
  keys.INPUT = "deep.inp";
  keys.MODE = "BATCH";
  ASSERT_EQ(run(keys), 0) << read_text("kelvo_mesh.lis");
  EXPECT_TRUE(fs::exists("deep.tvg"));
  EXPECT_TRUE(fs::exists("deep.geo"));
  EXPECT_FALSE(fs::exists("deep_dry.tvg"));
  EXPECT_FALSE(fs::exists("deep_dry.geo"));
  TvgModel m;
  ASSERT_EQ(read_tvg_file(UNIT_TVG, "deep.tvg", m), 0);
  ASSERT_EQ(m.parts.size(), 2u);  // free surface and the wholly wet hull
  for (float z : m.parts[1].z) EXPECT_LT(z, 0.0f);
}

// Each case spoils one thing in an otherwise good input. It must end with status 1 and its own
// message on the listing, without the success line and without any model file left in the folder.
TEST_F(MeshFiles, FailedRunsEndWithAnErrorAndNonZeroStatus) {
  struct Case {
    const char* what;
    std::string defaults, pln, mode, message;
  };
  // A half model of one patch: perpendiculars at -1 and 1, two curves of three points and heights
  // from 0 to 3. Its size of 3 is the one in the placement messages, where a move of more than
  // 1000 * 3 = 3000 is refused, as with DZ=4000.
  const std::string good_pln = "t\n1\n1\n1\n-1 1\nside\n2\n3\n1 0 0\n1 1 1\n1 1 3\n3\n-1 0 0\n-1 1 1\n-1 1 3\n";
  const std::string defaults = "&DEFAULT_VALUES\n FILNAM='h.pln', FILPRE='h', DRAFTA=2, DRAFTF=2, NBX=4, NBZ=4\n/\n";
  // One patch more than the 250 the program takes. The file is complete in every other respect, so
  // only the count can be the reason for the refusal.
  std::string many = "t\n251\n";
  for (int p = 0; p < 251; ++p) many += "1 ";
  many += "\n1\n-1 1\n";
  for (int p = 0; p < 251; ++p) many += "patch\n0\n";
  // The changed item is placed after the good ones. When a group names an item twice the last
  // value holds, so "NBX=0" replaces the NBX=4 before it.
  auto with = [&](const std::string& items) {
    return "&DEFAULT_VALUES\n FILNAM='h.pln', FILPRE='h', DRAFTA=2, DRAFTF=2, NBX=4, NBZ=4,\n " + items + "\n/\n";
  };
  // Replaces the first occurrence only. The text in `from` must occur in good_pln, since replace
  // throws when find returns npos.
  auto pln_with = [&](const std::string& from, const std::string& to) {
    std::string t = good_pln;
    return t.replace(t.find(from), from.size(), to);
  };
  // Some expected numbers follow from the input: DRAFTA=1e30 with DRAFTF=2 gives the mean 5e+29 as
  // DZ, and drafts of -1 lift the keel from z = 0 to z = 1. Values appear as the program prints
  // them, for example "-1e+12".
  const std::vector<Case> cases = {
      {"defaults file missing", "", good_pln, "BATCH", "ERROR: Error reading defaults file"},
      // every real item finite, every count within its table, the lengths of the free surface
      // above 0 (HEEL in degrees as the file gives it)
      {"NBX 0", with("NBX=0"), good_pln, "BATCH", "ERROR: NBX(1) = 0 in DEFAULT_VALUES; it must be from 1 to 799"},
      {"NBX negative", with("NBX=-3"), good_pln, "BATCH", "ERROR: NBX(1) = -3 in DEFAULT_VALUES"},
      {"NBX beyond the point tables", with("NBX=800"), good_pln, "BATCH", "ERROR: NBX(1) = 800 in DEFAULT_VALUES"},
      {"NBZ 0", with("NBZ=0"), good_pln, "BATCH", "ERROR: NBZ(1) = 0 in DEFAULT_VALUES; it must be from 1 to 799"},
      {"NBX and NBZ 30000", with("NBX=30000, NBZ=30000"), good_pln, "BATCH", "ERROR: NBZ(1) = 30000 in DEFAULT_VALUES"},
      {"DRAFTA NaN", with("DRAFTA=NaN"), good_pln, "BATCH",
       "ERROR: DRAFTA = nan in DEFAULT_VALUES; it must be a finite number"},
      {"DRAFTF Inf", with("DRAFTF=Inf"), good_pln, "BATCH", "ERROR: DRAFTF = inf in DEFAULT_VALUES"},
      {"DRAFTA -Inf", with("DRAFTA=-Inf"), good_pln, "BATCH", "ERROR: DRAFTA = -inf in DEFAULT_VALUES"},
      {"HEEL NaN", with("HEEL=NaN"), good_pln, "BATCH", "ERROR: HEEL = nan in DEFAULT_VALUES"},
      {"BASELINE Inf", with("BASELINE=Inf"), good_pln, "BATCH", "ERROR: BASELINE = inf in DEFAULT_VALUES"},
      {"NBXRATIO NaN", with("NBXRATIO(3)=NaN"), good_pln, "BATCH", "ERROR: NBXRATIO(3) = nan in DEFAULT_VALUES"},
      {"RAD NaN", with("RAD=NaN"), good_pln, "BATCH", "ERROR: RAD = nan in DEFAULT_VALUES; it must be a finite number above 0"},
      {"RAD Inf", with("RAD=Inf"), good_pln, "BATCH", "ERROR: RAD = inf in DEFAULT_VALUES"},
      {"RAD negative", with("RAD=-1"), good_pln, "BATCH", "ERROR: RAD = -1 in DEFAULT_VALUES"},
      {"EXTEND NaN", with("EXTEND=NaN"), good_pln, "BATCH", "ERROR: EXTEND = nan in DEFAULT_VALUES"},
      {"EXTEND negative", with("EXTEND=-0.1"), good_pln, "BATCH",
       "ERROR: EXTEND = -0.1 in DEFAULT_VALUES; it must be a finite number, 0 or above"},
      {"EXTEND far below 0", with("EXTEND=-1e12"), good_pln, "BATCH", "ERROR: EXTEND = -1e+12 in DEFAULT_VALUES"},
      {"SCRAD 0", with("SCRAD=0"), good_pln, "BATCH", "ERROR: SCRAD = 0 in DEFAULT_VALUES"},
      {"C_DIST negative", with("C_DIST=-0.2"), good_pln, "BATCH", "ERROR: C_DIST = -0.2 in DEFAULT_VALUES"},
      {"MINWK beyond a wake block", with("MINWK=-800"), good_pln, "BATCH",
       "ERROR: MINWK = -800 in DEFAULT_VALUES; it must be from -799 to 799"},
      {"MINREC negative", with("MINREC=-1"), good_pln, "BATCH", "ERROR: MINREC = -1 in DEFAULT_VALUES"},
      {"NWL beyond a waterline", with("NWL=800"), good_pln, "BATCH", "ERROR: NWL = 800 in DEFAULT_VALUES"},
      {"JM1 negative", with("JM1=-1"), good_pln, "BATCH", "ERROR: JM1 = -1 in DEFAULT_VALUES"},
      {"FILPRE blank", with("FILPRE=' '"), good_pln, "BATCH", "ERROR: FILPRE = '' in DEFAULT_VALUES"},
      {"FILPRE a folder", with("FILPRE='out/'"), good_pln, "BATCH", "ERROR: FILPRE = 'out/' in DEFAULT_VALUES"},
      // an answer of the interactive mode is held to the same limits
      {"interactive draft NaN", with(""), good_pln, "INTER", "ERROR: DRAFTA = nan in DEFAULT_VALUES"},
      // the patch description
      {"symmetry flag 2", defaults, pln_with("t\n1\n1\n1\n", "t\n1\n1\n2\n"), "BATCH",
       "ERROR: isym = 2 in the pln-file h.pln; it must be 0"},
      {"point not a number", defaults, pln_with("1 1 1\n", "1 NaN 1\n"), "BATCH",
       "ERROR: Point 2 of curve 1 of patch 1 in the pln-file h.pln is (1, nan, 1)"},
      {"perpendicular not finite", defaults, pln_with("-1 1\n", "-1 Inf\n"), "BATCH",
       "ERROR: The perpendiculars x_ap = -1, x_fp = inf in the pln-file h.pln"},
      // a wet model without hull panels
      {"hull above the water", with("DRAFTA=-1, DRAFTF=-1"), good_pln, "BATCH",
       "No part of the hull lies below the still-water plane: its lowest point is at z = 1 after the placement"},
      {"draft beyond the hull's depth", with("DRAFTA=1e30"), good_pln, "BATCH",
       "ERROR: The placement moves the hull by DZ = 5e+29, more than 1000 times its size 3,"},
      {"translation beyond the hull's size", with("USE_TRANSLATION=T, DZ=4000"), good_pln, "BATCH",
       "ERROR: The placement moves the hull by DZ = 4000, more than 1000 times its size 3,"},
      {"whole wet hull deleted", with("MIN_ASPECT=0.9"), good_pln, "BATCH",
       "Mesh on wetted area of part no. 1 has been deleted: its largest panel aspect ratio"},
      {"pln-file missing", defaults, "", "BATCH", "ERROR: Pln-file not found"},
      {"equal perpendiculars", defaults, "t\n1\n1\n1\n1 1\nside\n0\n", "BATCH", "ERROR: The aft and fore"},
      {"too many patches", defaults, many, "BATCH", "ERROR: Too many patches"},
      {"full model without its starboard side", defaults,
       "t\n1\n1\n0\n-1 1\nside\n2\n3\n1 0 0\n1 1 1\n1 1 3\n3\n-1 0 0\n-1 1 1\n-1 1 3\n", "BATCH",
       "ERROR: The free surface of a full model needs the starboard waterline"},
      {"interactive, pln-file missing, input ended", defaults, "", "INTER", "ERROR: Pln-file not found"},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir_ / "case");
    fs::create_directories(dir_ / "case");
    fs::current_path(dir_ / "case");
    if (!c.defaults.empty()) write_text("defaults.inp", c.defaults);
    if (!c.pln.empty()) write_text("h.pln", c.pln);
    // In interactive mode two empty answers keep what is there and the third, NaN, reaches the
    // prompt for DRAFTA. The 20 empty lines after it keep the defaults for whatever is asked next.
    // In batch mode the file is empty.
    write_text("answers", c.mode == "INTER" ? "\n\nNaN\n" + std::string(20, '\n') : "");
    mesh_data = MeshData{};
    // Connecting the standard-input unit to a file lets the prompts read their answers from it
    // instead of waiting for a terminal.
    ASSERT_EQ(fio::OPEN(UNIT_STDIN, open_spec("answers", "OLD", "READ")), 0);
    MeshKeys keys;
    keys.MODE = c.mode;
    const int status = run(keys);
    const std::string lis = read_text("kelvo_mesh.lis");
    EXPECT_EQ(status, 1) << c.what << "\n" << lis;
    EXPECT_NE(lis.find(c.message), std::string::npos) << c.what << "\n" << lis;
    EXPECT_EQ(lis.find("FINISHED: SUCCESS"), std::string::npos) << c.what;
    // Output files written before the failure was found have to be gone too, so the whole folder
    // is searched by extension rather than by expected name.
    for (const auto& e : fs::directory_iterator("."))
      for (const char* ext : {".tvg", ".geo", ".FEM"}) EXPECT_NE(e.path().extension(), ext) << c.what << " " << e.path();
    fs::current_path(dir_);
  }
}

// The patch as pln-file text, x shifted by dx.
std::string pln_text(const testing::Patch& p, int isym, float x_ap, float x_fp, float dx) {
  // dx moves only the points of the curves; the two perpendiculars are written as given. The
  // caller passes both so that they fit together.
  std::string t = "generated\n1\n" + std::to_string(p.ptype) + "\n" + std::to_string(isym) + "\n" +
                  fio::fstr("(2G16.8)", x_ap, x_fp) + "\nport\n" + std::to_string(p.curves.size()) + "\n";
  for (const testing::Curve& c : p.curves) {
    t += std::to_string(c.size()) + "\n";
    for (const testing::Pt& q : c) t += fio::fstr("(3G16.8)", q.x + dx, q.y, q.z) + "\n";
  }
  return t;
}

TEST_F(MeshFiles, PlacementFromDraftsBaselineAndTranslation) {
  struct Case {
    const char* what;
    std::string items;
    bool key_given;
    float key;
    Placement expect;  // angles in radians
  };
  // The draft at the bow is 2.5 and at the stern 1.5, a difference of 1 over the 10 between the
  // perpendiculars, so the trim is atan(0.1), about 0.0997 rad, and positive for bow down.
  const float trim = std::atan(1.0f / 10.0f);
  // DX is 5, midway between the perpendiculars at 0 and 10, and DZ is the mean draft plus the
  // baseline: in "namelist baseline" 1 + 1 = 2. A baseline on the command line replaces the one of
  // the file and is not added to it, so "command line wins" gives 2, not 3. With USE_TRANSLATION
  // the three values are taken unchanged.
  const std::vector<Case> cases = {
      {"level drafts", "DRAFTA=2, DRAFTF=2", false, 0, {5, 0, 2, 0, 0, 0, false}},
      {"baseline alone", "", true, 2, {5, 0, 2, 0, 0, 0, false}},
      {"command line wins", "BASELINE=1", true, 2, {5, 0, 2, 0, 0, 0, false}},
      {"namelist baseline", "BASELINE=1, DRAFTA=1, DRAFTF=1", false, 0, {5, 0, 2, 0, 0, 0, false}},
      {"deeper at the bow: bow-down trim", "DRAFTA=1.5, DRAFTF=2.5", false, 0, {5, 0, 2, 0, trim, 0, false}},
      {"translation as given", "USE_TRANSLATION=T, DX=1, DY=0.5, DZ=3", false, 0, {1, 0.5f, 3, 0, 0, 0, false}},
      {"rotation first", "DRAFTA=2, DRAFTF=2, ROTATE_FIRST=T", false, 0, {5, 0, 2, 0, 0, 0, true}},
  };
  const std::string pln = pln_text(testing::wigley_patch(10.0f, 1.0f, 2.0f, 1.0f, 21, 7, 3), 1, 0.0f, 10.0f, 5.0f);
  for (const Case& c : cases) {
    fs::remove_all(dir_ / "case");
    fs::create_directories(dir_ / "case");
    fs::current_path(dir_ / "case");
    write_text("h.pln", pln);
    write_text("defaults.inp", "&DEFAULT_VALUES\n FILNAM='h.pln', FILPRE='h',\n NBX=20, NBZ=6,\n " + c.items + "\n/\n");
    mesh_data = MeshData{};
    MeshKeys keys;
    keys.MODE = "BATCH";
    // The flag tells a baseline that was given from one that was not; the number alone cannot,
    // because 0 is a valid baseline.
    keys.baseline_given = c.key_given;
    keys.BASELINE = c.key;
    ASSERT_EQ(run(keys), 0) << c.what << "\n" << read_text("kelvo_mesh.lis");
    TvgModel m;
    ASSERT_EQ(read_tvg_file(UNIT_TVG, "h.tvg", m), 0);
    EXPECT_NEAR(m.placement.DX, c.expect.DX, 1e-5f) << c.what;
    EXPECT_NEAR(m.placement.DY, c.expect.DY, 1e-5f) << c.what;
    EXPECT_NEAR(m.placement.DZ, c.expect.DZ, 1e-5f) << c.what;
    EXPECT_NEAR(m.placement.TRIM, c.expect.TRIM, 1e-6f) << c.what;
    EXPECT_EQ(m.placement.ROTATE_FIRST, c.expect.ROTATE_FIRST) << c.what;
    fs::current_path(dir_);
  }
}

// The patches as pln-file text.
std::string pln_text(const std::vector<testing::Patch>& patches, int isym, float x_ap, float x_fp) {
  // The variant for several patches: all type codes go on one line before the symmetry flag, and
  // the curves follow patch by patch. The points are written unshifted; `shifted` below moves a
  // patch where that is needed.
  std::string t = "generated\n" + std::to_string(patches.size()) + "\n";
  for (const testing::Patch& p : patches) t += std::to_string(p.ptype) + " ";
  t += "\n" + std::to_string(isym) + "\n" + fio::fstr("(2G16.8)", x_ap, x_fp) + "\n";
  for (const testing::Patch& p : patches) {
    t += "port\n" + std::to_string(p.curves.size()) + "\n";
    for (const testing::Curve& c : p.curves) {
      t += std::to_string(c.size()) + "\n";
      for (const testing::Pt& q : c) t += fio::fstr("(3G16.8)", q.x, q.y, q.z) + "\n";
    }
  }
  return t;
}

// The patch is taken by value, so the caller's patch keeps its points and the moved copy is
// returned.
testing::Patch shifted(testing::Patch p, float dy, float dz) {
  for (testing::Curve& c : p.curves)
    for (testing::Pt& q : c) {
      q.y += dy;
      q.z += dz;
    }
  return p;
}

TEST_F(MeshFiles, DeletedPartsAreReportedInPatchOrder) {
  // a long, shallow hull with 4 panels along it: its wet panels (and with a low freeboard its
  // dry panels too) are far too flat; beside it a Wigley hull whose panels are not
  const testing::Patch flat_tall = testing::wigley_patch(100.0f, 2.0f, 0.3f, 20.0f, 11, 5, 3);
  // Moved 30 sideways to stand clear of the Wigley hull, and 1.7 up so that its own draft of 0.3
  // ends at the common draft of 2.0: 0.3 + 1.7.
  const testing::Patch flat_low = shifted(testing::wigley_patch(100.0f, 2.0f, 0.3f, 0.3f, 11, 5, 3), 30.0f, 1.7f);
  const testing::Patch wigley = testing::wigley_patch(10.0f, 1.0f, 2.0f, 1.0f, 21, 7, 3);
  struct Case {
    const char* what;
    std::vector<testing::Patch> patches;
    float draft;
    std::string counts;
    int status;
    std::vector<std::string> lines;  // in this order on the listing
    std::size_t wet_parts, dry_parts;
  };
  // In the second case NBX and NBZ carry one value for each patch. The wet model keeps the free
  // surface and the Wigley hull, two parts, and the dry model the Wigley hull alone. In the first
  // case nothing of the hull is left under water, so the run fails and no model may remain.
  const std::vector<Case> cases = {
      // the only hull's wet part deleted: no panel model without a hull, the part named
      {"wet part of the only hull", {flat_tall}, 0.3f, "NBX=4, NBZ=12", 1,
       {" ERROR: The panel model h.tvg would hold no wet hull panel",
        " Mesh on wetted area of part no. 1 has been deleted: its largest panel aspect ratio"},
       0, 0},
      // both parts of the second patch deleted: both marks reported, wet before dry
      {"wet and dry part of the second patch", {wigley, flat_low}, 2.0f, "NBX=20, 4, NBZ=6, 12", 0,
       {" WARNING:\n Mesh on wetted area of part no.", "has been deleted", " WARNING:\n Mesh on dry area of part no.",
        "has been deleted", " FINISHED: SUCCESS"},
       2, 1},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir_ / "case");
    fs::create_directories(dir_ / "case");
    fs::current_path(dir_ / "case");
    write_text("h.pln", pln_text(c.patches, 1, -50.0f, 50.0f));
    write_text("defaults.inp", "&DEFAULT_VALUES\n FILNAM='h.pln', FILPRE='h',\n DRAFTA=" + std::to_string(c.draft) +
                                   ", DRAFTF=" + std::to_string(c.draft) + ",\n " + c.counts + "\n/\n");
    mesh_data = MeshData{};
    MeshKeys keys;
    keys.MODE = "BATCH";
    EXPECT_EQ(run(keys), c.status) << c.what << "\n" << read_text("kelvo_mesh.lis");
    const std::string lis = read_text("kelvo_mesh.lis");
    std::size_t at = 0;
    for (const std::string& l : c.lines) {
      // Each search starts behind the previous match. This checks the order, and it also makes the
      // repeated "has been deleted" count as two separate reports.
      at = lis.find(l, at);
      ASSERT_NE(at, std::string::npos) << c.what << ": " << l << "\n" << lis;
      at += l.size();
    }
    if (c.status == 0) {
      TvgModel wet, dry;
      ASSERT_EQ(read_tvg_file(UNIT_TVG, "h.tvg", wet), 0);
      ASSERT_EQ(read_tvg_file(UNIT_TVG, "h_dry.tvg", dry), 0);
      EXPECT_EQ(wet.parts.size(), c.wet_parts) << c.what;
      EXPECT_EQ(dry.parts.size(), c.dry_parts) << c.what;
      // The warning breaks the line after the part number, so this text would be there only if
      // part 1 had been reported.
      EXPECT_EQ(lis.find(" 1\n has been deleted"), std::string::npos) << c.what;  // the first patch is kept
    } else {
      EXPECT_FALSE(fs::exists("h.tvg")) << c.what;
      EXPECT_FALSE(fs::exists("h_dry.tvg")) << c.what;
    }
    fs::current_path(dir_);
  }
}

TEST_F(MeshFiles, DryModelWithoutStorageStopsTheRun) {
  copy_example("wigley");
  mesh_data = MeshData{};
  // Makes the allocation of the dry model fail, a step that comes after the wet files have been
  // written. That way the test also covers their removal.
  mesh_data.alloc_fail_step = "dry model";
  MeshKeys keys;
  keys.MODE = "BATCH";
  EXPECT_EQ(run(keys), 1);
  const std::string lis = read_text("kelvo_mesh.lis");
  EXPECT_NE(lis.find("ERROR: Not enough storage for the dry part of a patch"), std::string::npos) << lis;
  EXPECT_NE(lis.find("ERROR: Mesh generation failed"), std::string::npos) << lis;
  EXPECT_EQ(lis.find("FINISHED: SUCCESS"), std::string::npos);
  EXPECT_FALSE(fs::exists("wigley_dry.tvg"));
  EXPECT_FALSE(fs::exists("wigley.tvg"));  // written before the dry model failed, removed
  EXPECT_FALSE(fs::exists("wigley.geo"));
}

TEST_F(MeshFiles, PromptsTakeAnswersOrKeepDefaults) {
  // One line for each prompt below, in order: an integer, a word, an empty line, a real, a name
  // with leading blanks and an empty line. The last ask_int then finds the end of the file.
  write_text("answers", "12\nabc\n\n2.5\n  new.pln\n\n");
  ASSERT_EQ(fio::OPEN(UNIT_STDIN, open_spec("answers", "OLD", "READ")), 0);
  ASSERT_EQ(fio::OPEN(UNIT_LIS, open_spec("prompts", "REPLACE", "WRITE")), 0);
  EXPECT_EQ(ask_int(UNIT_STDIN, UNIT_LIS, 3), 12);
  EXPECT_EQ(ask_int(UNIT_STDIN, UNIT_LIS, 3), 3);  // not an integer
  EXPECT_EQ(ask_int(UNIT_STDIN, UNIT_LIS, 3), 3);  // empty line
  EXPECT_EQ(ask_real(UNIT_STDIN, UNIT_LIS, 1.0f), 2.5f);
  // 56 + 8 + 136 = 200 characters, the full length of a name, with the visible part longer than
  // the prompt shows.
  const std::string long_name = std::string(56, 'n') + "tail.pln" + std::string(136, ' ');
  std::string answer = ask_text(UNIT_STDIN, UNIT_LIS, long_name);
  EXPECT_EQ(answer.substr(0, 10), "  new.pln ");  // as typed, not left-adjusted
  EXPECT_EQ(answer.size(), 200u);
  EXPECT_EQ(ask_text(UNIT_STDIN, UNIT_LIS, long_name), long_name);  // empty answer keeps it whole
  bool at_end = false;
  // At the end of the input the default is kept and the flag is set, so a caller can tell this
  // from an empty answer.
  EXPECT_EQ(ask_int(UNIT_STDIN, UNIT_LIS, 7, &at_end), 7);
  EXPECT_TRUE(at_end);
  (void)fio::CLOSE(UNIT_LIS);
  const std::string shown = read_text("prompts");
  // Only the first 56 characters of the default are shown, with " ..." for the rest. The
  // shortening concerns the display alone: the empty answer above returned the whole name.
  EXPECT_NE(shown.find("/default=" + std::string(56, 'n') + " .../"), std::string::npos) << shown;
  EXPECT_NE(shown.find("/default=         3/ "), std::string::npos) << shown;
}

// Exit status of a command run through the shell.
int shell(const std::string& command) {
  const int rc = std::system(command.c_str());
  // -1 stands for a command that did not end by itself, for instance one killed by a signal. It
  // cannot be mistaken for an exit status, which is 0 to 255.
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// A file that cannot be written whole (here: the process's file-size limit, under which the
// listing stays) ends the run naming the file and the system's reason, on the listing and on
// stderr; the files the run wrote are removed, the files it did not reach are left alone.
TEST_F(MeshFiles, FullDiskNamesTheFileAndRemovesWhatTheRunWrote) {
  copy_example("wigley");
  // A file with a name the program would also write, but later than the one that fails. It must
  // survive, since this run never got to it.
  write_text("T7320.FEM", "older run\n");
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // Going over the file-size limit raises SIGXFSZ, which by default ends the process. When it is
  // ignored the write fails with EFBIG instead, and the program can report it.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
  // again afterwards.
  rlimit small = old;
  small.rlim_cur = 500 * 1024;  // the panel models, .geo files and T7301, T7302 fit, T7303 does not
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  MeshKeys keys;
  keys.MODE = "BATCH";
  ::testing::internal::CaptureStderr();
  const int status = run(keys);
  const std::string err = ::testing::internal::GetCapturedStderr();
  // The limit and the signal handler belong to the whole test process, so both are put back before
  // the first check that could end the test early.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(status, 1);
  const std::string lis = read_text("kelvo_mesh.lis");
  const std::string message = "ERROR: Cannot write the interface file T7303.FEM: ";
  EXPECT_NE(lis.find(message), std::string::npos) << lis;
  EXPECT_NE(lis.find(std::strerror(EFBIG)), std::string::npos) << lis;
  EXPECT_NE(err.find(message), std::string::npos) << err;
  EXPECT_NE(err.find("ERROR: Mesh generation failed"), std::string::npos) << err;
  // T7303.FEM, written only in part, has to go along with the files that were complete.
  for (const char* f : {"wigley.tvg", "wigley.geo", "wigley_dry.tvg", "wigley_dry.geo", "T7301.FEM", "T7302.FEM",
                        "T7303.FEM"})
    EXPECT_FALSE(fs::exists(f)) << f;
  EXPECT_EQ(read_text("T7320.FEM"), "older run\n");
  EXPECT_TRUE(fs::exists("defaults.inp"));
}

TEST_F(MeshFiles, ProgramOnAFullDiskSaysWhyOnStderr) {
  copy_example("wigley");
  // An ignored signal stays ignored across exec, so the program gets EFBIG as in the test above.
  // The shell counts the limit in blocks of 512 bytes by the POSIX rule: 1000 * 512 = 512000 = 500
  // * 1024. With exec the exit status is that of the program itself.
  const int rc = shell(std::string("trap '' XFSZ; ulimit -f 1000; exec \"") + KELVO_MESH_PROGRAM +
                       "\" /INPUT=defaults.inp /MODE=BATCH > out 2> err");
  EXPECT_EQ(rc, 1);
  const std::string err = read_text("err");
  EXPECT_NE(err.find("ERROR: Cannot write the interface file T7303.FEM: "), std::string::npos) << err;
  EXPECT_NE(err.find(std::strerror(EFBIG)), std::string::npos) << err;
  EXPECT_FALSE(fs::exists("wigley.tvg"));
  EXPECT_FALSE(fs::exists("T7303.FEM"));
}

// The storage of the patch tables and of the meshing is estimated from the counts and refused,
// with the counts and the sizes, before anything is allocated.
TEST_F(MeshFiles, StorageIsEstimatedFromTheCountsBeforeAllocating) {
  struct Case {
    const char* what;
    std::string pln;
    std::vector<std::string> lines;  // in this order on the listing
  };
  const std::string example_pln = read_text(fs::path(KELVO_SOURCE_DIR) / "examples" / "wigley" / "input" / "wigley.pln");
  // The first file ends right after its patch count and the second holds one of the announced
  // points, so the refusal must rest on the counts alone. The third is the real example with a
  // limit that is too small. It has to stay the last case, because its files are used again after
  // the loop.
  const std::vector<Case> cases = {
      {"patch types", "t\n2000000000\n",
       {" ERROR: The patch tables of 2000000000 patches; the run may use 15 MB",
        " ERROR: Unable to allocate arrays in readgeom\n Execution stopped"}},
      {"points of a curve", "t\n1\n1\n1\n-1 1\nside\n1\n2000000000\n1 0 0\n",
       {" ERROR: The patch tables of 1 patches of up to 1 curves of up to 2000000000 points need ",
        "; the run may use 15 MB",
        " ERROR: Unable to allocate arrays in readgeom"}},
      {"node grids", example_pln,
       {" ERROR: The mesh needs about ", " of storage for 1 patches of up to NBX = 40 by NBZ = 12 panels; the run may use 15 MB",
        " ERROR: Mesh generation failed, status"}},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir_ / "case");
    fs::create_directories(dir_ / "case");
    fs::current_path(dir_ / "case");
    write_text("h.pln", c.pln);
    write_text("defaults.inp",
               "&DEFAULT_VALUES\n FILNAM='h.pln', FILPRE='h', DRAFTA=6.25, DRAFTF=6.25, NBX=40, NBZ=12\n/\n");
    mesh_data = MeshData{};
    // In bytes; the messages show it as 15 MB.
    mesh_data.storage_limit = 15.0e6;  // less than the free-surface block alone
    MeshKeys keys;
    keys.MODE = "BATCH";
    EXPECT_EQ(run(keys), 1) << c.what;
    const std::string lis = read_text("kelvo_mesh.lis");
    std::size_t at = 0;
    for (const std::string& l : c.lines) {
      at = lis.find(l, at);
      ASSERT_NE(at, std::string::npos) << c.what << ": " << l << "\n" << lis;
    }
    EXPECT_FALSE(fs::exists("h.tvg")) << c.what;
    fs::current_path(dir_);
  }
  // the same counts with the storage they need are meshed
  fs::current_path(dir_ / "case");
  // The folder still holds the input of the last case, the example mesh. Raising the limit from 15
  // to 17 million bytes is the only change, which shows that the estimate does not refuse a mesh
  // that fits.
  mesh_data = MeshData{};
  mesh_data.storage_limit = 17.0e6;
  MeshKeys keys;
  keys.MODE = "BATCH";
  EXPECT_EQ(run(keys), 0) << read_text("kelvo_mesh.lis");
  fs::current_path(dir_);
}

#if !defined(__SANITIZE_ADDRESS__)
// Left out of builds with AddressSanitizer, which reserves a very large address range at the start
// and could not run under such a limit.
TEST_F(MeshFiles, ProgramUnderAnAddressSpaceLimitRefusesTooLargeAMesh) {
  // 250 patches of 799 by 799 panels need far more than 2 GB; the process may use 2 GB
  std::string pln = "t\n250\n";
  for (int p = 0; p < 250; ++p) pln += "1 ";
  pln += "\n1\n-1 1\n";
  for (int p = 0; p < 250; ++p) pln += "patch\n0\n";
  write_text("h.pln", pln);
  // "250*799" is the repeat form of namelist input: 799 for each of the 250 patches, the largest
  // counts allowed.
  write_text("defaults.inp", "&DEFAULT_VALUES\n FILNAM='h.pln', FILPRE='h', NBX=250*799, NBZ=250*799\n/\n");
  // ulimit -v counts in units of 1024 bytes, so 2000000 is 2.048e9 bytes, the 2.05 GB of the
  // message. The program has to find this limit by itself, as nothing on its command line gives
  // it.
  const int rc = shell(std::string("ulimit -v 2000000; exec \"") + KELVO_MESH_PROGRAM +
                       "\" /INPUT=defaults.inp /MODE=BATCH > out 2> err");
  EXPECT_EQ(rc, 1);
  const std::string err = read_text("err");
  EXPECT_NE(err.find("ERROR: The mesh needs about "), std::string::npos) << err;
  EXPECT_NE(err.find(" of storage for 250 patches of up to NBX = 799 by NBZ = 799 panels; the run may use 2.05 GB"),
            std::string::npos)
      << err;
  EXPECT_EQ(err.find("Not enough storage"), std::string::npos) << err;  // refused before allocating
}
#endif

TEST_F(MeshFiles, BaselineKeyThatIsNotANumberIsNamed) {
  copy_example("wigley");
  struct Case {
    const char* value;
    bool warned;
    float DZ;  // the example's drafts 6.25, with the key's baseline when it is taken
  };
  // A decimal comma and trailing letters both make the key unusable as a whole; no leading part
  // such as 0 or 0.5 is taken from it. The valid key adds to the drafts: 6.25 + 0.5 = 6.75.
  // Without a key there is nothing to warn about.
  for (const Case& c : {Case{"0,5", true, 6.25f}, Case{"0.5x", true, 6.25f}, Case{"0.5", false, 6.75f},
                        Case{nullptr, false, 6.25f}}) {
    // Emptied in every round, so that the last case, which has no /BASELINE, does not see the key
    // of the round before.
    services::arg_store = {};
    const std::string keys = std::string("/INPUT=defaults /MODE=batch") + (c.value ? std::string(" /BASELINE=") + c.value : "");
    (void)services::ParseCommandLine("BENTRA_MESH",
                                     {"BENTRA_MESH", services::compose_start_string("BENTRA_MESH", keys)});
    mesh_data = MeshData{};
    const int status = run_until_stop([] { MESH_MAIN(); });
    services::arg_store = {};
    const std::string lis = read_text("kelvo_mesh.lis");
    ASSERT_EQ(status, 0) << keys << "\n" << lis;
    // Works in both directions: the warning must be there for a bad value and absent for a good or
    // missing one.
    EXPECT_EQ(lis.find(" WARNING:") != std::string::npos, c.warned) << keys << "\n" << lis;
    if (c.warned) {
      const std::string warning = std::string(" WARNING:\n The argument /BASELINE=") + c.value +
                                  " is not a number; it is ignored and BASELINE is taken from the defaults file";
      EXPECT_NE(lis.find(warning), std::string::npos) << keys << "\n" << lis;
    }
    TvgModel m;
    ASSERT_EQ(read_tvg_file(UNIT_TVG, "wigley.tvg", m), 0);
    EXPECT_FLOAT_EQ(m.placement.DZ, c.DZ) << keys;
  }
}

// The built program on the Wigley example with one item changed: a refused run exits 1 with
// the reason on stderr and leaves no panel model.
TEST_F(MeshFiles, ProgramRefusesWhatCannotGiveAPanelModel) {
  copy_example("wigley");
  struct Case {
    std::string items, message;
  };
  const std::vector<Case> cases = {
      {"NBX=0", "ERROR: NBX(1) = 0 in DEFAULT_VALUES; it must be from 1 to 799"},
      {"NBZ=0", "ERROR: NBZ(1) = 0 in DEFAULT_VALUES"},
      {"DRAFTA=NaN", "ERROR: DRAFTA = nan in DEFAULT_VALUES"},
      {"HEEL=NaN", "ERROR: HEEL = nan in DEFAULT_VALUES"},
      {"RAD=-1", "ERROR: RAD = -1 in DEFAULT_VALUES"},
      {"EXTEND=-1e12", "ERROR: EXTEND = -1e+12 in DEFAULT_VALUES"},
      {"FILPRE=' '", "ERROR: FILPRE = '' in DEFAULT_VALUES"},
      {"DRAFTA=1e30", "ERROR: The placement moves the hull by DZ = "},
      {"DRAFTA=-5, DRAFTF=-5", "No part of the hull lies below the still-water plane"},
      {"MIN_ASPECT=0.9", "Mesh on wetted area of part no. 1 has been deleted: its largest panel aspect ratio"},
  };
  const std::string base = read_text("defaults.inp");
  for (const Case& c : cases) {
    std::string text = base;
    // The item goes in front of the last "/", which closes the group, and so comes after the items
    // of the example and overrides them.
    text.insert(text.rfind('/'), " " + c.items + "\n");
    write_text("changed.inp", text);
    const int rc = shell(std::string("\"") + KELVO_MESH_PROGRAM + "\" /INPUT=changed.inp /MODE=BATCH > out 2> err");
    EXPECT_EQ(rc, 1) << c.items;
    const std::string err = read_text("err");
    EXPECT_NE(err.find(c.message), std::string::npos) << c.items << "\n" << err;
    EXPECT_EQ(read_text("kelvo_mesh.lis").find("FINISHED: SUCCESS"), std::string::npos) << c.items;
    EXPECT_FALSE(fs::exists("wigley.tvg")) << c.items;
    // The name a blank FILPRE would lead to, as the blank prefix in OutputNames shows.
    EXPECT_FALSE(fs::exists(".tvg")) << c.items;
  }
}

TEST_F(MeshFiles, ProgramTakesItsSectionOfTheArgumentFile) {
  // the program entry passes the program's name, which selects its section of the argument file
  copy_example("wigley");
  write_text("sectioned.inp", "&DEFAULT_VALUES\n FILNAM='wigley.pln', FILPRE='sectioned', DRAFTA=6.25, DRAFTF=6.25\n/\n");
  // The section of the other program names defaults.inp, which would produce wigley.tvg. Finding
  // sectioned.tvg and no wigley.tvg shows that only the program's own section was used.
  write_text("args", "[KELVO_SETUP]\n/INPUT=defaults.inp\n[BENTRA_MESH]\n/INPUT=sectioned.inp\n/MODE=BATCH\n");
  // Standard input is /dev/null, so a run that wrongly fell into interactive mode would meet the
  // end of input instead of waiting for ever.
  EXPECT_EQ(shell(std::string("\"") + KELVO_MESH_PROGRAM + "\" /ARGFILE=args < /dev/null > out 2>&1"), 0)
      << read_text("out");
  EXPECT_TRUE(fs::exists("sectioned.tvg"));
  EXPECT_FALSE(fs::exists("wigley.tvg"));
}

// The transom-edge list of a wet model: a file that ends after its last part has none; a count
// or a record that is there but damaged is an error naming the file and the line.
TEST_F(MeshFiles, DamagedTransomTailIsAnErrorNamingTheLine) {
  TvgModel m = edge_model();
  m.transom_edges = {{6, 2, 4, 10, 11, 1, 1}, {7, 2, 4, 11, 12, 1, 1}};
  ASSERT_EQ(write_tvg(UNIT_TVG, "t.tvg", m), 0);
  const std::vector<std::string> l = lines_of("t.tvg");
  const std::size_t n = l.size(), count_line = n - 2;  // 1-based line of the count
  struct Case {
    const char* what;
    std::size_t keep;                // lines kept from the file
    std::vector<std::string> tail;   // lines added after them
    int status;
    std::size_t edges;
    std::string message;
  };
  const std::string at_count = "line " + std::to_string(count_line);
  const std::vector<Case> cases = {
      {"as written", n, {}, 0, 2, ""},
      {"no list after the last part", n - 3, {}, 0, 0, ""},
      {"count not a number", n - 3, {"two"}, ST_READ, 0, at_count},
      {"negative count", n - 3, {"  -2"}, ST_READ, 0, "Negative count of transom-edge records, -2, at " + at_count},
      {"fewer records than the count", n - 1, {}, ST_READ, 0, "bad.tvg"},
      {"record not integers", n - 1, {"   edge"}, ST_READ, 0, "line " + std::to_string(n)},
  };
  for (const Case& c : cases) {
    std::string text;
    for (std::size_t k = 0; k < c.keep; ++k) text += l[k] + "\n";
    for (const std::string& t : c.tail) text += t + "\n";
    write_text("bad.tvg", text);
    // The listing is replaced in each round, so a message found in it comes from this case. It is
    // closed before it is read.
    ASSERT_EQ(fio::OPEN(UNIT_LIS, open_spec("lis", "REPLACE", "WRITE")), 0);
    TvgModel back;
    EXPECT_EQ(read_tvg_file(UNIT_TVG, "bad.tvg", back), c.status) << c.what;
    (void)fio::CLOSE(UNIT_LIS);
    if (c.status == 0) {
      EXPECT_EQ(back.transom_edges.size(), c.edges) << c.what;
      continue;
    }
    const std::string lis = read_text("lis");
    EXPECT_NE(lis.find("bad.tvg"), std::string::npos) << c.what << "\n" << lis;
    EXPECT_NE(lis.find(c.message), std::string::npos) << c.what << "\n" << lis;
  }
}

TEST(MeshTitles, WetModelTitleFromTheFileName) {
  // Trailing blanks, the extension and a leading dot are dropped, while a folder in the name
  // stays. A name of just four characters gives an empty title, whether it is ".tvg" or "abcd".
  for (auto [name, title] : std::vector<std::pair<std::string, std::string>>{
           {"run1.tvg", "run1"}, {".hull.tvg", "hull"}, {"a.tvg", "a"}, {".tvg", ""}, {"abcd", ""},
           {"dir/run.tvg   ", "dir/run"}})
    EXPECT_EQ(detail::wet_title(name), title) << name;
}

}  // namespace
}  // namespace kelvo::mesh
