/*
 * Finds the panel, or mirror image of a panel, that lies at a given point and faces the same way
 * as a given normal. MATCH_PANEL scans every entry, while match_panel_indexed asks a PanelIndex
 * built beforehand; both hand their search to attempts, which tests the nearest entry and goes on
 * to the next nearest when it fails. Entries are numbered l = (e - 1) n + k for image e and panel
 * k, and all parts rely on that numbering. The index keeps its own mirrored centroids, so it must
 * be rebuilt when the panels or images change.
 */
#include "stru/match_panel.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/rounded_pi.hpp"

namespace kelvo::stru {

namespace {

constexpr int kAttempts = 25;
// Compared with squared distances, so an entry about 1e6 length units or more away along one axis
// is not taken.
constexpr float kNoDistance = 1e12F;
constexpr float kPi = rounded_pi::kPiLow;   // the divisor of the angle in degrees, as the files were matched with

using Vec = std::array<float, 3>;

float distance(const Vec& a, const Vec& b) {
  const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Heron's formula with the absolute value of the product: rounding may make it negative.
float heron(float u, float v, float w) {
  const float s = (u + v + w) / 2.0F;
  return std::sqrt(std::fabs((s - u) * s * (s - v) * (s - w)));
}

bool tried_before(std::span<const int> tried, int l) { return std::find(tried.begin(), tried.end(), l) != tried.end(); }

// Squared distance terms of a candidate as the scan forms them.
struct Terms {
  float dx2, dy2, dz2, s;
};
// Both searches form their distances here, so rounding is the same in both and ties agree.
Terms terms(float x, float y, float z, const Vec& p) {
  const float dx = x - p[0], dy = y - p[1], dz = z - p[2];
  Terms t{dx * dx, dy * dy, dz * dz, 0.0F};
  t.s = t.dx2 + t.dy2 + t.dz2;
  return t;
}

// One candidate in visiting order: dx2, dy2 and dz2 each against the best distance before the
// sum, and the sum accepted when not above it, so the last of equal distances wins.
void visit(const Terms& t, int l, float& best_d, int& best) {
  // A candidate whose single term already equals best_d is dropped, even if its sum would tie.
  // With best_d = 4, offset (2, 0, 0) is refused, while terms 2, 1 and 1 replace the earlier
  // entry. Once best_d is 0 nothing can replace it, so the first of several entries exactly at the
  // point stays.
  if (t.dx2 >= best_d || t.dy2 >= best_d || t.dz2 >= best_d) return;
  if (t.s <= best_d) {
    best_d = t.s;
    best = l;
  }
}

// The attempts of MATCH_PANEL around a search for the nearest untried entry.
template <class Nearest>
void attempts(const PanelGeometry& panels, int n, std::span<const int> images, const Vec& normal, int reflection,
              const Vec& point, float distol, float angtol, MatchResult& result, Nearest&& nearest) {
  result = MatchResult{};
  std::array<int, kAttempts> tried{};
  for (int r = 0; r < kAttempts; ++r) {
    const int best = nearest(std::span<const int>(tried.data(), static_cast<std::size_t>(r)));
    // Every entry tried already: nothing is left to match.
    if (best == 0) return;
    tried[static_cast<std::size_t>(r)] = best;
    // distol is a percentage: 5 lets the triangle areas exceed the panel area by 5 percent.
    if (OVERLAP_MEASURE(panels, best, images, n, point) > distol / 100.0F) {
      ++result.distance_misses;
      continue;
    }
    // With n = 100, entry 200 gives e = 1, k = 100, and entry 201 gives e = 2, k = 1; here e
    // counts from 0.
    const int e = (best - 1) / n, k = best - e * n;
    const auto sg = image_signs(images[static_cast<std::size_t>(e)]);
    float q = sg[0] * panels.normal(1, k) * normal[0] + sg[1] * panels.normal(2, k) * normal[1] +
              panels.normal(3, k) * normal[2];
    if ((reflection & 1) != 0) q = -q;
    const float theta = match_angle(q);
    // Tested before the plain limit, because angles near 180 would otherwise be counted as
    // orientation misses. With angtol = 10, 175 is an opposite miss, 40 an orientation miss, and
    // 10 still matches.
    if (180.0F - angtol < theta && theta < 180.0F + angtol) {
      ++result.opposite_misses;
      continue;
    }
    if (theta > angtol) {
      ++result.orientation_misses;
      continue;
    }
    result.match = best;
    return;
  }
}

}  // namespace

void PanelGeometry::resize(int panels) {
  n = panels;
  centroid = FArray<float, 2>({1, 3}, {1, panels});
  normal = FArray<float, 2>({1, 3}, {1, panels});
  corners = FArray<float, 3>({1, 3}, {1, 4}, {1, panels});
  area = FArray<float, 1>({1, panels});
}

std::array<float, 2> image_signs(int code) {
  switch (code) {
    case 2: return {1.0F, -1.0F};
    case 3: return {-1.0F, -1.0F};
    case 4: return {-1.0F, 1.0F};
    default: return {1.0F, 1.0F};
  }
}

// Sums the triangles between the point and each panel edge and compares them with the stored area,
// so the corners must run around the panel. For a unit square the centre gives 4 x 0.25 = 1,
// measure 0; the point (2, 0.5) gives 1 + 0.5 + 0.25 + 0.25 = 2, measure 1. A repeated corner adds
// a triangle of zero area, so triangular panels work too.
float OVERLAP_MEASURE(const PanelGeometry& panels, int l, std::span<const int> images, int n, const Vec& point) {
  const int e = (l - 1) / n, k = l - e * n;
  const auto sg = image_signs(images[static_cast<std::size_t>(e)]);
  std::array<Vec, 4> c{};
  for (int i = 0; i < 4; ++i)
    c[i] = {sg[0] * panels.corners(1, i + 1, k), sg[1] * panels.corners(2, i + 1, k), panels.corners(3, i + 1, k)};
  float sum = 0.0F;
  for (int i = 0; i < 4; ++i) {
    const Vec& a = c[i];
    const Vec& b = c[(i + 1) % 4];
    sum += heron(distance(point, a), distance(b, a), distance(point, b));
  }
  return sum / panels.area(k) - 1.0F;
}

float match_angle(float q) {
  // Rounding can push the product of two unit normals just past 1, where acos would return NaN.
  q = std::clamp(q, -1.0F, 1.0F);
  return std::fabs(std::acos(q) * 180.0F / kPi);
}

void MATCH_PANEL(const PanelGeometry& panels, int n, int m, std::span<const int> images, const Vec& normal,
                 int reflection, const Vec& point, float distol, float angtol, MatchResult& result) {
  auto scan = [&](std::span<const int> tried) {
    float best_d = kNoDistance;
    int best = 0;
    for (int e = 1; e <= m; ++e) {
      const auto sg = image_signs(images[static_cast<std::size_t>(e - 1)]);
      for (int k = 1; k <= n; ++k) {
        const int l = (e - 1) * n + k;
        if (tried_before(tried, l)) continue;
        // dx2 alone decides most candidates: the sum is formed only for the close ones.
        const float dx = sg[0] * panels.centroid(1, k) - point[0];
        const float dx2 = dx * dx;
        // The same test opens visit, so this shortcut drops nothing that visit would take.
        if (dx2 >= best_d) continue;
        visit(terms(sg[0] * panels.centroid(1, k), sg[1] * panels.centroid(2, k), panels.centroid(3, k), point), l,
              best_d, best);
      }
    }
    return best;
  };
  attempts(panels, n, images, normal, reflection, point, distol, angtol, result, scan);
}

PanelIndex::PanelIndex(const PanelGeometry& panels, std::span<const int> images) {
  const int n = panels.n, m = static_cast<int>(images.size());
  entries_ = n * m;
  if (entries_ <= 0) {
    entries_ = 0;
    return;
  }
  xyz_.resize(static_cast<std::size_t>(3 * entries_));
  std::array<double, 3> hi{};
  lo_.fill(std::numeric_limits<double>::max());
  hi.fill(std::numeric_limits<double>::lowest());
  for (int e = 1; e <= m; ++e) {
    const auto sg = image_signs(images[static_cast<std::size_t>(e - 1)]);
    for (int k = 1; k <= n; ++k) {
      const std::size_t at = static_cast<std::size_t>(3 * ((e - 1) * n + k - 1));
      xyz_[at] = sg[0] * panels.centroid(1, k);
      xyz_[at + 1] = sg[1] * panels.centroid(2, k);
      xyz_[at + 2] = panels.centroid(3, k);
      for (int a = 0; a < 3; ++a) {
        lo_[a] = std::min(lo_[a], static_cast<double>(xyz_[at + a]));
        hi[a] = std::max(hi[a], static_cast<double>(xyz_[at + a]));
      }
    }
  }
  // About one entry per cell of the bounding box; a flat box keeps a thickness of its own.
  double emax = 0.0;
  for (int a = 0; a < 3; ++a) emax = std::max(emax, hi[a] - lo_[a]);
  if (emax <= 0.0) emax = 1.0;
  double volume = 1.0;
  // 100 entries on a flat 10 x 10 box get a thickness of 0.1, so the volume is 10, h_ is about
  // 0.46 and the grid becomes 22 x 22 x 1.
  for (int a = 0; a < 3; ++a) volume *= std::max(hi[a] - lo_[a], emax * 1e-2);
  h_ = std::cbrt(volume / entries_);
  std::size_t cells = 1;
  for (int a = 0; a < 3; ++a) {
    dims_[a] = std::clamp(static_cast<int>(std::ceil((hi[a] - lo_[a]) / h_)), 1, 1024);
    cells *= static_cast<std::size_t>(dims_[a]);
  }
  std::vector<int> cell(static_cast<std::size_t>(entries_));
  start_.assign(cells + 1, 0);
  for (int l = 1; l <= entries_; ++l) {
    const std::size_t at = static_cast<std::size_t>(3 * (l - 1));
    const int c = cell_of(0, xyz_[at]) + dims_[0] * (cell_of(1, xyz_[at + 1]) + dims_[1] * cell_of(2, xyz_[at + 2]));
    cell[static_cast<std::size_t>(l - 1)] = c;
    // Counting one place further on lets the running sum turn counts into first positions: counts
    // 2, 0, 3 become 0, 2, 2, 5, and cell c owns start_[c] up to start_[c + 1].
    ++start_[static_cast<std::size_t>(c) + 1];
  }
  for (std::size_t c = 0; c < cells; ++c) start_[c + 1] += start_[c];
  members_.resize(static_cast<std::size_t>(entries_));
  std::vector<int> fill(start_.begin(), start_.end() - 1);
  for (int l = 1; l <= entries_; ++l) members_[static_cast<std::size_t>(fill[cell[l - 1]]++)] = l;
}

int PanelIndex::cell_of(int axis, double x) const {
  const double c = std::floor((x - lo_[axis]) / h_);
  // The negated test also sends NaN to cell 0. Points outside the box go to the border cell, and
  // the upper limit is checked before the cast so that a huge value is never converted to int.
  if (!(c >= 0.0)) return 0;
  return c >= dims_[axis] ? dims_[axis] - 1 : static_cast<int>(c);
}

int PanelIndex::nearest(const Vec& point, std::span<const int> tried) const {
  if (entries_ == 0) return 0;
  std::array<int, 3> q{};
  int reach = 0;
  for (int a = 0; a < 3; ++a) {
    q[a] = cell_of(a, point[a]);
    // The ring that still reaches the farthest cell: with 10 cells and q = 3, cell 9 needs ring 6.
    reach = std::max({reach, q[a], dims_[a] - 1 - q[a]});
  }
  float best = std::numeric_limits<float>::infinity();
  std::vector<int> ties;   // the untried entries at the smallest distance, in cell order
  auto take_cell = [&](int i, int j, int k) {
    const std::size_t c = static_cast<std::size_t>(i + dims_[0] * (j + dims_[1] * k));
    for (int at = start_[c]; at < start_[c + 1]; ++at) {
      const int l = members_[static_cast<std::size_t>(at)];
      const std::size_t x = static_cast<std::size_t>(3 * (l - 1));
      const float s = terms(xyz_[x], xyz_[x + 1], xyz_[x + 2], point).s;
      if (s > best || tried_before(tried, l)) continue;
      if (s < best) {
        best = s;
        ties.clear();
      }
      ties.push_back(l);
    }
  };
  for (int r = 0; r <= reach; ++r) {
    if (r > 0 && best < std::numeric_limits<float>::infinity()) {
      // Entries of ring r lie outside the box of the cells within r - 1 of the point's cell.
      double gap = std::numeric_limits<double>::max();
      // With lo_ = 0, h_ = 1, a point at 3.4 on each axis and r = 2, the searched box runs from 2
      // to 5 and gap is 1.4, so a best squared distance below about 1.96 ends the search. A point
      // outside that box gives gap 0 and the search goes on.
      for (int a = 0; a < 3; ++a) {
        const double lo = lo_[a] + (q[a] - (r - 1)) * h_, hi = lo_[a] + (q[a] + r) * h_;
        const double p = point[a];
        gap = (p < lo || p > hi) ? 0.0 : std::min({gap, p - lo, hi - p});
        if (gap == 0.0) break;
      }
      // Both margins err towards one more ring, so rounding cannot hide an entry that is nearer or
      // equally near.
      gap = std::max(0.0, gap - 1e-7 * h_);
      if (gap * gap > static_cast<double>(best) * (1.0 + 1e-5)) break;
    }
    const int i0 = std::max(0, q[0] - r), i1 = std::min(dims_[0] - 1, q[0] + r);
    const int j0 = std::max(0, q[1] - r), j1 = std::min(dims_[1] - 1, q[1] + r);
    for (int i = i0; i <= i1; ++i)
      for (int j = j0; j <= j1; ++j) {
        // Columns on the rim of the ring take their whole height, inner ones just the bottom and
        // top cells, so no cell is visited twice and no entry enters ties twice.
        if (std::abs(i - q[0]) == r || std::abs(j - q[1]) == r) {
          for (int k = std::max(0, q[2] - r); k <= std::min(dims_[2] - 1, q[2] + r); ++k) take_cell(i, j, k);
        } else {
          if (q[2] - r >= 0) take_cell(i, j, q[2] - r);
          if (r > 0 && q[2] + r < dims_[2]) take_cell(i, j, q[2] + r);
        }
      }
  }
  // The scan's choice among equal distances: replay them in visiting order.
  std::sort(ties.begin(), ties.end());
  // Starting from the scan's own limit also makes entries beyond it come out as 0, as in
  // MATCH_PANEL.
  float best_d = kNoDistance;
  int chosen = 0;
  for (int l : ties) {
    const std::size_t x = static_cast<std::size_t>(3 * (l - 1));
    visit(terms(xyz_[x], xyz_[x + 1], xyz_[x + 2], point), l, best_d, chosen);
  }
  return chosen;
}

void match_panel_indexed(const PanelIndex& index, const PanelGeometry& panels, int n, int /*m*/,
                         std::span<const int> images, const Vec& normal, int reflection, const Vec& point,
                         float distol, float angtol, MatchResult& result) {
  // The index must come from these same panels and images, since attempts decodes its entry
  // numbers with n and images.
  attempts(panels, n, images, normal, reflection, point, distol, angtol, result,
           [&](std::span<const int> tried) { return index.nearest(point, tried); });
}

}  // namespace kelvo::stru
