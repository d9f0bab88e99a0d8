/*
 * Fills airy_state from one selected wave source, and can then run a time series at a monitoring
 * point and end the program. Components are stored in solver units: lengths divided by alength,
 * times by sqrt(alength / g). The series run starts with the same set-up, then at each step moves
 * the point, ramps, updates and evaluates, in that order, because the evaluation reads what the
 * update wrote. Its data file gets unscaled kinematics against time in seconds, while the listing
 * gets physical values.
 */
#include "waves/wave_airy_setup.hpp"

#include <cmath>
#include <complex>
#include <string>

#include "platform/fio.hpp"
#include "platform/rounded_pi.hpp"
#include "platform/stop.hpp"
#include "services/open_input.hpp"
#include "waves/dispersion.hpp"
#include "waves/iwave_messages.hpp"
#include "waves/kin_series.hpp"
#include "waves/wave_airy.hpp"
#include "waves/wave_files.hpp"
#include "waves/wave_inputs.hpp"
#include "waves/wave_records.hpp"

namespace kelvo::waves {

namespace {

using detail::list_line;
using detail::text_line;

// The arrays of airy_state for n components, the complex amplitudes zero.
void allocate_airy(int n) {
  // This sizes the arrays but neither sets nwave nor stores component values. The caller must fill
  // amp_full before the first ramp, because amp_full_set already declares it present.
  AiryState& s = airy_state;
  const int m = std::max(n, 0);
  for (auto* a : {&s.omega, &s.omega_e, &s.wavenum, &s.amp_full, &s.phase_rad, &s.beta_rad, &s.cos_beta, &s.sin_beta,
                  &s.amp})
    a->resize(m);
  for (auto* c : {&s.c_eta, &s.c_phi, &s.c_keta, &s.c_kphi}) c->resize(m);
  s.amp_full_set = true;
}

[[noreturn]] void too_many(int listing, int limit) {
  list_line(listing, "ERROR: The maximum number of wave components is: ", limit);
  STOP_PROGRAM(0);
}

void from_input_lists(const GetWavesAiryArgs& a) {
  if (a.limit < a.nomega) too_many(a.listing, a.limit);
  // The braces fill AiryComponents by position, and its six arrays have one type, so two swapped
  // arguments would compile unnoticed.
  set_airy_components({a.nomega, a.speedx, a.omega, a.omega_e, a.wavenum, a.ampltd, a.phase, a.beta});
  for (int j = 1; j <= airy_state.nwave; ++j) write_airy_table_row(a.listing, j, a.grav, a.alength);
}

// Reads the file twice: the first pass counts the records and compares them with the declared
// number, the second stores them after a rewind. Nothing is allocated until the count agrees.
void from_component_file(const GetWavesAiryArgs& a) {
  AiryState& s = airy_state;
  services::OPEN_INPUT_FILES(a.listing, a.wave_unit, a.iwave_file, "formatted");
  detail::WaveFileReader in{a.wave_unit, a.listing, detail::trimmed_name(a.iwave_file)};
  s.speed = a.speedx;
  int n = 0;
  in.read_record("the number of components", n);
  if (a.limit < n) {
    in.close();
    too_many(a.listing, a.limit);
  }
  if (n == 0) {
    in.close();
    list_line(a.listing, "ERROR: Calm sea can not be simulated with user specified wave components.");
    STOP_PROGRAM(0);
  }
  // the records after the first, one value read from each until the end of the file
  int count = 0;
  // The first non-zero status ends the count, whatever its cause, so a record that fails to read
  // halfway shows up below as too few components.
  for (long reads = 0; reads < 10000000; ++reads) {
    float v = 0;
    fio::Reader r(a.wave_unit, "*");
    r >> v;
    if (r.finish() != 0) break;
    ++count;
  }
  // A declared 3 followed by 2 records gives count = 2 and stops here. A negative n that gets past
  // the tests above stops here too, since count is never negative.
  if (count != n) {
    in.close();
    list_line(a.listing, "ERROR: The input numbers of wave component is not consistent.");
    list_line(a.listing, "The specified number of wave component is", n);
    list_line(a.listing, "The total number of wave component input is", count);
    STOP_PROGRAM(0);
  }
  in.rewind();
  // Read again to step past the first record, so that the loop starts at the first component.
  in.read_record("the number of components", n);
  s.nwave = n;
  allocate_airy(n);
  const float pi = rounded_pi::kPi;
  const float depth = sea_module.SEA_DEPTH;
  for (int j = 1; j <= n; ++j) {
    double period = 0;
    float amp = 0, heading = 0, phase = 0;
    in.read_record("period, amplitude, heading and phase", period, amp, heading, phase);
    // The override comes before the conversion, so the sine, cosine, encounter frequency and table
    // row all follow it.
    if (a.mode >= 1) heading = 90.0f;
    s.beta_rad(j) = heading / 180.0f * pi;
    s.sin_beta(j) = std::sin(s.beta_rad(j));
    s.cos_beta(j) = std::cos(s.beta_rad(j));
    s.phase_rad(j) = phase * pi / 180.0f;
    const float om = static_cast<float>(double{rounded_pi::kTwoPi} / period);
    s.amp_full(j) = (a.mode >= 4 && a.mode <= 6) ? amp * pi / 180.0f : amp / a.alength;
    float k = 0;
    // Here om is in rad/s and k in 1/m, so the depth is passed in metres. With a period of 10 s,
    // grav = 9.81 and alength = 100, om is 0.6283 and k is 0.04024, stored as 4.024. Omega becomes
    // 0.6283 * 3.193 = 2.006, whose square is again 4.024.
    if (depth <= 0.0f) {
      k = om * om / a.grav;
    } else {
      int iterations = 0;
      get_wavenumber(om, k, a.grav, depth * a.alength, 1.0e-5f, iterations);
    }
    s.wavenum(j) = k * a.alength;
    s.omega(j) = om * std::sqrt(a.alength / a.grav);
    // Needs the heading, speed, wave number and frequency stored above. With omega = 2, speed 0.2,
    // wave number 4 and heading 0 it gives 2 - 0.8 = 1.2; at 90 degrees it stays practically at
    // omega.
    s.omega_e(j) = s.omega(j) - std::cos(s.beta_rad(j)) * s.speed * s.wavenum(j);
    write_airy_table_row(a.listing, j, a.grav, a.alength);
  }
  in.close();
}


}  // namespace


void write_airy_table_header(int listing) {
  const std::string dashes(119, '-');
  text_line(listing, dashes);
  // The padding 45 + 16 + 58 makes this line as wide as the 119 dashes.
  text_line(listing, std::string(45, ' ') + "WAVE INFORMATION" + std::string(58, ' '));
  text_line(listing, dashes);
  text_line(listing,
            " WAVE   WAVE      WAVE        WAVE          WAVE          SHIP      WAVE ENCOUNTER        WAVE          "
            "   WATER");
  text_line(listing,
            "  NO   THEORY    PERIOD      HEIGHT        LENGTH         SPEED      FREQUENCY           HEADING        "
            "  DEPTH");
  text_line(listing, "");
}

void write_airy_table_row(int listing, int j, float grav, float alength) {
  const AiryState& s = airy_state;
  const float L = alength, g = grav, two_pi = rounded_pi::kTwoPi;
  // A9 fits the nine characters of the padded model name, which keeps the later columns in place.
  fio::Writer w(listing, "(1X,I3,3X,A9,F6.2,5X,G12.5,2X,G12.5,3X,F6.2,6X,G12.5,7X,G12.5,5X,G12.5)");
  // Scales back to physical units: 2 pi / 2.006 * sqrt(100 / 9.81) returns the 10 s period, and 2
  // pi / 4.024 * 100 a length of about 156 m.
  w << j << s.model_name << two_pi / s.omega(j) * std::sqrt(L / g) << 2.0f * s.amp_full(j) * L
    << two_pi / s.wavenum(j) * L << s.speed * std::sqrt(g * L) << s.omega_e(j) * std::sqrt(g / L)
    << s.beta_rad(j) * 180.0f / rounded_pi::kPi << sea_module.SEA_DEPTH * L;
  (void)w.finish();
}

void get_waves_airy(const GetWavesAiryArgs& a) {
  airy_state = AiryState();
  airy_state.model_name = "Airy     ";
  if (!detail::wave_file_given(a.iwavelevtavi_file)) write_airy_table_header(a.listing);
  if (detail::wave_file_given(a.iwave_file)) {
    from_component_file(a);
    return;
  }
  struct Other {
    std::string_view file;
    AiryRecordSource source;
  };
  // The order of this array is the priority among the record sources; moving an entry changes
  // which file is read when several are named.
  for (const Other& o : {Other{a.ivantorsea_file, AiryRecordSource::sea_state_file},
                         Other{a.iwavelev_file, AiryRecordSource::elevation_record},
                         Other{a.iwavelevtavi_file, AiryRecordSource::workbench_record}}) {
    if (!detail::wave_file_given(o.file)) continue;
    read_airy_record_source(a, o.source);
    return;
  }
  from_input_lists(a);
}

namespace {

using Kin = detail::SeriesKin;

// Elevation at (x, y); acceleration, velocity and dphi/dt at (x, y, z).
Kin airy_kin_point(float x, float y, float z) {
  // Uses the amplitudes of the last update, so step_to must have run for this time. The slope is
  // not set here.
  Kin k;
  const float p[3] = {x, y, z};
  k.eta = iwave_elev_airy(x, y);
  iwave_acc_airy(p, k.acc);
  iwave_vel_airy(p, k.vel);
  k.phit = iwave_phit_airy(p);
  return k;
}

// Acceleration and dphi/dt at (x, y, 0), then the surface values at (x, y).
Kin airy_kin_surface(float x, float y) {
  Kin k;
  const float p[3] = {x, y, 0.0f};
  iwave_acc_airy(p, k.acc);
  k.phit = iwave_phit_airy(p);
  // Velocity and slope come from the mean-level form; acceleration and dphi/dt have none and take
  // z = 0 through the ordinary depth factors.
  iwave_surf_airy(x, y, k.eta, k.slope, k.vel);
  return k;
}

constexpr int kSeriesUnit = 20200228;

}  // namespace

void write_waves_airy(const WriteWavesAiryArgs& a) {
  const GetWavesAiryArgs& g = a.setup;
  // Runs before the file is opened, so an input error ends the program without replacing an
  // existing series file.
  get_waves_airy(g);
  fio::OpenSpec spec;
  spec.file = "kelvoAiry.dat";
  spec.status = "REPLACE";
  if (fio::OPEN(kSeriesUnit, spec) != 0) {
    text_line(g.listing, "ERROR: Error detected in write_waves_airy:");
    text_line(g.listing, "       the file kelvoAiry.dat cannot be opened: " + fio::last_iomsg());
    STOP_PROGRAM(0);
  }
  const int lis = g.listing;
  const float L = g.alength, grav = g.grav;
  const float time_scale = std::sqrt(grav / L);
  // Factors for length, velocity, acceleration and dphi/dt. The potential scales with L sqrt(g L),
  // and dividing by the time scale sqrt(L / g) leaves g L.
  const detail::SeriesScales physical{L, std::sqrt(grav * L), grav, grav * L};
  const detail::SeriesScales plain{1.0f, 1.0f, 1.0f, 1.0f};
  // step_to overwrites xmtn through the reference, so the start value is kept for the second
  // series and its heading.
  const float x0 = a.xmtn;

  list_line(lis, "No ramp up length was considered: ismooth=0");
  list_line(lis, std::string(90, '-'));
  list_line(lis, "xmtn= ", a.xmtn, "ymtn= ", a.ymtn, "zmtn= ", a.zmtn);
  detail::series_point_header(lis, false);
  detail::series_point_header(kSeriesUnit, true);
  // the state at step i: the amplitudes unramped, the amplitudes moved to t_i
  auto step_to = [&](int i) {
    // Time and position come from i and x0 rather than from running sums, so rounding does not
    // build up and the second series can start again at step 0. The ramp must precede the update,
    // which reads amp.
    const float t = static_cast<float>(i) * a.tstep;
    a.xmtn = x0 + g.speedx * t;
    iwave_ramp_airy(0, t, 1.0f);
    iwave_update_airy(t);
    return t;
  };
  // Decided before zmtn is reset below. On the mean level the first series feeds the motion file
  // and the second is skipped, so no step gets two elevation rows.
  const bool on_level = std::fabs(a.zmtn) < 1e-6f;
  for (int i = 0; i <= a.nstep; ++i) {
    const float t = step_to(i);
    const Kin k = airy_kin_point(a.xmtn, a.ymtn, a.zmtn);
    detail::series_record(kSeriesUnit, false, t / time_scale, k, plain);
    detail::series_record(lis, false, t / time_scale, k, physical);
    if (on_level) detail::series_motion_record(a.motion_unit, t / time_scale, k.eta * L);
  }
  list_line(lis, std::string(91, '-'));
  if (std::fabs(a.zmtn) > 1e-6f) {
    a.zmtn = 0.0f;
    list_line(lis, "xmtn= ", x0, "ymtn= ", a.ymtn, "zmtn= ", 0.0f);
    detail::series_surface_header(lis);
    detail::series_surface_header(kSeriesUnit);
    for (int i = 0; i <= a.nstep; ++i) {
      const float t = step_to(i);
      const Kin k = airy_kin_surface(a.xmtn, a.ymtn);
      detail::series_record(kSeriesUnit, true, t / time_scale, k, plain);
      detail::series_record(lis, true, t / time_scale, k, physical);
      detail::series_motion_record(a.motion_unit, t / time_scale, k.eta * L);
    }
    list_line(lis, std::string(91, '-'));
  }
  // This function is [[noreturn]], so this call has to end the program; returning from here would
  // be undefined behaviour.
  detail::end_series_run(lis, kSeriesUnit);
}

}  // namespace kelvo::waves
