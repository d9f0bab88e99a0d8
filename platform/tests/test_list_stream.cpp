// A list-directed record far longer than the output buffer: written in pieces, it must come out
// as the one record it is, on a unit and in an internal file alike, and read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fio.hpp"
#include "platform/tests/scratch_root.hpp"

namespace {
namespace fio = kelvo::fio;

TEST(ListOutput, LongRecordsAreOneRecordWhereverTheyGo) {
  std::vector<float> x(30000);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(i) * 0.37f - 1000.0f;
  const std::string tail = "end";
  std::string internal;
  {
    fio::Writer w(internal, "*");
    w << "values" << x << tail << 7;
    ASSERT_EQ(w.finish(), 0);
  }
  EXPECT_EQ(internal.find('\n'), std::string::npos);
  EXPECT_EQ(internal.substr(0, 7), " values");

  const std::string file = (kelvo::fio::test_support::work_root() / "long_record.txt").string();
  fio::OpenSpec spec;
  spec.file = file;
  spec.status = "REPLACE";
  ASSERT_EQ(fio::OPEN(70, spec), 0);
  {
    fio::Writer w(70, "*");
    w << "values" << x << tail << 7;
    ASSERT_EQ(w.finish(), 0);
  }
  ASSERT_EQ((fio::Writer(70, "*") << "next").finish(), 0);
  ASSERT_EQ(fio::CLOSE(70), 0);
  std::ifstream in(file);
  std::string first, second;
  std::getline(in, first);
  std::getline(in, second);
  EXPECT_EQ(first, internal);
  EXPECT_EQ(second, " next");

  // and it reads back
  spec.status = "OLD";
  ASSERT_EQ(fio::OPEN(70, spec), 0);
  std::string word(6, ' ');
  std::vector<float> y(x.size());
  std::string t(3, ' ');
  int seven = 0;
  fio::Reader r(70, "*");
  r >> word >> y >> t >> seven;
  ASSERT_EQ(r.finish(), 0) << fio::last_iomsg();
  ASSERT_EQ(fio::CLOSE(70), 0);
  EXPECT_EQ(y, x);
  EXPECT_EQ(seven, 7);
}
}  // namespace
