#include "input/inslv.hpp"

#include "input/detail.hpp"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>

#include "input/input_files.hpp"
#include "platform/file_helpers.hpp"
#include "platform/fio.hpp"
#include "platform/rounded_pi.hpp"
#include "platform/stop.hpp"

namespace kelvo::input {

using detail::trim_right;
using detail::free_line;

InslvModule inslv;

namespace {
constexpr float kM = std::numeric_limits<float>::max();
constexpr int kDebugUnit = 123;



float to_radians(float deg) { return deg * rounded_pi::kPi / 180.0f; }

void transform(const InslvContext& c, float& x, float& y, float& z) {
  const auto& f = c.frame;
  panel_model::TRANSFORM_POINT(x, y, z, f.x0, f.y0, f.z0, f.angle_x, f.angle_y, f.angle_z, f.rotate_first);
}
}  // namespace

float scaled_length(float value, float L) {
  if (value == kM || value == -kM) return value;
  return value / L;
}

float inslv_wave_number(float omega, float g, float depth) {
  const float k0 = omega * omega / g;
  if (!(depth > 0.0f)) return k0;
  float k = 1.0f;
  for (int it = 0; it < 100; ++it) {
    const float kh = k * depth;
    float knew;
    if (kh < 12.0f) {
      const float t = std::tanh(kh);
      const float ch = std::cosh(kh);
      knew = k - (k * t - k0) / (t + kh / (ch * ch));
    } else {
      knew = k0;
    }
    const bool done = std::fabs(knew - k) < 1.0e-7f;
    k = knew;
    if (done) break;
  }
  return k;
}

void inslv_waves_and_span(InslvContext& c) {
  InslvModule& m = inslv;
  KelvoInp& in = c.items;
  const float L = in.ALENGTH, g = in.GRAV;
  m.sqrt_g = std::sqrt(g);
  m.sqrt_g_over_l = std::sqrt(g / L);
  m.sqrt_gl = std::sqrt(g * L);

  if (c.nmot == 6 && in.MODE == 7) in.MODE = -1;
  // the motion modes of a run: 0 a free body, -1 a restrained one, 1 to nmot a forced
  // oscillation of that mode (the mode indexes the motion histories)
  if (in.MODE < -1 || in.MODE > c.nmot) {
    free_line(c.listing, "ERROR: Error detected in inslv");
    free_line(c.listing, "       MODE = " + std::to_string(in.MODE) +
                             " selects no motion of this body; expected is 0 (free body),");
    free_line(c.listing, "       -1 (restrained body) or a forced mode from 1 to", c.nmot);
    STOP_PROGRAM(0);
  }
  if (in.ILIN == 0) {
    in.IPRS2 = 0;
  } else if (in.ILIN == 3) {
    if (in.IPRS2 == 2) in.IPRS2 = 1;
  } else {
    if (!fio::unit_is_open(kDebugUnit) ||
        (fio::Writer(kDebugUnit, "*") << "ERROR: Invalid option for ILIN, ILIN = " << in.ILIN).finish() != 0) {
      free_line(c.listing, "ERROR: Not able to write into debug.log.");
      STOP_PROGRAM(0);
    }
    // the same line on standard output and on the listing, where the run's end is read
    std::fputs(fio::fstr("*", "ERROR: Invalid option for ILIN, ILIN = ", in.ILIN).c_str(), stdout);
    std::fputs("\n", stdout);
    free_line(c.listing, "ERROR: Invalid option for ILIN, ILIN = ", in.ILIN);
    STOP_PROGRAM(0);
  }
  if (c.flex) {
    // the flexible variant takes the initial angles into radians here, once
    for (int i = 4; i <= 6; ++i) {
      in.SDIS0(i) = to_radians(in.SDIS0(i));
      in.SVEL0(i) = to_radians(in.SVEL0(i));
    }
  }
  m.motion_solved = in.MODE == 0 ? 1 : 0;
  m.ndof_aux = 0;
  for (int k = 1; k <= c.nmot; ++k)
    if (in.MFFB(k) == 0) ++m.ndof_aux;

  if (in.IWAVE_MODEL < 8 && in.NOMEGA > 1000) {
    free_line(c.listing, "ERROR: MAXNOMEGA is too small; ", "check config.inc");
    STOP_PROGRAM(0);
  }
  if (in.IWAVE_MODEL == 8 || in.IWAVE_MODEL == 9 || in.IWAVE_MODEL == -9) {
    // the series of model -9 takes model 9's arguments, so its origin and offset are scaled too
    in.X0_SWD = scaled_length(in.X0_SWD, L);
    in.Y0_SWD = scaled_length(in.Y0_SWD, L);
    in.T0_SWD = in.T0_SWD * m.sqrt_g_over_l;
    free_line(c.listing, "INFO: Only the first wave heading defined ", "will be used.");
    if (in.NOMEGA == 0) in.BETA(1) = to_radians(in.BETA(1));
  }
  const float depth = namelist_module.SEA_DEPTH;
  for (int j = 1; j <= in.NOMEGA; ++j) {
    const float heading_deg = in.MODE < 1 ? in.BETA(j) : 90.0f;
    if (in.MODE == 4 || in.MODE == 5 || in.MODE == 6) in.AMPLTD(j) = to_radians(in.AMPLTD(j));
    in.BETA(j) = to_radians(heading_deg);
    in.PHASE(j) = to_radians(in.PHASE(j));
    m.wave_omega(j) = rounded_pi::kTwoPi / in.PERIOD(j);
    const float k = inslv_wave_number(m.wave_omega(j), g, depth);
    m.wave_k(j) = k;
    m.wave_omega_e(j) = m.wave_omega(j) - k * in.SPEEDX * std::cos(in.BETA(j));
  }

  if (in.TMAX <= 0.0f) {
    float w_min = 1.0e10f;
    for (int i = 1; i <= in.NOMEGA; ++i) {
      w_min = std::fmin(w_min, std::fabs(m.wave_omega_e(i)));
      for (int j = i + 1; j <= in.NOMEGA; ++j)
        w_min = std::fmin(w_min, std::fabs(std::fabs(m.wave_omega_e(i)) - std::fabs(m.wave_omega_e(j))));
    }
    if (in.NOMEGA < 1 || w_min == 0.0f) {
      // The span follows from the slowest beat of the encounter frequencies: without
      // components, or with a zero frequency or two equal ones, it has no length.
      free_line(c.listing, "ERROR: Error detected in inslv");
      free_line(c.listing, "       TMAX is not given and no simulation span follows from the wave components.");
      free_line(c.listing, "       Please give TMAX.");
      STOP_PROGRAM(0);
    }
    in.TMAX = static_cast<float>(in.NO_OF_CYCLES) * rounded_pi::kTwoPi / w_min - in.TMAX;
  }
  // a run of at least one step: trunc((TMAX + 0.1 TSTEP) / TSTEP) >= 1
  if (in.TMAX + 0.1f * in.TSTEP < in.TSTEP) {
    free_line(c.listing, "ERROR: Error detected in inslv");
    free_line(c.listing, "       TSTEP =", in.TSTEP, "is longer than the simulation length TMAX =", in.TMAX);
    free_line(c.listing, "       the run would take no time step.");
    STOP_PROGRAM(0);
  }
  if (!c.flex && in.TIMWP1 > in.TMAX) {
    free_line(c.listing, "ERROR: The starting time of animation is longer than                     tmax.");
    STOP_PROGRAM(0);
  }
}

void inslv_frame_and_points(InslvContext& c) {
  InslvModule& m = inslv;
  KelvoInp& in = c.items;
  const float L = in.ALENGTH;
  const auto& f = c.frame;

  // VTF_TRANSFORM: the rotation of the frame and -t in the fourth column
  m.VTF_TRANSFORM.fill(0.0f);
  {
    // columns of R are the images of the unit vectors about a zero origin
    const float e[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int j = 0; j < 3; ++j) {
      float x = e[j][0], y = e[j][1], z = e[j][2];
      panel_model::TRANSFORM_POINT(x, y, z, 0, 0, 0, f.angle_x, f.angle_y, f.angle_z, f.rotate_first);
      m.VTF_TRANSFORM(1, j + 1) = x;
      m.VTF_TRANSFORM(2, j + 1) = y;
      m.VTF_TRANSFORM(3, j + 1) = z;
    }
    float t[3] = {f.x0, f.y0, f.z0};
    if (!f.rotate_first)
      panel_model::TRANSFORM_POINT(t[0], t[1], t[2], 0, 0, 0, f.angle_x, f.angle_y, f.angle_z, f.rotate_first);
    for (int i = 0; i < 3; ++i) m.VTF_TRANSFORM(i + 1, 4) = -t[i];
    m.VTF_TRANSFORM(4, 4) = 1.0f;
  }

  in.XCG = scaled_length(in.XCG, L);
  in.YCG = scaled_length(in.YCG, L);
  in.ZCG = scaled_length(in.ZCG, L);
  transform(c, in.XCG, in.YCG, in.ZCG);

  in.XMTN = scaled_length(in.XMTN, L);
  in.YMTN = scaled_length(in.YMTN, L);
  in.ZMTN = scaled_length(in.ZMTN, L);
  m.mtn_input[0] = in.XMTN;
  m.mtn_input[1] = in.YMTN;
  m.mtn_input[2] = in.ZMTN;
  transform(c, in.XMTN, in.YMTN, in.ZMTN);

  std::string name = std::string(trim_right(in.SHIPPAR)) + ".restar";
  if (name.size() > 200) name.resize(200);
  m.restart_name = name;
  m.restart_name.resize(200, ' ');
  if (in.ISTART == 1) {
    m.restart_unit = GET_FREE_UNIT();
    OPEN_INPUT_FILES(c.listing, m.restart_unit, name, "unformatted");
    fio::UReader r(m.restart_unit);
    int step = 0;
    const long long len = r.remaining();
    r >> step;
    // a file that keeps the time of its step holds it after the step number
    m.restart_has_time = len >= 8;
    if (m.restart_has_time) r >> m.restart_time;
    if (r.finish() != 0) {
      free_line(c.listing, "ERROR: Error detected in inslv");
      free_line(c.listing, fio::last_iomsg());
      STOP_PROGRAM(0);
    }
    m.restart_step = step;
  }

  for (int i = 1; i <= in.NREL; ++i) {
    in.XREL(i) = scaled_length(in.XREL(i), L);
    in.YREL(i) = scaled_length(in.YREL(i), L);
    in.ZREL(i) = scaled_length(in.ZREL(i), L);
    transform(c, in.XREL(i), in.YREL(i), in.ZREL(i));
  }
  // User-library positions: the solver never uses the user force library (USE_DLL is false
  // after the input checks), so XDLL.. and dll_positions stay as they are.

  if (in.NAUXI > 0) {
    if (in.NAUXI > 100) {
      if (c.flex) {
        free_line(c.listing, "ERROR: Too many points for auxiliary force&moments given", in.NAUXI);
      } else {
        free_line(c.listing, "ERROR: Too many locations of auxiliary                           forces/moments are given",
                  in.NAUXI);
      }
      STOP_PROGRAM(0);
    }
    for (int i = 1; i <= in.NAUXI; ++i) {
      in.XAUXI(i) = scaled_length(in.XAUXI(i), L);
      in.YAUXI(i) = scaled_length(in.YAUXI(i), L);
      in.ZAUXI(i) = scaled_length(in.ZAUXI(i), L);
      transform(c, in.XAUXI(i), in.YAUXI(i), in.ZAUXI(i));
    }
  }
}

}  // namespace kelvo::input
