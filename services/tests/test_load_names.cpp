// Load-file names with their limit message, and the table of routines bound by name with the
// numbered version routines found by the version query.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/fio.hpp"
#include "platform/tests/scratch_root.hpp"
#include "services/load_names.hpp"

namespace kelvo::services {
namespace {

// Unit 6 on a file of the test's folder; listing() closes it and returns its lines.
class LoadFileNames : public testing::Test {
 protected:
  void SetUp() override {
    file_ = (kelvo::fio::test_support::work_root() / "load_names.lis").string();
    fio::OpenSpec spec;
    spec.file = file_;
    spec.status = "REPLACE";
    ASSERT_EQ(fio::OPEN(6, spec), 0);
  }
  void TearDown() override { (void)fio::CLOSE(6); }
  std::vector<std::string> listing() {
    (void)fio::CLOSE(6);
    std::ifstream in(file_);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  std::string file_;
};

TEST_F(LoadFileNames, NamesCarryThePrefixAndTheDigitsBlankPadded) {
  struct Case {
    char prefix;
    int number;
    const char* name;
  };
  const Case cases[] = {{'L', 1, "L1      "}, {'L', 12, "L12     "}, {'L', 9999999, "L9999999"},
                        {'S', 305, "S305    "}, {'L', -42, "L-42    "}, {'L', 0, "L0      "}};
  for (const Case& c : cases) {
    std::string name = "previous";
    int ierr = 7;   // a previous failure stays reported
    FILNUM(c.prefix, c.number, name, ierr);
    EXPECT_EQ(name, c.name) << c.number;
    EXPECT_EQ(ierr, 7) << c.number;
  }
  EXPECT_TRUE(listing().empty());
}

TEST_F(LoadFileNames, ANumberAboveTheLimitGivesABlankNameAndTwoLines) {
  std::string name = "L5      ";
  int ierr = 0;
  FILNUM('L', 10000000, name, ierr);
  EXPECT_EQ(ierr, -1);
  EXPECT_EQ(name, std::string(8, ' '));
  const std::vector<std::string> lines = listing();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], " *** ERROR *** INTEGER PART OF FILENAME =    10000000");
  EXPECT_EQ(lines[1], "               MUST BE SMALLER THAN      " "     9999999");
}

TEST(RoutineTable, VersionRoutinesAreNumberedFromZeroAndFoundByTheQuery) {
  routine_table = {};
  for (int n = 0; n <= 10; ++n) {
    GETVRS_REGISTER([n](std::string& program, std::string& title, std::string& version, std::string& spare1,
                        std::string& spare2, std::string& release) {
      program = std::string("PROG").append(std::to_string(n));
      title = "TITLE";
      version = std::string("V").append(std::to_string(n));
      spare1 = "ONE";
      spare2 = "TWO";
      release = "01-JAN-2027";
    });
  }
  EXPECT_EQ(routine_table.versions_registered, 11);
  const auto query = [](const char* name, const char* item) {
    std::string value;   // an empty field takes the whole result
    GETVRS(name, item, value);
    return value;
  };
  EXPECT_EQ(query("VERSION_0", "P"), "PROG0");
  EXPECT_EQ(query("VERSION_10", "version"), "V10");
  EXPECT_EQ(query("version_1", "D"), "01-JAN-2027");   // letter case of the name does not matter
  EXPECT_EQ(query("VERSION_3  ", "s"), "TITLE");
  EXPECT_EQ(query("VERSION_3", "I"), "ONE");
  EXPECT_EQ(query("VERSION_3", "R"), "TWO");
  std::string field(10, '#');
  GETVRS("VERSION_2", "V", field);
  EXPECT_EQ(field, "V2        ");
  GETVRS("VERSION_2", "X", field);
  EXPECT_EQ(field, std::string(10, ' '));
  GETVRS("VERSION_11", "V", field);
  EXPECT_EQ(field, std::string(10, ' '));
}

TEST(RoutineTable, BlankNamesAreRefusedAndARepeatedNameTakesTheNewRoutine) {
  routine_table = {};
  int status = -5;
  REGISTER_ROUTINE(BoundRoutine(std::function<void()>([] {})), "   ", status);
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(routine_table.entries.empty());
  int calls = 0;
  REGISTER_ROUTINE(BoundRoutine(std::function<void()>([&] { calls += 1; })), "AppMain", status);
  EXPECT_EQ(status, 0);
  REGISTER_ROUTINE(BoundRoutine(std::function<void()>([&] { calls += 10; })), "APPMAIN ", status);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(routine_table.entries.size(), 1u);
  const BoundRoutine* main = find_routine("appmain");
  ASSERT_NE(main, nullptr);
  std::get<std::function<void()>>(*main)();
  EXPECT_EQ(calls, 10);
  // A main routine is no version routine: the query gives blanks.
  std::string value = "kept";
  GETVRS("AppMain", "P", value);
  EXPECT_EQ(value, "    ");
  // The numbered names count only version routines registered by their own service.
  GETVRS_REGISTER([](std::string& p, std::string&, std::string&, std::string&, std::string&, std::string&) {
    p = "ONLY";
  });
  GETVRS("VERSION_0", "P", value);
  EXPECT_EQ(value, "ONLY");
}

}  // namespace
}  // namespace kelvo::services
