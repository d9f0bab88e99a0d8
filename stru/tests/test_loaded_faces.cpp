// Loaded faces of shell and solid elements from their side codes, and the listing table of
// the generated load cases.
#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <string>
#include <vector>

#include "database/tests/test_support.hpp"
#include "platform/fio.hpp"
#include "stru/loaded_faces.hpp"
#include "stru/tests/load_file_support.hpp"

namespace kelvo::stru {
namespace {

using Corners = std::array<int, 4>;

// Node at position i of the element is 100 + i, so a corner shows its position.
std::vector<int> element_nodes() {
  // Twenty entries reach the highest position the face lists below ask for. Types with fewer nodes
  // get the same vector, so a wrong position shows up as a wrong number.
  std::vector<int> v(20);
  std::iota(v.begin(), v.end(), 101);
  return v;
}
// Positions count from 1. Position 0 stands for an absent corner and stays 0, as in the fourth
// corner of a triangle, instead of turning into 100.
int at(int position) { return position == 0 ? 0 : 100 + position; }

TEST(Loacon, FacesCornersAndSignsBySideCode) {
  struct Face {
    int number, nnodes;
    Corners corners;   // node positions, 0 none
  };
  // With type_faces 1 the side code is a signed face number: -3 gives face 3 on side -1, and a
  // positive code reverses the corners. With more faces it is read as decimal digits, the last
  // digit being the last face: 100001 with six faces marks faces 1 and 6, 10 marks face 5. Only a
  // digit of exactly 1 marks a face.
  const struct Case {
    int type, side_code;
    int type_faces, side;
    std::vector<Face> faces;
  } cases[] = {
      {24, -1, 1, -1, {{1, 4, {1, 2, 3, 4}}}},
      {24, 1, 1, 1, {{1, 4, {4, 3, 2, 1}}}},
      {60, -3, 1, -1, {{3, 4, {1, 2, 3, 4}}}},
      {25, 2, 1, 1, {{2, 3, {3, 2, 1, 0}}}},
      {26, -1, 1, -1, {{1, 6, {1, 2, 3, 0}}}},
      {35, 1, 1, 1, {{1, 8, {7, 5, 3, 1}}}},
      {21, 100001, 6, 1, {{1, 4, {5, 6, 7, 8}}, {6, 4, {4, 3, 2, 1}}}},
      {21, 10, 6, 1, {{5, 4, {1, 5, 8, 4}}}},
      {21, 200001, 6, 1, {{6, 4, {4, 3, 2, 1}}}},   // a digit 2 marks nothing
      {20, 1000000, 6, 1, {}},                      // face 1 gets the digit 10
      {20, 10, 6, 1, {{5, 8, {1, 7, 5, 3}}}},
      {33, 1111, 4, 1, {{1, 3, {4, 3, 2, 0}}, {2, 3, {1, 3, 4, 0}}, {3, 3, {2, 1, 4, 0}}, {4, 3, {1, 2, 3, 0}}}},
      {30, 11, 5, 1, {{4, 6, {1, 5, 3, 0}}, {5, 6, {10, 12, 14, 0}}}},
      {31, 1000, 4, 1, {{1, 6, {3, 5, 10, 0}}}},
      {32, 10100, 5, 1, {{1, 4, {5, 2, 3, 6}}, {3, 4, {4, 1, 2, 5}}}},
  };
  const std::vector<int> nodes = element_nodes();
  for (const Case& c : cases) {
    LoadedFaces out;
    LOACON(c.type, nodes, c.side_code, out);
    SCOPED_TRACE("type " + std::to_string(c.type) + " side code " + std::to_string(c.side_code));
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.type_faces, c.type_faces);
    EXPECT_EQ(out.side, c.side);
    // Fatal on purpose: a wrong count leaves the test before the loop compares faces that were not
    // filled.
    ASSERT_EQ(out.nf, static_cast<int>(c.faces.size()));
    for (std::size_t k = 0; k < c.faces.size(); ++k) {
      const Face& f = c.faces[k];
      EXPECT_EQ(out.face[k], f.number) << k;
      EXPECT_EQ(out.nnodes[k], f.nnodes) << k;
      const Corners got = {out.c1[k], out.c2[k], out.c3[k], out.c4[k]};
      const Corners want = {at(f.corners[0]), at(f.corners[1]), at(f.corners[2]), at(f.corners[3])};
      EXPECT_EQ(got, want) << k;
    }
  }
}

TEST(Loacon, FaceNodeListsOfShellsAndSolids) {
  const std::vector<int> nodes = element_nodes();
  LoadedFaces shell;
  LOACON(28, nodes, -1, shell);
  for (int i = 1; i <= kMaxFaceNodes; ++i) EXPECT_EQ(shell.nodes(i, 1), at(i)) << i;
  LoadedFaces solid;
  LOACON(20, nodes, 100001, solid);
  ASSERT_EQ(solid.nf, 2);
  // Node positions in order round each face, with the node between two corners listed between
  // them: 8 stands between 7 and 1.
  const std::array<int, 8> face1 = {7, 8, 1, 9, 13, 20, 19, 12}, face6 = {19, 20, 13, 14, 15, 16, 17, 18};
  for (int i = 1; i <= 8; ++i) {
    EXPECT_EQ(solid.nodes(i, 1), at(face1[i - 1])) << i;
    EXPECT_EQ(solid.nodes(i, 2), at(face6[i - 1])) << i;
  }
  // This face has eight nodes, so the ninth slot must read as 0.
  EXPECT_EQ(solid.nodes(9, 1), 0);
}

// A rejected type must also leave nf at 0, so that a loop over the faces does nothing even if the
// caller ignores the status.
TEST(Loacon, TypesWithoutFacesGiveMinusOne) {
  const std::vector<int> nodes = element_nodes();
  for (int type : {22, 15, 4, 27, 100}) {
    LoadedFaces out;
    LOACON(type, nodes, 1, out);
    EXPECT_EQ(out.status, -1) << type;
    EXPECT_EQ(out.nf, 0) << type;
  }
}

// The arguments are the face count and the face. With several faces the result is 10^(count -
// face), so face 2 of 4 gives 10^2 = 100, the same digit order that LOACON reads.
TEST(RecordSideCode, FaceNumberForShellsPowerOfTenForSolids) {
  EXPECT_EQ(record_side_code(1, 3), 3);
  EXPECT_EQ(record_side_code(6, 1), 100000);
  EXPECT_EQ(record_side_code(6, 6), 1);
  EXPECT_EQ(record_side_code(4, 2), 100);
}

// Writes one table through unit 44 and closes the unit before reading the file back. The checks
// are EXPECT because the fatal ASSERT macros cannot be used in a function that returns a value.
std::vector<std::string> table(int nocc, int nh, int nw, int lc0, int grav, int dyn, int acc) {
  const auto file = database::testing::fresh_dir("load_case_table") / "table.lis";
  EXPECT_TRUE(testing::open_new(44, file));
  LOAD_CASE_TABLE(nocc, nh, nw, lc0, grav, dyn, acc, 44);
  EXPECT_EQ(fio::CLOSE(44), 0);
  return database::testing::file_lines(file);
}

// The header fills indices 0 to 19, so this is also the index of the first load case row.
constexpr std::size_t kHeaderLines = 20;

TEST(LoadCaseTable, HeaderThenGravityAndDynamicRows) {
  const auto lines = table(2, 2, 3, 1, 1, 2, 2);
  // Two gravity rows, one per occurrence, then 2 headings x 3 wavelengths x 2 occurrences = 12
  // rows. Equal dyn and acc values give one combined DYN-ACC set, not two.
  ASSERT_EQ(lines.size(), kHeaderLines + 2 + 2 * 3 * 2);
  EXPECT_EQ(lines[1], "    THE FOLLOWING LOADCASES ARE GENERATED FOR THIS SUPERELEMENT TYPE:");
  EXPECT_EQ(lines[3], "             LOAD TYPES:");
  EXPECT_EQ(lines[5], "                  STA - HYDROSTATIC LOAD");
  EXPECT_EQ(lines[15], "                  AY  - ANTISYMMETRIC LOAD ABOUT THE YZ-PLANE");
  EXPECT_EQ(lines[17], "    LC      LOAD   SUPERELE.  WAVE  WAVE  BOUNDARY");
  EXPECT_EQ(lines[18], "    NUMBER  TYPE   INDEX      DIR.  LEN.  CONDITION");
  EXPECT_EQ(lines[19], " ");   // every line starts with a blank
  EXPECT_EQ(lines[kHeaderLines], "       1     GRA        1");
  EXPECT_EQ(lines[kHeaderLines + 1], "       2     GRA        2");
  // Occurrence fastest, then wavelength, then heading.
  EXPECT_EQ(lines[kHeaderLines + 2], "       3     DYN-ACC    1        1     1");
  EXPECT_EQ(lines[kHeaderLines + 3], "       4     DYN-ACC    2        1     1");
  EXPECT_EQ(lines[kHeaderLines + 4], "       5     DYN-ACC    1        1     2");
  // 2 + 12 = 14, with the last occurrence, heading and wavelength.
  EXPECT_EQ(lines.back(), "      14     DYN-ACC    2        2     3");
}

TEST(LoadCaseTable, DynamicAndAccelerationSetsBySlot) {
  const struct Case {
    int grav, dyn, acc;
    std::vector<std::string> kinds;   // the text of the first row of each set, in order
  } cases[] = {
      {0, 1, 2, {"     DYN    ", "     ACC    "}},
      {0, 1, 0, {"     DYN    "}},
      {0, 0, 1, {"     ACC    "}},
      {0, 0, 0, {}},
  };
  for (const Case& c : cases) {
    const auto lines = table(1, 1, 2, 5, c.grav, c.dyn, c.acc);
    // One occurrence, one heading and two wavelengths make two rows a set. Without any set only
    // the header remains.
    ASSERT_EQ(lines.size(), kHeaderLines + 2 * c.kinds.size());
    for (std::size_t s = 0; s < c.kinds.size(); ++s) {
      const std::string& row = lines[kHeaderLines + 2 * s];
      // The load case number takes the first 8 columns; the next 12 are just wide enough for the
      // longest type, DYN-ACC.
      EXPECT_EQ(row.substr(8, 12), c.kinds[s]);
      // The first set is DYN when there is one, otherwise ACC; a second set is ACC.
      const int slot = s == 0 ? (c.dyn > 0 ? c.dyn : c.acc) : c.acc;
      // The number follows the slot, not the row's place in the table: with dyn 1 and acc 2 the
      // first ACC row is 5 + 2 - 1 = 6, although two DYN rows stand before it.
      EXPECT_EQ(std::stoi(row.substr(0, 8)), 5 + slot - 1);
    }
  }
}

}  // namespace
}  // namespace kelvo::stru
