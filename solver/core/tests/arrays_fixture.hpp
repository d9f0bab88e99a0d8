#pragma once
// A scratch folder per test, the listing and debug.log of SET_ARRAYDIM captured, and the small
// model files the tests scan.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "input/inslv.hpp"
#include "panel_model/drygeo.hpp"
#include "panel_model/kinematics.hpp"
#include "panel_model/panel_model.hpp"
#include "panel_model/tests/listing_capture.hpp"
#include "panel_model/tests/tvg_fixture.hpp"
#include "platform/fio.hpp"
#include "solver/core/arrays.hpp"

namespace kelvo::solver::test {

namespace fs = std::filesystem;
namespace pf = panel_fixture;

inline constexpr int kDebugUnit = 123;

// The list-directed record of a label and a default integer, as gfortran writes it.
inline std::string count_record(const std::string& label, int value) {
  std::ostringstream s;
  s << ' ' << label << std::setw(12) << value;
  return s.str();
}

inline std::vector<std::string> lines_of(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> v;
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// Hull sheet of n1 x n2 panels in the plane y = 0 below the waterline; wet flag mp.
inline pf::Patch hull_sheet(int n1, int n2, int mp = 1) {
  return pf::plane(n1, n2, 2, mp, {0, 0, -1}, {0.1, 0, 0}, {0, 0, 0.05});
}
// Free-surface sheet of n1 x n2 panels in z = 0.
inline pf::Patch fs_sheet(int n1, int n2) { return pf::plane(n1, n2, 3, 0, {0, 0.5, 0}, {0.2, 0, 0}, {0, 0.25, 0}); }

inline pf::Model model(std::vector<pf::Patch> patches, int isym, bool current_layout = true) {
  pf::Model m;
  m.patches = std::move(patches);
  m.isym = isym;
  m.current_layout = current_layout;
  return m;
}

struct ArraydimRun {
  listing_capture::Outcome out;
  std::vector<std::string> debug;  // the lines of debug.log
};

class ArraysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    dir_ = pf::workdir() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
    reset();
  }
  void TearDown() override {
    fio::close_all_units();
    fs::current_path(old_);
    reset();
  }
  static void reset() {
    arrays = {};
    offbody_arrays = {};
    panel_model::grid = {};
    panel_model::kinematics = {};
    input::inslv.body = {};
  }

  // Runs SET_ARRAYDIM with debug.log open on unit 123 (read-only: a log that cannot be written).
  static ArraydimRun run(SetArraydimArgs a, bool debug_writable = true) {
    fio::OpenSpec spec;
    spec.file = "debug.log";
    spec.status = debug_writable ? "REPLACE" : "UNKNOWN";
    spec.action = debug_writable ? "READWRITE" : "READ";
    if (!debug_writable) std::ofstream("debug.log").close();
    EXPECT_EQ(fio::OPEN(kDebugUnit, spec), 0);
    ArraydimRun r;
    r.out = listing_capture::run([&](int lis) {
      a.lis = lis;
      SET_ARRAYDIM(a);
    });
    EXPECT_EQ(fio::CLOSE(kDebugUnit), 0);
    r.debug = lines_of("debug.log");
    return r;
  }

  // The arguments for a hull file (and a free-surface file) written here.
  static SetArraydimArgs args_for(const pf::Model& hull) {
    pf::write("hull.tvg", hull);
    SetArraydimArgs a;
    a.FILE_TVG = "hull.tvg";
    return a;
  }

  fs::path dir_, old_;
};

}  // namespace kelvo::solver::test
