// The extreme wave: coefficient files written here, the held blocks and their interpolation,
// the conversion into solver units, the operations against each other and against the sums
// of the file's coefficients, the ramp, and the stops of the set-up and the update.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "input/tests/run_helpers.hpp"
#include "waves/get_waves.hpp"
#include "waves/tests/wave_run.hpp"
#include "waves/wave_xtr.hpp"

namespace w = kelvo::waves;
using kelvo::input::testing::run_case;
using cd = std::complex<double>;

namespace {

constexpr double kG = 9.81;

struct Block {
  float time;
  std::vector<std::complex<float>> p, q, e;
};

// The file's bytes: n, kw, then the blocks (little-endian, no markers); cut drops trailing bytes.
std::string coef_file(const std::vector<float>& kw, const std::vector<Block>& blocks, std::size_t cut = 0) {
  std::string b;
  auto put = [&](const void* v, std::size_t n) { b.append(static_cast<const char*>(v), n); };
  const std::int32_t n = static_cast<std::int32_t>(kw.size());
  put(&n, 4);
  put(kw.data(), 4 * kw.size());
  for (const Block& k : blocks) {
    put(&k.time, 4);
    put(k.p.data(), 8 * k.p.size());
    put(k.q.data(), 8 * k.q.size());
    put(k.e.data(), 8 * k.e.size());
  }
  return b.substr(0, b.size() - cut);
}

// Two components (one running the other way) over blocks every 2 s; Q is the rate of change of
// P between the blocks, so that the potential's time derivative matches its differences.
struct Event {
  std::vector<float> kw = {0.05f, -0.03f};  // per metre
  std::vector<Block> blocks;
  explicit Event(int nblocks) {
    std::vector<std::complex<float>> p = {{2.0f, 1.0f}, {-1.0f, 0.5f}};
    for (int b = 0; b < nblocks; ++b) {
      const std::vector<std::complex<float>> next = {p[0] * std::complex<float>(0.9f, 0.3f),
                                                     p[1] * std::complex<float>(1.1f, -0.2f)};
      Block k{2.0f * b, p, {(next[0] - p[0]) / 2.0f, (next[1] - p[1]) / 2.0f}, {}};
      k.e = {{0.4f + 0.1f * b, -0.2f}, {0.1f, 0.3f - 0.05f * b}};
      blocks.push_back(k);
      p = next;
    }
  }
};

struct XtrRun {
  kelvo::input::testing::CaseRun run;
  w::IWave obj;
};

// GET_WAVES with model 6 and the file, then body (updates and queries) in the same run.
XtrRun run_xtr(const std::string& name, const std::string& bytes, float alength, float beta,
              const std::function<void(const w::IWave&)>& body = {}) {
  XtrRun s;
  wave_run::Run run;
  run.in->IWAVE_MODEL = 6;
  run.in->IWAVE_FILE = bytes.empty() ? "0" : "event.fft";
  run.in->ALENGTH = alength;
  run.component(1, 0.5f, 0.01f, beta, 0.0f);
  s.run = run_case(name, [&] {
    w::GET_WAVES(run.args(), s.obj);
    if (body) body(s.obj);
  }, bytes.empty() ? std::vector<std::pair<std::string, std::string>>{} : std::vector<std::pair<std::string, std::string>>{{"event.fft", bytes}});
  return s;
}

float solver_time(double seconds, double alength) { return static_cast<float>(seconds * std::sqrt(kG / alength)); }

TEST(Xtr, ElevationIsTheSumOfTheFileCoefficientsInSolverUnits) {
  const Event ev(4);
  const double L = 10.0;
  const float beta = 0.3f;
  run_xtr("xtr_sum", coef_file(ev.kw, ev.blocks), static_cast<float>(L), beta, [&](const w::IWave& obj) {
    // 3.5 s lies past the third instant: the blocks at 2 s and 4 s are held, weight 3/4
    const double ts = 3.5;
    w::iwave_update(solver_time(ts, L), obj);
    w::iwave_ramp(0, 0.0f, 1.0f, obj);
    EXPECT_NEAR(w::xtr_state.xtr_weight, 0.75, 1e-6);
    const w::Point p = {1.2f, -0.7f, -0.4f};
    const double X = L * (p[0] * std::cos(beta) + p[1] * std::sin(beta)), Z = L * p[2];
    double eta = 0, phi = 0;
    for (int j = 0; j < 2; ++j) {
      const cd e = 0.25 * cd(ev.blocks[1].e[j]) + 0.75 * cd(ev.blocks[2].e[j]);
      const cd pp = 0.25 * cd(ev.blocks[1].p[j]) + 0.75 * cd(ev.blocks[2].p[j]);
      const double k = ev.kw[j];
      eta += (e * std::exp(cd(0, -k * X))).real();
      phi += (pp * std::exp(cd(std::fabs(k) * Z, -k * X))).real();
    }
    EXPECT_NEAR(w::iwave_elev(p, 0.0f, obj), eta / L, 1e-6);
    EXPECT_NEAR(w::iwave_phi(p, 0.0f, obj), phi / (L * std::sqrt(kG * L)), 1e-6);
  });
}

TEST(Xtr, OperationsAgreeWithEachOther) {
  Event ev(2);
  ev.blocks[1].q = ev.blocks[0].q;  // the rate of change of P over the interval at both ends
  const float L = 5.0f, beta = 0.4f;
  run_xtr("xtr_ops", coef_file(ev.kw, ev.blocks), L, beta, [&](const w::IWave& obj) {
    const float t = solver_time(1.2, L), h = 1e-2f;
    w::iwave_update(t, obj);
    w::iwave_ramp(0, 0.0f, 1.0f, obj);
    const w::Point p = {2.0f, 1.0f, -0.3f};
    auto moved = [&](int axis, float d) {
      std::array<float, 3> q = {p[0], p[1], p[2]};
      q[axis] += d;
      return q;
    };
    auto pt = [](const std::array<float, 3>& q) -> const w::Point& { return *reinterpret_cast<const w::Point*>(q.data()); };
    float v[3], a[3], eta, slope[2], vs[3], v0[3], phit, vd[3];
    w::iwave_vel(v, p, t, obj);
    w::iwave_acc(a, p, t, obj);
    w::iwave_surf(p[0], p[1], eta, slope, vs, t, obj);
    const w::Point p0 = {p[0], p[1], 0.0f};
    w::iwave_vel(v0, p0, t, obj);
    w::iwave_dphidt(p, t, phit, vd, obj);
    EXPECT_EQ(eta, w::iwave_elev(p, t, obj));
    EXPECT_FLOAT_EQ(w::iwave_phieta(p, t, obj), phit + eta);
    float direct[3];
    w::iwave_vel_xtr(direct, p);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(vs[i], v0[i]);
      EXPECT_EQ(vd[i], v[i]);
      EXPECT_EQ(direct[i], v[i]);
      const auto qp = moved(i, h), qm = moved(i, -h);
      EXPECT_NEAR(v[i], (w::iwave_phi(pt(qp), t, obj) - w::iwave_phi(pt(qm), t, obj)) / (2 * h), 1e-4f);
      float dp, dm, tmp[3];
      w::iwave_dphidt(pt(qp), t, dp, tmp, obj);
      w::iwave_dphidt(pt(qm), t, dm, tmp, obj);
      EXPECT_NEAR(a[i], (dp - dm) / (2 * h), 1e-4f);
      if (i < 2) {
        EXPECT_NEAR(slope[i], (w::iwave_elev(pt(qp), t, obj) - w::iwave_elev(pt(qm), t, obj)) / (2 * h), 1e-4f);
      }
    }
    // the potential's time derivative against its change between updates (Q = dP/dt here)
    w::iwave_update(t + h, obj);
    const float up = w::iwave_phi(p, t, obj);
    w::iwave_update(t - h, obj);
    EXPECT_NEAR(phit, (up - w::iwave_phi(p, t, obj)) / (2 * h), 1e-4f);
  });
}

TEST(Xtr, ResultsAreLinearInTimeBetweenHeldLevels) {
  const Event ev(2);
  run_xtr("xtr_linear", coef_file(ev.kw, ev.blocks), 1.0f, 0.0f, [&](const w::IWave& obj) {
    const w::Point p = {3.0f, 0.0f, -2.0f};
    auto at = [&](double ts) {
      w::iwave_update(solver_time(ts, 1.0), obj);
      w::iwave_ramp(1, 100.0f, 50.0f, obj);
      float v[3];
      w::iwave_vel(v, p, 0.0f, obj);
      return std::array<float, 3>{w::iwave_elev(p, 0.0f, obj), v[0], v[2]};
    };
    const auto a = at(0.2), b = at(1.8), m = at(1.0);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(m[i], 0.5f * (a[i] + b[i]), 1e-6f) << i;
    // exactly on the second instant: weight 1 and no read (the file has no third block)
    at(2.0);
    EXPECT_EQ(w::xtr_state.xtr_weight, 1.0f);
  });
}

TEST(Xtr, RampScalesTheCurrentSets) {
  const Event ev(2);
  run_xtr("xtr_ramp", coef_file(ev.kw, ev.blocks), 1.0f, 0.2f, [&](const w::IWave& obj) {
    const w::Point p = {1.0f, 2.0f, -1.0f};
    const float t = solver_time(1.0, 1.0), tr = 2.0f * t;
    auto values = [&](int flag, float tt) {
      w::iwave_update(t, obj);
      w::iwave_ramp(flag, tt, tr, obj);
      float v[3], a[3];
      w::iwave_vel(v, p, t, obj);
      w::iwave_acc(a, p, t, obj);
      return std::array<float, 5>{w::iwave_elev(p, t, obj), w::iwave_phi(p, t, obj), w::iwave_phieta(p, t, obj),
                                  v[0], a[2]};
    };
    const auto full = values(0, 0.0f), zero = values(1, 0.0f), half = values(1, tr / 2), past = values(1, tr);
    for (int i = 0; i < 5; ++i) {
      EXPECT_NE(full[i], 0.0f);
      EXPECT_EQ(zero[i], 0.0f);
      EXPECT_NEAR(half[i], 0.5f * full[i], 1e-6f * std::fabs(full[i]));
      EXPECT_EQ(past[i], full[i]);
    }
  });
}

TEST(Xtr, ComponentsRunningEitherWayDecayAlike) {
  // one component with k < 0: it decays with exp(|k| z) and its horizontal velocity takes the
  // sign of k; with beta = pi/2 nothing depends on x
  const std::vector<float> kw = {-0.5f};
  const std::vector<Block> blocks = {{0.0f, {{1.0f, 0.0f}}, {{0.0f, 0.0f}}, {{0.2f, 0.0f}}},
                                     {1.0f, {{1.0f, 0.0f}}, {{0.0f, 0.0f}}, {{0.2f, 0.0f}}}};
  run_xtr("xtr_negative_k", coef_file(kw, blocks), 1.0f, 1.5707964f, [&](const w::IWave& obj) {
    w::iwave_update(0.5f, obj);
    w::iwave_ramp(0, 0.0f, 1.0f, obj);
    const w::Point top = {0.0f, 0.7f, 0.0f}, deep = {0.0f, 0.7f, -2.0f}, up = {0.0f, 0.7f, 0.5f}, side = {5.0f, 0.7f, -2.0f};
    float vt[3], vd[3], vu[3], vs[3];
    w::iwave_vel(vt, top, 0.0f, obj);
    w::iwave_vel(vd, deep, 0.0f, obj);
    w::iwave_vel(vu, up, 0.0f, obj);
    w::iwave_vel(vs, side, 0.0f, obj);
    const float s = std::sqrt(9.81f);
    // phi = Re(P exp(0.5 z + 0.5 i y)) / s: v_y = -0.5 sin(0.5 y) exp(0.5 z) / s
    EXPECT_NEAR(vt[1], -0.5f * std::sin(0.35f) / s, 1e-6f);
    EXPECT_NEAR(vt[2], 0.5f * std::cos(0.35f) / s, 1e-6f);
    EXPECT_NEAR(vd[1], vt[1] * std::exp(-1.0f), 1e-6f);
    EXPECT_NEAR(vu[2], vt[2] * std::exp(0.25f), 1e-6f);  // no clipping above the mean level
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(vs[i], vd[i], 1e-6f);
    EXPECT_NEAR(vt[0], 0.0f, 1e-7f);
  });
}

TEST(Xtr, NoComponentsGiveZeros) {
  const std::vector<Block> blocks = {{0.0f, {}, {}, {}}, {3.0f, {}, {}, {}}};
  run_xtr("xtr_empty", coef_file({}, blocks), 1.0f, 0.0f, [&](const w::IWave& obj) {
    w::iwave_update(1.0f, obj);
    w::iwave_ramp(0, 0.0f, 1.0f, obj);
    const w::Point p = {1.0f, 1.0f, -1.0f};
    float v[3];
    w::iwave_vel(v, p, 1.0f, obj);
    EXPECT_EQ(w::iwave_elev(p, 1.0f, obj), 0.0f);
    EXPECT_EQ(w::iwave_phieta(p, 1.0f, obj), 0.0f);
    EXPECT_EQ(v[0] + v[1] + v[2], 0.0f);
  });
}

TEST(Xtr, StopsOfTheSetUpAndTheUpdate) {
  const Event two(2);
  const std::string file = coef_file(two.kw, two.blocks);
  const float s = std::sqrt(9.81f);
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<float> times;  // seconds, updated in turn
    std::string text;
  };
  Event same(2);
  same.blocks[1].time = 0.0f;
  const std::vector<Case> cases = {
      {"no_file", "", {}, "ERROR: file of FFT coefficient for extreme wave not specified"},
      {"past_the_end", file, {1.0f, 2.0f, 2.5f}, "Error detected in iwave_update_xtr, end of coef. file"},
      {"cut_in_header", coef_file(two.kw, two.blocks).substr(0, 6), {}, "event.fft ends inside its header."},
      {"cut_in_second_block", coef_file(two.kw, two.blocks, 3), {}, "event.fft ends inside its second block."},
      {"equal_times", coef_file(same.kw, same.blocks), {}, "does not follow the instant at"},
      {"before_first", file, {-1.0f}, "is before the held instant at"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const XtrRun r = run_xtr(std::string("xtr_stop_") + c.name, c.bytes, 1.0f, 0.0f, [&](const w::IWave& obj) {
      for (const float t : c.times) w::iwave_update(t * s, obj);
    });
    EXPECT_EQ(r.run.status, 0);
    EXPECT_NE(r.run.listing.find(c.text), std::string::npos) << r.run.listing;
  }
}

}  // namespace
