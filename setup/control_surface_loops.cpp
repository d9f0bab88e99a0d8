// The loop store of the control surface from horizontal cuts: the chains of every level are
// merged into the loops found so far, so that the loops end up as the outer envelope of the
// cuts of all levels.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "setup/control_surface.hpp"
#include "setup/control_surface_detail.hpp"

namespace kelvo::setup {

namespace {

constexpr float kHuge = std::numeric_limits<float>::max();

using Contour = FArray<float, 2>;  // (4, n): x1, y1, x2, y2 per segment

int count(const Contour& c) { return static_cast<int>(c.extent(2)); }

// The limits start inverted, so the first point added sets all four of them.
struct Box2 {
  float xmin = kHuge, xmax = -kHuge, ymin = kHuge, ymax = -kHuge;
  [[nodiscard]] float xc() const { return (xmin + xmax) / 2; }
  [[nodiscard]] float yc() const { return (ymin + ymax) / 2; }
};

// Midpoints (2, n) of a contour's segments and their bounding box.
Box2 midpoints(const Contour& c, FArray<float, 2>& m) {
  const int n = count(c);
  m.resize(2, n);
  Box2 b;
  for (int v = 1; v <= n; ++v) {
    m(1, v) = (c(1, v) + c(3, v)) / 2;
    m(2, v) = (c(2, v) + c(4, v)) / 2;
    b.xmin = std::min(b.xmin, m(1, v));
    b.xmax = std::max(b.xmax, m(1, v));
    b.ymin = std::min(b.ymin, m(2, v));
    b.ymax = std::max(b.ymax, m(2, v));
  }
  return b;
}

// For each midpoint of ma the number of the nearest midpoint of mb (the first on ties).
std::vector<int> nearest(const FArray<float, 2>& ma, const FArray<float, 2>& mb) {
  const int na = static_cast<int>(ma.extent(2)), nb = static_cast<int>(mb.extent(2));
  std::vector<int> near(na + 1, 0);
  for (int v = 1; v <= na; ++v) {
    float best = kHuge;
    for (int u = 1; u <= nb; ++u) {
      const float dx = mb(1, u) - ma(1, v), dy = mb(2, u) - ma(2, v);
      const float d = dx * dx + dy * dy;
      // The test for 0 takes the first candidate whatever its distance, so a distance that is not
      // below kHuge still yields a usable number. Only an empty mb leaves 0.
      if (near[v] == 0 || d < best) {
        best = d;
        near[v] = u;
      }
    }
  }
  return near;
}

struct Seg {
  float x1, y1, x2, y2;
};
Seg seg_of(const Contour& c, int v) { return {c(1, v), c(2, v), c(3, v), c(4, v)}; }

// The copy is finished before the target is assigned, so both arguments may name the same contour.
void copy_contour(const Contour& from, Contour& to) {
  Contour c(from);
  to = std::move(c);
}

}  // namespace

// Place of segment S relative to the directed line through T: 0 left, 1 right, 2 along the line, 3
// a crossing inside both segments, -1 none of these. mergecontours reads 1 as outside the other
// contour, which fits contours that keep their interior on the left.
int segside(const float S[4], const float T[4], float lmax) {
  // Ends closer to the line than 1 % of lmax count as lying on it: 0.02 for lmax = 2.
  const float t = 0.01f * lmax;
  const float tx = T[2] - T[0], ty = T[3] - T[1];
  const float tl = cs_detail::hypot2(tx, ty);
  const float ox = tl > 0 ? tx / tl : 0.0f, oy = tl > 0 ? ty / tl : 0.0f;
  const float mx = (T[0] + T[2]) / 2, my = (T[1] + T[3]) / 2;
  // Signed distance of an end of S from the line, as the cross product with T's unit direction,
  // positive to the left. A T of no length gives 0 for both ends.
  const float d1 = ox * (S[1] - my) - oy * (S[0] - mx);
  const float d2 = ox * (S[3] - my) - oy * (S[2] - mx);
  const float a1 = std::fabs(d1), a2 = std::fabs(d2);
  // One end clearly to a side decides when the other is within the tolerance. An end exactly at
  // the tolerance fits neither case and goes on to the crossing test.
  if ((d1 > t && d2 > t) || (d1 > t && a2 < t) || (d2 > t && a1 < t)) return 0;
  if ((d1 < -t && d2 < -t) || (d1 < -t && a2 < t) || (d2 < -t && a1 < t)) return 1;
  if (a1 < t && a2 < t) return 2;
  const float rx = S[2] - S[0], ry = S[3] - S[1];
  const float sx = T[2] - T[0], sy = T[3] - T[1];
  const float wx = T[0] - S[0], wy = T[1] - S[1];
  const float D = rx * sy - ry * sx;
  if (D == 0.0f) return -1;  // parallel: no crossing
  // Fractions along S and T where the lines meet. S from (0.5, -0.5) to (0.5, 0.5) and T from (0,
  // 0) to (1, 0) give D = -1 and p = q = 0.5, so 3. Touching at an end point is no crossing.
  const float p = (wx * sy - wy * sx) / D;
  const float q = (wx * ry - wy * rx) / D;
  return (p > 0 && p < 1 && q > 0 && q < 1) ? 3 : -1;
}

// Merges B into A and puts the result in R. merged = 1 tells the caller that B is absorbed and can
// be dropped; with merged = 0, R is just a copy of A.
void mergecontours(const Contour& A, const Contour& B, int capacity, Contour& R, int& merged) {
  const int nA = count(A), nB = count(B);
  merged = 0;
  if (nB == 0) {  // nothing to take in
    copy_contour(A, R);
    return;
  }
  if (nA == 0) {  // an empty loop becomes the newcomer
    copy_contour(B, R);
    merged = 1;
    return;
  }
  FArray<float, 2> mA, mB;
  const Box2 bA = midpoints(A, mA), bB = midpoints(B, mB);
  float lmax = 0;
  // The longest segment of A alone sets the scale for both contours, in the open test and in
  // segside's tolerance.
  for (int v = 1; v <= nA; ++v) lmax = std::max(lmax, cs_detail::hypot2(A(3, v) - A(1, v), A(4, v) - A(2, v)));
  auto is_open = [&](const Contour& c) {
    const int n = count(c);
    return cs_detail::hypot2(c(3, n) - c(1, 1), c(4, n) - c(2, 1)) > lmax;
  };
  const bool openA = is_open(A), openB = is_open(B);
  // Both contours have segments from here on, so the numbers found are valid, counting from 1.
  const std::vector<int> nearA = nearest(mA, mB), nearB = nearest(mB, mA);
  std::vector<int> classA(nA + 1), classB(nB + 1);
  bool allA1 = true, allB1 = true;
  for (int v = 1; v <= nA; ++v) {
    // segside reads four consecutive floats from this address, so the coordinates of a segment
    // must stay adjacent in memory.
    classA[v] = segside(&A(1, v), &B(1, nearA[v]), lmax);
    allA1 = allA1 && classA[v] == 1;
  }
  for (int u = 1; u <= nB; ++u) {
    classB[u] = segside(&B(1, u), &A(1, nearB[u]), lmax);
    allB1 = allB1 && classB[u] == 1;
  }

  // The boxes may overlap a little and still count as separate: midpoints of A with y from 0 to 4
  // and of B from 3 to 9 pass the first test, as 4 < 6 and 2 < 3.
  const bool separate = (bA.ymax < bB.yc() && bA.yc() < bB.ymin) || bB.ymax < bA.yc() || bB.xc() < bA.xmin ||
                        (bA.xmax < bB.xc() && bA.xc() < bB.xmin) || bB.xmax < bA.xc();
  if (separate || (allA1 && allB1)) {
    copy_contour(A, R);
    return;
  }
  if (allA1) {  // the loop holds the newcomer
    copy_contour(A, R);
    merged = 1;
    return;
  }
  if (allB1) {  // the newcomer holds the loop
    copy_contour(B, R);
    merged = 1;
    return;
  }

  // The walk along the outer parts of both contours, crossing over where the current
  // contour runs inside the other.
  struct Side {
    const Contour* c;
    int n;
    const std::vector<int>* near;
    const std::vector<int>* cls;
  };
  const Side sideA{&A, nA, &nearA, &classA}, sideB{&B, nB, &nearB, &classB};
  std::vector<Seg> out;
  bool overflow = false;
  auto push = [&](const Seg& s) {
    if (static_cast<int>(out.size()) >= capacity) overflow = true;
    else out.push_back(s);
  };
  // The contour whose first point has the larger x starts the walk, and its open or closed state
  // decides whether the result is closed.
  const bool startA = A(1, 1) > B(1, 1);
  const bool start_closed = startA ? !openA : !openB;
  const Side* cur = startA ? &sideA : &sideB;
  const Side* oth = startA ? &sideB : &sideA;
  int N = 0;
  {
    const Seg first = seg_of(*cur->c, 1);
    // A first segment that already crosses is bridged to the end of its nearest partner: with
    // partner 5 the walk goes on at segment 6 of the other contour.
    if ((*cur->cls)[1] == 3) {
      const int i = (*cur->near)[1];
      const Seg o = seg_of(*oth->c, i);
      push({first.x1, first.y1, o.x2, o.y2});
      std::swap(cur, oth);
      N = i + 1;
    } else {
      push(first);
      N = 2;
    }
  }
  // A switch can lead back to a lower segment number, so N alone does not bound the loop; the
  // overflow flag does.
  while (!overflow && N <= cur->n) {
    const std::vector<int>& cls = *cur->cls;
    const std::vector<int>& near = *cur->near;
    const std::vector<int>& ocls = *oth->cls;
    const bool switch_ahead = N + 1 <= cur->n && cls[N + 1] == 0 && ocls[near[N + 1]] == 1;
    const Seg s = seg_of(*cur->c, N);
    if (cls[N] == 3 || (cls[N] == 0 && switch_ahead)) {
      // Skips partner segments until one lies outside or crosses, or the last is reached; from the
      // last, N passes the end and the walk stops.
      int i = near[N];
      while (ocls[i] != 1 && ocls[i] != 3 && i < oth->n) ++i;
      const Seg o = seg_of(*oth->c, i);
      push({s.x1, s.y1, o.x2, o.y2});
      std::swap(cur, oth);
      N = i + 1;
    } else {
      push(s);
      ++N;
    }
  }
  if (overflow) {  // a walk that does not close within the room: keep the loop as it was
    copy_contour(A, R);
    merged = 0;
    return;
  }
  // The walk ends without returning to its start, so the last end is pulled onto the first point.
  // out has at least one segment here, since a refused first push has already returned.
  if (start_closed) {
    out.back().x2 = out.front().x1;
    out.back().y2 = out.front().y1;
  }
  merged = 1;
  R.resize(4, static_cast<long>(out.size()));
  for (std::size_t k = 0; k < out.size(); ++k) {
    const long v = static_cast<long>(k) + 1;
    R(1, v) = out[k].x1;
    R(2, v) = out[k].y1;
    R(3, v) = out[k].x2;
    R(4, v) = out[k].y2;
  }
}

// Takes one level's chains into the loop store. An empty store is filled with them directly, so
// the caller clears it before the first level.
void csloopupdate(int nseg, const FArray<float, 3>& cut_seg, const FArray<int, 1>& seg_group,
                  const FArray<int, 1>& seg_order) {
  ControlSurfaceModule& cs = control_surface;
  int ngroup = 0;
  for (int i = 1; i <= nseg; ++i) ngroup = std::max(ngroup, seg_group(i));
  std::vector<std::vector<int>> lists(ngroup + 1);
  for (int pos = 1; pos <= nseg; ++pos) {
    const int s = seg_order(pos);
    // offset_level_chains sets group 0 for dropped segments. The others keep their chain order:
    // order 3, 1, 2 with segments 1 and 3 in group 1 gives that group the list 3, 1.
    if (s == 0 || seg_group(s) == 0) continue;
    lists[seg_group(s)].push_back(s);
  }
  std::vector<Contour> groups;
  int grouped = 0;
  for (int g = 1; g <= ngroup; ++g) {
    Contour c(4, static_cast<long>(lists[g].size()));
    for (std::size_t k = 0; k < lists[g].size(); ++k) {
      const long v = static_cast<long>(k) + 1;
      c(1, v) = cut_seg(1, 1, lists[g][k]);
      c(2, v) = cut_seg(2, 1, lists[g][k]);
      c(3, v) = cut_seg(1, 2, lists[g][k]);
      c(4, v) = cut_seg(2, 2, lists[g][k]);
    }
    grouped += count(c);
    groups.push_back(std::move(c));
  }

  std::vector<Contour>& loops = cs.cs_loops;
  if (loops.empty()) {
    // a group whose segments were all dropped has no contour and makes no loop
    for (Contour& c : groups)
      if (count(c) > 0) loops.push_back(std::move(c));
    cs.nloop = static_cast<int>(loops.size());
    return;
  }

  // Room for every segment of the store and the new groups together: loops of 40 and 20 with 30
  // new segments give 90.
  int capacity = grouped;
  for (const Contour& l : loops) capacity += count(l);
  std::vector<char> taken(groups.size(), 0);
  for (Contour& loop : loops) {
    // Each group goes to the first loop that absorbs it, and later groups meet the loop already
    // grown. A group that no loop absorbs adds nothing to the store.
    for (std::size_t g = 0; g < groups.size(); ++g) {
      if (taken[g]) continue;
      Contour r;
      int merged = 0;
      mergecontours(loop, groups[g], capacity, r, merged);
      if (merged == 1) {
        taken[g] = 1;
        loop = std::move(r);
      }
    }
  }
  // Loops that grew may now reach each other, so later ones are merged into earlier ones and
  // marked for removal.
  std::vector<char> marked(loops.size(), 0);
  for (std::size_t i = 0; i < loops.size(); ++i) {
    if (marked[i]) continue;
    for (std::size_t k = i + 1; k < loops.size(); ++k) {
      if (marked[k]) continue;
      Contour r;
      int merged = 0;
      mergecontours(loops[i], loops[k], capacity, r, merged);
      if (merged == 1) {
        marked[k] = 1;
        loops[i] = std::move(r);
      }
    }
  }
  std::vector<Contour> kept;
  for (std::size_t i = 0; i < loops.size(); ++i)
    if (!marked[i]) kept.push_back(std::move(loops[i]));
  loops = std::move(kept);
  // nloop must follow the size of the store, since the loops are addressed by number up to it.
  cs.nloop = static_cast<int>(loops.size());
}

}  // namespace kelvo::setup
