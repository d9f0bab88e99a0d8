#pragma once
// A body with one free mode under a linear spring-damper force, integrated pass by pass as the
// time loop does: the initial state and its force, then per step the motion step, the attitude
// of level 5 and the force of the pass, and the level shift after the last pass.
#include <cmath>
#include <functional>

#include "solver/motion/attitude.hpp"
#include "solver/setup/init_conditions.hpp"
#include "solver/motion/motion.hpp"

namespace kelvo::solver::test {

struct Oscillator {
  int nmot = 6, mode = 3;
  double w = 1.0, zeta = 0.05;  // force -w^2 x - 2 zeta w v per unit of M + VM
  float dt = 0.1f;
  FArray<float, 2> M{6, 6}, VM{6, 6};
  FArray<int, 1> MFFB{100};
  MotionModel model;
  MotionHistories h;
  BodyAttitude att{6};
  MotionRunControl rc;
  MotionInputs in;
  FArray<float, 1> SDIS0{100}, SVEL0{100};
  // The force of a level; the default is the spring-damper of `mode`.
  std::function<float(int L, int k)> force_of;

  explicit Oscillator(float step) : dt(step) {
    for (int k = 1; k <= 6; ++k) M(k, k) = 1.0f;
    M(mode, mode) = 0.75f;
    VM(mode, mode) = 0.25f;
    MFFB.fill(1);
    model.nmot = nmot;
    model.ndof = nmot;
    model.M = &M;
    model.VM = &VM;
    model.MFFB = &MFFB;
    h.allocate(nmot);
    force_of = [this](int L, int k) {
      if (k != mode) return 0.0f;
      return static_cast<float>(-w * w * h.sdis(L, k) - 2.0 * zeta * w * h.sdisdot(L, k));
    };
  }

  void evaluate(int L) {
    for (int k = 1; k <= nmot; ++k) {
      h.sforce(L, k) = force_of(L, k);
      h.fstage(k) = h.sforce(L, k);
    }
  }

  // A new run from x0, v0 of `mode`: the initial conditions, the attitude and force of level 4.
  void start(float x0, float v0) {
    SDIS0(mode) = x0;
    SVEL0(mode) = v0;
    InitArgs a;
    a.SDIS0 = &SDIS0;
    a.SVEL0 = &SVEL0;
    a.motion = &in;
    INIT(model, a, h, att, {});
    SETEUL(nmot, model.ILIN, 3, h, att, model.SPEEDX, 0);
    evaluate(4);
  }

  void step(int it) {
    rc.it = it;
    rc.dt0 = dt;
    rc.dt = dt;
    rc.t1 = static_cast<float>(it) * dt;
    rc.t = rc.t1;
    rc.rk_stage = 1;
    const int passes = in.free_motion == 0 ? 1 : it <= 4 ? 4 : 2;
    for (int p = 1; p <= passes; ++p) {
      rc.pass = p;
      MOTION(model, rc, in, h, att);
      SETEUL(nmot, model.ILIN, 4, h, att, model.SPEEDX, 0);
      evaluate(5);
    }
    h.shift_levels();
  }

  // The exact displacement of the damped oscillator from x0, v0 at time t.
  [[nodiscard]] double exact(double x0, double v0, double t) const {
    const double wd = w * std::sqrt(1.0 - zeta * zeta);
    return std::exp(-zeta * w * t) * (x0 * std::cos(wd * t) + (v0 + zeta * w * x0) / wd * std::sin(wd * t));
  }
};

}  // namespace kelvo::solver::test
