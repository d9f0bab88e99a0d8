// Opening of the text result files: new runs, continued files after a restart, missing files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "panel_model/initfil.hpp"
#include "panel_model/tests/listing_capture.hpp"
#include "platform/fio.hpp"

namespace pm = kelvo::panel_model;
namespace lc = listing_capture;
namespace fio = kelvo::fio;

namespace {

constexpr int UNIT = 77;

// A file of n lines "line 1" .. "line n".
void lines_file(const std::string& name, int n) {
  std::ofstream f(name);
  for (int i = 1; i <= n; ++i) f << "line " << i << "\n";
}

std::string content(const std::string& name) {
  std::ifstream in(name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string expected(int keep, const std::string& tail) {
  std::string s;
  for (int i = 1; i <= keep; ++i) s += "line " + std::to_string(i) + "\n";
  return s + tail;
}

}  // namespace

TEST(Initfil, ContinuedFileKeepsHeaderAndWholeOutputSteps) {
  struct Case {
    const char* name;
    int lines, nheader, nlines, keep;
  };
  const Case cases[] = {
      {"half a step dropped", 11, 4, 2, 10},
      {"whole steps", 10, 4, 2, 10},
      {"header only", 3, 3, 2, 3},
      {"empty, no header", 0, 0, 1, 0},
      {"steps of three", 12, 1, 3, 10},
      {"shorter than its header", 2, 4, 3, 2},  // kept whole, continued at its end
  };
  for (const auto& c : cases) {
    lines_file("run.frc", c.lines);
    // Starts at -1, which no check accepts, so the 0 of a continued file has to come from INITFIL.
    int opened = -1;
    const auto o = lc::run([&](int lu) {
      // The name carries trailing blanks, yet the file must be found as run.frc. The 1 after it
      // selects the restart path, where REPLACE must not empty an existing file.
      pm::INITFIL(lu, UNIT, "run.frc      ", 1, c.nlines, c.nheader, opened, "REPLACE");
      ASSERT_EQ(fio::write_line(UNIT, "new"), 0);
      ASSERT_EQ(fio::CLOSE(UNIT), 0);
    });
    EXPECT_FALSE(o.stopped) << c.name;
    EXPECT_EQ(opened, 0) << c.name;
    EXPECT_EQ(o.text, "") << c.name;
    EXPECT_EQ(content("run.frc"), expected(c.keep, "new\n")) << c.name;
  }
}

// Five lines do not divide into steps of 2, yet all five stay: a header count of -1 turns the
// trimming off. Status NEW does not stop the run here, because a restart continues the file it
// finds.
TEST(Initfil, NegativeHeaderCountAppends) {
  lines_file("anim.vec", 5);
  int opened = -1;
  (void)lc::run([&](int lu) {
    pm::INITFIL(lu, UNIT, "anim.vec", 1, 2, -1, opened, "NEW");
    ASSERT_EQ(fio::write_line(UNIT, "new"), 0);
    ASSERT_EQ(fio::CLOSE(UNIT), 0);
  });
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(content("anim.vec"), expected(5, "new\n"));
}

TEST(Initfil, MissingFileOnRestartIsCreatedWithAFramedWarning) {
  // A file left by an earlier run would be continued, and the warning would not appear.
  std::filesystem::remove("gone.frc");
  int opened = -1;
  const auto o = lc::run([&](int lu) {
    pm::INITFIL(lu, UNIT, "gone.frc   ", 1, 2, 4, opened, "REPLACE");
    ASSERT_EQ(fio::write_line(UNIT, "header"), 0);
    ASSERT_EQ(fio::CLOSE(UNIT), 0);
  });
  EXPECT_FALSE(o.stopped);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(content("gone.frc"), "header\n");
  EXPECT_EQ(o.text,
            " ##############################################\n"
            " ## Warning: \n"
            " ## --------\n"
            " ## The file \n"
            "gone.frc\n"
            " ## did not exist -  A new file is opened\n"
            " ## The file will only contain data for that\n"
            " ## part of the time record which follows after\n"
            " ## the restart\n"
            " ##############################################\n");
}

TEST(Initfil, NewRunOpensWithTheInputStatus) {
  lines_file("new.frc", 3);
  int opened = -1;
  const auto ok = lc::run([&](int lu) {
    // The 0 selects a new run, where the status is applied as given: REPLACE discards the three
    // lines.
    pm::INITFIL(lu, UNIT, "new.frc", 0, 1, 1, opened, "REPLACE");
    ASSERT_EQ(fio::CLOSE(UNIT), 0);
  });
  EXPECT_FALSE(ok.stopped);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(content("new.frc"), "");

  lines_file("old.frc", 3);  // status NEW on an existing file
  const auto o = lc::run([&](int lu) { pm::INITFIL(lu, UNIT, "old.frc  ", 0, 1, 1, opened, "NEW"); });
  EXPECT_TRUE(o.stopped);
  // opened still held 1 from the first call, so this 0 shows that it is set even when the run
  // stops.
  EXPECT_EQ(opened, 0);
  EXPECT_TRUE(lc::has(o, " Error detected in INITFIL\n")) << o.text;
  EXPECT_TRUE(lc::has(o, " lu         =           77\n"));
  EXPECT_TRUE(lc::has(o, " filnam     = old.frc  \n"));  // the whole field
  EXPECT_TRUE(lc::has(o, " filestatus = NEW\n"));
  EXPECT_EQ(content("old.frc"), expected(3, ""));
}

TEST(Initfil, RestartFileThatCannotBeCreatedStops) {
  int opened = -1;
  const auto o = lc::run([&](int lu) { pm::INITFIL(lu, UNIT, "no_such_dir/run.frc", 1, 2, 4, opened, "REPLACE"); });
  EXPECT_TRUE(o.stopped);
  EXPECT_TRUE(lc::has(o, "ERROR: Error detected in INITFIL")) << o.text;
  EXPECT_TRUE(lc::has(o, "Not able to create file no_such_dir/run.frc")) << o.text;
  // The warning promises a new file, so it must not be listed when creating that file fails.
  EXPECT_FALSE(lc::has(o, "## Warning")) << o.text;
}
