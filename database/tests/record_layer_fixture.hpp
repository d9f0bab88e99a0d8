#pragma once
// The frame of a record-layer test: the data-handling system started with two MD-files (on
// units 21 and 22), the toolkit units free, messages on the print unit, and every module of
// the record layer fresh at both ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "database/areas.hpp"
#include "database/dhs.hpp"
#include "database/dhs_system.hpp"
#include "database/records.hpp"
#include "database/result_transfer.hpp"
#include "database/superelements.hpp"
#include "database/toolkit.hpp"
#include "services/messag.hpp"
#include "test_support.hpp"

namespace kelvo::database::testing {

class RecordLayerTest : public DhsTest {
 protected:
  void SetUp() override {
    DhsTest::SetUp();
    fresh_modules();
    int st = 0;
    KTFURL(1, st);  // builds the unit table; the units the toolkit keeps for itself stay taken
    for (int u = 1; u <= TOOLKIT_UNITS; ++u) toolkit.unit_state(u) = (u == 10 || u >= 45) ? UNIT_INTERNAL : UNIT_FREE;
    dhs.IPSWAL = dhs.IPSWMD = dhs.IPSWCD = -1;
    services::message_module = {};
    int nstars = 5, mstaru = 2;
    services::MESSAG(61, nstars, mstaru);
    int nwr = 0;
    std::vector<int> none;
    OPEN00(100, 2, 0, nwr, none, std::vector<int>{1, 1}, std::vector<int>{7, 8}, std::vector<int>{21, 22}, none);
    ASSERT_EQ(dhs.IERR, 0);
    dhs.IPSWAL = 0;
  }
  void TearDown() override {
    fresh_modules();
    DhsTest::TearDown();
  }
  static void fresh_modules() {
    records = {};
    areas = {};
    toolkit = {};
    superelements = {};
    transfer = {};
  }
  // Opens the new database file model.ktn of the test's folder as MD-file 1, the output.
  void open_new_model() {
    file = (dir / "model.ktn").string();
    std::string status = "NEW";
    OPEN73(1, "", file, "", status);
    ASSERT_EQ(status, "EMPTY");
    ASSERT_EQ(records.output, 1);
    (void)out->lines();
  }
  int put(const std::string& name, std::vector<float> r) {
    int ierr = 0, len = static_cast<int>(r.size());
    PRES73(name, static_cast<int>(r.size()), r, len, ierr);
    return ierr;
  }
  int ptab(const std::string& name, std::vector<int> sizes, int code) {
    int ierr = 0;
    PTAB73(name, sizes, code, ierr);
    return ierr;
  }
  int psel(int ref) {
    int ierr = 0;
    PSEL73(ref, ierr);
    return ierr;
  }
  int csel(int& ref) {
    int ierr = 0;
    CSEL73(ref, ierr);
    return ierr;
  }
  // The first record of group `name` on the input in walk order (at most `room` words); its
  // status in st.
  static std::vector<float> first_record(const std::string& name, int room, int& st) {
    st = 0;
    DB_REWIND_GROUP(name, 0, st);
    std::string n = name;
    std::vector<float> r(static_cast<std::size_t>(room), -1.0F);
    int nw = 0;
    GREC73(n, nw, r, room, st);
    r.resize(static_cast<std::size_t>(std::clamp(nw, 0, room)));
    return r;
  }
  std::string file;  // of open_new_model
};

}  // namespace kelvo::database::testing
