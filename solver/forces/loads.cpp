// Sectional loads of the load cuts.
#include "solver/forces/loads.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <limits>

#include "panel_model/rigid_body.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "solver/files/force_kinds.hpp"
#include "solver/core/run_units.hpp"
#include "solver/core/messages.hpp"
#include "solver/morison/morison_forces.hpp"

namespace kelvo::solver {

// Working storage shared by the helpers below. The panel arrays are filled again by each LOADS
// call, while faux_index carries over from one call to the next.
LoadsModule loads_state;

namespace {

// The kinds that take a panel pressure, in the slot order of the panel pass.
enum Slot { kFpress, kHstat, kFroudek, kTotslam, kAddedMass, kDamping, kStiffness, kMemSym, kMemAsym, kBsflow,
            kPhit, kPvel, kFcpltm, kGeoprs, kTotgeoprs, kGreenwater, kSlots };
// Maps each slot to its force kind and must keep the order of the enum: kFpress, the first slot,
// goes to kind 8.
constexpr int kSlotKind[kSlots] = {8, 17, 14, 26, 13, 18, 19, 21, 22, 31, 6, 16, 30, 27, 29, 15};

// The cut's lever rules: kind -= (F; M + r x F), the x-moment with its z lever from the shear height.
struct Cut {
  // z is the height for the y-moment lever and zs the separate height for the x-moment lever.
  float x, y, z, zs;
  // Six bounds in the order low, high for x, then y, then z.
  const float* box;
};

// The signs are those of a section load: external forces are subtracted, while inertia enters with
// a plus sign. For a cut at the origin with zs = 0, a force (0, 0, 2) at (3, 0, 0) changes k[2] by
// -2 and k[4] by +6.
void point_rule(float k[6], const Cut& c, const float q[3], const float F[3], const float* M = nullptr) {
  const float rx = q[0] - c.x, ry = q[1] - c.y, rz = q[2] - c.z, rzs = q[2] - c.zs;
  k[0] -= F[0];
  k[1] -= F[1];
  k[2] -= F[2];
  const float mx = ry * F[2] - rzs * F[1], my = rz * F[0] - rx * F[2], mz = rx * F[1] - ry * F[0];
  k[3] -= M != nullptr ? M[0] + mx : mx;
  k[4] -= M != nullptr ? M[1] + my : my;
  k[5] -= M != nullptr ? M[2] + mz : mz;
}

// The point rule for a point force when its point lies in the box.
void point_force(float k[6], const Cut& c, const panel_model::MeshTransform& frame, const float q[3], const float F[3],
                 const float* M = nullptr) {
  if (POINT_IN_BOX(q[0], q[1], q[2], c.box, frame)) point_rule(k, c, q, F, M);
}

// The six components of a kind lie side by side because the first index runs fastest, so callers
// may use the result as an array of six.
float* kind(FArray<float, 3>& kinds, int cut, int k) { return &kinds(1, cut, k); }

// The auxiliary forces at the step time: linear in time between the records around t, the
// last record beyond the table, the first at or before t = 0. The index only moves forward.
void interpolate_aux_forces(const input::AuxForceTable& a, float t, LoadsModule& s) {
  const int nT = a.nfaux_steps;
  int index = s.faux_index;
  float w;
  if (t > a.faux_times(nT)) {
    index = nT;
    w = 0.0f;
  } else if (t <= 0.0f) {
    index = 2;
    w = 1.0f;
  } else {
    while (index <= nT && t > a.faux_times(index)) ++index;
    index = std::min(index, nT);
    // Example: records at 0, 10 and 20 with t = 12 give index 3 and w = (20 - 12) / 10 = 0.8, so
    // the record at 10 counts for 0.8 and the one at 20 for 0.2. Equal times give w = 0 instead of
    // a division by 0.
    const int lo = std::max(index - 1, 1);
    const float span = a.faux_times(index) - a.faux_times(lo);
    w = span != 0.0f ? (a.faux_times(index) - t) / span : 0.0f;
  }
  s.faux_index = index;
  s.faux_weight = w;
  // The clamps keep both records inside the table even when it has a single one; hi and lo are
  // then the same record and the weight no longer matters.
  const int hi = std::min(std::max(index, 1), nT), lo = std::min(std::max(index - 1, 1), nT);
  s.faux_now.assign(static_cast<std::size_t>(6 * a.nfaux), 0.0f);
  for (int p = 1; p <= a.nfaux; ++p)
    for (int c = 1; c <= 6; ++c)
      s.faux_now[static_cast<std::size_t>(6 * (p - 1) + c - 1)] =
          (1.0f - w) * a.faux_table(c, p, hi) + w * a.faux_table(c, p, lo);
}

// Guards every use of the table in LOADS. A table with a nonzero faux_rhs adds nothing to the
// section loads, as it adds nothing to the total in FORCE.
bool has_aux_forces(const LoadsContext& c) {
  return c.faux != nullptr && c.faux->nfaux > 0 && c.faux->nfaux_steps > 0 && c.faux->faux_rhs == 0;
}

// The slots that some panel of the run can fill.
std::vector<int> active_slots(const LoadsContext& c) {
  // Panels above npan_wet count only with ILIN 3, so the slots that need them are left out in
  // other runs. A kind without a slot keeps the zeros that LOADS writes first.
  const bool dry = c.ILIN == 3 && c.npan > c.npan_wet;
  std::vector<int> s = {kFpress, kHstat, kFroudek, kAddedMass, kDamping, kStiffness, kMemSym, kMemAsym, kBsflow,
                        kPhit, kPvel};
  if (c.ILIN == 3) s.push_back(kTotslam);
  // Wet panels fill this slot only for IBERNOULLI 1, dry ones for any value but 2; the test here
  // has to match those in prepare_panels.
  if (c.IBERNOULLI == 1 || (dry && c.IBERNOULLI != 2)) s.push_back(kFcpltm);
  if (dry && c.GEOPRESS) {
    s.push_back(kGeoprs);
    s.push_back(kTotgeoprs);
  }
  if (dry && c.INCLUDE_GREENWATER) s.push_back(kGreenwater);
  std::sort(s.begin(), s.end());
  return s;
}

// Per panel: its point and A n, then padding to a whole vector.
constexpr std::size_t kRecord = 8;

// The slot count rounded up to whole vectors of four; the padding slots hold pressure 0.
std::size_t padded_slots(const std::vector<int>& slots) { return (slots.size() + 3) / 4 * 4; }

// A box-frame coordinate as the sort key: NaN sorts last and never passes the box test.
float sort_key(float v) { return std::isnan(v) ? std::numeric_limits<float>::infinity() : v; }

// Once per call: every panel's point in the frame of the boxes, the panels in ascending order
// of each box-frame coordinate, the pressures of the active kinds packed per panel (0 where a
// kind takes none from the panel), and the viscous weights.
void prepare_panels(const LoadsContext& c, LoadsModule& s, const std::vector<int>& slots) {
  const int n = c.npan;
  const auto un = static_cast<std::size_t>(n);
  const std::size_t ns = padded_slots(slots);
  for (auto& v : s.box_xyz) v.resize(un);
  // assign clears the whole array, which provides the zeros for the padding and for dry panels
  // skipped below.
  s.slot_pressure.assign(un * ns, 0.0f);
  s.viscous_weight.resize(un);
  s.panel_record.resize(un * kRecord);
  const panel_model::MeshTransform& f = c.frame;
  const FArray<float, 3>& pt = *c.pterm;
  float p[kSlots];
  for (int i = 1; i <= n; ++i) {
    const auto u = static_cast<std::size_t>(i - 1);
    float x = (*c.xc)(1, i), y = (*c.xc)(2, i), z = (*c.xc)(3, i);
    // Only the local copies x, y and z are turned into the box frame. The record keeps the
    // untransformed point, since levers and forces are taken in the original axes.
    panel_model::TRANSFORM_POINT_INV(x, y, z, f.x0, f.y0, f.z0, f.angle_x, f.angle_y, f.angle_z, f.rotate_first);
    s.box_xyz[0][u] = x;
    s.box_xyz[1][u] = y;
    s.box_xyz[2][u] = z;
    // Area times the size of the fourth normal component sets how large a part of the viscous roll
    // moment falls on this panel.
    s.viscous_weight[u] = (*c.area)(i) * std::fabs((*c.nvec)(4, i));
    float* rec = &s.panel_record[u * kRecord];
    const float A = (*c.area)(i);
    for (int d = 1; d <= 3; ++d) {
      rec[d - 1] = (*c.xc)(d, i);
      rec[2 + d] = A * (*c.nvec)(d, i);  // the force part of the area vector, A n
    }
    const bool wet = i <= c.npan_wet;
    // The skip comes after the box coordinates and the viscous weight are stored, so a skipped
    // panel still counts in the viscous moment.
    if (!wet && c.ILIN != 3) continue;
    std::fill(p, p + kSlots, 0.0f);
    p[kFpress] = (*c.ptot)((*c.pressure_index)(i));
    p[kHstat] = (*c.phyd)(i);
    p[kFroudek] = (*c.pfk)(i);
    if (c.ILIN == 3) p[kTotslam] = pt(5, i, 9);
    p[kPhit] = pt(5, i, 13);
    p[kPvel] = pt(5, i, 14);
    if (wet) {
      p[kAddedMass] = pt(5, i, 1);
      p[kDamping] = pt(5, i, 2);
      p[kStiffness] = pt(5, i, 3);
      p[kMemSym] = pt(5, i, 4);
      p[kMemAsym] = pt(5, i, 5);
      p[kBsflow] = pt(5, i, 7);
      if (c.IBERNOULLI == 1) p[kFcpltm] = pt(5, i, 12);
    } else {
      // The two geometric pressure arrays are numbered from the first dry panel: with 100 wet
      // panels, panel 101 uses entry 1.
      const int d = i - c.npan_wet;
      if (c.GEOPRESS) {
        p[kGeoprs] = (*c.geo1)(d);
        p[kTotgeoprs] = (*c.geo2)(d);
      }
      if (c.INCLUDE_GREENWATER) p[kGreenwater] = (*c.pgrw)(i);
      if (c.IBERNOULLI != 2) p[kFcpltm] = pt(5, i, 12);
    }
    for (std::size_t a = 0; a < slots.size(); ++a) s.slot_pressure[u * ns + a] = p[slots[a]];
  }
  for (int a = 0; a < 3; ++a) {
    std::vector<int>& order = s.sorted[static_cast<std::size_t>(a)];
    const std::vector<float>& v = s.box_xyz[static_cast<std::size_t>(a)];
    order.resize(un);
    for (int i = 1; i <= n; ++i) order[static_cast<std::size_t>(i - 1)] = i;
    std::sort(order.begin(), order.end(), [&](int i, int j) {
      const float ki = sort_key(v[static_cast<std::size_t>(i - 1)]), kj = sort_key(v[static_cast<std::size_t>(j - 1)]);
      // Ties go by panel number, so the order is fully determined for equal coordinates.
      return ki < kj || (ki == kj && i < j);
    });
  }
}

// The panel kinds and the viscous roll moment of one cut. The candidates are the panels whose
// box-frame coordinate lies within the box's bounds on the axis that leaves the fewest; they
// are tested and summed in panel order, so the sums are those of a pass over all panels.
void panel_loads(const LoadsContext& c, LoadsModule& s, const std::vector<int>& slots, const Cut& cut, int m,
                 FArray<float, 3>& kinds, float viscous_moment, float viscous_sum) {
  const float* box = cut.box;
  // Starting at the largest value makes the first axis win at once; a later axis replaces it only
  // with fewer panels.
  std::size_t first = 0, last = 0, best = std::numeric_limits<std::size_t>::max();
  int axis = 0;
  for (int a = 0; a < 3; ++a) {
    const std::vector<int>& order = s.sorted[static_cast<std::size_t>(a)];
    const std::vector<float>& v = s.box_xyz[static_cast<std::size_t>(a)];
    auto above = [&](float b, int i) { return b < sort_key(v[static_cast<std::size_t>(i - 1)]); };
    // The range holds the coordinates above the low bound and up to the high bound, the latter
    // included. The second search starts at lo, so a high bound below the low one gives an empty
    // range and not a negative count.
    const auto lo = std::upper_bound(order.begin(), order.end(), box[2 * a], above);
    const auto hi = std::upper_bound(lo, order.end(), box[2 * a + 1], above);
    const auto count = static_cast<std::size_t>(hi - lo);
    if (count < best) {
      best = count;
      axis = a;
      first = static_cast<std::size_t>(lo - order.begin());
      last = static_cast<std::size_t>(hi - order.begin());
    }
  }
  const std::vector<int>& order = s.sorted[static_cast<std::size_t>(axis)];
  s.candidates.assign((static_cast<std::size_t>(c.npan) + 63) / 64, 0);
  for (std::size_t q = first; q < last; ++q) {
    const auto u = static_cast<std::size_t>(order[q] - 1);
    // One bit per panel turns the coordinate order back into panel order without another sort.
    // Panel 66 has u = 65, which is bit 1 of word 1.
    s.candidates[u / 64] |= std::uint64_t{1} << (u % 64);
  }
  // acc[component][slot]: the slots of one component side by side, so that the update of a
  // component runs over whole vectors (the padding slots only ever see zeros)
  const std::size_t ns = padded_slots(slots);
  // kSlots is 16, a multiple of four, so the padded slot count always fits in a row.
  alignas(32) float acc[6][kSlots] = {};
  float mx_viscous = 0.0f;
  const bool viscous = viscous_sum > 0.0f;
  const std::vector<float>& bx = s.box_xyz[0];
  const std::vector<float>& by = s.box_xyz[1];
  const std::vector<float>& bz = s.box_xyz[2];
  for (std::size_t word = 0; word < s.candidates.size(); ++word) {
    // Each turn takes the lowest set bit and then clears it, so panels come in ascending number.
    // This order matters because a float sum depends on the order of its terms.
    for (std::uint64_t bits = s.candidates[word]; bits != 0; bits &= bits - 1) {
      const std::size_t u = word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
      // The range covered one axis only; this test settles all three.
      if (!BOX_CONTAINS(bx[u], by[u], bz[u], box)) continue;
      const float* rec = &s.panel_record[u * kRecord];
      const float* F = rec + 3;
      const float rx = rec[0] - cut.x, ry = rec[1] - cut.y, rz = rec[2] - cut.z, rzs = rec[2] - cut.zs;
      // Force and moment per unit pressure, with the two lever heights of point_rule. One product
      // with each slot's pressure then gives that kind's share.
      const float av[6] = {F[0], F[1], F[2], ry * F[2] - rzs * F[1], rz * F[0] - rx * F[2], rx * F[1] - ry * F[0]};
      const float* p = &s.slot_pressure[u * ns];
      for (int e = 0; e < 6; ++e) {
        const float v = av[e];
        float* row = acc[e];
        for (std::size_t a = 0; a < ns; ++a) row[a] -= p[a] * v;
      }
      // The moment is spread by weight over all panels: with weights 2, 1, 1 and a moment of 8, a
      // box holding only the first panel gets -4. The flag prevents a division by a zero sum.
      if (viscous) mx_viscous -= viscous_moment * s.viscous_weight[u] / viscous_sum;
    }
  }
  for (std::size_t a = 0; a < slots.size(); ++a)
    for (int e = 0; e < 6; ++e) kind(kinds, m, kSlotKind[slots[a]])[e] = acc[e][a];
  // The viscous part has a roll component only; the other five of kind 5 keep the zeros set by
  // LOADS.
  kind(kinds, m, 5)[3] = mx_viscous;
}

// Inertia (kind 1) and gravity (kind 2) of the part inside the box.
void inertia_and_gravity(const LoadsContext& c, const LoadCutFamily& f, int m, float k1[6], float k2[6]) {
  const FArray<float, 2>& sv = *c.svel;
  const FArray<float, 2>& sa = *c.sacc;
  float g[3];
  // g points up, opposite to the weight, since the kinds hold inertia less external force. An
  // upright body has g = (0, 0, 1) with ILIN 0, and a pitch of 0.1 makes g[0] = -0.1.
  if (c.ILIN != 0) {
    for (int j = 1; j <= 3; ++j) g[j - 1] = (*c.EUL)(3, j);
  } else {
    g[0] = -(*c.sdis)(5, 5);
    g[1] = (*c.sdis)(5, 4);
    g[2] = 1.0f;
  }
  if (c.LOUTGLO) {
    // The mass records of all families are numbered in one sequence, so the family's offset is
    // added to the cut number.
    const int rec = f.offset + m;
    float vel[6], acc[6];
    for (int j = 1; j <= 6; ++j) {
      vel[j - 1] = sv(5, j);
      acc[j - 1] = sa(5, j);
    }
    panel_model::RIGID_BODY_MATVEC(c.ILIN, &(*c.record_mass)(1, 1, rec), vel, acc, &(*c.record_t1)(1, 1, rec),
                                   &(*c.record_t2)(1, 1, rec), k1);
    // Weight is obtained as the inertia of a body at rest that accelerates with g, which lets the
    // same routine serve both kinds.
    const float still[6] = {0, 0, 0, 0, 0, 0}, down[6] = {g[0], g[1], g[2], 0, 0, 0};
    panel_model::RIGID_BODY_MATVEC(c.ILIN, &(*c.record_mass)(1, 1, rec), still, down, &(*c.record_t1)(1, 1, rec),
                                   &(*c.record_t2)(1, 1, rec), k2);
    return;
  }
  const FArray<float, 3>& M = *f.mass;
  for (int j = 1; j <= 3; ++j)
    for (int r = 1; r <= 6; ++r) k2[r - 1] += M(r, j, m) * g[j - 1];
  for (int j = 1; j <= c.nmot; ++j)
    for (int r = 1; r <= 6; ++r) k1[r - 1] += M(r, j, m) * sa(5, j);
  if (c.ILIN > 0) {
    const float w[3] = {sv(5, 4), sv(5, 5), sv(5, 6)};
    // These three entries of a rigid-body mass matrix are mass times the x, y and z of the centre,
    // so no separate centre is needed.
    const float mrg[3] = {M(2, 6, m), M(3, 4, m), M(1, 5, m)};
    float Iw[3];
    for (int r = 0; r < 3; ++r) Iw[r] = M(4 + r, 4, m) * w[0] + M(4 + r, 5, m) * w[1] + M(4 + r, 6, m) * w[2];
    const auto wm = CROSS_VECTOR(w, mrg);
    const auto centripetal = CROSS_VECTOR(w, wm.data());
    const auto gyro = CROSS_VECTOR(w, Iw);
    for (int r = 0; r < 3; ++r) {
      k1[r] += centripetal[static_cast<std::size_t>(r)];
      k1[3 + r] += gyro[static_cast<std::size_t>(r)];
    }
  }
}

void sum_into(float out[6], const float* a) {
  for (int e = 0; e < 6; ++e) out[e] += a[e];
}

}  // namespace

std::array<float, 3> CROSS_VECTOR(const float a[3], const float b[3]) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Moves the cut point to axes with their origin at (x0, z0) and turned by angle. dx and dz are
// taken before the point is overwritten, as both new coordinates need both.
void TRIM_POINT_AND_BOX(float point[3], float& z2, float box[6], float z0, float angle, float x0) {
  const float ca = std::cos(angle), sa = std::sin(angle);
  const float dx = point[0] - x0, dz = point[2] - z0;
  point[0] = dx * ca + dz * sa;
  point[2] = dz * ca - dx * sa;
  // The shear height turns as a point with the same x as the cut point, hence the shared dx.
  z2 = (z2 - z0) * ca - dx * sa;
  // A bound as large as the biggest float marks an open side and stays as it is. The other x and z
  // bounds are shifted but not turned, and y is left alone.
  constexpr float big = std::numeric_limits<float>::max();
  for (int e : {0, 1})
    if (std::fabs(box[e]) < big) box[e] -= x0;
  for (int e : {4, 5})
    if (std::fabs(box[e]) < big) box[e] -= z0;
}

void WATERLINE_SECTION_LOADS(const float point[3], float zshear, const float box[6],
                             const panel_model::MeshTransform& frame, float out[6],
                             const panel_model::WaterlineSet& wline) {
  // The result replaces what out held before, so a caller that wants a running sum has to add it
  // up outside.
  std::fill(out, out + 6, 0.0f);
  const Cut cut{point[0], point[1], point[2], zshear, box};
  for (int s = 1; s <= wline.nseg; ++s) {
    const panel_model::WaterlineSegment& g = wline.seg[static_cast<std::size_t>(s - 1)];
    if (!POINT_IN_BOX(g.point[0], g.point[1], g.point[2], box, frame)) continue;
    const float nz = g.normal[2];
    const float wedge = 1.0f - nz * nz;
    if (!(wedge > 0.0f)) continue;  // a vertical normal: no finite wedge
    const float zr = g.step_values[2];
    // A pressure that grows linearly over the height zr gives zr^2 / 2, and the root accounts for
    // the slope of the surface. Length 2, zr = 3 and nz = 0.6 give 2 * 9 / (2 * 0.8) = 11.25.
    const float f = g.length * zr * zr / (2.0f * std::sqrt(wedge));
    const float F[3] = {g.normal[0] * f, g.normal[1] * f, g.normal[2] * f};
    point_rule(out, cut, g.point, F);
  }
}

void LOADS(const LoadsContext& c, LoadCutFamily& f) {
  LoadsModule& s = loads_state;
  // Done once ahead of the cuts, because each cut reads the same interpolated values from
  // faux_now.
  if (has_aux_forces(c)) interpolate_aux_forces(*c.faux, c.t, s);
  const std::vector<int> slots = active_slots(c);
  prepare_panels(c, s, slots);
  float viscous_sum = 0.0f;
  // The sum covers all panels and not just those of a box, so each cut takes its true fraction of
  // the moment. It needs the weights from prepare_panels.
  for (const float w : s.viscous_weight) viscous_sum += w;
  // Without a viscous force array the moment is 0 and kind 5 stays 0.
  const float Mv = c.viscous != nullptr ? (*c.viscous)(4) : 0.0f;
  FArray<float, 3>& kinds = *f.kinds;
  FArray<float, 2>& totals = *f.totals;
  const panel_model::MeshTransform& frame = c.frame;

  for (int m = 1; m <= f.ncut; ++m) {
    // 1
    for (int k = 1; k <= kForceKinds; ++k) std::fill_n(kind(kinds, m, k), 6, 0.0f);
    // Most of the steps below add to or subtract from what is there, so kinds and totals both
    // start from zero for each cut.
    for (int e = 1; e <= 6; ++e) totals(e, m) = 0.0f;
    const Cut cut{(*f.point)(1, m), (*f.point)(2, m), (*f.point)(3, m), (*f.zshear)(m), &(*f.box)(1, m)};
    // 2, 3, 7
    panel_loads(c, s, slots, cut, m, kinds, Mv, viscous_sum);
    // 4, 5
    inertia_and_gravity(c, f, m, kind(kinds, m, 1), kind(kinds, m, 2));
    // Damping and stiffness loads of the family's own matrices, summed over all modes from the
    // velocities and displacements of history level 5.
    float* flex = kind(kinds, m, 11);
    for (int j = 1; j <= c.nmot; ++j)
      for (int r = 1; r <= 6; ++r)
        flex[r - 1] += (*f.damping)(r, j, m) * (*c.svel)(5, j) + (*f.stiffness)(r, j, m) * (*c.sdis)(5, j);
    // 6
    if (c.towing != nullptr) {
      const float q[3] = {c.XMTN, c.YMTN, c.ZMTN};
      const float F[3] = {(*c.towing)(1), (*c.towing)(2), (*c.towing)(3)};
      const float M[3] = {(*c.towing)(4), (*c.towing)(5), (*c.towing)(6)};
      point_force(kind(kinds, m, 3), cut, frame, q, F, M);
    }
    // 8
    for (int r = 1; r <= c.IRUD; ++r) {
      const float q[3] = {(*c.RUD_XR)(r), (*c.RUD_YR)(r), (*c.RUD_ZR)(r)};
      const float F[3] = {(*c.rudder_forces)(r, 1), (*c.rudder_forces)(r, 2), (*c.rudder_forces)(r, 3)};
      // No moment is passed, so a rudder contributes only its force and the lever of that force.
      point_force(kind(kinds, m, 4), cut, frame, q, F);
    }
    // 9
    if (c.waterline_loads) WATERLINE_SECTION_LOADS(&(*f.point)(1, m), cut.zs, cut.box, frame, kind(kinds, m, 39), *c.wline);
    // 10
    for (int j = 1; j <= c.n_regulators; ++j)
      point_force(kind(kinds, m, 7), cut, frame, &(*c.regulator_points)(1, j), &(*c.regulator_forces)(1, j),
                  &(*c.regulator_forces)(4, j));
    // 11
    if (c.spring_forces != nullptr)
      for (int p = 1; p <= 4; ++p) {
        const float q[3] = {(*c.spring_points)(p, 1), (*c.spring_points)(p, 2), (*c.spring_points)(p, 3)};
        point_force(kind(kinds, m, 9), cut, frame, q, &(*c.spring_forces)(1, p));
      }
    // 12
    for (int p = 1; p <= c.NPROP; ++p) {
      const float q[3] = {(*c.XPROP)(p), (*c.YPROP)(p), (*c.ZPROP)(p)};
      point_force(kind(kinds, m, 10), cut, frame, q, &(*c.prop_forces)(1, p));
    }
    // 13
    if (has_aux_forces(c))
      for (int p = 1; p <= c.faux->nfaux; ++p) {
        const float* v = &s.faux_now[static_cast<std::size_t>(6 * (p - 1))];
        // The six values of a point are force and then moment, hence v and v + 3.
        point_force(kind(kinds, m, 12), cut, frame, &c.faux->faux_points(1, p), v, v + 3);
      }
    // 14
    if (c.dll_loads) {
      for (int p = 1; p <= c.NPOSDLL; ++p) {
        const float q[3] = {(*c.XDLL)(p), (*c.YDLL)(p), (*c.ZDLL)(p)};
        point_force(kind(kinds, m, 40), cut, frame, q, &(*c.dll_forces)(1, p));
      }
      // The forces in kind 40 take the place of the springs, so kind 9 is cleared and cannot be
      // counted beside them in the total.
      std::fill_n(kind(kinds, m, 9), 6, 0.0f);
    }
    // 15
    for (int e = 1; e <= 6; ++e) {
      // Kind 20 comes first because the next line adds it into kind 23.
      kinds(e, m, 20) = kinds(e, m, 21) + kinds(e, m, 22);
      kinds(e, m, 23) = kinds(e, m, 13) + kinds(e, m, 18) + kinds(e, m, 19) + kinds(e, m, 20);
      kinds(e, m, 25) = kinds(e, m, 26) - kinds(e, m, 24);
      kinds(e, m, 28) = kinds(e, m, 29) - kinds(e, m, 27);
    }
    // 16
    if (c.slender_elements) {
      float mor[36];
      if (s.mor_loads)
        s.mor_loads(&(*f.point)(1, m), cut.zs, cut.box, frame, mor);
      else
        Mor_loads(*c.morison, &(*f.point)(1, m), cut.zs, cut.box, frame, mor);
      // The 36 values are six kinds of six components, stored in kinds 33 to 38; only kind 33
      // enters the total.
      for (int j = 0; j < 6; ++j) std::copy(mor + 6 * j, mor + 6 * j + 6, kind(kinds, m, 33 + j));
    }
    // 17
    float total[6] = {0, 0, 0, 0, 0, 0};
    // Of the kinds filled from panel pressures only kind 8 is summed. The others, like the derived
    // kinds 20, 23, 25 and 28, stay out of the total.
    for (int k : {1, 2, 4, 5, 7, 8, 10, 11, 12}) sum_into(total, kind(kinds, m, k));
    // Without LOAD_MOOR the spring loads remain available in kind 9 but are not part of the total.
    if (c.LOAD_MOOR) sum_into(total, kind(kinds, m, 9));
    sum_into(total, kind(kinds, m, 39));
    sum_into(total, kind(kinds, m, 33));
    if (c.dll_loads) sum_into(total, kind(kinds, m, 40));
    for (int e = 1; e <= 6; ++e) totals(e, m) = total[e - 1];
    // 18
    if (c.NSTEP_OUTPUT > 0 && c.it % c.NSTEP_OUTPUT == 0) {
      fio::Writer w(DEBUG_UNIT, "*");
      w << "loads:";
      // Only component 5, the moment about y, is written for each kind and for the total, one line
      // per cut.
      for (int k : {1, 2, 3, 4, 5, 7, 8, 10, 11, 12, 33, 40}) w << kinds(5, m, k);
      w << totals(5, m);
      if (w.finish() != 0) {
        list_line(LISTING_UNIT, "ERROR: Not able to write into debug.log.");
        STOP_PROGRAM(0);
      }
    }
  }
}

}  // namespace kelvo::solver
