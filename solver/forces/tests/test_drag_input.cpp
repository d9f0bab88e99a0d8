// The drag-box group: what each designator assigns (against gfortran reading the same file),
// the echo of all 100 records (which gfortran reads back to the same values), and the faulty,
// missing and incomplete groups with their lines on the echo file and the listing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/file_helpers.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "platform/tests/test_list_harness.hpp"
#include "solver/forces/drag_input.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver::test {
namespace {

constexpr int kEcho = 40;

class DragInput : public InScratchDir {
 protected:
  void SetUp() override {
    InScratchDir::SetUp();
    drag_inp = {};
    file_helpers_detail::reset_unit_counter();
  }
  // Runs get_drag_namelist on file with the echo on echo.log and the listing on run.LIS;
  // returns the stop status, or -1 when it returned.
  int run(const std::string& file) {
    return run_with_listing("run.LIS", [&] {
      ASSERT_EQ(open_text(kEcho, "echo.log"), 0);
      get_drag_namelist(kEcho, file + "   ");
    });
  }
};

// The 1500 component values of the table, in storage order.
std::vector<float> values(const DragInpModule& m) {
  std::vector<float> v;
  for (int k = 1; k <= MAX_DRAG_BOXES; ++k) {
    const DragBox& b = m.DB(k);
    for (float x : {b.X_MIN, b.X_CEN, b.X_MAX, b.Y_MIN, b.Y_CEN, b.Y_MAX, b.Z_MIN, b.Z_CEN, b.Z_MAX, b.CDX, b.CDY,
                    b.CDZ, b.AX, b.AY, b.AZ})
      v.push_back(x);
  }
  return v;
}

// What the group echo on echo.log holds, read back by our reader into a fresh module.
DragInpModule read_back_echo() {
  DragInpModule back;
  back.NDRAGBOX = -7;
  fio::OpenSpec spec;
  spec.file = "echo.log";
  spec.status = "OLD";
  EXPECT_EQ(fio::OPEN(41, spec), 0);
  EXPECT_EQ(fio::read_namelist(41, drag_inp_group(back)), 0);
  (void)fio::CLOSE(41);
  return back;
}

// ---------------------------------------------------------------------------------------------
// Reads that succeed.

TEST_F(DragInput, ThreeRecordsWithMoreBoxesNamedAreAcceptedUnchanged) {
  spit("drag.nml",
       "&DRAG_INP NDRAGBOX = 150,\n"
       "  DB(1)%X_MIN = -1.5, DB(1)%X_MAX = 2.5, DB(1)%CDX = 0.8\n"
       "  DB(2)%Y_CEN = 0.25 DB(2)%AZ = 12\n"
       "  DB(3)%Z_MIN = -3, DB(3)%Z_CEN = -2, DB(3)%Z_MAX = -1 /\n");
  ASSERT_EQ(run("drag.nml"), -1) << slurp("run.LIS");
  const DragInpModule& m = drag_inp;
  EXPECT_EQ(m.NDRAGBOX, 150);
  EXPECT_EQ(m.DB(1).X_MIN, -1.5f);
  EXPECT_EQ(m.DB(1).X_MAX, 2.5f);
  EXPECT_EQ(m.DB(1).CDX, 0.8f);
  EXPECT_EQ(m.DB(1).X_CEN, 0.0f);
  EXPECT_EQ(m.DB(2).Y_CEN, 0.25f);
  EXPECT_EQ(m.DB(2).AZ, 12.0f);
  EXPECT_EQ(m.DB(3).Z_MIN, -3.0f);
  EXPECT_EQ(m.DB(3).Z_CEN, -2.0f);
  EXPECT_EQ(m.DB(3).Z_MAX, -1.0f);
  int non_zero = 0;
  for (float v : values(m)) non_zero += v != 0.0f;
  EXPECT_EQ(non_zero, 8);
  // The listing shows nothing of the read; the echo file names the file, then the group.
  EXPECT_EQ(slurp("run.LIS"), "");
  const auto echo = lines_of("echo.log");
  ASSERT_GE(echo.size(), 2u);
  EXPECT_EQ(echo[0], " Reading namelist data from: drag.nml");
  EXPECT_EQ(echo[1].rfind("&DRAG_INP", 0), 0u) << echo[1];
  // Every one of the 100 records is echoed, those not given too.
  const std::string text = slurp("echo.log");
  for (int k : {1, 4, 57, 100}) EXPECT_NE(text.find("DB(" + std::to_string(k) + ")%AZ="), std::string::npos) << k;
  const DragInpModule back = read_back_echo();
  EXPECT_EQ(back.NDRAGBOX, 150);
  EXPECT_EQ(values(back), values(m));
}

// The forms of designator: one component, whole records, the whole array,
// each checked against gfortran reading the same file; and gfortran reads our echo back to
// the same 1501 values.
TEST_F(DragInput, AllDesignatorsAgreeWithGfortran) {
  KELVO_REQUIRE_GFORTRAN();
  const std::string input =
      "! drag boxes of the test\n"
      "&DRAG_INP\n"
      "  DB = 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0.5, 0.25\n"
      "  DB(4) = -0.125, -0.25, -0.375\n"
      "  DB(7)%CDY = 3.25e-3, DB(7)%AX = 1e30,\n"
      "  DB(9) = 1.5 2.5, DB(100)%AZ = -7.75\n"
      "  NDRAGBOX = 9\n"
      "/\n";
  spit("drag.nml", input);
  ASSERT_EQ(run("drag.nml"), -1) << slurp("run.LIS");

  const std::string program = R"(
program drag
  implicit none
  type box
    real :: x_min, x_cen, x_max, y_min, y_cen, y_max, z_min, z_cen, z_max
    real :: cdx, cdy, cdz, ax, ay, az
  end type
  integer :: ndragbox, k, ios
  type(box) :: db(100)
  namelist /drag_inp/ ndragbox, db
  character(len=*), parameter :: files(2) = [character(len=8) :: 'drag.nml', 'echo.log']
  integer :: f
  do f = 1, 2
    ndragbox = 0
    db = box(0,0,0,0,0,0,0,0,0,0,0,0,0,0,0)
    open(10, file=trim(files(f)), status='old')
    read(10, nml=drag_inp, iostat=ios)
    close(10)
    write(*, '(I0)') ios
    write(*, '(I0)') ndragbox
    do k = 1, 100
      write(*, '(15(Z8.8,1X))') db(k)
    end do
  end do
end program
)";
  const std::string failure = fio::testing::run_fortran(dir_, program);
  ASSERT_EQ(failure, "") << failure;
  std::istringstream out(fio::testing::read_text(dir_ / "run.log"));
  const std::vector<float> ours = values(drag_inp);
  for (const char* source : {"the input file", "our echo"}) {
    int ios = -99, n = -99;
    out >> ios >> n;
    EXPECT_EQ(ios, 0) << source;
    EXPECT_EQ(n, drag_inp.NDRAGBOX) << source;
    for (std::size_t i = 0; i < ours.size(); ++i) {
      std::string hex;
      out >> hex;
      ASSERT_EQ(std::stoul(hex, nullptr, 16), fio::testing::bits(ours[i])) << source << ", value " << i + 1;
    }
  }
  // The values the designators gave.
  EXPECT_EQ(drag_inp.DB(1).AZ, 15.0f);
  EXPECT_EQ(drag_inp.DB(2).X_CEN, 0.25f);
  EXPECT_EQ(drag_inp.DB(4).X_MAX, -0.375f);
  EXPECT_EQ(drag_inp.DB(4).Y_MIN, 0.0f);
  EXPECT_EQ(drag_inp.DB(9).X_CEN, 2.5f);
}

// ---------------------------------------------------------------------------------------------
// Failures: the lines on the echo file and on the listing, the group as it stands after the
// failed read on the echo file, and the stop with status 0.

struct FailureCase {
  const char* name;
  const char* file_text;  // nullptr: the file does not exist
  std::vector<std::string> lines;
  float db1_x_min;        // the value of DB(1)%X_MIN echoed after the failure
};

const std::vector<std::string> kErrorLines = {" ERROR: Error detected in 'get_namelist'",
                                              " An error condition occured during reading.",
                                              " The complete namelist follows:"};
const std::vector<std::string> kEndLines = {" ERROR: Error detected in 'get_namelist'",
                                            " An end-of-file or end-of-record error condition",
                                            " ccured during reading.", " The complete namelist follows:"};

class DragInputFailure : public DragInput, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DragInputFailure, LinesEchoAndStop) {
  const FailureCase& c = GetParam();
  if (c.file_text) spit("drag.nml", c.file_text);
  EXPECT_EQ(run("drag.nml"), 0);
  const auto listing = lines_of("run.LIS");
  const auto echo = lines_of("echo.log");
  if (!c.file_text) {
    ASSERT_EQ(listing.size(), 2u);
    EXPECT_EQ(listing[0], " ERROR: Unable to open file: drag.nml");
    EXPECT_NE(listing[1].find("drag.nml"), std::string::npos) << listing[1];
    EXPECT_EQ(echo, listing);
    return;
  }
  EXPECT_EQ(listing, c.lines);
  ASSERT_GT(echo.size(), c.lines.size() + 1);
  EXPECT_EQ(echo[0], " Reading namelist data from: drag.nml");
  EXPECT_EQ(std::vector<std::string>(echo.begin() + 1, echo.begin() + 1 + c.lines.size()), c.lines);
  EXPECT_EQ(echo[1 + c.lines.size()].rfind("&DRAG_INP", 0), 0u);
  const DragInpModule back = read_back_echo();
  EXPECT_EQ(back.DB(1).X_MIN, c.db1_x_min);
  EXPECT_EQ(values(back), values(drag_inp));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DragInputFailure,
    ::testing::Values(
        FailureCase{"NoGroup", "&OTHER_GROUP X = 1 /\n", kEndLines, 0.0f},
        FailureCase{"EmptyFile", "", kEndLines, 0.0f},
        FailureCase{"GroupWithoutEnd", "&DRAG_INP DB(1)%X_MIN = 4.5,\n", kEndLines, 4.5f},
        FailureCase{"Record101", "&DRAG_INP DB(1)%X_MIN = 2.5, DB(101)%X_MIN = 1 /\n", kErrorLines, 2.5f},
        FailureCase{"Record0", "&DRAG_INP DB(1)%X_MIN = 3.5, DB(0)%CDX = 1 /\n", kErrorLines, 3.5f},
        FailureCase{"UnknownComponent", "&DRAG_INP DB(1)%X_MIN = 1.25, DB(2)%CD = 1 /\n", kErrorLines, 1.25f},
        FailureCase{"UnknownItem", "&DRAG_INP DB(1)%X_MIN = 1.75, NBOX = 1 /\n", kErrorLines, 1.75f},
        FailureCase{"WrongKind", "&DRAG_INP DB(1)%X_MIN = 5.5, NDRAGBOX = abc /\n", kErrorLines, 5.5f},
        FailureCase{"MissingFile", nullptr, {}, 0.0f}),
    [](const ::testing::TestParamInfo<FailureCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace kelvo::solver::test
