// The pressure-geometry table of the dry panels, written here with Fortran sequential records:
// level selection and the vertical weights, the two nearest points and their tie, the table held
// in memory or read again, and the tables that are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "input/kelvo_inp_items.hpp"
#include "platform/file_helpers.hpp"
#include "platform/fio.hpp"
#include "solver/core/run_units.hpp"
#include "solver/pressure/greenwater_geopress.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver::test {
namespace {

constexpr int kUnit = 140;
constexpr float GRN_HUGE_TEST = 3.4028235e38f;

// Three levels of height 0.2; points (0, 0), (1, 0), (0, 1) and, on level 2, a fourth (-1, 0);
// coefficient c of point k on level j: 100 j + 10 k + c; vector component d of panel p at level k:
// A = 1000 p + 10 k + d, B = A + 100, C = A + 200, D = A + 300, stored component by component
// (A1, B1, C1, D1, A2, ...).
struct Table {
  int nlev = 3, npan = 2;
  float hspan = 0.6f;
  std::vector<int> npts{3, 4, 3};
  int header_npan = 2;

  std::vector<float> points(int j) const {
    std::vector<float> v{0, 0, 1, 0, 0, 1, -1, 0};
    v.resize(static_cast<std::size_t>(2 * npts[j - 1]));
    return v;
  }
  static float coef(int j, int k, int c) { return static_cast<float>(100 * j + 10 * k + c); }
  static float vec(int p, int k, int d, int which) { return static_cast<float>(1000 * p + 100 * which + 10 * k + d); }

  void write(const std::string& file) const {
    fio::OpenSpec o;
    o.file = file, o.status = "REPLACE", o.form = "UNFORMATTED";
    ASSERT_EQ(fio::OPEN(kUnit, o), 0);
    auto rec = [](auto&&... items) {
      fio::UWriter w(kUnit);
      (w << ... << items);
      ASSERT_EQ(w.finish(), 0);
    };
    rec(nlev, header_npan, hspan);
    rec(npts);
    for (int j = 1; j <= nlev; ++j) rec(points(j));
    for (int j = 1; j <= nlev; ++j) {
      std::vector<float> t;
      for (int k = 1; k <= npts[j - 1]; ++k)
        for (int c = 1; c <= 5; ++c) t.push_back(coef(j, k, c));
      rec(t);
    }
    for (int p = 1; p <= npan; ++p)
      for (int k = 1; k <= nlev; ++k) {
        std::vector<float> v;
        for (int d = 1; d <= 3; ++d)
          for (int which = 0; which < 4; ++which) v.push_back(vec(p, k, d, which));
        rec(v);
      }
    ASSERT_EQ(fio::CLOSE(kUnit), 0);
  }
};

int open_table(const std::string& file) {
  fio::OpenSpec o;
  o.file = file, o.status = "OLD", o.form = "UNFORMATTED", o.action = "READ";
  return fio::OPEN(kUnit, o);
}

// Two dry panels behind one wet panel; panel 2 is never reached by the wave.
struct Panels {
  FArray<float, 2> xcte{3, 3}, xctm{3, 3}, rec{7, 2}, tcoef{5, 2}, avec{3, 4}, adot{3, 2}, bvec{3, 2}, cvec{3, 2},
      dvec{3, 2};
  FArray<float, 1> wave_h{4};
  // panel 1 centred at (x, y, 0.5), reference point 0.1 below: s = eta - 0.4 + 0.5
  Panels(float x, float y, float eta) {
    xcte(1, 2) = x, xcte(2, 2) = y, xcte(3, 2) = 0.5f;
    xctm(3, 2) = 0.4f;
    rec(1, 1) = -1.0f;
    wave_h(3) = eta;
    wave_h(4) = 5.0f;
    avec(1, 1) = 7.0f;  // the previous step's A of panel 1
  }
  PgeoArgs args() {
    return PgeoArgs{1, 2, 0.5f, xcte, xctm, rec, wave_h, tcoef, avec, adot, bvec, cvec, dvec};
  }
};

class GeoTable : public InScratchDir {
 protected:
  // get_geo and one get_pgeo; the stop status, or -1 when both returned
  // (run with debug.log open; every unit is closed after it)
  int run(const Table& t, Panels& p, bool mem, int npan_dry = 2) {
    t.write("geo.bin");
    g = GeopressModule{};
    return run_with_listing("listing.txt", [&] {
      ASSERT_EQ(open_text(123, "debug.log"), 0);
      ASSERT_EQ(open_table("geo.bin"), 0);
      get_geo(6, kUnit, "geo.bin", mem, npan_dry, g);
      auto a = p.args();
      get_pgeo(a, g);
    });
  }
  GeopressModule g;
};

TEST_F(GeoTable, LevelAndVerticalWeights) {
  struct Case {
    const char* name;
    float eta;       // s = eta + 0.1
    int upper;       // level L
    double b;        // weight of level L; 1 - b on level L - 1 (none for L = 1)
  };
  const Case cases[] = {
      {"on the boundary of level 2", 0.3f, 2, 1.0},
      {"half way up level 2", 0.2f, 2, 0.5},
      {"inside level 1", 0.0f, 1, 0.5},
      {"below the panel centre: level 1 changes sign", -0.2f, 1, -0.5},
      {"above the table: the top level as it stands", 1.0f, 3, 1.0},
  };
  for (const bool mem : {true, false}) {
    for (const auto& c : cases) {
      Panels p(0.0f, 0.0f, c.eta);  // on point 1 of every level: its coefficients exactly
      ASSERT_EQ(run(Table{}, p, mem), -1) << c.name << slurp("listing.txt");
      const int L = c.upper;
      for (int k = 1; k <= 5; ++k) {
        const double want = c.b * Table::coef(L, 1, k) + (L > 1 ? (1 - c.b) * Table::coef(L - 1, 1, k) : 0.0);
        EXPECT_NEAR(p.tcoef(k, 1), want, 2e-4) << c.name << " coefficient " << k;
      }
      for (int d = 1; d <= 3; ++d) {
        auto want = [&](int which) {
          return c.b * Table::vec(1, L, d, which) + (L > 1 ? (1 - c.b) * Table::vec(1, L - 1, d, which) : 0.0);
        };
        EXPECT_NEAR(p.avec(d, 3), want(0), 2e-3) << c.name;
        EXPECT_NEAR(p.bvec(d, 1), want(1), 2e-3) << c.name;
        EXPECT_NEAR(p.cvec(d, 1), want(2), 2e-3) << c.name;
        EXPECT_NEAR(p.dvec(d, 1), want(3), 2e-3) << c.name;
        EXPECT_NEAR(p.adot(d, 1), (p.avec(d, 3) - p.avec(d, 1)) / 0.5f, 1e-3) << c.name;
        // the panel the wave does not reach keeps zero results
        EXPECT_EQ(p.avec(d, 4), 0.0f);
        EXPECT_EQ(p.bvec(d, 2), 0.0f);
      }
      EXPECT_EQ(p.tcoef(1, 2), 0.0f);
      const bool warned = slurp("debug.log").find("too high wave elevation") != std::string::npos;
      EXPECT_EQ(warned, c.eta > 0.5f) << c.name;
    }
  }
}

TEST_F(GeoTable, TwoNearestPointsWeightedByEachOthersDistance) {
  struct Case {
    const char* name;
    float x, y;
    int k1, k2;  // nearest and second nearest point on level 2
    double d1, d2;
  };
  const Case cases[] = {
      {"between points 1 and 2", 0.25f, 0.0f, 1, 2, 0.0625, 0.5625},
      // (0.1, 0.1): point 1 nearest; points 2 (1, 0) and 3 (0, 1) tie at 0.82: the first is taken
      {"tie for the second point", 0.1f, 0.1f, 1, 2, 0.02, 0.82},
      // (-0.1, 0.5): points 1 (0, 0) and 3 (0, 1) tie at 0.26: the first is the nearest
      {"tie for the nearest point", -0.1f, 0.5f, 1, 3, 0.26, 0.26},
  };
  for (const auto& c : cases) {
    Panels p(c.x, c.y, 0.3f);  // level 2 exactly
    ASSERT_EQ(run(Table{}, p, true), -1) << c.name;
    for (int k = 1; k <= 5; ++k) {
      const double want = (c.d2 * Table::coef(2, c.k1, k) + c.d1 * Table::coef(2, c.k2, k)) / (c.d1 + c.d2);
      EXPECT_NEAR(p.tcoef(k, 1), want, 1e-3) << c.name << " " << k;
    }
  }
}

TEST_F(GeoTable, TableInMemoryAndReadAgainAgreeBitForBit) {
  for (const float eta : {-0.05f, 0.17f, 0.3f, 0.43f}) {
    Panels a(0.3f, 0.2f, eta), b(0.3f, 0.2f, eta);
    ASSERT_EQ(run(Table{}, a, true), -1);
    ASSERT_EQ(run(Table{}, b, false), -1);
    for (const auto* pair : {&a.tcoef, &a.avec, &a.adot, &a.bvec, &a.cvec, &a.dvec}) {
      const auto* other = pair == &a.tcoef ? &b.tcoef : pair == &a.avec ? &b.avec : pair == &a.adot ? &b.adot
                          : pair == &a.bvec ? &b.bvec : pair == &a.cvec ? &b.cvec : &b.dvec;
      ASSERT_EQ(pair->size(), other->size());
      EXPECT_EQ(std::memcmp(pair->data(), other->data(), pair->size() * sizeof(float)), 0) << eta;
    }
  }
}

// Many panels on every level, on level boundaries, above the table and not reached: the table in
// memory (searches level by level) and read again (panel by panel) give the same bits.
TEST_F(GeoTable, ManyPanelsOnAllLevelsAgreeInMemoryAndReadAgain) {
  const int n = 12;
  Table t;
  t.npan = t.header_npan = n;
  t.write("geo.bin");
  FArray<float, 2> results[2][6];
  for (const bool mem : {true, false}) {
    FArray<float, 2> xcte(3, n + 1), xctm(3, n + 1), rec(7, n), tcoef(5, n), avec(3, 2 * n), adot(3, n),
        bvec(3, n), cvec(3, n), dvec(3, n);
    FArray<float, 1> wave_h(2 * n);
    for (int i = 1; i <= n; ++i) {
      const int p = 1 + i;  // behind one wet panel
      xcte(1, p) = 0.13f * static_cast<float>(i) - 0.4f, xcte(2, p) = 0.07f * static_cast<float>(i % 5);
      xcte(3, p) = 0.5f, xctm(3, p) = 0.4f;
      rec(1, i) = i % 4 == 3 ? 0.0f : -1.0f;  // every fourth panel not reached
      // s = eta + 0.1 from below level 1 to above the table, some on a level boundary
      wave_h(n + i) = i == 6 ? 0.3f : i == 9 ? 0.1f : -0.15f + 0.07f * static_cast<float>(i);
      avec(1, i) = 0.5f * static_cast<float>(i);
    }
    g = GeopressModule{};
    ASSERT_EQ(run_with_listing("listing.txt", [&] {
                ASSERT_EQ(open_text(123, "debug.log"), 0);
                ASSERT_EQ(open_table("geo.bin"), 0);
                get_geo(6, kUnit, "geo.bin", mem, n, g);
                PgeoArgs a{1, n, 0.5f, xcte, xctm, rec, wave_h, tcoef, avec, adot, bvec, cvec, dvec};
                get_pgeo(a, g);
              }),
              -1)
        << slurp("listing.txt");
    const FArray<float, 2>* out[6] = {&tcoef, &avec, &adot, &bvec, &cvec, &dvec};
    for (int r = 0; r < 6; ++r) results[mem ? 0 : 1][r] = *out[r];
    EXPECT_NE(tcoef(1, 1), 0.0f);
    EXPECT_EQ(tcoef(1, 3), 0.0f) << "panel 3 is not reached";
  }
  for (int r = 0; r < 6; ++r) {
    ASSERT_EQ(results[0][r].size(), results[1][r].size());
    EXPECT_EQ(std::memcmp(results[0][r].data(), results[1][r].data(), results[0][r].size() * sizeof(float)), 0)
        << "result " << r;
  }
}

TEST_F(GeoTable, TablesThatCannotBeUsedAreRefused) {
  struct Case {
    const char* name;
    Table t;
    std::uintmax_t cut;  // bytes the file keeps; 0: whole
    const char* where;   // "listing" or "debug"
    const char* message;
  };
  Table mismatch;
  mismatch.header_npan = 3;
  Table thin;
  thin.npts = {3, 1, 3};
  const Case cases[] = {
      {"panel count", mismatch, 0, "debug", "npan_dry mismatch"},
      {"level with one point", thin, 0, "listing", "Level 2 of the pressure-geometry table geo.bin has 1 points"},
      {"cut inside the sizes", Table{}, 6, "listing", "table geo.bin ends inside or before record 1"},
      {"cut inside a panel record", Table{}, 500, "listing", "table geo.bin ends inside or before record"},
  };
  for (const auto& c : cases) {
    c.t.write("geo.bin");
    if (c.cut > 0) std::filesystem::resize_file("geo.bin", c.cut);
    g = GeopressModule{};
    const int s = run_with_listing("listing.txt", [&] {
      ASSERT_EQ(open_text(123, "debug.log"), 0);
      ASSERT_EQ(open_table("geo.bin"), 0);
      get_geo(6, kUnit, "geo.bin", true, 2, g);
    });
    EXPECT_EQ(s, 0) << c.name;
    const std::string text = slurp(std::string(c.where) == "debug" ? "debug.log" : "listing.txt");
    EXPECT_NE(text.find(c.message), std::string::npos) << c.name << ": " << text;
  }
}

TEST_F(GeoTable, PrelimEntryReadsTheNamedTableOnAFreeUnitKeptOpen) {
  Table t;
  t.write("geo.bin");
  solve_main_state = {};
  solve_main_state.npan_dry = 2;
  geopress_state = {};
  input::KelvoInp items;
  items.FILE_GEOPRESS = "geo.bin" + std::string(73, ' ');
  items.MEM_GEOPRESS = true;
  RunControl runctl;
  int unit = 0;
  EXPECT_EQ(run_with_listing("listing.txt", [&] {
              get_geo_main_call(items, runctl);
              unit = geopress_state.unit;
              EXPECT_TRUE(fio::INQUIRE_UNIT(unit).opened) << "the table stays open for the passes";
            }),
            -1)
      << slurp("listing.txt");
  EXPECT_GE(unit, 130);
  EXPECT_EQ(geopress_state.nlev, 3);
  EXPECT_EQ(geopress_state.file, "geo.bin");
  EXPECT_FLOAT_EQ(geopress_state.A(1, 2, 2), Table::vec(2, 2, 1, 0));
  solve_main_state = {};
  geopress_state = {};
}

// The bucket index of the levels finds the same pair as a search over all points, ties and
// queries far outside the cloud included.
TEST(GeoIndex, NearestPairEqualsTheSearchOverAllPoints) {
  struct Cloud {
    const char* name;
    int n;
    int kind;  // 0 uniform in a square, 1 a thin strip, 2 a lattice with repeated points, 3 two far clusters,
               // 4 every point in one place
  };
  const Cloud clouds[] = {{"uniform", 500, 0},         {"thin strip", 300, 1}, {"lattice with repeats", 200, 2},
                          {"two far clusters", 400, 3}, {"two points", 2, 0},   {"one place", 50, 4}};
  std::mt19937 gen(7);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (const auto& c : clouds) {
    GeopressModule g;
    g.nlev = 1, g.maxpts = c.n;
    g.npts.resize(1);
    g.npts(1) = c.n;
    g.xy.resize(2, c.n, 1);
    g.t.resize(5, c.n, 1);
    for (int k = 1; k <= c.n; ++k) {
      float x = u(gen), y = u(gen);
      if (c.kind == 1) y *= 1e-3f;
      if (c.kind == 2) x = static_cast<float>(k % 10) * 0.1f, y = static_cast<float>((k / 10) % 10) * 0.1f;
      if (c.kind == 3 && k % 2 == 0) x += 1000.0f, y -= 500.0f;
      if (c.kind == 4) x = 0.5f, y = 0.25f;
      g.xy(1, k, 1) = x, g.xy(2, k, 1) = y;
    }
    index_geopress_levels(g);
    // the buckets stay about as many as the points
    EXPECT_LE(g.index[0].start.size(), static_cast<std::size_t>(c.n + 2050)) << c.name;
    for (int q = 0; q < 400; ++q) {
      float x = u(gen) * 3.0f - 1.0f, y = u(gen) * 3.0f - 1.0f;
      if (q % 50 == 0) x = 1e4f * (u(gen) - 0.5f), y = 1e4f * (u(gen) - 0.5f);
      if (c.kind == 2 && q % 3 == 0) x = static_cast<float>(q % 7) * 0.05f, y = static_cast<float>(q % 5) * 0.05f;
      // every point once, lower number first among equal distances
      int b1 = 0, b2 = 0;
      float e1 = GRN_HUGE_TEST, e2 = GRN_HUGE_TEST;
      for (int k = 1; k <= c.n; ++k) {
        const float dx = g.xy(1, k, 1) - x, dy = g.xy(2, k, 1) - y, d = dx * dx + dy * dy;
        if (d < e1) e2 = e1, b2 = b1, e1 = d, b1 = k;
        else if (d < e2) e2 = d, b2 = k;
      }
      int k1, k2;
      float d1, d2;
      nearest_two(g, 1, x, y, k1, k2, d1, d2);
      ASSERT_EQ(k1, b1) << c.name << " query " << q << " (" << x << ", " << y << ")";
      ASSERT_EQ(k2, b2) << c.name << " query " << q << " (" << x << ", " << y << ")";
      EXPECT_EQ(d1, e1) << c.name;
      EXPECT_EQ(d2, e2) << c.name;
    }
  }
}

}  // namespace
}  // namespace kelvo::solver::test
