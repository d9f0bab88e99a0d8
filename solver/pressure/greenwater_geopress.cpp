// The pressure-geometry table of the dry panels: reading and interpolation.
#include "solver/pressure/greenwater_geopress.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "input/input_files.hpp"
#include "platform/file_helpers.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "solver/core/run_units.hpp"
#include "solver/core/messages.hpp"

namespace kelvo::solver {

GeopressModule geopress_state;

namespace {

// One record into the items; a table that ends inside a record, or before it, stops the run.
template <class... T>
void record(const GeopressModule& g, int n, T&... items) {
  fio::UReader r(g.unit);
  (r >> ... >> items);
  if (r.finish() != 0)
    stop_with_message({"ERROR: The pressure-geometry table " + g.file + " ends inside or before record " +
                       std::to_string(n) + ": the table is not complete."});
}

// Records 1 and 2: the sizes; a panel count other than npan_dry stops the run.
void read_sizes(GeopressModule& g, int npan_dry, const char* who, const char* differs) {
  int nlev = 0, npan = 0;
  float hspan = 0;
  record(g, 1, nlev, npan, hspan);
  if (npan != npan_dry) {
    greenwater_trace([&](fio::Writer& w) { w << "ERROR: Error found in " + std::string(who) + ": npan_dry mismatch"; });
    greenwater_trace([&](fio::Writer& w) { w << "npan_dry=" << npan_dry << differs << npan; });
    STOP_PROGRAM(0);
  }
  if (nlev < 1)
    stop_with_message({"ERROR: The pressure-geometry table " + g.file + " has " + std::to_string(nlev) +
                       " levels; at least one is needed."});
  g.nlev = nlev, g.npan = npan, g.dz = hspan / static_cast<float>(nlev);
  g.npts.resize(nlev);
  record(g, 2, g.npts);
  g.maxpts = 0;
  for (int j = 1; j <= nlev; ++j) {
    if (g.npts(j) < 2)
      stop_with_message({"ERROR: Level " + std::to_string(j) + " of the pressure-geometry table " + g.file + " has " +
                         std::to_string(g.npts(j)) + " points; at least two are needed."});
    g.maxpts = std::max(g.maxpts, g.npts(j));
  }
}

}  // namespace

void index_geopress_levels(GeopressModule& g) {
  g.index.assign(static_cast<std::size_t>(g.nlev), {});
  for (int j = 1; j <= g.nlev; ++j) {
    GeopressModule::LevelIndex& ix = g.index[static_cast<std::size_t>(j - 1)];
    const int n = g.npts(j);
    float xmin = g.xy(1, 1, j), xmax = xmin, ymin = g.xy(2, 1, j), ymax = ymin;
    for (int k = 2; k <= n; ++k) {
      xmin = std::min(xmin, g.xy(1, k, j)), xmax = std::max(xmax, g.xy(1, k, j));
      ymin = std::min(ymin, g.xy(2, k, j)), ymax = std::max(ymax, g.xy(2, k, j));
    }
    const float w = std::max(xmax - xmin, 1e-30f), hgt = std::max(ymax - ymin, 1e-30f);
    // in double: the area of a level whose points all coincide underflows in single precision
    ix.h = static_cast<float>(std::max(std::sqrt(static_cast<double>(w) * hgt / n), std::max(w, hgt) / 1024.0));
    ix.x0 = xmin, ix.y0 = ymin;
    ix.nx = std::min(1024, static_cast<int>(w / ix.h) + 1);
    ix.ny = std::min(1024, static_cast<int>(hgt / ix.h) + 1);
    auto bucket = [&](int k) {
      const int bx = std::clamp(static_cast<int>((g.xy(1, k, j) - ix.x0) / ix.h), 0, ix.nx - 1);
      const int by = std::clamp(static_cast<int>((g.xy(2, k, j) - ix.y0) / ix.h), 0, ix.ny - 1);
      return bx + ix.nx * by;
    };
    ix.start.assign(static_cast<std::size_t>(ix.nx * ix.ny + 1), 0);
    for (int k = 1; k <= n; ++k) ++ix.start[static_cast<std::size_t>(bucket(k) + 1)];
    for (std::size_t b = 1; b < ix.start.size(); ++b) ix.start[b] += ix.start[b - 1];
    ix.entries.resize(static_cast<std::size_t>(n));
    ix.xy.resize(2 * static_cast<std::size_t>(n));
    std::vector<int> fill(ix.start.begin(), ix.start.end() - 1);
    for (int k = 1; k <= n; ++k) {
      const auto at = static_cast<std::size_t>(fill[static_cast<std::size_t>(bucket(k))]++);
      ix.xy[2 * at] = g.xy(1, k, j), ix.xy[2 * at + 1] = g.xy(2, k, j);
      ix.entries[at].k = k;
      for (int c = 1; c <= 5; ++c) ix.entries[at].t[c - 1] = g.t(c, k, j);
    }
  }
}

namespace {

// Records 3 .. 2 + 2 nlev: the points and their coefficients.
void read_points(GeopressModule& g) {
  if (g.xy.extent(2) != g.maxpts || g.xy.extent(3) != g.nlev) {
    g.xy.resize(2, g.maxpts, g.nlev);
    g.t.resize(5, g.maxpts, g.nlev);
  }
  for (int j = 1; j <= g.nlev; ++j) {
    std::span<float> v(&g.xy(1, 1, j), static_cast<std::size_t>(2 * g.npts(j)));
    record(g, 2 + j, v);
  }
  for (int j = 1; j <= g.nlev; ++j) {
    std::span<float> v(&g.t(1, 1, j), static_cast<std::size_t>(5 * g.npts(j)));
    record(g, 2 + g.nlev + j, v);
  }
  index_geopress_levels(g);
}

// The nlev records of one panel into column q of A..D.
void read_panel(GeopressModule& g, int p, int q) {
  for (int k = 1; k <= g.nlev; ++k) {
    float v[12];
    std::span<float> s(v, 12);
    record(g, 2 + 2 * g.nlev + (p - 1) * g.nlev + k, s);
    // A1, B1, C1, D1, A2, B2, ...
    for (int d = 1; d <= 3; ++d) {
      g.A(d, k, q) = v[4 * (d - 1)];
      g.B(d, k, q) = v[4 * (d - 1) + 1];
      g.C(d, k, q) = v[4 * (d - 1) + 2];
      g.D(d, k, q) = v[4 * (d - 1) + 3];
    }
  }
}

void rewind(const GeopressModule& g) {
  if (fio::REWIND(g.unit) != 0)
    stop_with_message({"ERROR: The pressure-geometry table " + g.file + " cannot be rewound."});
}

// The nearest and the second nearest entry of a level's index to (x, y), with their squared
// distances; null when the level has fewer points (or only NaN distances).
using Entry = GeopressModule::LevelIndex::Entry;
void nearest_entries(const GeopressModule::LevelIndex& ix, float x, float y, const Entry*& p1, const Entry*& p2,
                     float& d1, float& d2) {
  const Entry* ent = ix.entries.data();
  const float* pxy = ix.xy.data();
  const Entry *q1 = nullptr, *q2 = nullptr;
  int n1 = 0, n2 = 0;
  float e1 = GRN_HUGE, e2 = GRN_HUGE;
  // the entries [lo, hi): (d, k) kept ordered by distance, then by point number
  auto offer = [&](int lo, int hi) {
    for (int i = lo; i < hi; ++i) {
      const float dx = pxy[2 * i] - x, dy = pxy[2 * i + 1] - y, d = dx * dx + dy * dy;
      if (!(d <= e2)) continue;  // NaN distances are never taken
      const Entry* e = ent + i;
      const int k = e->k;
      if (d < e1 || (d == e1 && k < n1)) {
        e2 = e1, n2 = n1, q2 = q1;
        e1 = d, n1 = k, q1 = e;
      } else if (d < e2 || k < n2) {
        e2 = d, n2 = k, q2 = e;
      }
    }
  };
  // the buckets bx0..bx1 of row by lie one after the other in the entries
  auto row = [&](int by, int bx0, int bx1) {
    bx0 = std::max(bx0, 0), bx1 = std::min(bx1, ix.nx - 1);
    if (bx0 > bx1) return;
    const int* s = ix.start.data() + static_cast<std::ptrdiff_t>(ix.nx) * by;
    offer(s[bx0], s[bx1 + 1]);
  };
  // buckets x0..x1 by y0..y1
  struct Box {
    int x0, x1, y0, y1;
  };
  // the buckets of box b that lie outside the box seen
  auto scan = [&](Box b, Box seen) {
    for (int by = std::max(b.y0, 0); by <= std::min(b.y1, ix.ny - 1); ++by) {
      if (by < seen.y0 || by > seen.y1) {
        row(by, b.x0, b.x1);
      } else {
        row(by, b.x0, std::min(b.x1, seen.x0 - 1));
        row(by, std::max(b.x0, seen.x1 + 1), b.x1);
      }
    }
  };
  // the bucket column (row) of a coordinate in bucket units, -1 to n outside the grid
  auto bucket_of = [](float f, int n) {
    return std::isfinite(f) ? static_cast<int>(std::floor(std::clamp(f, -1.0f, static_cast<float>(n)))) : 0;
  };
  const float fx = (x - ix.x0) / ix.h, fy = (y - ix.y0) / ix.h;
  const int cx = std::clamp(bucket_of(fx, ix.nx), 0, ix.nx - 1), cy = std::clamp(bucket_of(fy, ix.ny), 0, ix.ny - 1);
  // the square rings around the query's bucket until two points are in hand
  Box seen{cx, cx - 1, cy, cy - 1};  // nothing yet
  for (int r = 1; n2 == 0; ++r) {
    const Box b{cx - r, cx + r, cy - r, cy + r};
    scan(b, seen);
    seen = b;
    if (b.x0 <= 0 && b.x1 >= ix.nx - 1 && b.y0 <= 0 && b.y1 >= ix.ny - 1) break;  // every point offered
  }
  // then every bucket within the second distance of the query (a hundredth of a bucket, and the
  // rounding of the bucket coordinates, kept in hand): no point outside them comes as near
  const float reach = std::sqrt(e2) / ix.h * (1.0f + 1e-5f) + 0.01f + 1e-5f * (std::fabs(fx) + std::fabs(fy));
  if (n2 != 0 && std::isfinite(reach))
    scan(Box{bucket_of(fx - reach, ix.nx), bucket_of(fx + reach, ix.nx), bucket_of(fy - reach, ix.ny),
             bucket_of(fy + reach, ix.ny)},
         seen);
  p1 = q1, p2 = q2, d1 = e1, d2 = e2;
}

// The five coefficients of level j at (x, y): the two nearest points weighted by each other's
// squared distance.
void level_coefficients(const GeopressModule& g, int j, float x, float y, float out[5]) {
  const Entry *a = nullptr, *b = nullptr;
  float d1 = 0, d2 = 0;
  nearest_entries(g.index[static_cast<std::size_t>(j - 1)], x, y, a, b, d1, d2);
  for (int c = 0; c < 5; ++c) {
    if (a == nullptr || b == nullptr) out[c] = a != nullptr ? a->t[c] : 0.0f;  // only with a NaN position
    else out[c] = d1 + d2 > 0 ? (d2 * a->t[c] + d1 * b->t[c]) / (d1 + d2) : a->t[c];
  }
}

}  // namespace

void nearest_two(const GeopressModule& g, int j, float x, float y, int& k1, int& k2, float& d1, float& d2) {
  const Entry *a = nullptr, *b = nullptr;
  nearest_entries(g.index[static_cast<std::size_t>(j - 1)], x, y, a, b, d1, d2);
  k1 = a != nullptr ? a->k : 0;
  k2 = b != nullptr ? b->k : 0;
}

void get_geo(int lis, int unit, const std::string& file, bool MEM_GEOPRESS, int npan_dry, GeopressModule& g) {
  g.lis = lis, g.unit = unit, g.file = file, g.mem = MEM_GEOPRESS;
  rewind(g);
  read_sizes(g, npan_dry, "set_array", "not equal npan_dry in geo file");
  const int cols = MEM_GEOPRESS ? std::max(g.npan, 1) : 1;
  for (auto* v : {&g.A, &g.B, &g.C, &g.D}) v->resize(3, g.nlev, cols);
  if (!MEM_GEOPRESS) return;
  read_points(g);
  for (int p = 1; p <= g.npan; ++p) read_panel(g, p, p);
}

namespace {

// The level L of reached dry panel i and the weights wa, wb of levels L - 1 and L (wa = 0: level L
// alone); a height above the table warns and takes the top level as it stands.
void panel_level(const PgeoArgs& a, const GeopressModule& g, int i, int& L, float& wa, float& wb) {
  const int p = a.offset + i;
  const float h = a.wave_h(a.npan_dry + i);
  const float s = h - a.xctm(3, p) + a.xcte(3, p);
  L = 1;
  while (s > static_cast<float>(L) * g.dz && L <= g.nlev) ++L;
  wa = 0, wb = 1;
  if (L > g.nlev) {
    greenwater_trace([&](fio::Writer& w) { w << " Warning: too high wave elevation in get_geo"; });
    greenwater_trace([&](fio::Writer& w) { w << " dry panel" << i; });
    greenwater_trace([&](fio::Writer& w) { w << " xcte" << a.xcte(1, p) << a.xcte(2, p) << a.xcte(3, p); });
    greenwater_trace([&](fio::Writer& w) { w << " xctm" << a.xctm(1, p) << a.xctm(2, p) << a.xctm(3, p); });
    greenwater_trace([&](fio::Writer& w) { w << " wave height" << h; });
    L = g.nlev;
  } else {
    wa = (static_cast<float>(L) * g.dz - s) / g.dz;
    wb = 1.0f - wa;
  }
}

// The results of panel i from its level, weights and the coefficients tL, tM of levels L and
// L - 1; its vectors are column q of A..D.
void store_panel(PgeoArgs& a, const GeopressModule& g, int i, int q, int L, float wa, float wb, const float* tL,
                 const float* tM) {
  const int n = a.npan_dry;
  const bool below = L > 1 && wa != 0;
  auto mix = [&](float vl, float vm) { return below ? wb * vl + wa * vm : wb * vl; };
  for (int c = 0; c < 5; ++c) a.tcoef(c + 1, i) = mix(tL[c], tM[c]);
  for (int d = 1; d <= 3; ++d) {
    auto at = [&](const FArray<float, 3>& V) { return mix(V(d, L, q), L > 1 ? V(d, L - 1, q) : 0.0f); };
    a.avec(d, n + i) = at(g.A);
    a.bvec(d, i) = at(g.B);
    a.cvec(d, i) = at(g.C);
    a.dvec(d, i) = at(g.D);
    a.adot(d, i) = (a.avec(d, n + i) - a.avec(d, i)) / a.TSTEP;
  }
}

}  // namespace

void get_pgeo(PgeoArgs& a, GeopressModule& g) {
  const int n = a.npan_dry;
  if (!g.mem) {
    rewind(g);
    read_sizes(g, n, "get_pgeo", "/= npan_dry in geo file");
    read_points(g);
  }
  for (int i = 1; i <= n; ++i) {
    for (int c = 1; c <= 5; ++c) a.tcoef(c, i) = 0;
    for (int d = 1; d <= 3; ++d)
      a.avec(d, n + i) = a.adot(d, i) = a.bvec(d, i) = a.cvec(d, i) = a.dvec(d, i) = 0;
  }
  if (!g.mem) {  // one panel at a time, as its records come
    for (int i = 1; i <= n; ++i) {
      read_panel(g, i, 1);
      if (a.dry_rec(1, i) == 0) continue;
      int L = 0;
      float wa = 0, wb = 0, tL[5], tM[5] = {0, 0, 0, 0, 0};
      panel_level(a, g, i, L, wa, wb);
      const int p = a.offset + i;
      level_coefficients(g, L, a.xcte(1, p), a.xcte(2, p), tL);
      if (L > 1 && wa != 0) level_coefficients(g, L - 1, a.xcte(1, p), a.xcte(2, p), tM);
      store_panel(a, g, i, 1, L, wa, wb, tL, tM);
    }
    return;
  }
  // The table in memory: the levels of the panels first, then the searches level by level (so
  // that one level's index stays in the cache while every panel on it is served), then the
  // results panel by panel. Every panel gets the same numbers as in the order of the panels.
  GeopressModule::PgeoScratch& w = g.scratch;
  w.level.assign(static_cast<std::size_t>(n) + 1, 0);
  w.wa.assign(static_cast<std::size_t>(n) + 1, 0.0f);
  w.wb.assign(static_cast<std::size_t>(n) + 1, 0.0f);
  w.t.assign(10 * (static_cast<std::size_t>(n) + 1), 0.0f);  // tL, then tM, of every panel
  w.first.assign(static_cast<std::size_t>(g.nlev) + 2, 0);
  for (int i = 1; i <= n; ++i) {
    if (a.dry_rec(1, i) == 0) continue;
    auto u = static_cast<std::size_t>(i);
    panel_level(a, g, i, w.level[u], w.wa[u], w.wb[u]);
    // the count of level j in first(j): after the sums its searches are first(j - 1) .. first(j) - 1
    ++w.first[static_cast<std::size_t>(w.level[u])];
    if (w.level[u] > 1 && w.wa[u] != 0) ++w.first[static_cast<std::size_t>(w.level[u]) - 1];
  }
  for (std::size_t j = 1; j < w.first.size(); ++j) w.first[j] += w.first[j - 1];
  // the searches, sorted by level: entry 2 i + slot (slot 0: level L, 1: level L - 1)
  w.order.assign(static_cast<std::size_t>(w.first.back()), 0);
  w.fill.assign(w.first.begin(), w.first.end() - 1);  // fill(j - 1): the next free place of level j
  for (int i = 1; i <= n; ++i) {
    const int L = w.level[static_cast<std::size_t>(i)];
    if (L == 0) continue;
    w.order[static_cast<std::size_t>(w.fill[static_cast<std::size_t>(L - 1)]++)] = 2 * i;
    if (L > 1 && w.wa[static_cast<std::size_t>(i)] != 0)
      w.order[static_cast<std::size_t>(w.fill[static_cast<std::size_t>(L - 2)]++)] = 2 * i + 1;
  }
  for (int j = 1; j <= g.nlev; ++j)
    for (int e = w.first[static_cast<std::size_t>(j - 1)]; e < w.first[static_cast<std::size_t>(j)]; ++e) {
      const int task = w.order[static_cast<std::size_t>(e)], i = task / 2, p = a.offset + i;
      level_coefficients(g, j, a.xcte(1, p), a.xcte(2, p), &w.t[10 * static_cast<std::size_t>(i) + 5 * (task % 2)]);
    }
  for (int i = 1; i <= n; ++i) {
    const auto u = static_cast<std::size_t>(i);
    if (w.level[u] == 0) continue;
    if (i < n)  // the next panel's vectors are on their way while this one is worked
      for (const auto* V : {&g.A, &g.B, &g.C, &g.D})
        for (int k = 1; k <= g.nlev; k += 5) __builtin_prefetch(&(*V)(1, k, i + 1));
    store_panel(a, g, i, i, w.level[u], w.wa[u], w.wb[u], &w.t[10 * u], &w.t[10 * u + 5]);
  }
}

void get_geo_main_call(input::KelvoInp& items, RunControl&) {
  const int unit = GET_FREE_UNIT();
  const std::string file = trimmed(items.FILE_GEOPRESS);
  input::OPEN_INPUT_FILES(LISTING_UNIT, unit, file, "unformatted");
  get_geo(LISTING_UNIT, unit, file, items.MEM_GEOPRESS, solve_main_state.npan_dry, geopress_state);
}

}  // namespace kelvo::solver
