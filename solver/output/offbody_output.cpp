// The off-body file and the drift force by momentum flux.
#include "solver/output/offbody_output.hpp"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "solver/core/arrays.hpp"
#include "solver/core/run_units.hpp"
#include "solver/core/messages.hpp"

namespace kelvo::solver {

// Writes the flow at the user's off-body points and sums the momentum flux through a control
// surface into a drift force. The main-program entry writes the start record of a new file once
// and then a record per step, both scaled from nondimensional values. The drift path is separate:
// OFFBODY_DRIFT_FORCE leaves Fx, Fy and Mz in offbody_output, and CONTROL_SURFACE_DRIFT copies
// them into six components. Both paths read the point tables and velocities of offbody_arrays,
// which must hold the current step.
OffbodyOutputModule offbody_output;

namespace {

[[noreturn]] void write_failed() {
  // The message is fetched first, because the listing writes below could replace the last one.
  const std::string why = fio::last_iomsg();
  std::fputs("ERROR: Not able to write into file.\n", stdout);
  std::fflush(stdout);
  list_line(LISTING_UNIT, "ERROR: Not able to write into file.");
  list_line(LISTING_UNIT, "       " + why);
  STOP_PROGRAM(1);
}

// The off-body entry that holds user point i, and whether it is a mirror image.
int user_entry(int i, bool& mirrored) {
  const OffBodyArraysModule& o = offbody_arrays;
  // The size test lets a flag table shorter than i count as not mirrored. With NOFF = 500, a
  // mirrored point 3 reads entry 503.
  mirrored = arrays.isym == 1 && o.file.user_mirror.size() >= static_cast<std::size_t>(i) && o.file.user_mirror(i) == 1;
  return mirrored ? i + o.file.NOFF : i;
}

}  // namespace

void INIT_OFFBODY_OUTPUT(int unit, float ALENGTH, float GRAV) {
  const OffBodyArraysModule& o = offbody_arrays;
  const int np = o.file.NOFFUDF;
  if (np < 1) return;
  const float vs = std::sqrt(GRAV * ALENGTH);
  std::vector<float> v;
  v.reserve(3 * static_cast<std::size_t>(np));
  for (int i = 1; i <= np; ++i) {
    bool mirrored = false;
    (void)user_entry(i, mirrored);
    v.push_back(o.obvx(i) * vs);
    // The base flow is stored for the point in y >= 0; turning the sign of y brings it back to the
    // user's side, while x and z stay the same.
    v.push_back((mirrored ? -o.obvy(i) : o.obvy(i)) * vs);
    v.push_back(o.obvz(i) * vs);
  }
  fio::Writer w(unit, "*");
  w << v;
  if (w.finish() != 0) write_failed();
}

void OUTPUT_OFFBODY_KINEMATICS(int unit, float t, float ALENGTH, float GRAV, float DENSITY, int IFORM, int ILIN) {
  const OffBodyArraysModule& o = offbody_arrays;
  const int np = o.file.NOFFUDF;
  if (np < 1 || IFORM != 0) return;
  const float vs = std::sqrt(GRAV * ALENGTH), ps = DENSITY * GRAV * ALENGTH, ts = std::sqrt(ALENGTH / GRAV);
  std::vector<float> values;
  values.reserve(4 * static_cast<std::size_t>(np));
  for (int i = 1; i <= np; ++i) {
    bool mirrored = false;
    const int e = user_entry(i, mirrored);
    float q[4] = {o.off_vel_total(1, e) * vs, o.off_vel_total(2, e) * vs, o.off_vel_total(3, e) * vs,
                  o.off_pres_total(e) * ps};
    if (ILIN == 3 && q[3] < 0.0f) q[0] = q[1] = q[2] = q[3] = 0.0f;
    values.insert(values.end(), q, q + 4);
  }
  // Counted in values, four to a point: np = 250 puts 400 values in the first write and leaves 600
  // for the second.
  const std::size_t first = 4 * static_cast<std::size_t>(std::min(np, OFFBODY_POINTS_PER_WRITE));
  {
    fio::Writer w(unit, OFFBODY_STEP_FORMAT);
    w << t * ts << std::span<const float>(values.data(), first);
    if (w.finish() != 0) write_failed();
  }
  if (np > OFFBODY_POINTS_PER_WRITE) {
    fio::Writer w(unit, OFFBODY_MORE_FORMAT);
    w << std::span<const float>(values.data() + first, values.size() - first);
    if (w.finish() != 0) write_failed();
  }
}

void OFFBODY_DRIFT_FORCE(int lis, float U, float V) {
  (void)lis;
  const OffBodyArraysModule& o = offbody_arrays;
  const auto& f = o.file;
  // On a half model each panel and segment is added a second time as its image in y = 0, so the
  // sums are those of the whole surface.
  const bool half = arrays.isym == 1;
  const int noff = f.NOFF, nuser = f.NOFFUDF;
  const auto& xyz = f.tables.off_xyz;
  float fx = 0, fy = 0, mz = 0;

  // panel i: (|u|^2 n / 2 - u (u . n)) A, and its mirror image on a half model
  auto panel = [&](int e, float n1, float n2, float n3, float A, float x, float y) {
    const float u1 = o.off_vel_total(1, e), u2 = o.off_vel_total(2, e), u3 = o.off_vel_total(3, e);
    const float l = u1 * u1 + u2 * u2 + u3 * u3, h = u1 * n1 + u2 * n2 + u3 * n3;
    // For u = (1, 0, 0), n = (1, 0, 0) and A = 2, both l and h are 1 and dfx is (0.5 - 1) * 2 =
    // -1.
    const float dfx = (0.5f * l * n1 - u1 * h) * A, dfy = (0.5f * l * n2 - u2 * h) * A;
    fx += dfx;
    fy += dfy;
    mz += x * dfy - y * dfx;
  };
  // The second condition keeps the point index within the NOFF stored points, even if NCS1 is
  // larger.
  for (int i = 1; i <= f.NCS1 && nuser + i <= noff; ++i) {
    const int k = nuser + i;
    const float n1 = f.cs_panel_normal(1, i), n2 = f.cs_panel_normal(2, i), n3 = f.cs_panel_normal(3, i);
    const float A = f.cs_panel_area(i), x = xyz(1, k), y = xyz(2, k);
    panel(k, n1, n2, n3, A, x, y);
    // The image panel has velocities of its own at k + noff; only its normal and position are
    // mirrored by sign.
    if (half) panel(k + noff, n1, -n2, n3, A, x, -y);
  }

  // waterline segment j: the pressure (the elevation there) times the momentum through it
  auto segment = [&](float G, float n1, float n2, float x, float y, float J, float K, float Lx, float My, float c1,
                     float c2, float p) {
    // a is the normal component of the steady flow relative to the speed (U, V), v that of the
    // total velocity. With c1 and c2 zero, G = 2, n = (1, 0) and p = 0.2, dfx is -2 * 0.2 * 0.1 =
    // -0.04.
    const float a = (J - U + Lx) * n1 + (K - V + My) * n2;
    const float v = c1 * n1 + c2 * n2;
    const float dfx = -G * p * (0.5f * n1 * p + c1 * a + (Lx + J) * v);
    const float dfy = -G * p * (0.5f * n2 * p + c2 * a + v * (K + My));
    fx += dfx;
    fy += dfy;
    mz += x * dfy - y * dfx;
  };
  for (int j = 1; j <= f.NCS2 && nuser + f.NCS1 + j <= noff; ++j) {
    const int k = nuser + f.NCS1 + j;
    const float G = f.cs_wl_length(j), n1 = f.cs_wl_normal(1, j), n2 = f.cs_wl_normal(2, j);
    const float x = xyz(1, k), y = xyz(2, k), J = o.obvx(k), K = o.obvy(k);
    const float Lx = o.offvel_mem(1, k), My = o.offvel_mem(2, k);
    const float c1 = o.off_vel_total(1, k), c2 = o.off_vel_total(2, k), p = o.off_pres_total(k);
    segment(G, n1, n2, x, y, J, K, Lx, My, c1, c2, p);
    // Unlike the panels, the image segment reuses the values of point k, with every y component
    // negated.
    if (half) segment(G, n1, -n2, x, -y, J, -K, Lx, -My, c1, -c2, p);
  }
  offbody_output.drift_fx = fx;
  offbody_output.drift_fy = fy;
  offbody_output.drift_mz = mz;
}

void CONTROL_SURFACE_DRIFT(int lis, float SPEEDX, float SPEEDY, float (&f)[6]) {
  // This call must come first: it refreshes the drift values that are read from offbody_output
  // below.
  OFFBODY_DRIFT_FORCE(lis, SPEEDX, SPEEDY);
  const OffbodyOutputModule& o = offbody_output;
  f[0] = o.drift_fx, f[1] = o.drift_fy, f[2] = 0.0f, f[3] = 0.0f, f[4] = 0.0f, f[5] = o.drift_mz;
}

void output_offbody_kinematics_main_call(input::KelvoInp& items, RunControl& runctl) {
  if (offbody_output.start_record_due && offbody_output.unit != 0) {
    INIT_OFFBODY_OUTPUT(offbody_output.unit, items.ALENGTH, items.GRAV);
    // Cleared after the write, so later steps add no second start record. While the file is not
    // open the flag stays set.
    offbody_output.start_record_due = false;
  }
  OUTPUT_OFFBODY_KINEMATICS(offbody_output.unit, runctl.t, items.ALENGTH, items.GRAV, items.DENSITY, items.IFORM,
                            items.ILIN);
}

}  // namespace kelvo::solver
