/*
 * Prints the result arrays of one dataset as fixed-column text, one row for each of its
 * frequencies. The run kind picks the layout: kind 3 gives six motion tables, kind 2 gives two
 * force tables, and other kinds give one added-mass and damping table for the forced mode. The
 * values come from the global result arrays, so the analyses must have filled these first. A row
 * finds its column there through the caller's slot table, while periods and frequencies are read
 * by position in the group. A kind of result that has been switched off yields no table.
 */
#include "fourier/addmass_tables.hpp"

#include <cmath>
#include <complex>
#include <string>

#include "fourier/harmonic_fit.hpp"
#include "fourier/parameters.hpp"
#include "fourier/result_arrays.hpp"
#include "fourier/result_kinds.hpp"
#include "platform/fio.hpp"

namespace kelvo::fourier {

namespace {

const std::string kRule = std::string(5, ' ') + std::string(74, '-');

void put(int unit, std::string_view text) { (void)fio::write_line(unit, text); }

// Rounds to the nearest degree instead of cutting off, so a heading stored as slightly less than
// 90 degrees in radians still prints as 90.
int whole_degrees(float radians) { return static_cast<int>(std::lround(radians * 180.0f / PI)); }

// The squares are summed in double because they can leave the range of float when the result does
// not: parts of 3e20 and 4e20 have squares near 1e41, yet the amplitude is 5e20.
float amplitude(cfloat z) {
  return static_cast<float>(std::sqrt(static_cast<double>(z.real()) * z.real() + static_cast<double>(z.imag()) * z.imag()));
}

std::string point(const AddmassArgs& a) {
  return fio::fstr("(F9.3,A,F9.3,A,F9.3,A)", a.xmtn, ",", a.ymtn, ",", a.zmtn, ")");
}

struct AmplitudeTable {
  int indent;
  const char* title;
  const char* columns;
  const char* units;
  // Points into the global result arrays and owns nothing; the descriptor is meant to live no
  // longer than the call that prints it.
  const FArray<cfloat, 2>* tf;
  int first;  // component 1 (surge-heave-pitch) or 2 (sway-roll-yaw)
  bool forces;
};

void amplitude_table(const AddmassArgs& a, const AmplitudeTable& t) {
  const int u = a.unit;
  put(u, "");
  put(u, "");
  put(u, kRule);
  put(u, std::string(static_cast<std::size_t>(t.indent), ' ') + t.title);
  put(u, kRule);
  put(u, (t.forces ? std::string(14, ' ') + "Moments wrt : (x,y,z) = (" : std::string(12, ' ') + "Translations at : (x,y,z) = (") +
             point(a));
  put(u, kRule);
  put(u, std::string(6, ' ') + "Speed Heading Period" + std::string(5, ' ') + t.columns);
  put(u, kRule);
  put(u, std::string(6, ' ') + " L/T    deg      T       " + t.units);
  put(u, kRule);
  for (int i = 1; i <= a.nc; ++i) {
    // Two different indices are in play: the position in the group (freq_offset + i) reads the
    // period, and the slot stored at that position is the column of the result array. With an
    // offset of 4, the first row reads position 5 of both group tables.
    const int col = (*a.group_slot)(a.freq_offset + i);
    // The 1P scale factor stands after the F fields on purpose. It shifts a digit in front of the
    // point for the E fields, but would print a following F value ten times too large.
    fio::Writer w(u, "(4X,F7.3,I6,F9.3,1P,3(E11.3,I5))");
    w << a.speed << whole_degrees(a.heading) << (*a.group_period)(a.freq_offset + i);
    // The step of two picks components 1, 3, 5 or 2, 4, 6, which fills exactly the three amplitude
    // and phase pairs of the format.
    for (int c = t.first; c <= 6; c += 2) {
      const cfloat z = (*t.tf)(c, col);
      w << amplitude(z) << static_cast<int>(std::lround(phase_deg(z.real(), z.imag())));
    }
    (void)w.finish();
  }
}

struct ModeTable {
  int indent;
  const char* title;
  const char* added;
  const char* damping;
  const char* units;
};

// Indexed by mode - 1. In the headings the second digit is the forced mode and the first is the
// responding component, in the order in which mode_table prints the values, so texts and loops
// have to change together.
constexpr ModeTable kModes[6] = {
    {20, "ADDED MASS AND DAMPING DUE TO SURGE", "     A11       A31       A51  ", "     B11       B31       B51  ",
     "  M         M         ML       M/T       M/T       ML/T"},
    {20, "ADDED MASS AND DAMPING DUE TO SWAY ", "     A22       A42       A62  ", "     B22       B42       B62  ",
     "  M        ML         ML       M/T       ML/T      ML/T"},
    {20, "ADDED MASS AND DAMPING DUE TO HEAVE", "     A13       A33       A53  ", "     B13       B33       B53  ",
     "  M         M         ML       M/T       M/T       ML/T"},
    {20, "ADDED MASS AND DAMPING DUE TO ROLL (in radians)", "     A24       A44       A64  ",
     "     B24       B44       B64  ", "  ML       ML2       ML2       ML/T      ML2/T     ML2/T"},
    {20, "ADDED MASS AND DAMPING DUE TO PITCH (in radians)", "     A15       A35       A55  ",
     "     B15       B35       B55  ", "  ML        ML       ML2       ML/T      ML/T      ML2/T"},
    {21, "ADDED MASS AND DAMPING DUE TO YAW (in radians)", "     A26       A46       A66  ",
     "     B26       B46       B66  ", "  ML       ML2       ML2       ML/T      ML2/T     ML2/T"},
};

void mode_table(const AddmassArgs& a) {
  const ResultArrays& r = result_arrays;
  // A mode outside 1 to 6 falls back to surge, which keeps the lookup in kModes within its six
  // entries.
  const int mode = a.mode >= 1 && a.mode <= 6 ? a.mode : 1;
  const ModeTable& t = kModes[mode - 1];
  const int u = a.unit;
  for (int i = 0; i < (mode == 1 ? 4 : 2); ++i) put(u, "");
  put(u, kRule);
  put(u, std::string(static_cast<std::size_t>(t.indent), ' ') + t.title);
  put(u, kRule);
  put(u, std::string(14, ' ') + "Moments wrt : (x,y,z) = (" + point(a));
  put(u, kRule);
  put(u, std::string(6, ' ') + "Speed  Omega" + t.added + t.damping);
  put(u, "");
  put(u, kRule);
  put(u, std::string(22, ' ') + t.units);
  put(u, kRule);
  // Odd modes are tabulated with the odd components and even modes with the even ones: mode 5
  // prints components 1, 3 and 5, matching A15, A35 and A55.
  const int first = mode % 2 == 1 ? 1 : 2;
  for (int i = 1; i <= a.nc; ++i) {
    const int col = (*a.group_slot)(a.freq_offset + i);
    const float w = (*a.group_freq)(a.freq_offset + i);
    // Encounter frequency with the deep-water wavenumber w*w/grav. For speed 5, heading 180
    // degrees, w = 1 and grav = 9.81 it is 1 + 5/9.81, about 1.51; at 90 degrees the cosine
    // vanishes and it equals w.
    const float we = w - std::cos(a.heading) * a.speed * (w * w) / a.grav;
    fio::Writer out(u, "(4X,F7.3,F7.3,1P,6E10.2)");
    out << a.speed << we;
    // The three added-mass values must all precede the three damping values, since the heading
    // puts the A columns before the B columns.
    for (int c = first; c <= 6; c += 2) out << r.added_mass(c, col, mode);
    for (int c = first; c <= 6; c += 2) out << r.damping(c, col, mode);
    (void)out.finish();
  }
}

}  // namespace

void write_addmass(const AddmassArgs& a) {
  const ResultArrays& r = result_arrays;
  const ResultKinds& k = result_kinds;
  if (a.run_kind == 3) {
    if (!k.MOTIONS_ON) return;  // the motion analysis was dropped: no tables to show
    const char* c1 = "|M1|    <M1     |M3|    <M3     |M5|    <M5";
    const char* c2 = "|M2|    <M2     |M4|    <M4     |M6|    <M6";
    const AmplitudeTable tables[6] = {
        {23, "MOTION AMPLITUDES IN SURGE-HEAVE-PITCH", c1, " L/L    deg      L/L    deg     deg/L   deg", &r.tf_disp, 1, false},
        {25, "MOTION AMPLITUDES IN SWAY-ROLL-YAW", c2, " L/L    deg     deg/L   deg     deg/L   deg", &r.tf_disp, 2, false},
        {23, "VELOCITY AMPLITUDES IN SURGE-HEAVE-PITCH", c1, "L/TL    deg     L/TL    deg    deg/TL   deg", &r.tf_vel, 1, false},
        {25, "VELOCITY AMPLITUDES IN SWAY-ROLL-YAW", c2, "L/TL    deg    deg/TL   deg    deg/TL   deg", &r.tf_vel, 2, false},
        {23, "ACCELERATION AMPLITUDES IN SURGE-HEAVE-PITCH", c1, "1/T2    deg     1/T2    deg   deg/T2L   deg", &r.tf_acc, 1,
         false},
        {25, "ACCELERATION AMPLITUDES IN SWAY-ROLL-YAW", c2, "1/T2    deg   deg/T2L   deg    deg/T2L   deg", &r.tf_acc, 2,
         false},
    };
    for (const AmplitudeTable& t : tables) amplitude_table(a, t);
    return;
  }
  if (!k.FORCES_ON) return;  // the force analysis was dropped
  if (a.run_kind == 2) {
    amplitude_table(a, {24, "EXCITING FORCES IN SURGE-HEAVE-PITCH", "|X1|    <X1     |X3|    <X3     |X5|    <X5",
                        "M/T2    deg     M/T2    deg    M/LT2   deg", &r.tf_exforce, 1, true});
    amplitude_table(a, {26, "EXCITING FORCES IN SWAY-ROLL-YAW", "|X2|    <X2     |X4|    <X4     |X6|    <X6",
                        "M/T2    deg    M/LT2    deg    M/LT2   deg", &r.tf_exforce, 2, true});
    return;
  }
  // Reached by any run kind other than 2 and 3, once the check on the force analysis has passed.
  mode_table(a);
}

}  // namespace kelvo::fourier
