// Slamming dump file: gfortran's runtime reads both passes record for record and writes the
// same bytes again; the header is written on the first pass only.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/fio.hpp"
#include "solver/files/slam_dump.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver::test {
namespace {

// Writes a dump with write_slam_dump and checks its bytes from two sides. DumpData fills the
// arrays with running values, and args() bundles them with the scalars for one pass. One test
// writes passes 1 and 2 to a unit, closes it and lets a Fortran program read the dump and copy it.
// The other writes a later pass alone and decodes the start of its first record. The unit has to
// be opened before the dump is written and closed before the bytes are read.
struct DumpData {
  static constexpr int nmot = 7, nbody = 3, ndry = 2, ncol = 4, nnodes = 6, npts = 5, nomega = 3;
  FArray<float, 2> nodes{3, nnodes}, xct{3, ncol}, geometry{15, ncol}, nvec{nmot, ncol};
  FArray<int, 1> point{nbody + ndry}, colloc{nbody + ndry};
  FArray<int, 2> node_lists{4, npts};
  FArray<float, 1> comp[5] = {FArray<float, 1>(1000), FArray<float, 1>(1000), FArray<float, 1>(1000),
                              FArray<float, 1>(1000), FArray<float, 1>(1000)};
  FArray<float, 2> sdis{{1, 5}, nmot}, svel{{1, 5}, nmot}, sacc{{1, 5}, nmot};
  DumpData() {
    float v = 0.0f;
    for (auto* a : {&nodes, &xct, &geometry, &nvec, &sdis, &svel, &sacc})
      for (auto& x : *a) {
        // The counter runs on from array to array, so a swapped array shows up in the values. The
        // sign follows the parity of the whole part: 0.74 stays positive, 1.11 becomes -1.11.
        v += 0.37f;
        x = v * (static_cast<int>(v) % 2 ? -1.0f : 1.0f);
      }
    for (auto& c : comp)
      for (auto& x : c) x = (v += 0.11f);
    for (int i = 1; i <= nbody + ndry; ++i) {
      point(i) = 10 + i;
      colloc(i) = 20 + i;
    }
    int k = 0;
    for (auto& x : node_lists) x = ++k;
  }
  // The level is pass_flag + 2, so passes 1 and 2 give levels 3 and 4. The result holds the
  // addresses of comp, so this object must outlive it.
  SlamDumpArgs args(int pass_flag, float t) {
    SlamDumpArgs a{pass_flag, pass_flag + 2, nbody, ndry, ncol, nnodes, npts, nmot, nodes, point, colloc, node_lists,
                   xct, geometry, nvec, t, nomega, 40, {&comp[0], &comp[1], &comp[2], &comp[3], &comp[4]}, sdis,
                   svel, sacc, "DumpNoCalc", "wave.txt", "", 0.05f, 2, 3, {}, 9.81f, 1025.0f};
    for (int i = 0; i < 9; ++i) a.transform[i] = i == 0 || i == 4 || i == 8 ? 1.0f : 0.01f * i;
    return a;
  }
};

class SlamDump : public InScratchDir {};

int open_dump(int unit, const std::string& file) {
  fio::OpenSpec s;
  s.file = file;
  s.status = "REPLACE";
  s.form = "UNFORMATTED";
  return fio::OPEN(unit, s);
}

TEST_F(SlamDump, GfortranReadsBothPassesAndWritesTheSameBytes) {
  DumpData d;
  ASSERT_EQ(open_dump(77, "torv2slam"), 0);
  write_slam_dump(77, d.args(1, 0.0f));
  write_slam_dump(77, d.args(2, 0.05f));
  ASSERT_EQ(fio::CLOSE(77), 0);
  const std::string cmd = std::string(SLAM_DUMP_F) + " torv2slam theirs 7 2 > fortran.out 2>&1";
  // The command sends both output streams to fortran.out, so a failing run prints its own messages
  // here.
  ASSERT_EQ(std::system(cmd.c_str()), 0) << slurp("fortran.out");
  std::ifstream out("fortran.out");
  int v[16];
  for (int& x : v) out >> x;
  EXPECT_EQ(std::vector<int>(v, v + 5), std::vector<int>({3, 2, 4, 6, 5}));
  EXPECT_EQ(std::vector<int>(v + 5, v + 10), std::vector<int>({3, 3, 40, 2, 3}));   // first pass: level 3
  EXPECT_EQ(std::vector<int>(v + 10, v + 15), std::vector<int>({4, 3, 40, 2, 3}));  // then level 4
  EXPECT_LT(v[15], 0);  // the file ends after the second pass
  EXPECT_EQ(slurp("theirs"), slurp("torv2slam"));
}

TEST_F(SlamDump, LaterPassesHaveNoHeader) {
  DumpData d;
  ASSERT_EQ(open_dump(77, "later"), 0);
  write_slam_dump(77, d.args(2, 0.1f));
  ASSERT_EQ(fio::CLOSE(77), 0);
  const std::string bytes = slurp("later");
  ASSERT_GE(bytes.size(), 8u);
  std::int32_t first = 0, level = 0;
  std::memcpy(&first, bytes.data(), 4);
  std::memcpy(&level, bytes.data() + 4, 4);
  // The first four bytes are the record's length marker: 4 for the level plus 4 * 3 * 6 for the
  // coordinates, 76 in all.
  EXPECT_EQ(first, 4 + 4 * 3 * DumpData::nnodes);  // the level and the node coordinates
  EXPECT_EQ(level, 4);
}

}  // namespace
}  // namespace kelvo::solver::test
