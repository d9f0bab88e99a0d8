// Rigid-body inertia, gravity and point loads.
#include "stru/rigid_body_loads.hpp"

#include <cmath>
#include <complex>
#include <vector>

#include "interface_files/element_geometry.hpp"
#include "interface_files/geometry_access.hpp"
#include "stru/hydro_results.hpp"
#include "stru/ktf_record.hpp"
#include "stru/stru_input.hpp"
#include "stru/td_results.hpp"
#include "waves/dispersion.hpp"

namespace kelvo::stru {

namespace ifl = kelvo::interface_files;

namespace {

using V3 = std::array<float, 3>;
constexpr float kShortWave = 1.0e-5F;

V3 cross(const V3& a, const V3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
V3 add(const V3& a, const V3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
// T is stored by columns, so row i is T[i], T[i + 3], T[i + 6]. With T[1] = 1 and T[0] = T[2] = 0
// the vector {1, 0, 0} becomes {0, 1, 0}.
V3 turn(const std::array<float, 9>& T, const V3& v) {
  V3 o{};
  for (int i = 0; i < 3; ++i) o[i] = T[i] * v[0] + T[i + 3] * v[1] + T[i + 6] * v[2];
  return o;
}

// count is taken before the zero padding to a multiple of four, so the writer gets both the real
// length and a full last group: 14 values give count 14 and a vector of 16. status changes on a
// failed write alone, so a later good record does not hide an earlier failure, and the callers
// keep writing after one.
void put(LoadFile& f, const char* name, std::vector<float> w, int& status) {
  const int count = static_cast<int>(w.size());
  w.resize(((w.size() + 3) / 4) * 4, 0.0F);
  int st = 0;
  PUT_KTF_RECORD(f.unit, f.formatted, name, w, count, f.lines, st);
  if (st != 0) status = st;
}

// r = t - M: the arm from the motion reference point to the panel-axes origin.
V3 arm() {
  const HydroResults& h = hydro_results;
  return {h.t[0] - h.ref_point[0], h.t[1] - h.ref_point[1], h.t[2] - h.ref_point[2]};
}

// q_ref = T (t - O): the panel-axes origin in the superelement's axes.
V3 reference_point(const OccurrenceFrame& o) {
  const HydroResults& h = hydro_results;
  // The origin is subtracted before the turn because T rotates but does not shift.
  return turn(o.T, {h.t[0] - o.origin[0], h.t[1] - o.origin[1], h.t[2] - o.origin[2]});
}

// Component c of column j, 0 for a column the results do not hold (no motion file).
float at(const FArray<float, 2>& a, int c, int j) { return !a.empty() && j <= a.ubound(2) ? a(c, j) : 0.0F; }

}  // namespace

// Linear search; the first match wins. Callers must test for 0 before they index with the result,
// since the sets count from 1.
int result_set(int ih, int iw) {
  const HydroResults& h = hydro_results;
  for (int s = 1; s <= h.nsets; ++s)
    if (h.set_heading(s) == ih && h.set_freq(s) == iw) return s;
  return 0;
}

// The heading enters std::cos, so it is in radians. With omega = 1, g = 9.81, L = 100, froude =
// 0.1 and deep water, k is 0.102 and U is 3.13: heading 0 gives 1.32, heading pi gives 0.68. Zero
// froude returns omega itself.
float encounter_omega(int ih, int iw, float froude) {
  const HydroResults& h = hydro_results;
  const float omega = h.omega(iw);
  float k = 0.0F;
  // A negative depth stands for deep water; zero and above go to the dispersion relation.
  if (h.depth < 0.0F) {
    k = omega * omega / h.g;
  } else {
    int it = 0;
    waves::get_wavenumber(omega, k, h.g, h.depth, 1.0e-6F, it);
  }
  return omega + k * froude * std::sqrt(h.g * h.L) * std::cos(h.heading(ih));
}

OccurrenceFrame occurrence_frame(int ise, int occ) {
  // GEOCUR comes first: the two calls below read the transformation of whatever superelement is
  // current in the shared geometry model.
  ifl::GEOCUR(ise, occ);
  const ifl::GeometryModel& g = ifl::geometry_model;
  OccurrenceFrame o;
  ifl::GEOTRA(g.t, g.current, o.T);
  ifl::GEO_ORIGIN(g.t, o.origin);
  const auto& T = o.T;
  // The determinant tells a rotation (+1) from a mirror image (-1). A mirror in y, T = diag(1, -1,
  // 1), gives 1 * (-1 * 1 - 0) = -1 and sets reflected.
  const float det = T[0] * (T[4] * T[8] - T[7] * T[5]) - T[3] * (T[1] * T[8] - T[7] * T[2]) +
                    T[6] * (T[1] * T[5] - T[4] * T[2]);
  o.reflected = det < 0.0F;
  return o;
}

// c.file must be set by the caller, as its default is null and the records go through it.
// Accelerations are formed in global axes, moved from the motion reference point to the panel-axes
// origin, and then turned into the axes of the occurrence.
void RIGID_BODY_LOADS_FD(const RigidBodyCall& c, int& status) {
  const HydroResults& h = hydro_results;
  const StruParameters& p = stru_parameters;
  status = 0;
  const V3 r = arm();
  const V3 gvec = {-h.g * h.ez[0], -h.g * h.ez[1], -h.g * h.ez[2]};
  const bool split = p.NON_COMPLEX != 0;
  for (int occ = 1; occ <= c.nocc; ++occ) {
    const OccurrenceFrame o = occurrence_frame(c.ise, occ);
    const V3 q = reference_point(o);
    int item = 0;
    for (int ih = 1; ih <= h.nheading; ++ih) {
      const float beta = h.heading(ih);
      for (int iw = 1; iw <= h.nfreq; ++iw) {
        // The negated test also drops a wavelength that is NaN. item counts the kept wavelengths
        // alone, so load cases stay without gaps while iw remains the index into the results.
        if (!(h.wave_length(iw) > kShortWave)) continue;
        ++item;
        const float omega = h.omega(iw);
        const float we = encounter_omega(ih, iw, c.froude);
        // With s = 0 the motions and point forces below are taken as zero, and the records are
        // still written, so the load-case numbering does not shift.
        const int s = result_set(ih, iw);
        // accelerations -we^2 times the motion amplitudes, real and imaginary parts
        std::array<V3, 2> aM{}, alpha{}, theta{};
        for (int part = 0; part < 2; ++part)
          for (int i = 0; i < 3; ++i) {
            const std::complex<float> t = s > 0 ? h.motion(i + 1, s) : 0.0F;
            const std::complex<float> w = s > 0 ? h.motion(i + 4, s) : 0.0F;
            // Displacement varies harmonically at the encounter frequency, so two time derivatives
            // give the factor -we^2. Using omega here would be wrong for a moving vessel.
            aM[part][i] = -we * we * (part == 0 ? t.real() : t.imag());
            alpha[part][i] = -we * we * (part == 0 ? w.real() : w.imag());
            theta[part][i] = part == 0 ? w.real() : w.imag();
          }
        std::array<V3, 2> a{}, al{};
        for (int part = 0; part < 2; ++part) {
          // A rigid body's acceleration at the panel-axes origin is that of the reference point
          // plus alpha x r. The sum is made before the turn because both terms are in global axes.
          a[part] = turn(o.T, add(aM[part], cross(alpha[part], r)));
          al[part] = turn(o.T, alpha[part]);
          // Angular acceleration is an axial vector: under a mirror image it takes the opposite
          // sign to what T alone gives.
          if (o.reflected)
            for (float& x : al[part]) x = -x;
          // Small rotations tilt gravity in the body's axes, and this first-order term joins the
          // acceleration instead of a BGRAV record. With theta = {0, 0.1, 0} and gvec = {0, 0,
          // -9.8} it adds {-0.98, 0, 0}.
          if (c.gravity) a[part] = add(a[part], turn(o.T, cross(theta[part], gvec)));
        }
        // Occurrences run fastest, then items. With nocc = 2, sd = 1, item = 3 and occ = 2, m is 2
        // + 2 * 2 = 6; for lc0 = 1 that is load case 6, or cases 11 and 12 when real and imaginary
        // parts are split.
        const int m = occ + (c.sd + item - 2) * c.nocc;
        const V3 qv = q;
        if (!split) {
          const float lc = static_cast<float>(c.lc0 + m - 1);
          std::vector<float> w = {lc, 0, 1, 0, qv[0], qv[1], qv[2], 0};
          for (int part = 0; part < 2; ++part) {
            w.insert(w.end(), a[part].begin(), a[part].end());
            w.insert(w.end(), al[part].begin(), al[part].end());
          }
          put(*c.file, "BRIGAC", w, status);
          for (int pt = 1; pt <= std::min(p.NPOINT, h.npoint); ++pt) {
            std::vector<float> n = {lc, 0, 1, 0, static_cast<float>(p.NODEN(pt)), 3};
            for (int i = 1; i <= 3; ++i) {
              const std::complex<float> f = s > 0 ? h.point_force(i, s, pt) : 0.0F;
              n.push_back(f.real());
              n.push_back(f.imag());
            }
            put(*c.file, "BNLOAD", n, status);
          }
          // The record names the item and not a load case, so one per item is enough for all
          // occurrences.
          if (occ == 1) {
            put(*c.file, "WDRESREF",
                {16, static_cast<float>(item), 1, 4, 1, static_cast<float>(ih), beta, 2, static_cast<float>(iw), omega,
                 3, 0, 0, 4, static_cast<float>(iw), we},
                status);
          }
        } else {
          for (int part = 0; part < 2; ++part) {
            const float lc = static_cast<float>(c.lc0 + 2 * m - 2 + part);
            std::vector<float> w = {lc, 0, 0, 0, qv[0], qv[1], qv[2], 0};
            w.insert(w.end(), a[part].begin(), a[part].end());
            w.insert(w.end(), al[part].begin(), al[part].end());
            w.push_back(0);
            w.push_back(0);
            put(*c.file, "BRIGAC", w, status);
            for (int pt = 1; pt <= std::min(p.NPOINT, h.npoint); ++pt) {
              std::vector<float> n = {lc, 0, 1, 0, static_cast<float>(p.NODEN(pt)), 3};
              for (int i = 1; i <= 3; ++i) {
                const std::complex<float> f = s > 0 ? h.point_force(i, s, pt) : 0.0F;
                n.push_back(part == 0 ? f.real() : f.imag());
              }
              n.insert(n.end(), {0, 0, 0});
              put(*c.file, "BNLOAD", n, status);
            }
          }
        }
      }
    }
  }
}

void RIGID_BODY_LOADS_TD(const RigidBodyCall& c, int& status) {
  const TdStore& s = td_store;
  const StruParameters& p = stru_parameters;
  status = 0;
  const V3 r = arm();
  for (int occ = 1; occ <= c.nocc; ++occ) {
    const OccurrenceFrame o = occurrence_frame(c.ise, occ);
    const V3 q = reference_point(o);
    for (int j = 1; j <= s.NSETS; ++j) {
      const FArray<float, 2>& acc = s.TD_ACCELERATION;
      const V3 aM = {at(acc, 1, j), at(acc, 2, j), at(acc, 3, j)};
      const V3 alpha = {at(acc, 4, j), at(acc, 5, j), at(acc, 6, j)};
      const V3 w = {at(s.TD_VELOCITY, 4, j), at(s.TD_VELOCITY, 5, j), at(s.TD_VELOCITY, 6, j)};
      V3 a = add(aM, cross(alpha, r));
      // The centripetal term is quadratic in the angular velocity and is dropped for linear
      // snapshots. With w = {0, 0, 0.5} and r = {10, 0, 0} it is {-2.5, 0, 0}, pointing back to
      // the reference point.
      if (!p.LIN_SNAP) a = add(a, cross(w, cross(w, r)));
      a = turn(o.T, a);
      V3 al = turn(o.T, alpha);
      if (o.reflected)
        for (float& x : al) x = -x;
      // Same numbering as in the frequency domain, with the instant j in place of item.
      const float lc = static_cast<float>(c.lc0 + occ - 1 + (j + c.sd - 2) * c.nocc);
      put(*c.file, "BRIGAC", {lc, 0, 0, 0, q[0], q[1], q[2], 0, a[0], a[1], a[2], al[0], al[1], al[2]}, status);
      if (c.gravity) {
        const V3 gv = turn(o.T, {at(s.TD_GRAVITY, 1, j), at(s.TD_GRAVITY, 2, j), at(s.TD_GRAVITY, 3, j)});
        put(*c.file, "BGRAV", {lc, 0, 0, 1, gv[0], gv[1], gv[2]}, status);
      }
      // Both limits are needed: NPOINT bounds the nodes given, NPT the forces held by the results.
      for (int pt = 1; pt <= std::min(p.NPOINT, s.NPT); ++pt) {
        put(*c.file, "BNLOAD",
            {lc, 0, 0, 0, static_cast<float>(p.NODEN(pt)), 3, s.TD_POINT_FORCE(1, j, pt), s.TD_POINT_FORCE(2, j, pt),
             s.TD_POINT_FORCE(3, j, pt)},
            status);
      }
      if (occ == 1) put(*c.file, "WDRESREF", {7, static_cast<float>(j), 1, 1, 3, static_cast<float>(j), s.TD_TIME(j)}, status);
    }
  }
}

}  // namespace kelvo::stru
