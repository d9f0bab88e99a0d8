#include "waves/iwave.hpp"

#include "waves/wave_airy.hpp"
#include "waves/wave_dir.hpp"
#include "waves/wave_lin.hpp"
#include "waves/wave_stokes3.hpp"
#include "waves/wave_stokes5.hpp"
#include "waves/wave_xtr.hpp"

namespace kelvo::waves {

IWave iwave;

namespace {

WaveModelOps lin_ops() {
  WaveModelOps o;
  o.present = iwave_present_lin;
  o.ramp = iwave_ramp_lin;
  o.prelim = iwave_prelim_lin;
  o.elev = [](const Point& p, float t) { return iwave_elev_lin(p[0], p[1], t); };
  o.dphidt = iwave_dphidt_lin;
  o.vel = iwave_vel_lin;
  o.acc = iwave_acc_lin;
  return o;
}

WaveModelOps dir_ops() {
  WaveModelOps o;
  o.present = iwave_present_dir;
  o.update = iwave_update_dir;
  o.ramp = iwave_ramp_dir;
  o.prelim = iwave_prelim_dir;
  o.elev = [](const Point& p, float) { return iwave_elev_dir(p[0], p[1]); };
  o.elev_pan = o.elev;
  o.surf = [](float x, float y, float& eta, float (&slope)[2], float (&vel)[3], float) {
    iwave_surf_dir(x, y, eta, slope, vel);
  };
  o.dphidt = [](const Point& p, float, float& phit, float (&vel)[3]) { iwave_dphidt_dir(p, phit, vel); };
  o.vel = [](float (&vel)[3], const Point& p, float) { iwave_vel_dir(vel, p); };
  o.acc = [](float (&acc)[3], const Point& p, float) { iwave_acc_dir(acc, p); };
  o.phi = [](const Point& p, float) { return iwave_phi_dir(p); };
  return o;
}

WaveModelOps airy_ops() {
  WaveModelOps o;
  o.present = iwave_present_airy;
  o.update = iwave_update_airy;
  o.ramp = iwave_ramp_airy;
  o.prelim = iwave_prelim_airy;
  o.elev = [](const Point& p, float) { return iwave_elev_airy(p[0], p[1]); };
  o.elev_pan = o.elev;
  o.surf = [](float x, float y, float& eta, float (&slope)[2], float (&vel)[3], float) {
    iwave_surf_airy(x, y, eta, slope, vel);
  };
  o.dphidt = [](const Point& p, float, float& phit, float (&vel)[3]) { iwave_dphidt_airy(p, phit, vel); };
  o.vel = [](float (&vel)[3], const Point& p, float) { iwave_vel_airy(p, vel); };
  o.acc = [](float (&acc)[3], const Point& p, float) { iwave_acc_airy(p, acc); };
  o.phi = [](const Point& p, float) { return iwave_phi_airy(p); };
  return o;
}

// Entries 1 to 9; models 7 to 9 stay empty until their library registers them.
WaveModelOps (&table())[10] {
  static WaveModelOps t[10] = {{}, lin_ops(), dir_ops(), airy_ops(), stokes3_ops(), stokes5_ops(), xtr_ops()};
  return t;
}

const WaveModelOps* ops_of(const IWave& w) { return wave_model_ops(w.model); }

}  // namespace

void register_wave_model(int model, const WaveModelOps& ops) {
  if (model >= 4 && model <= 9) table()[model] = ops;
}

const WaveModelOps* wave_model_ops(int model) { return model >= 1 && model <= 9 ? &table()[model] : nullptr; }

bool iwave_calm(const IWave& w) { return w.model == 0; }

bool iwave_present(const IWave& w) {
  const WaveModelOps* o = ops_of(w);
  return o && o->present ? o->present() : false;
}

void iwave_update(float t, const IWave& w) {
  const WaveModelOps* o = ops_of(w);
  if (o && o->update) o->update(t);
}

void iwave_ramp(int flag, float t, float t_ramp, const IWave& w) {
  const WaveModelOps* o = ops_of(w);
  if (o && o->ramp) o->ramp(flag, t, t_ramp);
}

int iwave_prelim(int, int, int, int, int, const IWave& w) {
  const WaveModelOps* o = ops_of(w);
  return o && o->prelim ? o->prelim() : 0;
}

float iwave_elev(const Point& p, float t, const IWave& w) {
  const WaveModelOps* o = ops_of(w);
  return o && o->elev ? o->elev(p, t) : 0.0f;
}

float iwave_elev_pan(const Point& p, float t, const IWave& w) {
  const WaveModelOps* o = ops_of(w);
  return o && o->elev_pan ? o->elev_pan(p, t) : 0.0f;
}

void iwave_surf(float x, float y, float& eta, float (&slope)[2], float (&vel)[3], float t, const IWave& w) {
  const WaveModelOps* o = ops_of(w);
  if (o && o->surf) o->surf(x, y, eta, slope, vel, t);
}

void iwave_dphidt(const Point& p, float t, float& phit, float (&vel)[3], const IWave& w) {
  const WaveModelOps* o = ops_of(w);
  if (o && o->dphidt) o->dphidt(p, t, phit, vel);
}

void iwave_vel(float (&vel)[3], const Point& p, float t, const IWave& w) {
  vel[0] = vel[1] = vel[2] = 0.0f;
  const WaveModelOps* o = ops_of(w);
  if (o && o->vel) o->vel(vel, p, t);
}

void iwave_acc(float (&acc)[3], const Point& p, float t, const IWave& w) {
  acc[0] = acc[1] = acc[2] = 0.0f;
  const WaveModelOps* o = ops_of(w);
  if (o && o->acc) o->acc(acc, p, t);
}

float iwave_phieta(const Point& p, float t, const IWave& w) {
  const WaveModelOps* o = ops_of(w);
  return o && o->phieta ? o->phieta(p, t) : 0.0f;
}

float iwave_phi(const Point& p, float t, const IWave& w) {
  const WaveModelOps* o = ops_of(w);
  return o && o->phi ? o->phi(p, t) : 0.0f;
}

void iwave_kin(const Point& p, float t, const IWave& w, float& eta, float (&vel)[3], float (&acc)[3]) {
  eta = iwave_elev(p, t, w);
  iwave_vel(vel, p, t, w);
  iwave_acc(acc, p, t, w);
}

}  // namespace kelvo::waves
