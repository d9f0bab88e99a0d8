#include "fourier/result_file.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "database/records.hpp"
#include "fourier/datasets.hpp"
#include "fourier/fourier_main.hpp"
#include "fourier/groups.hpp"
#include "fourier/harmonic_fit.hpp"
#include "fourier/parameters.hpp"
#include "fourier/result_arrays.hpp"
#include "fourier/result_kinds.hpp"
#include "panel_model/panel_model.hpp"
#include "panel_model/rigid_body.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "services/date_record.hpp"
#include "services/files.hpp"
#include "services/program.hpp"

namespace kelvo::fourier {

ResultFileModule result_file;

namespace {

namespace db = kelvo::database;

template <class... A>
void line(const A&... a) {
  fio::Writer w(LISTING_UNIT, "*");
  if constexpr (sizeof...(A) > 0) (w << ... << a);
  (void)w.finish();
}

std::string trimmed(std::string_view s) {
  const auto n = s.find_last_not_of(' ');
  return n == std::string_view::npos ? std::string() : std::string(s.substr(0, n + 1));
}

bool select_result_file(int unit) {
  int in = -1, out = unit, ierr = 0;
  db::SRES73(in, "FORMATTED", out, "FORMATTED", 0, ierr);
  return ierr == 0;
}

// One record of the words given (word 1 its length); the status of PRES73.
int put(std::string_view name, std::vector<float> words, int capacity) {
  words.resize(static_cast<std::size_t>(capacity), 0.0f);
  int len = capacity, ierr = 0;
  const int n = static_cast<int>(std::lround(std::fabs(words[0])));
  db::PRES73(name, n, std::span<float>(words.data(), words.size()), len, ierr);
  return ierr;
}

int table(std::string_view name, std::vector<int> sizes, int code) {
  int ierr = 0;
  db::PTAB73(name, std::span<const int>(sizes.data(), sizes.size()), code, ierr);
  return ierr;
}

struct Placement {
  float x0, y0, z0, a1, a2, a3;
  bool flag;
};

Placement placement() {
  const Dataset& d = datasets_module.datasets(1);
  const float r = PI / 180.0f;
  return {d.tvg_dx, d.tvg_dy, d.tvg_dz, d.tvg_heel * r, d.tvg_trim * r, d.tvg_rotz * r, d.tvg_flag};
}

std::array<float, 3> moved(const Placement& p, float x, float y, float z) {
  panel_model::TRANSFORM_POINT(x, y, z, p.x0, p.y0, p.z0, p.a1, p.a2, p.a3, p.flag);
  return {x, y, z};
}

float fnum(int v) { return static_cast<float>(v); }

}  // namespace

std::complex<float> interp_ampphase(std::complex<float> a, std::complex<float> b, float w1, float w2) {
  auto mod = [](std::complex<float> z) {
    return static_cast<float>(std::sqrt(static_cast<double>(z.real()) * z.real() + static_cast<double>(z.imag()) * z.imag()));
  };
  const float A = mod(a), B = mod(b);
  float pa = phase_deg(a.real(), a.imag()) * PI / 180.0f;
  float pb = phase_deg(b.real(), b.imag()) * PI / 180.0f;
  constexpr float TWO_PI = PI + PI;
  if (pb - pa > PI)
    pa += TWO_PI;
  else if (pb - pa < -PI)
    pb += TWO_PI;
  const float amp = w1 * A + w2 * B, ph = w1 * pa + w2 * pb;
  return {amp * static_cast<float>(std::cos(static_cast<double>(ph))), amp * std::sin(ph)};
}

void grfinit(std::string_view prefix_text) {
  const DatasetsModule& ds = datasets_module;
  const Dataset& d1 = ds.datasets(1);
  const GroupsModule& g = groups_module;
  const ResultKinds& k = result_kinds;
  const FourierParameters& p = fourier_parameters;
  const float L = p.LENGTH_SCALE, M = p.MASS_SCALE;
  result_file.status = 0;
  auto failure = [&] {
    line("ERROR: Error opening geometry file in grfinit");
    result_file.status = -1;
  };
  int ios = 0;
  services::OPEN_FILE(RESULT_FILE_UNIT, trimmed(prefix_text), "G1", ".KTF", "NEW", "FORMATTED", ios);
  if (ios != 0) return failure();
  if (!select_result_file(RESULT_FILE_UNIT)) return failure();

  if (put("IDENT", {5, 1, 1, 0, 0}, 72) < 0) return failure();
  {
    services::ProgramTexts texts;
    services::PROGRAM_IDENT("kelvo_fourier", texts);
    int nrec = 0, ierr = 0;
    services::PUT_DATE_RECORD(RESULT_FILE_UNIT, -1, texts.id, texts.version, texts.release, nrec, ierr);
    if (ierr < 0) return failure();
  }
  {
    std::vector<float> w = {24, 1, 0, 1, 72};
    std::string title = d1.title.substr(0, 72);
    title.resize(72, ' ');
    std::vector<float> words(19);
    int nchar = 0, nwords = 0;
    db::DB_TEXT_WORDS(title, nchar, std::span<float>(words.data(), words.size()), nwords, 1);
    w.insert(w.end(), words.begin(), words.end());
    if (put("TEXT", w, 72) != 0) return failure();
  }
  {
    const std::vector<float> w = d1.SEA_DEPTH < 0.0f ? std::vector<float>{4, d1.GRAV, d1.DENSITY, 0}
                                                     : std::vector<float>{5, d1.GRAV, d1.DENSITY, 1, d1.SEA_DEPTH};
    if (put("WGLOBDEF", w, 72) != 0) return failure();
  }
  for (int s = 1; s <= g.NSPEEDS; ++s)
    if (put("WBODCON", {7, fnum(s), 1, 1, 1, fnum(s), -g.speed_groups(s).speed}, 72) < 0) return failure();

  const Placement pl = placement();
  const auto cg = moved(pl, d1.xcg, d1.ycg, d1.zcg);
  const auto cb = moved(pl, d1.xcb, d1.ycb, d1.zcb);
  const auto mrp = moved(pl, d1.XMTN, d1.YMTN, d1.ZMTN);
  {
    const float s1 = std::sin(pl.a1), c1 = std::cos(pl.a1), s2 = std::sin(pl.a2), c2 = std::cos(pl.a2),
                s3 = std::sin(pl.a3), c3 = std::cos(pl.a3);
    float ox = pl.x0, oy = pl.y0, oz = pl.z0;
    if (pl.flag) panel_model::TRANSFORM_POINT_INV(ox, oy, oz, 0, 0, 0, pl.a1, pl.a2, pl.a3, pl.flag);
    std::vector<float> w = {32, 1, d1.wllen * L, d1.wght * M, d1.warea * L * L, d1.sarea * L * L,
                            d1.displ * L * L * L};
    for (const auto& pt : {cg, cb, mrp})
      for (float v : pt) w.push_back(v * L);
    const float rows[3][3] = {{c2 * c3, s1 * s2 * c3 - c1 * s3, c1 * s2 * c3 + s1 * s3},
                              {c2 * s3, s1 * s2 * s3 + c1 * c3, c1 * s2 * s3 - s1 * c3},
                              {-s2, s1 * c2, c1 * c2}};
    for (const auto& r : rows) {
      for (float v : r) w.push_back(v);
      w.push_back(0.0f);
    }
    w.push_back(ox * L);
    w.push_back(oy * L);
    w.push_back(oz * L);
    w.push_back(1.0f);
    if (put("WBODY", w, 72) < 0) return failure();
  }
  if (put("WMRPOINT", {5, 1, mrp[0] * L, mrp[1] * L, mrp[2] * L}, 72) < 0) return failure();

  const bool forced = d1.run_kind == 1;
  const int groups = std::max(g.NMODE_GROUPS, 1);
  const int nout = forced ? p.NFREQS / groups : p.NFREQS;
  int ref = 0;
  for (int h = 1; h <= g.NHEADINGS; ++h)
    for (int m = 1; m <= nout; ++m) {
      const float w = g.outfreqs(forced ? m * groups : m);
      if (put("WDRESREF", {10, fnum(++ref), 1, 2, 1, fnum(h), g.headings(h), 2, fnum(m), w}, 72) < 0)
        return failure();
    }
  if (k.NSEL > 0 && trimmed(d1.FILEPRESS) != "0")
    for (int q = 1; q <= k.NSEL; ++q) {
      std::vector<float> w = {25, 1, fnum(q), 1, d1.press_area(q) * L * L, fnum(d1.press_index(q)), 1};
      for (int c = 1; c <= 3; ++c) w.push_back(d1.press_centroid(c, q) * L);
      for (int c = 1; c <= 3; ++c) w.push_back(d1.press_normal(c, q));
      for (int x = 1; x <= 3; ++x)
        for (int c = 1; c <= 4; ++c) w.push_back(d1.press_corners(c, x, q) * L);
      if (put("W1PANEL", w, 72) < 0) return failure();
    }
  for (int q = 1; q <= k.NWE; ++q) {
    const auto pt = moved(pl, d1.wel_points(1, q), d1.wel_points(2, q), d1.wel_points(3, q));
    (void)put("WFKPOINT", {5, fnum(q), pt[0], pt[1], 0.0f}, 72);
  }
  for (int q = 1; q <= k.NOFF; ++q) {
    auto pt = moved(pl, d1.off_points(1, q), d1.off_points(2, q), d1.off_points(3, q));
    if (std::fabs(pt[2]) < 0.001f / L) pt[2] = 0.0f;
    (void)put("WFKPOINT", {5, fnum(k.NWE + q), pt[0], pt[1], pt[2]}, 72);
  }
  const int nhf = g.NHEADINGS * p.NFREQS;
  if (k.NWE + k.NOFF > 0) (void)put("WFLUIDKN", {-4, 2, fnum(nhf), fnum(k.NWE + k.NOFF)}, 72);
  if (k.NRM > 0) {
    (void)table("WRMPOINT", {g.NSPEEDS, k.NRM}, 2);
    (void)table("W1RELMOT", {g.NSPEEDS, nhf, k.NRM}, 3);
    for (int q = 1; q <= k.NRM; ++q) {
      const auto pt = moved(pl, d1.rel_points(1, q), d1.rel_points(2, q), d1.rel_points(3, q));
      (void)put("WRMPOINT", {6, 1, fnum(q), (pt[0] - mrp[0]) * L, (pt[1] - mrp[1]) * L, (pt[2] - mrp[2]) * L}, 72);
    }
  }
  if (k.NSEL > 0 && table("W1PANPRE", {g.NSPEEDS, nhf, k.NSEL}, 3) != 0) return failure();
  if (d1.run_kind == 2) (void)table("W1EXFORC", {g.NSPEEDS, nhf}, 2);
  if (d1.run_kind == 3) (void)table("W1MOTION", {g.NSPEEDS, nhf}, 2);
  if (datasets_module.INFWADD == 1) (void)table("W2HDRIFT", {g.NSPEEDS, nhf}, 2);
  if (k.NSEC != 0) {
    const int counts[3] = {d1.NLOAD1, d1.NLOAD2, k.NSEC > 297 ? 0 : d1.NLOAD3};
    const int dirs = k.NSEC > 297 ? 1 : 3;
    const FArray<float, 2>* cuts[3] = {&d1.cuts_x, &d1.cuts_y, &d1.cuts_z};
    int number = 0;
    for (int dir = 1; dir <= dirs; ++dir)
      for (int j = 1; j <= counts[dir - 1]; ++j) {
        const FArray<float, 2>& c = *cuts[dir - 1];
        std::vector<float> w = {14, 1, fnum(++number), 1, fnum(100 * dir + j), c(1, j), c(2, j), c(3, j),
                                dir == 1 ? 1.0f : 0.0f, dir == 2 ? 1.0f : 0.0f, dir == 3 ? 1.0f : 0.0f, c(1, j),
                                c(2, j), c(3, j)};
        if (put("WSECTION", w, 72) != 0) return failure();
      }
    (void)table("W1SFORCE", {g.NSPEEDS, number, nhf}, 3);
  }
}

void write_ktf(int S, int& refcount, int n, int kind, const std::array<int, 6>& mode_start) {
  const Dataset& d1 = datasets_module.datasets(1);
  const GroupsModule& g = groups_module;
  const ResultKinds& k = result_kinds;
  const ResultArrays& r = result_arrays;
  const FourierParameters& p = fourier_parameters;
  const FourierMainModule& m = fourier_main_state;
  ResultFileModule& st = result_file;
  auto stop_on = [](int ierr) {
    if (ierr == 0) return;
    line("ERROR: Error writing to KTF file");
    STOP_PROGRAM(0);
  };
  (void)select_result_file(RESULT_FILE_UNIT);
  std::vector<int> used;
  const float deg = PI / 180.0f;
  for (int I = 1; I <= p.NFREQS; ++I) {
    const float J = g.outfreqs(I);
    // 2.1: the two analysed frequencies around J
    if (d1.ILIN != 0) {
      for (int f = 1; f <= n; ++f) {
        if (std::find(used.begin(), used.end(), f) != used.end() || m.group_freq(f) != J) continue;
        st.i1 = st.i2 = f;
        st.w1 = st.w2 = 0.5f;
        used.push_back(f);
        break;
      }
    } else if (I == 1 || I == p.NFREQS) {
      st.i1 = st.i2 = I == 1 ? 1 : n;
      st.w1 = st.w2 = 0.5f;
    } else {
      for (int q = 1; q <= n - 1; ++q) {
        if (!(m.group_freq(q + 1) > J)) continue;
        st.w2 = (J - m.group_freq(q)) / (m.group_freq(q + 1) - m.group_freq(q));
        st.w1 = 1.0f - st.w2;
        st.i1 = q;
        st.i2 = q + 1;
        break;
      }
    }
    const int s1 = m.group_slot(std::max(std::min(st.i1, n), 1)), s2 = m.group_slot(std::max(std::min(st.i2, n), 1));
    auto value = [&](cfloat a, cfloat b) {
      if (p.INTER == 1) return interp_ampphase(a, b, st.w1, st.w2);
      return cfloat(st.w1 * a.real() + st.w2 * b.real(), st.w1 * a.imag() + st.w2 * b.imag());
    };
    const float K = fnum(I + refcount);
    if (kind == 3 || kind == 2) {
      const FArray<cfloat, 2>& tf = kind == 3 ? r.rao_motion : r.tf_exforce;
      if (tf.size() > 0) {
        std::vector<float> w = {16, fnum(S), K, 1};
        for (int c = 1; c <= 6; ++c) {
          cfloat v = value(tf(c, s1), tf(c, s2));
          if (kind == 3 && c >= 4) v = cfloat(v.real() * deg, v.imag() * deg);
          w.push_back(v.real());
          w.push_back(v.imag());
        }
        stop_on(put(kind == 3 ? "W1MOTION" : "W1EXFORC", w, 42));
      }
    }
    if (k.NSEC > 0) {
      const int counts[3] = {d1.NLOAD1, d1.NLOAD2, d1.NLOAD3};
      int number = 0;
      for (int dir = 1; dir <= 3; ++dir)
        for (int j = 1; j <= counts[dir - 1]; ++j) {
          std::vector<float> w = {17, fnum(S), fnum(++number), K, 1};
          for (int c = 1; c <= 6; ++c) {
            const cfloat v = value(r.gl_total.tf(dir, c, j, s1), r.gl_total.tf(dir, c, j, s2));
            w.push_back(v.real());
            w.push_back(v.imag());
          }
          stop_on(put("W1SFORCE", w, 42));
        }
    }
    for (int q = 1; q <= k.NRM; ++q) {
      const cfloat v = value(r.tf_relmot(q, s1), r.tf_relmot(q, s2));
      stop_on(put("W1RELMOT", {11, fnum(S), K, fnum(q), 1, 0, 0, 0, 0, v.real(), v.imag()}, 42));
    }
    for (int q = 1; q <= k.NWE; ++q) {
      const cfloat v = value(r.tf_wel(2 * q, s1), r.tf_wel(2 * q, s2));
      const float f = d1.GRAV * d1.DENSITY;
      stop_on(put("WFLUIDKN", {12, K, fnum(q), 1, v.real() * f, v.imag() * f, 0, 0, 0, 0, 0, 0}, 42));
    }
    for (int q = 1; q <= k.NOFF; ++q) {
      std::vector<float> w = {12, K, fnum(k.NWE + q), 1};
      const cfloat pr = value(r.tf_kin(4 * q, s1), r.tf_kin(4 * q, s2));
      w.push_back(pr.real());
      w.push_back(pr.imag());
      for (int c = 3; c >= 1; --c) {
        const cfloat v = value(r.tf_kin(4 * q - c, s1), r.tf_kin(4 * q - c, s2));
        w.push_back(v.real());
        w.push_back(v.imag());
      }
      stop_on(put("WFLUIDKN", w, 42));
    }
    for (int q = 1; q <= k.NSEL; ++q) {
      const cfloat v = value(r.tf_pres(q, s1), r.tf_pres(q, s2));
      stop_on(put("W1PANPRE", {10, fnum(S), K, fnum(q), 0, 1, v.real(), v.imag(), fnum(q), 1}, 42));
    }
    if (datasets_module.INFWADD == 1 && r.drift_force.size() > 0) {
      const int col = std::min(s1, static_cast<int>(r.drift_force.extent(1)));
      stop_on(put("W2HDRIFT", {6, fnum(S), K, r.drift_force(col, 1), r.drift_force(col, 2), r.drift_force(col, 6)}, 42));
    }
  }

  if (kind == 1 && r.added_mass.size() > 0) {
    int counter = 0;
    const int nf = n / std::max(g.NMODE_GROUPS, 1);
    for (const FArray<float, 3>* a : {&r.added_mass, &r.damping}) {
      for (int q = 1; q <= nf; ++q) {
        std::vector<float> w = {42, fnum(++counter), 1, 1, fnum(q), a == &r.added_mass ? 12.0f : 21.0f};
        for (int j = 1; j <= 6; ++j)
          for (int i = 1; i <= 6; ++i) w.push_back((*a)(i, mode_start[static_cast<std::size_t>(j - 1)] + q, j));
        stop_on(put("W1MATRIX", w, 42));
      }
    }
    const Placement pl = placement();
    const auto mrp = moved(pl, d1.XMTN, d1.YMTN, d1.ZMTN);
    const panel_model::FrameRecord frame = {mrp[0], mrp[1], mrp[2], 0, 0, 0};
    for (const FArray<float, 2>* mat : {&d1.mass_matrix, &d1.restoring_matrix}) {
      FArray<float, 2> copy = *mat;
      int status = 0;
      panel_model::MASS_FRAME_CONVERT2(frame, copy.data(), status);
      stop_on(status);
      std::vector<float> w = {42, fnum(++counter), 1, 1, 0, mat == &d1.mass_matrix ? 11.0f : 31.0f};
      for (int j = 1; j <= 6; ++j)
        for (int i = 1; i <= 6; ++i) w.push_back(copy(i, j));
      stop_on(put("W1MATRIX", w, 42));
    }
  }
  refcount += p.NFREQS;
}

bool end_result_file(int unit, int& failure) {
  failure = 0;
  (void)select_result_file(unit);
  if (put("IEND", {4, 2, 0, 0}, 4) != 0) failure = 1;
  int ierr = 0;
  db::CLOS73(0, ierr);
  if (ierr != 0 && failure == 0) failure = 2;
  return failure == 0;
}

}  // namespace kelvo::fourier
