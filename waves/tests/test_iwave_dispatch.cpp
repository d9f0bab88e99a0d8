// The operations of the wave object: calm water, the linear models' routines behind the
// dispatchers, the table entries of models 4 to 9, and the numbers without a routine.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <vector>

#include "input/tests/run_helpers.hpp"
#include "waves/iwave.hpp"
#include "waves/tests/airy_reference.hpp"
#include "waves/wave_airy.hpp"
#include "waves/wave_dir.hpp"
#include "waves/wave_lin.hpp"

namespace w = kelvo::waves;
using kelvo::input::testing::run_case;

namespace {

constexpr float kMark = 7.25f;  // what the caller put into an output before the call

struct Outputs {
  float eta = kMark, slope[2] = {kMark, kMark}, vel[3] = {kMark, kMark, kMark}, phit = kMark;
  float v[3] = {kMark, kMark, kMark}, acc[3] = {kMark, kMark, kMark};
};

Outputs ask(const w::IWave& obj, const w::Point& p, float t) {
  Outputs o;
  w::iwave_surf(p[0], p[1], o.eta, o.slope, o.vel, t, obj);
  w::iwave_dphidt(p, t, o.phit, o.vel, obj);
  w::iwave_vel(o.v, p, t, obj);
  w::iwave_acc(o.acc, p, t, obj);
  return o;
}

w::IWave object(int model) {
  w::IWave o;
  o.model = model;
  return o;
}

void set_up_lin() {
  const auto comps = airy_ref::spread(5, -1.0f, 3);
  static const airy_ref::List list(comps);  // the model keeps the arrays it is given
  w::get_waves_lin({list.n, list.beta, list.amp, list.omega, list.phase, list.k, 9.81f, "0", 20, 6, 0});
  w::iwave_ramp_lin(0, 0.0f, 1.0f);
}

TEST(WaveDispatch, CalmWaterAndNumbersWithoutARoutineLeaveOrClearTheOutputs) {
  airy_ref::set_sea(-1.0f, true);
  set_up_lin();
  const w::Point p = {0.3f, -0.2f, -0.1f};
  w::register_wave_model(8, {});  // a stand-in with no routines
  for (const int model : {0, 10, -3, -10, 8}) {
    SCOPED_TRACE(model);
    const w::IWave obj = object(model);
    EXPECT_EQ(w::iwave_calm(obj), model == 0);
    EXPECT_FALSE(w::iwave_present(obj));
    EXPECT_EQ(w::iwave_elev(p, 1.0f, obj), 0.0f);
    EXPECT_EQ(w::iwave_elev_pan(p, 1.0f, obj), 0.0f);
    EXPECT_EQ(w::iwave_phieta(p, 1.0f, obj), 0.0f);
    EXPECT_EQ(w::iwave_phi(p, 1.0f, obj), 0.0f);
    EXPECT_EQ(w::iwave_prelim(1, 2, 3, 4, 5, obj), 0);
    const Outputs o = ask(obj, p, 1.0f);
    EXPECT_EQ(o.eta, kMark);
    EXPECT_EQ(o.slope[0], kMark);
    EXPECT_EQ(o.slope[1], kMark);
    EXPECT_EQ(o.phit, kMark);
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(o.vel[c], kMark);
      EXPECT_EQ(o.v[c], 0.0f);
      EXPECT_EQ(o.acc[c], 0.0f);
    }
    // neither the update nor the ramp reaches a model
    const std::vector<float> before(w::lin_wave_state.amp.begin(), w::lin_wave_state.amp.end());
    w::iwave_ramp(1, 0.5f, 1.0f, obj);
    w::iwave_update(0.5f, obj);
    EXPECT_EQ(std::vector<float>(w::lin_wave_state.amp.begin(), w::lin_wave_state.amp.end()), before);
  }
  w::register_wave_model(8, w::wave_model_routines(8));
}

TEST(WaveDispatch, ModelOneAnswersThroughItsOwnRoutinesExceptPanelElevationAndSurface) {
  airy_ref::set_sea(3.0f, true);
  set_up_lin();
  const w::IWave obj = object(1);
  EXPECT_TRUE(w::iwave_present(obj));
  const float points[2][3] = {{0.4f, 0.9f, -0.3f}, {-1.2f, 0.1f, 0.2f}};
  for (const w::Point& p : points) {
    const float t = 2.7f;
    EXPECT_EQ(w::iwave_elev(p, t, obj), w::iwave_elev_lin(p[0], p[1], t));
    EXPECT_NE(w::iwave_elev(p, t, obj), 0.0f);
    EXPECT_EQ(w::iwave_elev_pan(p, t, obj), 0.0f);
    EXPECT_EQ(w::iwave_phieta(p, t, obj), 0.0f);
    const Outputs o = ask(obj, p, t);
    EXPECT_EQ(o.eta, kMark);
    EXPECT_EQ(o.slope[0], kMark);
    float phit, vel[3], acc[3];
    w::iwave_dphidt_lin(p, t, phit, vel);
    EXPECT_EQ(o.phit, phit);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(o.vel[c], vel[c]);
    w::iwave_vel_lin(vel, p, t);
    w::iwave_acc_lin(acc, p, t);
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(o.v[c], vel[c]);
      EXPECT_EQ(o.acc[c], acc[c]);
    }
  }
  // the ramp reaches the model
  w::iwave_ramp(1, 0.5f, 1.0f, obj);
  EXPECT_FLOAT_EQ(w::lin_wave_state.amp(1), 0.5f * w::lin_wave_state.amp_full(1));
}

// Models 2 and 3 through the dispatchers give their routines' values at the time of the last
// update, whatever time the caller passes.
TEST(WaveDispatch, ModelsTwoAndThreeAnswerAtTheirLastUpdate) {
  airy_ref::set_sea(-1.0f, true);
  auto r = run_case("dispatch_dir", [] { w::get_waves_dir(20, 6, "sys.dat", 9.81f, 1.0f, 0); },
                    {{"sys.dat", "1\n30\n8 12\n3\n0.5 10\n0.2 40\n0.1 -20\n"}});
  ASSERT_EQ(r.status, -1) << r.listing;
  const auto comps = airy_ref::spread(9, -1.0f, 5);
  const airy_ref::List list(comps);
  w::set_airy_components({list.n, 0.0f, list.omega, list.omega, list.k, list.amp, list.phase, list.beta});
  for (const int model : {2, 3}) {
    SCOPED_TRACE(model);
    const w::IWave obj = object(model);
    w::iwave_ramp(0, 0.0f, 1.0f, obj);
    w::iwave_update(1.3f, obj);
    EXPECT_TRUE(w::iwave_present(obj));
    const w::Point p = {0.5f, 0.25f, -0.2f};
    float eta, slope[2], vel[3], phit, acc[3];
    if (model == 2) {
      eta = w::iwave_elev_dir(p[0], p[1]);
      w::iwave_acc_dir(acc, p);
    } else {
      eta = w::iwave_elev_airy(p[0], p[1]);
      w::iwave_acc_airy(p, acc);
    }
    EXPECT_NE(eta, 0.0f);
    for (const float t : {1.3f, 99.0f}) {
      EXPECT_EQ(w::iwave_elev(p, t, obj), eta);
      EXPECT_EQ(w::iwave_elev_pan(p, t, obj), eta);
      EXPECT_EQ(w::iwave_phieta(p, t, obj), 0.0f);
      const Outputs o = ask(obj, p, t);
      model == 2 ? w::iwave_surf_dir(p[0], p[1], eta, slope, vel) : w::iwave_surf_airy(p[0], p[1], eta, slope, vel);
      EXPECT_EQ(o.eta, eta);
      EXPECT_EQ(o.slope[0], slope[0]);
      EXPECT_EQ(o.slope[1], slope[1]);
      model == 2 ? w::iwave_dphidt_dir(p, phit, vel) : w::iwave_dphidt_airy(p, phit, vel);
      EXPECT_EQ(o.phit, phit);
      for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(o.vel[c], vel[c]);
        EXPECT_EQ(o.acc[c], acc[c]);
      }
      EXPECT_EQ(w::iwave_phi(p, t, obj), model == 2 ? w::iwave_phi_dir(p) : w::iwave_phi_airy(p));
    }
  }
}

// A registered model answers through the table; its empty entries act as for a number without
// a routine, and the vector outputs are cleared before its routine runs.
namespace fake {
float last_t = -1;
bool present() { return true; }
void update(float t) { last_t = t; }
float elev(const w::Point& p, float t) { return p[0] + 10 * t; }
void vel(float (&v)[3], const w::Point& p, float) { v[0] = p[2]; }  // writes only u
float phieta(const w::Point& p, float) { return p[1]; }
}  // namespace fake

TEST(WaveDispatch, RegisteredModelsAnswerThroughTheTable) {
  w::WaveModelOps ops;
  ops.present = fake::present;
  ops.update = fake::update;
  ops.elev = fake::elev;
  ops.elev_pan = fake::elev;
  ops.vel = fake::vel;
  ops.acc = fake::vel;
  const w::Point p = {0.5f, 0.25f, -0.75f};
  // the third-order Stokes wave has no potential term: iwave_phieta stays 0.0
  w::register_wave_model(4, ops);
  const w::IWave four = object(4);
  EXPECT_TRUE(w::iwave_present(four));
  EXPECT_EQ(w::iwave_phieta(p, 1.0f, four), 0.0f);
  EXPECT_EQ(w::iwave_elev(p, 1.0f, four), 10.5f);
  ops.phieta = fake::phieta;
  w::register_wave_model(8, ops);
  const w::IWave eight = object(8);
  w::iwave_update(2.5f, eight);
  EXPECT_EQ(fake::last_t, 2.5f);
  EXPECT_EQ(w::iwave_phieta(p, 1.0f, eight), 0.25f);
  const Outputs o = ask(eight, p, 1.0f);
  EXPECT_EQ(o.eta, kMark);  // no surface routine
  EXPECT_EQ(o.phit, kMark);
  EXPECT_EQ(o.v[0], -0.75f);
  EXPECT_EQ(o.v[1], 0.0f);
  EXPECT_EQ(o.v[2], 0.0f);
  EXPECT_EQ(o.acc[0], -0.75f);
  EXPECT_EQ(o.acc[2], 0.0f);
  float eta, vel[3], acc[3];
  w::iwave_kin(p, 1.0f, eight, eta, vel, acc);
  EXPECT_EQ(eta, 10.5f);
  EXPECT_EQ(vel[0], -0.75f);
  // numbers 1 to 3 belong to this library: a registration there changes nothing
  w::register_wave_model(3, ops);
  EXPECT_NE(w::wave_model_ops(3)->elev, ops.elev);
  // a model with no routines answers as calm water
  w::register_wave_model(8, {});
  EXPECT_FALSE(w::iwave_present(eight));
  EXPECT_EQ(w::iwave_elev(p, 1.0f, eight), 0.0f);
  w::register_wave_model(4, w::wave_model_routines(4));
  w::register_wave_model(8, w::wave_model_routines(8));
}

// The operations of every model answer through the model's own routines from the start: no
// model is left to a registration that a program could forget (its runs would be calm water).
TEST(WaveDispatch, EveryModelDispatchesToItsOwnRoutines) {
  for (int m = 1; m <= 9; ++m) {
    SCOPED_TRACE(m);
    const w::WaveModelOps* o = w::wave_model_ops(m);
    const w::WaveModelOps own = w::wave_model_routines(m);
    ASSERT_NE(o, nullptr);
    EXPECT_NE(o->present, nullptr);
    EXPECT_NE(o->elev, nullptr);
    EXPECT_NE(o->vel, nullptr);
    EXPECT_NE(o->acc, nullptr);
    EXPECT_EQ(o->present, own.present);
    EXPECT_EQ(o->update, own.update);
    EXPECT_EQ(o->ramp, own.ramp);
    EXPECT_EQ(o->prelim, own.prelim);
    EXPECT_EQ(o->elev, own.elev);
    EXPECT_EQ(o->elev_pan, own.elev_pan);
    EXPECT_EQ(o->surf, own.surf);
    EXPECT_EQ(o->dphidt, own.dphidt);
    EXPECT_EQ(o->vel, own.vel);
    EXPECT_EQ(o->acc, own.acc);
    EXPECT_EQ(o->phieta, own.phieta);
    EXPECT_EQ(o->phi, own.phi);
  }
}

}  // namespace
