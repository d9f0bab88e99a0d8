// The result kinds of a run and the selected pressure points: counts over the datasets, the
// nearest panels, and the "_sel" file written from an all-panel pressure file.
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "fourier/result_kinds.hpp"
#include "fourier/tests/fourier_fixture.hpp"
#include "panel_model/panel_model.hpp"

namespace kelvo::fourier::test {
namespace {

// The two datasets of a test start from equal copies of this, so a case that changes one field of
// the second shows what that disagreement does. FILEPR stays unset here; the tests that need an
// all-panel pressure file name it themselves.
Dataset with_files() {
  Dataset d;
  d.FILEFRC = name_field("f");
  d.FILEMOT = name_field("m");
  d.FILEPF = name_field("pf");
  d.FILEREL = name_field("rel");
  d.FILEWEL = name_field("wel");
  d.offbody_file = name_field("off");
  d.FILLD = name_field("ld");
  d.npoint_forces = 2;
  d.NREL = 3;
  d.NWEL = 2;
  d.NOFFUDF = 4;
  d.NLOAD1 = 10;
  return d;
}

// The datasets go into the shared datasets_module, and select_pressures() works on them there.
// Tests therefore read results back from datasets_module.datasets(1), because the local Dataset
// they built is only copied in and never changes.
void use(std::vector<Dataset> sets) {
  datasets_module.NDATASETS = static_cast<int>(sets.size());
  datasets_module.datasets.resize(datasets_module.NDATASETS);
  // The module array counts from 1 and the vector from 0. Moving is allowed because sets was taken
  // by value.
  for (int i = 1; i <= datasets_module.NDATASETS; ++i)
    datasets_module.datasets(i) = std::move(sets[static_cast<std::size_t>(i - 1)]);
}

// Sizes all the per-point arrays together, so NPRESS and their last extents agree. Subscripts
// count from 1 with the point last: (coordinate, point), and (corner, coordinate, point) for the
// corners.
void points(Dataset& d, const std::vector<std::array<float, 3>>& p) {
  d.NPRESS = static_cast<int>(p.size());
  d.press_points.resize(3, d.NPRESS);
  d.press_index.resize(d.NPRESS);
  d.press_centroid.resize(3, d.NPRESS);
  d.press_normal.resize(3, d.NPRESS);
  d.press_area.resize(d.NPRESS);
  d.press_corners.resize(4, 3, d.NPRESS);
  for (int i = 1; i <= d.NPRESS; ++i) {
    for (int k = 1; k <= 3; ++k)
      d.press_points(k, i) = p[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(k - 1)];
    // Each point starts with its own number as its panel. A point that finds no panel keeps it,
    // which the test of the unmatched point relies on.
    d.press_index(i) = i;
  }
}

// A pressure-geometry file of panels with their centroids (unit squares around them).
void geometry(const std::string& name, const std::vector<std::array<float, 3>>& centroids) {
  std::string t = " " + std::to_string(centroids.size()) + "\n";
  int p = 0;
  for (const auto& c : centroids) {
    ++p;
    // k % 2 picks the side in x and k / 2 the side in y, so the corners run (-,-), (+,-), (-,+),
    // (+,+). Corner 4 lies at +0.5 in both.
    for (int k = 0; k < 4; ++k)
      t += fio::fstr("(3F12.4)", c[0] + (k % 2 ? 0.5f : -0.5f), c[1] + (k / 2 ? 0.5f : -0.5f), c[2]) + "\n";
    t += fio::fstr("(3F12.4)", c[0], c[1], c[2]) + "\n";
    t += fio::fstr("(3F12.4)", 0.0f, 0.0f, -1.0f) + "\n";
    // The area is the panel's number, so an area found in a dataset tells which panel it was
    // copied from.
    t += fio::fstr("(F12.4)", static_cast<float>(p)) + "\n";
  }
  spit(name, t);
}

// The pressure of panel p at record r of the all-panel file.
float pressure(int r, int p) { return 1000.0f * static_cast<float>(r) + 0.5f * static_cast<float>(p) - 3.25f; }

// An all-panel pressure file of m panels and records; written records may be fewer.
void pressures(const std::string& name, int m, int records, int written) {
  // The header carries the announced number of records, while the loop below writes only the first
  // written of them. Passing a smaller written gives a file that ends too early.
  std::string t = fio::fstr("(A17,I6,I7)", " pressure values:", m, records) + "\n";
  for (int r = 1; r <= written; ++r) {
    t += fio::fstr("(F10.3)", 0.1f * static_cast<float>(r));
    for (int p = 1; p <= m; ++p) {
      t += fio::fstr("(1PE14.6)", pressure(r, p));
      if (p % 5 == 0) t += "\n";  // a record over several lines
    }
    // When m is a multiple of 5 the last value has already ended its line, so this adds an empty
    // line between records, as with the 15 panels of the layout test.
    t += "\n";
  }
  spit(name, t);
}

class ResultKindsTest : public InScratchDir {
 protected:
  // Closing the units first puts all listing output on disk before it is read. It closes every
  // unit, so call it only after the run under test has finished.
  std::vector<std::string> listing() {
    fio::close_all_units();
    return lines_of("listing.txt");
  }
};

// A count survives only when both datasets agree on it and becomes 0 otherwise. Each case changes
// dataset 2 alone and checks the kinds it affects, along with some that must stay as they were.
TEST_F(ResultKindsTest, CountsOverTheDatasets) {
  struct Case {
    std::string name;
    std::function<void(Dataset&)> change;  // of dataset 2
    std::function<void(const ResultKinds&)> check;
  };
  const std::vector<Case> cases = {
      {"all alike", [](Dataset&) {},
       [](const ResultKinds& k) {
         EXPECT_TRUE(k.FORCES_ON);
         EXPECT_TRUE(k.MOTIONS_ON);
         EXPECT_EQ(k.NPF, 2);
         EXPECT_EQ(k.NRM, 3);
         EXPECT_EQ(k.NWE, 2);
         EXPECT_EQ(k.NOFF, 4);
         EXPECT_EQ(k.NSEC, 10);
         EXPECT_EQ(k.NSEC_DIR, (std::array<int, 3>{10, 0, 0}));
       }},
      {"no wave-elevation file", [](Dataset& d) { d.FILEWEL = name_field(); },
       [](const ResultKinds& k) {
         EXPECT_EQ(k.NWE, 0);
         EXPECT_EQ(k.NRM, 3);
       }},
      {"other sections", [](Dataset& d) { d.NLOAD2 = 5; }, [](const ResultKinds& k) { EXPECT_EQ(k.NSEC, 0); }},
      {"other point counts",
       [](Dataset& d) {
         d.NREL = 4;
         d.NOFFUDF = 1;
       },
       [](const ResultKinds& k) {
         EXPECT_EQ(k.NRM, 0);
         EXPECT_EQ(k.NOFF, 0);
       }},
      {"no force and no motion file",
       [](Dataset& d) {
         d.FILEFRC = name_field();
         d.FILEMOT = name_field();
       },
       [](const ResultKinds& k) {
         EXPECT_FALSE(k.FORCES_ON);
         EXPECT_FALSE(k.MOTIONS_ON);
       }},
      {"12 and 14 selected points", [](Dataset& d) { d.NPRESS = 14; },
       [](const ResultKinds& k) { EXPECT_EQ(k.NSEL, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dataset a = with_files(), b = with_files();
    // Both counts are set before the change is applied, so the last case ends with 12 against 14
    // points. The other cases have no points at all.
    a.NPRESS = b.NPRESS = c.name == "12 and 14 selected points" ? 12 : 0;
    c.change(b);
    use({a, b});
    // -1 is the result of a run that returns normally; the test of the unmatched point expects 1
    // for a run that stops.
    ASSERT_EQ(run_with_listing([] { select_pressures(); }), -1);
    c.check(result_kinds);
    // no pressure step without points
    EXPECT_FALSE(has_line(listing(), " Matching information of coordinates and panels, in global system"));
  }
}

TEST_F(ResultKindsTest, NearestPanelsAndTheSelFile) {
  for (int layout : {0, 1}) {
    SCOPED_TRACE(layout);
    // Emptying the directory keeps the second layout from passing on the "_sel" file that the
    // first one left behind.
    for (const auto& f : fs::directory_iterator(dir_)) fs::remove_all(f.path());
    geometry("run1_geo", {{0, 0, -1}, {2, 0, -1}, {4, 0, -1}, {6, 0, -1}});
    pressures("run1", 4, 3, 3);
    Dataset d = with_files();
    d.FILEPR = name_field("run1");
    d.IFORM = layout;
    // panels 1 and 2 equally near the first point: the lower wins
    points(d, {{1.0f, 0.0f, -1.0f}, {5.9f, 0.2f, -1.0f}, {3.8f, 0.0f, -2.0f}});
    use({d});
    ASSERT_EQ(run_with_listing([] { select_pressures(); }), -1);
    // Points 1 and 3 match panels with their own numbers, so their indices alone would look the
    // same without any matching. Point 2 moving to panel 4, and the copied centroid, area and
    // corners, show that the search took place.
    const Dataset& r = datasets_module.datasets(1);
    EXPECT_EQ(r.press_index(1), 1);
    EXPECT_EQ(r.press_index(2), 4);
    EXPECT_EQ(r.press_index(3), 3);
    EXPECT_EQ(r.press_centroid(1, 2), 6.0f);
    EXPECT_EQ(r.press_area(3), 3.0f);
    // Panel 4 has its centroid at x = 6 and corner 4 lies 0.5 beyond it, hence 6.5.
    EXPECT_EQ(r.press_corners(4, 1, 2), 6.5f);
    EXPECT_EQ(r.press_normal(3, 1), -1.0f);
    EXPECT_EQ(trimmed_copy(r.FILEPRESS), "run1_sel");
    EXPECT_EQ(result_kinds.NSEL, 3);
    const auto sel = lines_of("run1_sel");
    std::vector<std::string> expected = {"  title=\"selected pressures\""};
    // Layout 0 has three header lines and then one line per point and record. Layout 1 has the
    // title only and puts the time and all pressures of a record together.
    if (layout == 0) {
      expected.push_back("  variables=t,x,y,z,pressure");
      expected.push_back(" zone i=    3 j=      3");
    }
    for (int rec = 1; rec <= 3; ++rec) {
      const float t = 0.1f * static_cast<float>(rec);
      std::string l1 = fio::fstr("(F11.3)", t);
      for (int j = 1; j <= 3; ++j) {
        // Pressures follow the order of the points, not of the panels. In record 1 the panels 1, 4
        // and 3 give 997.25, 998.75 and 998.25.
        const float p = pressure(rec, r.press_index(j));
        if (layout == 0)
          expected.push_back(fio::fstr("(F10.4,1P4E16.6)", t, r.press_points(1, j), r.press_points(2, j),
                                       r.press_points(3, j), p));
        else
          l1 += fio::fstr("(1PE13.5)", p);
      }
      if (layout == 1) expected.push_back(l1);
    }
    EXPECT_EQ(sel, expected);
    const auto lis = listing();
    EXPECT_TRUE(has_line(lis, " Dataset no.            1"));
    EXPECT_TRUE(
        has_line(lis, fio::fstr("(I3,1X,3F15.4,1X,I5,1X,3F15.5)", 1, 1.0f, 0.0f, -1.0f, 1, 0.0f, 0.0f, -1.0f)));
  }
}

TEST_F(ResultKindsTest, LayoutOneContinuesAfterSevenPressures) {
  std::vector<std::array<float, 3>> centroids, pts;
  for (int p = 0; p < 15; ++p) {
    centroids.push_back({static_cast<float>(2 * p), 0.0f, -1.0f});
    // The points run against the panels: point i sits on panel 16 - i. Values written in panel
    // order would therefore show up as wrong.
    pts.push_back({static_cast<float>(2 * (14 - p)), 0.0f, -1.0f});
  }
  geometry("run1_geo", centroids);
  pressures("run1", 15, 2, 2);
  Dataset d = with_files();
  d.FILEPR = name_field("run1");
  d.IFORM = 1;
  points(d, pts);
  use({d});
  ASSERT_EQ(run_with_listing([] { select_pressures(); }), -1);
  const auto sel = lines_of("run1_sel");
  // One title line, then three lines for each of the two records, since 15 pressures split into 7
  // + 7 + 1.
  ASSERT_EQ(sel.size(), 1u + 2u * 3u);
  // The time takes 11 characters and each pressure 13, so the first line has 102. Continuation
  // lines start with 14 blanks instead of the time and have 105 when full.
  EXPECT_EQ(sel[1].size(), 11u + 7u * 13u);
  EXPECT_EQ(sel[2].substr(0, 14), std::string(14, ' '));
  EXPECT_EQ(sel[2].size(), 14u + 7u * 13u);
  EXPECT_EQ(sel[3], std::string(14, ' ') + fio::fstr("(1PE13.5)", pressure(1, 1)));  // point 15 is panel 1
}

// A missing or unreadable file does not stop the run: it returns normally, reports the message and
// leaves NSEL at 0.
TEST_F(ResultKindsTest, FilesThatFailSwitchThePointsOff) {
  struct Case {
    std::string name;
    bool geometry;
    bool pressure_file;
    int announced, written;
    std::string message;
    std::string geometry_head = {};  // the first line of the geometry file, when not its own
  };
  const std::vector<Case> cases = {
      {"no geometry file", false, true, 2, 2, " No pressure-geometry file found - pressures cannot be analyzed"},
      // two panels where three are announced: no third panel of another's corners
      {"geometry file shorter than announced", true, true, 2, 2,
       " ERROR: The panel-geometry file run1_geo ends at line 16, within panel 3 of the 3 it announces", " 3"},
      {"geometry file without a panel count", true, true, 2, 2,
       " ERROR: The panel count of the panel-geometry file run1_geo, line 1, cannot be read", " two"},
      {"no pressure file", true, false, 2, 2, " ERROR: No pressure file found - pressures cannot be analyzed"},
      {"fewer records than announced", true, true, 3, 2,
       " ERROR: Cannot read pressure file - no pressures will be analyzed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& f : fs::directory_iterator(dir_)) fs::remove_all(f.path());
    if (c.geometry) geometry("run1_geo", {{0, 0, -1}, {2, 0, -1}});
    if (!c.geometry_head.empty()) {
      const std::string g = slurp("run1_geo");
      spit("run1_geo", c.geometry_head + g.substr(g.find('\n')));
    }
    if (c.pressure_file) pressures("run1", 2, c.announced, c.written);
    Dataset d = with_files();
    d.FILEPR = name_field("run1");
    points(d, {{0.0f, 0.0f, -1.0f}});
    use({d});
    ASSERT_EQ(run_with_listing([] { select_pressures(); }), -1);
    EXPECT_EQ(result_kinds.NSEL, 0);
    EXPECT_TRUE(has_line(listing(), c.message)) << slurp("listing.txt");
    if (c.name == "fewer records than announced") {
      // Three header lines and one line for each of the two records read before the file ended, as
      // there is a single point.
      EXPECT_EQ(lines_of("run1_sel").size(), 3u + 2u);  // kept
    }
  }
}

// Without FILEPR there are no panels to match, so the given coordinates are transformed and also
// serve as the centroid. The name in FILEPRESS must stay as given.
TEST_F(ResultKindsTest, PointsWithoutAnAllPanelFileMoveIntoTheGlobalFrame) {
  Dataset d = with_files();
  d.FILEPRESS = name_field("given.pres");
  d.tvg_dx = 1.0f;
  d.tvg_dz = -2.0f;
  d.tvg_trim = 2.0f;
  points(d, {{10.0f, 1.0f, -3.0f}});
  use({d});
  ASSERT_EQ(run_with_listing([] { select_pressures(); }), -1);
  const Dataset& r = datasets_module.datasets(1);
  float x = 10.0f, y = 1.0f, z = -3.0f;
  // x, y and z are changed in place. The trim of 2 degrees is passed in radians, and the results
  // are compared exactly, so even a pi constant differing in the last bit could break the test.
  panel_model::TRANSFORM_POINT(x, y, z, 1.0f, 0.0f, -2.0f, 0.0f, 2.0f * 3.1415925f / 180.0f, 0.0f, false);
  EXPECT_EQ(r.press_points(1, 1), x);
  EXPECT_EQ(r.press_centroid(3, 1), z);
  EXPECT_EQ(trimmed_copy(r.FILEPRESS), "given.pres");
  EXPECT_TRUE(has_line(listing(), " Information of coordinates of panels, in global system"));
}

TEST_F(ResultKindsTest, AnUnmatchedPointBeyondThePanelsStops) {
  // no panel within 1e8: the point keeps its own number, 2, beyond the one panel of the file
  geometry("run1_geo", {{0, 0, -1}});
  pressures("run1", 1, 1, 1);
  Dataset d = with_files();
  d.FILEPR = name_field("run1");
  points(d, {{0.0f, 0.0f, -1.0f}, {3.0e8f, 0.0f, 0.0f}});
  use({d});
  EXPECT_EQ(run_with_listing([] { select_pressures(); }), 1);
  const auto lis = listing();
  ASSERT_FALSE(lis.empty());
  EXPECT_NE(lis.back().find("point           2 of dataset           1"), std::string::npos) << lis.back();
}

TEST_F(ResultKindsTest, ValuesOfPanelsNotSelectedAreCheckedToo) {
  // panel 2 of record 2 carries the token; only panel 1 is selected
  struct Case {
    std::string token;
    bool readable;
  };
  const std::vector<Case> cases = {{"1.0x", false}, {"abc", false}, {"1.5E", false},
                                   {"2.5D+01", true}, {"1E+30", true}, {"-.5", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    for (const auto& f : fs::directory_iterator(dir_)) fs::remove_all(f.path());
    geometry("run1_geo", {{0, 0, -1}, {2, 0, -1}});
    pressures("run1", 2, 3, 3);
    std::vector<std::string> text = lines_of("run1");
    // With two panels a record fits on one line, so text[2] is record 2 after the header. The
    // field replaced is 2000 + 1 - 3.25 = 1997.75.
    const std::string field = fio::fstr("(1PE14.6)", pressure(2, 2));
    const std::size_t at = text[2].find(field);
    ASSERT_NE(at, std::string::npos);
    // The leading blank keeps the token apart from the value of panel 1 before it.
    text[2].replace(at, field.size(), " " + c.token);
    std::string joined;
    for (const std::string& l : text) joined += l + "\n";
    spit("run1", joined);
    Dataset d = with_files();
    d.FILEPR = name_field("run1");
    points(d, {{0.0f, 0.0f, -1.0f}});
    use({d});
    ASSERT_EQ(run_with_listing([] { select_pressures(); }), -1);
    EXPECT_EQ(result_kinds.NSEL, c.readable ? 1 : 0);
    EXPECT_EQ(has_line(listing(), " ERROR: Cannot read pressure file - no pressures will be analyzed"), !c.readable);
    const auto sel = lines_of("run1_sel");
    ASSERT_EQ(sel.size(), c.readable ? 3u + 3u : 3u + 1u);  // the records before the failing one are kept
    const Dataset& r = datasets_module.datasets(1);
    // The three header lines shift record rec to sel[rec + 2]. The bound covers all three records
    // for a readable token and only record 1 otherwise.
    for (std::size_t rec = 1; rec + 3 <= sel.size(); ++rec)
      EXPECT_EQ(sel[rec + 2], fio::fstr("(F10.4,1P4E16.6)", 0.1f * static_cast<float>(rec), r.press_points(1, 1),
                                        r.press_points(2, 1), r.press_points(3, 1),
                                        pressure(static_cast<int>(rec), 1)));
  }
}

TEST(ScientificDigits, AreTheDigitsOfTheGeneralConversion) {
  // floats over the whole range, the neighbours of every power of ten (where the exponent
  // changes and a rounding carries into it), and integers whose digits end in a tie
  std::vector<float> values;
  // 0x7f800000 is the bit pattern of infinity, so the steps stay within the positive finite
  // floats, subnormal ones included.
  for (std::uint32_t bits = 1; bits < 0x7f800000u; bits += 9973) values.push_back(std::bit_cast<float>(bits));
  // The powers reach past both ends of the fast range, 1e-18 and 1e21, so its limits are tested
  // from either side.
  for (int e = -19; e <= 22; ++e) {
    const float p = std::pow(10.0f, static_cast<float>(e));
    float below = p, above = p;
    for (int i = 0; i < 300; ++i) {
      values.push_back(below = std::nextafter(below, 0.0f));
      values.push_back(above = std::nextafter(above, INFINITY));
    }
  }
  for (int i = 1; i <= 20000; ++i) values.push_back(static_cast<float>(i));
  // These integers are below 2^24 and so exact as floats. With d = 6, 12345605 lies exactly
  // halfway between two results.
  for (int i = 12345600; i <= 12345700; ++i) values.push_back(static_cast<float>(i));
  for (float v : {0.0f, -0.0f, INFINITY, -INFINITY, NAN, 1e-18f, 1e21f, 5e-39f}) values.push_back(v);
  int mismatches = 0;
  for (float v : values)
    for (float sv : {v, -v})
      for (int d = 1; d <= 8; ++d) {
        char fast[32], general[64];
        int len = 0;
        const bool done = scientific_digits(sv, d, fast, len);
        const auto r = std::to_chars(general, general + sizeof general, sv, std::chars_format::scientific, d);
        const std::string_view expected(general, static_cast<std::size_t>(r.ptr - general));
        const float a = std::fabs(sv);
        // the fast form covers the magnitudes of its range, and only them
        EXPECT_EQ(done, std::isfinite(a) && a >= 1e-18f && a < 1e21f) << expected;
        // len and fast are compared only when the fast form reports success. The increment comes
        // last in the condition, so every mismatch is counted but only the first ten are printed.
        if (done && std::string_view(fast, static_cast<std::size_t>(len)) != expected && ++mismatches <= 10) {
          ADD_FAILURE() << std::string_view(fast, static_cast<std::size_t>(len)) << " for " << expected << " (d " << d
                        << ")";
        }
      }
  EXPECT_EQ(mismatches, 0);
}

TEST(SuffixAtFirstBlank, InTheFieldAndAtTheLastPosition) {
  EXPECT_EQ(trimmed_copy(suffix_at_first_blank("run1", "_sel", 200, 197)), "run1_sel");
  const std::string long_name(200, 'a');
  // A name of 200 characters has no blank, so the suffix goes to position 197 and replaces the
  // last four characters. With a field of 204 and position 201 the whole name is kept.
  EXPECT_EQ(trimmed_copy(suffix_at_first_blank(long_name, "_sel", 200, 197)), std::string(196, 'a') + "_sel");
  EXPECT_EQ(trimmed_copy(suffix_at_first_blank(long_name, "_geo", 204, 201)), long_name + "_geo");
}

}  // namespace
}  // namespace kelvo::fourier::test
