// Element geometry of the load transfer: pressure-load indicators over record walks, the
// rotation and origin of the current superelement, face normals and areas, value search.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "interface_files/element_geometry.hpp"
#include "platform/stop.hpp"

namespace kelvo::interface_files {
namespace {

// A structural model of records: element types, and per element its BEUSLO records (load
// type, side, intensity) with an optional failing status after the listed ones.
struct LoadRecord {
  // The three values end up in words 3, 9 and 10 of the ten-word buffer that the surface_load
  // callback fills.
  float type, side, intensity;
};
struct Model {
  std::map<int, float> types;
  std::map<int, std::vector<LoadRecord>> loads;
  int failure_after = 0;   // a status returned after the listed records (0: none)
  int load_case_seen = -1;
  std::size_t next = 0;
  // Both callbacks capture this, so the model must outlive the returned reads. They also see later
  // changes to types and loads, because nothing is copied.
  ElementRecordReads reads() {
    ElementRecordReads r;
    r.load_case = 4;
    r.element_record = [this](int element, std::span<float> buf) {
      if (!types.contains(element)) return 7103;
      buf[0] = 3;
      buf[3] = types[element];
      return 0;
    };
    r.surface_load = [this](int lc, int element, bool first, std::span<float> buf) {
      load_case_seen = lc;
      // One cursor serves all elements, so a walk has to begin with first set. Without the rewind,
      // a second walk would go on where the previous one ended.
      if (first) next = 0;
      const auto& list = loads[element];
      // An element without records answers 7103 at once. Past the end of a non-empty list the
      // answer is failure_after.
      if (next >= list.size()) return list.empty() ? 7103 : failure_after;
      const LoadRecord& rec = list[next++];
      std::fill(buf.begin(), buf.begin() + 10, 0.0F);
      buf[0] = 9;
      buf[2] = rec.type;
      buf[8] = rec.side;
      buf[9] = rec.intensity;
      const bool last = next == list.size() && failure_after == 0;
      // Three records give 7351, 7351, 7352, and a lone record gives 0. With failure_after set,
      // even the last listed record answers 7351, so the caller reads once more and meets the
      // failure.
      return list.size() == 1 && failure_after == 0 ? 0 : last ? 7352 : 7351;
    };
    return r;
  }
};

TEST(ElementPressureLoad, ShellsAndSolidsGiveTheirIndicator) {
  struct Case {
    const char* what;
    float type;
    std::vector<LoadRecord> records;
    int failure_after;
    int value;
  };
  // A shell takes side times intensity of its first type-3 record, so -1 and 2500 give -2500. A
  // solid adds up the side codes of its type-3 records with a nonzero intensity: 100000 + 1000 =
  // 101000, with the type-1 record on side 10 left out.
  const std::vector<Case> cases = {
      {"shell, negative side", 28, {{3, -1, 2500}}, 0, -2500},
      {"shell, first type-3 record counts", 24, {{1, 1, 7}, {3, 1, 40}, {3, -1, 90}}, 0, 40},
      {"shell, other load types only", 26, {{1, 1, 7}, {2, -1, 9}}, 0, 0},
      {"shell, 0.4 rounds to unloaded", 61, {{3, 1, 0.4F}}, 0, 0},
      {"shell, 0.5 rounds away from zero", 61, {{3, 1, 0.5F}}, 0, 1},
      {"shell, -0.5 rounds away from zero", 35, {{3, -1, 0.5F}}, 0, -1},
      {"shell, no records", 25, {}, 0, 0},
      {"solid of six faces loaded on faces 1 and 3", 20, {{3, 100000, 5}, {1, 10, 5}, {3, 1000, 2}}, 0, 101000},
      {"solid, zero intensities", 31, {{3, 100000, 0}, {3, 10, 0}}, 0, 0},
      {"solid of types 100-163", 120, {{3, 10, 1}}, 0, 10},
      {"solid, failed read after summed records", 21, {{3, 100, 1}}, 7353, 0},
      {"beam", 15, {{3, 1, 100}}, 0, 0},
      {"rejected type", 50, {{3, 1, 100}}, 0, 0},
  };
  for (const Case& c : cases) {
    Model m;
    m.types[11] = c.type;
    m.loads[11] = c.records;
    m.failure_after = c.failure_after;
    // No case expects 12345, so a result of 0 shows that the output was written.
    int value = 12345;
    ELEMENT_PRESSURE_LOAD(m.reads(), 11, value);
    EXPECT_EQ(value, c.value) << c.what;
  }
  Model m;
  m.types[11] = 28;
  m.loads[11] = {{3, 1, 10}};
  int value = 1;
  ELEMENT_PRESSURE_LOAD(m.reads(), 12, value);   // no element record
  EXPECT_EQ(value, 0);
  ELEMENT_PRESSURE_LOAD(m.reads(), 11, value);
  EXPECT_EQ(value, 10);
  EXPECT_EQ(m.load_case_seen, 4);
}

TEST(ElementGroups, TheTypeTableSortsShellsSolidsAndOthers) {
  for (int t : {24, 25, 26, 27, 28, 29, 34, 35, 59, 60, 61}) EXPECT_EQ(element_load_group(t), ElementLoadGroup::shell) << t;
  for (int t : {20, 21, 30, 31, 32, 33, 100, 131, 163}) EXPECT_EQ(element_load_group(t), ElementLoadGroup::solid) << t;
  // 99 and 164 lie just outside the solid range 100-163, and 23, 36, 58 and 62 just outside the
  // shell types.
  for (int t : {-1, 0, 1, 15, 23, 36, 58, 62, 70, 71, 99, 164}) EXPECT_EQ(element_load_group(t), ElementLoadGroup::other) << t;
}

TEST(CurrentSuperelement, RotationIsTheTransposedBlockAndOriginTheFourthColumn) {
  std::array<float, 16> t{};
  for (int k = 0; k < 16; ++k) t[k] = static_cast<float>(k + 1);   // T(i, j) = i + 4 (j - 1)
  std::array<float, 9> r{};
  GEOTRA(t, 2, r);
  // With i = 1 and j = 2, r[3] must equal t[1] = 2, which is T(2, 1). An untransposed copy would
  // give T(1, 2) = 5.
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(r[(i - 1) + 3 * (j - 1)], t[(j - 1) + 4 * (i - 1)]);
  std::array<float, 3> o{};
  GEO_ORIGIN(t, o);
  // The origin is t[12] to t[14]; the sixteenth element, 16, is no part of it.
  EXPECT_EQ(o, (std::array<float, 3>{13, 14, 15}));
  EXPECT_EQ(run_until_stop([&] { GEOTRA(t, 0, r); }), 1);
}

TEST(FindRealTol, FirstValueWithinTheTolerance) {
  const std::vector<float> list = {0.5F, 1.0F, 1.000004F, 2.0F};
  // Positions count from 1. 1.000008 is about 8e-6 from 1.0 and about 4e-6 from 1.000004, so the
  // answer 2 shows that the first match wins over the closest.
  EXPECT_EQ(FIND_REAL_TOL(1.000008F, list, 4, 1e-5F), 2);
  EXPECT_EQ(FIND_REAL_TOL(2.0F, list, 4, 1e-5F), 4);
  // The third argument limits the search to the first three values, which hides the 2.0 in fourth
  // place.
  EXPECT_EQ(FIND_REAL_TOL(2.0F, list, 3, 1e-5F), -1);
  EXPECT_EQ(FIND_REAL_TOL(1.5F, list, 4, 1e-5F), -1);
  EXPECT_EQ(FIND_REAL_TOL(0.5F, list, 0, 1e-5F), -1);
}

// Faces over a table of node coordinates.
struct Face {
  // The lookup uses at(), which throws for an unknown number. A triangle passes 0 as its fourth
  // corner, so that corner must never be looked up.
  std::map<int, std::array<float, 3>> nodes;
  float area = -1;
  std::array<float, 3> normal{9, 9, 9};
  void run(int n1, int n2, int n3, int n4) {
    FACE_GEOMETRY([this](int n, std::array<float, 3>& xyz) { xyz = nodes.at(n); }, n1, n2, n3, n4, area, normal);
  }
};

TEST(FaceGeometry, NormalsAndAreasOfTrianglesAndQuadrilaterals) {
  struct Case {
    const char* what;
    std::array<int, 4> corners;
    float area;
    std::array<float, 3> normal;
  };
  Face f;
  f.nodes = {{1, {0, 0, 0}}, {2, {1, 0, 0}}, {3, {1, 1, 0}}, {4, {0, 1, 0}}, {5, {2, 0, 0}}, {6, {3, 0, 0}},
             {7, {0, 0, 2}}};
  // The corner order sets the sign of the normal. For corners 1, 7, 2 the edges (0, 0, 2) and (1,
  // 0, 0) have the cross product (0, 2, 0), hence the normal +y and the area 1. Where all corners
  // lie on one line, area and normal are both zero.
  const std::vector<Case> cases = {
      {"unit square counter-clockwise", {1, 2, 3, 4}, 1, {0, 0, 1}},
      {"unit square clockwise", {1, 4, 3, 2}, 1, {0, 0, -1}},
      {"triangle", {1, 2, 3, 0}, 0.5F, {0, 0, 1}},
      {"first two corners on one node", {1, 1, 3, 4}, 0.5F, {0, 0, 1}},
      {"three corners on one line", {1, 2, 5, 3}, 1, {0, 0, 1}},
      {"triangle in the x-z plane", {1, 7, 2, 0}, 1, {0, 1, 0}},
      {"collinear quadrilateral", {1, 2, 5, 6}, 0, {0, 0, 0}},
      {"collinear triangle", {1, 2, 6, 0}, 0, {0, 0, 0}},
      {"one point", {2, 2, 2, 2}, 0, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    f.run(c.corners[0], c.corners[1], c.corners[2], c.corners[3]);
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(f.area, c.area, 1e-6);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(f.normal[k], c.normal[k], 1e-6);
    EXPECT_TRUE(std::isfinite(f.area));
  }
}

TEST(FaceGeometry, ANearlyFlatTriangleWithANegativeHeronProductHasAreaZero) {
  // A sliver whose cross product is long enough for a normal but whose side lengths, rounded,
  // make the product under Heron's root negative (-1.6e-4).
  Face f;
  f.nodes = {{1, {4.22851753F, 9.97212982F, 0}}, {2, {10.9508152F, 10.0450783F, 0}},
             {3, {13.5608349F, 10.0732622F, 0}}};
  f.run(1, 2, 3, 0);
  // The comparison is exact because a root taken of the negative product would be NaN, not a small
  // number.
  EXPECT_EQ(f.area, 0.0F);
  EXPECT_NEAR(f.normal[2], -1.0F, 1e-6);
  // As the second triangle of a quadrilateral it adds nothing.
  f.nodes[4] = {4.22851753F, 20.0F, 0};
  // The corners 3, 4, 1 form a proper triangle and 3, 1, 2 the sliver. A NaN from the sliver would
  // spread to the sum of the two areas.
  f.run(3, 4, 1, 2);
  EXPECT_TRUE(std::isfinite(f.area));
  EXPECT_GT(f.area, 0.0F);
}

}  // namespace
}  // namespace kelvo::interface_files
