// The solver's input phase as a whole: every stop of its failure table (the message, nothing
// written after it, exit status 1), and a half and a full model through to the load files with
// the listing, the namelist echo, debug.log and time.info.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "solver/solve_steps.hpp"
#include "solver/tests/solve_fixture.hpp"

namespace kelvo::solver::test {
namespace {

// Makes the working directory a new folder whose path has exactly n characters.
void enter_dir_of_length(std::size_t n) {
  fs::path p = fs::current_path();
  std::string s = p.string();
  ASSERT_LT(s.size() + 2, n) << "the scratch folder is too deep for this case";
  while (s.size() < n) {
    const std::size_t room = n - s.size() - 1;  // after the separator
    // A name is at most 200 characters long, and no step may leave exactly one character over,
    // because that would be a separator with no name after it. With room 201 the name gets 199
    // letters, and the two characters left hold a separator and a final one-letter name.
    const std::size_t part = room > 200 ? (room - 200 < 2 ? room - 2 : 200) : room;
    s += "/" + std::string(part, 'd');
  }
  fs::create_directories(s);
  fs::current_path(s);
  ASSERT_EQ(fs::current_path().string().size(), n);
}

// "..." in the pattern stands for any text (a path, a reason); the rest must match in order.
bool matches(const std::string& line, const std::string& pattern) {
  std::size_t at = 0, from = 0;
  bool open_start = false;
  while (true) {
    const std::size_t dots = pattern.find("...", from);
    const std::string piece = pattern.substr(from, dots == std::string::npos ? std::string::npos : dots - from);
    // The first piece has to stand at the start of the line, while a piece after dots may start
    // anywhere from the place reached.
    const std::size_t found = open_start ? line.find(piece, at) : (line.compare(at, piece.size(), piece) == 0 ? at : std::string::npos);
    if (found == std::string::npos) return false;
    at = found + piece.size();
    if (dots == std::string::npos) return at == line.size();
    from = dots + 3;
    open_start = true;
    // A pattern that ends in dots accepts the rest of the line here; another pass would find an
    // empty last piece and then demand the end of the line.
    if (from == pattern.size()) return true;
  }
}

// In the table, stderr takes the messages of the stops that leave no listing, stdout the one about
// the listing's own backup, and the listing those that come later.
enum class Where { Listing, Stdout, Stderr };

struct FailureCase {
  const char* name;
  std::function<void()> prepare;  // runs in the case's folder (and may move into another)
  Where where;
  std::vector<std::string> message;   // the last lines written there
  std::vector<std::string> absent;    // files the run must not have written
};

// GoogleTest finds this function by argument-dependent lookup and prints the case's name instead
// of the bytes of the struct.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class SolveFailure : public SolveRun, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SolveFailure, MessageThenStop) {
  const FailureCase& c = GetParam();
  // The valid half model is written first, so that a case can still replace it or move to a folder
  // without it.
  panel_fixture::write("hull.tvg", half_model());
  c.prepare();
  const RunOutcome o = run({"/INPUT=run"});
  EXPECT_EQ(o.status, 1) << o.err;
  std::vector<std::string> got;
  switch (c.where) {
    case Where::Listing:
      got = lines_to_last_text("run.LIS");
      break;
    case Where::Stdout:
    case Where::Stderr: {
      std::istringstream in(c.where == Where::Stdout ? o.out : o.err);
      for (std::string l; std::getline(in, l);) got.push_back(l);
      while (!got.empty() && got.back().empty()) got.pop_back();
      break;
    }
  }
  ASSERT_GE(got.size(), c.message.size()) << o.out << o.err;
  // The message is compared with the end of the output, so a line written after it shifts the
  // comparison and fails the case.
  for (std::size_t i = 0; i < c.message.size(); ++i)
    EXPECT_TRUE(matches(got[got.size() - c.message.size() + i], c.message[i]))
        << got[got.size() - c.message.size() + i] << "\n  expected: " << c.message[i];
  // The names are relative, so they are looked up in the folder that prepare left as the working
  // directory.
  for (const std::string& f : c.absent) EXPECT_FALSE(fs::exists(f)) << f;
  // time.info has its start lines whatever happened after them (unless it is the failure).
  if (std::string(c.name) != "ProgressFileCannotBeOpened") {
    EXPECT_EQ(lines_of("time.info").size(), 8u);
  }
}

const char* kBase = "FILE_FS = '0'";

INSTANTIATE_TEST_SUITE_P(
    Table, SolveFailure,
    ::testing::Values(
        FailureCase{"ProgressFileCannotBeOpened", [] { fs::create_directories("time.info/inside"); }, Where::Stderr,
                    {"ERROR: Unable to open the progress file time.info..."}, {"run.LIS"}},
        FailureCase{"WorkingDirectoryTooLong", [] { enter_dir_of_length(259); }, Where::Stderr,
                    {"ERROR: The path of the working directory /...exceeds the limit of 259 characters."},
                    {"run.LIS"}},
        FailureCase{"InputPathTooLong",
                    [] {
                      enter_dir_of_length(252);  // 252 + 1 + 7 = 260
                      write_input("run", kBase);
                    },
                    Where::Stderr, {"ERROR: The path of the input file /..."}, {"run.LIS"}},
        FailureCase{"ListingBackupTooLong",
                    [] {
                      enter_dir_of_length(248);  // 248 + 1 + 11 = 260, the listing itself fits
                      write_input("run", kBase);
                      // The backup path only matters when an old listing is there; the same folder
                      // length without one gets past this point in NamelistLogPathTooLong.
                      spit("run.LIS", "old listing\n");
                    },
                    Where::Stdout, {" ERROR: Too long file name of .LIS.bak"}, {"run.LIS.bak"}},
        FailureCase{"InputFileMissing", [] {}, Where::Listing,
                    {"ERROR: The input file run.inp does not exist!!!"}, {"run.log_nml"}},
        FailureCase{"InputFileCannotBeOpened", [] { fs::create_directories("run.inp"); }, Where::Listing,
                    {" ERROR: Unable to open rundata file"}, {"run.log_nml"}},
        FailureCase{"NamelistLogPathTooLong",
                    [] {
                      // 248 + 1 + 11 = 260 for run.log_nml, while run.LIS comes to 256 and fits.
                      enter_dir_of_length(248);
                      write_input("run", kBase);
                    },
                    Where::Listing, {" ERROR: Too long file name of .log_nml"}, {"run.log_nml"}},
        FailureCase{"NamelistLogBackupTooLong",
                    [] {
                      enter_dir_of_length(244);  // 244 + 1 + 15 = 260 for run.log_nml.bak
                      write_input("run", kBase);
                      // The echo itself comes to 244 + 1 + 11 = 256 characters and fits, so only
                      // its backup, needed because an old echo exists, is too long.
                      spit("run.log_nml", "old echo\n");
                    },
                    Where::Listing, {" ERROR: Too long file name of .log_nml.bak"}, {"run.log_nml.bak"}},
        FailureCase{"NamelistLogCannotBeOpened",
                    [] {
                      write_input("run", kBase);
                      // A link whose target folder does not exist cannot be opened for writing,
                      // and fs::exists, which follows links, reports no file under that name.
                      fs::create_symlink("no-such-dir/echo", "run.log_nml");
                    },
                    Where::Listing, {" ERROR: Unable to open log_nml file."}, {"debug.log"}},
        FailureCase{"DragFileMissing", [] { write_input("run", "FILE_DRAG = 'nodrag.nml'"); }, Where::Listing,
                    {" ERROR: Unable to open file: nodrag.nml", "...nodrag.nml..."}, {"debug.log"}},
        FailureCase{"DebugLogCannotBeOpened",
                    [] {
                      write_input("run", kBase);
                      // A folder that is not empty stands where the log should go: it cannot be
                      // opened for writing, nor taken away by a plain remove.
                      fs::create_directories("debug.log/inside");
                    },
                    Where::Listing, {" ERROR: Unable to debug.log file."}, {}},
        FailureCase{"WetSheetWithFourElements",
                    [] {
                      write_input("run", kBase);
                      // Four elements are one below the minimum of 5 in the message, the nearest
                      // count that must stop the run.
                      panel_fixture::write("hull.tvg", half_model(4));
                    },
                    Where::Listing,
                    {"ERROR: Too few elements on some wet patches.",
                     "       The minimum number of elements on each wet patch is 5."},
                    {}},
        FailureCase{"RegulatorFileMissing", [] { write_input("run", "FILE_REG = 'noreg.dat'"); }, Where::Listing,
                    {" ERROR: Unable to open file: noreg.dat"}, {}}),
    [](const ::testing::TestParamInfo<FailureCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace kelvo::solver::test
