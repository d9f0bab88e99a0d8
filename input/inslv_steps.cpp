/*
 * Turns the solver's input items into working units in place, from damping and mass through
 * rudders and output points to the final scaling and the run files, for a rigid or a flexible
 * body. The steps share the items of the context and the module inslv, and each reads what earlier
 * ones left there. They must run once and in the order of run_all_steps: speeds and the time step
 * keep their input units until the last step, and a second pass would scale them again. Input
 * errors found here are reported on the listing and end the run.
 */
#include <cmath>
#include <limits>

#include "input/detail.hpp"
#include "input/faux.hpp"
#include "input/inslv.hpp"
#include "input/mass_inp.hpp"
#include "panel_model/rigid_body.hpp"
#include "panel_model/waterline.hpp"
#include "platform/file_helpers.hpp"
#include "platform/fio.hpp"
#include "platform/rounded_pi.hpp"
#include "platform/stop.hpp"

namespace kelvo::input {

using detail::free_line;
using detail::given;
using detail::trim_right;

namespace {
// Marks an item that was not given; scaled_length passes it unchanged, so it is still recognised
// after scaling.
constexpr float kM = std::numeric_limits<float>::max();
constexpr float kPi = rounded_pi::kPi;

float to_radians(float deg) { return deg * kPi / 180.0f; }

// Power n of L, n(i, j) for a mode pair: 3 (translations), 5 (rotations), 4 (mixed).
int pair_power(int i, int j) {
  // Modes above 6 count as rotations here: (2, 5) gives 4, (4, 6) gives 5 and (1, 7) gives 4.
  if (i <= 3 && j <= 3) return 3;
  if (i >= 4 && j >= 4) return 5;
  return 4;
}

// The frame's origin is already divided by L, so the coordinates must be too before they come
// here.
void transform(const InslvContext& c, float& x, float& y, float& z) {
  const auto& f = c.frame;
  panel_model::TRANSFORM_POINT(x, y, z, f.x0, f.y0, f.z0, f.angle_x, f.angle_y, f.angle_z, f.rotate_first);
}

// A point given in input units: / L, then into the model frame.
void place_point(const InslvContext& c, float& x, float& y, float& z) {
  const float L = c.items.ALENGTH;
  x = scaled_length(x, L);
  y = scaled_length(y, L);
  z = scaled_length(z, L);
  transform(c, x, y, z);
}

// The cut point and, from the kept x and y with the shear height as z, the shear height.
void TRANSFORM_TWO_POINTS(const InslvContext& c, FArray<float, 2>& pts, FArray<float, 1>& h, int i) {
  // Copies are needed because the next call overwrites pts in place; the height would otherwise be
  // carried from a point that has already moved.
  const float x = pts(1, i), y = pts(2, i);
  transform(c, pts(1, i), pts(2, i), pts(3, i));
  float hx = x, hy = y, hz = h(i);
  transform(c, hx, hy, hz);
  h(i) = hz;
}

// The cut point and height as TRANSFORM_TWO_POINTS does, then the given bounds of the box:
// its lower and upper corners are moved as points, with the open sides (a bound left at the
// not-given marker, which keeps its value through the scaling) taken as 0 for the move.
void TRANSFORM_BOX(const InslvContext& c, FArray<float, 2>& pts, FArray<float, 1>& h, FArray<float, 2>& box, int i) {
  TRANSFORM_TWO_POINTS(c, pts, h, i);
  bool open[6];
  float corner[2][3];
  for (int e = 0; e < 6; ++e) {
    const float b = box(e + 1, i);
    open[e] = b == kM || b == -kM;
    // The six bounds run lower, upper for each axis in turn: e = 3 is the upper y bound and lands
    // in corner[1][1].
    corner[e % 2][e / 2] = open[e] ? 0.0f : b;
  }
  // A rotation mixes the axes, so each corner moves with all three coordinates, and an open side
  // needs a finite value for the move.
  for (auto& p : corner) transform(c, p[0], p[1], p[2]);
  for (int e = 0; e < 6; ++e)
    if (!open[e]) box(e + 1, i) = corner[e % 2][e / 2];
}

// A count beyond its array: the line on debug.log and on the listing, then the end of the run.
[[noreturn]] void too_many_on_debug_log(int listing, std::string_view text, int value) {
  // A failing debug log is reported but does not hold back the listing line or the stop below.
  if (!fio::unit_is_open(detail::kDebugUnit) ||
      (fio::Writer(detail::kDebugUnit, "*") << text << value).finish() != 0)
    free_line(listing, "ERROR: Not able to write into debug.log.");
  free_line(listing, text, value);  // the reason on the listing too, where the run's end is read
  STOP_PROGRAM(0);
}
}  // namespace

// Expects the constants and motion_solved from inslv_waves_and_span and the centre of gravity as
// placed by inslv_frame_and_points. The mass matrix comes one of two ways: LOUTGLO converts the
// matrices held in mass_module, otherwise a mass data routine gets inslv.body to fill.
void inslv_damping_and_mass(InslvContext& c) {
  InslvModule& m = inslv;
  KelvoInp& in = c.items;
  const float L = in.ALENGTH, g = in.GRAV, rho = in.DENSITY;

  for (int i = 1; i <= std::min(c.nmot, 6); ++i) {
    // A coefficient above 1 is added to what the diagonal already holds and then cleared, so that
    // it is not counted in both places; exactly 1 stays in DAMPCOF. The diagonal is made
    // nondimensional later, in inslv_units_and_files.
    if (in.DAMPCOF(i) > 1.0f) {
      m.LINEAR_DAMPING(i, i) += in.DAMPCOF(i);
      in.DAMPCOF(i) = 0.0f;
    }
  }
  if (in.PRS_SLAM_MAX < kM) in.PRS_SLAM_MAX = in.PRS_SLAM_MAX / (g * rho) / L;  // L is 1 in the flexible variant
  // Both times are still in input units, so their ratio is a number of steps. The added tenth of a
  // step keeps rounding from losing one in the truncation: TIMWP1 = 1 with TSTEP = 0.1 gives 10.1,
  // hence 10. A time of 0 gives step 1.
  m.anim_first_step = std::max(1, static_cast<int>((in.TIMWP1 + 0.1f * in.TSTEP) / in.TSTEP));
  m.anim_step_interval = std::max(1, static_cast<int>((in.WPSTEP + 0.1f * in.TSTEP) / in.TSTEP));
  m.pressure_levels = 3;
  m.pressure_factor = 0.2f;
  if (in.ILIN != 0) {
    // This is the inverse of the factor in to_radians, as suits a coefficient per degree: 0.01
    // becomes about 0.573.
    in.VDAMP_NL *= 180.0f / kPi;
    in.VDAMPP_NL *= 180.0f / kPi;
  } else {
    in.VDAMP_NL = 0.0f;
    in.VDAMPP_NL = 0.0f;
  }

  struct Group {
    int n;
    FArray<float, 2>* X;
    FArray<float, 1>* Z;
    FArray<float, 2>* B;
  };
  // The groups hold pointers, so the loop below changes the items themselves, and the LOUTGLO
  // branch reads the placed values through the same table.
  const Group groups[3] = {{in.NLOAD1, &in.XLOAD1, &in.ZSHEAR1, &in.BOXLOAD1},
                           {in.NLOAD2, &in.XLOAD2, &in.ZSHEAR2, &in.BOXLOAD2},
                           {in.NLOAD3, &in.XLOAD3, &in.ZSHEAR3, &in.BOXLOAD3}};
  for (const Group& gr : groups) {
    for (int i = 1; i <= gr.n; ++i) {
      for (int k = 1; k <= 3; ++k) (*gr.X)(k, i) = scaled_length((*gr.X)(k, i), L);
      (*gr.Z)(i) = scaled_length((*gr.Z)(i), L);
      for (int e = 1; e <= 6; ++e) (*gr.B)(e, i) = scaled_length((*gr.B)(e, i), L);
      // With LOUTGLO or a flexible body the box bounds are only scaled, not moved into the model
      // frame.
      if (in.LOUTGLO || c.flex) {
        TRANSFORM_TWO_POINTS(c, *gr.X, *gr.Z, i);
      } else {
        TRANSFORM_BOX(c, *gr.X, *gr.Z, *gr.B, i);
      }
    }
  }

  if (in.LOUTGLO) {
    const int n = in.NLOAD1 + in.NLOAD2 + in.NLOAD3;
    // The lower limit of 1 keeps the arrays from being empty when there are no cuts; inp2int still
    // gets the true count n.
    FArray<float, 2> pts({1, 3}, {1, std::max(n, 1)});
    FArray<float, 1> heights({1, std::max(n, 1)});
    int k = 0;
    for (const Group& gr : groups)
      for (int i = 1; i <= gr.n; ++i) {
        // k runs on across the groups: with 2, 3 and 1 cuts, the second cut of group 2 is point 4.
        ++k;
        for (int d = 1; d <= 3; ++d) pts(d, k) = (*gr.X)(d, i);
        heights(k) = (*gr.Z)(i);
      }
    MassModule& mm = mass_module;
    // The index walks the matrix column by column. Entry (1, 1) is divided by L^3, (1, 5) by L^4
    // and (4, 4) by L^5.
    auto scale6 = [&](float* a) {
      for (int j = 1; j <= 6; ++j)
        for (int i = 1; i <= 6; ++i) a[(i - 1) + 6 * (j - 1)] /= std::pow(L, static_cast<float>(pair_power(i, j)));
    };
    // The matrices are scaled before inp2int because the points, heights and origin passed with
    // them are already in units of L.
    scale6(mm.RIGID_MASS_MATRIX.data());
    for (int q = 1; q <= mm.CUT_MASS_MATRICES.extent(3); ++q) scale6(&mm.CUT_MASS_MATRICES(1, 1, q));
    float o[3] = {c.frame.x0, c.frame.y0, c.frame.z0};
    // A frame that rotates first holds its origin along the rotated axes; the inverse rotation
    // about zero brings it back to the unrotated ones.
    if (c.frame.rotate_first)
      panel_model::TRANSFORM_POINT_INV(o[0], o[1], o[2], 0, 0, 0, c.frame.angle_x, c.frame.angle_y, c.frame.angle_z,
                                       c.frame.rotate_first);
    panel_model::inp2int(o[0], o[1], o[2], c.frame.angle_x, c.frame.angle_y, c.frame.angle_z, n, pts, heights,
                         {mm.RIGID_MASS_MATRIX.data(), &mm.CUT_MASS_MATRICES});
    for (int j = 1; j <= 6; ++j)
      for (int i = 1; i <= 6; ++i) m.body.mass(i, j) = mm.RIGID_MASS_MATRIX(i, j);
    const FArray<float, 2>& M = m.body.mass;
    const float mass = M(1, 1);
    m.displaced_volume = mass;
    // The zero-mass check comes first: the centre of gravity and the radii are divided by it.
    if (mass == 0.0f) {
      if (m.motion_solved == 1) {
        free_line(c.listing, "ERROR: Zero mass matrix due to improperly ",
                  "specified parameters with mass file and loutglo");
        STOP_PROGRAM(0);
      }
      // A body that does not move freely may have no mass; the centre of gravity and the radii are
      // then left as they were.
      return;
    }
    // A rigid body's mass matrix holds mass times xg, yg and zg at (2, 6), (3, 4) and (1, 5), so
    // dividing by the mass gives the centre of gravity.
    in.XCG = M(2, 6) / mass;
    in.YCG = M(3, 4) / mass;
    in.ZCG = M(1, 5) / mass;
    // entries 7..nmot keep the input's generalised radii
    m.gyration.assign(static_cast<std::size_t>(c.nmot), 0.0f);
    for (int i = 7; i <= std::min(c.nmot, 100); ++i)
      m.gyration[static_cast<std::size_t>(i - 1)] = c.gyration != nullptr ? (*c.gyration)(i) : 0.0f;
    float* gy = m.gyration.data();
    // The parallel-axis theorem moves the inertias to the centre of gravity, so the three
    // coordinates above must be set first. M(4, 4) / mass = 0.05 with YCG = 0 and ZCG = 0.1 leaves
    // 0.04, a radius of 0.2 after the root.
    gy[0] = M(4, 4) / mass - in.YCG * in.YCG - in.ZCG * in.ZCG;
    gy[1] = M(5, 5) / mass - in.XCG * in.XCG - in.ZCG * in.ZCG;
    gy[2] = M(6, 6) / mass - in.XCG * in.XCG - in.YCG * in.YCG;
    // The matrix carries products of inertia with a minus sign, so here the offset product is
    // added, not subtracted.
    gy[3] = M(4, 6) / mass + in.ZCG * in.XCG;
    gy[4] = M(5, 6) / mass + in.ZCG * in.YCG;
    gy[5] = M(4, 5) / mass + in.YCG * in.XCG;
    // Products may be negative, and their sign outlives the root: -0.04 becomes -0.2.
    for (float& v : m.gyration) v = v >= 0.0f ? std::sqrt(v) : -std::sqrt(-v);
  } else {
    if (!c.flex) {
      free_line(c.listing, "WARNING: THIS FEATURE IS NOT OFFICIALLY ", "SUPPORTED BY KELVO. IT IS SUGGESTED TO USE BENTRA ",
              "GENERATED MASS INPUT.");
      free_line(c.listing, "WARNING: CURRENT IMPLEMENTATION IS ONLY ",
                "VALID FOR A SHIP WITH TRIM ANGLE BUT NOR WITH ANY ", "HEEL ANGLE");
    }
    CutData cuts{in.NLOAD1,    in.NLOAD2,    in.NLOAD3,    &in.XLOAD1,  &in.XLOAD2,  &in.XLOAD3,
                 &in.BOXLOAD1, &in.BOXLOAD2, &in.BOXLOAD3, &in.ZSHEAR1, &in.ZSHEAR2, &in.ZSHEAR3};
    // The centre of gravity is already in units of L: a matrix built from the mass items takes
    // the mass in units of L^3 and the radii in units of L as well, so that every entry is in
    // working units once divided by rho (with L = 1 nothing changes).
    const bool from_items = !given(in.FILE_MTX) && !given(in.FILE_MASS);
    // With L = 100, a mass of 5000000 becomes 5 and a radius of 25 becomes 0.25. Naming either
    // file leaves both values unscaled.
    const float Lm = from_items && !c.flex ? L : 1.0f;
    MassSummary result;
    result.mass = in.MASS / (Lm * Lm * Lm);
    result.xg = in.XCG;
    result.yg = in.YCG;
    result.zg = in.ZCG;
    result.radii.assign(static_cast<std::size_t>(c.nmot), 0.0f);
    // The input has 100 radii at most; modes beyond them keep 0, and so do all modes when no radii
    // are passed.
    for (int i = 0; i < std::min(c.nmot, 100); ++i)
      result.radii[static_cast<std::size_t>(i)] = c.gyration != nullptr ? (*c.gyration)(i + 1) / Lm : 0.0f;
    MassDataArgs a;
    a.listing = c.listing;
    a.mode_unit = 17;
    a.FILE_MTX = in.FILE_MTX;
    a.FILE_TVG = in.FILE_TVG;
    a.FILE_DRYGEO = in.FILE_DRYGEO;
    a.cuts = &cuts;
    a.placement = c.frame;
    a.matrices = &m.body;
    a.nmot = c.nmot;
    a.result = &result;
    a.input = result;
    a.FILE_MASS = in.FILE_MASS;
    a.mass_unit = 19;
    std::vector<std::string> shapes(namelist_module.FILE_SHAPE.begin(), namelist_module.FILE_SHAPE.end());
    a.FILE_SHAPE = &shapes;
    if (c.flex) {
      MASSDATA_INP(a);
    } else {
      MASSDATA_INP_RIGID(a);
    }
    // result was handed over by pointer, so these are the values the mass data routine left in it.
    in.MASS = result.mass;
    in.XCG = result.xg;
    in.YCG = result.yg;
    in.ZCG = result.zg;
    m.gyration = result.radii;
    for (float& v : m.body.mass) v /= rho;
    m.displaced_volume = m.body.mass(1, 1);
    // Only a freely moving body needs a mass; a restrained or forced one passes with 0.
    if (m.displaced_volume == 0.0f && m.motion_solved == 1) {
      free_line(c.listing, "ERROR: Zero mass matrix due to improperly ", "specified parameters with mass file and loutglo");
      STOP_PROGRAM(0);
    }
  }
}

// Uses TSTEP and SPEEDX in input units, so it must run before inslv_units_and_files scales them,
// and after inslv_waves_and_span has set the two square roots.
void inslv_rudders_and_points(InslvContext& c) {
  InslvModule& m = inslv;
  KelvoInp& in = c.items;
  const float L = in.ALENGTH;
  const float s = m.sqrt_g_over_l;

  if (in.IRUD != 0) {
    if (in.SPEEDX == 0.0f) {
      free_line(c.listing);
      free_line(c.listing, "WARNING: Rudder is used at zero forward speed.");
      free_line(c.listing, "         Rudder cannot work properly without ", "forward speed.");
    }
    in.COURSE = to_radians(in.COURSE);
    in.ANGLE_DELTA = to_radians(in.ANGLE_DELTA);
    in.YAW_ACCEPT = to_radians(in.YAW_ACCEPT);
    // TSTEP is still in input units, so the lower limit of one step is applied before the scaling:
    // TPILOT = 0 with TSTEP = 0.1 and s = 0.5 gives 0.05.
    in.TPILOT = std::max(in.TPILOT, in.TSTEP) * s;
    in.TPOSLOG = std::max(in.TPOSLOG, in.TSTEP) * s;
    in.TDRIFT = in.TDRIFT * s;
    for (int i = 1; i <= in.IRUD; ++i) {
      in.RUD_XR(i) = scaled_length(in.RUD_XR(i), L);
      in.RUD_YR(i) = scaled_length(in.RUD_YR(i), L);
      in.RUD_ZR(i) = scaled_length(in.RUD_ZR(i), L);
      // The position is kept here because transform overwrites the items.
      m.rudder_input_pos(1, i) = in.RUD_XR(i);
      m.rudder_input_pos(2, i) = in.RUD_YR(i);
      m.rudder_input_pos(3, i) = in.RUD_ZR(i);
      transform(c, in.RUD_XR(i), in.RUD_YR(i), in.RUD_ZR(i));
      in.RUD_K2(i) *= s;
      in.RUD_K3(i) /= L;
      in.RUD_K4(i) /= s;
      in.RUD_AR(i) /= L * L;
      in.RUD_DRMAX(i) = to_radians(in.RUD_DRMAX(i));
      in.RUD_ANGLE0(i) = to_radians(in.RUD_ANGLE0(i));
      in.RUD_DEADBAND(i) = to_radians(in.RUD_DEADBAND(i));
      // A rate is an angle per time, so it is divided by s where times are multiplied: 3 degrees
      // per second with s = 0.5 gives 0.0524 / 0.5, about 0.105.
      in.RUD_RATEMAX(i) = to_radians(in.RUD_RATEMAX(i)) / s;
      if (std::fabs(in.RUD_U(i)) < 1.0e-4f) in.RUD_U(i) = 1.2f * in.SPEEDX / m.sqrt_gl;
    }
    place_point(c, in.XMTN_RUD, in.YMTN_RUD, in.ZMTN_RUD);
  }

  m.spring_flag = 0;
  // One non-zero entry of either sign is enough; without one, inslv_units_and_files switches
  // output 9 off.
  for (int i = 1; i <= std::min(c.nmot, 100); ++i)
    if (std::fabs(in.T_NATURAL(i)) > 1.0e-8f) m.spring_flag = 4;

  for (int i = 1; i <= in.NPROP; ++i) {
    in.XPROP(i) = scaled_length(in.XPROP(i), L);
    in.YPROP(i) = scaled_length(in.YPROP(i), L);
    in.ZPROP(i) = scaled_length(in.ZPROP(i), L);
    m.prop_input_pos(1, i) = in.XPROP(i);
    m.prop_input_pos(2, i) = in.YPROP(i);
    m.prop_input_pos(3, i) = in.ZPROP(i);
    transform(c, in.XPROP(i), in.YPROP(i), in.ZPROP(i));
  }

  if (in.NPRESS < 1) {
    detail::assign_text(in.FILEPRESS, "0");
  } else {
    // The count is checked before the loop, so that no index runs past the arrays.
    if (in.NPRESS > 1000) too_many_on_debug_log(c.listing, "ERROR: Too many points for pressure given", in.NPRESS);
    in.TDPRS1 *= s;
    in.TDPRS2 *= s;
    for (int i = 1; i <= in.NPRESS; ++i) place_point(c, in.XPRESS(i), in.YPRESS(i), in.ZPRESS(i));
  }
  if (in.NWEL < 1) {
    detail::assign_text(in.FILEWEL, "0");
  } else {
    if (in.NWEL > 100)
      too_many_on_debug_log(c.listing,
                            c.flex ? "ERROR: Too many points for wave elevation given"
                                   : "ERROR: Too many wave elevation points are given",
                            in.NWEL);
    for (int i = 1; i <= in.NWEL; ++i) place_point(c, in.XWEL(i), in.YWEL(i), in.ZWEL(i));
  }
  // Only the shift of the origin along x applies here, without any rotation.
  in.X_GRN = in.X_GRN / L - c.frame.x0;
  if (in.NACCEL < 1) {
    detail::assign_text(in.FILEACCEL, "0");
  } else {
    if (in.NACCEL > 100) too_many_on_debug_log(c.listing, "ERROR: Too many points for acceleration given", in.NACCEL);
    for (int i = 1; i <= in.NACCEL; ++i) place_point(c, in.XACCEL(i), in.YACCEL(i), in.ZACCEL(i));
  }
}

// Must come last: the speeds, times, depth and wave components it rescales were needed in input
// units before, and the output switches rely on spring_flag from the rudder step.
void inslv_units_and_files(InslvContext& c) {
  InslvModule& m = inslv;
  KelvoInp& in = c.items;
  const float L = in.ALENGTH, g = in.GRAV, rho = in.DENSITY;
  const float s = m.sqrt_g_over_l, sgl = m.sqrt_gl;

  bool all_free = true;
  for (int i = 1; i <= c.nmot; ++i)
    if (in.MFFB(i) != 1) all_free = false;
  struct Switch {
    int first, last;
    bool load;  // ILOUT too, not only IFOUT
    bool off;
  };
  // Each row gives a range of outputs and the condition that makes them pointless. Outputs 32 to
  // 39 lose only IFOUT and keep ILOUT.
  const Switch switches[] = {
      {3, 3, true, in.MODE == 0 && all_free},
      {4, 4, true, in.IRUD == 0},
      {5, 5, true, in.VDAMP == 0.0f && in.VDAMP_NL == 0.0f},
      {9, 9, true, m.spring_flag == 0},
      {10, 10, true, in.NPROP == 0},
      {11, 11, true, c.nmot == 6},
      {24, 26, true, !given(in.FILE_SLAM)},
      {27, 29, true, !in.GEOPRESS},
      {30, 30, true, in.IBERNOULLI != 1},
      {31, 31, true, in.IFSBC < 1},
      {32, 32, false, !in.MANOEUVRE},
      {33, 38, false, in.MOR_TOPSEL == 0 && !c.flex},
      {39, 39, false, !given(in.FILEDRF)},
      {40, 40, true, !in.USE_DLL},
  };
  for (const Switch& w : switches) {
    // Outputs are only switched off here; one the input left at 0 is not turned on.
    if (!w.off) continue;
    for (int k = w.first; k <= w.last; ++k) {
      in.IFOUT(k) = 0;
      if (w.load) in.ILOUT(k) = 0;
    }
  }

  for (int i = 1; i <= 3; ++i) {
    in.SDIS0(i) /= L;
    in.SVEL0(i) /= sgl;
  }
  for (int i = 4; i <= 6; ++i) {
    // the flexible variant has taken them into radians already
    if (!c.flex) {
      in.SDIS0(i) = to_radians(in.SDIS0(i));
      in.SVEL0(i) = to_radians(in.SVEL0(i));
    }
    // This applies to both variants, since the earlier step changed only the angle unit, not the
    // time unit.
    in.SVEL0(i) /= s;
  }
  for (int i = 7; i <= std::min(c.nmot, 100); ++i) in.SVEL0(i) /= s;
  float& depth = namelist_module.SEA_DEPTH;
  // A depth of 0 or less stands for deep water and is left alone. The reference writes to the
  // module itself, after the wave numbers were found from the unscaled depth.
  if (depth > 0.0f) depth /= L;
  in.SPEEDX /= sgl;
  in.SPEEDY /= sgl;
  in.SPEEDR /= sgl;
  in.REFSPEEDX /= sgl;
  in.REFSPEEDY /= sgl;
  in.VISCOSITY = in.VISCOSITY / sgl / L;
  // a forced rotation's amplitudes are angles (radians by now) and keep their value; every other
  // amplitude is a length
  const bool rotation = in.MODE == 4 || in.MODE == 5 || in.MODE == 6;
  for (int j = 1; j <= in.NOMEGA; ++j) {
    // With L = 39.24 and g = 9.81, s is 0.5: a frequency of 1 becomes 2 and a wave number of 0.1
    // becomes 3.924.
    m.wave_omega(j) /= s;
    m.wave_omega_e(j) /= s;
    if (!rotation) in.AMPLTD(j) /= L;
    m.wave_k(j) *= L;
  }
  for (float* t : {&in.TSTEP, &in.TMAX, &in.TPRESCRIBE, &in.TPRESCRIBE_START, &in.TSLAMVIEW1, &in.TSLAMVIEW2, &in.TPROP})
    *t *= s;
  for (int i = 1; i <= std::min(c.nmot, 100); ++i) in.T_NATURAL(i) *= s;
  in.UVRSLAM /= sgl;

  // the flexible variant keeps its lengths in metres: its powers of L are 1
  const float Lm = c.flex ? 1.0f : L;
  auto Ln = [&](int n) { return std::pow(Lm, static_cast<float>(n)); };
  BodyMatrices& b = m.body;
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j) {
      // Restoring is a load per displacement and takes one power of L less than damping: for a
      // mixed pair, damping is divided by s rho L^4 and restoring by rho g L^3.
      const int n = pair_power(i, j);
      m.LINEAR_DAMPING(i, j) /= s * rho * Ln(n);
      m.LINEAR_RESTORING(i, j) /= rho * g * Ln(n - 1);
    }
  // The body damping and restoring matrices over all modes: a flexible mode's rows and columns
  // take the same factors rho s and rho g as the rigid ones.
  for (int j = 1; j <= static_cast<int>(b.damping.extent(2)); ++j)
    for (int i = 1; i <= static_cast<int>(b.damping.extent(1)); ++i) b.damping(i, j) /= s * rho * Ln(pair_power(i, j));
  for (int j = 1; j <= static_cast<int>(b.stiffness.extent(2)); ++j)
    for (int i = 1; i <= static_cast<int>(b.stiffness.extent(1)); ++i)
      b.stiffness(i, j) /= rho * g * Ln(pair_power(i, j) - 1);
  // The per-cut matrices of the mode/matrix file, in the same pattern for all three groups: six
  // load components by every mode.
  for (auto [mass, damping, stiffness] : {std::tuple{&b.x_mass, &b.x_damping, &b.x_stiffness},
                                          std::tuple{&b.y_mass, &b.y_damping, &b.y_stiffness},
                                          std::tuple{&b.z_mass, &b.z_damping, &b.z_stiffness}}) {
    // An empty mass array stands for its whole group, so the damping and stiffness are skipped
    // with it.
    if (mass->empty()) continue;
    for (int q = 1; q <= mass->extent(3); ++q)
      for (int i = 1; i <= 6; ++i)
        for (int j = 1; j <= static_cast<int>(mass->extent(2)); ++j) {
          const int n = pair_power(i, static_cast<int>(j));
          (*mass)(i, j, q) /= rho * Ln(n);
          (*damping)(i, j, q) /= s * rho * Ln(n);
          (*stiffness)(i, j, q) /= rho * g * Ln(n - 1);
        }
  }
  if (!m.QUAD_DAMPING.empty()) {
    // An entry is a load per product of two velocities, hence F / (V V). For i = j = k = 1 the
    // divisor is rho g L^3 / (g L), or rho L^2. Modes above 3 take the moment and angular velocity
    // units.
    auto F = [&](int i) { return i <= 3 ? rho * g * Ln(3) : rho * g * Ln(4); };
    auto V = [&](int i) { return i <= 3 ? sgl : s; };
    for (int k = 1; k <= c.nmot; ++k)
      for (int j = 1; j <= c.nmot; ++j)
        for (int i = 1; i <= c.nmot; ++i) m.QUAD_DAMPING(i, j, k) /= F(i) / (V(j) * V(k));
  }
  if (!c.flex) {
    for (float& d : in.DAMP_FS) d /= s;
  } else {
    // For a flexible body this replaces the volume that the mass step took from the matrix.
    m.displaced_volume = in.MASS / rho;
  }

  m.slam_dump_unit = m.slam_earth_unit = 0;
  const std::string_view slam = trim_right(in.FILE_SLAM);
  auto open_or_stop = [&](int unit, const char* file, const char* form) {
    fio::OpenSpec spec;
    spec.file = file;
    // REPLACE discards a file of the same name left by an earlier run.
    spec.status = "REPLACE";
    spec.form = form;
    if (std::string_view(form) == "UNFORMATTED") spec.action = "WRITE";
    if (fio::OPEN(unit, spec) != 0) {
      free_line(c.listing, "ERROR: Error detected in inslv");
      free_line(c.listing, fio::last_iomsg());
      STOP_PROGRAM(0);
    }
  };
  // Only the first four letters count, so "DumpNoCalc" opens the dump as well; otherwise the unit
  // stays 0.
  if (slam.substr(0, 4) == "Dump") {
    m.slam_dump_unit = GET_FREE_UNIT();
    open_or_stop(m.slam_dump_unit, "torv2slam", "UNFORMATTED");
  }
  // the position file of section 1: written by the slamming step in every stage, and kept for
  // the dump alone ("DumpNoCalc") as well
  if (!slam.empty() && slam != "0") {
    m.slam_earth_unit = GET_FREE_UNIT();
    open_or_stop(m.slam_earth_unit, "slam_earth_pos1.dat", "FORMATTED");
  }
  m.waterline_unit = 0;
  if (given(in.FILE_WLDAT0)) {
    m.waterline_unit = GET_FREE_UNIT();
    panel_model::GET_WATERLINE_CALM_WATER(c.listing, in.FILE_WLDAT0, rho, g, c.flex ? 1.0f : L);
  }
  detail::debug_line(c.listing, "Input read successfully");
}

namespace {
// The first step sets the constants the others read, the second places the centre of gravity that
// the mass step takes over, and the last needs spring_flag from the rudder step.
void run_all_steps(InslvContext& c) {
  inslv_waves_and_span(c);
  inslv_frame_and_points(c);
  inslv_aux_forces(c);
  inslv_damping_and_mass(c);
  inslv_rudders_and_points(c);
  inslv_units_and_files(c);
}
}  // namespace

void INSLV_FLEX(InslvContext& c) {
  if (c.items.ALENGTH != 1.0f) {
    // Lengths of a flexible body stay in metres: a length scale would leave some items
    // scaled and others not.
    free_line(c.listing, "ERROR: Error detected in inslv");
    free_line(c.listing, "       A body with flexible modes needs ALENGTH = 1; ALENGTH =", c.items.ALENGTH);
    STOP_PROGRAM(0);
  }
  // Set before the steps run, since they branch on it, for instance to convert the initial angles
  // once only.
  c.flex = true;
  run_all_steps(c);
}

void INSLV_RIGID(InslvContext& c) {
  // Cleared here so that a context used before for a flexible body is treated as rigid.
  c.flex = false;
  run_all_steps(c);
}

}  // namespace kelvo::input
