// Total-force and drift-force records of an output step from scripted forces and motions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/fio.hpp"
#include "solver/output/force_series.hpp"
#include "solver/core/tests/series_reader.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver::test {
namespace {

// Scripted forces and motions go through the total-force or the drift-force writer, and the one
// record read back is compared with the same balance worked out in double. The fixture keeps the
// current values in level 5 of the histories and hands out pointers, so tests change the arrays or
// switches between calls of write. Seven modes are six rigid ones and a flexible one, which lets
// the tests see where the latter is treated differently.
constexpr int N = 7;

class ForceSeries : public InScratchDir {
 protected:
  void SetUp() override {
    InScratchDir::SetUp();
    for (int k = 1; k <= N; ++k) {
      sforce(5, k) = 0.3f * k - 1.0f;
      sacc(5, k) = 0.02f * k;
      FG(k) = -0.1f * k;
      FV(k) = 0.05f * (k % 3);
      fpress(k) = 0.2f + 0.01f * k;
      // The values 8 to 14 lie far from those of sforce, -0.7 to 1.1, so the two sources can't be
      // confused.
      fmosc(k) = 7.0f + k;
      // Off-diagonal terms couple all modes, so a product that used the diagonal alone would fail.
      for (int j = 1; j <= N; ++j) VM(k, j) = k == j ? 1.5f : 0.1f / (k + j);
      for (int c = 1; c <= 4; ++c) sets(k, c) = 0.01f * k * c;
    }
    for (int i = 1; i <= 3; ++i) eul(i, i) = 1.0f;
    a.nmot = N;
    a.rho = 2.0f;
    a.g = 0.5f;  // rho*g = 1: the record shows the vector itself
    a.t_out = 1.25f;
    a.wav = 0.1f;
    a.sforce = &sforce;
    a.sacc = &sacc;
    a.sdis = &sdis;
    a.VM = &VM;
    a.FORCE_SETS = &sets;
    a.FG = &FG;
    a.FV = &FV;
    a.fpress = &fpress;
    a.EUL = &eul;
    a.osc.FM_OSC = &fmosc;
  }
  std::vector<double> write(bool drift) {
    EXPECT_EQ(open_text(80, "f"), 0);
    if (drift) write_drift_force_record(80, a, w);
    else write_total_force_record(80, a);
    EXPECT_EQ(fio::CLOSE(80), 0);
    return fields(lines_of("f").at(0));
  }
  double vm(int k) const {
    double s = 0;
    for (int j = 1; j <= N; ++j) s += double(VM(k, j)) * sacc(5, j);
    return s;
  }
  FArray<float, 2> sforce{{1, 5}, N}, sacc{{1, 5}, N}, sdis{{1, 5}, N}, VM{N, N}, sets{N, 4}, eul{3, 3};
  FArray<float, 1> FG{N}, FV{N}, fpress{N}, fmosc{N}, w{N};
  ForceSeriesArgs a;
};

TEST_F(ForceSeries, TotalForceOfFreeAndForcedRuns) {
  // moored free run: the surge column alone loses the mooring forces
  std::vector<double> want{1.25};
  for (int k = 1; k <= N; ++k) want.push_back(double(sforce(5, k)) - vm(k));
  // want[0] is the time, so want[1] is surge; the four columns take 0.01 + 0.02 + 0.03 + 0.04 =
  // 0.1 from it.
  for (int c = 1; c <= 4; ++c) want[1] -= sets(1, c);
  want.push_back(0.1);
  expect_near_rel(write(false), want, 3e-6);
  // forced oscillation without the moment flag: the oscillation force whatever ILIN is
  for (int ilin : {0, 3}) {
    a.MODE = 3;
    a.ILIN = ilin;
    std::vector<double> osc{1.25};
    for (int k = 1; k <= N; ++k) osc.push_back(fmosc(k));
    osc.push_back(0.1);
    expect_near_rel(write(false), osc, 3e-6);
  }
}

TEST_F(ForceSeries, DriftForceOfLinearAndNonlinearRuns) {
  for (int k = 1; k <= N; ++k) w(k) = 0.003f * k;
  struct Case {
    int ILIN;
    bool moving;
  };
  for (const Case c : {Case{0, false}, Case{0, true}, Case{3, false}}) {
    SCOPED_TRACE(c.ILIN * 10 + c.moving);
    a.ILIN = c.ILIN;
    const double x[3] = {c.moving ? 0.02 : 0.0, c.moving ? -0.01 : 0.0, c.moving ? 0.015 : 0.0};
    const double th[3] = {c.moving ? 0.01 : 0.0, c.moving ? -0.02 : 0.0, c.moving ? 0.005 : 0.0};
    for (int i = 0; i < 3; ++i) {
      sdis(5, i + 1) = static_cast<float>(x[i]);
      sdis(5, i + 4) = static_cast<float>(th[i]);
    }
    double f[N];
    // Entries 0 to 2 are the force, 3 to 5 the moment and 6 the flexible mode.
    for (int k = 1; k <= N; ++k) f[k - 1] = double(FG(k)) + FV(k) + fpress(k) - vm(k);
    const double* F = f;
    const double* M = f + 3;
    auto cross = [](const double* u, const double* v, double* r) {
      r[0] = u[1] * v[2] - u[2] * v[1];
      r[1] = u[2] * v[0] - u[0] * v[2];
      r[2] = u[0] * v[1] - u[1] * v[0];
    };
    double Fp[3], Mp[3], tF[3], tM[3], xF[3];
    const double wl = c.ILIN == 0 ? 1.0 : 0.0;  // the nonlinear run ignores w: the caller gives zero there
    cross(th, F, tF);
    cross(th, M, tM);
    // Fp has to be complete, with its rotation and w terms, before the cross product with x
    // carries it into the moment.
    for (int i = 0; i < 3; ++i) Fp[i] = F[i] + (c.ILIN == 0 ? tF[i] : 0.0) + wl * w(i + 1);
    cross(x, Fp, xF);
    for (int i = 0; i < 3; ++i) Mp[i] = M[i] + (c.ILIN == 0 ? tM[i] : 0.0) + xF[i] + wl * w(i + 4);
    // The flexible mode passes unchanged: w(7) is 0.021, yet f[6] is expected without it.
    std::vector<double> want{1.25, Fp[0], Fp[1], Fp[2], Mp[0], Mp[1], Mp[2], f[6], 0.1};
    // w is filled once, ahead of the loop, and stays zero from here on, so the nonlinear case has
    // to come last for the linear ones to see a non-zero w.
    if (c.ILIN == 3)
      for (int k = 1; k <= N; ++k) w(k) = 0.0f;
    expect_near_rel(write(true), want, 3e-6);
  }
}

}  // namespace
}  // namespace kelvo::solver::test
