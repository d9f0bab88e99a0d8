// The samplers on a two-sheet fixture (a hull sheet and a free-surface sheet with border
// entries, one dry panel, optionally mirrored): which entries each model writes and with what,
// the wet test of body-exact runs, the yaw turn, and the off-body points in the earth frame.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <omp.h>

#include "waves/iwave_sampling.hpp"
#include "waves/tests/airy_reference.hpp"
#include "waves/wave_airy.hpp"
#include "waves/wave_lin.hpp"

namespace w = kelvo::waves;
using kelvo::FArray;

namespace {

constexpr float kMark = -9.5f;  // the value an entry holds before the pass

// Sheet 1 (hull): entries 1-4, entry 2 on the border; sheet 2 (free surface): entries 5-7,
// entry 7 on the border; the dry panel follows the grid entries (and their mirrors).
struct Fixture {
  int isym;
  int ntot = 7, npan_dry = 1;
  int npts;
  FArray<float, 2> xct, xct_earth, sdis{{1, 5}, {1, 6}};
  FArray<int, 1> flag{7}, type{2}, nent{2}, wet{4};
  w::IWave obj;
  explicit Fixture(int isym_, int model, int noff_alloc = 0) : isym(isym_), npts(7 * (isym_ ? 2 : 1) + 1) {
    xct.resize({1, 3}, {1, npts});
    xct_earth.resize({1, 3}, {1, npts});
    const int flags[7] = {1, 0, 1, 1, 1, 1, 0};
    for (int i = 1; i <= 7; ++i) flag(i) = flags[i - 1];
    type(1) = 2, type(2) = 3, nent(1) = 4, nent(2) = 3;
    for (int i = 1; i <= npts; ++i) {
      const float x = 0.1f * i, y = 0.05f * i + 0.02f, z = i <= 4 ? -0.1f * i : 0.0f;
      xct(1, i) = x, xct(2, i) = y, xct(3, i) = z;
      xct_earth(1, i) = x + 1.0f, xct_earth(2, i) = y, xct_earth(3, i) = z;
    }
    if (isym) {  // mirror points of entries 1..7
      for (int i = 1; i <= 7; ++i) {
        for (int c = 1; c <= 3; ++c) xct(c, i + 7) = xct(c, i), xct_earth(c, i + 7) = xct_earth(c, i);
        xct(2, i + 7) = -xct(2, i), xct_earth(2, i + 7) = -xct_earth(2, i);
      }
    }
    const int wl[4] = {1, 3, 4, npts};
    for (int k = 1; k <= 4; ++k) wet(k) = wl[k - 1];
    obj.model = model, obj.npts = npts, obj.nhalf = 7;
    obj.eta.resize(npts);
    obj.grad_eta.resize({1, 2}, {1, npts});
    obj.dphidt.resize(npts + noff_alloc);
    obj.vel.resize({1, 3}, {1, npts + noff_alloc});
    for (FArray<float, 1>* a : {&obj.eta, &obj.dphidt}) a->fill(kMark);
    for (FArray<float, 2>* a : {&obj.grad_eta, &obj.vel}) a->fill(kMark);
  }
  w::PanelSampling sampling(int ilin, float t) {
    return {npts, xct, flag, t, 2, type, nent, wet, 3, npan_dry, 4, ilin, sdis, 7, isym, 0, 1.0f, 0, xct_earth, 0};
  }
  struct Pt {
    float v[3];
    operator const w::Point&() const { return v; }
    float operator[](int c) const { return v[c]; }
  };
  [[nodiscard]] Pt point(int i) const { return {{xct_earth(1, i), xct_earth(2, i), xct_earth(3, i)}}; }
};

// The mirror entries and the dry panel are written only when their rule says so.
bool written(const Fixture& f, int i) {
  for (const float v : {f.obj.dphidt(i), f.obj.eta(i), f.obj.vel(1, i)})
    if (v != kMark) return true;
  return false;
}

TEST(PanelSampling, CalmWaterWritesNothing) {
  for (const int ilin : {0, 3}) {
    Fixture f(1, 0);
    w::IWAVE_AT_PANS(f.sampling(ilin, 1.0f), f.obj);
    for (int i = 1; i <= f.npts; ++i) EXPECT_FALSE(written(f, i)) << i;
    FArray<float, 2> q({1, 3}, {1, 1});
    FArray<float, 1> x0(5), y0(5);
    w::IWAVE_AT_OFFBODY({f.npts, 1.0f, 4, ilin, f.sdis, 1, 0, 1.0f, q, 1, x0, y0}, f.obj);
    EXPECT_FALSE(written(f, f.npts));
  }
}

// Model 3 in a linear run: hull entries get dphi/dt and velocity, free-surface entries the
// surface values, border entries keep theirs, mirror entries are written only when mirrored.
TEST(PanelSampling, AiryModelInALinearRun) {
  airy_ref::set_sea(-1.0f, true);
  const auto comps = airy_ref::spread(11, -1.0f, 9);
  const airy_ref::List list(comps);
  w::set_airy_components({list.n, 0.0f, list.omega, list.omega, list.k, list.amp, list.phase, list.beta});
  for (const int isym : {0, 1}) {
    SCOPED_TRACE(isym);
    Fixture f(isym, 3);
    const float t = 1.7f;
    w::iwave_ramp(0, t, 1.0f, f.obj);  // as the main routine does before the sampler
    w::IWAVE_AT_PANS(f.sampling(0, t), f.obj);
    // the sampler moved the model to t
    w::iwave_update_airy(t);
    for (int base = 1; base <= 7; ++base) {
      for (const int i : {base, base + 7}) {
        if (i > 7 && !isym) continue;
        SCOPED_TRACE(i);
        if (base == 2 || base == 7) {
          EXPECT_FALSE(written(f, i));
          continue;
        }
        float phit, vel[3], eta, slope[2];
        if (base <= 4) {
          w::iwave_dphidt_airy(f.point(i), phit, vel);
          EXPECT_EQ(f.obj.dphidt(i), phit);
          EXPECT_EQ(f.obj.eta(i), kMark);
          EXPECT_EQ(f.obj.grad_eta(1, i), kMark);
        } else {
          w::iwave_surf_airy(f.point(i)[0], f.point(i)[1], eta, slope, vel);
          EXPECT_EQ(f.obj.eta(i), eta);
          EXPECT_EQ(f.obj.grad_eta(1, i), slope[0]);
          EXPECT_EQ(f.obj.grad_eta(2, i), slope[1]);
          EXPECT_EQ(f.obj.dphidt(i), kMark);
        }
        for (int c = 0; c < 3; ++c) EXPECT_EQ(f.obj.vel(c + 1, i), vel[c]);
      }
    }
    if (!isym) {
      EXPECT_FALSE(written(f, 8));  // the dry panel
    }
    EXPECT_FALSE(written(f, f.npts));
  }
}

// Model 1: its own routines; the slopes only with IFSCOND or ILIN_SURF, then for every entry
// 1 .. nhalf (hull and border entries too) and their mirrors.
TEST(PanelSampling, LinearComponentsWithAndWithoutSlopes) {
  airy_ref::set_sea(2.0f, true);
  const auto comps = airy_ref::spread(6, 2.0f, 4);
  static const airy_ref::List list(comps);
  w::get_waves_lin({list.n, list.beta, list.amp, list.omega, list.phase, list.k, 9.81f, "0", 20, 6, 0});
  w::iwave_ramp_lin(0, 0.0f, 1.0f);
  struct Case {
    int isym, ifscond, ilin_surf;
  };
  for (const Case c : {Case{1, 0, 0}, Case{1, 1, 0}, Case{0, 0, 2}}) {
    SCOPED_TRACE(::testing::Message() << c.isym << c.ifscond << c.ilin_surf);
    Fixture f(c.isym, 1);
    auto s = f.sampling(0, 0.9f);
    s.ifscond = c.ifscond, s.ilin_surf = c.ilin_surf;
    w::IWAVE_AT_PANS(s, f.obj);
    const bool slopes = c.ifscond > 0 || c.ilin_surf > 0;
    std::vector<float> s1(7), s2(7), s3(7), s4(7);
    w::iwave_at_pans_lin(c.isym, 7, std::span<const float>(f.xct_earth.data(), 21), 0.9f, s1, s2, s3, s4);
    for (int i = 1; i <= 7; ++i) {
      SCOPED_TRACE(i);
      float eta, vel[3], phit;
      if (i == 1 || i == 3 || i == 4) {
        w::iwave_dphidt_lin(f.point(i), 0.9f, phit, vel);
        EXPECT_EQ(f.obj.dphidt(i), phit);
        EXPECT_EQ(f.obj.eta(i), kMark);
      } else if (i == 5 || i == 6) {
        w::iwave_velsurf_lin(f.point(i)[0], f.point(i)[1], 0.9f, eta, vel);
        EXPECT_EQ(f.obj.eta(i), eta);
        EXPECT_EQ(f.obj.vel(1, i), vel[0]);
      }
      if (slopes) {
        EXPECT_EQ(f.obj.grad_eta(1, i), s1[i - 1] + s3[i - 1]);
        EXPECT_EQ(f.obj.grad_eta(2, i), s2[i - 1] + s4[i - 1]);
        if (c.isym) {
          EXPECT_EQ(f.obj.grad_eta(1, i + 7), s1[i - 1] - s3[i - 1]);
          EXPECT_EQ(f.obj.grad_eta(2, i + 7), s4[i - 1] - s2[i - 1]);
        }
      } else {
        EXPECT_EQ(f.obj.grad_eta(1, i), kMark);
        EXPECT_EQ(f.obj.grad_eta(2, i), kMark);
      }
    }
    // the slopes of the mirrored pair: the field's slopes at the point and at the mirror point,
    // as the other models store them
    if (slopes && c.isym) {
      const auto full = airy_ref::full(comps, f.point(5)[0], f.point(5)[1], 0.0, 0.9, 2.0, true);
      const auto mirror = airy_ref::full(comps, f.point(12)[0], f.point(12)[1], 0.0, 0.9, 2.0, true);
      EXPECT_NEAR(f.obj.grad_eta(1, 5), full.ex, 2e-5);
      EXPECT_NEAR(f.obj.grad_eta(2, 5), full.ey, 2e-5);
      EXPECT_NEAR(f.obj.grad_eta(1, 12), mirror.ex, 2e-5);
      EXPECT_NEAR(f.obj.grad_eta(2, 12), mirror.ey, 2e-5);
    }
    EXPECT_FALSE(written(f, f.npts));
  }
}

// Model 1 on a grid large enough for the entries to be shared among threads (a hull sheet and a
// free-surface sheet of 700 entries each, mirrored, every tenth on the border): the same bits on
// 1 and on 4 threads, and each entry the value of its own routine.
TEST(PanelSampling, LinearComponentsOnManyEntriesTheSameForAnyThreadCount) {
  airy_ref::set_sea(2.0f, true);
  const auto comps = airy_ref::spread(6, 2.0f, 4);
  static const airy_ref::List list(comps);
  w::get_waves_lin({list.n, list.beta, list.amp, list.omega, list.phase, list.k, 9.81f, "0", 20, 6, 0});
  w::iwave_ramp_lin(0, 0.0f, 1.0f);
  const int half = 1400, npts = 2 * half;
  FArray<float, 2> xct({1, 3}, {1, npts}), sdis{{1, 5}, {1, 6}};
  FArray<int, 1> flag{half}, type{2}, nent{2}, wet{1};
  type(1) = 2, type(2) = 3, nent(1) = nent(2) = half / 2;
  for (int i = 1; i <= half; ++i) {
    flag(i) = i % 10 == 0 ? 0 : 1;
    const float x = 0.013f * i, y = 0.007f * i + 0.02f, z = i <= half / 2 ? -0.001f * i : 0.0f;
    xct(1, i) = x, xct(2, i) = y, xct(3, i) = z;
    xct(1, i + half) = x, xct(2, i + half) = -y, xct(3, i + half) = z;
  }
  std::vector<std::vector<float>> runs;
  const int old = omp_get_max_threads();
  for (const int threads : {1, 4}) {
    omp_set_num_threads(threads);
    w::IWave obj;
    obj.model = 1, obj.npts = npts, obj.nhalf = half;
    obj.eta.resize(npts);
    obj.grad_eta.resize({1, 2}, {1, npts});
    obj.dphidt.resize(npts);
    obj.vel.resize({1, 3}, {1, npts});
    for (FArray<float, 1>* a : {&obj.eta, &obj.dphidt}) a->fill(kMark);
    for (FArray<float, 2>* a : {&obj.grad_eta, &obj.vel}) a->fill(kMark);
    const w::PanelSampling s{npts, xct, flag, 0.9f, 2, type, nent, wet, 0, 0, 4, 0, sdis, half, 1, 0, 1.0f, 0, xct, 0};
    w::IWAVE_AT_PANS(s, obj);
    std::vector<float> v(obj.eta.begin(), obj.eta.end());
    for (const FArray<float, 1>* a : {&obj.dphidt}) v.insert(v.end(), a->begin(), a->end());
    for (const FArray<float, 2>* a : {&obj.vel, &obj.grad_eta}) v.insert(v.end(), a->begin(), a->end());
    runs.push_back(v);
    for (const int i : {1, 7, half / 2 + 3, half + 1, half + half / 2 + 3}) {
      SCOPED_TRACE(i);
      const float p[3] = {xct(1, i), xct(2, i), xct(3, i)};
      float phit, vel[3], eta;
      if ((i - 1) % half < half / 2) {
        w::iwave_dphidt_lin(p, 0.9f, phit, vel);
        EXPECT_EQ(obj.dphidt(i), phit);
      } else {
        w::iwave_velsurf_lin(p[0], p[1], 0.9f, eta, vel);
        EXPECT_EQ(obj.eta(i), eta);
      }
      for (int c = 0; c < 3; ++c) EXPECT_EQ(obj.vel(c + 1, i), vel[c]);
    }
    EXPECT_EQ(obj.vel(1, 10), kMark);  // a border entry keeps its value
  }
  omp_set_num_threads(old);
  ASSERT_EQ(runs[0].size(), runs[1].size());
  for (std::size_t k = 0; k < runs[0].size(); ++k) ASSERT_EQ(runs[0][k], runs[1][k]) << k;
}

// A stand-in model whose values name the point they were evaluated at.
namespace probe {
int updates = 0, ramps = 0;
float elevation = 0.0f;
void update(float) { ++updates; }
void ramp(int, float, float) { ++ramps; }
float elev(const w::Point&, float) { return elevation; }
void dphidt(const w::Point& p, float, float& phit, float (&v)[3]) {
  phit = p[0] + 100.0f * p[1];
  v[0] = 1.0f, v[1] = 0.0f, v[2] = p[2];
}
void surf(float x, float y, float& eta, float (&slope)[2], float (&v)[3], float) {
  eta = x, slope[0] = 1.0f, slope[1] = 0.0f;
  v[0] = 1.0f, v[1] = 0.0f, v[2] = y;
}
void install() {
  w::WaveModelOps ops;
  ops.update = update, ops.ramp = ramp, ops.elev = elev, ops.elev_pan = elev, ops.dphidt = dphidt, ops.surf = surf;
  w::register_wave_model(6, ops);
  updates = ramps = 0;
}
}  // namespace probe

// Body-exact runs: the hull sheet is left to the wet list, where a point above the incident
// surface and above the mean waterline gets zeros; then every entry turns into the yawed frame.
TEST(PanelSampling, BodyExactWetTestAndYawTurn) {
  probe::install();
  struct Case {
    float eta;        // the incident elevation the model gives
    float body_z;     // the body-frame height of the wet-list points
    float earth_z;    // their earth-frame height
    bool wet;
  };
  for (const Case c : {Case{0.1f, 0.2f, 0.3f, false}, Case{0.4f, 0.2f, 0.3f, true}, Case{0.1f, -0.2f, 0.3f, true},
                       Case{0.1f, -0.2f, -0.3f, true}}) {
    SCOPED_TRACE(::testing::Message() << c.eta << " " << c.body_z << " " << c.earth_z);
    probe::elevation = c.eta;
    probe::updates = probe::ramps = 0;
    Fixture f(1, 6);
    for (int k = 1; k <= 4; ++k) f.xct(3, f.wet(k)) = c.body_z, f.xct_earth(3, f.wet(k)) = c.earth_z;
    f.sdis(5, 6) = 3.1415927f / 2;  // yaw of 90 degrees at level 5
    w::IWAVE_AT_PANS(f.sampling(3, 2.0f), f.obj);
    EXPECT_EQ(probe::updates, 1);
    EXPECT_EQ(probe::ramps, 1);
    for (int k = 1; k <= 4; ++k) {
      const int i = f.wet(k);
      SCOPED_TRACE(i);
      EXPECT_EQ(f.obj.eta(i), c.eta);
      if (c.wet) {
        EXPECT_EQ(f.obj.dphidt(i), f.xct_earth(1, i) + 100.0f * f.xct_earth(2, i));
        // (1, 0, w) turned by 90 degrees
        EXPECT_NEAR(f.obj.vel(1, i), 0.0f, 1e-7f);
        EXPECT_EQ(f.obj.vel(2, i), -1.0f);
        EXPECT_EQ(f.obj.vel(3, i), c.earth_z);
      } else {
        EXPECT_EQ(f.obj.dphidt(i), 0.0f);
        for (int comp = 1; comp <= 3; ++comp) EXPECT_EQ(f.obj.vel(comp, i), 0.0f);
      }
    }
    // the mirrored hull entries are not in the wet list and the hull sheet is skipped
    for (const int i : {8, 10, 11}) EXPECT_EQ(f.obj.dphidt(i), kMark);
    // free-surface entries and their mirrors: surface values, velocity and slope turned
    for (const int i : {5, 6, 12, 13}) {
      SCOPED_TRACE(i);
      EXPECT_EQ(f.obj.eta(i), f.xct_earth(1, i));
      EXPECT_NEAR(f.obj.vel(1, i), 0.0f, 1e-7f);
      EXPECT_EQ(f.obj.vel(2, i), -1.0f);
      EXPECT_EQ(f.obj.vel(3, i), f.xct_earth(2, i));
      EXPECT_NEAR(f.obj.grad_eta(1, i), 0.0f, 1e-7f);
      EXPECT_EQ(f.obj.grad_eta(2, i), -1.0f);
    }
  }
  w::register_wave_model(6, w::wave_model_routines(6));
}

TEST(OffbodySampling, PointsInTheEarthFrameWithTheirMirrors) {
  probe::install();
  struct Case {
    int ilin, isym;
  };
  FArray<float, 2> q({1, 3}, {1, 2});
  q(1, 1) = 0.3f, q(2, 1) = 0.2f, q(3, 1) = -0.1f;
  q(1, 2) = -0.4f, q(2, 2) = 0.5f, q(3, 2) = -0.6f;
  FArray<float, 1> x0(5), y0(5);
  x0(4) = 2.0f, y0(4) = 1.0f;  // level 4: the initial conditions
  for (const Case c : {Case{0, 0}, Case{0, 1}, Case{3, 1}}) {
    SCOPED_TRACE(::testing::Message() << "ILIN " << c.ilin << " isym " << c.isym);
    Fixture f(c.isym, 6, 2 * (c.isym ? 2 : 1));
    f.sdis(4, 1) = 0.25f, f.sdis(4, 2) = -0.5f, f.sdis(4, 6) = 3.1415927f / 2;
    probe::updates = 0;
    w::IWAVE_AT_OFFBODY({f.npts, 1.0f, 3, c.ilin, f.sdis, c.isym, 0, 1.0f, q, 2, x0, y0}, f.obj);
    EXPECT_EQ(probe::updates, 1);
    for (int j = 1; j <= 2; ++j) {
      for (const int side : {1, -1}) {
        if (side < 0 && !c.isym) continue;
        const int e = f.npts + j + (side < 0 ? 2 : 0);
        const float qx = q(1, j), qy = side * q(2, j);
        float px, py;
        if (c.ilin == 0) {
          px = qx + 2.0f, py = qy;  // only the track moves the point
        } else {
          px = 2.0f + 0.25f - qy, py = 1.0f - 0.5f + qx;  // turned by 90 degrees
        }
        EXPECT_NEAR(f.obj.dphidt(e), px + 100.0f * py, 2e-4f) << e;
        EXPECT_EQ(f.obj.vel(3, e), q(3, j));
        if (c.ilin == 0) {
          EXPECT_EQ(f.obj.vel(1, e), 1.0f);
          EXPECT_EQ(f.obj.vel(2, e), 0.0f);
        } else {
          EXPECT_NEAR(f.obj.vel(1, e), 0.0f, 1e-7f);
          EXPECT_EQ(f.obj.vel(2, e), -1.0f);
        }
      }
    }
    if (!c.isym) {
      EXPECT_EQ(f.obj.dphidt.extent(1), f.npts + 2);
    }
    for (int i = 1; i <= f.npts; ++i) EXPECT_FALSE(written(f, i));
  }
  w::register_wave_model(6, w::wave_model_routines(6));
}

}  // namespace
