// The off-body point file of a real set-up run read back field by field: the shipped Wigley
// hull (port half, coarser mesh) meshed by kelvo_mesh and set up by kelvo_setup with three user
// points and the box control surface of the added-resistance option.
#include <cmath>
#include <fstream>
#include <regex>

#include "input/input_files.hpp"
#include "solver/core/tests/program_runner.hpp"
#include "solver/core/tests/arrays_fixture.hpp"

namespace kelvo::solver::test {
namespace {

namespace pm = kelvo::panel_model;

std::string read_text(const fs::path& f) {
  std::ifstream in(f);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The example's input with a mesh of 10 x 5 hull panels and the off-body items added.
void write_inputs() {
  const fs::path ex = fs::path(KELVO_SOURCE_DIR) / "examples" / "wigley" / "input";
  fs::copy_file(ex / "wigley.pln", "wigley.pln", fs::copy_options::overwrite_existing);
  std::string mesh = read_text(ex / "defaults.inp");
  mesh = std::regex_replace(mesh, std::regex("NBX = 40"), "NBX = 10");
  mesh = std::regex_replace(mesh, std::regex("NBZ = 12"), "NBZ = 5");
  pf::write_text("defaults.inp", mesh);
  std::string setup = read_text(ex / "setup.inp");
  setup = std::regex_replace(setup, std::regex("SPEEDX = 0.0"),
                             "SPEEDX = 0.0, INFWADD = 1, NOFFUDF = 3, XOFF = 0.0, 10.0, -30.0,\n"
                             " YOFF = 20.0, -15.0, 8.0, ZOFF = -13.75, 6.25, 5.75,\n"
                             " CSDIMFACTOR = 1.5, 1.8, 1.5, 1.2");
  pf::write_text("setup.inp", setup);
}

// The listing's count of a line "<text> : <n>".
int listed_count(const std::string& lis, const std::string& text) {
  const auto p = lis.find(text);
  if (p == std::string::npos) return -1;
  return std::stoi(lis.substr(lis.find(':', p) + 1));
}

TEST_F(ArraysTest, OffBodyPointFileOfTheSetupProgramIsReadFieldByField) {
  write_inputs();
  ASSERT_EQ(run_program(KELVO_MESH_PROGRAM, {"/INPUT=defaults.inp", "/MODE=BATCH"}), 0);
  ASSERT_EQ(run_program(KELVO_SETUP_PROGRAM, {"/INPUT=setup"}), 0) << read_text("setup.LIS");
  const std::string lis = read_text("setup.LIS");

  // the solver's dimensioning of the same model, then the panel model read in full
  SetArraydimArgs a;
  a.FILE_TVG = "wigley.tvg";
  ASSERT_FALSE(run(a).out.stopped);
  ASSERT_EQ(arrays.isym, 1);
  {
    input::OPEN_INPUT_FILES(6, 10, "wigley.tvg", "formatted");
    pm::TvgResult r;
    pm::READ_TVG(pm::grid, 10, 100.0f, r);
    ASSERT_EQ(r.tvg_status, pm::TVG_OK);
  }
  const int ntot = pm::grid.ntot;
  ASSERT_EQ(ntot, arrays.ntot);

  OffBodyArraysModule& ob = offbody_arrays;
  ob.jou_files_open = true;
  {
    fio::OpenSpec spec;
    spec.file = "wigley.jouxoff";
    spec.status = "OLD";
    spec.form = "UNFORMATTED";
    ASSERT_EQ(fio::OPEN(90, spec), 0);
  }
  const auto o = listing_capture::run([&](int l) { SET_ARRAYDIMOFF(l, 90, ntot, 1, 3); });
  ASSERT_FALSE(o.stopped) << o.text;
  const pm::JouxoffData& f = ob.file;
  const pm::OffBodyTables& t = f.tables;

  // counts: those of the set-up listing
  EXPECT_EQ(f.NOFFUDF, listed_count(lis, "No. of user specified points"));
  EXPECT_EQ(f.NOFF - f.NOFFUDF, listed_count(lis, "No. of offbody points in control surface"));
  EXPECT_EQ(f.NEV, listed_count(lis, "No. of points to evaluate potential"));
  EXPECT_EQ(f.NINT, listed_count(lis, "No. of points using interpolation"));
  EXPECT_EQ(f.cs_flag, 1);
  EXPECT_EQ(f.NCS1 + f.NCS2, f.NOFF - f.NOFFUDF);
  EXPECT_GT(f.NCS2, 0);
  EXPECT_EQ(ob.noff2, 2 * f.NOFF);
  EXPECT_EQ(ob.noff_asym, f.NEV);

  // the user points in the working frame: the panel model's shift (its waterline lies at z = 6.25
  // of the input frame) taken off, lengths / 100, y into the modelled half; the deep one is
  // evaluated directly at the first point of its block, the one on the free surface is not
  const double input_xyz[3][3] = {{0.0, 20.0, -13.75}, {10.0, 15.0, 6.25}, {-30.0, 8.0, 5.75}};
  const double shift[3] = {0.0, 0.0, 6.25};
  for (int i = 1; i <= 3; ++i)
    for (int c = 1; c <= 3; ++c)
      EXPECT_NEAR(t.off_xyz(c, i), (input_xyz[i - 1][c - 1] - shift[c - 1]) / 100.0, 1e-6) << i << ' ' << c;
  EXPECT_EQ(f.user_mirror(1), 0);
  EXPECT_EQ(f.user_mirror(2), 1);
  EXPECT_EQ(f.user_mirror(3), 0);
  EXPECT_EQ(t.off_type(1), 1);
  EXPECT_NE(t.off_type(2), 1);
  int of_type[4] = {0, 0, 0, 0};
  for (int i = 1; i <= f.NOFF; ++i) ++of_type[t.off_type(i)];
  EXPECT_GT(of_type[1], 0);
  EXPECT_GT(of_type[2], 0);
  EXPECT_GT(of_type[3], 0);
  for (int i = 1; i <= f.NOFF; ++i) {
    if (t.off_type(i) == 1) {
      for (int c = 1; c <= 3; ++c) EXPECT_EQ(t.fp_xyz(c, t.off_index(i)), t.off_xyz(c, i)) << i;
      continue;
    }
    // an interpolated point lies where its four collocation points and (u, v) put it
    const int e = t.off_elem(i);
    const float u = t.oel_uv(1, e), v = t.oel_uv(2, e);
    const float w[4] = {(1 - u) * (1 - v), u * (1 - v), u * v, (1 - u) * v};
    for (int c = 1; c <= 2; ++c) {
      float s = 0;
      for (int k = 1; k <= 4; ++k) s += w[k - 1] * pm::grid.xct(c, t.oel_nodes(k, e));
      EXPECT_NEAR(s, t.off_xyz(c, i), 2e-4f) << i << ' ' << c;
    }
    if (t.off_type(i) == 3)
      for (int k = 1; k <= 4; ++k) {
        const int sp = t.oel_sub(k, e);
        EXPECT_EQ(t.osub_node(sp), t.oel_nodes(k, e));
        // the two levels of the sub-point lie below the collocation point of its unknown
        EXPECT_EQ(t.fp_xyz(1, t.osub_index(sp)), pm::grid.xct(1, t.osub_node(sp)));
        EXPECT_LT(t.fp_xyz(3, t.osub_index(sp) + 7), t.fp_xyz(3, t.osub_index(sp)));
      }
  }
  // the control surface: panels with a positive area and a unit normal, waterline segments
  // with a positive length and a horizontal unit normal
  for (int i = 1; i <= f.NCS1; ++i) {
    EXPECT_GT(f.cs_panel_area(i), 0.0f) << i;
    const float n2 = f.cs_panel_normal(1, i) * f.cs_panel_normal(1, i) +
                     f.cs_panel_normal(2, i) * f.cs_panel_normal(2, i) +
                     f.cs_panel_normal(3, i) * f.cs_panel_normal(3, i);
    EXPECT_NEAR(n2, 1.0f, 1e-5f) << i;
  }
  for (int j = 1; j <= f.NCS2; ++j) {
    EXPECT_GT(f.cs_wl_length(j), 0.0f) << j;
    EXPECT_NEAR(f.cs_wl_normal(1, j) * f.cs_wl_normal(1, j) + f.cs_wl_normal(2, j) * f.cs_wl_normal(2, j), 1.0f,
                1e-5f)
        << j;
  }
  // written again, the tables give the same bytes as the set-up program's file
  {
    fio::OpenSpec spec;
    spec.file = "again.jouxoff";
    spec.status = "REPLACE";
    spec.form = "UNFORMATTED";
    ASSERT_EQ(fio::OPEN(91, spec), 0);
    ASSERT_EQ(pm::write_jouxoff(91, pm::jouxoff_source(f), true), 0);
    ASSERT_EQ(fio::CLOSE(91), 0);
  }
  EXPECT_EQ(read_text("again.jouxoff"), read_text("wigley.jouxoff"));
}

}  // namespace
}  // namespace kelvo::solver::test
