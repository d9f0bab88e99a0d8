// Free-surface mesh: the wet hull parts are checked and oriented, the waterline of every hull
// side is assembled from them, the free surface around the waterline is generated as a block
// of the elliptic grid generator, and the wet panel model (free-surface blocks first, then the
// hull parts) is built.
#include <algorithm>
#include <cmath>
#include <limits>

#include "mesh/detail.hpp"
#include "mesh/mesh.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"

namespace kelvo::mesh {

namespace detail {

// Each patch except types 2 and 4 is copied out of the wet grid, tested for panel shape and, if it
// passes, stored with a known orientation. The later steps read dir instead of the geometry, so
// they rely on the orientation rules set here. It also writes to the caller's data: deleted_parts
// gets its marks, and a patch of type -2 becomes type 0.
int prepare_wet_parts(PlnPatches& pln, const DefaultValues& d, const PatchGrid& wet, std::vector<int>& deleted_parts,
                      WetParts& wp) {
  const int np = pln.npatch;
  wp = WetParts{};
  wp.px.resize(np + 1);
  wp.py.resize(np + 1);
  wp.pz.resize(np + 1);
  wp.dir.assign(np + 1, 0);
  wp.kept_part.assign(np + 1, false);
  wp.ratio.assign(np + 1, 0.0f);
  wp.zmin = 0.0f;
  std::vector<float> x, y, z;
  for (int p = 1; p <= np; ++p) {
    int& code = pln.ptype(p);
    if (code == 2 || code == 4) continue;
    // a patch that received no wet grid (no curve below the plane) has no wet part
    if (!wet.allocated() || p >= static_cast<int>(wet.meshed.size()) || !wet.meshed[p]) continue;
    // NBX and NBZ count panels, so the grid has one more node each way. 10 by 4 panels make 11 by
    // 5 = 55 nodes, stored with i running fastest.
    const int nx = d.NBX(p) + 1, nz = d.NBZ(p) + 1;
    const long long nn = static_cast<long long>(nx) * nz;
    if (!try_alloc("the wet part of a patch (x)", x, nn) || !try_alloc("the wet part of a patch (y)", y, nn) ||
        !try_alloc("the wet part of a patch (z)", z, nn))
      return ST_NO_MEMORY_FS;
    for (int j = 1; j <= nz; ++j)
      for (int i = 1; i <= nx; ++i) {
        const int k = (i - 1) + (j - 1) * nx;
        x[k] = wet.X(i, j, p);
        y[k] = wet.Y(i, j, p);
        z[k] = wet.Z(i, j, p);
        // zmin starts at 0 and is lowered before the aspect test, so the nodes of a patch that is
        // deleted below count too. assemble_waterlines scales its tolerance by it.
        wp.zmin = std::min(wp.zmin, z[k]);
      }
    const float ratio = grid_aspect_ratio(x.data(), y.data(), z.data(), nx - 1, nz - 1);
    wp.ratio[p] = ratio;
    // Written as a negated <= so that a ratio that is not a number also deletes the patch. The
    // ratio is stored first because no_wet_hull prints it.
    if (!(d.MIN_ASPECT <= ratio)) {
      deleted_parts[p - 1] = 1;
      continue;
    }
    ++wp.kept;
    float s_first = 0.0f, s_last = 0.0f;
    for (int i = 0; i < nx; ++i) {
      s_first += z[i];
      s_last += z[i + (nz - 1) * nx];
    }
    // The waterline lies on the first or the last row of the grid. The row with the larger sum of
    // z is taken as the upper one, and a tie goes to the last row.
    const bool wl_last = s_last >= s_first;
    const int row0 = wl_last ? (nz - 1) * nx : 0;
    const float dx = x[row0 + nx - 1] - x[row0];
    bool reverse = false;
    // After this choice a type 1 or 10 patch has x rising with i when its waterline is the last
    // row and falling when it is the first; types -1 and -10 are the other way round. So for a
    // given sign of the type, dir tells both which row is the waterline and which end of it is
    // forward.
    if (code == 1 || code == 10) reverse = (wl_last && dx < 0.0f) || (!wl_last && dx > 0.0f);
    else if (code == -1 || code == -10) reverse = (wl_last && dx > 0.0f) || (!wl_last && dx < 0.0f);
    else if (code == -2) {
      reverse = true;
      // code is a reference into pln, so the type changes for every later reader. As type 0 the
      // patch adds nothing to a waterline but is still written as a hull part.
      code = 0;
    }
    if (!try_alloc("the oriented wet part of a patch (x)", wp.px[p], nn) ||
        !try_alloc("the oriented wet part of a patch (y)", wp.py[p], nn) ||
        !try_alloc("the oriented wet part of a patch (z)", wp.pz[p], nn))
      return ST_NO_MEMORY_FS;
    for (int j = 0; j < nz; ++j)
      for (int i = 0; i < nx; ++i) {
        // Reversal mirrors each row and leaves the row order alone: with nx = 4, node 0 goes to
        // place 3 and node 1 to place 2.
        const int from = i + j * nx, to = (reverse ? nx - 1 - i : i) + j * nx;
        wp.px[p][to] = x[from];
        wp.py[p][to] = y[from];
        wp.pz[p][to] = z[from];
      }
    wp.kept_part[p] = true;
    // 1 means x falls along the first row. It has to be read from the stored, already reversed
    // nodes, since the callers index those.
    wp.dir[p] = wp.px[p][0] > wp.px[p][nx - 1] ? 1 : 0;
  }
  return 0;
}

namespace {
// A waterline of n points does not fit its table: the run stops.
[[noreturn]] void waterline_too_long(double n) {
  // The cap at 1e18 keeps the conversion to long long in range when a tiny last interval makes the
  // wanted count enormous.
  err_line("ERROR: MAXL too small, must be at least", static_cast<long long>(std::min(n, 1.0e18)));
  STOP_PROGRAM(1);
}

// Only types 1 and -1 carry a waterline; types 10 and -10 are oriented like them but add no points
// to one.
bool waterline_patch(const PlnPatches& pln, const WetParts& wp, const std::vector<int>& deleted, int p) {
  const int t = pln.ptype(p);
  return (t == 1 || t == -1) && deleted[p - 1] == 0 && wp.kept_part[p];
}
}  // namespace

// Patches are ordered from forward to aft within each side, then walked in that order and joined
// into one polyline per run of equal type. With patches ordered port, starboard, port, starboard,
// wl holds the sides of the first hull at places 0 and 1, and the later steps depend on that
// alternation.
int assemble_waterlines(const PlnPatches& pln, DefaultValues& d, const WetParts& wp,
                        const std::vector<int>& deleted_parts, std::vector<Waterline>& wl) {
  const int np = pln.npatch;
  wl.clear();
  // A node counts as lying on the still-water plane when its |z| is below this, so the tolerance
  // follows the depth of the hull: a lowest point of -5 gives 5e-5.
  const float tol = 1.0e-5f * std::fabs(wp.zmin);
  // sort key: x of the forward end of the waterline row, truncated
  std::vector<float> key(np + 1, 0.0f);
  for (int p = 1; p <= np; ++p) {
    if (!waterline_patch(pln, wp, deleted_parts, p)) continue;
    const int nx = d.NBX(p) + 1, nz = d.NBZ(p) + 1;
    int place;  // 0-based
    // Picks the forward end of the waterline row from the orientation rule. A type 1 patch with
    // dir 0 has its waterline on the last row with x rising, so the very last node is the forward
    // one.
    if (pln.ptype(p) == 1) place = wp.dir[p] == 0 ? nx * nz - 1 : 0;
    else place = wp.dir[p] == 0 ? nx - 1 : (nz - 1) * nx;
    // Truncation makes forward ends that share a whole part compare equal: 12.7 and 12.2 both give
    // 12, and no swap is made between them.
    key[p] = std::trunc(wp.px[p][place]);
  }
  std::vector<int> ord(np + 1);
  for (int i = 1; i <= np; ++i) ord[i] = i;
  // An exchange sort by falling key, limited to one side of one hull: the inner loop stops at the
  // first patch of the opposite type, so patches of a later hull are never mixed into this one.
  // Patches of other types are stepped over.
  for (int i = 1; i <= np - 1; ++i) {
    if (!waterline_patch(pln, wp, deleted_parts, ord[i])) continue;
    const int ti = pln.ptype(ord[i]);
    for (int j = i + 1; j <= np; ++j) {
      const int tj = pln.ptype(ord[j]);
      if (tj == -ti) break;
      if (tj == ti && waterline_patch(pln, wp, deleted_parts, ord[j]) && key[ord[j]] > key[ord[i]])
        std::swap(ord[i], ord[j]);
    }
  }
  int prev_type = 0;
  for (int pos = 1; pos <= np; ++pos) {
    const int p = ord[pos];
    if (!waterline_patch(pln, wp, deleted_parts, p)) continue;
    const int t = pln.ptype(p);
    // The first waterline must be a port one, because places 2k-1 and 2k are read as the port and
    // starboard sides of hull k from here on.
    if (t == -1 && wl.empty()) {
      err_line(
          "ERROR: All the patches making up the port waterline must be first. Please check the type and ordering "
          "of the relevant patches.");
      STOP_PROGRAM(1);
    }
    // A change of type starts a new waterline; patches of the same type in succession extend the
    // current one.
    if (t != prev_type) {
      if (static_cast<int>(wl.size()) == MAXWL) {
        err_line("ERROR: Too many waterlines in the free-surface mesh, maximum allowed is", MAXWL);
        return ST_LIMIT;
      }
      wl.emplace_back();
    }
    prev_type = t;
    Waterline& w = wl.back();
    const int nx = d.NBX(p) + 1, nz = d.NBZ(p) + 1;
    std::vector<int> walk;  // 0-based places from the forward end to the aft end
    if (t == 1) {
      if (wp.dir[p] == 1)
        for (int i = 0; i < nx; ++i) walk.push_back(i);
      else
        for (int i = nx - 1; i >= 0; --i) walk.push_back((nz - 1) * nx + i);
    } else {
      if (wp.dir[p] == 1)
        for (int i = 0; i < nx; ++i) walk.push_back((nz - 1) * nx + i);
      else
        for (int i = nx - 1; i >= 0; --i) walk.push_back(i);
    }
    // The start of the new part is compared with the end of the polyline so far, to decide whether
    // the join needs filling, trimming or neither. Two points are needed because the last interval
    // serves as the yardstick.
    const float fx = wp.px[p][walk[0]], fy = wp.py[p][walk[0]];
    if (w.x.size() >= 2) {
      const std::size_t n = w.x.size();
      const float gx = w.x[n - 1] - fx, gy = w.y[n - 1] - fy;
      const float lx = w.x[n - 1] - w.x[n - 2], ly = w.y[n - 1] - w.y[n - 2];
      const float last = std::sqrt(lx * lx + ly * ly);
      const float gap = std::sqrt(gx * gx + gy * gy);
      int ni = 0;
      // A last interval of zero length skips the division and leaves ni at 0. The count is bounded
      // before it becomes an integer, so a huge quotient stops the run instead of overflowing.
      if (last > 0.0f && !count_below(gap / last, static_cast<float>(MAXL) + 1.0f, ni))
        waterline_too_long(static_cast<double>(n) + std::floor(static_cast<double>(gap) / last));
      if (ni >= 1) {
        const float px0 = w.x[n - 1], py0 = w.y[n - 1];
        for (int t2 = 1; t2 <= ni; ++t2) {
          // The fill points divide the gap evenly without touching either end: with ni = 3 they
          // lie at 1/4, 1/2 and 3/4 of it.
          w.x.push_back(px0 - gx * static_cast<float>(t2) / static_cast<float>(ni + 1));
          w.y.push_back(py0 - gy * static_cast<float>(t2) / static_cast<float>(ni + 1));
        }
      } else if (std::fabs(gx) < 0.1f * std::fabs(lx)) {
        // The two parts meet here within a tenth of the last x step. Dropping the old end point
        // lets the new part supply the join, so that no near-zero interval is left.
        w.x.pop_back();
        w.y.pop_back();
      }
    }
    // Nodes of the row that are off the plane are skipped, so a part that dips under water adds
    // only the stretch that reaches the surface.
    for (const int k : walk)
      if (std::fabs(wp.pz[p][k]) < tol) {
        w.x.push_back(wp.px[p][k]);
        w.y.push_back(wp.py[p][k]);
      }
    // Overwritten by each part, so it ends as the aftmost patch of this side, the one whose edge
    // transom_records ties to the wake.
    w.last_patch = p;
    if (static_cast<int>(w.x.size()) > MAXL) waterline_too_long(static_cast<double>(w.x.size()));
  }
  // No patch reaches the surface, so a straight line on y = 0 from x_fp to x_ap stands in for the
  // waterline. The default of 40 intervals is written back to d.NWL, which also switches on the
  // resampling in mesh_fs.
  if (wl.empty()) {
    if (d.NWL == 0) d.NWL = 40;
    Waterline w;
    for (int k = 0; k <= d.NWL; ++k) {
      w.x.push_back(pln.x_fp + (pln.x_ap - pln.x_fp) * static_cast<float>(k) / static_cast<float>(d.NWL));
      w.y.push_back(0.0f);
    }
    wl.push_back(w);
  }
  // Every waterline needs at least one interval, because count_panels divides the length by the
  // number of intervals to get the spacing.
  for (const Waterline& w : wl)
    if (w.intervals() < 1) {
      err_line("ERROR: A waterline of the free-surface mesh has fewer than two points; waterline patch",
               w.last_patch);
      return ST_LIMIT;
    }
  return 0;
}

// Sets the spacing of each waterline and the number of panels across each gap and each transom
// wake. The totals G and W later share out the angle around the hulls, so they must match the
// blocks that are really built.
int count_panels(const PlnPatches& pln, const DefaultValues& d, std::vector<Waterline>& wl, FsCounts& fc) {
  const int isym = pln.isym;
  fc = FsCounts{};
  // In a half model an even number of waterlines means that water lies between the last hull and
  // the centre plane. A copy of the last waterline with y negated gives that gap its second side,
  // and the mirror flag makes gap_block stop halfway.
  if (isym == 1 && wl.size() % 2 == 0) {
    if (static_cast<int>(wl.size()) == MAXWL) {
      err_line("ERROR: Too many waterlines in the free-surface mesh, maximum allowed is", MAXWL);
      return ST_LIMIT;
    }
    Waterline m = wl.back();
    for (float& y : m.y) y = -y;
    wl.push_back(m);
    fc.mirror = true;
  }
  const int nwl = static_cast<int>(wl.size());
  fc.xmax = -1.0e15f;
  fc.xmin = 1.0e15f;
  for (Waterline& w : wl) {
    // Waterlines run from forward to aft, so front minus back is positive. The spacing is a mean,
    // whatever the real distances between the points.
    w.length = w.x.front() - w.x.back();
    w.spacing = w.length / static_cast<float>(w.intervals());
    fc.xmax = std::max(fc.xmax, w.x.front());
    fc.xmin = std::min(fc.xmin, w.x.back());
  }
  fc.L = fc.xmax - fc.xmin;
  // Gives the waterlines numbers from 1: 2k-1 and 2k are the sides of hull k, and the gap behind
  // hull k lies between 2k and 2k+1.
  auto W = [&](int k) -> Waterline& { return wl[k - 1]; };
  if (nwl > 2 - isym) {
    for (int k = 1; 2 * k + 1 <= nwl; ++k) {
      Waterline& a = W(2 * k);
      const Waterline& b = W(2 * k + 1);
      int n = 0;
      // The panel width across a gap is the waterline spacing, but at least 3% of the waterline
      // length. A gap of 8 with a spacing of 2 and a length of 50 gives 8 / max(2, 1.5) = 4
      // panels.
      if (!count_below((a.y.front() - b.y.front()) / std::max(a.spacing, 0.03f * a.length),
                       static_cast<float>(MAXL), n)) {
        err_line("ERROR: Too many panels across the gap after waterline " + std::to_string(2 * k) +
                     " of the free surface; maximum allowed is",
                 MAXL - 1);
        return ST_LIMIT;
      }
      if (fc.mirror && 2 * k + 1 == nwl) {
        // Only half of a mirrored gap is meshed, so the count is made even to put a grid line on
        // the centre plane, and the minimum is doubled. With MINREC = 2, n = 7 becomes 6 and adds
        // 3 to G, while a.gap keeps the full 6.
        n = (n / 2) * 2;
        n = std::max(n, 2 * d.MINREC);
        fc.G += n / 2;
      } else {
        n = std::max(n, d.MINREC);
        fc.G += n;
      }
      a.gap = n;
    }
  }
  // The mirror copy is left out, since it has no stern of its own to close.
  const int last = nwl - (fc.mirror ? 1 : 0);
  for (int k = 1; 2 * k - 1 <= last; ++k) {
    Waterline& a = W(2 * k - 1);
    const bool pair = 2 * k - 1 < nwl;
    // For a pair this is the distance between the two stern ends; for a waterline alone it is the
    // offset of its stern from its own start.
    a.width = pair ? a.y.back() - W(2 * k).y.back() : a.y.back() - a.y.front();
    int wake = 0;
    if (d.MINWK < 0) {
      // A negative MINWK fixes the number of wake panels once the transom is wider than a fifth of
      // the spacing. A pair rounds it up to even: -5 gives 6 for a pair and 5 for a waterline
      // alone.
      if (a.width > 0.2f * a.spacing) wake = pair ? ((-d.MINWK + 1) / 2) * 2 : -d.MINWK;
    } else {
      int m = 0;
      if (!count_below(std::round(a.width / a.spacing), static_cast<float>(MAXL), m)) {
        err_line("ERROR: Too many panels across the transom of waterline " + std::to_string(2 * k - 1) +
                     " of the free surface; maximum allowed is",
                 MAXL - 1);
        return ST_LIMIT;
      }
      // For a pair the count is rounded up to even and two are added: m = 5 gives 8. Below MINWK
      // there is no wake block, and the stern is closed by a line of points instead.
      if (pair) wake = m < d.MINWK ? 0 : ((m + 1) / 2) * 2 + 2;
      else wake = (m < (d.MINWK + 1) / 2 || fc.mirror) ? 0 : m + 1;
    }
    a.wake = wake;
    fc.W += wake;
    if (wake > 0) ++fc.wake_sheets;
  }
  return 0;
}

}  // namespace detail

std::string detail::wet_title(const std::string& name) {
  // Trailing blanks go first; for a name of blanks only, find_last_not_of returns npos, npos + 1
  // wraps to 0 and the result is empty. Then a leading dot and the last four characters are cut,
  // so "hull.tvg" becomes "hull", and a name under five characters gives an empty title.
  std::string s = name.substr(0, name.find_last_not_of(' ') + 1);
  if (!s.empty() && s[0] == '.') s.erase(0, 1);
  if (s.size() < 5) return "";
  return s.substr(0, s.size() - 4);
}

namespace {

[[nodiscard]] bool ensure_block(MeshData& md) {
  // The two arrays are allocated once and reused by later blocks and later calls, so a block has
  // to set its own boundary before it is solved.
  if (!md.grid_x.empty()) return true;
  return detail::try_alloc("the free-surface grid block (x)", md.grid_x, 3 * MAXL, MAXL) &&
         detail::try_alloc("the free-surface grid block (y)", md.grid_y, 3 * MAXL, MAXL);
}

// A polyline of the free-surface plane (non-dimensional while the blocks are built).
struct Line {
  std::vector<float> x, y;
  void add(float px, float py) {
    x.push_back(px);
    y.push_back(py);
  }
  [[nodiscard]] int size() const { return static_cast<int>(x.size()); }
};

// Redistributes the polyline to n_out points of equal chord length.
void resample_line(Line& l, int n_out) {
  // The arrays are worked on in place, so they must hold the larger of the two counts until the
  // call returns; only then are they cut to n_out. z stays zero because the line lies in the
  // plane.
  const int n_in = l.size(), n = std::max(n_in, n_out);
  std::vector<float> z(n, 0.0f), s(n), wx(n), wy(n), wz(n);
  l.x.resize(n);
  l.y.resize(n);
  resample_curve(n_in, l.x.data(), l.y.data(), z.data(), n_out, s.data(), wx.data(), wy.data(), wz.data());
  l.x.resize(n_out);
  l.y.resize(n_out);
}

// A count formed as a real, held below the table size before it is converted.
bool count_of(float v, int& n) { return detail::count_below(v, static_cast<float>(3 * MAXL) + 1.0f, n); }

int too_many(const char* what, int limit) {
  // Returns the status as well as printing it, so a caller can report and leave in one statement.
  err_line(std::string("ERROR: Too many points ") + what + " of the free surface; maximum allowed is", limit);
  return ST_LIMIT;
}

enum class NodeOrder { main_block, wake_block, gap_block };

// The wake blocks written, for the transom-edge records: the first waterline of the pair (1-based),
// the partner waterline (0 for a waterline alone), the block's place among the parts and the
// y of the midpoints of its panel edges on the transom line, in written order.
struct WakeBlock {
  int first = 0, partner = 0, part = 0;
  std::vector<float> mid;
};

// The blocks of the free surface in the frame x' = (x - x_c)/L_ref, y' = (y - y0)/L_ref of the
// main block, each solved by the elliptic generator and appended to the model as it is done.
struct FsBlocks {
  FsBlocks(PlnPatches& pln_, DefaultValues& d_, TvgModel& model_, FArray<float, 2>& X_, FArray<float, 2>& Y_)
      : pln(pln_), d(d_), model(model_), X(X_), Y(Y_) {}
  // The references are to objects of the caller, which must outlive this one. X and Y are one
  // shared work area: each block overwrites the one before, so anything needed later has to be
  // taken out in time.
  PlnPatches& pln;
  DefaultValues& d;
  TvgModel& model;
  FArray<float, 2>& X;
  FArray<float, 2>& Y;
  int isym = 0;
  float L_ref = 1.0f, x_c = 0.0f, y0 = 0.0f;
  std::vector<detail::Waterline> wl;  // non-dimensional copies
  float xmax = 0.0f, xmin = 0.0f, L = 0.0f;
  float dtheta = 0.0f, angle_fwd = 0.0f, angle_aft = 0.0f;
  int nj_main = 0, n_geo = 0;
  float dstep = 0.0f;
  std::vector<float> P, Q;
  // These move across the free surface as blocks are added: a wake block replaces aft, and a gap
  // block between two hulls replaces both. Each new block therefore starts from the exact points
  // of its neighbour.
  Line fwd, aft;  // the free sides, inner end first
  // Place on each side where the near-hull stretch ends and the outer stretch begins, passed to
  // build_side_boundary. It counts the points along x plus the JM1 uniform steps of the ray.
  int k0_fwd = 0, k0_aft = 0;
  std::vector<WakeBlock> wakes;

  void main_forcing() {
    // The forcing is -A on the inner boundary and changes by the factor exp(-C) per grid line. The
    // whole table is filled, so any nj up to MAXL can use it.
    for (int j = 1; j <= MAXL; ++j) Q[j - 1] = -d.A * std::exp(-d.C * static_cast<float>(j - 1));
  }

  // Writes block (ni, nj) as a free-surface part; X and Y take the dimensional values.
  void write_block(NodeOrder order, int ni, int nj) {
    TvgPart fs;
    fs.ktype = panel_model::kFreeSurfaceSheet;
    fs.flag = 0;
    fs.x.reserve(static_cast<std::size_t>(ni) * nj);
    fs.y.reserve(static_cast<std::size_t>(ni) * nj);
    auto put = [&](int i, int j) {
      float x = X(i, j) * L_ref + x_c, y = Y(i, j) * L_ref + y0;
      // In a half model no node may cross the centre plane, so small negative y values from the
      // solution are set to zero.
      if (isym == 1 && y < 0.0f) y = 0.0f;
      // The scaled values go back into X and Y. After this call the block is dimensional, which
      // wake_block uses when it takes the edge midpoints.
      X(i, j) = x;
      Y(i, j) = y;
      fs.x.push_back(x);
      fs.y.push_back(y);
      fs.z.push_back(0.0f);
    };
    // n1 counts the panels along the index that runs fastest. Swapping the two indices turns the
    // panels over and reversing one turns them back, so with the node layouts used by the callers
    // all the orders give panels facing the same way.
    if (order == NodeOrder::wake_block || (order == NodeOrder::main_block && ni < nj)) {
      fs.n1 = ni - 1;
      fs.n2 = nj - 1;
      for (int j = 1; j <= nj; ++j)
        for (int i = ni; i >= 1; --i) put(i, j);
    } else if (order == NodeOrder::main_block) {
      fs.n1 = nj - 1;
      fs.n2 = ni - 1;
      for (int i = 1; i <= ni; ++i)
        for (int j = 1; j <= nj; ++j) put(i, j);
    } else {
      fs.n1 = nj - 1;
      fs.n2 = ni - 1;
      for (int i = 1; i <= ni; ++i)
        for (int j = nj; j >= 1; --j) put(i, j);
    }
    model.parts.push_back(std::move(fs));
  }

  [[nodiscard]] bool fits(int ni, int nj) const { return ni >= 2 && nj >= 2 && ni <= 3 * MAXL && nj <= MAXL; }

  // Wake block behind the transom between P1 and P2, on the current aft side; its far side
  // leaves along x at y_const, then on a ray in the direction `angle` of build_side_boundary.
  int wake_block(int W, int k0, float angle, float p1x, float p1y, float p2x, float p2y, int first, int partner) {
    // W panels need W + 1 nodes across; along the wake the block takes as many nodes as the
    // present aft side has.
    const int ni = W + 1, nj = aft.size();
    if (ni > MAXL) {
      err_line("ERROR: Too many panels across a transom wake of the free surface; maximum allowed is", MAXL - 1);
      return ST_LIMIT;
    }
    if (!fits(ni, nj)) return too_many("on a side of a wake block", MAXL);
    std::vector<float> Rx, Ry, Lx, Ly;
    build_side_boundary(ni, nj, k0, angle, p1x, p2x, p2y, aft.x, aft.y, Rx, Ry, Lx, Ly);
    // Side 1 reuses the aft side unchanged, so the wake joins the neighbouring block node for
    // node.
    for (int j = 1; j <= nj; ++j) {
      X(1, j) = aft.x[j - 1];
      Y(1, j) = aft.y[j - 1];
      X(ni, j) = Rx[j - 1];
      Y(ni, j) = Ry[j - 1];
    }
    // The transom line is divided evenly, so W = 8 gives steps of 1/8. This loop runs second and
    // so also sets the four corners.
    for (int i = 1; i <= ni; ++i) {
      const float t = static_cast<float>(i - 1) / static_cast<float>(ni - 1);
      X(i, 1) = p1x + (p2x - p1x) * t;
      Y(i, 1) = p1y + (p2y - p1y) * t;
      X(i, nj) = Lx[i - 1];
      Y(i, nj) = Ly[i - 1];
    }
    solve_poisson(MAXL, ni, nj, X, Y, P, Q);
    write_block(NodeOrder::wake_block, ni, nj);
    WakeBlock wb;
    wb.first = first;
    wb.partner = partner;
    // Taken after write_block has appended the part, so the size is the part's number counted from
    // 1.
    wb.part = static_cast<int>(model.parts.size());
    // write_block runs i from ni down to 1, so panel c lies between nodes ni-c+1 and ni-c. Y is
    // dimensional by now, as the hull nodes are.
    for (int c = 1; c <= ni - 1; ++c) wb.mid.push_back(0.5f * (Y(ni - c + 1, 1) + Y(ni - c, 1)));
    wakes.push_back(std::move(wb));
    // The far side of this wake becomes the aft side from which the next block starts.
    aft.x = Rx;
    aft.y = Ry;
    return 0;
  }

  // Gap block between waterline a = 2k (side 1) and waterline b = 2k + 1 (side 2).
  int gap_block(int k, bool to_mirror) {
    const detail::Waterline& a = wl[2 * k - 1];
    const detail::Waterline& b = wl[2 * k];
    const int G = a.gap;
    // Both rays move on by G steps before the new sides are built, because the calls below pass
    // the angles of the far sides.
    angle_fwd -= dtheta * static_cast<float>(G);
    angle_aft += dtheta * static_cast<float>(G);
    const float tol = 1.0e-5f;
    auto close = [&](float x1, float y1, float x2, float y2) { return std::hypot(x1 - x2, y1 - y2) < tol; };
    // line A along the hull of pair k: from the inner end of the forward side along
    // waterline a to the inner end of the aft side
    Line la;
    la.add(fwd.x[0], fwd.y[0]);
    const int na = static_cast<int>(a.x.size());
    for (int t = 0; t < na; ++t) {
      // An end of the waterline that coincides with the inner end of a free side is left out;
      // otherwise the point would appear twice and make an interval of zero length.
      if (t == 0 && close(a.x[t], a.y[t], fwd.x[0], fwd.y[0])) continue;
      if (t == na - 1 && close(a.x[t], a.y[t], aft.x[0], aft.y[0])) continue;
      la.add(a.x[t], a.y[t]);
    }
    // Without a wake block the stern is closed by a straight run of points from the end of the
    // waterline to the aft side. An offset of 0.1 of the length gives 30 * 0.1 + 3 = 6 intervals;
    // the loop adds the 5 inner points, and the end point is added after it.
    if (wl[2 * k - 2].wake == 0 && (a.y.front() - a.y.back()) / a.length > 0.001f) {
      int n = 0;
      if (!count_of(30.0f * (a.y.front() - a.y.back()) / a.length + 3.0f, n)) return too_many("on a gap side", 3 * MAXL);
      const float sx = a.x.back(), sy = a.y.back();
      for (int t = 1; t <= n - 1; ++t) {
        const float f = static_cast<float>(t) / static_cast<float>(n);
        la.add(sx + (aft.x[0] - sx) * f, sy + (aft.y[0] - sy) * f);
      }
    }
    la.add(aft.x[0], aft.y[0]);
    const float far_y = -y0 / L_ref;  // the centre plane
    Line s1, s2, f2, a2;
    // Strings one full side together: the forward side from its outer end inwards, the hull line,
    // then the aft side outwards. Point 0 of both free sides is skipped because the hull line
    // already holds it.
    auto side_from = [&](const Line& fw, const Line& mid, const Line& af, Line& s) {
      s = Line{};
      for (int t = fw.size() - 1; t >= 1; --t) s.add(fw.x[t], fw.y[t]);
      for (int t = 0; t < mid.size(); ++t) s.add(mid.x[t], mid.y[t]);
      for (int t = 1; t < af.size(); ++t) s.add(af.x[t], af.y[t]);
    };
    if (to_mirror) {
      if (d.NWL > 0) resample_line(la, d.NWL + 1);
      side_from(fwd, la, aft, s1);
      // The far side has the same x stations with y on the centre plane, so every line across the
      // gap meets that plane at a right angle.
      s2 = s1;
      for (float& y : s2.y) y = far_y;
    } else {
      // line B: waterline b with the closure behind its stern
      Line lb;
      for (std::size_t t = 0; t < b.x.size(); ++t) lb.add(b.x[t], b.y[t]);
      if (b.wake == 0 && (b.y.back() - b.y.front()) / b.length > 0.001f) {
        int n = 0;
        if (!count_of(30.0f * (b.y.back() - b.y.front()) / b.length + 3.0f, n)) return too_many("on a gap side", 3 * MAXL);
        const float sx = b.x.back(), sy = b.y.back();
        for (int t = 1; t <= n; ++t)
          lb.add(sx - static_cast<float>(t) * b.spacing, sy - static_cast<float>(t) * b.width / static_cast<float>(n));
      }
      // With one node across, only the far sides f2 and a2 are wanted here. s2 merely takes the
      // unused end lines and is cleared when side_from fills it.
      build_side_boundary(1, fwd.size(), k0_fwd, C0 - angle_fwd, fwd.x[0], lb.x.front(), lb.y.front(), fwd.x, fwd.y,
                          f2.x, f2.y, s2.x, s2.y);
      build_side_boundary(1, aft.size(), k0_aft, C0 - angle_aft, aft.x[0], lb.x.back(), lb.y.back(), aft.x, aft.y,
                          a2.x, a2.y, s2.x, s2.y);
      Line m1, m2;
      // Opposite nodes are paired by index, so both hull lines must end with the same number of
      // stations: either both are resampled to NWL + 1 points or their stations are merged.
      if (d.NWL > 0) {
        resample_line(la, d.NWL + 1);
        resample_line(lb, d.NWL + 1);
        m1 = la;
        m2 = lb;
      } else {
        merge_gap_stations(la.x, la.y, lb.x, lb.y, 0.5f * std::min(a.spacing, b.spacing), m1.x, m1.y, m2.x, m2.y);
      }
      side_from(fwd, m1, aft, s1);
      side_from(f2, m2, a2, s2);
    }
    const int ni = s1.size();
    // For a mirrored gap G is even and only half is built: G = 6 gives 4 grid lines, that is 3
    // panels up to the centre plane.
    const int nj = to_mirror ? (G + 2) / 2 : G + 1;
    if (!fits(ni, nj)) return too_many("on a gap block", 3 * MAXL);
    for (int i = 1; i <= ni; ++i) {
      X(i, 1) = s1.x[i - 1];
      Y(i, 1) = s1.y[i - 1];
      X(i, nj) = to_mirror ? s1.x[i - 1] : s2.x[i - 1];
      Y(i, nj) = s2.y[i - 1];
    }
    // The two outer ends are straight lines with even steps. The corners are already set, so only
    // the inner lines are filled.
    for (int j = 2; j <= nj - 1; ++j) {
      const float t = static_cast<float>(j - 1) / static_cast<float>(nj - 1);
      for (int i : {1, ni}) {
        X(i, j) = X(i, 1) + (X(i, nj) - X(i, 1)) * t;
        Y(i, j) = Y(i, 1) + (Y(i, nj) - Y(i, 1)) * t;
      }
    }
    // Gap blocks are solved without forcing. ni can reach 3 * MAXL while Q holds MAXL values,
    // hence the test. The zeros stay in place, so a wake block built after a gap uses them as
    // well.
    for (int i = 1; i <= ni; ++i) {
      P[i - 1] = 0.0f;
      if (i <= MAXL) Q[i - 1] = 0.0f;
    }
    solve_poisson(MAXL, ni, nj, X, Y, P, Q);
    write_block(NodeOrder::gap_block, ni, nj);
    // The far sides become the free sides for the next hull. After a mirrored gap there is no
    // further hull, so they are left alone.
    if (!to_mirror) {
      fwd = f2;
      aft = a2;
    }
    return 0;
  }

  // Closing block around the last waterline: built like the main block on its starboard side,
  // from the aft ray round to the forward ray.
  int closing_block() {
    const int nwl = static_cast<int>(wl.size());
    const detail::Waterline& c = wl[nwl - 1];
    // The wake count and width are kept on the first waterline of a pair, so they are read from
    // there; with an odd number of waterlines the last one is its own first.
    const detail::Waterline& pair = wl[(nwl % 2 == 1 ? nwl : nwl - 1) - 1];
    const float sp = c.spacing;
    Line in;
    int n = 0;
    // The points ahead of the bow reach the same forward limit as the main block, measured from
    // the foremost bow of all the hulls.
    if (!count_of((xmax - c.x.front() + d.EXTEND * L) / sp - 1.0f, n)) return too_many("on the inner boundary", MAXL);
    if (n >= 2) {
      for (int k = 1; k <= n; ++k) in.add(c.x.front() + static_cast<float>(n - k + 1) * sp, c.y.front());
      in.x.front() -= sp / 2.0f;
    }
    for (std::size_t t = 0; t < c.x.size(); ++t) in.add(c.x[t], c.y[t]);
    if (pair.wake == 0) {
      // the closure runs from the starboard stern corner towards the centre of the stern
      const float w = pair.width / 2.0f;
      if (w / c.length > 0.001f) {
        int n_st = 0;
        if (!count_of(30.0f * w / c.length + 3.0f, n_st)) return too_many("on the inner boundary", MAXL);
        const float x_last = in.x.back(), y_end = c.y.back();
        for (int k = 1; k <= n_st; ++k)
          in.add(x_last - static_cast<float>(k) * sp, y_end + static_cast<float>(k) * w / static_cast<float>(n_st));
      }
    }
    {
      const float x_last = in.x.back(), y_last = in.y.back();
      float D = x_last - xmin;
      // The extension by EXTEND is added only without a wake block; behind a wake the boundary
      // goes no further aft than the aftmost stern.
      if (pair.wake == 0) D += d.EXTEND * L;
      int n_aft = 0;
      if (!count_of(D / sp, n_aft)) return too_many("on the inner boundary", MAXL);
      if (n_aft > isym) {
        for (int k = 1; k <= n_aft; ++k) in.add(x_last - static_cast<float>(k) * sp, y_last);
        in.x.back() += sp / 2.0f;
      }
    }
    if (in.size() > MAXL || d.NWL + 1 > MAXL) return too_many("on the inner boundary", MAXL);
    if (d.NWL > 0) resample_line(in, d.NWL + 1);
    const int ni = in.size(), nj = nj_main;
    if (!fits(ni, nj)) return too_many("on the inner boundary", MAXL);
    GridBoundary gb;
    // Both ray angles shift by the same amount, so the angle between them is kept, while sense =
    // -1 selects the other side of the hull.
    gb.angle_fwd = angle_fwd - 2.0f * C0;
    gb.angle_aft = angle_aft - 2.0f * C0;
    gb.ni = ni;
    gb.nj = nj;
    gb.JM1 = d.JM1;
    gb.n_geo = n_geo;
    gb.d = dstep;
    gb.ratio = 1.1f;
    gb.sense = -1;
    gb.x_c = x_c;
    gb.L_ref = L_ref;
    gb.fwd_y = in.y.front();
    std::vector<float> FX, FY, AX, AY, OX, OY;
    build_grid_boundary(gb, in.x, in.y, FX, FY, AX, AY, OX, OY);
    // Needed again because gap_block has set the forcing to zero.
    main_forcing();
    for (int i = 1; i <= ni; ++i) P[i - 1] = 0.0f;
    // The boundary was collected from forward to aft, but this block counts i from the aft ray, so
    // it is read backwards: with ni = 5, i = 1 takes in[4]. For the same reason AX goes to i = 1
    // and FX to i = ni.
    for (int i = 1; i <= ni; ++i) {
      X(i, 1) = in.x[ni - i];
      Y(i, 1) = in.y[ni - i];
      X(i, nj) = OX[ni - i];
      Y(i, nj) = OY[ni - i];
    }
    for (int j = 2; j <= nj - 1; ++j) {
      X(1, j) = AX[j - 1];
      Y(1, j) = AY[j - 1];
      X(ni, j) = FX[j - 1];
      Y(ni, j) = FY[j - 1];
    }
    solve_poisson(MAXL, ni, nj, X, Y, P, Q);
    write_block(NodeOrder::main_block, ni, nj);
    return 0;
  }
};

// Transom-edge records: every wake panel tied to the two hull coefficients next to the
// transom edge of the hull part that carries it. Parts are counted as they are in the file.
void transom_records(const FsBlocks& fb, const DefaultValues& d, const detail::WetParts& wp,
                     const std::vector<int>& hull_part, TvgModel& model) {
  std::vector<int> offset(model.parts.size() + 1, 0);  // coefficients before part k (1-based)
  // Each part takes (n1 + 2) * (n2 + 2) coefficients, one border row or column on every side; a
  // part of 10 by 4 panels takes 72. The sums cover all parts, so the model must be complete
  // before this runs.
  for (std::size_t k = 0; k < model.parts.size(); ++k)
    offset[k + 1] = offset[k] + (model.parts[k].n1 + 2) * (model.parts[k].n2 + 2);
  for (const WakeBlock& wb : fb.wakes) {
    const int base = offset[wb.part - 1];
    const int pa = fb.wl[wb.first - 1].last_patch;
    const int pb = wb.partner > 0 ? fb.wl[wb.partner - 1].last_patch : 0;
    auto ynode = [&](int p, int i, int j) { return wp.py[p][(i - 1) + (j - 1) * (d.NBX(p) + 1)]; };
    for (int c = 1; c <= static_cast<int>(wb.mid.size()); ++c) {
      const float v = wb.mid[c - 1];
      int p = pa;
      if (pb > 0 && pa > 0) {
        // The lower end of the transom edge of the port part divides the two sides: a wake panel
        // whose midpoint has a smaller y belongs to the starboard part.
        const float y_corner = wp.dir[pa] == 1 ? ynode(pa, d.NBX(pa) + 1, d.NBZ(pa) + 1) : ynode(pa, 1, 1);
        if (!(y_corner <= v)) p = pb;
      }
      if (p <= 0 || hull_part[p] == 0) continue;  // the hull part was not written
      const int n1 = d.NBX(p), n2 = d.NBZ(p);
      // By the orientation rule the aft end is the last column when dir is 1 and the first column
      // otherwise; sides 1 and 3 name these two.
      const int side = wp.dir[p] == 1 ? 1 : 3;
      const int i = side == 1 ? n1 + 1 : 1;
      std::vector<float> e(n2 + 1);
      for (int j = 1; j <= n2; ++j) e[j] = 0.5f * (ynode(p, i, j) + ynode(p, i, j + 1));
      // The walk starts at the end of the edge with the larger y, on either side of the hull, so e
      // falls along it and the bracket test below can rely on that order.
      const int start = side == 1 ? 1 : n2, end = side == 1 ? n2 : 1, step = side == 1 ? 1 : -1;
      int ka = start, kb = start;
      // A midpoint beyond either end of the edge is tied to the end panel alone, with both
      // coefficients the same.
      if (v > e[start]) {
        ka = kb = start;
      } else if (v < e[end]) {
        ka = kb = end;
      } else {
        // Finds the neighbouring panels whose midpoints enclose v. The loop runs on after a match,
        // so a v equal to an inner midpoint takes the later pair: for e = 5, 3, 1 and v = 3 that
        // is 3 and 1.
        for (int r = start; r != end; r += step)
          if (e[r] >= v && v >= e[r + step]) {
            ka = r;
            kb = r + step;
          }
      }
      const int off = offset[hull_part[p] - 1];
      // Gives the coefficient of the panel next to the edge, one in from the border column. With
      // n1 = 10, row 1 covers off + 13 to off + 24, so side 1 gives off + 23 and side 3 gives off
      // + 14.
      auto coef = [&](int row) { return side == 1 ? off + (row + 1) * (n1 + 2) - 1 : off + row * (n1 + 2) + 2; };
      model.transom_edges.push_back({base + 1 + c, hull_part[p], 4, coef(ka), coef(kb), side, side});
    }
  }
}

// A wet model without a hull part is refused, naming why: the wet parts that were deleted, or
// the hull lying wholly above the still-water plane.
int no_wet_hull(const PlnPatches& pln, const DefaultValues& d, const detail::WetParts& wp,
                const std::vector<int>& deleted_parts, const std::string& tvg_name) {
  err_line("ERROR: The panel model " + tvg_name.substr(0, tvg_name.find_last_not_of(' ') + 1) +
           " would hold no wet hull panel");
  bool deleted = false;
  for (int p = 1; p <= pln.npatch; ++p) {
    if (deleted_parts[p - 1] != 1) continue;
    deleted = true;
    const float r = wp.ratio[p];
    // A negative ratio is reported as a panel without area, so the number itself is printed only
    // when it can be compared with MIN_ASPECT.
    err_line("Mesh on wetted area of part no. " + std::to_string(p) + " has been deleted: " +
             (r < 0.0f ? std::string("it has a panel of next to no area")
                       : "its largest panel aspect ratio " + detail::value_text(r) + " is below MIN_ASPECT = " +
                             detail::value_text(d.MIN_ASPECT)));
  }
  if (!deleted) {
    float zmin = std::numeric_limits<float>::infinity();
    for (int p = 1; p <= pln.npatch; ++p)
      for (int k = 1; k <= pln.ncurves(p); ++k)
        for (int j = 1; j <= pln.npts(k, p); ++j) zmin = std::min(zmin, pln.z(j, k, p));
    err_line("No part of the hull lies below the still-water plane: its lowest point is at z = " +
             detail::value_text(zmin) + " after the placement (DRAFTA, DRAFTF, BASELINE and SINK)");
  }
  return ST_GEOMETRY;
}

}  // namespace

int mesh_fs(PlnPatches& pln, DefaultValues& d, const Placement& pl, const PatchGrid& wet,
            std::vector<int>& deleted_parts, const std::string& tvg_name, TvgModel& model) {
  using detail::Waterline;
  model = TvgModel{};
  model.wet = true;
  model.isym = pln.isym;
  model.placement = pl;
  model.title = detail::wet_title(tvg_name);
  const int isym = pln.isym;

  detail::WetParts wp;
  if (int st = detail::prepare_wet_parts(pln, d, wet, deleted_parts, wp); st < 0) return st;
  if (wp.kept == 0) return no_wet_hull(pln, d, wp, deleted_parts, tvg_name);
  std::vector<Waterline> wl;
  if (int st = detail::assemble_waterlines(pln, d, wp, deleted_parts, wl); st < 0) return st;
  detail::FsCounts fc;
  if (int st = detail::count_panels(pln, d, wl, fc); st < 0) return st;
  const int nwl = static_cast<int>(wl.size());
  // the closing block wraps the starboard side of the last hull: a full model needs it
  if (isym == 0 && nwl % 2 == 1 && wl.back().last_patch != 0) {
    err_line("ERROR: The free surface of a full model needs the starboard waterline of every hull; "
             "no starboard patch follows the port waterline of patch",
             wl.back().last_patch);
    return ST_GEOMETRY;
  }

  // Inner boundary: extension ahead of the bow, waterline 1, stern closure, extension aft.
  const Waterline& w1 = wl[0];
  const float DS1 = w1.spacing, SX1 = w1.x.front(), SY1 = w1.y.front();
  std::vector<float> cx, cy;
  auto too_many_boundary_points = [] {
    err_line("ERROR: Too many points on the inner boundary of the free surface; maximum allowed is", MAXL);
    return ST_LIMIT;
  };
  auto count_below = [](float v, int& n) { return detail::count_below(v, static_cast<float>(MAXL) + 1.0f, n); };
  int n_ext = 0;
  if (!count_below((fc.xmax - SX1 + d.EXTEND * fc.L) / DS1, n_ext)) return too_many_boundary_points();
  // A half model needs at least two points ahead of the bow and a full model one; with fewer the
  // boundary starts at the bow itself.
  if (n_ext > isym) {
    for (int k = 1; k <= n_ext; ++k) {
      cx.push_back(SX1 + static_cast<float>(n_ext - k + 1) * DS1);
      cy.push_back(SY1);
    }
    // The foremost point is drawn back by half a step: with n_ext = 3 the points lie 2.5, 2 and 1
    // spacings ahead of the bow.
    cx.front() -= DS1 / 2.0f;
  }
  cx.insert(cx.end(), w1.x.begin(), w1.x.end());
  cy.insert(cy.end(), w1.y.begin(), w1.y.end());
  if (w1.wake == 0) {
    float w = w1.width;
    // With a single hull in a full model the closing block covers the other half of the stern, so
    // this side stops at the middle.
    if (nwl == 2 && isym == 0) w /= 2.0f;
    if (w / w1.length > 0.001f) {
      int n_st = 0;
      if (!count_below(30.0f * w / w1.length + 3.0f, n_st)) return too_many_boundary_points();
      const float x_last = cx.back(), y_end = w1.y.back();
      for (int k = 1; k <= n_st; ++k) {
        cx.push_back(x_last - static_cast<float>(k) * DS1);
        cy.push_back(y_end - static_cast<float>(k) * w / static_cast<float>(n_st));
      }
    }
  }
  int n_aft = 0;
  {
    const float x_last = cx.back(), y_last = cy.back();
    float D = x_last - fc.xmin;
    if (w1.wake == 0) D += d.EXTEND * fc.L;
    if (!count_below(D / DS1, n_aft)) return too_many_boundary_points();
    if (n_aft > isym) {
      for (int k = 1; k <= n_aft; ++k) {
        cx.push_back(x_last - static_cast<float>(k) * DS1);
        cy.push_back(y_last);
      }
      cx.back() += DS1 / 2.0f;
    } else {
      // From here on n_aft means the points really added; the aft free side uses it as its upper
      // limit.
      n_aft = 0;
    }
  }
  int ni = static_cast<int>(cx.size());
  if (ni > MAXL || d.NWL + 1 > MAXL) return too_many_boundary_points();
  // Scales the inner boundary to unit length in x, from 0.5 at the front to -0.5 at the back, with
  // y measured from the bow of waterline 1.
  const float L_ref = cx.front() - cx.back();
  const float x_c = cx.front() - L_ref / 2.0f;
  const float y0 = SY1;
  for (int i = 0; i < ni; ++i) {
    cx[i] = (cx[i] - x_c) / L_ref;
    cy[i] = (cy[i] - y0) / L_ref;
  }
  // Keeps the count from before resampling, because the angle per panel is worked out from it
  // further down.
  const int ni_hull = ni;
  if (d.NWL > 0) {
    const int n_out = d.NWL + 1, n = std::max(ni, n_out);
    std::vector<float> cz(n, 0.0f), s(n), wx(n), wy(n), wz(n);
    cx.resize(n);
    cy.resize(n);
    resample_curve(ni, cx.data(), cy.data(), cz.data(), n_out, s.data(), wx.data(), wy.data(), wz.data());
    ni = n_out;
    cx.resize(ni);
    cy.resize(ni);
  }

  // Radial distribution: JM1 uniform steps d, then n_geo steps growing by 1.1 out to RAD.
  const float L2 = d.C_DIST * fc.L / L_ref;
  auto too_many_ray_points = [] {
    err_line("ERROR: Too many grid lines along the rays of the free surface; maximum allowed is", MAXL);
    return ST_LIMIT;
  };
  float dstep;
  // With JM1 = 0 the step is chosen and the count follows; otherwise the count is given and the
  // distance is divided by it. The count found is stored in d, where the later blocks read it. The
  // step is tested first because it is a divisor.
  if (d.JM1 == 0) {
    dstep = std::max(DS1 / L_ref, 0.03f) * d.SCRAD;
    int n = 0;
    if (!(dstep > 0.0f) || !count_below(L2 / dstep, n)) return too_many_ray_points();
    d.JM1 = n + 1;
  } else {
    if (d.JM1 < 0 || d.JM1 >= MAXL) return too_many_ray_points();
    dstep = L2 / static_cast<float>(d.JM1);
  }
  const float one_minus_ratio = 1.0f - 1.1f;
  int n_geo = 0;
  // Solves the sum of the growing steps, 1.1 d (1.1^n - 1) / 0.1 = RAD, for n; 0.0953102 is the
  // natural logarithm of 1.1. With d = 0.05 and RAD = 2 this gives ln(4.636) / 0.0953 = 16.09, and
  // the extra step added next covers the fraction.
  if (!count_below(std::log(1.0f - one_minus_ratio * d.RAD / (1.1f * dstep)) / 0.0953102f, n_geo))
    return too_many_ray_points();
  n_geo += 1;
  const int nj = d.JM1 + 1 + n_geo;
  if (d.JM1 < 1 || n_geo < 1 || nj > MAXL) return too_many_ray_points();

  MeshData& md = mesh_data;
  if (!ensure_block(md)) return ST_NO_MEMORY_FS;
  FsBlocks fb{pln, d, model, md.grid_x, md.grid_y};
  fb.isym = isym;
  fb.L_ref = L_ref;
  fb.x_c = x_c;
  fb.y0 = y0;
  fb.P.assign(3 * MAXL, 0.0f);
  fb.Q.assign(MAXL, 0.0f);
  fb.main_forcing();
  fb.nj_main = nj;
  fb.n_geo = n_geo;
  fb.dstep = dstep;
  fb.xmax = (fc.xmax - x_c) / L_ref;
  fb.xmin = (fc.xmin - x_c) / L_ref;
  fb.L = fc.L / L_ref;
  // A copy is scaled, so wl itself stays dimensional. Every length in the copy must be divided,
  // since the blocks mix them freely with grid coordinates.
  fb.wl = wl;
  for (Waterline& w : fb.wl) {
    for (float& x : w.x) x = (x - x_c) / L_ref;
    for (float& y : w.y) y = (y - y0) / L_ref;
    w.length /= L_ref;
    w.spacing /= L_ref;
    w.width /= L_ref;
  }

  // Shares the angle C0 evenly among panels; gaps count twice because they open both ahead and
  // behind. In a half model with W = 6, G = 4 and 87 boundary points, D = 14 + 86 = 100, so the
  // forward ray lies at 0.04 C0, the aft ray at 0.9 C0, and the main block keeps 86 steps.
  const float D = static_cast<float>(fc.W + 2 * fc.G) / static_cast<float>(2 - isym) + static_cast<float>(ni_hull - 1);
  fb.dtheta = C0 / D;
  fb.angle_fwd = static_cast<float>(fc.G) * fb.dtheta / static_cast<float>(2 - isym);
  fb.angle_aft = C0 - static_cast<float>(fc.G + fc.W) * fb.dtheta / static_cast<float>(2 - isym);
  GridBoundary gb;
  gb.angle_fwd = fb.angle_fwd;
  gb.angle_aft = fb.angle_aft;
  gb.ni = ni;
  gb.nj = nj;
  gb.JM1 = d.JM1;
  gb.n_geo = n_geo;
  gb.d = dstep;
  gb.ratio = 1.1f;
  gb.sense = 1;
  gb.x_c = x_c;
  gb.L_ref = L_ref;
  std::vector<float> FX, FY, AX, AY, OX, OY;
  build_grid_boundary(gb, cx, cy, FX, FY, AX, AY, OX, OY);

  FArray<float, 2>& X = md.grid_x;
  FArray<float, 2>& Y = md.grid_y;
  for (int i = 1; i <= ni; ++i) {
    X(i, 1) = cx[i - 1];
    Y(i, 1) = cy[i - 1];
    X(i, nj) = OX[i - 1];
    Y(i, nj) = OY[i - 1];
  }
  // The end lines leave out j = 1 and j = nj, because the corners come from the inner and outer
  // boundaries.
  for (int j = 2; j <= nj - 1; ++j) {
    X(1, j) = FX[j - 1];
    Y(1, j) = FY[j - 1];
    X(ni, j) = AX[j - 1];
    Y(ni, j) = AY[j - 1];
  }
  solve_poisson(MAXL, ni, nj, X, Y, fb.P, fb.Q);
  fb.write_block(NodeOrder::main_block, ni, nj);

  // Free sides of the main block. Forward: from the bow of waterline 1 along the points ahead
  // of it and out along the forward ray. Aft: from the transom corner along the extension
  // behind the stern and out along the aft ray.
  {
    // The free sides are built from cx, FX and AX and not from X and Y, because write_block has
    // already turned those back into dimensional values.
    const Waterline& n1 = fb.wl[0];
    const float lead_x = n1.x.front() + 0.5f * n1.spacing;
    int lead = 0;
    while (lead < ni - 1 && cx[lead] > lead_x) ++lead;
    if (lead > 0) {
      // The bow point is added on its own, since after resampling the boundary need not have a
      // node there. The ray then starts at j = 1, its inner end being taken from cx[0].
      fb.fwd.add(n1.x.front(), n1.y.front());
      for (int t = lead - 1; t >= 0; --t) fb.fwd.add(cx[t], cy[t]);
      for (int j = 1; j < nj; ++j) fb.fwd.add(FX[j], FY[j]);
    } else {
      for (int j = 0; j < nj; ++j) fb.fwd.add(FX[j], FY[j]);
    }
    fb.k0_fwd = lead + d.JM1;
    int m = 0;
    while (m < n_aft && ni - 2 - m >= 0 && cx[ni - 2 - m] <= n1.x.back()) ++m;
    // Takes the m points at or behind the stern except the very last, which the aft ray supplies:
    // with ni = 50 and m = 3 these are places 46 to 48.
    for (int t = ni - 1 - m; t <= ni - 2; ++t) fb.aft.add(cx[t], cy[t]);
    for (int j = 0; j < nj; ++j) fb.aft.add(AX[j], AY[j]);
    fb.k0_aft = d.JM1 + m;
  }

  // Wake and gap blocks of the waterline pairs, then the closing or the half-wake block.
  const bool pairs = nwl > 1 && !(d.MINREC == 0 && isym == 1);
  if (pairs) {
    for (int k = 1; 2 * k <= nwl; ++k) {
      const Waterline& a = fb.wl[2 * k - 2];
      const Waterline& b = fb.wl[2 * k - 1];
      if (a.wake > 0) {
        // The ray is moved before the call, because the angle passed is that of the far side of
        // the wake.
        fb.angle_aft += static_cast<float>(a.wake) * fb.dtheta;
        if (int st = fb.wake_block(a.wake, fb.k0_aft, C0 - fb.angle_aft, a.x.back(), a.y.back(), b.x.back(),
                                   b.y.back(), 2 * k - 1, 2 * k);
            st < 0)
          return st;
      }
      // The last hull has no gap after it, and MINREC = 0 switches gap blocks off, so only the
      // first hull gets its wake block here.
      if (2 * k == nwl || d.MINREC == 0) break;
      const bool to_mirror = fc.mirror && 2 * k + 1 == nwl;
      if (int st = fb.gap_block(k, to_mirror); st < 0) return st;
    }
  }
  // A half model ends at the centre plane: a mirrored gap already reaches it, and a waterline
  // alone needs just its half wake. Only a full model goes on round the starboard side.
  if (isym == 1) {
    const Waterline& last = fb.wl[nwl - 1];
    if (!fc.mirror && last.wake > 0) {
      fb.angle_fwd = 0.0f;
      // the far side runs along x from the stern at the y of the start of the waterline
      if (int st = fb.wake_block(last.wake, d.JM1, 0.0f, last.x.back(), last.y.back(), last.x.back(),
                                 last.y.front(), nwl, 0);
          st < 0)
        return st;
    }
  } else if (int st = fb.closing_block(); st < 0) {
    return st;
  }

  // Wet hull parts in patch order.
  std::vector<int> hull_part(pln.npatch + 1, 0);
  for (int p = 1; p <= pln.npatch; ++p) {
    const int t = pln.ptype(p);
    if (t == 2 || t == 4 || deleted_parts[p - 1] != 0 || !wp.kept_part[p]) continue;
    TvgPart hp;
    hp.n1 = d.NBX(p);
    hp.n2 = d.NBZ(p);
    hp.ktype = panel_model::kHullSheet;
    hp.flag = 1;
    hp.x = wp.px[p];
    hp.y = wp.py[p];
    hp.z = wp.pz[p];
    model.parts.push_back(std::move(hp));
    hull_part[p] = static_cast<int>(model.parts.size());
  }
  // Must come last, as the coefficient offsets are summed over all the parts, hull parts included.
  if (d.KUTTA == 1) transom_records(fb, d, wp, hull_part, model);
  return 0;
}

}  // namespace kelvo::mesh
