// BYU inspection files of the slamming sections: counts, part bounds, node coordinates and
// polygon lists (the last node of each polygon negated), and the matching value files.
#include <algorithm>
#include <vector>

#include "platform/fio.hpp"
#include "solver/slamming/slam_files.hpp"
#include "solver/slamming/slam_snapshot.hpp"

namespace kelvo::solver {

namespace {

// Longer lists run on over several lines: the 24 polygon entries of a box take lines of 10, 10 and
// 4, and its 24 coordinates four lines of 6. kValues puts the four corner values of a polygon on
// one line.
constexpr const char* kIntegers = "(10I8)";
constexpr const char* kReals = "(6E12.5)";
constexpr const char* kValues = "(4E12.5)";

// An open file and the IOSTAT of its first failure; later writes are skipped after one.
class ByuFile {
 public:
  // A failed open is kept in ios_ like a failed write, so the writers below need no check of their
  // own and the caller learns of it from close().
  ByuFile(const std::string& name, int unit) : unit_(unit) {
    fio::OpenSpec spec;
    spec.file = name;
    spec.status = "REPLACE";
    spec.form = "FORMATTED";
    ios_ = fio::OPEN(unit, spec);
  }
  void ints(const std::vector<int>& v) {
    if (ios_ == 0) ios_ = (fio::Writer(unit_, kIntegers) << v).finish();
  }
  void reals(const std::vector<double>& v, const char* format = kReals) {
    if (ios_ == 0) ios_ = (fio::Writer(unit_, format) << v).finish();
  }
  // record 1 and 2 of a geometry file of n polygons, nodes nodes and c connectivity entries
  void header(int nodes, int n, int c) {
    ints({1, nodes, n, c});
    ints({1, n});
  }
  // one closed quadrilateral per polygon k = 1..n
  void quads(int n) {
    // The polygons share no nodes: k = 2 gives 5 6 7 -8, the minus sign marking the last node.
    // Callers must therefore write four nodes per polygon, in the same order as the polygons.
    for (int k = 1; k <= n; ++k) ints({4 * k - 3, 4 * k - 2, 4 * k - 1, -4 * k});
  }
  // Closes the unit even after a failed write, but returns the earlier failure first. There is no
  // destructor to do this, so each writer has to end with this call.
  [[nodiscard]] int close() {
    const int c = fio::CLOSE(unit_);
    return ios_ != 0 ? ios_ : c;
  }

 private:
  int unit_;
  int ios_ = 0;
};

}  // namespace

int write_panels_byu(const SlamPanelList& plist, const std::string& name, int unit) {
  ByuFile f(name, unit);
  const int n = plist.npan_box;
  // Neighbouring panels repeat their common corners, hence 4 n nodes. This count relies on corners
  // holding four points, listed around the panel.
  f.header(4 * n, n, 4 * n);
  for (int k = 1; k <= n; ++k)
    for (const auto& c : plist.panels(k).corners) f.reals({c[0], c[1], c[2]});
  f.quads(n);
  return f.close();
}

int write_panel_values_byu(const SlamPanelList& plist, const std::array<double, 6>& q, const std::string& name,
                           int unit) {
  ByuFile f(name, unit);
  for (int k = 1; k <= plist.npan_box; ++k) {
    const SlamPanel& r = plist.panels(k);
    // Adds the six modal pressures, weighted with q, to the part p_cs: p_cs = 2, p_mode(3) = 0.5
    // and q[2] = 4 give 4, if the other terms are zero. The value is repeated for the four
    // corners, in the panel order of write_panels_byu, so that the two files match.
    double v = r.p_cs;
    for (int m = 1; m <= 6; ++m) v += r.p_mode(m) * q[m - 1];
    f.reals({v, v, v, v}, kValues);
  }
  return f.close();
}

int write_box_byu(const std::string& name, int unit, const ByuBoxBounds& b, const SlamSection& s) {
  BoxBounds r;
  // A bound that is not given is passed on as a null pointer. The others point into b, which
  // outlives the call that uses them.
  r.y_min = b.y_min ? &*b.y_min : nullptr;
  r.y_max = b.y_max ? &*b.y_max : nullptr;
  r.z_min = b.z_min ? &*b.z_min : nullptr;
  r.z_max = b.z_max ? &*b.z_max : nullptr;
  const BoxCorners c = box_corner_table(section_box(s), r);
  ByuFile f(name, unit);
  f.header(8, 6, 24);
  f.reals(std::vector<double>(c.begin(), c.end()));
  // The six faces by corner number; each corner belongs to three faces, and each face is listed
  // around its edge so that it does not cross itself.
  f.ints({1, 2, 4, -3, 5, 6, 8, -7, 1, 2, 6, -5, 3, 4, 8, -7, 1, 3, 7, -5, 2, 4, 8, -6});
  return f.close();
}

int write_snapshot_byu(const SlamSnapshot& snap, double slope, const std::string& name, int unit) {
  ByuFile f(name, unit);
  // np points make np - 1 segments; the lower limit of 0 keeps the counts in the header valid for
  // an empty snapshot.
  const int n = std::max(snap.np - 1, 0);
  // e is the rise over half the strip: slope 0.1 and length 4 lower one end by 0.2 and raise the
  // other by 0.2, leaving the height at the centre unchanged.
  const double xc = snap.centre[0], L = snap.strip_length, e = slope * L / 2;
  f.header(4 * n, n, 4 * n);
  for (int i = 1; i <= n; ++i) {
    // Goes out along one end of the strip and back along the other; the value file below repeats
    // this order.
    f.reals({xc - L / 2, snap.y(i), snap.z(i) - e});
    f.reals({xc - L / 2, snap.y(i + 1), snap.z(i + 1) - e});
    f.reals({xc + L / 2, snap.y(i + 1), snap.z(i + 1) + e});
    f.reals({xc + L / 2, snap.y(i), snap.z(i) + e});
  }
  f.quads(n);
  return f.close();
}

int write_snapshot_pressure_byu(const SlamSnapshot& snap, double V, double a, double b, const std::string& name,
                                int unit) {
  ByuFile f(name, unit);
  // Only a negative V contributes to the velocity term, and a negative cs counts as 0. With V =
  // -2, cs = 3, psi = 0.5 and b - a = 1 the value is 3 * 0.5 * 4 + 0.5 = 6.5; with V = 2 it is
  // 0.5.
  const double v = std::min(V, 0.0);
  auto p = [&](int j) { return std::max(snap.cs(j), 0.0) * 0.5 * v * v + snap.psi(j) * (b - a); };
  // The corner order is that of write_snapshot_byu, with the two points of a segment each written
  // twice.
  for (int i = 1; i < snap.np; ++i) f.reals({p(i), p(i + 1), p(i + 1), p(i)}, kValues);
  return f.close();
}

}  // namespace kelvo::solver
