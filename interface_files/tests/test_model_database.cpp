// Model files copied into the model database, each superelement's records saved under its
// hierarchy index and selected again by it; the errors of an unknown kind, a missing file and
// a missing load file.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "database/superelements.hpp"
#include "interface_files/model_database.hpp"
#include "interface_files/model_reading.hpp"
#include "model_db.hpp"
#include "platform/fio.hpp"

namespace kelvo::interface_files {
namespace {

constexpr int kFileUnit = 34;

struct NamedRecord {
  std::string name;
  testing::Record r;
};

class ModelDatabase : public testing::ModelDb {
 protected:
  void SetUp() override {
    ModelDb::SetUp();
    file_kinds = {};
    prefix = (dir / "model").string() + "/";
    std::filesystem::create_directories(dir / "model");
  }
  // Writes <name>.FEM formatted through the record layer, then selects the database again.
  void write_file(const std::string& name, const std::vector<NamedRecord>& recs) {
    fio::OpenSpec spec;
    spec.file = prefix + name + ".FEM";
    spec.status = "REPLACE";
    ASSERT_EQ(fio::OPEN(kFileUnit, spec), 0);
    int in = 0, outu = kFileUnit, st = 0;
    database::SRES73(in, "NONE", outu, "FORMATTED", 0, st);
    ASSERT_EQ(st, 0);
    for (NamedRecord r : recs) ASSERT_EQ(put(r.name, r.r), 0) << r.name;
    ASSERT_EQ(put("IEND", {0.0F, 0.0F, 0.0F, 0.0F}), 0);
    outu = -kFileUnit;
    database::SRES73(in, "NONE", outu, "FORMATTED", 0, st);
    ASSERT_EQ(fio::CLOSE(kFileUnit), 0);
    read_back();
  }
  // A level-1 superelement of `nodes` nodes whose x is the node number plus `x0`.
  static std::vector<NamedRecord> part(int number, int nodes, float x0) {
    std::vector<NamedRecord> r = {{"IDENT", testing::rec({1, static_cast<float>(number), 0})}};
    for (int k = 1; k <= nodes; ++k) {
      const float n = static_cast<float>(k);
      r.push_back({"GNODE", testing::rec({n, n, 6, 123456})});
      r.push_back({"GCOORD", testing::rec({n, x0 + n, 0, 0})});
    }
    return r;
  }
  static int count(const char* name) {
    int n = 0, nref = 0, st = 0;
    std::array<int, 3> nsize{};
    database::GNRC73(name, n, nsize, nref, st);
    return st == 0 ? n : -st;
  }
  static int select(int index) {
    int ref = index, st = 0;
    database::CSEL73(ref, st);
    return st;
  }
  static float x_of(int inode) {
    std::array<float, 5> w{};
    const std::array<int, 1> ref = {inode};
    int nw = 0, st = 0;
    database::GRES73("GCOORD", nw, ref, 1, w, 5, st);
    return st == 0 ? w[2] : -1.0F;
  }
  std::string prefix;
};

TEST_F(ModelDatabase, EachSuperelementIsSavedUnderItsIndex) {
  write_file("T1", part(1, 2, 100.0F));
  write_file("T7", part(7, 3, 700.0F));
  int st = 9;
  KTFREH(prefix, " ", 1, "FEM", "NONE", 1, kFileUnit, 0, st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(count("GNODE"), 2);
  KTFRET(prefix, 3, 7, "FEM", 1, kFileUnit, 0, st);
  ASSERT_EQ(st, 0);
  ASSERT_EQ(select(3), 0);
  EXPECT_EQ(count("GNODE"), 3);
  EXPECT_EQ(x_of(3), 703.0F);
  ASSERT_EQ(select(1), 0);
  EXPECT_EQ(count("GNODE"), 2);
  EXPECT_EQ(x_of(2), 102.0F);
  // the file's unit is given back
  EXPECT_FALSE(fio::unit_is_open(kFileUnit));
}

TEST_F(ModelDatabase, UnknownKindsAndMissingFiles) {
  write_file("T1", part(1, 1, 0.0F));
  struct Case {
    const char* what;
    int status;
    const char* line;  // a line of the listing, or "" for none of "Cannot read"
  };
  auto run = [&](const Case& c, auto call) {
    SCOPED_TRACE(c.what);
    (void)out->lines();
    int st = 9;
    call(st);
    EXPECT_EQ(st, c.status);
    const auto lines = out->lines();
    if (*c.line != '\0') {
      EXPECT_TRUE(testing::has_line_with(lines, c.line));
    } else {
      EXPECT_FALSE(testing::has_line_with(lines, "Cannot read"));
    }
  };
  run({"top of kind XYZ", -1, "KTFREH called with illegal FILTYP: XYZ"},
      [&](int& st) { KTFREH(prefix, " ", 1, "XYZ", "NONE", 1, kFileUnit, 0, st); });
  run({"superelement of kind XYZ", -1, "KTFRET called with illegal FILTYP: XYZ"},
      [&](int& st) { KTFRET(prefix, 2, 1, "XYZ", 1, kFileUnit, 0, st); });
  run({"missing model file", -1, "Cannot read "},
      [&](int& st) { KTFRET(prefix, 2, 9, "FEM", 1, kFileUnit, 0, st); });
  run({"missing load file, unreported", 1, ""},
      [&](int& st) { KTFIDN(prefix, 1, "FORMATTED", 1, kFileUnit, -1, st); });
  run({"missing load file, reported", 1, "L1.FEM"},
      [&](int& st) { KTFIDN(prefix, 1, "FORMATTED", 1, kFileUnit, 1, st); });
}

}  // namespace
}  // namespace kelvo::interface_files
