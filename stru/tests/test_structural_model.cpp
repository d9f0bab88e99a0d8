// The structural model database: a model of one superelement opened as MD-file 4 with the
// trace lines of the trace level, and a prefix that names no model.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <string>
#include <vector>

#include "database/dhs.hpp"
#include "database/dhs_system.hpp"
#include "database/file_layer.hpp"
#include "database/records.hpp"
#include "database/toolkit.hpp"
#include "services/messag.hpp"
#include "database/tests/test_support.hpp"
#include "interface_files/geometry_access.hpp"
#include "platform/fio.hpp"
#include "platform/tests/scratch_files.hpp"
#include "stru/hydro_results.hpp"
#include "stru/rigid_body_loads.hpp"
#include "stru/structural_model.hpp"
#include "stru/tests/load_file_support.hpp"
#include "stru/tests/db_library.hpp"

namespace kelvo::stru {
namespace {

using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

bool has(const Lines& lines, const std::string& part) {
  for (const std::string& l : lines)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

// The library started afresh with four database files (file 4 on unit 15) and the message
// module on the print unit.
class StructuralModelOpen : public database::testing::DhsTest {
 protected:
  void SetUp() override {
    DhsTest::SetUp();
    interface_files::geometry_model = {};
    structural_model = {};
    test::start_database_library({12, 13, 14, 15});
    prefix = (dir / "hull").string();
  }
  void TearDown() override {
    interface_files::geometry_model = {};
    test::clear_database_library();
    DhsTest::TearDown();
  }
  // <prefix>T1.FEM: superelement 1 at level 1 with two nodes.
  void write_model() {
    fio::OpenSpec spec;
    spec.file = prefix + "T1.FEM";
    spec.status = "REPLACE";
    ASSERT_EQ(fio::OPEN(MODEL_UNIT, spec), 0);
    int in = 0, out_unit = MODEL_UNIT, st = 0;
    database::SRES73(in, "NONE", out_unit, "FORMATTED", 0, st);
    ASSERT_EQ(st, 0);
    const std::vector<std::pair<std::string, std::vector<float>>> records = {
        {"IDENT", {5, 1, 1, 3, 0}},
        {"GNODE", {5, 11, 1, 6, 123456}}, {"GCOORD", {5, 1, 0, 0, 0}},
        {"GNODE", {5, 12, 2, 6, 123456}}, {"GCOORD", {5, 2, 1, 0, 0}},
        {"IEND", {0, 0, 0, 0}}};
    for (auto [name, words] : records) {
      int len = static_cast<int>(words.size());
      database::PRES73(name, len, words, len, st);
      ASSERT_EQ(st, 0) << name;
    }
    out_unit = -MODEL_UNIT;
    database::SRES73(in, "NONE", out_unit, "FORMATTED", 0, st);
    ASSERT_EQ(fio::CLOSE(MODEL_UNIT), 0);
    database::records = {};
  }
  std::string prefix;
};

TEST_F(StructuralModelOpen, AModelOfOneSuperelementWithTheTraceLinesOfItsLevel) {
  write_model();
  for (int trace : {0, 1}) {
    SCOPED_TRACE(trace);
    interface_files::geometry_model = {};
    structural_model.trace_level = trace;
    int status = -5;
    GM1472(prefix + "   ", 1, 1, status);
    EXPECT_EQ(status, 0);
    int nse = 0;
    interface_files::GEONUM(nse);
    EXPECT_EQ(nse, 1);
    EXPECT_EQ(interface_files::geometry_model.db_file, MODEL_DATABASE);
    const Lines lines = out->lines();
    EXPECT_EQ(has(lines, "ENTERING SUBROUTINE GM1472"), trace > 0);
    EXPECT_EQ(has(lines, "LEAVING SUBROUTINE GM1472"), trace > 0);
    EXPECT_FALSE(has(lines, "ERROR FROM OPENING KTN MODEL DATABASES"));
  }
}

TEST_F(StructuralModelOpen, APrefixThatNamesNoModel) {
  structural_model.trace_level = 1;
  int status = 0;
  GM1472(prefix, 1, 1, status);
  EXPECT_NE(status, 0);
  const Lines lines = out->lines();
  EXPECT_TRUE(has(lines, "ENTERING SUBROUTINE GM1472"));
  EXPECT_TRUE(has(lines, "ERROR FROM OPENING KTN MODEL DATABASES"));
  EXPECT_FALSE(has(lines, "LEAVING SUBROUTINE GM1472"));
}


// The program's own start of the database library: the toolkit with the eight MD-files (file 4,
// on its own unit, opened by the start itself), the others open as scratch; file 1 opens again
// as a new database and the model replaces file 4.
TEST_F(StructuralModelOpen, TheDatabaseSetUpOpensTheScratchFilesAndLeavesTheModelFile) {
  test::clear_database_library();
  database::reset_dhs();
  int nstars = 5, mstaru = 5;
  services::MESSAG(61, nstars, mstaru);
  save_load_common.print_unit = -3;
  int status = -7;
  STRU_DB_SETUP(status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(database::dhs.NMDF, 8);
  EXPECT_EQ(database::toolkit.md_value, (std::vector<int>{12, 13, 14, 15, 16, 17, 18, 19}));
  for (int f = 1; f <= 8; ++f) {
    SCOPED_TRACE(f);
    EXPECT_NE(database::W(19 * f + database::CB_KMAX), 0) << "open";
  }
  const SaveLoadCommon& c = save_load_common;
  EXPECT_EQ((std::vector<int>{c.print_unit, c.limits[0], c.limits[1], c.units[0], c.units[1], c.first_file}),
            (std::vector<int>{6, 100000, 20000, 11, 19, 99991}));

  std::string open_status = "NEW";
  database::OPEN73(1, (dir / "TMP").string(), "P1", ".KTN", open_status);
  EXPECT_NE(open_status, "ERROR");
  write_model();
  GM1472(prefix, 1, 1, status);
  EXPECT_EQ(status, 0) << "the model opens as file 4";
}

// After the program's start of the library its message lines, the file layer's included, reach
// the listing (unit 6) through PRINT_LINE, also when the print unit is another one.
TEST_F(StructuralModelOpen, DatabaseMessagesReachTheListingWhateverThePrintUnit) {
  test::clear_database_library();
  database::reset_dhs();
  int nstars = 5, mstaru = 5;
  services::MESSAG(61, nstars, mstaru);
  int status = -7;
  STRU_DB_SETUP(status);
  ASSERT_EQ(status, 0);
  const std::string listing = (dir / "listing.lis").string(), other = (dir / "print_unit.lis").string();
  fio::OpenSpec spec;
  spec.status = "REPLACE";
  spec.file = listing;
  ASSERT_EQ(fio::OPEN(6, spec), 0);
  spec.file = other;
  ASSERT_EQ(fio::OPEN(47, spec), 0);
  database::dhs.IW = 47;
  database::dhs_error_report("KTFTST", -5);
  std::string line = "     a line of the file layer" + std::string(140, 'x');
  database::IMSG00(line, static_cast<int>(line.size()));
  EXPECT_EQ(line, std::string(line.size(), ' '));
  ASSERT_EQ(fio::CLOSE(6), 0);
  ASSERT_EQ(fio::CLOSE(47), 0);
  const Lines printed = fio::test_support::lines_of(listing);
  EXPECT_TRUE(has(printed, " *** ERROR RETURN FROM KTFTST")) << printed.size();
  EXPECT_TRUE(has(printed, " ** WARNING ** From print routine. "));
  EXPECT_TRUE(has(printed, "     a line of the file layer"));
  EXPECT_TRUE(fio::test_support::lines_of(other).empty());
}


// Rigid-body records of frequency-domain results on the model's one occurrence (no turn, no
// arm): a = -we^2 u with we = w + k U cos(beta), k = w^2 / g in deep water; the wavelength 0
// gives neither a record nor a load case.
TEST_F(StructuralModelOpen, RigidBodyAccelerationsOfFrequencyDomainResults) {
  write_model();
  int status = 0;
  GM1472(prefix, 1, 1, status);
  ASSERT_EQ(status, 0);
  struct Case {
    const char* what;
    float froude, beta;
  };
  for (const Case& c : {Case{"U = 0", 0.0F, 0.0F}, Case{"forward speed, heading 0.3", 0.2F, 0.3F}}) {
    SCOPED_TRACE(c.what);
    hydro_results = {};
    HydroResults& h = hydro_results;
    h.g = 9.81F;
    h.L = 100.0F;
    h.depth = -1.0F;
    h.nheading = 1;
    h.nfreq = 2;
    h.nsets = 2;
    h.heading = FArray<float, 1>(Bounds(1, 1));
    h.heading(1) = c.beta;
    h.omega = FArray<float, 1>(Bounds(1, 2));
    h.wave_length = FArray<float, 1>(Bounds(1, 2));
    h.omega(1) = 0.0F;
    h.wave_length(1) = 0.0F;
    h.omega(2) = 0.8F;
    h.wave_length(2) = 96.3F;
    h.set_heading = FArray<int, 1>(Bounds(1, 2));
    h.set_freq = FArray<int, 1>(Bounds(1, 2));
    h.motion = FArray<std::complex<float>, 2>(Bounds(1, 6), Bounds(1, 2));
    for (int set = 1; set <= 2; ++set) {
      h.set_heading(set) = 1;
      h.set_freq(set) = set;
      for (int i = 1; i <= 6; ++i) h.motion(i, set) = {0.1F * i, -0.05F * i};
    }
    const fs::path file = dir / "rigid.fem";
    ASSERT_TRUE(testing::open_new(45, file));
    LoadFile lf{45, true, 0};
    RigidBodyCall call;
    call.froude = c.froude;
    call.gravity = false;
    call.file = &lf;
    int st = -1;
    RIGID_BODY_LOADS_FD(call, st);
    EXPECT_EQ(st, 0);
    ASSERT_EQ(fio::CLOSE(45), 0);
    const std::vector<testing::FemRecord> recs = testing::fem_records(file);
    ASSERT_EQ(recs.size(), 2U) << "BRIGAC and WDRESREF of the one wavelength";
    EXPECT_EQ(recs[0].name, "BRIGAC");
    EXPECT_EQ(recs[1].name, "WDRESREF");
    const std::vector<double>& b = recs[0].values;
    EXPECT_EQ(b[0], 1.0) << "load case 1";
    const double w = 0.8, k = w * w / 9.81, U = c.froude * std::sqrt(9.81 * 100.0);
    const double we = w + k * U * std::cos(static_cast<double>(c.beta));
    for (int i = 1; i <= 6; ++i) {
      EXPECT_NEAR(b[7 + i], -we * we * 0.1 * i, 1e-5) << "real part " << i;
      EXPECT_NEAR(b[13 + i], -we * we * -0.05 * i, 1e-5) << "imaginary part " << i;
    }
    EXPECT_NEAR(recs[1].values[15], we, 1e-5) << "the encounter frequency of the result reference";
  }
  hydro_results = {};
}

}  // namespace
}  // namespace kelvo::stru
