// Panel-model reader: layouts, scaling, limits, the tail, the pair of files, the status
// codes and the listing lines, and the range checks that keep a bad file from writing out of
// bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "panel_model/panel_model.hpp"
#include "panel_model/tests/tvg_fixture.hpp"
#include "platform/fio.hpp"

namespace pm = kelvo::panel_model;
namespace fx = panel_fixture;

namespace {

// Half model with 5 x 5 elements on each of four wet hull sheets. That gives 36 nodes and 7 x 7 =
// 49 unknowns per sheet, so 144 nodes and 196 unknowns in all; the literal offsets in later tests
// rest on these counts.
fx::Model box_model() {
  fx::Model m;
  m.isym = 1;
  m.patches = fx::half_box(10, 1, 1, 5);
  return m;
}

// The sheet spans 14 in x and 4 in y whatever the element counts, because the steps are divided by
// n1 and n2. With the default x0 it covers x = -2 to 12, so a second sheet at x0 = 20 lies clear
// of it.
fx::Patch fs_sheet(int n1, int n2, double x0 = -2, double y0 = 0) {
  return fx::plane(n1, n2, 3, 0, {x0, y0, 0}, {14.0 / n1, 0, 0}, {0, 4.0 / n2, 0});
}

// Titles come back padded with blanks to 200 characters, so they are stripped before comparing.
// The empty check keeps back() valid when the text is all blanks.
std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The unit is closed before the file is read back, so that the whole listing is on disk. The
// checks are EXPECT and not ASSERT because gtest allows ASSERT only in functions that return void.
std::string listing_of(const pm::TvgResult& r, int& stop) {
  const auto file = fx::workdir() / "report.lis";
  kelvo::fio::OpenSpec opts;
  opts.file = file.string();
  opts.status = "REPLACE";
  EXPECT_EQ(kelvo::fio::OPEN(61, opts), 0);
  stop = pm::write_tvg_report(61, r);
  EXPECT_EQ(kelvo::fio::CLOSE(61), 0);
  return fx::read_file(file);
}

}  // namespace

// Column 8 is varied between a blank and an underscore to show that it has no say in the choice.
// The two older-layout titles look like version lines but must still be taken as titles.
TEST(ReadTvg, LayoutChosenByColumnsOneToSevenAndNineToEleven) {
  struct Case {
    bool current;
    char column8;
    std::string title;  // first line of an older-layout file
    std::string expect_title;
  };
  const Case cases[] = {
      {true, ' ', "", "test model"},
      {true, '_', "", "test model"},
      {false, ' ', "Version 2.1 hull", "Version 2.1 hull"},
      {false, ' ', "version 2.0", "version 2.0"},
  };
  for (const auto& c : cases) {
    fx::Model m;
    m.current_layout = c.current;
    m.column8 = c.column8;
    if (!c.current) m.title = c.title;
    m.patches = {fs_sheet(5, 5)};
    pm::Grid g;
    pm::TvgResult r;
    ASSERT_EQ(fx::read_model(g, m, "layout.tvg", 1.0f, r), 0);
    // The streamed text is guarded because message may be empty, and message[0] would then be out
    // of range.
    ASSERT_EQ(r.tvg_status, 0) << c.expect_title << ": " << (r.message.empty() ? "" : r.message[0]);
    EXPECT_EQ(trimmed(g.title), c.expect_title);
    EXPECT_EQ(g.title.size(), 200u);
    EXPECT_EQ(g.npatch, 1);
    // A 5 x 5 sheet has one extra row of unknowns on each side: (5 + 2) x (5 + 2) = 49.
    EXPECT_EQ(g.ntot, 49);
  }
}

// Lengths are divided by the reference length and angles turn from degrees into radians without
// that division: z0 = -5 / 100 = -0.05, angle_y = 2 x pi / 180 = 0.0349. Each field has a
// different input, so swapped fields would show.
TEST(ReadTvg, HeaderTransformIsScaledAndConverted) {
  fx::Model m;
  m.z0 = -5;
  m.angle_y = 2;
  m.x0 = 30;
  m.y0 = 10;
  m.angle_x = -1;
  m.angle_z = 90;
  m.rotate_first = true;
  m.patches = {fs_sheet(5, 5)};
  pm::Grid g;
  pm::TvgResult r;
  ASSERT_EQ(fx::read_model(g, m, "transform.tvg", 100.0f, r), 0);
  ASSERT_EQ(r.tvg_status, 0);
  const auto& t = g.mesh_transform;
  EXPECT_FLOAT_EQ(t.z0, -0.05f);
  EXPECT_FLOAT_EQ(t.angle_y, 0.034906585f);
  EXPECT_FLOAT_EQ(t.x0, 0.3f);
  EXPECT_FLOAT_EQ(t.y0, 0.1f);
  EXPECT_FLOAT_EQ(t.angle_x, -0.017453292f);
  EXPECT_FLOAT_EQ(t.angle_z, 90 * 3.1415925f / 180);
  EXPECT_TRUE(t.rotate_first);
  EXPECT_EQ(g.mesh_code, "o");
  // nodes divided by the reference length
  EXPECT_FLOAT_EQ(g.grid_nodes(1, 2), (-2 + 14.0f / 5) / 100);
  // Node 36 is the last of the 6 x 6 nodes, at y = 4, and 4 / 100 = 0.04. Node 2 above is one step
  // along the first direction, at x = -2 + 14 / 5.
  EXPECT_FLOAT_EQ(g.grid_nodes(2, 36), 0.04f);

  // older layout: npatch, z0, angle_y and x0 in one record; the rest 0 and false
  m.current_layout = false;
  ASSERT_EQ(fx::read_model(g, m, "transform_old.tvg", 100.0f, r), 0);
  ASSERT_EQ(r.tvg_status, 0);
  EXPECT_FLOAT_EQ(g.mesh_transform.z0, -0.05f);
  EXPECT_FLOAT_EQ(g.mesh_transform.angle_y, 0.034906585f);
  EXPECT_FLOAT_EQ(g.mesh_transform.x0, 0.3f);
  // The first read left nonzero values and a true flag in these fields of the same grid, so a
  // value carried over from it would fail here.
  EXPECT_EQ(g.mesh_transform.y0, 0.0f);
  EXPECT_EQ(g.mesh_transform.angle_x, 0.0f);
  EXPECT_EQ(g.mesh_transform.angle_z, 0.0f);
  EXPECT_FALSE(g.mesh_transform.rotate_first);
}

// The expected numbers follow from box_model: unknowns run sheet by sheet with 49 each, nodes with
// 36 each, so the offset of a sheet differs between the two numberings.
TEST(ReadTvg, HalfBoxGridNumberingAndWaterline) {
  pm::Grid g;
  pm::TvgResult r;
  ASSERT_EQ(fx::read_model(g, box_model(), "box.tvg", 1.0f, r), 0);
  ASSERT_EQ(r.tvg_status, 0);
  EXPECT_EQ(r.fs_small_patch, 0);
  EXPECT_EQ(r.tail_count, 0);
  EXPECT_EQ(g.isym, 1);
  EXPECT_EQ(g.npatch, 4);
  EXPECT_EQ(g.ntot, 4 * 49);
  for (int p = 1; p <= 4; ++p) {
    EXPECT_EQ(g.NP1(p), 7);
    EXPECT_EQ(g.NP2(p), 7);
    EXPECT_EQ(g.NP(p), 49);
    EXPECT_EQ(g.KP(p), 2);
    EXPECT_EQ(g.MP(p), 1);
  }
  // waterline of the wet hull sheets: the corners on z = 0 run from x = 0 to 10
  EXPECT_FLOAT_EQ(g.waterline_xmin, 0.0f);
  EXPECT_FLOAT_EQ(g.waterline_xmax, 10.0f);
  // first panel of sheet 2 (the side y = 1): element (1, 1), corners from the nodes of that
  // sheet, which start after the 36 nodes of sheet 1
  const int k = 49 + 2 + 7;
  // k = 58 is local unknown 9 of sheet 2: the first row of 7 and the first entry of the second row
  // belong to the outer ring around the 5 x 5 panels.
  EXPECT_EQ(g.indom(k), 1);
  // The x of corner c is stored at row c and its z at row 8 + c, so rows 1 and 9 belong to corner
  // 1, rows 3 and 11 to corner 3.
  EXPECT_FLOAT_EQ(g.panel_corners(1, k), 2.0f);   // corner 1 = node (2, 2): x
  EXPECT_FLOAT_EQ(g.panel_corners(9, k), -0.8f);  // its z
  EXPECT_FLOAT_EQ(g.panel_corners(3, k), 0.0f);   // corner 3 = node (1, 1)
  EXPECT_FLOAT_EQ(g.panel_corners(11, k), -1.0f);
  EXPECT_FLOAT_EQ(g.grid_nodes(2, 36 + 1), 1.0f);
  // The centroid lies midway between the corners: x = (0 + 2) / 2 = 1 and, below, z = (-1 - 0.8) /
  // 2 = -0.9.
  EXPECT_FLOAT_EQ(g.xct(1, k), 1.0f);
  EXPECT_FLOAT_EQ(g.xct(3, k), -0.9f);
  EXPECT_FLOAT_EQ(g.nvec(2, k), -1.0f);  // into the hull
  // The first moment entry is the area, 2 long by 0.2 high.
  EXPECT_NEAR(g.panel_moments(1, k), 0.4f, 1e-6f);
  for (int q = 1; q <= g.ntot; ++q) EXPECT_EQ(g.fs_edge_links(1, q), 0);
  // without wet hull corners on z = 0 the extent stays at its start values
  fx::Model deep = box_model();
  // The first sheet alone has no corner on z = 0. The grid still held the extent 0 to 10 from the
  // previous read, so this also shows that a read starts the extent afresh.
  deep.patches.resize(1);
  ASSERT_EQ(fx::read_model(g, deep, "bottom.tvg", 1.0f, r), 0);
  ASSERT_EQ(r.tvg_status, 0);
  // The maximum starts far below the minimum, so an extent that met no point can be told by xmax <
  // xmin.
  EXPECT_EQ(g.waterline_xmax, -1e15f);
  EXPECT_EQ(g.waterline_xmin, 1e15f);
}

// What is derived from the stencils is keyed on their build: every read of a model, also of the
// same model into the same grid, builds them under a number no earlier build had.
TEST(ReadTvg, EveryReadBuildsTheStencilsUnderANewNumber) {
  pm::Grid g;
  EXPECT_EQ(g.stencil_build, 0u);
  pm::TvgResult r;
  std::vector<std::uint64_t> builds;
  for (int k = 0; k < 3; ++k) {
    // A fresh grid has stencil_build back at 0. The third read must still give a new number, so
    // the numbering cannot be kept in the grid itself.
    if (k == 2) g = {};
    ASSERT_EQ(fx::read_model(g, box_model(), "box.tvg", 1.0f, r), 0);
    ASSERT_EQ(r.tvg_status, 0);
    EXPECT_NE(g.stencil_build, 0u);
    // Compared with all earlier builds and not just the last one, since two alternating numbers
    // would pass the weaker check.
    for (std::uint64_t b : builds) EXPECT_NE(g.stencil_build, b);
    builds.push_back(g.stencil_build);
  }
}

TEST(ReadTvg, StoredFilesInBothLayouts) {
  const std::string dir = KELVO_TEST_DATA;
  {
    pm::Grid g;
    pm::GridDims d;
    d.maxsh = 8;
    // Nodes and panels are sized at twice the file's 4 x 36 and 4 x 25 because this is a half
    // model; the full model further down gets the plain counts 36 and 25. The unknowns are not
    // doubled in either case.
    d.maxn = 4 * 36 * 2;
    d.ntot = 4 * 49;
    d.isym = 1;
    d.npan = 2 * 100;
    pm::allocate_grid(g, d);
    kelvo::fio::OpenSpec opts;
    opts.file = dir + "/half_box_v2.tvg";
    opts.status = "OLD";
    opts.action = "READ";
    ASSERT_EQ(kelvo::fio::OPEN(32, opts), 0) << kelvo::fio::last_iomsg();
    pm::TvgResult r;
    pm::READ_TVG(g, 32, 1.0f, r);
    ASSERT_EQ(r.tvg_status, 0) << (r.message.empty() ? "" : r.message[0]);
    EXPECT_FALSE(kelvo::fio::unit_is_open(32));  // closed on success
    EXPECT_EQ(trimmed(g.title), "half_box");
    EXPECT_EQ(g.ntot, 196);
    EXPECT_EQ(r.tail_count, 0);  // the count line "   0"
    // Node 6 ends the first row of 6 nodes, at the far end of the box.
    EXPECT_FLOAT_EQ(g.grid_nodes(1, 6), 10.0f);
  }
  {
    pm::Grid g;
    pm::GridDims d;
    d.maxsh = 2;
    d.maxn = 36;
    d.ntot = 49;
    d.npan = 25;
    pm::allocate_grid(g, d);
    kelvo::fio::OpenSpec opts;
    opts.file = dir + "/fs_sheet_old.tvg";
    opts.status = "OLD";
    opts.action = "READ";
    ASSERT_EQ(kelvo::fio::OPEN(32, opts), 0);
    pm::TvgResult r;
    pm::READ_TVG(g, 32, 100.0f, r);
    ASSERT_EQ(r.tvg_status, 0) << (r.message.empty() ? "" : r.message[0]);
    EXPECT_EQ(trimmed(g.title), "fs sheet older layout");
    EXPECT_EQ(g.isym, 0);
    EXPECT_FLOAT_EQ(g.mesh_transform.z0, -0.5f);
    EXPECT_FLOAT_EQ(g.mesh_transform.x0, 1.5f);
    EXPECT_EQ(r.tail_count, 1);
    const int links[6] = {1, 4, 13, 20, 1, 1};
    // The record's values after the unknown number go to rows 1 to 6 of that unknown's column.
    // Unknown 9 is the first panel of a 7 x 7 sheet; its neighbour 10 has no record and stays 0.
    for (int f = 1; f <= 6; ++f) EXPECT_EQ(g.fs_edge_links(f, 9), links[f - 1]);
    EXPECT_EQ(g.fs_edge_links(1, 10), 0);
    EXPECT_FLOAT_EQ(g.grid_nodes(1, 36), 0.12f);
  }
}

// The minimum of 5 elements holds for each direction on its own: 4 x 10 has more elements than 5 x
// 5 and is still too small. Whether that warns or stops the read depends on the patch.
TEST(ReadTvg, SmallPatchesAndPatchLimit) {
  {  // a free-surface patch of 4 x 10 warns and is read
    fx::Model m;
    m.patches = {fs_sheet(4, 10), fs_sheet(5, 5, 20)};
    pm::Grid g;
    pm::TvgResult r;
    ASSERT_EQ(fx::read_model(g, m, "small_fs.tvg", 1.0f, r), 0);
    EXPECT_EQ(r.tvg_status, 0);
    EXPECT_EQ(r.fs_small_patch, 1);
    // The small patch counts in full, with 4 x 10 elements giving 6 x 12 = 72 unknowns before the
    // 49 of the second sheet.
    EXPECT_EQ(g.ntot, 6 * 12 + 49);
  }
  {  // a hull patch of 4 x 10 stops the read after its header
    fx::Model m = box_model();
    m.patches[1] = fx::plane(4, 10, 2, 1, {0, 0, 0}, {1, 0, 0}, {0, 0, 0.1});
    pm::Grid g;
    pm::TvgResult r;
    ASSERT_EQ(fx::read_model(g, m, "small_hull.tvg", 1.0f, r), 0);
    EXPECT_EQ(r.tvg_status, pm::TVG_TOO_FEW_ELEMENTS);
    // Had the patch been read to its end, NP1 would be 4 + 2 = 6.
    EXPECT_EQ(g.NP1(2), 4);  // still the element count: nothing after the header was read
    EXPECT_EQ(g.NP2(2), 10);
    EXPECT_EQ(g.NP1(3), 0);
    // The total holds sheet 1 alone, so the refused patch has not been added.
    EXPECT_EQ(g.ntot, 49);
  }
  {  // exactly maxsh patches are taken, one more is refused before any patch is read
    fx::Model m;
    m.patches = {fs_sheet(5, 5), fs_sheet(5, 5, 20)};
    pm::Grid g;
    pm::TvgResult r;
    const auto file = fx::workdir() / "limit.tvg";
    fx::write(file, m);
    // The order 2, 1 matters: the first pass fills NP1(1), so finding 0 there in the second pass
    // also shows that allocating the grid again clears it.
    for (int maxsh : {2, 1}) {
      pm::GridDims d = fx::dims_for(m);
      d.maxsh = maxsh;
      pm::allocate_grid(g, d);
      kelvo::fio::OpenSpec opts;
      opts.file = file.string();
      opts.status = "OLD";
      ASSERT_EQ(kelvo::fio::OPEN(33, opts), 0);
      // The CLOSE after this call ignores its status, because the reader has already closed the
      // unit when it succeeds and leaves it to the caller on an error.
      pm::READ_TVG(g, 33, 1.0f, r);
      (void)kelvo::fio::CLOSE(33);
      if (maxsh == 2) {
        EXPECT_EQ(r.tvg_status, 0);
      } else {
        EXPECT_EQ(r.tvg_status, pm::TVG_TOO_MANY_SHEETS);
        EXPECT_EQ(g.NP1(1), 0);
      }
    }
  }
}

// The warning comes before an error and does not set the stop value by itself. Statuses 1 and 4
// have fixed text in the report, while status 5 prints the lines the reader put into message.
TEST(ReadTvg, ReportLinesOfWarningAndErrors) {
  struct Case {
    int status, small;
    std::vector<std::string> message;
    std::string expect;
    int stop;
  };
  // The block ends with a line of 39 blanks. The listing is compared character by character, so
  // the blanks are part of the expected text.
  const std::string warn =
      "WARNING: Too few elements on some free surface patches.\n"
      "         The recommended minimum element number is 5.\n" +
      std::string(39, ' ') + "\n";
  const Case cases[] = {
      {0, 0, {}, "", 0},
      {0, 1, {}, warn, 0},
      {1, 0, {}, "ERROR: Too many spline sheets.\n", 1},
      {4, 1, {},
       warn + "ERROR: Too few elements on some wet patches.\n"
              "       The minimum number of elements on each wet patch is 5.\n",
       1},
      {5, 0, {"ERROR: something named"}, "ERROR: something named\n", 1},
  };
  for (const auto& c : cases) {
    pm::TvgResult r;
    r.tvg_status = c.status;
    r.fs_small_patch = c.small;
    r.message = c.message;
    int stop = -1;
    EXPECT_EQ(listing_of(r, stop), c.expect);
    EXPECT_EQ(stop, c.stop);
  }
}

// Each case breaks one thing in a model of two 5 x 5 sheets, which has 72 nodes and 98 unknowns.
TEST(ReadTvg, MalformedFilesGiveAStatusAndAMessage) {
  struct Case {
    std::string name;
    std::function<void(fx::Model&, pm::GridDims&)> spoil;
    int status;
    std::string fragment;  // part of the message
  };
  // The two size cases are short by exactly one, 71 nodes and 97 unknowns, to catch an off-by-one
  // in the limit check; the message names 98, where the second patch would end.
  const Case cases[] = {
      {"more nodes than allocated", [](fx::Model&, pm::GridDims& d) { d.maxn = 2 * 36 - 1; }, pm::TVG_TOO_LARGE,
       "larger than its arrays"},
      {"more unknowns than allocated", [](fx::Model&, pm::GridDims& d) { d.ntot = 2 * 49 - 1; }, pm::TVG_TOO_LARGE,
       "unknown 98"},
      {"patch type 7",
       [](fx::Model& m, pm::GridDims&) { m.patches[1].kp = 7; }, pm::TVG_BAD_VALUE, "type 7"},
      {"tail unknown beyond ntot",
       [](fx::Model& m, pm::GridDims&) {
         m.tail = true;
         // The first record is valid, so the message has to count records to name the second one;
         // 99 is one past the 98 unknowns.
         m.tail_records = {{9, 1, 4, 13, 20, 1, 1}, {99, 1, 4, 13, 20, 1, 1}};
       },
       pm::TVG_BAD_VALUE, "record 2"},
      {"tail unknown 0",
       [](fx::Model& m, pm::GridDims&) {
         m.tail = true;
         m.tail_records = {{0, 0, 0, 0, 0, 0, 0}};
       },
       pm::TVG_BAD_VALUE, "unknown 0"},
      {"tail edge code 5",
       [](fx::Model& m, pm::GridDims&) {
         m.tail = true;
         m.tail_records = {{9, 1, 4, 13, 20, 5, 1}};
       },
       pm::TVG_BAD_VALUE, "edge codes"},
      {"tail linked unknown beyond ntot",
       [](fx::Model& m, pm::GridDims&) {
         m.tail = true;
         m.tail_records = {{9, 1, 4, 13, 200, 1, 1}};
       },
       pm::TVG_BAD_VALUE, "linked unknowns"},
      {"tail patch beyond npatch",
       [](fx::Model& m, pm::GridDims&) {
         m.tail = true;
         // The model has two patches, so patch 3 is the first number out of range.
         m.tail_records = {{9, 3, 4, 13, 20, 1, 1}};
       },
       pm::TVG_BAD_VALUE, "patch 3"},
      {"degenerate panel",
       [](fx::Model& m, pm::GridDims&) {
         // The old node function is copied first, since the new one replaces it and calls it.
         // Nodes (3, 1), (2, 2) and (3, 2) all land on node (2, 1), which shrinks element (2, 1)
         // to a point, while element (1, 1) keeps the area of a triangle.
         auto base = m.patches[1].node;
         m.patches[1].node = [base](int a, int b) {
           auto x = base(a, b);
           if (a == 3 && b == 2) x = base(2, 1);  // fold node (3, 2) back onto the line of (1..2, 1)
           if (a == 2 && b == 2) x = base(2, 1);
           if (a == 3 && b == 1) x = base(2, 1);
           return x;
         };
       },
       pm::TVG_DEGENERATE, "of sheet 2"},
  };
  for (const auto& c : cases) {
    fx::Model m;
    m.patches = {fs_sheet(5, 5), fs_sheet(5, 5, 20)};
    pm::GridDims d = fx::dims_for(m);
    // The sizes were taken from the intact model, so a case can change the model without the
    // arrays following it, or shrink the arrays while the file stays as it was.
    c.spoil(m, d);
    const auto file = fx::workdir() / "bad.tvg";
    fx::write(file, m);
    pm::Grid g;
    pm::allocate_grid(g, d);
    kelvo::fio::OpenSpec opts;
    opts.file = file.string();
    opts.status = "OLD";
    ASSERT_EQ(kelvo::fio::OPEN(34, opts), 0);
    pm::TvgResult r;
    pm::READ_TVG(g, 34, 1.0f, r);
    (void)kelvo::fio::CLOSE(34);
    EXPECT_EQ(r.tvg_status, c.status) << c.name;
    // ASSERT stops the test here when there is no message, because the next lines index
    // message[0].
    ASSERT_EQ(r.message.size(), 1u) << c.name;
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(r.message[0].rfind("ERROR: ", 0), 0u) << c.name;
    EXPECT_NE(r.message[0].find(c.fragment), std::string::npos) << c.name << ": " << r.message[0];
  }
}

TEST(ReadTvg, TruncatedFilesAreReadErrors) {
  fx::Model m;
  m.patches = {fs_sheet(5, 5)};
  const std::string full = fx::text(m);
  // cut inside the header, after the patch header and in the middle of the node records
  const std::size_t node_start = full.find('\n', full.find("5 5")) + 1;
  // The middle cut falls exactly between two records: the patch header is complete but its nodes
  // are absent, so the end of the file must be noticed without a half-read line.
  for (std::size_t cut : {full.find('\n') + 1, node_start, node_start + 200}) {
    const auto file = fx::workdir() / "cut.tvg";
    fx::write_text(file, full.substr(0, cut));
    pm::Grid g;
    pm::allocate_grid(g, fx::dims_for(m));
    kelvo::fio::OpenSpec opts;
    opts.file = file.string();
    opts.status = "OLD";
    ASSERT_EQ(kelvo::fio::OPEN(35, opts), 0);
    pm::TvgResult r;
    pm::READ_TVG(g, 35, 1.0f, r);
    EXPECT_TRUE(kelvo::fio::unit_is_open(35));  // left open on an error return
    (void)kelvo::fio::CLOSE(35);
    EXPECT_EQ(r.tvg_status, pm::TVG_IO_ERROR) << cut;
    ASSERT_EQ(r.message.size(), 1u);
    EXPECT_NE(r.message[0].find("Reading the panel-model file failed"), std::string::npos) << r.message[0];
  }
  // a bad number in a node record
  std::string bad = full;
  // Three characters of the first node record are overwritten in place, so the line count stays
  // the same and the fault is in the number itself.
  bad.replace(node_start + 1, 3, "x.y");
  fx::write_text(fx::workdir() / "cut.tvg", bad);
  pm::Grid g;
  pm::allocate_grid(g, fx::dims_for(m));
  kelvo::fio::OpenSpec opts;
  opts.file = (fx::workdir() / "cut.tvg").string();
  opts.status = "OLD";
  ASSERT_EQ(kelvo::fio::OPEN(35, opts), 0);
  pm::TvgResult r;
  pm::READ_TVG(g, 35, 1.0f, r);
  (void)kelvo::fio::CLOSE(35);
  EXPECT_EQ(r.tvg_status, pm::TVG_IO_ERROR);
}

// The reader appends the second file to the first: patches, nodes and unknowns continue counting,
// while title and placement are replaced by those of the second file.
TEST(ReadTvgPair, HullThenFreeSurfaceFile) {
  fx::Model hull = box_model();
  hull.title = "hull title";
  hull.z0 = -1;
  fx::Model fs;
  fs.title = "fs title";
  fs.isym = 1;
  fs.z0 = -3;
  // The second patch has 2 elements in one direction and the same type 2 as the hull sheets, but
  // its wet flag is 0, so it warns; the small hull patch tested earlier had the flag 1 and stopped
  // the read.
  fs.patches = {fs_sheet(5, 5), fx::plane(2, 5, 2, 0, {0, 0, 0}, {1, 0, 0}, {0, 1, 0})};  // small: warns
  fs.tail = true;
  // Tail records use the numbering of the combined model: 196 + 9 = 205 is the first panel after
  // the hull's unknowns.
  fs.tail_records = {{196 + 9, 1, 4, 20, 27, 1, 1}};
  const auto hull_file = fx::workdir() / "pair_hull.tvg";
  const auto fs_file = fx::workdir() / "pair_fs.tvg";
  fx::write(hull_file, hull);
  fx::write(fs_file, fs);
  fx::Model both = hull;
  // The grid has to hold both files at once, so it is sized from a model with the patches of both.
  both.patches.insert(both.patches.end(), fs.patches.begin(), fs.patches.end());

  pm::Grid g;
  pm::allocate_grid(g, fx::dims_for(both));
  pm::TvgResult r;
  pm::READ_TVG_PAIR(g, 40, hull_file.string(), fs_file.string(), 10.0f, r);
  ASSERT_EQ(r.tvg_status, 0) << (r.message.empty() ? "" : r.message[0]);
  EXPECT_EQ(r.fs_small_patch, 1);
  EXPECT_EQ(g.npatch, 6);
  // The 2 x 5 patch adds (2 + 2) x (5 + 2) = 28 unknowns, which makes 273.
  EXPECT_EQ(g.ntot, 196 + 49 + 4 * 7);
  EXPECT_EQ(trimmed(g.title), "fs title");
  // -3 / 10 comes from the free-surface file; the hull's value would have given -0.1.
  EXPECT_FLOAT_EQ(g.mesh_transform.z0, -0.3f);
  // the first unknown of the free-surface file follows the hull's last one; its nodes are
  // scaled and follow the hull's 144 nodes
  EXPECT_EQ(g.KP(5), 3);
  EXPECT_EQ(g.indom(196 + 9), 1);
  EXPECT_FLOAT_EQ(g.panel_corners(3, 196 + 9), -0.2f);  // corner 3 = node (1, 1) at x = -2
  EXPECT_FLOAT_EQ(g.grid_nodes(1, 145), -0.2f);
  EXPECT_EQ(r.tail_count, 1);
  // The linked unknown is stored as written in the record, without adding the hull's 196.
  EXPECT_EQ(g.fs_edge_links(3, 196 + 9), 20);
  // the waterline extent is taken from the hull file only
  EXPECT_FLOAT_EQ(g.waterline_xmax, 1.0f);

  // the patch limit counts both files
  pm::GridDims d = fx::dims_for(both);
  // Four and two patches each fit into 5, but the six together do not, so a check made per file
  // would miss this.
  d.maxsh = 5;
  pm::allocate_grid(g, d);
  pm::READ_TVG_PAIR(g, 40, hull_file.string(), fs_file.string(), 10.0f, r);
  EXPECT_EQ(r.tvg_status, pm::TVG_TOO_MANY_SHEETS);
  (void)kelvo::fio::CLOSE(40);

  // a missing free-surface file
  pm::allocate_grid(g, fx::dims_for(both));
  // The hull file is read first and is fine; the message must name the second file as the one that
  // failed.
  pm::READ_TVG_PAIR(g, 40, hull_file.string(), (fx::workdir() / "missing.tvg").string(), 10.0f, r);
  EXPECT_EQ(r.tvg_status, pm::TVG_IO_ERROR);
  ASSERT_EQ(r.message.size(), 1u);
  EXPECT_NE(r.message[0].find("missing.tvg"), std::string::npos) << r.message[0];
}

namespace {

// The lines of a file's text, and the text of lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::size_t b = 0;
  // Each line ends at its newline, so text after the last newline is dropped and an empty text
  // gives no lines. text_of puts the newlines back, and the two undo each other for text that ends
  // in a newline.
  for (std::size_t e; (e = text.find('\n', b)) != std::string::npos; b = e + 1) v.push_back(text.substr(b, e - b));
  return v;
}
std::string text_of(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& l : v) s += l + "\n";
  return s;
}

// Keeps the result and the printed listing together, because the file name and line number are
// looked for in what the user would see.
struct ReadOutcome {
  pm::TvgResult r;
  std::string listing;
  int stop = -1;
};

// The grid is sized from sized_as and not from the text, so damaged counts meet arrays made for
// the intact model.
ReadOutcome read_text(const std::string& text, const fx::Model& sized_as) {
  const auto file = fx::workdir() / "damaged.tvg";
  fx::write_text(file, text);
  ReadOutcome o;
  pm::Grid g;
  pm::allocate_grid(g, fx::dims_for(sized_as));
  kelvo::fio::OpenSpec opts;
  opts.file = file.string();
  opts.status = "OLD";
  EXPECT_EQ(kelvo::fio::OPEN(36, opts), 0);
  pm::READ_TVG(g, 36, 1.0f, o.r);
  (void)kelvo::fio::CLOSE(36);
  o.listing = listing_of(o.r, o.stop);
  return o;
}

}  // namespace

TEST(ReadTvg, DamagedValuesAndLeftoverLinesNameTheFileAndTheLine) {
  // hull box (4 patches of 5 x 5 elements, 36 nodes each) and one free-surface sheet with a
  // tail of two records
  fx::Model m = box_model();
  m.patches.push_back(fs_sheet(5, 5));
  m.tail = true;
  m.tail_records = {{196 + 9, 1, 4, 13, 20, 1, 1}, {196 + 10, 1, 4, 14, 21, 1, 1}};
  const std::vector<std::string> base = lines_of(fx::text(m));
  // Line numbers count from 1 and vector indexes from 0, hence the - 1 in the cases. Six header
  // lines and the header of patch 1 come before the first node.
  const int first_node = 8;                      // line of node 1 of patch 1
  const int last_node = 6 + 5 * 37;              // line of the last node of patch 5
  const int count_line = last_node + 1;          // the edge-link count
  const int n = static_cast<int>(base.size());   // the last edge-link record
  // These two checks tie the computed line numbers to the generated text; if its format changed,
  // the cases would damage the wrong lines.
  ASSERT_EQ(base[count_line - 1], "   2");
  ASSERT_EQ(n, count_line + 2);

  struct Case {
    const char* name;
    std::function<void(std::vector<std::string>&)> damage;
    int status;
    std::vector<std::string> fragments;  // parts of the listing
  };
  const auto line_no = [](int l) { return "line " + std::to_string(l) + ")"; };
  // Doubling a node line shifts the rest down by one: the reader takes its 36 nodes, and the real
  // last node is left over on the line where the count stood. In the int-limit case n = 2147483647
  // gives (n + 1) squared nodes, which is 2 to the power 62, so the sizes must be computed in 64
  // bits before they are compared.
  const Case cases[] = {
      {"NaN coordinate", [&](auto& v) { v[first_node + 2 - 1] = " nan 0 0"; }, pm::TVG_BAD_VALUE,
       {"x of node 3 of patch 1 is NaN", line_no(first_node + 2), "damaged.tvg"}},
      {"infinite coordinate", [&](auto& v) { v[first_node + 37 - 1] = " 1 2 -Inf"; }, pm::TVG_BAD_VALUE,
       {"z of node 1 of patch 2 is -Infinity", line_no(first_node + 37)}},
      {"infinite placement", [&](auto& v) { v[5 - 1] = " 0 0 0 0 Infinity 0"; }, pm::TVG_BAD_VALUE,
       {"angle_y of the placement is +Infinity", line_no(5)}},
      {"symmetry flag 7", [&](auto& v) { v[3 - 1] = "  7   'o'"; }, pm::TVG_BAD_VALUE,
       {"isym = 7; expected 0 (full model) or 1 (half model)", line_no(3)}},
      {"symmetry flag -1", [&](auto& v) { v[3 - 1] = " -1   'o'"; }, pm::TVG_BAD_VALUE, {"isym = -1"}},
      {"node line given twice",
       [&](auto& v) { v.insert(v.begin() + last_node - 3, v[last_node - 4]); }, pm::TVG_BAD_VALUE,
       {"Unexpected data after the last node record", line_no(count_line), "patch sizes may not match"}},
      {"edge-link record given twice", [&](auto& v) { v.push_back(v[n - 1]); }, pm::TVG_BAD_VALUE,
       {"Unexpected data after the last edge-link record", line_no(n + 1), "edge-link count 2 does not match"}},
      {"damaged edge-link count", [&](auto& v) { v[count_line - 1] = "   2x"; }, pm::TVG_BAD_VALUE,
       {"after the last node record", "'2x'", line_no(count_line)}},
      {"edge-link record unreadable", [&](auto& v) { v[n - 1] = " 206 1 4 x4 21 1 1"; }, pm::TVG_IO_ERROR,
       {"Reading the panel-model file failed: read error", "line " + std::to_string(n)}},
      {"edge-link records cut short", [&](auto& v) { v.pop_back(); }, pm::TVG_IO_ERROR,
       {"Reading the panel-model file failed: end of file"}},
      {"patch counts at the int limit",
       [&](auto& v) { v[7 - 1] = " 2147483647 2147483647   2   1"; }, pm::TVG_TOO_LARGE,
       {"patch 1 ends at node " + std::to_string((2147483647L + 1) * (2147483647L + 1)) + " and unknown " +
        std::to_string((2147483647L + 2) * (2147483647L + 2))}},
      {"remark after the model", [&](auto& v) { v.insert(v.end(), {"", "end of hull model", "42"}); },
       pm::TVG_BAD_VALUE, {"'42'"}},
  };
  for (const Case& c : cases) {
    // Each case damages its own copy, so the faults do not add up.
    std::vector<std::string> v = base;
    c.damage(v);
    const ReadOutcome o = read_text(text_of(v), m);
    EXPECT_EQ(o.r.tvg_status, c.status) << c.name << "\n" << o.listing;
    EXPECT_EQ(o.stop, 1) << c.name;
    EXPECT_NE(o.listing.find("ERROR: "), std::string::npos) << c.name << "\n" << o.listing;
    for (const auto& f : c.fragments) EXPECT_NE(o.listing.find(f), std::string::npos) << c.name << ": " << f << "\n" << o.listing;
  }

  // Blank lines after the model are nothing; text is a remark, with a warning naming its line.
  std::vector<std::string> v = base;
  // Two blank lines follow the last record on line n, so the remark starts on line n + 3, and
  // blank lines must be counted even though they are skipped. Text alone is tolerated; the last
  // case above shows that a number after such text is still an error.
  v.insert(v.end(), {"", "   ", "end of hull model", "written by hand"});
  ReadOutcome o = read_text(text_of(v), m);
  EXPECT_EQ(o.r.tvg_status, pm::TVG_OK) << o.listing;
  EXPECT_EQ(o.r.tail_count, 2);
  EXPECT_EQ(o.stop, 0);
  EXPECT_NE(o.listing.find("WARNING: Text after the end of the panel model is ignored"), std::string::npos) << o.listing;
  EXPECT_NE(o.listing.find(line_no(n + 3) + ":\n         'end of hull model'\n"), std::string::npos) << o.listing;
  EXPECT_EQ(o.listing.find("written by hand"), std::string::npos) << "one warning for the remark";
  v = base;
  v.insert(v.end(), {"", "  "});
  o = read_text(text_of(v), m);
  EXPECT_EQ(o.r.tvg_status, pm::TVG_OK);
  EXPECT_EQ(o.listing, "");
  // a model without a tail ends after its last node record
  fx::Model no_tail = m;
  no_tail.tail = false;
  o = read_text(fx::text(no_tail), m);
  EXPECT_EQ(o.r.tvg_status, pm::TVG_OK) << o.listing;
  EXPECT_EQ(o.r.tail_count, 0);
}

TEST(ReadTvg, HullPanelWithoutAreaIsDegenerate) {
  // element (1, 1) of a slanted hull sheet: corners 3 and 4 (nodes (1, 1) and (1, 2)) moved
  // onto the line of corners 1 and 2 leave it without area, with or without a pair of equal
  // corners; corner 3 moved onto corner 2 alone leaves a triangle, which is a panel
  struct Case {
    const char* name;
    bool move3, move4;
    // The line runs through corner 2 at t = 0 and corner 1 at t = 1. So t = -0.25 lies beyond
    // corner 2 and t = 0.5 halfway between the two, and 0 or 1 makes a pair of equal corners.
    double t3, t4;  // corners 3 and 4 at node(2, 1) + t dv
    int status;
  };
  const Case cases[] = {{"four corners on a line", true, true, -0.25, 0.5, pm::TVG_DEGENERATE},
                        {"corner 4 on corner 1, all on a line", true, true, -0.25, 1.0, pm::TVG_DEGENERATE},
                        {"corner 3 on corner 2, all on a line", true, true, 0.0, 0.5, pm::TVG_DEGENERATE},
                        {"two pairs of equal corners", true, true, 0.0, 1.0, pm::TVG_DEGENERATE},
                        {"triangle", true, false, 0.0, 0.0, pm::TVG_OK},
                        {"proper panel", false, false, 0.0, 0.0, pm::TVG_OK}};
  for (const Case& c : cases) {
    fx::Model m;
    // The directions are slanted and the values are not exact in binary, so the area of points on
    // a line can come out slightly off zero through rounding; an exact comparison with 0 would not
    // be enough.
    const std::array<double, 3> o{0.1, 0.2, -1.3}, du{0.7, 0.0, 0.0}, dv{0.31, 0.93, 0.17};
    fx::Patch p = fx::plane(5, 5, 2, 1, o, du, dv);
    const auto base = p.node;
    // The captures are copies, so the function stored in the patch does not depend on these
    // locals. It moves nodes (1, 1) and (1, 2) alone, which leaves corners 1 and 2 of the element
    // in place.
    p.node = [=](int a, int b) {
      auto at = [&](double t) {
        return std::array<double, 3>{o[0] + du[0] + t * dv[0], o[1] + du[1] + t * dv[1], o[2] + du[2] + t * dv[2]};
      };
      if (c.move3 && a == 1 && b == 1) return at(c.t3);
      if (c.move4 && a == 1 && b == 2) return at(c.t4);
      return base(a, b);
    };
    m.patches = {p};
    pm::Grid g;
    pm::TvgResult r;
    ASSERT_EQ(fx::read_model(g, m, "area.tvg", 1.0f, r), 0);
    EXPECT_EQ(r.tvg_status, c.status) << c.name << (r.message.empty() ? "" : r.message[0]);
    if (c.status == pm::TVG_DEGENERATE) {
      ASSERT_EQ(r.message.size(), 1u) << c.name;
      // Element (1, 1) is panel 1 in the message although it is unknown 9 of the sheet, since
      // panels are counted without the outer ring.
      EXPECT_EQ(r.message[0].rfind("ERROR: Degenerate panel 1 (element 1, 1) of sheet 1", 0), 0u) << r.message[0];
    }
  }
}
