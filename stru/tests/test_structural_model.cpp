// The structural model database: a model of one superelement opened as MD-file 4 with the
// trace lines of the trace level, and a prefix that names no model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/dhs.hpp"
#include "database/dhs_system.hpp"
#include "database/records.hpp"
#include "database/toolkit.hpp"
#include "services/messag.hpp"
#include "database/tests/test_support.hpp"
#include "interface_files/geometry_access.hpp"
#include "platform/fio.hpp"
#include "stru/structural_model.hpp"
#include "stru/tests/db_library.hpp"

namespace kelvo::stru {
namespace {

using Lines = std::vector<std::string>;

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
        {"IEND", {5, 0, 0, 0, 0}}};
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

}  // namespace
}  // namespace kelvo::stru
