// Input-file helpers: free units, the missing-input stop, file-name bases and path lengths.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/file_helpers.hpp"
#include "platform/fio.hpp"
#include "platform/tests/scratch_files.hpp"
#include "platform/stop.hpp"

namespace fs = std::filesystem;
using namespace kelvo;

namespace {

using kelvo::fio::test_support::slurp;
using kelvo::fio::test_support::spit;
using kelvo::fio::test_support::test_dir;

fio::OpenSpec text_file(const fs::path& p) {
  fio::OpenSpec s;
  s.file = p.string();
  return s;
}

TEST(FileHelpers, FreeUnitsCountUpFrom130AndAreNeverReused) {
  const fs::path d = test_dir();
  // The exact numbers below hold only if counting starts afresh, whatever ran before in this
  // process.
  file_helpers_detail::reset_unit_counter();
  EXPECT_EQ(GET_FREE_UNIT(), 130);
  ASSERT_EQ(fio::OPEN(131, text_file(d / "a")), 0);
  EXPECT_EQ(GET_FREE_UNIT(), 132);  // 131 is open
  ASSERT_EQ(fio::CLOSE(131), 0);
  ASSERT_EQ(fio::OPEN(133, text_file(d / "b")), 0);
  // 132 was already handed out and 133 is open, so the count moves on to 134.
  EXPECT_EQ(GET_FREE_UNIT(), 134);
  ASSERT_EQ(fio::CLOSE(133), 0);
  EXPECT_EQ(GET_FREE_UNIT(), 135);  // closed units below stay unused
  fio::close_all_units();
}

TEST(FileHelpers, MissingInputFileStopsWithOneLine) {
  const fs::path d = test_dir();
  const fs::path input = d / "case.inp";
  { std::ofstream(input) << "x\n"; }
  const fs::path msg = d / "messages.txt";
  int reached = 0;
  const int status = run_until_stop([&] {
    ASSERT_EQ(fio::OPEN(40, text_file(msg)), 0);
    // The trailing blanks stand for a padded Fortran name; the check must ignore them and return,
    // as the file exists.
    CHECK_INPUT_FILE(input.string() + "    ", 40);
    ++reached;
    CHECK_INPUT_FILE((d / "missing.inp").string() + "  ", 40);
    ++reached;
  });
  EXPECT_EQ(status, 0);
  // Only the first increment ran: the second check stopped before returning.
  EXPECT_EQ(reached, 1);
  EXPECT_EQ(slurp(msg), "ERROR: The input file " + (d / "missing.inp").string() + " does not exist!!!\n");
}

TEST(FileHelpers, StripExtension) {
  // The base ends at the first dot, not the last, so "hull.run.inp" gives "hull"; trailing blanks
  // go too.
  const struct {
    const char* name;
    const char* base;
  } cases[] = {
      {"hull.inp", "hull"},    {"hull.run.inp", "hull"}, {"hull", "hull"},
      {".hidden", ""},         {"hull.inp    ", "hull"}, {"dir/hull   ", "dir/hull"},
      {"", ""},
  };
  for (const auto& c : cases) {
    // Starts non-empty so that a call that leaves the base untouched fails, also for names whose
    // base is empty.
    std::string base = "old contents";
    STRIP_EXTENSION(c.name, base);
    EXPECT_EQ(base, c.base) << "'" << c.name << "'";
  }
}

// A working directory whose path has exactly the given length (below the test's folder).
fs::path dir_of_length(const fs::path& root, std::size_t length) {
  fs::path d = root;
  while (d.string().size() < length) {
    const std::size_t left = length - d.string().size() - 1;  // one for the separator
    // Short components stay within the file system's limit on a name. From a root of 50 characters
    // to 200: 90 are added (141 with the separator), then 58, and 141 + 1 + 58 = 200.
    const std::size_t part = left > 100 ? 90 : left;
    if (part == 0) {
      d = d.parent_path();  // cannot add an empty component: shorten and go on
      continue;
    }
    d /= std::string(part, 'p');
  }
  fs::create_directories(d);
  return d;
}

TEST(FileHelpers, PathLength) {
  const fs::path root = test_dir();
  const fs::path here = fs::current_path();
  if (root.string().size() > 180) GTEST_SKIP() << "the build folder's path is too long for this test";
  const fs::path d200 = dir_of_length(root, 200);
  ASSERT_EQ(d200.string().size(), 200u);
  fs::current_path(d200);
  // A value the check is not expected to give, so the 0 below must have been written by it.
  int status = 7;
  CHECK_PATH_LENGTH(58, status);
  EXPECT_EQ(status, 0);
  // The limit lies on directory plus name: 200 + 58 = 258 still fits, 259 does not.
  CHECK_PATH_LENGTH(59, status);
  EXPECT_EQ(status, -1);
  // A working directory longer than the buffer cannot be read: -1 for any length.
  const fs::path d300 = dir_of_length(root, 300);
  fs::current_path(d300);
  CHECK_PATH_LENGTH(0, status);
  EXPECT_EQ(status, -1);
  // The working directory belongs to the whole process, so later tests would otherwise run inside
  // the long path.
  fs::current_path(here);
}

}  // namespace
