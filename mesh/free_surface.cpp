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

int prepare_wet_parts(PlnPatches& pln, const DefaultValues& d, const PatchGrid& wet, std::vector<int>& deleted_parts,
                      WetParts& wp) {
  const int np = pln.npatch;
  wp = WetParts{};
  wp.px.resize(np + 1);
  wp.py.resize(np + 1);
  wp.pz.resize(np + 1);
  wp.dir.assign(np + 1, 0);
  wp.kept_part.assign(np + 1, false);
  wp.zmin = 0.0f;
  std::vector<float> x, y, z;
  for (int p = 1; p <= np; ++p) {
    int& code = pln.ptype(p);
    if (code == 2 || code == 4) continue;
    // a patch that received no wet grid (no curve below the plane) has no wet part
    if (!wet.allocated() || p >= static_cast<int>(wet.meshed.size()) || !wet.meshed[p]) continue;
    const int nx = d.NBX(p) + 1, nz = d.NBZ(p) + 1;
    if (!try_alloc(x, static_cast<long long>(nx) * nz) || !try_alloc(y, static_cast<long long>(nx) * nz) ||
        !try_alloc(z, static_cast<long long>(nx) * nz))
      return ST_NO_MEMORY_FS;
    for (int j = 1; j <= nz; ++j)
      for (int i = 1; i <= nx; ++i) {
        const int k = (i - 1) + (j - 1) * nx;
        x[k] = wet.X(i, j, p);
        y[k] = wet.Y(i, j, p);
        z[k] = wet.Z(i, j, p);
        wp.zmin = std::min(wp.zmin, z[k]);
      }
    const float ratio = grid_aspect_ratio(x.data(), y.data(), z.data(), nx - 1, nz - 1);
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
    const bool wl_last = s_last >= s_first;
    const int row0 = wl_last ? (nz - 1) * nx : 0;
    const float dx = x[row0 + nx - 1] - x[row0];
    bool reverse = false;
    if (code == 1 || code == 10) reverse = (wl_last && dx < 0.0f) || (!wl_last && dx > 0.0f);
    else if (code == -1 || code == -10) reverse = (wl_last && dx > 0.0f) || (!wl_last && dx < 0.0f);
    else if (code == -2) {
      reverse = true;
      code = 0;
    }
    if (!try_alloc(wp.px[p], static_cast<long long>(nx) * nz) || !try_alloc(wp.py[p], static_cast<long long>(nx) * nz) ||
        !try_alloc(wp.pz[p], static_cast<long long>(nx) * nz))
      return ST_NO_MEMORY_FS;
    for (int j = 0; j < nz; ++j)
      for (int i = 0; i < nx; ++i) {
        const int from = i + j * nx, to = (reverse ? nx - 1 - i : i) + j * nx;
        wp.px[p][to] = x[from];
        wp.py[p][to] = y[from];
        wp.pz[p][to] = z[from];
      }
    wp.kept_part[p] = true;
    wp.dir[p] = wp.px[p][0] > wp.px[p][nx - 1] ? 1 : 0;
  }
  return 0;
}

namespace {
bool waterline_patch(const PlnPatches& pln, const WetParts& wp, const std::vector<int>& deleted, int p) {
  const int t = pln.ptype(p);
  return (t == 1 || t == -1) && deleted[p - 1] == 0 && wp.kept_part[p];
}
}  // namespace

int assemble_waterlines(const PlnPatches& pln, DefaultValues& d, const WetParts& wp,
                        const std::vector<int>& deleted_parts, std::vector<Waterline>& wl) {
  const int np = pln.npatch;
  wl.clear();
  const float tol = 1.0e-5f * std::fabs(wp.zmin);
  // sort key: x of the forward end of the waterline row, truncated
  std::vector<int> key(np + 1, 0);
  for (int p = 1; p <= np; ++p) {
    if (!waterline_patch(pln, wp, deleted_parts, p)) continue;
    const int nx = d.NBX(p) + 1, nz = d.NBZ(p) + 1;
    int place;  // 0-based
    if (pln.ptype(p) == 1) place = wp.dir[p] == 0 ? nx * nz - 1 : 0;
    else place = wp.dir[p] == 0 ? nx - 1 : (nz - 1) * nx;
    key[p] = static_cast<int>(wp.px[p][place]);
  }
  std::vector<int> ord(np + 1);
  for (int i = 1; i <= np; ++i) ord[i] = i;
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
    if (t == -1 && wl.empty()) {
      lis_line(
          "ERROR: All the patches making up the port waterline must be first. Please check the type and ordering "
          "of the relevant patches.");
      STOP_PROGRAM(1);
    }
    if (t != prev_type) {
      if (static_cast<int>(wl.size()) == MAXWL) {
        lis_line("ERROR: Too many waterlines in the free-surface mesh, maximum allowed is", MAXWL);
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
    const float fx = wp.px[p][walk[0]], fy = wp.py[p][walk[0]];
    if (w.x.size() >= 2) {
      const std::size_t n = w.x.size();
      const float gx = w.x[n - 1] - fx, gy = w.y[n - 1] - fy;
      const float lx = w.x[n - 1] - w.x[n - 2], ly = w.y[n - 1] - w.y[n - 2];
      const float last = std::sqrt(lx * lx + ly * ly);
      const float gap = std::sqrt(gx * gx + gy * gy);
      const int ni = last > 0.0f ? static_cast<int>(std::floor(gap / last)) : 0;
      if (ni >= 1) {
        const float px0 = w.x[n - 1], py0 = w.y[n - 1];
        for (int t2 = 1; t2 <= ni; ++t2) {
          w.x.push_back(px0 - gx * static_cast<float>(t2) / static_cast<float>(ni + 1));
          w.y.push_back(py0 - gy * static_cast<float>(t2) / static_cast<float>(ni + 1));
        }
      } else if (std::fabs(gx) < 0.1f * std::fabs(lx)) {
        w.x.pop_back();
        w.y.pop_back();
      }
    }
    for (const int k : walk)
      if (std::fabs(wp.pz[p][k]) < tol) {
        w.x.push_back(wp.px[p][k]);
        w.y.push_back(wp.py[p][k]);
      }
    w.last_patch = p;
    if (static_cast<int>(w.x.size()) > MAXL) {
      fio::Writer msg(UNIT_LIS, "*");
      msg << "ERROR: MAXL too small, must be at least" << static_cast<int>(w.x.size());
      (void)msg.finish();
      STOP_PROGRAM(1);
    }
  }
  if (wl.empty()) {
    if (d.NWL == 0) d.NWL = 40;
    Waterline w;
    for (int k = 0; k <= d.NWL; ++k) {
      w.x.push_back(pln.x_fp + (pln.x_ap - pln.x_fp) * static_cast<float>(k) / static_cast<float>(d.NWL));
      w.y.push_back(0.0f);
    }
    wl.push_back(w);
  }
  for (const Waterline& w : wl)
    if (w.intervals() < 1) {
      lis_line("ERROR: A waterline of the free-surface mesh has fewer than two points; waterline patch",
               w.last_patch);
      return ST_LIMIT;
    }
  return 0;
}

int count_panels(const PlnPatches& pln, const DefaultValues& d, std::vector<Waterline>& wl, FsCounts& fc) {
  const int isym = pln.isym;
  fc = FsCounts{};
  if (isym == 1 && wl.size() % 2 == 0) {
    if (static_cast<int>(wl.size()) == MAXWL) {
      lis_line("ERROR: Too many waterlines in the free-surface mesh, maximum allowed is", MAXWL);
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
    w.length = w.x.front() - w.x.back();
    w.spacing = w.length / static_cast<float>(w.intervals());
    fc.xmax = std::max(fc.xmax, w.x.front());
    fc.xmin = std::min(fc.xmin, w.x.back());
  }
  fc.L = fc.xmax - fc.xmin;
  auto W = [&](int k) -> Waterline& { return wl[k - 1]; };
  if (nwl > 2 - isym) {
    for (int k = 1; 2 * k + 1 <= nwl; ++k) {
      Waterline& a = W(2 * k);
      const Waterline& b = W(2 * k + 1);
      int n = static_cast<int>(std::floor((a.y.front() - b.y.front()) / std::max(a.spacing, 0.03f * a.length)));
      if (fc.mirror && 2 * k + 1 == nwl) {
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
  const int last = nwl - (fc.mirror ? 1 : 0);
  for (int k = 1; 2 * k - 1 <= last; ++k) {
    Waterline& a = W(2 * k - 1);
    const bool pair = 2 * k - 1 < nwl;
    a.width = pair ? a.y.back() - W(2 * k).y.back() : a.y.back() - a.y.front();
    int wake = 0;
    if (d.MINWK < 0) {
      if (a.width > 0.2f * a.spacing) wake = pair ? ((-d.MINWK + 1) / 2) * 2 : -d.MINWK;
    } else {
      const int m = static_cast<int>(std::lround(a.width / a.spacing));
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
  std::string s = name.substr(0, name.find_last_not_of(' ') + 1);
  if (!s.empty() && s[0] == '.') s.erase(0, 1);
  if (s.size() < 5) return "";
  return s.substr(0, s.size() - 4);
}

namespace {

[[nodiscard]] bool ensure_block(MeshData& md) {
  if (!md.grid_x.empty()) return true;
  return detail::try_alloc(md.grid_x, 3 * MAXL, MAXL) && detail::try_alloc(md.grid_y, 3 * MAXL, MAXL);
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
  std::vector<Waterline> wl;
  if (int st = detail::assemble_waterlines(pln, d, wp, deleted_parts, wl); st < 0) return st;
  detail::FsCounts fc;
  if (int st = detail::count_panels(pln, d, wl, fc); st < 0) return st;
  const int nwl = static_cast<int>(wl.size());

  // This version meshes the free surface as one block: a half model of one hull side without
  // wake. The further blocks (wakes behind transoms, gaps between hulls, the closing block of a
  // full model) are not generated.
  if (!(isym == 1 && nwl == 1 && fc.W == 0)) {
    lis_line("ERROR: Free-surface blocks for full models, transom wakes and several hulls are not"
             " generated by this version; waterlines:",
             nwl);
    return ST_NOT_BUILT;
  }

  // Inner boundary: extension ahead of the bow, waterline 1, stern closure, extension aft.
  const Waterline& w1 = wl[0];
  const float DS1 = w1.spacing, SX1 = w1.x.front(), SY1 = w1.y.front();
  std::vector<float> cx, cy;
  // counts of boundary points are formed as reals and held to the table before they are used
  auto count_of = [](float v, int& n) {
    if (!(v < static_cast<float>(MAXL) + 1.0f)) return false;
    n = static_cast<int>(std::floor(v));
    return true;
  };
  auto too_many_boundary_points = [] {
    lis_line("ERROR: Too many points on the inner boundary of the free surface; maximum allowed is", MAXL);
    return ST_LIMIT;
  };
  int n_ext = 0;
  if (!count_of((fc.xmax - SX1 + d.EXTEND * fc.L) / DS1, n_ext)) return too_many_boundary_points();
  if (n_ext > isym) {
    for (int k = 1; k <= n_ext; ++k) {
      cx.push_back(SX1 + static_cast<float>(n_ext - k + 1) * DS1);
      cy.push_back(SY1);
    }
    cx.front() -= DS1 / 2.0f;
  }
  cx.insert(cx.end(), w1.x.begin(), w1.x.end());
  cy.insert(cy.end(), w1.y.begin(), w1.y.end());
  if (w1.wake == 0) {
    float w = w1.width;
    if (nwl == 2 && isym == 0) w /= 2.0f;
    if (w / w1.length > 0.001f) {
      int n_st = 0;
      if (!count_of(30.0f * w / w1.length + 3.0f, n_st)) return too_many_boundary_points();
      const float x_last = cx.back(), y_end = w1.y.back();
      for (int k = 1; k <= n_st; ++k) {
        cx.push_back(x_last - static_cast<float>(k) * DS1);
        cy.push_back(y_end - static_cast<float>(k) * w / static_cast<float>(n_st));
      }
    }
  }
  {
    const float x_last = cx.back(), y_last = cy.back();
    float D = x_last - fc.xmin;
    if (w1.wake == 0) D += d.EXTEND * fc.L;
    int n_aft = 0;
    if (!count_of(D / DS1, n_aft)) return too_many_boundary_points();
    if (n_aft > isym) {
      for (int k = 1; k <= n_aft; ++k) {
        cx.push_back(x_last - static_cast<float>(k) * DS1);
        cy.push_back(y_last);
      }
      cx.back() += DS1 / 2.0f;
    }
  }
  int ni = static_cast<int>(cx.size());
  if (ni > MAXL || d.NWL + 1 > MAXL) return too_many_boundary_points();
  const float L_ref = cx.front() - cx.back();
  const float x_c = cx.front() - L_ref / 2.0f;
  const float y0 = SY1;
  for (int i = 0; i < ni; ++i) {
    cx[i] = (cx[i] - x_c) / L_ref;
    cy[i] = (cy[i] - y0) / L_ref;
  }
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
    lis_line("ERROR: Too many grid lines along the rays of the free surface; maximum allowed is", MAXL);
    return ST_LIMIT;
  };
  float dstep;
  if (d.JM1 == 0) {
    dstep = std::max(DS1 / L_ref, 0.03f) * d.SCRAD;
    int n = 0;
    if (!(dstep > 0.0f) || !count_of(L2 / dstep, n)) return too_many_ray_points();
    d.JM1 = n + 1;
  } else {
    if (d.JM1 < 0 || d.JM1 >= MAXL) return too_many_ray_points();
    dstep = L2 / static_cast<float>(d.JM1);
  }
  const float one_minus_ratio = 1.0f - 1.1f;
  int n_geo = 0;
  if (!count_of(std::log(1.0f - one_minus_ratio * d.RAD / (1.1f * dstep)) / 0.0953102f, n_geo))
    return too_many_ray_points();
  n_geo += 1;
  const int nj = d.JM1 + 1 + n_geo;
  if (d.JM1 < 1 || n_geo < 1 || nj > MAXL) return too_many_ray_points();
  std::vector<float> P(ni, 0.0f), Q(nj);
  for (int j = 1; j <= nj; ++j) Q[j - 1] = -d.A * std::exp(-d.C * static_cast<float>(j - 1));

  const float D = static_cast<float>(fc.W + 2 * fc.G) / static_cast<float>(2 - isym) + static_cast<float>(ni_hull - 1);
  const float dtheta = C0 / D;
  GridBoundary gb;
  gb.angle_fwd = static_cast<float>(fc.G) * dtheta / static_cast<float>(2 - isym);
  gb.angle_aft = C0 - static_cast<float>(fc.G + fc.W) * dtheta / static_cast<float>(2 - isym);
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

  MeshData& md = mesh_data;
  if (!ensure_block(md)) return ST_NO_MEMORY_FS;
  FArray<float, 2>& X = md.grid_x;
  FArray<float, 2>& Y = md.grid_y;
  for (int i = 1; i <= ni; ++i) {
    X(i, 1) = cx[i - 1];
    Y(i, 1) = cy[i - 1];
    X(i, nj) = OX[i - 1];
    Y(i, nj) = OY[i - 1];
  }
  for (int j = 2; j <= nj - 1; ++j) {
    X(1, j) = FX[j - 1];
    Y(1, j) = FY[j - 1];
    X(ni, j) = AX[j - 1];
    Y(ni, j) = AY[j - 1];
  }
  solve_poisson(MAXL, ni, nj, X, Y, P, Q);

  // The block as the first free-surface part, in dimensional coordinates.
  TvgPart fs;
  fs.ktype = 3;
  fs.flag = 0;
  auto put = [&](int i, int j) {
    float x = X(i, j) * L_ref + x_c, y = Y(i, j) * L_ref + y0;
    if (isym == 1 && y < 0.0f) y = 0.0f;
    X(i, j) = x;
    Y(i, j) = y;
    fs.x.push_back(x);
    fs.y.push_back(y);
    fs.z.push_back(0.0f);
  };
  if (ni < nj) {
    fs.n1 = ni - 1;
    fs.n2 = nj - 1;
    for (int j = 1; j <= nj; ++j)
      for (int i = ni; i >= 1; --i) put(i, j);
  } else {
    fs.n1 = nj - 1;
    fs.n2 = ni - 1;
    for (int i = 1; i <= ni; ++i)
      for (int j = 1; j <= nj; ++j) put(i, j);
  }
  model.parts.push_back(std::move(fs));

  // Wet hull parts in patch order.
  for (int p = 1; p <= pln.npatch; ++p) {
    const int t = pln.ptype(p);
    if (t == 2 || t == 4 || deleted_parts[p - 1] != 0 || !wp.kept_part[p]) continue;
    TvgPart hp;
    hp.n1 = d.NBX(p);
    hp.n2 = d.NBZ(p);
    hp.ktype = 2;
    hp.flag = 1;
    hp.x = wp.px[p];
    hp.y = wp.py[p];
    hp.z = wp.pz[p];
    model.parts.push_back(std::move(hp));
  }
  return 0;
}

}  // namespace kelvo::mesh
