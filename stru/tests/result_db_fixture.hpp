#pragma once
// Shared by the tests of the result reading: a snapshot run written by kelvo_snapshots, the
// database library started as the load-transfer program has it (the temporary result
// database as MD-file 1), and the copy of a result interface file into that database that the
// record layer's whole-file copy makes in the program.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "database/records.hpp"
#include "database/tests/test_support.hpp"
#include "snapshots/tests/snap_fixture.hpp"
#include "stru/tests/db_library.hpp"
#include "stru/tests/stru_fixture.hpp"

namespace kelvo::stru::test {

// The records of a result interface file, one after the other, from the formatted input to
// the database output; 0 at the end record, else the failing status.
inline int copy_interface_file() {
  std::vector<float> r(5000);
  std::string name(8, ' ');
  for (int call = 0; call < 1000000; ++call) {
    int nw = 0, ierr = 0;
    database::GREC73(name, nw, r, static_cast<int>(r.size()), ierr);
    if (ierr == database::REC_END_OF_DATA || ierr == database::REC_END_OF_SUPERELEMENT) return 0;
    if (ierr < 0) return ierr;
    if (ierr != 0) continue;  // a control record
    int len = nw;
    database::PRES73(name, nw, r, len, ierr);
    if (ierr < 0) return ierr;
  }
  return -1;
}

using Record = std::pair<std::string, std::vector<float>>;

// Writes the records given (their first word their length) to the database output; the
// declarations first: name, sizes and code.
struct Declaration {
  std::string name;
  std::vector<int> sizes;
  int code;
};
inline int write_records(const std::vector<Declaration>& tables, std::vector<Record> records) {
  for (const Declaration& d : tables) {
    int ierr = 0;
    database::PTAB73(d.name, d.sizes, d.code, ierr);
    if (ierr < 0) return ierr;
  }
  for (Record& r : records) {
    int ierr = 0, len = static_cast<int>(r.second.size());
    database::PRES73(r.first, len, r.second, len, ierr);
    if (ierr < 0) return ierr;
  }
  return 0;
}

class ResultDb : public snapshots::test::InScratchDir {
 protected:
  void enter() override {
    InScratchDir::enter();
    reset_stru_modules();
  }
  void leave() override {
    stop_database();
    InScratchDir::leave();
    reset_stru_modules();
    transfer_result_file = nullptr;
  }
  // The database library with MD-file 1 on unit 12, its lines on print.txt.
  void start_database() {
    tmp_.emplace("stru");
    out_.emplace(dir_ / "print.txt");
    ASSERT_TRUE(out_->ok());
    start_database_library({12, 13});
    started_ = true;
  }
  void stop_database() {
    if (!started_) return;
    out_.reset();
    database::reset_dhs();
    tmp_.reset();
    clear_database_library();
    started_ = false;
  }
  // The solver's and the snapshot program's input as the result reading finds them for prefix.
  static void scale_inputs(const std::string& prefix, const std::string& solver_items, float sc_len, float sc_mas) {
    snapshots::test::spit(prefix + "solve.inp", "&KELVO_INP FILEPR = 'press', " + solver_items + " /\n");
    snapshots::test::spit(prefix + "snapshots.inp", "&SNAPSHOT_DATA SC_LEN = " + std::to_string(sc_len) +
                                                        ", SC_MAS = " + std::to_string(sc_mas) + " /\n");
  }
  // RESTORE_HYDRO_RESULTS with the listing on listing.txt: the stop status (-1 when it returned).
  static int restore(const std::string& gripre, int istatic, int& status) {
    float froude = 0;
    return run_with_listing([&] { RESTORE_HYDRO_RESULTS(gripre, istatic, 1, froude, status); });
  }
  std::optional<database::testing::ShortTempDir> tmp_;
  std::optional<database::testing::PrintCapture> out_;
  bool started_ = false;
};

}  // namespace kelvo::stru::test
