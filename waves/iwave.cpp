/*
 * Routes each incident-wave operation to the routine of the model whose number the wave object
 * carries. At compile time, adapters bring the models' differing argument orders to one signature
 * per operation, and the rows built from them form a constant table and a changeable copy. An
 * operation looks up its row in the copy, tests both the row and the entry, then calls through or
 * falls back to its calm-water result. Only the model number is read from the object and the
 * routines receive no object, so two objects with the same number share one wave.
 */
#include "waves/iwave.hpp"

#include <cstddef>
#include <type_traits>

#include "waves/hosm_wave.hpp"
#include "waves/swd_wave.hpp"
#include "waves/wave_airy.hpp"
#include "waves/wave_dir.hpp"
#include "waves/wave_lin.hpp"
#include "waves/wave_stokes3.hpp"
#include "waves/wave_stokes5.hpp"
#include "waves/wave_stream.hpp"
#include "waves/wave_xtr.hpp"

namespace kelvo::waves {

IWave iwave;

namespace {

// The routines of the models take the arguments they use in the order their model has them;
// these adapters give each the signature of its operation (an absent routine stays nullptr).
template <auto F>
float elev_of(const Point& p, float t) {
  // The branch is chosen when the template is instantiated and the others are discarded, so a
  // routine needs to fit only one form. A routine on (x, y, t) fails the first test because an
  // array does not convert to float; one on (x, y) reaches the last branch and t is dropped.
  if constexpr (std::is_invocable_v<decltype(F), const Point&, float>)
    return F(p, t);
  else if constexpr (std::is_invocable_v<decltype(F), float, float, float>)
    return F(p[0], p[1], t);
  else
    return F(p[0], p[1]);
}

template <auto F>
void surf_of(float x, float y, float& eta, float (&slope)[2], float (&vel)[3], float t) {
  if constexpr (std::is_invocable_v<decltype(F), float, float, float&, float (&)[2], float (&)[3], float>)
    F(x, y, eta, slope, vel, t);
  else
    F(x, y, eta, slope, vel);
}

template <auto F>
void dphidt_of(const Point& p, float t, float& phit, float (&vel)[3]) {
  // The two orders with a time cannot be confused: the tests offer t as a plain float, which does
  // not bind to the float& of phit, so a (p, phit, vel, t) routine fails the first test and
  // matches the second.
  if constexpr (std::is_invocable_v<decltype(F), const Point&, float, float&, float (&)[3]>)
    F(p, t, phit, vel);
  else if constexpr (std::is_invocable_v<decltype(F), const Point&, float&, float (&)[3], float>)
    F(p, phit, vel, t);
  else
    F(p, phit, vel);
}

// velocity and acceleration: (vector, p, t), (vector, p) or (p, vector)
template <auto F>
void vector_of(float (&v)[3], const Point& p, float t) {
  // Constness tells the orders apart. The const point p cannot bind to the writable vector
  // parameter, so a (p, v) routine fails both tests and is called in the last branch.
  if constexpr (std::is_invocable_v<decltype(F), float (&)[3], const Point&, float>)
    F(v, p, t);
  else if constexpr (std::is_invocable_v<decltype(F), float (&)[3], const Point&>)
    F(v, p);
  else
    F(p, v);
}

template <auto F>
float phi_of(const Point& p, float t) {
  if constexpr (std::is_invocable_v<decltype(F), const Point&, float>)
    return F(p, t);
  else
    return F(p);
}

// F itself, or nullptr for an absent routine.
template <auto F>
constexpr auto as_is() {
  if constexpr (std::is_null_pointer_v<decltype(F)>)
    return nullptr;
  else
    return F;
}

// Builds one row from the routines of a model. Entries passed through as_is must already have the
// exact signature of their operation, or the assignment does not compile; the others go through an
// adapter.
template <auto present, auto update, auto ramp, auto prelim, auto elev, auto elev_pan, auto surf, auto dphidt,
          auto vel, auto acc, auto phieta, auto phi>
WaveModelOps routines() {
  WaveModelOps o;
  o.present = as_is<present>();
  o.update = as_is<update>();
  o.ramp = as_is<ramp>();
  o.prelim = as_is<prelim>();
  // The test keeps the adapter from being instantiated with nullptr, whose fallback branch would
  // call a null pointer constant and not compile. A skipped entry keeps the nullptr default of
  // WaveModelOps.
  if constexpr (!std::is_null_pointer_v<decltype(elev)>) o.elev = elev_of<elev>;
  if constexpr (!std::is_null_pointer_v<decltype(elev_pan)>) o.elev_pan = elev_of<elev_pan>;
  if constexpr (!std::is_null_pointer_v<decltype(surf)>) o.surf = surf_of<surf>;
  if constexpr (!std::is_null_pointer_v<decltype(dphidt)>) o.dphidt = dphidt_of<dphidt>;
  if constexpr (!std::is_null_pointer_v<decltype(vel)>) o.vel = vector_of<vel>;
  if constexpr (!std::is_null_pointer_v<decltype(acc)>) o.acc = vector_of<acc>;
  o.phieta = as_is<phieta>();
  if constexpr (!std::is_null_pointer_v<decltype(phi)>) o.phi = phi_of<phi>;
  return o;
}

// Its type, not its value, marks an absent routine: the is_null_pointer tests above look at
// decltype.
constexpr std::nullptr_t none = nullptr;

// The routines of models 1 to 9, one row each, in the order of WaveModelOps:
//   present, update, ramp, prelim, elev, elev_pan, surf, dphidt, vel, acc, phieta, phi.
// Model 1 has no panel sampler (its elev_pan gives 0.0); model 7 has no potential.
const WaveModelOps (&model_routines())[10] {
  // Row 0 is empty so that the model number is the index. The table is built on the first call and
  // is const, which keeps the models' own routines available after a replacement.
  static const WaveModelOps t[10] = {
      {},
      routines<iwave_present_lin, none, iwave_ramp_lin, iwave_prelim_lin, iwave_elev_lin, none, none,
               iwave_dphidt_lin, iwave_vel_lin, iwave_acc_lin, none, none>(),
      routines<iwave_present_dir, iwave_update_dir, iwave_ramp_dir, iwave_prelim_dir, iwave_elev_dir, iwave_elev_dir,
               iwave_surf_dir, iwave_dphidt_dir, iwave_vel_dir, iwave_acc_dir, none, iwave_phi_dir>(),
      routines<iwave_present_airy, iwave_update_airy, iwave_ramp_airy, iwave_prelim_airy, iwave_elev_airy,
               iwave_elev_airy, iwave_surf_airy, iwave_dphidt_airy, iwave_vel_airy, iwave_acc_airy, none,
               iwave_phi_airy>(),
      routines<iwave_present_stokes3, none, iwave_ramp_stokes3, iwave_prelim_stokes3, iwave_elev_stokes3,
               iwave_elev_stokes3, iwave_surf_stokes3, iwave_dphidt_stokes3, iwave_vel_stokes3, iwave_acc_stokes3,
               none, iwave_phi_stokes3>(),
      routines<iwave_present_stokes5, none, iwave_ramp_stokes5, iwave_prelim_stokes5, iwave_elev_stokes5,
               iwave_elev_stokes5, iwave_surf_stokes5, iwave_dphidt_stokes5, iwave_vel_stokes5, iwave_acc_stokes5,
               iwave_phieta_stokes5, iwave_phi_stokes5>(),
      routines<iwave_present_xtr, iwave_update_xtr, iwave_ramp_xtr, iwave_prelim_xtr, iwave_elev_xtr, iwave_elev_xtr,
               iwave_surf_xtr, iwave_dphidt_xtr, iwave_vel_xtr, iwave_acc_xtr, iwave_phieta_xtr, iwave_phi_xtr>(),
      routines<iwave_present_stream, none, iwave_ramp_stream, iwave_prelim_stream, iwave_elev_stream,
               iwave_elev_stream, iwave_surf_stream, iwave_dphidt_stream, iwave_vel_stream, iwave_acc_stream,
               iwave_phieta_stream, iwave_phi_stream>(),
      routines<iwave_present_hosm, iwave_update_hosm, iwave_ramp_hosm, iwave_prelim_hosm, iwave_elev_hosm,
               iwave_elev_hosm, iwave_surf_hosm, iwave_dphidt_hosm, iwave_vel_hosm, iwave_acc_hosm,
               iwave_phieta_hosm, iwave_phi_hosm>(),
      routines<iwave_present_swd, iwave_update_swd, iwave_ramp_swd, iwave_prelim_swd, iwave_elev_swd, iwave_elev_swd,
               iwave_surf_swd, iwave_dphidt_swd, iwave_vel_swd, iwave_acc_swd, iwave_phieta_swd, iwave_phi_swd>(),
  };
  return t;
}

// The dispatch table: every model's own routines, unless a test put a stand-in in their place.
WaveModelOps (&table())[10] {
  // A separate copy of the rows, so that register_wave_model can overwrite one while
  // model_routines() stays as built.
  static WaveModelOps t[10] = {{},
                               model_routines()[1],
                               model_routines()[2],
                               model_routines()[3],
                               model_routines()[4],
                               model_routines()[5],
                               model_routines()[6],
                               model_routines()[7],
                               model_routines()[8],
                               model_routines()[9]};
  return t;
}

// Gives nullptr for calm water and for numbers outside 1 to 9, hence the test of o before its
// entry in each operation below.
const WaveModelOps* ops_of(const IWave& w) { return wave_model_ops(w.model); }

}  // namespace

void register_wave_model(int model, const WaveModelOps& ops) {
  if (model >= 4 && model <= 9) table()[model] = ops;
}

// The pointer leads into the changeable table, so a later register_wave_model for the same number
// shows through it.
const WaveModelOps* wave_model_ops(int model) { return model >= 1 && model <= 9 ? &table()[model] : nullptr; }

WaveModelOps wave_model_routines(int model) {
  return model >= 1 && model <= 9 ? model_routines()[model] : WaveModelOps{};
}

// True for number 0 alone. A number such as -3 is not calm here, although it has no row and the
// operations treat it like calm water.
bool iwave_calm(const IWave& w) { return w.model == 0; }

bool iwave_present(const IWave& w) {
  const WaveModelOps* o = ops_of(w);
  return o && o->present ? o->present() : false;
}

// Both samplers call this and then iwave_ramp before they evaluate a model other than 1; the
// evaluating operations below do neither themselves.
void iwave_update(float t, const IWave& w) {
  const WaveModelOps* o = ops_of(w);
  if (o && o->update) o->update(t);
}

void iwave_ramp(int flag, float t, float t_ramp, const IWave& w) {
  const WaveModelOps* o = ops_of(w);
  if (o && o->ramp) o->ramp(flag, t, t_ramp);
}

// The five integers are accepted but not used; the result is the routine's own, or 0 without one.
int iwave_prelim(int, int, int, int, int, const IWave& w) {
  const WaveModelOps* o = ops_of(w);
  return o && o->prelim ? o->prelim() : 0;
}

float iwave_elev(const Point& p, float t, const IWave& w) {
  const WaveModelOps* o = ops_of(w);
  return o && o->elev ? o->elev(p, t) : 0.0f;
}

// Model 1 gives 0.0 here even though iwave_elev has a routine for it, which is why the panel
// sampler calls iwave_elev_lin directly for that model.
float iwave_elev_pan(const Point& p, float t, const IWave& w) {
  const WaveModelOps* o = ops_of(w);
  return o && o->elev_pan ? o->elev_pan(p, t) : 0.0f;
}

// Model 1 has no routine here either, so eta, slope and vel then keep what the caller put in them.
void iwave_surf(float x, float y, float& eta, float (&slope)[2], float (&vel)[3], float t, const IWave& w) {
  const WaveModelOps* o = ops_of(w);
  if (o && o->surf) o->surf(x, y, eta, slope, vel, t);
}

void iwave_dphidt(const Point& p, float t, float& phit, float (&vel)[3], const IWave& w) {
  const WaveModelOps* o = ops_of(w);
  if (o && o->dphidt) o->dphidt(p, t, phit, vel);
}

// Cleared before the lookup so that the result is defined when no routine is called.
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

// Models 1 to 4 have no entry of their own for this and give 0.0.
float iwave_phieta(const Point& p, float t, const IWave& w) {
  const WaveModelOps* o = ops_of(w);
  return o && o->phieta ? o->phieta(p, t) : 0.0f;
}

float iwave_phi(const Point& p, float t, const IWave& w) {
  const WaveModelOps* o = ops_of(w);
  return o && o->phi ? o->phi(p, t) : 0.0f;
}

// Three separate lookups at the same point and time. The model must already be updated and ramped
// for t, as nothing here does so.
void iwave_kin(const Point& p, float t, const IWave& w, float& eta, float (&vel)[3], float (&acc)[3]) {
  eta = iwave_elev(p, t, w);
  iwave_vel(vel, p, t, w);
  iwave_acc(acc, p, t, w);
}

}  // namespace kelvo::waves
