// The regulator forces of a pass: global fins, hull fins, controlled foils, the intermediate
// variables and the commit of the foil states.
#include <cmath>
#include <string>

#include "panel_model/modes.hpp"
#include "platform/fio.hpp"
#include "platform/rounded_pi.hpp"
#include "solver/regulators/regulators.hpp"
#include "solver/regulators/regulators_detail.hpp"

namespace kelvo::solver {

namespace {

// Both constants come from one rounded pi, so the angles driven by kTwoPi and those listed through
// kToDeg rest on the same value.
constexpr float kPi = rounded_pi::kPiLow;
constexpr float kTwoPi = rounded_pi::kTwoPiLow;
constexpr float kToDeg = 180.0f / kPi;

// Names are held at a fixed 60 characters: longer text is cut, shorter text is padded with blanks
// that trimmed_name takes off again before printing.
void name_slot(int n, std::string_view text) {
  std::string s(text.substr(0, 60));
  s.resize(60, ' ');
  regulators.ivname(n) = s;
}

// F (entries 1-3) into the work vector, its generalised share for modes 4 to nmot, and the
// point-force list.
void member_force(int nmot, const float F[3], const float p[3], FArray<float, 1>& w) {
  // Needs nmot of at least 3, because the three translation entries are written without a check.
  for (int k = 1; k <= 3; ++k) w(k) = F[k - 1];
  // The share of a mode is the force dotted with the mode's displacement vector at p, so the same
  // rule serves rotations and flexible modes.
  for (int k = 4; k <= nmot; ++k) {
    const std::array<float, 3> v = panel_model::GET_MODE_VECTOR(k, p);
    w(k) = F[0] * v[0] + F[1] * v[1] + F[2] * v[2];
  }
  RegulatorsModule& m = regulators;
  if (m.point_force.extent(1) != nmot) m.point_force = FArray<float, 2>(nmot, 25);
  // The list holds 25 points. A further force still counts in w, and so in the total of REGS, but
  // gets no entry here.
  if (m.npoint >= 25) return;
  ++m.npoint;
  for (int c = 1; c <= 3; ++c) m.point_xyz(c, m.npoint) = p[c - 1], m.point_force(c, m.npoint) = F[c - 1];
}

// Rigid velocity (translation plus rotation rates crossed with p) at level l of h.
void rigid_at(const FArray<float, 2>& h, int l, const float p[3], float v[3]) {
  // Columns 4 to 6 are the rotation rates. With only w6 = 0.1 and p = (10, 0, 0) the result is v =
  // (0, 1, 0).
  const float w4 = h(l, 4), w5 = h(l, 5), w6 = h(l, 6);
  v[0] = h(l, 1) + w5 * p[2] - w6 * p[1];
  v[1] = h(l, 2) + w6 * p[0] - w4 * p[2];
  v[2] = h(l, 3) + w4 * p[1] - w5 * p[0];
}

// out must not be the same array as v, since each row is written while v is still being read for
// the next.
void mat_vec(const float A[3][3], const float v[3], float out[3]) {
  for (int r = 0; r < 3; ++r) out[r] = A[r][0] * v[0] + A[r][1] * v[1] + A[r][2] * v[2];
}

// The mirror rule: symmetric parts with y negated, antisymmetric parts with x and z negated.
void add_mirrored(float acc[3], const float* v, bool mirror, bool symmetric) {
  // For v = (2, 3, 4) on a mirrored fin the symmetric part adds (2, -3, 4) and the antisymmetric
  // part (-2, 3, -4); without mirroring both add v unchanged.
  const float s[3] = {(!mirror || symmetric) ? 1.0f : -1.0f, (mirror && symmetric) ? -1.0f : 1.0f,
                      (!mirror || symmetric) ? 1.0f : -1.0f};
  for (int k = 0; k < 3; ++k) acc[k] += s[k] * v[k];
}

// Five-point one-sided derivative at the newest value h[4], with h[0] the oldest and dt between
// neighbours. For h = 0, 1, 2, 3, 4 and dt = 1 it gives (100 - 144 + 72 - 16) / 12 = 1.
float backward_difference(const float* h, float dt) {
  return (25 * h[4] - 48 * h[3] + 36 * h[2] - 16 * h[1] + 3 * h[0]) / (12 * dt);
}

// Adds only a roll moment to F, with no point force. Roll and its rate are read at level 5 in
// either pass, unlike the hull fins and foils, whose motions follow the level of the pass.
void global_fin(const RegsPass& c, int i, int j, FArray<float, 1>& F) {
  RegulatorsModule& m = regulators;
  auto P = [&](int k) { return m.rp(i, j, k); };
  const float phi = (*c.sdis)(5, 4), phidot = (*c.svel)(5, 4);
  float a = 0;
  switch (m.MODEL(i)) {
    case 441: a = P(5) + P(6) * std::sin(kTwoPi * c.t / P(7) + P(8)); break;
    // Square wave between two angles: P(5) = 0.1 and P(6) = 0.2 give 0.3 while the sine is
    // positive and -0.1 otherwise, a sine of exactly zero included.
    case 442: a = std::sin(kTwoPi * c.t / P(7) + P(8)) > 0.0f ? P(5) + P(6) : P(5) - P(6); break;
    default: a = P(5) + P(6) * phi + P(7) * phidot; break;
  }
  const float UP4 = c.U * P(4);
  // The lift is linear in the angle a in radians, and P(4) scales the ship speed before it is
  // squared.
  const float L = 0.5f * P(1) * P(2) * UP4 * UP4 * a;
  const float M = P(3) * L;
  if (c.nmot >= 4) F(4) += M;
  // These slots are shared with the other models, where 7, 8, 59 and 60 can mean something else,
  // so they must be picked up before the next member is computed.
  m.ivval(7) = phi * kToDeg;
  m.ivval(8) = phidot * kToDeg;
  m.ivval(17) = M;
  m.ivval(59) = a * kToDeg;
  m.ivval(60) = L;
  if (c.kind == 1) {
    name_slot(7, " Roll displacement, deg.");
    name_slot(8, " Roll velocity, deg/s.");
    name_slot(17, " Roll moment from global fin.");
    name_slot(59, " Active fin angle, deg.");
    name_slot(60, " Lift force on active fin. ");
  }
}

// CL, Area and BB(1..4) of a hull fin with their labels.
void fin_coefficient_lines(int u, int i, int j) {
  const char* labels[6] = {" CL        ", " Area      ", " BB(1)     ", " BB(2)     ", " BB(3)     ", " BB(4)     "};
  const int ks[6] = {7, 8, 10, 11, 12, 13};
  for (int n = 0; n < 6; ++n) reg_line(u, fio::fstr("(A,F12.5)", labels[n], regulators.rp(i, j, ks[n])));
}

// Runs in each pass and does not look at IPRINT; only an echo unit of 0 silences it.
void fin_trace(int i, int j, int metcon) {
  RegulatorsModule& m = regulators;
  const int u = m.echo_unit;
  if (u == 0) return;
  auto P = [&](int k) { return m.rp(i, j, k); };
  reg_params_line(u, m, i, j, m.NRP(i));
  reg_line(u, fio::fstr("*", " Test Print from Regs Model 453: "));
  reg_line(u, fio::fstr("(A,I12)", " Metcon    ", metcon));
  reg_line(u, fio::fstr("(A,I12)", " J         ", static_cast<int>(P(19))));
  reg_line(u, fio::fstr("(A,I12)", " Ibuddy    ", static_cast<int>(P(20))));
  fin_coefficient_lines(u, i, j);
  reg_line(u, fio::fstr("*", " T-Fin(II,JJ)   II=1,3  JJ=1,3 "));
  // Each printed row holds one component of the three fin axes, so the axes stand as columns:
  // P(21..23), P(24..26) and P(27..29).
  for (int r = 0; r < 3; ++r) reg_line(u, fio::fstr("*", P(21 + r), P(24 + r), P(27 + r)));
}

void fin_parameters_after(int i, int j) {
  RegulatorsModule& m = regulators;
  const int u = m.echo_unit;
  if (u == 0) return;
  reg_line(u, " Par. etter Fins: ");
  fin_coefficient_lines(u, i, j);
}

// Copies the requested slots of the member just computed. k runs on over all systems and members,
// so selected(n) lines up with row n of IVTAB when the requests are ordered by system and then by
// member.
void select_values(int i, int j, int& k) {
  RegulatorsModule& m = regulators;
  for (int n = 1; n <= m.NIVS; ++n) {
    if (m.ivsys(n) != i || m.IVTAB(2, n) != j) continue;
    const int v = m.IVTAB(3, n);
    ++k;
    // A request for a slot outside 1 to IV_SLOTS still takes its place in the list, with value 0
    // and a blank name, so the later ones do not shift.
    const bool in_range = v >= 1 && v <= IV_SLOTS;
    m.selected(k) = in_range ? m.ivval(v) : 0.0f;
    m.selected_name(k) = in_range ? m.ivname(v) : std::string(60, ' ');
  }
}

// Reads the names from ivname, which the members fill during the first pass, so it has to come
// after the member loop.
void write_iv_header(int unit) {
  const RegulatorsModule& m = regulators;
  reg_line(unit, " Intermediate variables listed:");
  reg_line(unit, fio::fstr("(A,I3,A)", " First variable is Time. The other", m.NIVS, " are:"));
  reg_line(unit, " Model: Member: Var.no:   Variable:");
  for (int n = 1; n <= m.NIVS; ++n) {
    const int v = m.IVTAB(3, n);
    const std::string name = v >= 1 && v <= IV_SLOTS ? trimmed_name(m.ivname(v)) : std::string();
    reg_line(unit, fio::fstr("(3I7,2X,A)", m.IVTAB(1, n), m.IVTAB(2, n), v, name));
  }
}

}  // namespace

// A name of blanks only becomes an empty string.
std::string trimmed_name(const std::string& s) {
  const auto e = s.find_last_not_of(' ');
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

// Builds the velocity from the two tangential slopes of the spline over the 3 by 3 stencil q and
// the normal part O. The 1, 6, 1 weights average the end differences across the other direction.
// With q[2] = q[5] = q[8] = 1 and the rest 0, N = 4 * (1 + 6 + 1) = 32 and M = 0; equal
// coefficients leave only O.
std::array<float, 3> memory_flow_velocity(const float q[9], float O, const float f[9]) {
  const float N = 4.0f * ((q[2] - q[0]) + 6.0f * (q[5] - q[3]) + (q[8] - q[6]));
  const float M = 4.0f * ((q[6] - q[0]) + 6.0f * (q[7] - q[1]) + (q[8] - q[2]));
  // rows t1, t2, n of the frame stored column by column
  std::array<float, 3> v{};
  for (int k = 0; k < 3; ++k) v[static_cast<std::size_t>(k)] = N * f[3 * k] + M * f[3 * k + 1] + O * f[3 * k + 2];
  return v;
}

// Sums the flow at hull panel J, subtracts it from the panel's own velocity, turns the result into
// the fin's axes and takes the lift from the angle between fin and inflow. Leaves the force in w
// and the parts in slots 14 to 19 and 21 to 59, and returns the fin angle in radians.
float fins(const RegsPass& c, int i, int j, int metcon, FArray<float, 1>& w) {
  RegulatorsModule& m = regulators;
  if (metcon < 1 || metcon > 3)
    reg_stop({fio::fstr("*", "ERROR: Error detected in fins:"), fio::fstr("*", "METCON = ", metcon)});
  auto P = [&](int k) { return m.rp(i, j, k); };
  const int J = static_cast<int>(P(19));
  const bool mirror = static_cast<int>(P(20)) == 1;
  // The three axes are given in ship coordinates: e1 is the direction along which the fin speed is
  // measured, and e3 is the direction of the lift.
  const float e1[3] = {P(21), P(22), P(23)}, nn[3] = {P(24), P(25), P(26)}, e3[3] = {P(27), P(28), P(29)};
  const float CL = P(7), Area = P(8);
  const float BB[4] = {P(10), P(11), P(12), P(13)};
  FArray<float, 1>& s = m.ivval;
  // The hull_flow callback adds into slots 24 to 29 and may return before filling the others, so
  // values of an earlier member would leak in without this reset.
  for (int n = 21; n <= 41; ++n) s(n) = 0.0f;
  // The callback gets the address of slot 1, so that slot n is s[n - 1] on its side.
  if (c.hull_flow) c.hull_flow(J, mirror, c.kind, &s(1));
  // The base flow is mirrored in the slot itself, whereas the parts in slots 24 to 41 are mirrored
  // only while being summed and are listed unmirrored.
  if (mirror) s(22) = -s(22);
  float fluid[3] = {s(21), s(22), s(23)};
  // The triples alternate between symmetric and antisymmetric parts: b = 30 gives index 2,
  // symmetric, and b = 33 gives index 3, antisymmetric.
  for (int b = 24; b <= 39; b += 3) add_mirrored(fluid, &s(b), mirror, ((b - 24) / 3) % 2 == 0);
  for (int k = 0; k < 3; ++k) s(42 + k) = fluid[k];
  // the fin's own velocity at the panel point
  float p[3] = {0, 0, 0}, frame_speed = 0;
  if (c.hull_panel) c.hull_panel(J, p, frame_speed);
  if (mirror) p[1] = -p[1];
  // Pass 1 reads level 4 of the histories and pass 2 level 5.
  const int l = c.kind + 3;
  float vb[3];
  rigid_at(*c.svel, l, p, vb);
  // Modes from 7 up add the flexible velocity at the same point; modes 1 to 6 are already in
  // rigid_at.
  for (int k = 7; k <= c.nmot; ++k) {
    const std::array<float, 3> mv = panel_model::GET_MODE_VECTOR(k, p);
    for (int r = 0; r < 3; ++r) vb[r] += (*c.svel)(l, k) * mv[static_cast<std::size_t>(r)];
  }
  float ve[3];
  mat_vec(c.R, vb, ve);
  // The frame speed is added along x only after the rotation, because it belongs to the
  // earth-fixed axes and not to the ship's.
  ve[0] += frame_speed;
  float rel[3], ship[3];
  for (int k = 0; k < 3; ++k) s(45 + k) = ve[k], rel[k] = ve[k] - fluid[k], s(48 + k) = rel[k];
  // The indices of R are swapped here, which applies the transpose and brings the relative
  // velocity back to ship axes.
  for (int r = 0; r < 3; ++r) ship[r] = c.R[0][r] * rel[0] + c.R[1][r] * rel[1] + c.R[2][r] * rel[2];
  for (int k = 0; k < 3; ++k) s(51 + k) = ship[k];
  const float vf[3] = {dot3(e1, ship), dot3(nn, ship), dot3(e3, ship)};
  for (int k = 0; k < 3; ++k) s(54 + k) = vf[k];
  const float Ufin = vf[0];
  // atan2 keeps the inflow angle defined when the speed along the fin is zero.
  const float inflow = std::atan2(vf[2], vf[0]);
  s(57) = Ufin;
  s(58) = inflow * kToDeg;
  float a = BB[0];
  if (metcon == 1) {
    // With a zero amplitude the sine is skipped, so a period BB[2] of 0 is then harmless. The two
    // pi used here is rounded differently from the one of the square wave; exchanging them shifts
    // results slightly.
    if (BB[1] != 0.0f) a = BB[0] + BB[1] * std::sin(rounded_pi::kTwoPiSixDecimals * c.t / BB[2] + BB[3]);
  } else if (metcon == 2) {
    if (BB[1] != 0.0f) a = std::sin(kTwoPi * c.t / BB[2] + BB[3]) > 0.0f ? BB[0] + BB[1] : BB[0] - BB[1];
  } else {
    a = BB[0] + BB[1] * (*c.sdis)(5, 4) + BB[2] * (*c.svel)(5, 4);
  }
  // The working angle is the fin angle less the inflow angle. CL = 2, Area = 1, Ufin = 3, a = 0.1
  // and inflow = 0.04 give 0.5 * 2 * 9 * 0.06 = 0.54.
  const float L = 0.5f * CL * Area * Ufin * Ufin * (a - inflow);
  s(59) = L;
  const float F[3] = {L * e3[0], L * e3[1], L * e3[2]};
  member_force(c.nmot, F, p, w);
  // Must follow member_force, which fills w. With fewer than six modes the remaining slots are
  // left alone.
  for (int k = 1; k <= 6 && k <= c.nmot; ++k) s(13 + k) = w(k);
  if (c.kind == 1) {
    static const char* const names[] = {
        "Surge force - Ffin(1):", "Sway force - Ffin(2):", "Heave force - Ffin(3):", "Roll moment - Ffin(4):",
        "Pitch moment - Ffin(5):", "Yaw moment - Ffin(6):"};
    for (int n = 0; n < 6; ++n) name_slot(14 + n, names[n]);
    static const char* const flows[] = {
        "Base flow - VelX:", "Base flow - VelY:", "Base flow - VelZ:",
        "Local flow - VlcX:", "Local flow - VlcY:", "Local flow - VlcZ:",
        "Local flow - VlcXa:", "Local flow - VlcYa:", "Local flow - VlcZa:",
        "Symmetric memory flow - VlcX:", "Symmetric memory flow - VlcY:", "Symmetric memory flow - VlcZ:",
        "Anti-symmetric memory flow - VlcXa:", "Anti-symmetric memory flow - VlcYa:",
        "Anti-symmetric memory flow - VlcZa:",
        "Incoming wave - VlcX:", "Incoming wave - VlcY:", "Incoming wave - VlcZ:",
        "Incoming antisymmetric wave - VlcXA:", "Incoming antisymmetric wave - VlcYA:",
        "Incoming antisymmetric wave - VlcZA:",
        "Global frame fluid velocity VelX:", "Global frame fluid velocity VelY:", "Global frame fluid velocity VelZ:",
        "Earth fixed panel velocity - VelpX:", "Earth fixed panel velocity - VelpY:",
        "Earth fixed panel velocity - VelpZ:",
        "Relative earth fixed fluid velocity - VelX:", "Relative earth fixed fluid velocity - VelY:",
        "Relative earth fixed fluid velocity - VelZ:",
        "Relative TORV frame velocity - VelX:", "Relative TORV frame velocity - VelY:",
        "Relative TORV frame velocity - VelZ:",
        "Relative fin frame velocity - VelX:", "Relative fin frame velocity - VelY:",
        "Relative fin frame velocity - VelZ:",
        "Fluid velocity along fin X-axis - U_fin:", "Velocity direction angle - VelAng:",
        "Lift force on the fin - Vlift:"};
    for (int n = 0; n < 39; ++n) name_slot(21 + n, flows[n]);
  }
  return a;
}

// Finds the foil's position and inflow, measures the ship's response, passes it through the demand
// filter and the actuator, and turns the total angle into lift. Filter and actuator read the
// current state and write the next one beside it, so repeating a pass does not advance them;
// REGS_UPDATE does that.
void fins711calc(const RegsPass& c, int i, int j, FArray<float, 1>& w) {
  RegulatorsModule& m = regulators;
  auto P = [&](int k) { return m.rp(i, j, k); };
  float ws[41];
  // ws uses the parameter numbers as indices. 23, 25, 27 and 29 hold the demand angle, its rate,
  // the actuator angle and its rate, each followed by its next value; 31 to 35 and 36 to 40 hold
  // the response and its rate over five levels.
  for (int k = 23; k <= 40; ++k) ws[k] = P(k);
  const int l = c.kind + 3;
  const FArray<float, 2>& sd = *c.sdis;
  const FArray<float, 2>& sv = *c.svel;
  const FArray<float, 2>& sa = *c.sacc;
  const float fp[3] = {P(3), P(4), P(5)};
  float fd[3] = {0, 0, 0}, fv[3] = {0, 0, 0}, fa[3] = {0, 0, 0};
  for (int k = 7; k <= c.nmot; ++k) {
    const std::array<float, 3> mv = panel_model::GET_MODE_VECTOR(k, fp);
    for (int r = 0; r < 3; ++r) {
      const float v = mv[static_cast<std::size_t>(r)];
      fd[r] += sd(l, k) * v, fv[r] += sv(l, k) * v, fa[r] += sa(l, k) * v;
    }
  }
  const float x0 = c.x0tvg ? (*c.x0tvg)(l) : 0.0f, y0 = c.y0tvg ? (*c.y0tvg)(l) : 0.0f;
  float pos[3];
  // With ILIN = 0 the foil stays at its mean place on the track; otherwise flexible motion,
  // rotation and rigid displacement are added in that order, the first two before the shift to the
  // earth-fixed origin.
  if (c.ILIN == 0) {
    pos[0] = x0 + fp[0], pos[1] = y0 + fp[1], pos[2] = fp[2];
  } else {
    const float q[3] = {fp[0] + fd[0], fp[1] + fd[1], fp[2] + fd[2]};
    mat_vec(c.R, q, pos);
    pos[0] += x0 + sd(l, 1), pos[1] += y0 + sd(l, 2), pos[2] += sd(l, 3);
  }
  float eta = 0, wv[3] = {0, 0, 0};
  if (c.wave) c.wave(pos, c.t, eta, wv);
  // Turns the horizontal wave velocity into axes that follow the yaw: (1, 0) at a yaw of 90
  // degrees becomes (0, -1).
  if (c.ILIN >= 1) {
    const float psi = sd(l, 6);
    const float u = wv[0], v = wv[1];
    wv[0] = u * std::cos(psi) + v * std::sin(psi);
    wv[1] = -u * std::sin(psi) + v * std::cos(psi);
  }
  float vb[3], vm[3];
  rigid_at(sv, l, fp, vb);
  for (int r = 0; r < 3; ++r) vb[r] += fv[r];
  mat_vec(c.M, vb, vm);
  vm[0] += c.U;
  float d[3], df[3];
  // Velocity of the water relative to the foil; the next step applies the transpose of N to bring
  // it to the axes in which n is given.
  for (int r = 0; r < 3; ++r) d[r] = wv[r] - vm[r];
  for (int k = 0; k < 3; ++k) df[k] = d[0] * c.N[0][k] + d[1] * c.N[1][k] + d[2] * c.N[2][k];
  // Positive when the water streams aft past the foil.
  const float s = -df[0];
  const float n[3] = {P(6), P(7), P(8)};
  float alpha_i = 0;
  // The linear form divides by the ship speed and gives 0 at rest. The other form uses the true
  // inflow and keeps 0 unless s is positive: df = (-10, 0, 1) with n = (0, 0, 1) gives atan2(1,
  // 10), about 0.0997.
  if (c.ILIN == 0) {
    alpha_i = c.U != 0.0f ? dot3(df, n) / c.U : 0.0f;
  } else if (s > 0.0f) {
    alpha_i = std::atan2(dot3(df, n), s);
  }
  float nvec[3];
  mat_vec(c.M, n, nvec);
  const float lat = nvec[1] * nvec[1] + nvec[2] * nvec[2];
  // The square root of lat is the divisor of the correction below, so a normal along x has to stop
  // here.
  if (lat <= 0.0f)
    reg_stop({fio::fstr("*", "ERROR: Error detected in fins711calc:"), fio::fstr("*", "Lift direction is along x-axis."),
              fio::fstr("*", "xpos    = ", pos[0]), fio::fstr("*", "ypos    = ", pos[1]),
              fio::fstr("*", "zpos    = ", pos[2]), fio::fstr("*", "rnx     = ", n[0]),
              fio::fstr("*", "rny     = ", n[1]), fio::fstr("*", "rnz     = ", n[2]),
              fio::fstr("*", "nvec(1) = ", nvec[0]), fio::fstr("*", "nvec(2) = ", nvec[1]),
              fio::fstr("*", "nvec(3) = ", nvec[2])});
  // Takes off the slant of the turned normal towards x: nvec = (0.0998, 0, 0.995) lowers alpha_i
  // by about 0.1.
  alpha_i -= std::atan(nvec[0] / std::sqrt(lat));
  // the measured response
  const int ieta = static_cast<int>(P(9));
  // Vertical motion of the point with x = P(10) and y = P(11), using the same signs as rigid_at;
  // it serves displacement, velocity and acceleration alike.
  auto vertical = [&](const FArray<float, 2>& h, const float* flex) {
    return h(l, 3) + flex[2] - h(l, 5) * P(10) + h(l, 4) * P(11);
  };
  float x = 0, x1 = 0, x2 = 0;
  switch (ieta) {
    case 1: x = vertical(sd, fd), x1 = vertical(sv, fv), x2 = vertical(sa, fa); break;
    case 2:
      x = vertical(sa, fa);
      // The order matters: x must be in its history before x1 is differenced from it, and x1 in
      // its own before x2 is.
      ws[33 + c.kind] = x;
      x1 = backward_difference(&ws[31], c.dt);
      ws[38 + c.kind] = x1;
      x2 = backward_difference(&ws[36], c.dt);
      break;
    case 3: x = sd(l, 4), x1 = sv(l, 4), x2 = sa(l, 4); break;
    case 4: x = sd(l, 5), x1 = sv(l, 5), x2 = sa(l, 5); break;
    default: {
      std::string line;
      {
        fio::Writer wr(line, "*");
        wr << "ERROR: Error detected in fins711calc: IETA = " << ieta << "rp(" << i << "," << j << ",:22) = ";
        for (int k = 1; k <= 22; ++k) wr << P(k);
        (void)wr.finish();
      }
      reg_stop({line});
    }
  }
  ws[33 + c.kind] = x;
  ws[38 + c.kind] = x1;
  // Negative feedback: P(19) is the overall gain on the weighted response, its rate and its second
  // derivative.
  const float e = -P(19) * (P(20) * x + P(21) * x1 + P(22) * x2);
  // demand filter
  const float b1 = P(16), b2 = P(17), b3 = P(18);
  // b1 is the divisor when the filter has no lag.
  if (b1 == 0.0f)
    reg_stop({fio::fstr("*", "ERROR: Error detected in fins711calc:"), fio::fstr("*", "b1=0.0 is not implemented!")});
  const float dt = c.dt;
  // Explicit step of b1 y + b2 y' + b3 y'' = e, reduced to the terms present. Without lag the
  // demand is set at once. With b1 = 1, b2 = 0.5, dt = 0.1, e = 0.1 and a state of 0 the next
  // value is 0.02.
  if (b2 == 0.0f && b3 == 0.0f) {
    ws[23] = e / b1;
  } else if (b3 == 0.0f) {
    ws[24] = ws[23] + (e - b1 * ws[23]) * dt / b2;
  } else if (b2 == 0.0f) {
    ws[24] = ws[23] + ws[25] * dt;
    ws[26] = ws[25] + (e - b1 * ws[23]) * dt / b3;
  } else {
    ws[24] = ws[23] + ws[25] * dt;
    ws[26] = ws[25] + (e - b1 * ws[23] - b2 * ws[25]) * dt / b3;
  }
  // This is the current state, so with a lag the new e acts on the foil only after the commit.
  const float alpha_d = ws[23];
  // actuator
  const float a1 = P(13), a2 = P(14), a3 = P(15);
  if (a1 == 0.0f)
    reg_stop({fio::fstr("*", "ERROR: Error detected in fins711calc:"), fio::fstr("*", "a1=0.0 is not legal!")});
  // The same scheme for a1 y + a2 y' + a3 y'' = a1 alpha_d, so a constant demand is reached in
  // full whatever a1 is.
  if (a2 == 0.0f && a3 == 0.0f) {
    ws[27] = alpha_d;
  } else if (a3 == 0.0f) {
    ws[28] = ws[27] + (alpha_d - ws[27]) * a1 * dt / a2;
  } else if (a2 == 0.0f) {
    ws[28] = ws[27] + ws[29] * dt;
    ws[30] = ws[29] + (alpha_d - ws[27]) * a1 * dt / a3;
  } else {
    ws[28] = ws[27] + ws[29] * dt;
    ws[30] = ws[29] + ((alpha_d - ws[27]) * a1 - a2 * ws[29]) * dt / a3;
  }
  const float alpha = ws[27];
  const float alpha_t = P(41) + alpha + alpha_i;
  // Rounding to a whole exponent keeps pow defined for negative angles. An even exponent loses the
  // sign of the angle, an odd one keeps it.
  const int expo = static_cast<int>(std::lround(P(42)));
  const float law = std::pow(alpha_t, static_cast<float>(expo));
  float L = 0;
  if (c.ILIN == 0) {
    L = P(1) * 0.5f * P(2) * c.U * c.U * law;
  } else if (pos[2] <= eta) {
    L = P(1) * 0.5f * P(2) * s * s * law;
  }
  const float F[3] = {L * n[0], L * n[1], L * n[2]};
  member_force(c.nmot, F, fp, w);
  // Stores the next states and histories of this pass; the second pass overwrites what the first
  // one left there.
  for (int k = 23; k <= 40; ++k) m.rp(i, j, k) = ws[k];
  // The angles go to slots 2 to 5 in radians, unlike the degrees listed by the fin models.
  const float vals[10] = {x, alpha_t, alpha, alpha_d, alpha_i, L, pos[0], pos[1], pos[2], eta};
  for (int k = 0; k < 10; ++k) m.ivval(k + 1) = vals[k];
  if (c.kind == 1) {
    static const char* const response[4] = {
        "Regulation response: Vertical motion", "Regulation response: Vertical accleration",
        "Regulation response: Roll motion", "Regulation response: Pitch motion"};
    // The index fits the four labels, because the switch above sends any other ieta to reg_stop.
    name_slot(1, response[ieta - 1]);
    static const char* const names[9] = {
        "Total angle (alpha_t)", "Actual angle (alpha)", "Demand angle (alpha_d)", "Incidident angle (alpha_i)",
        "Lift in normal direction (flift)", "X-position of foil (earth fixed)", "Y-position of foil (earth fixed)",
        "Z-position of foil (earth fixed)", "Undisturbed wave elevation at foil."};
    for (int k = 0; k < 9; ++k) name_slot(k + 2, names[k]);
  }
}

// Rebuilds the total force and the point list from zero in each pass, so a pass can be repeated.
// Members add to F in turn, and the requested variables are written once all of them are done.
void REGS(const RegsPass& c, FArray<float, 1>& F) {
  RegulatorsModule& m = regulators;
  F.fill(0.0f);
  m.npoint = 0;
  if (m.point_force.extent(1) != c.nmot) m.point_force = FArray<float, 2>(c.nmot, 25);
  m.point_force.fill(0.0f);
  m.point_xyz.fill(0.0f);
  const int u = m.echo_unit;
  if (c.kind == 1 && m.IPRINT > 0) {
    reg_line(u, "");
    reg_line(u, " Enters Subroutine REGS first time.");
    reg_line(u, fio::fstr("(A,F10.3)", "    Time:                     ", c.t));
    reg_line(u, fio::fstr("(A,I10)", "    IT is:                    ", 1));
    reg_line(u, fio::fstr("(A,I10)", "    Number of Systems:        ", m.NRS));
  }
  if (c.kind == 1 && m.NIVS > 0)
    for (int n = 1; n <= IV_SLOTS; ++n) m.ivname(n) = std::string(60, ' ');
  FArray<float, 1> w(c.nmot);
  int k = 0;
  for (int i = 1; i <= m.NRS; ++i) {
    if (c.kind == 1 && m.IPRINT > 0) {
      reg_line(u, fio::fstr("(A,I7)", " Regulation system number:       ", i));
      reg_line(u, fio::fstr("(A,I7)", "   System model number:          ", m.MODEL(i)));
      reg_line(u, fio::fstr("(A,I7)", "   Multiplicity:                 ", m.MEMBER(i)));
      reg_line(u, fio::fstr("(A,I7)", "   Number of parameters:         ", m.NRP(i)));
    }
    const int model = m.MODEL(i);
    for (int j = 1; j <= m.MEMBER(i); ++j) {
      if (model >= 441 && model <= 443) {
        global_fin(c, i, j, F);
      } else if (is_hull_fin(model)) {
        if (c.kind == 1 && m.IPRINT > 0) reg_line(u, fio::fstr("(A,I7)", "     Parameters for Member number: ", j));
        // Maps the model number to the angle law of fins: 451 is the sine, 452 the square wave and
        // 453 the roll feedback.
        const int metcon = model - 450;
        fin_trace(i, j, metcon);
        w.fill(0.0f);
        (void)fins(c, i, j, metcon, w);
        fin_parameters_after(i, j);
        for (int n = 1; n <= c.nmot; ++n) F(n) += w(n);
      } else if (model == 711) {
        w.fill(0.0f);
        fins711calc(c, i, j, w);
        for (int n = 1; n <= c.nmot; ++n) F(n) += w(n);
      }
      // Has to follow each member directly, since the next one reuses the same slots.
      select_values(i, j, k);
    }
  }
  if (m.NIVS > 0) {
    if (c.kind == 1) {
      write_iv_header(m.iv_unit);
      write_iv_header(m.echo_unit);
    }
    if (m.iv_unit != 0) {
      std::string line;
      {
        fio::Writer wr(line, "*");
        wr << c.t << "  Time[\"nondim\"]";
        (void)wr.finish();
      }
      reg_line(m.iv_unit, line);
      for (int n = 1; n <= m.NIVS; ++n)
        reg_line(m.iv_unit, fio::fstr("(3I3,E14.5,2X,A)", m.IVTAB(1, n), m.IVTAB(2, n), m.IVTAB(3, n), m.selected(n),
                                      trimmed_name(m.selected_name(n))));
    }
  }
  // IPRINT = 1 prints this after pass 1 only, and 2 after both passes.
  if (c.kind <= m.IPRINT) reg_line(u, " Exit from Subroutine REGS.");
}

// Moves the foil states on by one step. It belongs after the last pass of a step and must run
// once: a second call would shift the zeros left behind into the current states.
void REGS_UPDATE() {
  RegulatorsModule& m = regulators;
  for (int i = 1; i <= m.NRS; ++i) {
    // A system without members is passed over before its model number is checked.
    if (m.MEMBER(i) < 1) continue;
    const int model = m.MODEL(i);
    if ((model >= 441 && model <= 443) || is_hull_fin(model)) continue;  // no state between steps
    if (model != 711)
      reg_stop({fio::fstr("*", "ERROR: Error in REGS_UPDATE:"), fio::fstr("*", "member(mm) = ", m.MEMBER(i))});
    for (int j = 1; j <= m.MEMBER(i); ++j) {
      auto P = [&](int k) -> float& { return m.rp(i, j, k); };
      // Next values become current: 24 goes to 23, 26 to 25, 28 to 27 and 30 to 29.
      for (int k = 23; k <= 29; k += 2) P(k) = P(k + 1), P(k + 1) = 0.0f;
      for (int b : {31, 36}) {
        // Ascending order is needed, as each entry is read before it is overwritten. The values 1,
        // 2, 3, 4, 5 become 2, 3, 4, 5 and then 0.
        for (int k = b; k < b + 4; ++k) P(k) = P(k + 1);
        P(b + 4) = 0.0f;
      }
    }
  }
}

}  // namespace kelvo::solver
