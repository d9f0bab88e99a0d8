// The run-data file and the dataset readers: solver input, panel-model header, ship-parameter
// file, the point lists and the selected pressure points.
#include <array>
#include <cstdio>
#include <map>

#include "fourier/tests/fourier_fixture.hpp"

namespace kelvo::fourier::test {
namespace {

// The panel grid of one patch: nu by nv panels, so (nu + 1) * (nv + 1) corner points. The
// wet-patch counts below follow flag: {2, 2, 2, 0} has the same ktype as {4, 3, 2, 1} and is not
// counted.
struct Patch {
  int nu, nv, ktype, flag;
};

// Writes the panel model in its version 2 layout: version, title, a symmetry line, patch count,
// six shifts, a logical flag, then the patches. The order is the format, so title, shifts and flag
// must each stay within one line. The shifts come back as dx, dy, dz, heel, trim and rotation.
void write_tvg_v2(const std::string& name, const std::string& title, const std::vector<Patch>& patches,
                  const std::string& shifts = "1.5 -0.25 6.0 2.0 -1.0 90.0", const std::string& flag = "T") {
  std::string t = "Version 2.0\n" + title + "\n  1   'o'\n " + std::to_string(patches.size()) + "\n " + shifts + "\n " +
                  flag + "\n";
  for (const Patch& p : patches) {
    t += std::to_string(p.nu) + " " + std::to_string(p.nv) + " " + std::to_string(p.ktype) + " " +
         std::to_string(p.flag) + "\n";
    // One line per corner point, not per panel: a 6 by 4 patch takes 7 * 5 = 35 lines. The next
    // patch header follows directly, so a wrong count here would shift all that comes after it.
    for (int k = 0; k < (p.nu + 1) * (p.nv + 1); ++k) t += " 1.0 2.0 3.0\n";
  }
  spit(name, t);
}

// A line with a value in columns 49-60.
std::string value_line(const std::string& label, const std::string& value) {
  std::string l = label;
  // The label is padded or cut to exactly 48 characters, and the value is right-aligned in the
  // next 12. A value longer than 12 characters is not cut and would run past column 60.
  l.resize(48, ' ');
  std::string v = value;
  if (v.size() < 12) v = std::string(12 - v.size(), ' ') + v;
  return l + v;
}

// A ship-parameter file for a panel model of npatch patches: the twelve values at their lines,
// then the two matrices of six rows.
void write_shippar(const std::string& name, int npatch, const std::map<int, std::string>& values,
                   const std::array<std::string, 6>& mass_rows, const std::array<std::string, 6>& rest_rows) {
  std::string t;
  for (int i = 1; i <= npatch + 40; ++i) {
    const auto it = values.find(i - npatch);
    t += (it == values.end() ? "  line " + std::to_string(i) : value_line("  value", it->second)) + "\n";
  }
  t += " MASS MATRIX\n\n";
  for (const std::string& r : mass_rows) t += r + "\n";
  t += " RESTORING MATRIX\n\n";
  for (const std::string& r : rest_rows) t += r + "\n";
  spit(name, t);
}

// Right-aligns each field in 12 columns, since the matrices are read by column and not by
// separators. A field longer than 12 characters would push the rest of its row out of place.
std::string row(const std::vector<std::string>& fields) {
  std::string r;
  for (std::string f : fields) {
    if (f.size() < 12) f = std::string(12 - f.size(), ' ') + f;
    r += f;
  }
  return r;
}

const std::map<int, std::string> kValues = {{12, "100.0"}, {14, "16.0"},  {16, "8000.5"}, {17, "1200.0"},
                                           {18, "-1.25"},  {19, "0.0"},   {20, "3.5"},    {23, "2100.0"},
                                           {27, "8.2E6"},  {29, "-1.5"},  {30, "0.01"},   {31, "7.0"}};
// The entries deliberately mix spellings: with and without an exponent, without a decimal point,
// and with no digit before the point. A fixed-format read treats these differently, which the
// matrix test relies on.
const std::array<std::string, 6> kMass = {
    row({"1.5", "1.500E+00", "2", "-0.25E+01", "0.0", "12345"}),
    row({"0.5E-3", "1.0", "2.0", "3.0", "4.0", "5.0"}),
    row({"1.0E+00", "2.0E+00", "3.0E+00", "4.0E+00", "5.0E+00", "6.0E+00"}),
    row({"-1.0", "-2.0", "-3.0", "-4.0", "-5.0", "-6.0"}),
    row({"7", "8", "9", "10", "11", "12"}),
    row({"0.1E+10", "0.2E-10", "3.25", "4.75E+02", ".5", "-.5E+1"})};
const std::array<std::string, 6> kRest = {
    row({"0", "0", "0", "0", "0", "0"}),     row({"0", "0", "0", "0", "0", "0"}),
    row({"0", "0", "2.5E+07", "0", "-1.0E+06", "0"}), row({"0", "0", "0", "3.0E+08", "0", "0"}),
    row({"0", "0", "-1.0E+06", "0", "9.0E+09", "0"}), row({"0", "0", "0", "0", "0", "0"})};

// The tests look at the global datasets_module, which rundata fills, so read_runs has to come
// before any check on it. Input files are written to the scratch folder first, because rundata
// opens them by the names given in the run data.
class Datasets : public InScratchDir {
 protected:
  void solver_input(const std::string& name, const std::string& items) {
    spit(name, "&KELVO_INP\n ALENGTH = 10.0, GRAV = 9.81, DENSITY = 1025.0, LOUTGLO = F,\n " + items + "\n/\n");
  }
  // rundata on the run-data text (open on the input unit); the stop status or -1.
  int read_runs(const std::string& runs) {
    spit("runs.txt", runs);
    return run_with_listing([] {
      fio::OpenSpec spec;
      spec.file = "runs.txt";
      spec.status = "OLD";
      ASSERT_EQ(fio::OPEN(INPUT_UNIT, spec), 0);
      // Starts at -1 so that a rundata which returns without setting it fails the check below.
      // That check is reached only on a normal return. The ASSERT above leaves just this lambda,
      // not the test that called read_runs.
      int status = -1;
      rundata(status);
      EXPECT_EQ(status, 0);
    });
  }
  std::vector<std::string> listing() {
    // The units are closed before the listing is read back, so that what was written is in the
    // file. Call this after read_runs.
    fio::close_all_units();
    return lines_of("listing.txt");
  }
};

TEST_F(Datasets, TwoDatasetsReadFieldByField) {
  write_tvg_v2("one.tvg", "First hull", {{6, 4, 3, 0}, {4, 3, 2, 1}, {5, 2, 2, 1}, {2, 2, 2, 0}});
  write_shippar("one.par", 4, kValues, kMass, kRest);
  solver_input("one.inp",
               "FILE_TVG = 'one.tvg', SHIPPAR = 'one.par', FILEFRC = 'one', FILEMOT = 'one_mot.dat', MODE = 3,\n"
               " SPEEDX = 2.5, XMTN = 1, YMTN = 2, ZMTN = 3, KFILTER = 4, ILIN = 0, IFORM = 1,\n"
               " NOMEGA = 2, PERIOD = 8.0, 10.0, BETA = 180.0, 180.0, AMPLTD = 1.0, 0.5, PHASE = 0.0, 90.0,\n"
               " NREL = 1, XREL = 45.0, YREL = 5.0, ZREL = 0.0, NWEL = 2, XWEL = 1, 2, YWEL = 3, 4, ZWEL = 0, 0,\n"
               " NLOAD1 = 2, XLOAD1 = 10.0, 0.0, 1.0, 20.0, 0.0, 2.0, NLOAD3 = 0,\n"
               " IRUD = 1, RUD_XR = -48.0, RUD_YR = 0.5, RUD_ZR = 2.0, SEA_DEPTH = 200.0, NPRESS = 0");
  // The older layout: no version line, the title first, and the patch count on one line with only
  // two shifts, 1.5 for dz and 0.5 for the trim. It has no logical flag, and dataset 2 is expected
  // to report false.
  std::string old = "Old hull title that is long\n 1\n 2 1.5 0.5\n";
  for (const Patch& p : std::vector<Patch>{{2, 2, 2, 1}, {3, 1, 3, 0}}) {
    old += std::to_string(p.nu) + " " + std::to_string(p.nv) + " " + std::to_string(p.ktype) + " " +
           std::to_string(p.flag) + "\n";
    for (int k = 0; k < (p.nu + 1) * (p.nv + 1); ++k) old += " 0 0 0\n";
  }
  spit("two.tvg", old);
  std::map<int, std::string> v2 = kValues;
  v2[14] = "20.0";
  write_shippar("two.par", 2, v2, kMass, kRest);
  solver_input("two.inp", "FILE_TVG = 'two.tvg', SHIPPAR = 'two.par', MODE = 0, NOMEGA = 0");
  // Two points, the second split over two records, so the reader must go on to the next line until
  // three coordinates are found. It is used because one.inp sets NPRESS = 0.
  spit("LOCALPRES.INP", "2\n 1.0 2.0 3.0\n 4.0 5.0\n 6.0\n");

  ASSERT_EQ(read_runs("one.inp\ntwo.inp\n"), -1);
  const DatasetsModule& m = datasets_module;
  ASSERT_EQ(m.NDATASETS, 2);
  const Dataset& a = m.datasets(1);
  EXPECT_EQ(a.title.substr(0, 11), "First hull ");
  EXPECT_EQ(a.tvg_isym, 1);
  EXPECT_EQ(a.tvg_code, "o");
  EXPECT_EQ(a.npatch, 4);
  EXPECT_EQ(a.tvg_dx, 1.5f);
  EXPECT_EQ(a.tvg_dy, -0.25f);
  EXPECT_EQ(a.tvg_dz, 6.0f);
  EXPECT_EQ(a.tvg_heel, 2.0f);
  EXPECT_EQ(a.tvg_trim, -1.0f);
  EXPECT_EQ(a.tvg_rotz, 90.0f);
  EXPECT_TRUE(a.tvg_flag);
  // Only the two patches with flag 1 count, and they are renumbered from 1: 4 * 3 = 12 panels and
  // 5 * 2 = 10.
  EXPECT_EQ(a.n_wet_patches, 2);
  EXPECT_EQ(a.wet_patch_panels(1), 12);
  EXPECT_EQ(a.wet_patch_panels(2), 10);
  EXPECT_EQ(a.run_kind, 1);
  EXPECT_EQ(a.MODE, 3);
  EXPECT_EQ(a.SPEEDX, 2.5f);
  EXPECT_EQ(a.ZMTN, 3.0f);
  EXPECT_EQ(a.KFILTER, 4);
  EXPECT_EQ(a.IFORM, 1);
  EXPECT_EQ(a.SEA_DEPTH, 200.0f);
  ASSERT_EQ(a.NOMEGA, 2);
  ASSERT_EQ(a.PERIOD.size(), 2u);
  EXPECT_EQ(a.PERIOD(2), 10.0f);
  EXPECT_EQ(a.BETA(1), 180.0f);
  EXPECT_EQ(a.AMPLTD(2), 0.5f);
  EXPECT_EQ(a.PHASE(2), 90.0f);
  EXPECT_EQ(a.omega.size(), 2u);
  EXPECT_EQ(a.NREL, 1);
  // Point arrays are indexed (coordinate, point), both from 1.
  EXPECT_EQ(a.rel_points(1, 1), 45.0f);
  EXPECT_EQ(a.rel_points(2, 1), 5.0f);
  EXPECT_EQ(a.NWEL, 2);
  EXPECT_EQ(a.wel_points(2, 2), 4.0f);
  EXPECT_EQ(a.NLOAD1, 2);
  // XLOAD1 holds three numbers per cut, one cut after the other: 10, 0, 1 and then 20, 0, 2. The
  // second cut is therefore column 2.
  EXPECT_EQ(a.cuts_x(1, 2), 20.0f);
  EXPECT_EQ(a.cuts_x(3, 2), 2.0f);
  EXPECT_EQ(a.cuts_z.size(), 3u);  // no cut: one zero column
  // One rudder point plus two points at half the beam to either side: the beam of 16 gives y = 8
  // and y = -8 in columns 2 and 3.
  EXPECT_EQ(a.npoint_forces, 3);
  EXPECT_EQ(a.pf_points(1, 1), -48.0f);
  EXPECT_EQ(a.pf_points(2, 2), 8.0f);
  EXPECT_EQ(a.pf_points(2, 3), -8.0f);
  // the ship particulars at their lines for four patches
  EXPECT_EQ(a.wllen, 100.0f);
  EXPECT_EQ(a.beam, 16.0f);
  EXPECT_EQ(a.displ, 8000.5f);
  EXPECT_EQ(a.warea, 1200.0f);
  EXPECT_EQ(a.xcb, -1.25f);
  EXPECT_EQ(a.zcb, 3.5f);
  EXPECT_EQ(a.sarea, 2100.0f);
  EXPECT_EQ(a.wght, 8.2e6f);
  EXPECT_EQ(a.xcg, -1.5f);
  EXPECT_EQ(a.ycg, 0.01f);
  EXPECT_EQ(a.zcg, 7.0f);
  EXPECT_EQ(a.nmat, 6);
  // the selected points of LOCALPRES.INP across records
  EXPECT_EQ(a.NPRESS, 2);
  EXPECT_EQ(a.press_points(3, 2), 6.0f);
  EXPECT_EQ(a.press_index(2), 2);
  EXPECT_EQ(trimmed_copy(a.FILEPRESS), "0");

  const Dataset& b = m.datasets(2);
  // Eleven characters of the title are kept, the length of "Version 2.0", and blanks fill the rest
  // up to 80.
  EXPECT_EQ(b.title, "Old hull ti" + std::string(69, ' '));
  EXPECT_EQ(b.npatch, 2);
  EXPECT_EQ(b.tvg_dz, 1.5f);
  EXPECT_EQ(b.tvg_trim, 0.5f);
  EXPECT_EQ(b.tvg_dx, 0.0f);  // the line ends after the trim
  EXPECT_FALSE(b.tvg_flag);
  EXPECT_EQ(b.n_wet_patches, 1);
  EXPECT_EQ(b.run_kind, 3);
  EXPECT_EQ(b.NOMEGA, 0);
  // Without wave components the array still holds one element, so its size must not be taken for
  // NOMEGA.
  EXPECT_EQ(b.PERIOD.size(), 1u);
  EXPECT_EQ(b.beam, 20.0f);  // looked for two lines earlier than in dataset 1
  // Without a rudder the half-beam points move up to columns 1 and 2, so column 2 is now the
  // negative side: -20 / 2 = -10.
  EXPECT_EQ(b.pf_points(2, 2), -10.0f);
}

TEST_F(Datasets, MatricesOfTheShipParameterFileReadAsTheFortranRuntimeReadsThem) {
  write_tvg_v2("one.tvg", "Hull", {{2, 2, 2, 1}, {2, 2, 3, 0}, {1, 1, 2, 1}});
  write_shippar("one.par", 3, kValues, kMass, kRest);
  solver_input("one.inp", "FILE_TVG = 'one.tvg', SHIPPAR = 'one.par', NPRESS = 0");
  ASSERT_EQ(read_runs("one.inp\n"), -1);
  const Dataset& d = datasets_module.datasets(1);
  // the first row written without and with an exponent
  EXPECT_EQ(d.mass_matrix(1, 1), 0.15f);
  EXPECT_EQ(d.mass_matrix(1, 2), 1.5f);
  EXPECT_FLOAT_EQ(d.mass_matrix(1, 3), 0.0002f);  // "2": three implied decimals, then the scale
  const std::string cmd = std::string(SHIPPAR_READ_F) + " one.par 3 > fortran.txt";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const auto f = lines_of("fortran.txt");
  ASSERT_EQ(f.size(), 72u);
  // The reference program prints 36 mass values and then 36 restoring values, with the first index
  // running fastest: k = 1 is mass (2, 1) and k = 36 is restoring (1, 1). The comparison is exact,
  // without a tolerance.
  for (int k = 0; k < 72; ++k) {
    const FArray<float, 2>& a = k < 36 ? d.mass_matrix : d.restoring_matrix;
    const int e = k % 36;
    const float ours = a(e % 6 + 1, e / 6 + 1);
    EXPECT_EQ(ours, std::stof(f[static_cast<std::size_t>(k)])) << "value " << k;
  }
}

TEST_F(Datasets, EveryLineTheCountSkipsIsSkippedWhenTheNamesAreRead) {
  for (const char* n : {"a.inp", "b.inp", "c.inp"}) solver_input(n, "FILE_TVG = '0', SHIPPAR = '0', NPRESS = 0");
  // The blank line and the indented name are passed over both in counting and in reading. No
  // skipped.inp exists, so a reader that took that line would stop, and one that only counted
  // differently would shift b.inp and c.inp.
  ASSERT_EQ(read_runs("a.inp\n\n  skipped.inp\nb.inp\nc.inp\n\n"), -1);
  const DatasetsModule& m = datasets_module;
  ASSERT_EQ(m.NDATASETS, 3);
  EXPECT_EQ(trimmed_copy(m.datasets(1).input_file), "a.inp");
  EXPECT_EQ(trimmed_copy(m.datasets(2).input_file), "b.inp");
  EXPECT_EQ(trimmed_copy(m.datasets(3).input_file), "c.inp");
  const auto lis = listing();
  // These messages say ERROR, yet the run went through: read_runs gave -1.
  EXPECT_TRUE(has_line(lis, " ERROR: tvg-file not found for dataset number:            3"));
  EXPECT_TRUE(has_line(lis, " WARNING: Pressures cannot be handled"));
  EXPECT_TRUE(has_line(lis, " ERROR: shippar-file not found for dataset number:            2"));
}

TEST_F(Datasets, AnEmptyRunDataFileGivesNoDataset) {
  ASSERT_EQ(read_runs(""), -1);
  EXPECT_EQ(datasets_module.NDATASETS, 0);
  EXPECT_EQ(datasets_module.datasets.size(), 0u);
}

TEST_F(Datasets, StopsWithTheirMessagesAndStatus) {
  struct Case {
    std::string name;
    std::string items;
    std::vector<std::pair<std::string, std::string>> files;
    int status;
    std::string message;
  };
  // A status of 0 here is still a stop, since a run that goes through gives -1. The first two
  // cases share one message: in the second, run.inp exists but hull_setup.inp does not.
  const std::vector<Case> cases = {
      {"input missing", "", {}, 1, " ERROR: Unable to open inp-file for dataset no.            1"},
      {"set-up input missing", "FILE_TVG = 'hull.tvg', NOFFUDF = 2", {}, 1,
       " ERROR: Unable to open inp-file for dataset no.            1"},
      {"off-body file missing", "FILE_TVG = 'hull.tvg', FILEMOT = 'run_mot.dat', NOFFUDF = 2",
       {{"hull_setup.inp", "&KELVO_INP FILEJOU = 'hull', NOFFUDF = 2, XOFF = 1, 2 /\n"}}, 0,
       "ERROR: The input file run_mot.off does not exist!!!"},
      {"selected points without a pressure file", "NPRESS = 2, XPRESS = 1, 2", {}, 0,
       " ERROR: Selected pressure panels are defined. However neither All panel pressure nor pres file is "
       "selected"},
      {"SWD wave", "IWAVE_MODEL = 9", {}, 0, " iwave_model =            9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty folder, because a file left by the case before could supply
    // the very input that this one needs to be missing.
    for (const auto& f : fs::directory_iterator(dir_)) fs::remove_all(f.path());
    // The choice hangs on the text of the case name, so renaming that case would create run.inp
    // and undo it.
    if (c.name != "input missing") solver_input("run.inp", c.items);
    for (const auto& [n, t] : c.files) spit(n, t);
    EXPECT_EQ(read_runs("run.inp\n"), c.status);
    EXPECT_TRUE(has_line(listing(), c.message)) << slurp("listing.txt");
  }
}

TEST_F(Datasets, OffBodyPointsFromTheSetUpInput) {
  solver_input("run.inp", "FILE_TVG = 'hull.tvg', FILEMOT = 'run_mot.dat', NOFFUDF = 1, INFWADD = 2, ILIN = 1, "
                          "SHIPPAR = '0', NPRESS = 0");
  spit("hull_setup.inp", "&KELVO_INP FILEJOU = 'hull', NOFFUDF = 2, XOFF = 1, 2, YOFF = 3, 4, ZOFF = -1, -2, INFWADD = 0 /\n");
  // An empty file is enough here: the points come from the set-up input, and this file only has to
  // exist.
  spit("run_mot.off", "");
  ASSERT_EQ(read_runs("run.inp\n"), -1);
  const Dataset& d = datasets_module.datasets(1);
  EXPECT_EQ(trimmed_copy(d.offbody_file), "run_mot.off");
  // The set-up input's count of 2 replaces the solver input's 1, the opposite of INFWADD below.
  ASSERT_EQ(d.NOFFUDF, 2);
  EXPECT_EQ(d.off_points(1, 2), 2.0f);
  EXPECT_EQ(d.off_points(3, 2), -2.0f);
  EXPECT_EQ(datasets_module.INFWADD, 2);  // the solver input's value wins
  const auto lis = listing();
  EXPECT_TRUE(has_line(lis, " Warning: Velocity and pressure is 0 when a nonlinear offbody point is dry."));
}

TEST_F(Datasets, SelectedPressureFileAgainstTheNumberOfPoints) {
  struct Case {
    std::string name;
    std::string second_line;  // empty: no file
    std::string filepr;
    int status;
    bool kept;
    bool warned;
  };
  // The second line must hold one integer more than there are points: " 7 1 2 3" fits NPRESS = 3.
  // Otherwise the file is dropped and FILEPRESS becomes "0". The run then goes on only if FILEPR
  // names an all-panel file; with "0" there too, it stops.
  const std::vector<Case> cases = {
      {"one more integer than points", " 7 1 2 3", "0", -1, true, false},
      {"two more", " 7 1 2 3 4", "all", -1, false, true},
      {"as many as points", " 7 1 2", "all", -1, false, true},
      {"as many, no all-panel file", " 7 1 2", "0", 0, false, true},
      {"no file", "", "all", -1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& f : fs::directory_iterator(dir_)) fs::remove_all(f.path());
    solver_input("run.inp", "NPRESS = 3, XPRESS = 1, 2, 3, FILEPRESS = 'sel.pres', FILEPR = '" + c.filepr +
                                "', SHIPPAR = '0'");
    if (!c.second_line.empty()) spit("sel.pres", "header\n" + c.second_line + "\n");
    ASSERT_EQ(read_runs("run.inp\n"), c.status);
    const auto lis = listing();
    // After a stop the dataset is not examined; only the listing is.
    if (c.status == -1) {
      const Dataset& d = datasets_module.datasets(1);
      EXPECT_EQ(trimmed_copy(d.FILEPRESS), c.kept ? "sel.pres" : "0");
      EXPECT_EQ(d.NPRESS, 3);
      EXPECT_EQ(d.press_points(1, 3), 3.0f);
    }
    EXPECT_EQ(has_line(lis, " WARNING: The input number from solve.inp will be applied."), c.warned);
    if (c.second_line.empty()) {
      EXPECT_TRUE(has_line(lis, " WARNING: No correct pres file was found, all the pressures will be used."));
      EXPECT_FALSE(fs::exists("sel.pres"));  // reading never creates the file
    }
  }
}

TEST_F(Datasets, NoSelectedPointsAndNoLocalPressureFile) {
  solver_input("run.inp", "NPRESS = 0, SHIPPAR = '0'");
  ASSERT_EQ(read_runs("run.inp\n"), -1);
  EXPECT_EQ(datasets_module.datasets(1).NPRESS, 0);
  // Closed here because input.log is read directly, without going through listing(). The note
  // about LOCALPRES.INP belongs in this log and must not show up in the listing.
  fio::close_all_units();
  const auto log = lines_of("input.log");
  EXPECT_TRUE(has_line(log, " Dataset number:            1"));
  EXPECT_TRUE(has_line(log, " WARNING: No correct file LOCALPRES.INP was found, all the pressures"));
  EXPECT_TRUE(has_line(log, " will be analyzed, if specified"));
  EXPECT_FALSE(has_line(listing(), " WARNING: No correct file LOCALPRES.INP was found, all the pressures"));
}

}  // namespace
}  // namespace kelvo::fourier::test
