// The free-surface beach on a rectangular free surface behind a hull sheet: the profiles of the
// three grid types against the beach formulas in double precision, no beach at the symmetry
// plane of a half model, the user values per patch with their report, and the inputs that
// leave no beach.
#include "solver/setup/tests/steady_flow_fixture.hpp"

namespace kelvo::solver::test {
namespace {

// Also the offset of the free surface: the hull sheet is built first, so the loops over
// free-surface points start at kHull + 1. It must match the 6 x 6 sheet in model().
constexpr int kHull = 6 * 6;  // coefficients of the hull sheet in front of the free surface

class Damping : public SteadyFlowTest {
 protected:
  // free surface -3 <= x <= 3 (step 0.5), 0 <= y <= 2 on a half model, -2 <= y <= 2 otherwise
  void model(int isym, int mp = 1) {
    // Nine grid lines end at y = 2 on both models: 0 + 8 * 0.25 and -2 + 8 * 0.5. The sheet origin
    // lies one step before the first point because grid indices start at 1.
    const double y0 = isym == 1 ? 0.0 : -2.0, dy = isym == 1 ? 0.25 : 0.5;
    build({plane_sheet(6, 6, 2, D3{0, 0.5, -1}, D3{0.1, 0, 0}, D3{0, 0, 0.1}),
           plane_sheet(13, 9, 3, D3{-3.5, y0 - dy, 0}, D3{0.5, 0, 0}, D3{0, dy, 0}, mp)},
          6, isym);
    // -1 is a value no beach formula gives, so a point the routine never wrote stays recognisable.
    arrays.fs_damp.fill(-1.0f);
    damp_fs.resize(100);
    damp_fs.fill(0.0f);
  }
  // The waterline limits are passed by reference because the routine may write them back.
  listing_capture::Outcome run(int isym, float& wl_max, float& wl_min, const char* type, float width) {
    return listing_capture::run([&](int lis) { PRELIM_DAMPING(lis, isym, 2, wl_max, wl_min, type, width, damp_fs); });
  }
  FArray<float, 1> damp_fs;
};

struct Beach {
  char type;
  int isym;
  double xmin, xmax, ymin, ymax, wl_min, wl_max, width;
  double operator()(double x, double y) const {
    const double mid = (wl_max + wl_min) / 2;
    // The shorter gap between waterline and free-surface end sets the length for both ends. With x
    // from -3 to 3, a waterline from -1.5 to 0.5 and width 0.5, L = min(2.5, 1.5) * 0.5 = 0.75.
    const double L = std::min(xmax - wl_max, wl_min - xmin) * width;
    if (type == 'o') {
      // The circular beach starts at radius r0 around the middle of the waterline, not around x =
      // 0. With the numbers above, mid = -0.5 and r0 = 3 + 0.5 - 0.75 = 2.75, so (3, 0) at r = 3.5
      // gets 3 / sqrt(0.75) = 3.46.
      const double r0 = xmax - mid - L, r = std::hypot(y, x - mid);
      return r > r0 ? 3 * std::sqrt(L) * (r - r0) * (r - r0) / (L * L * L) : 0.0;
    }
    // Inside the beach the term is positive, so -1 can only mean out of reach and lets the caller
    // try the opposite end. The strict comparison excludes d == len and also avoids dividing by a
    // zero length.
    auto term = [](double len, double d) { return d < len ? (len - d) * (len - d) / (len * len * len) : -1.0; };
    double bx = term(L, std::abs(xmax - x));
    if (bx < 0) bx = term(L, std::abs(xmin - x));
    bx = std::max(bx, 0.0);
    if (type == 'c') return 3 * std::sqrt(L) * bx;
    // The side beach scales with ymax alone; the waterline does not enter.
    const double Ly = ymax * width;
    double by = term(Ly, std::abs(ymax - y));
    if (by < 0 && isym == 0) by = term(Ly, std::abs(ymin - y));
    by = std::max(by, 0.0);
    // Both parts are scaled with Ly, the x part too. On the half model at (3, 0), bx = 1 / 0.75,
    // by = 0 and Ly = 1 give 4, where the channel type gives 3.46.
    return 3 * std::sqrt(Ly) * std::hypot(bx, by);
  }
};

TEST_F(Damping, ProfilesOfTheThreeGridTypesOnHalfAndFullModels) {
  for (const char type : {'r', 'o', 'c'}) {
    for (const int isym : {0, 1}) {
      model(isym);
      float wl_max = 0.5f, wl_min = -1.5f;
      const auto out = run(isym, wl_max, wl_min, std::string(1, type).c_str(), 0.5f);
      ASSERT_FALSE(out.stopped) << out.text;
      // Beach takes wl_min before wl_max, the reverse of run().
      const Beach beach{type, isym, -3, 3, isym == 1 ? 0.0 : -2.0, 2, -1.5, 0.5, 0.5};
      // Hull points must be cleared to zero, not left at the -1 fill.
      for (int i = 1; i <= kHull; ++i) EXPECT_EQ(arrays.fs_damp(i), 0.0f);
      int damped = 0, zero = 0;
      for (int i = kHull + 1; i <= ntot_; ++i) {
        const double x = pm::grid.xct(1, i), y = pm::grid.xct(2, i);
        const double ref = beach(x, y);
        EXPECT_NEAR(arrays.fs_damp(i), ref, 1e-5 * (1 + ref)) << type << " isym " << isym << " at " << x << ", " << y;
        (ref > 0 ? damped : zero)++;
      }
      // Both counts must be non-zero, or the comparison would have covered only one side of the
      // beach edge.
      EXPECT_GT(damped, 0);
      EXPECT_GT(zero, 0);
      // A waterline that was found comes back unchanged.
      EXPECT_EQ(wl_max, 0.5f);
      const auto trace = debug_lines();
      const char* expected = type == 'r' ? " Rectangular type of grid" : type == 'o' ? " Circular type of grid" : " Channel type of grid";
      EXPECT_NE(std::find(trace.begin(), trace.end(), expected), trace.end()) << type;
      // GoogleTest sets the fixture up once per test, so each combination renews it by hand;
      // ending on SetUp leaves the final automatic TearDown its partner.
      TearDown();
      SetUp();
    }
  }
}

// The rectangular beach along y: at y = ymin only on a full model; a point exactly one beach
// length from the end gets nothing from that end.
TEST_F(Damping, RectangularGridHasNoBeachAtTheSymmetryPlane) {
  const struct Case {
    int isym;
    double y;
    bool damped;
  } cases[] = {{1, 0.0, false}, {0, -2.0, true}, {1, 2.0, true}, {0, 2.0, true}};
  for (const auto& c : cases) {
    model(c.isym);
    float wl_max = 1.0f, wl_min = -1.0f;  // beach length 1: x = 2 is exactly at it
    ASSERT_FALSE(run(c.isym, wl_max, wl_min, "r", 0.5f).stopped);
    for (int i = kHull + 1; i <= ntot_; ++i) {
      // Exact comparison works because these y values and the grid steps are exact in float.
      if (pm::grid.xct(2, i) != static_cast<float>(c.y)) continue;
      const float x = pm::grid.xct(1, i);
      // At these x the end beaches contribute nothing, so any damping found comes from the y
      // direction alone.
      if (x == 0.0f || x == 2.0f || x == -2.0f) {
        EXPECT_EQ(arrays.fs_damp(i) > 0.0f, c.damped) << c.isym << " y " << c.y << " x " << x;
      }
    }
    TearDown();
    SetUp();
  }
}

TEST_F(Damping, UserValuesPerPatchAndTheirReport) {
  const struct Case {
    const char* name;
    int mp;
    float value;
    bool computed;  // the beach stays
    std::vector<std::string> lines;
    bool warned;
  } cases[] = {
      {"positive value replaces the patch", 2, 0.7f, false,
       {" The number of free surface patches with non-zero damping is:            1\n"}, false},
      {"negative value is counted but the beach stays", 2, -0.4f, true,
       {" The number of free surface patches with non-zero damping is:            1\n"}, false},
      {"zero value warns", 2, 0.0f, true,
       {"\n WARNING: Detected in Prelim:    \n",
        "          No free surface damping has been given on a free surface patch with an index of   2\n"},
       true},
      {"patch flag 0 takes no part", 0, 0.7f, true, {}, false},
  };
  for (const auto& c : cases) {
    model(1, c.mp);
    // Patch numbers start at 1, so flag 0 has no entry to set.
    if (c.mp > 0) damp_fs(c.mp) = c.value;
    float wl_max = 1.0f, wl_min = -1.0f;
    const auto out = run(1, wl_max, wl_min, "c", 0.5f);
    ASSERT_FALSE(out.stopped) << c.name << out.text;
    for (const auto& l : c.lines) EXPECT_TRUE(listing_capture::has(out, l)) << c.name << "\n" << out.text;
    EXPECT_EQ(listing_capture::has(out, "WARNING"), c.warned) << c.name;
    if (c.warned) {
      EXPECT_EQ(out.text.substr(0, 2), "\n ") << "an empty line before the warning";
    }
    if (c.mp == 0) {
      EXPECT_EQ(out.text, "") << c.name;
    }
    const Beach beach{'c', 1, -3, 3, 0, 2, -1, 1, 0.5};
    for (int i = kHull + 1; i <= ntot_; ++i) {
      // A positive user value is expected as a constant over the whole patch, without any profile.
      const double ref = c.computed ? beach(pm::grid.xct(1, i), pm::grid.xct(2, i)) : c.value;
      EXPECT_NEAR(arrays.fs_damp(i), ref, 1e-5 * (1 + ref)) << c.name;
    }
    TearDown();
    SetUp();
  }
}

TEST_F(Damping, WaterlineNotFoundCentresTheBeachAndIsReturnedAsZero) {
  model(0);
  // Inverted limits, as a search for the maximum and minimum leaves them when it meets no
  // waterline point.
  float wl_max = -1e15f, wl_min = 1e15f;
  ASSERT_FALSE(run(0, wl_max, wl_min, "o", 0.5f).stopped);
  EXPECT_EQ(wl_max, 0.0f);
  EXPECT_EQ(wl_min, 0.0f);
  // With both limits at 0 the beach is centred on x = 0, with L = 3 * 0.5 = 1.5 and r0 = 1.5.
  const Beach beach{'o', 0, -3, 3, -2, 2, 0, 0, 0.5};
  for (int i = kHull + 1; i <= ntot_; ++i) {
    const double ref = beach(pm::grid.xct(1, i), pm::grid.xct(2, i));
    EXPECT_NEAR(arrays.fs_damp(i), ref, 1e-5 * (1 + ref));
  }
}

TEST_F(Damping, InputsWithoutABeachStopWithTheirCause) {
  const struct Case {
    const char* name;
    const char* type;
    float width, wl_max, wl_min;
    std::vector<std::string> lines;
    const char* trace;
  } cases[] = {
      {"zero beach width", "r", 0.0f, 1, -1, {"BEACH_WIDTH should be larger than zero: BEACH_WIDTH =    0.00000000"}, nullptr},
      {"negative beach width", "o", -0.5f, 1, -1, {"BEACH_WIDTH should be larger than zero"}, nullptr},
      {"free surface ends at the waterline", "c", 0.5f, 3, -1,
       {"The free surface does not reach beyond the waterline: beach length =    0.00000000",
        "free surface x from   -3.00000000      to    3.00000000", "waterline x from   -1.00000000      to    3.00000000"},
       nullptr},
      {"unknown grid type", "x", 0.5f, 1, -1,
       {"Unknown type of grid 'x' in the panel-model file header", "expected 'r' (rectangular), 'o' (circular) or 'c' (channel)"},
       " Unknonw type of grid"},
  };
  for (const auto& c : cases) {
    model(1);
    float wl_max = c.wl_max, wl_min = c.wl_min;
    const auto out = run(1, wl_max, wl_min, c.type, c.width);
    EXPECT_TRUE(out.stopped) << c.name;
    // The stop is reported through the listing; the exit status stays 0.
    EXPECT_EQ(out.status, 0) << c.name;
    EXPECT_TRUE(listing_capture::has(out, " ERROR: Detected in PRELIM_DAMPING:\n")) << c.name << out.text;
    for (const auto& l : c.lines) EXPECT_TRUE(listing_capture::has(out, l)) << c.name << ": " << l << "\n" << out.text;
    for (int i = kHull + 1; i <= ntot_; ++i) ASSERT_EQ(arrays.fs_damp(i), -1.0f) << c.name << ": nothing set";
    if (c.trace) {
      const auto trace = debug_lines();
      EXPECT_NE(std::find(trace.begin(), trace.end(), c.trace), trace.end()) << c.name;
    }
    TearDown();
    SetUp();
  }
  // a patch with its own value needs no beach: the free surface may end at the waterline
  model(1, 1);
  damp_fs(1) = 0.3f;
  // The same upper limit gives beach length zero and stops the run in the table above.
  float wl_max = 3.0f, wl_min = -1.0f;
  const auto out = run(1, wl_max, wl_min, "r", 0.5f);
  EXPECT_FALSE(out.stopped) << out.text;
  EXPECT_EQ(arrays.fs_damp(ntot_), 0.3f);
}

}  // namespace
}  // namespace kelvo::solver::test
