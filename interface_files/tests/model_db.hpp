#pragma once
// A model database for the toolkit's tests: the library started afresh, a new database file
// in a folder of the test's own, records written by name and then read back through the
// record layer as the current selection.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "database/areas.hpp"
#include "database/dhs.hpp"
#include "database/dhs_system.hpp"
#include "database/records.hpp"
#include "database/tests/test_support.hpp"
#include "database/toolkit.hpp"
#include "services/messag.hpp"

namespace kelvo::interface_files::testing {

using Record = std::vector<float>;

// A record of the given words (word 2 on); word 1 becomes the length.
inline Record rec(std::vector<float> words) {
  Record r(words.size() + 1);
  std::copy(words.begin(), words.end(), r.begin() + 1);
  r[0] = static_cast<float>(r.size());
  return r;
}

// The listing's lines with the message module's continuations (" &" at the end, "& " at the
// start of the next line) joined again.
inline std::vector<std::string> unwrapped(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  bool continued = false;
  for (const std::string& l : lines) {
    std::string body = l;
    if (continued) {
      const std::size_t at = body.find("& ");
      body = at == std::string::npos ? body : body.substr(at + 2);
      out.back() += body;
    } else {
      out.push_back(body);
    }
    continued = out.back().size() >= 2 && out.back().ends_with(" &");
    if (continued) out.back().resize(out.back().size() - 2);
  }
  return out;
}

inline bool has_line_with(const std::vector<std::string>& lines, const std::string& part) {
  const std::vector<std::string> u = unwrapped(lines);
  return std::any_of(u.begin(), u.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

// The library started afresh with two database files (no file open yet) and the message
// module on the print unit.
class LibraryTest : public database::testing::DhsTest {
 protected:
  void SetUp() override {
    DhsTest::SetUp();
    database::testing::start_database_library({21, 22});
  }
  void TearDown() override {
    database::testing::clear_database_library();
    services::message_module = {};
    DhsTest::TearDown();
  }
};

// A new database file, selected as the output.
class ModelDb : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    std::string status = "NEW";
    database::OPEN73(1, "", (dir / "model.ktn").string(), "", status);
    ASSERT_EQ(status, "EMPTY");
    (void)out->lines();
  }
  // Writes one record; 0 on success.
  static int put(const std::string& name, Record r) {
    int ierr = 0;
    int len = static_cast<int>(r.size());
    database::PRES73(name, len, r, len, ierr);
    return ierr;
  }
  // The database becomes the input as well: what was written can be read.
  static void read_back() {
    int in = 1, outf = 1, st = 0;
    database::SRES73(in, "DAKROL", outf, "DAKROL", 0, st);
    ASSERT_EQ(st, 0);
  }
};

}  // namespace kelvo::interface_files::testing
