// Wet-part and dry-part meshing of hull patches.
#include <gtest/gtest.h>

#include "mesh/detail.hpp"
#include "mesh/mesh.hpp"
#include "mesh/tests/hulls.hpp"

namespace kelvo::mesh {
namespace {
using testing::Curve;
using testing::make_pln;
using testing::Patch;

DefaultValues sizes(int nbx, int nbz, int ecm = 1) {
  DefaultValues d;
  d.NBX.fill(nbx);
  d.NBZ.fill(nbz);
  d.END_CURVE_METHOD.fill(ecm);
  return d;
}

// A vertical straight curve at x from z0 up to z1 with n points, at y.
Curve vertical(float x, float y, float z0, float z1, int n) {
  Curve c;
  for (int j = 0; j < n; ++j) c.push_back({x, y, z0 + (z1 - z0) * static_cast<float>(j) / static_cast<float>(n - 1)});
  return c;
}

TEST(MeshHull, TypeCodesAfterMeshing) {
  struct Case {
    int code;
    float z0, z1;  // height range of every curve
    int expect;
  };
  // wholly wet, wholly dry and cut by the waterline, per input code
  const std::vector<Case> cases = {
      {1, -2, -1, 0},  {10, -2, -1, 0}, {-1, -2, -1, -2}, {-10, -2, -1, -2}, {0, -2, -1, 0}, {7, -2, -1, 7},
      {1, 1, 2, 2},    {10, 1, 2, 2},   {-1, 1, 2, 4},    {-10, 1, 2, 4},    {0, 1, 2, 0},  {1, -1, 1, 1},
      {-10, -1, 1, -10}, {2, -2, -1, 2},
  };
  for (const Case& c : cases) {
    PlnPatches pln = make_pln({Patch{c.code, {vertical(1, 1, c.z0, c.z1, 3), vertical(0, 1, c.z0, c.z1, 3)}}});
    PatchGrid wet;
    ASSERT_EQ(mesh_hull(pln, Placement{}, sizes(2, 2), wet), 0);
    EXPECT_EQ(pln.ptype(1), c.expect) << "code " << c.code << " z " << c.z0 << ".." << c.z1;
    const bool has_wet = c.z0 < 0.0f && c.code != 2;
    EXPECT_EQ(wet.meshed[1], has_wet) << "code " << c.code;
  }
}

TEST(MeshHull, PlacesEveryPointAlsoOfPatchesNotMeshed) {
  PlnPatches pln = make_pln({Patch{2, {vertical(1, 1, 0, 3, 3), vertical(0, 1, 0, 3, 3)}}});
  PatchGrid wet;
  Placement pl;
  pl.DZ = 1.0f;
  ASSERT_EQ(mesh_hull(pln, pl, sizes(2, 2), wet), 0);
  EXPECT_FLOAT_EQ(pln.z(1, 1, 1), -1.0f);
  EXPECT_FLOAT_EQ(pln.z(3, 2, 1), 2.0f);
  EXPECT_FALSE(wet.meshed[1]);
}

TEST(MeshHull, WaterlineRowAndColumnsOfACutPatch) {
  // two vertical curves from z = -2 to 2: the wet grid runs from z = 0 (k = 1) down to -2
  PlnPatches pln = make_pln({Patch{1, {vertical(1, 1, -2, 2, 5), vertical(0, 1, -2, 2, 5)}}});
  PatchGrid wet;
  ASSERT_EQ(mesh_hull(pln, Placement{}, sizes(2, 4), wet), 0);
  for (int k = 1; k <= 5; ++k)
    for (int i = 1; i <= 3; ++i) {
      EXPECT_FLOAT_EQ(wet.Z(i, k, 1), -0.5f * static_cast<float>(k - 1)) << i << "," << k;
      EXPECT_FLOAT_EQ(wet.X(i, k, 1), 1.0f - 0.5f * static_cast<float>(i - 1));
    }
}

TEST(MeshHull, WaterlinePointRules) {
  struct Case {
    const char* what;
    Curve c;
    float top_z;  // z of node k = 1 of the first column
    int wet_count_rows_at_zero;
  };
  // first column only matters: the second curve is a plain cut curve
  const std::vector<Case> cases = {
      {"point exactly on the plane is wet", {{1, 1, -1}, {1, 1, 0}, {1, 1, 1}}, 0.0f, 0},
      {"straddling within 1e-4 takes the wet point", {{1, 1, -1}, {1, 1, -0.00003f}, {1, 1, 0.00004f}}, -0.00003f, 0},
      {"interpolated crossing", {{1, 1, -1}, {1, 1, 3}}, 0.0f, 0},
  };
  for (const Case& c : cases) {
    PlnPatches pln = make_pln({Patch{1, {c.c, vertical(0, 1, -1, 1, 3)}}});
    PatchGrid wet;
    ASSERT_EQ(mesh_hull(pln, Placement{}, sizes(1, 2), wet), 0);
    EXPECT_FLOAT_EQ(wet.Z(1, 1, 1), c.top_z) << c.what;
    EXPECT_FLOAT_EQ(wet.Z(1, 3, 1), -1.0f) << c.what;
  }
}

TEST(MeshHull, CurveStartingAboveThePlaneHasNoWetPart) {
  // curve 2 starts above the plane and dips below later: it takes no part, so the rows run
  // straight from curve 1 to curve 3
  Curve dips{{0.5f, 5, 0.5f}, {0.5f, 5, -1}, {0.5f, 5, 1}};
  PlnPatches pln = make_pln({Patch{1, {vertical(1, 1, -1, 1, 3), dips, vertical(0, 1, -1, 1, 3)}}});
  PatchGrid wet;
  ASSERT_EQ(mesh_hull(pln, Placement{}, sizes(2, 2), wet), 0);
  for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(wet.Y(i, 2, 1), 1.0f);
}

TEST(MeshHull, DryEndCurvesGiveAPointColumn) {
  // curves 1 and 2 dry, curve 3 cut: column 2 is where the line through the first points of
  // curves 2 (z = 1, x = 2) and 3 (z = -1, x = 1) crosses z = 0: x = 1.5
  PlnPatches pln = make_pln({Patch{1, {vertical(3, 1, 1, 2, 2), vertical(2, 0, 1, 2, 2), vertical(1, 2, -1, 1, 3),
                                       vertical(0, 2, -1, 1, 3)}}});
  PatchGrid wet;
  ASSERT_EQ(mesh_hull(pln, Placement{}, sizes(2, 2), wet), 0);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_FLOAT_EQ(wet.X(1, k, 1), 1.5f) << k;
    EXPECT_FLOAT_EQ(wet.Y(1, k, 1), 1.0f) << k;
    EXPECT_FLOAT_EQ(wet.Z(1, k, 1), 0.0f) << k;
  }
  EXPECT_EQ(pln.ptype(1), 1);
}

TEST(MeshHull, RakedEndCurveShortensMiddleCurvesUnlessForbidden) {
  // first curve raked: from (2, -2) at the keel to (1, 0) at the waterline; a middle curve at
  // x = 1.5 lies behind only the lower part of the first column
  Curve raked{{2.0f, 1, -2}, {1.0f, 1, 0}, {0.5f, 1, 1}};
  Curve middle{{1.5f, 3, -2}, {1.5f, 3, 1}};
  Curve last = vertical(0, 1, -2, 1, 4);
  for (const int ecm : {1, 0}) {
    PlnPatches pln = make_pln({Patch{1, {raked, middle, last}}});
    PatchGrid wet;
    ASSERT_EQ(mesh_hull(pln, Placement{}, sizes(4, 4, ecm), wet), 0);
    // the middle curve lifts the row towards y = 3 only in the rows it takes part in
    int rows_with_middle = 0;
    for (int k = 1; k <= 5; ++k) {
      float ymax = 0;
      for (int i = 1; i <= 5; ++i) ymax = std::max(ymax, wet.Y(i, k, 1));
      if (ymax > 1.5f) ++rows_with_middle;
    }
    // first column nodes at x >= 1.5: z from -1 down to -2, 3 of 5 nodes
    EXPECT_EQ(rows_with_middle, ecm == 1 ? 3 : 5) << "END_CURVE_METHOD " << ecm;
  }
  // beyond the x range of the first end curve the middle curve is dropped under both settings
  for (const int ecm : {1, 0}) {
    Curve far_middle{{2.5f, 3, -2}, {2.5f, 3, 1}};
    PlnPatches pln = make_pln({Patch{1, {raked, far_middle, last}}});
    PatchGrid wet;
    ASSERT_EQ(mesh_hull(pln, Placement{}, sizes(4, 4, ecm), wet), 0);
    for (int k = 1; k <= 5; ++k)
      for (int i = 1; i <= 5; ++i) EXPECT_LT(wet.Y(i, k, 1), 1.5f) << ecm;
  }
}

TEST(MeshHull, AllocationFailureIsReported) {
  PlnPatches pln = make_pln({Patch{1, {vertical(1, 1, -1, 1, 3), vertical(0, 1, -1, 1, 3)}}});
  PatchGrid wet;
  mesh_data = MeshData{};
  mesh_data.alloc_limit = 10;
  EXPECT_EQ(mesh_hull(pln, Placement{}, sizes(40, 12), wet), ST_NO_MEMORY_HULL);
  mesh_data = MeshData{};
  EXPECT_FALSE(wet.allocated());
}

TEST(MeshSheets, DryPartOfCutAndDryPatches) {
  // patch 1 cut (z -1..1), patch 2 wholly wet (skipped), patch 3 of code 2 (dry, meshed here)
  PlnPatches pln = make_pln({Patch{1, {vertical(1, 1, -1, 1, 3), vertical(0, 1, -1, 1, 3)}},
                             Patch{1, {vertical(1, 2, -2, -1, 3), vertical(0, 2, -2, -1, 3)}},
                             Patch{2, {vertical(1, 3, 0.5f, 2, 3), vertical(0, 3, 0.5f, 2, 3)}}});
  PatchGrid wet, dry;
  const DefaultValues d = sizes(2, 2);
  ASSERT_EQ(mesh_hull(pln, Placement{}, d, wet), 0);
  bool has_dry = false;
  ASSERT_EQ(mesh_sheets(pln, d, dry, has_dry), 0);
  EXPECT_TRUE(has_dry);
  EXPECT_EQ(pln.ptype(2), 0);
  EXPECT_TRUE(dry.meshed[1]);
  EXPECT_FALSE(dry.meshed[2]);
  EXPECT_TRUE(dry.meshed[3]);
  // row 1 at the top, row nz on the waterline
  for (int i = 1; i <= 3; ++i) {
    EXPECT_FLOAT_EQ(dry.Z(i, 1, 1), 1.0f);
    EXPECT_FLOAT_EQ(dry.Z(i, 3, 1), 0.0f);
    EXPECT_FLOAT_EQ(dry.Z(i, 3, 3), 0.5f);  // a dry curve is taken whole
  }
}

TEST(MeshSheets, EndPointColumnLiesOnThePlane) {
  // curve 1 wholly wet, curve 2 and 3 cut: the dry point column is on the line through the
  // last points of curves 1 (x 2, z -0.5) and 2 (x 1, z 1), at z = 0 exactly
  PlnPatches pln = make_pln({Patch{1, {vertical(2, 1, -2, -0.5f, 3), vertical(1, 1, -1, 1, 3), vertical(0, 1, -1, 1, 3)}}});
  PatchGrid wet, dry;
  const DefaultValues d = sizes(2, 2);
  ASSERT_EQ(mesh_hull(pln, Placement{}, d, wet), 0);
  bool has_dry = false;
  ASSERT_EQ(mesh_sheets(pln, d, dry, has_dry), 0);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_FLOAT_EQ(dry.X(1, k, 1), 2.0f - 1.0f / 3.0f) << k;
    EXPECT_EQ(dry.Z(1, k, 1), 0.0f) << k;
  }
}

TEST(MeshSheets, NoDryPartBelowTheRelativeHeightLimit) {
  // highest point 5e-5 above the plane over a length of 1: below 1e-4 times the length
  PlnPatches pln = make_pln({Patch{1, {vertical(1, 1, -1, 5e-5f, 3), vertical(0, 1, -1, 5e-5f, 3)}}});
  PatchGrid wet, dry;
  const DefaultValues d = sizes(2, 2);
  ASSERT_EQ(mesh_hull(pln, Placement{}, d, wet), 0);
  bool has_dry = true;
  EXPECT_EQ(mesh_sheets(pln, d, dry, has_dry), 0);
  EXPECT_FALSE(has_dry);
  EXPECT_FALSE(dry.allocated());
}

TEST(MeshOrientation, WetAndDryPartsAreTurnedByTheirSide) {
  struct Case {
    int code;
    float z0, z1;           // heights of the two curves (bow at x = 1, stern at x = 0)
    bool wet_reversed;      // node 1 of the wet part at the stern
    bool dry_reversed;      // node 1 of the dry part at the stern
    int code_after;         // after the free-surface and dry-model writers
  };
  const std::vector<Case> cases = {
      {1, -1, 1, false, false, 1},   {-1, -1, 1, true, true, -1},  {10, -1, 1, false, false, 10},
      {-10, -1, 1, true, true, -10}, {-1, -2, -1, true, false, 0},  // wholly wet: -2, turned, becomes 0
      {-1, 0.5f, 2, false, true, 2},                                 // wholly dry: 4, turned, becomes 2
      {2, 0.5f, 2, false, false, 2},
  };
  for (const Case& c : cases) {
    PlnPatches pln = make_pln({Patch{c.code, {vertical(1, 1, c.z0, c.z1, 3), vertical(0, 1, c.z0, c.z1, 3)}}});
    const DefaultValues d = sizes(2, 2);
    PatchGrid wet, dry;
    ASSERT_EQ(mesh_hull(pln, Placement{}, d, wet), 0);
    bool has_dry = false;
    ASSERT_EQ(mesh_sheets(pln, d, dry, has_dry), 0);
    std::vector<int> deleted(1, 0);
    detail::WetParts wp;
    ASSERT_EQ(detail::prepare_wet_parts(pln, d, wet, deleted, wp), 0);
    const bool wet_part = c.z0 < 0.0f && c.code != 2, dry_part = c.z1 > 0.0f;
    ASSERT_EQ(wp.kept_part[1], wet_part) << "code " << c.code;
    if (wet_part) {
      EXPECT_EQ(wp.px[1][0] == 0.0f, c.wet_reversed) << "code " << c.code;
    }
    TvgModel model;
    ASSERT_EQ(build_tvg_dry(pln, d, Placement{}, dry, deleted, "d_dry.tvg", model), 0);
    ASSERT_EQ(model.parts.size(), dry_part ? 1u : 0u) << "code " << c.code;
    if (dry_part) {
      EXPECT_EQ(model.parts[0].x[0] == 0.0f, c.dry_reversed) << "code " << c.code;
    }
    EXPECT_EQ(pln.ptype(1), c.code_after) << "code " << c.code;
    EXPECT_FALSE(dry.allocated());  // the dry grid is released after the dry model
  }
}

TEST(MeshOrientation, FlatDryPartIsDroppedAndMarked) {
  // 100 long, 1 high above the waterline, one panel along and two up: ratio about 0.005
  PlnPatches pln = make_pln({Patch{1, {vertical(100, 1, -50, 1, 4), vertical(0, 1, -50, 1, 4)}}});
  const DefaultValues d = sizes(1, 2);
  PatchGrid wet, dry;
  ASSERT_EQ(mesh_hull(pln, Placement{}, d, wet), 0);
  bool has_dry = false;
  ASSERT_EQ(mesh_sheets(pln, d, dry, has_dry), 0);
  std::vector<int> deleted(1, 0);
  TvgModel model;
  ASSERT_EQ(build_tvg_dry(pln, d, Placement{}, dry, deleted, "d_dry.tvg", model), 0);
  EXPECT_TRUE(model.parts.empty());
  EXPECT_EQ(deleted[0], -1);
}

}  // namespace
}  // namespace kelvo::mesh
