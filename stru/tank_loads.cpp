// Tank pressure loads.
#include "stru/tank_loads.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <string>

#include "database/records.hpp"
#include "interface_files/geometry_access.hpp"
#include "platform/fio.hpp"
#include "stru/hydro_results.hpp"
#include "stru/loaded_faces.hpp"
#include "stru/rigid_body_loads.hpp"
#include "stru/stru_input.hpp"
#include "stru/td_results.hpp"

namespace kelvo::stru {

namespace ifl = kelvo::interface_files;

namespace {

// Turns the model's tank load cases into pressure records on the loaded element faces.
// TANK_DEFINITION collects the tank numbers and a bounding box per tank; the two
// TANK_ACCELERATIONS routines call it first and then fill the tables of apparent acceleration over
// g, per instant or per heading and wavelength. TANK_LOADS_FD and TANK_LOADS_TD read these tables
// for one element at a time, so the matching acceleration routine must have filled the same
// TankSet before. The geometry access keeps a current superelement, occurrence and load case that
// the record reads depend on, which makes the order of the GEOSEL, GEOCUR and GEOLLC calls matter.
Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec3 add(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// An empty table or a column past its end reads as zero, so a motion series that is absent or
// shorter than the set count adds nothing.
float at(const FArray<float, 2>& a, int c, int j) { return !a.empty() && j <= a.ubound(2) ? a(c, j) : 0.0F; }

// The user's point k for tank number `tank` from the lists (users(1:n), points(:, 1:n)).
bool user_point(int tank, int n, const FArray<int, 1>& users, const FArray<float, 2>& points, Vec3& p) {
  // The first entry for the tank wins. Without one p keeps its value, which lets callers pass a
  // default point and ignore the result.
  for (int k = 1; k <= n; ++k) {
    if (users(k) != tank) continue;
    p = {points(1, k), points(2, k), points(3, k)};
    return true;
  }
  return false;
}

}  // namespace

std::vector<std::vector<float>> read_surface_loads(int order) {
  std::vector<std::vector<float>> out;
  int ierr = 0;
  database::DB_REWIND_GROUP("BEUSLO", order, ierr);
  if (ierr < 0) return out;
  std::vector<float> r(ifl::GELMNT1_WORDS, 0.0F);
  for (;;) {
    std::string name = "BEUSLO  ";
    int nw = 0;
    database::GREC73(name, nw, r, static_cast<int>(r.size()), ierr);
    if (ierr != 0 && ierr != database::REC_CHAIN_MORE && ierr != database::REC_CHAIN_LAST) break;
    // Records shorter than six words are dropped, so callers may index the leading words without a
    // check of their own.
    if (nw >= 6) out.emplace_back(r.begin(), r.begin() + nw);
  }
  // Puts the walk order back to 1, since later sequential reads rely on that default.
  if (order != 1) database::DB_REWIND_GROUP("BEUSLO", 1, ierr);
  return out;
}

ifl::ElementRecordReads model_record_reads() {
  ifl::ElementRecordReads reads;
  // The load case is fixed when the reads are built; after a GEOLLC "PUT" they must be built anew.
  int lc = 1;
  ifl::GEOLLC("GET", lc);
  reads.load_case = lc;
  reads.element_record = [](int element, std::span<float> buffer) {
    int nw = 0, ierr = 0;
    const int ref[1] = {element};
    database::GRES73("GELMNT1", nw, ref, 1, buffer, static_cast<int>(buffer.size()), ierr);
    return ierr;
  };
  // the first record of (load case, element) by its references, the rest of its chain in turn
  reads.surface_load = [](int load_case, int element, bool first, std::span<float> buffer) {
    // Cleared so that a short record leaves zeros behind it and not words of the previous element.
    std::fill(buffer.begin(), buffer.end(), 0.0F);
    int nw = 0, ierr = 0;
    if (first) {
      const int ref[2] = {load_case, element};
      database::GRES73("BEUSLO", nw, ref, 2, buffer, static_cast<int>(buffer.size()), ierr);
    } else {
      std::string name = "BEUSLO  ";
      database::GREC73(name, nw, buffer, static_cast<int>(buffer.size()), ierr);
    }
    return ierr;
  };
  return reads;
}

// ELEMENT_PRESSURE_LOAD leaves side at 0 when the element has no such load, which ends the work
// before nodes are fetched. ext is set only past that point, and faces are valid only on a true
// return.
bool element_faces(const ifl::ElementRecordReads& reads, int iel, int& ext, LoadedFaces& faces) {
  int side = 0;
  ifl::ELEMENT_PRESSURE_LOAD(reads, iel, side);
  if (side == 0) return false;
  std::vector<int> nodes(kMaxFaceNodes + 7, 0);
  int etype = 0, nn = 0;
  ifl::GEOELE(iel, ext, etype, nn, nodes);
  LOACON(etype, std::span<const int>(nodes.data(), static_cast<std::size_t>(std::max(nn, 0))), side, faces);
  return faces.status == 0;
}

void TANK_DEFINITION(int nse, const PanelFrame& frame, TankSet& t, int& status) {
  t = {};
  status = 0;
  // pass 1: the tank list
  for (int ise = 1; ise <= nse; ++ise) {
    int type = 0, nocc = 0, nelem = 0, nnode = 0, nload = 0;
    ifl::GEOSEL(ise, type, nocc, nelem, nnode, nload);
    for (int occ = 1; occ <= nocc; ++occ) {
      ifl::GEOCUR(ise, occ);
      for (const std::vector<float>& r : read_surface_loads(2)) {
        // Word 0 is the length, so the load case is word 1 and the load type word 2; both are
        // stored as floats and rounded.
        const int lc = static_cast<int>(std::lround(r[1])), kind = static_cast<int>(std::lround(r[2]));
        if (kind != 3 || lc <= 1 || std::find(t.tanks.begin(), t.tanks.end(), lc) != t.tanks.end()) continue;
        // Tested before the push: the 100th tank is still accepted and the 101st distinct one ends
        // the routine.
        if (static_cast<int>(t.tanks.size()) == TANK_CAPACITY) {
          fio::Writer w(STRU_LISTING_UNIT, "(A,I4,A)");
          w << " ERROR: The structural model has more than" << TANK_CAPACITY << " tank load cases";
          (void)w.finish();
          status = TANK_TOO_MANY;
          return;
        }
        t.tanks.push_back(lc);
      }
    }
  }
  if (t.tanks.empty()) {
    status = TANK_NONE;
    return;
  }
  // pass 2: the boxes, in panel axes
  const float big = std::numeric_limits<float>::max();
  for (int tank : t.tanks) {
    int lc = tank;
    ifl::GEOLLC("PUT", lc);
    // Starts inverted, so the first node met sets both limits on each axis.
    Vec3 lo{big, big, big}, hi{-big, -big, -big};
    for (int ise = 1; ise <= nse; ++ise) {
      int type = 0, nocc = 0, nelem = 0, nnode = 0, nload = 0;
      ifl::GEOSEL(ise, type, nocc, nelem, nnode, nload);
      for (int occ = 1; occ <= nocc; ++occ) {
        ifl::GEOCUR(ise, occ);
        const ifl::ElementRecordReads reads = model_record_reads();
        for (int iel = 1; iel <= nelem; ++iel) {
          int ext = 0;
          LoadedFaces faces;
          if (!element_faces(reads, iel, ext, faces)) continue;
          for (int k = 0; k < faces.nf; ++k) {
            const std::size_t i = static_cast<std::size_t>(k);
            for (int c : {faces.c1[i], faces.c2[i], faces.c3[i], faces.c4[i]}) {
              // A zero corner number marks an unused slot of the face and has no node to look up.
              if (c == 0) continue;
              std::array<float, 3> xyz{};
              ifl::GEONOD(c, ext, std::span<float, 3>(xyz));
              const Vec3 q = frame.to_panel(xyz);
              for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], q[a]);
                hi[a] = std::max(hi[a], q[a]);
              }
            }
          }
        }
      }
    }
    std::array<Vec3, 8> box{};
    for (int c = 0; c < 8; ++c) {
      // Corners 0 to 3 go round the lower z face as (lo,lo), (hi,lo), (hi,hi), (lo,hi), and 4 to 7
      // repeat this at the upper z. Corner 6 gives 6 % 4 = 2, so x, y and z are all high.
      const bool x = c % 4 == 1 || c % 4 == 2, y = c % 4 >= 2, z = c >= 4;
      box[c] = frame.to_model({x ? hi[0] : lo[0], y ? hi[1] : lo[1], z ? hi[2] : lo[2]});
    }
    t.box.push_back(box);
    t.acc_point.push_back(frame.to_model({(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2}));
    // Default zero-pressure point: the middle of the top of the box, where the acceleration point
    // above is its centre.
    t.zero_point.push_back(frame.to_model({(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, hi[2]}));
  }
  // The loop left the last tank as current load case; callers get load case 1 back.
  int one = 1;
  ifl::GEOLLC("PUT", one);
}

Vec3 POINT_ACCELERATION_TD(bool lin_snap, const Vec3& d, int j) {
  const TdStore& s = td_store;
  const FArray<float, 2>& acc = s.TD_ACCELERATION;
  const FArray<float, 2>& vel = s.TD_VELOCITY;
  Vec3 a = add({at(acc, 1, j), at(acc, 2, j), at(acc, 3, j)}, cross({at(acc, 4, j), at(acc, 5, j), at(acc, 6, j)}, d));
  if (!lin_snap) {
    const Vec3 w = {at(vel, 4, j), at(vel, 5, j), at(vel, 6, j)};
    // Adds the velocity terms. With v = 0, w = (0, 0, 0.5) and d = (2, 0, 0), w x d is (0, 1, 0)
    // and the addition is (-0.5, 0, 0), pointing back to the reference point.
    a = add(a, cross(w, add({at(vel, 1, j), at(vel, 2, j), at(vel, 3, j)}, cross(w, d))));
  }
  return a;
}

void TANK_ACCELERATIONS_TD(int nse, const PanelFrame& frame, TankSet& t, int& status) {
  TANK_DEFINITION(nse, frame, t, status);
  if (status != 0) return;
  const StruParameters& p = stru_parameters;
  const HydroResults& h = hydro_results;
  const TdStore& s = td_store;
  const Vec3 M = {h.ref_point[0], h.ref_point[1], h.ref_point[2]};
  t.b_over_g.assign(t.tanks.size(), {});
  t.x0.assign(t.tanks.size(), {});
  for (std::size_t k = 0; k < t.tanks.size(); ++k) {
    (void)user_point(t.tanks[k], p.NACCPT, p.ACCUSR, p.ACCPT, t.acc_point[k]);
    Vec3 user{};
    const bool fixed = user_point(t.tanks[k], p.NZERPT, p.ZERUSR, p.ZEROPT, user);
    for (int j = 1; j <= s.NSETS; ++j) {
      // Acceleration less gravity: for a tank at rest this is the reversed gravity vector,
      // pointing up.
      const Vec3 b = sub(POINT_ACCELERATION_TD(p.LIN_SNAP, sub(t.acc_point[k], M), j),
                         {at(s.TD_GRAVITY, 1, j), at(s.TD_GRAVITY, 2, j), at(s.TD_GRAVITY, 3, j)});
      Vec3 x0 = t.box[k][0];
      float best = -std::numeric_limits<float>::max();
      for (const Vec3& q : t.box[k]) {
        const float v = dot(sub(q, t.box[k][0]), b);
        // Picks the corner farthest along b, so that no point of the box lies beyond the
        // zero-pressure plane. With b straight up in an upright box, corners 4 to 7 tie and corner
        // 7 is taken.
        if (v >= best) {   // a later corner wins a tie
          best = v;
          x0 = q;
        }
      }
      // A user point replaces the corner at every instant, while b is still tabulated per instant.
      if (fixed) x0 = user;
      t.b_over_g[k].push_back({b[0] / h.g, b[1] / h.g, b[2] / h.g});
      t.x0[k].push_back(x0);
    }
    // Without a user point the first instant's corner is kept, or the box default when there are
    // no instants.
    t.zero_point[k] = fixed ? user : (t.x0[k].empty() ? t.zero_point[k] : t.x0[k].front());
  }
}

void POINT_ACCELERATION_FD(const Vec3& P, int set, float we, Vec3& im, Vec3& re) {
  const HydroResults& h = hydro_results;
  const Vec3 d = sub(P, {h.ref_point[0], h.ref_point[1], h.ref_point[2]});
  const Vec3 gvec = {-h.g * h.ez[0], -h.g * h.ez[1], -h.g * h.ez[2]};
  for (int part = 0; part < 2; ++part) {
    Vec3 u{}, theta{};
    for (int i = 0; i < 3; ++i) {
      // Rows 1 to 3 are translations and 4 to 6 rotations. A set number of 0 or less stands for no
      // motion and yields zero acceleration.
      const std::complex<float> a = set > 0 ? h.motion(i + 1, set) : 0.0F, b = set > 0 ? h.motion(i + 4, set) : 0.0F;
      u[i] = part == 0 ? a.real() : a.imag();
      theta[i] = part == 0 ? b.real() : b.imag();
    }
    const Vec3 m = add(u, cross(theta, d)), tg = cross(theta, gvec);
    // With we = 2 and u = (0.5, 0, 0) alone, A is (-2, 0, 0). A rotation of 0.1 about y with g =
    // 9.81 along -z adds -0.981 in x through tg.
    const Vec3 A = {-we * we * m[0] + tg[0], -we * we * m[1] + tg[1], -we * we * m[2] + tg[2]};
    (part == 0 ? re : im) = A;
  }
}

void TANK_ACCELERATIONS_FD(int nse, const PanelFrame& frame, float froude, TankSet& t, int& status) {
  TANK_DEFINITION(nse, frame, t, status);
  if (status != 0) return;
  const StruParameters& p = stru_parameters;
  const HydroResults& h = hydro_results;
  t.nw = h.nfreq;
  t.re_over_g.assign(t.tanks.size(), {});
  t.im_over_g.assign(t.tanks.size(), {});
  for (std::size_t k = 0; k < t.tanks.size(); ++k) {
    (void)user_point(t.tanks[k], p.NACCPT, p.ACCUSR, p.ACCPT, t.acc_point[k]);
    (void)user_point(t.tanks[k], p.NZERPT, p.ZERUSR, p.ZEROPT, t.zero_point[k]);
  }
  // Wavelength runs fastest, which fixes the item order the load case numbers are built on: with
  // 10 wavelengths, heading 2 and wavelength 3 land at index 12.
  for (int ih = 1; ih <= h.nheading; ++ih)
    for (int iw = 1; iw <= h.nfreq; ++iw) {
      const float we = encounter_omega(ih, iw, froude);
      for (std::size_t k = 0; k < t.tanks.size(); ++k) {
        Vec3 im{}, re{};
        POINT_ACCELERATION_FD(t.acc_point[k], result_set(ih, iw), we, im, re);
        t.re_over_g[k].push_back({re[0] / h.g, re[1] / h.g, re[2] / h.g});
        t.im_over_g[k].push_back({im[0] / h.g, im[1] / h.g, im[2] / h.g});
      }
    }
}

void TANK_LOADS_FD(const FaceLoadModel& model, const ElementLoadCall& element, float rho_g, const TankSet& t,
                   int tank, LoadFile& file, PressureLoadResult& result) {
  const LoadedFaces& lf = *element.faces;
  const std::size_t k = static_cast<std::size_t>(tank);
  const bool split = stru_parameters.NON_COMPLEX != 0;
  for (int f = 0; f < lf.nf; ++f) {
    const std::size_t i = static_cast<std::size_t>(f);
    Vec3 x{}, normal{};
    FACE_CENTROID_NORMAL(model.nodes, lf.c1[i], lf.c2[i], lf.c3[i], lf.c4[i], x, normal);
    const Vec3 arm = sub(x, t.zero_point[k]);
    for (std::size_t item = 0; item < t.re_over_g[k].size(); ++item) {
      const float scale = -static_cast<float>(lf.side) * rho_g;
      const float re = scale * dot(t.re_over_g[k][item], arm), im = scale * dot(t.im_over_g[k][item], arm);
      // Occurrences run fastest within an item. Occurrence 2 of 3 at item index 4 gives m = 14:
      // load case lc0 + 13 as one complex record, or lc0 + 26 and lc0 + 27 when split.
      const int m = element.occ + static_cast<int>(item) * element.nocc;   // dynamic slot 1
      if (split) {
        put_face_pressure(file, element, f, element.lc0 + 2 * m - 2, re, nullptr, result);
        put_face_pressure(file, element, f, element.lc0 + 2 * m - 1, im, nullptr, result);
      } else {
        put_face_pressure(file, element, f, element.lc0 + m - 1, re, &im, result);
      }
    }
  }
}

void TANK_LOADS_TD(const FaceLoadModel& model, const ElementLoadCall& element, float rho_g, const TankSet& t,
                   int tank, int ISTATIC, LoadFile& file, PressureLoadResult& result) {
  const HydroResults& h = hydro_results;
  const Vec3 ez = {h.ez[0], h.ez[1], h.ez[2]};
  const LoadedFaces& lf = *element.faces;
  const std::size_t k = static_cast<std::size_t>(tank);
  for (int f = 0; f < lf.nf; ++f) {
    const std::size_t i = static_cast<std::size_t>(f);
    Vec3 x{}, normal{};
    FACE_CENTROID_NORMAL(model.nodes, lf.c1[i], lf.c2[i], lf.c3[i], lf.c4[i], x, normal);
    for (std::size_t j = 0; j < t.b_over_g[k].size(); ++j) {
      // Without the static part the unit vertical is taken off, so a tank at rest with gravity
      // along -ez gives zero pressure. x0 still comes from the full acceleration.
      const Vec3 bg = ISTATIC != 0 ? t.b_over_g[k][j] : sub(t.b_over_g[k][j], ez);
      const float B = dot(bg, sub(x, t.x0[k][j]));
      const int lc = element.lc0 + element.occ - 1 + static_cast<int>(j) * element.nocc;
      // B is negative below the zero-pressure point, hence the minus sign: for side 1, bg = (0, 0,
      // 1) and a centroid 3 below x0, B = -3 and the pressure is 3 rho_g.
      put_face_pressure(file, element, f, lc, -static_cast<float>(lf.side) * rho_g * B, nullptr, result);
    }
  }
}

}  // namespace kelvo::stru
