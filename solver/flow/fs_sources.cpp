// The incident wave and the propellers of the run behind the free-surface steps.
#include "solver/flow/fs_sources.hpp"

#include "solver/flow/prop_sources.hpp"
#include "waves/wave_points.hpp"
#include "waves/wave_stream.hpp"

namespace kelvo::solver {

// Answers the wave and propeller questions of the free-surface steps by passing them on to the
// wave object, the input components or the propeller routines. The constructor sets model, present
// and prop_count, which the steps test to choose the operations they call and to decide whether
// rows may be shared between threads. Apart from the scratch value of transom_value, the methods
// change no member.
IwaveFsSources::IwaveFsSources(const waves::IWave& w, const waves::lin_components& input,
                               const FsTransomInputs& transom)
    : w_(w), input_(input), transom_(transom) {
  model = w.model;
  // In calm water the wave object has nothing to offer, so a wave counts as present only if there
  // is at least one input component.
  present = waves::iwave_calm(w) ? input.n > 0 : waves::iwave_present(w);
  prop_count = solver::prop_count();
}

// An object without arrays (calm water, the input components) holds 0 for every entry.
std::array<float, 2> IwaveFsSources::stored_slope(int e) const {
  if (e > w_.grad_eta.ubound(2)) return {0, 0};
  return {w_.grad_eta(1, e), w_.grad_eta(2, e)};
}

// On a half model the steps also ask for the mirror entry q + ntot, so the upper bound is tested
// against that larger number.
std::array<float, 3> IwaveFsSources::stored_vel(int e) const {
  if (e > w_.vel.ubound(2)) return {0, 0, 0};
  return {w_.vel(1, e), w_.vel(2, e), w_.vel(3, e)};
}

float IwaveFsSources::stored_elev(int e) const { return e > w_.eta.ubound(1) ? 0.0f : w_.eta(e); }

// The slope is taken at z = 0 whatever the elevation. The kernel fills four one-element outputs,
// of which the first two are returned.
std::array<float, 2> IwaveFsSources::lin_slope(float x, float y, float t) const {
  const float p[3] = {x, y, 0.0f};
  float s[4] = {0, 0, 0, 0};
  waves::iwave_lin_surf(0, 1, p, t, input_, {&s[0], 1}, {&s[1], 1}, {&s[2], 1}, {&s[3], 1});
  return {s[0], s[1]};
}

std::array<float, 3> IwaveFsSources::lin_uvw(float x, float y, float z, float t) const {
  std::array<float, 3> u{};
  waves::iwave_lin_uvw(0, x, y, z, t, input_, u[0], u[1], u[2]);
  return u;
}

float IwaveFsSources::phieta(float x, float y, float z, float t) const {
  const waves::Point p = {x, y, z};
  return waves::iwave_phieta(p, t, w_);
}

std::array<float, 3> IwaveFsSources::vel_nonlin(float x, float y, float z, float t) const {
  const waves::Point p = {x, y, z};
  float v[3];
  waves::iwave_vel(v, p, t, w_);
  return {v[0], v[1], v[2]};
}

std::array<float, 3> IwaveFsSources::acc_stream(float x, float y, float z, float t) const {
  const waves::Point p = {x, y, z};
  float a[3];
  waves::iwave_acc(a, p, t, w_);
  return {a[0], a[1], a[2]};
}

namespace {
// Both signs of the model number count, as they do where the steps test for this wave.
bool stream_function_wave(const waves::IWave& w) { return w.model == 7 || w.model == -7; }
}  // namespace

// The stream routines receive only the point and the time, not the wave object, so the model has
// to be tested here before the call.
std::array<float, 3> IwaveFsSources::dvel_stream(float x, float y, float z, float t) const {
  if (!stream_function_wave(w_)) return {0, 0, 0};
  const waves::Point p = {x, y, z};
  float d[3];
  waves::iwave_dvel_stream(d, p, t);
  return {d[0], d[1], d[2]};
}

float IwaveFsSources::phixx_stream(float x, float y, float z, float t) const {
  if (!stream_function_wave(w_)) return 0.0f;
  const waves::Point p = {x, y, z};
  return waves::iwave_phixx_stream(p, t);
}

// The result passes through the shared member out_, so two threads must not call this on one
// object; sweep_rows keeps to that by taking the transom rows on the caller. The sdis, x0tvg,
// y0tvg, EUL and motion_dis pointers are dereferenced unchecked and must be set.
float IwaveFsSources::transom_value(int q, bool anti, float t, const FsStepArrays& arr) const {
  const FsTransomInputs& m = transom_;
  FArray<float, 1>& out = out_;
  const bool half = m.isym != 0;
  // The mode count near the end is nmot_sym or nmot_asym on a half model and 0 on a full one.
  const waves::KinfscPoint p{arr.nmot,
                             q,
                             1,
                             m.isym,
                             m.imotion,
                             m.MODE,
                             t,
                             input_,
                             arr.transom_x,
                             arr.transom_y,
                             arr.transom_z,
                             *m.sdis,
                             out,
                             w_,
                             *m.x0tvg,
                             *m.y0tvg,
                             5,
                             *m.EUL,
                             m.ILIN,
                             *m.motion_dis,
                             half ? (anti ? arr.nmot_asym : arr.nmot_sym) : 0,
                             anti ? arr.mode_asym_index : arr.mode_sym_index};
  if (anti)
    waves::kinfsc_point_elev_anti(p);
  else
    waves::kinfsc_point_elev(p);
  return out(1);
}

float IwaveFsSources::prop_w(const std::array<float, 3>& p, float t, bool anti) const {
  return anti ? prop_w_asym(p, t) : prop_w_sym(p, t);
}

// The dynamic step passes as u the frame velocity less the base flow, with zero vertical part. The
// propeller routines take u before t.
float IwaveFsSources::prop_dphidt(const std::array<float, 3>& p, float t, const std::array<float, 3>& u,
                                  bool anti) const {
  return anti ? prop_dphidt_asym(p, u, t) : prop_dphidt_sym(p, u, t);
}

}  // namespace kelvo::solver
