/*
 * Reads a wave-elevation record from a file, turns it into regular wave components and hands them
 * over as the Airy waves of the run. read_elevation_record drives the work: read_source loads the
 * settings and samples, prepare conditions them, and Path keeps the component set, the selected
 * index range i1 to i2 and its statistics while the option picks a transform or a range search.
 * Results go to three text files before fill_airy_state makes the selected components
 * dimensionless and stores them. Input errors found here are reported on the listing and stop the
 * program.
 */
#include "waves/wave_records.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "platform/fio.hpp"
#include "platform/rounded_pi.hpp"
#include "platform/stop.hpp"
#include "services/open_input.hpp"
#include "waves/iwave_messages.hpp"
#include "waves/kin_series.hpp"
#include "waves/wave_airy.hpp"
#include "waves/wave_files.hpp"

namespace kelvo::waves {

namespace {

using detail::list_line;
using detail::text_line;

// kWaveOut stays open from the choice of the option until the sample rows are written; the other
// two units are opened only after it is closed, each inside its own writer.
constexpr int kWaveOut = 1111, kExtraWave = 9998, kComponentsFile = 9999;
constexpr double kTwoPiF = double{rounded_pi::kTwoPi};
constexpr double kPiF = double{rounded_pi::kPi};
// Bounds the counting loop, so at most this many pairs of a file are used.
constexpr long kMaxReads = 10000000;

// Replaces an existing file of that name. A failed open is reported on the listing, not on the
// unit itself, and ends the run, so callers can write without checking.
void open_result_file(int unit, const char* name, int listing) {
  fio::OpenSpec s;
  s.file = name;
  s.status = "REPLACE";
  if (fio::OPEN(unit, s) == 0) return;
  text_line(listing, std::string("ERROR: The file ") + name + " cannot be opened: " + fio::last_iomsg());
  STOP_PROGRAM(0);
}

void e14_row(int unit, std::initializer_list<double> values) {
  fio::Writer w(unit, "(1P,100E14.6)");
  for (double v : values) w << v;
  if (w.finish() != 0) detail::series_write_failed();
}

// The values seven to a record, then one record with the rest (empty for a multiple of 7).
void seven_per_record(int unit, const std::vector<double>& v) {
  // 16 values give records of 7, 7 and 2. The bound is written as at + 7 <= size because
  // subtracting from an unsigned size would wrap around for short lists.
  std::size_t at = 0;
  for (; at + 7 <= v.size(); at += 7)
    if ((fio::Writer(unit, "(1P,100E14.6)") << std::span(v).subspan(at, 7)).finish() != 0)
      detail::series_write_failed();
  if ((fio::Writer(unit, "(1P,100E14.6)") << std::span(v).subspan(at)).finish() != 0) detail::series_write_failed();
}

// Evaluates f at the component indices i1 to i2, both included; the result is empty when i2 is
// below i1.
template <class F>
std::vector<double> of_range(int i1, int i2, F f) {
  std::vector<double> v;
  for (int j = i1; j <= i2; ++j) v.push_back(f(j));
  return v;
}

[[noreturn]] void too_many(int listing, int limit) {
  list_line(listing, "ERROR: The maximum number of wave components is: ", limit);
  STOP_PROGRAM(0);
}

// The (time, elevation) pairs from the current record to the end of the file.
int count_pairs(int unit) {
  // The first read that fails ends the count, whether at the end of the file or at a line that
  // does not hold two numbers. Anything after that line is ignored.
  int n = 0;
  for (long reads = 0; reads < kMaxReads; ++reads) {
    double t = 0, e = 0;
    fio::Reader r(unit, "*");
    r >> t >> e;
    if (r.finish() != 0) break;
    ++n;
  }
  return n;
}

// The defaults matter: a Tavi record has no header, so it keeps option 0, no requested count or
// frequency range, and the position 0, 0.
struct Record {
  int n_req = 0, ioption = 0;
  double w_min = 0, w_max = 0, beta = 0, x = 0, y = 0;
  int n = 0;
  FArray<double, 1> t, eta;
};

// The four records are read in the order of the file. read_pairs calls this again to step over
// them, so a change here moves both passes together.
void read_header(detail::WaveFileReader& in, Record& rec) {
  in.read_record("the number of components and the frequency range", rec.n_req, rec.w_min, rec.w_max);
  in.read_record("the wave heading", rec.beta);
  in.read_record("the position of the record", rec.x, rec.y);
  in.read_record("the option", rec.ioption);
}

// Counts the pairs from the current record on, rewinds, skips the header and reads them.
void read_pairs(detail::WaveFileReader& in, Record& rec, bool header) {
  // The arrays are sized from a first pass over the pairs, which leaves the file at its end or at
  // a bad line; the rewind is therefore needed before the values can be read.
  rec.n = count_pairs(in.unit);
  in.rewind();
  if (header) {
    // Takes the header values a second time only to move the file forward, leaving those in rec
    // alone.
    Record skipped;
    read_header(in, skipped);
  }
  rec.t.resize(rec.n);
  rec.eta.resize(rec.n);
  for (int i = 1; i <= rec.n; ++i) in.read_record("a time and an elevation", rec.t(i), rec.eta(i));
  in.close();
}

void tavi_heading_warning(int listing, const char* first) {
  list_line(listing, first);
  list_line(listing, "         Tavi prescribed wave elevation needs to read a wave heading of a");
  list_line(listing, "         long crested wave from a file. The first wave heading defined in ");
  list_line(listing, "         Kelvo*_solve.inp will be used when this file is missing.");
}

Record read_source(const GetWavesAiryArgs& a, bool workbench) {
  Record rec;
  if (!workbench) {
    services::OPEN_INPUT_FILES(a.listing, a.wave_unit, a.iwavelev_file, "formatted");
    detail::WaveFileReader in{a.wave_unit, a.listing, detail::trimmed_name(a.iwavelev_file)};
    read_header(in, rec);
    // Checked before the pairs are read, so later steps can rely on a requested count no larger
    // than the limit.
    if (a.limit < rec.n_req) {
      in.close();
      too_many(a.listing, a.limit);
    }
    // This check lets the option switch treat its default branch as option 3.
    if (rec.ioption < 0 || rec.ioption > 3) {
      in.close();
      list_line(a.listing, "ERROR: The option of the wave elevation file must be 0, 1, 2 or 3: ioption =", rec.ioption);
      STOP_PROGRAM(0);
    }
    read_pairs(in, rec, true);
    return rec;
  }
  const std::string file = detail::trimmed_name(a.iwavelevtavi_file);
  if (!fio::INQUIRE_FILE(file).exists) {
    list_line(a.listing, "ERROR: Tavi prescribed wave elevation file does not exist.");
    STOP_PROGRAM(0);
  }
  // The first heading of the run, converted from radians to degrees, is the fallback. It survives
  // both warnings below and is replaced only when a heading file exists.
  rec.beta = a.beta(1) * 180.0f / rounded_pi::kPi;
  if (!detail::wave_file_given(a.file_taviwaveheading)) {
    tavi_heading_warning(a.listing, "WARNING: Tavi wave heading file is not defined!");
  } else if (!fio::INQUIRE_FILE(detail::trimmed_name(a.file_taviwaveheading)).exists) {
    tavi_heading_warning(a.listing, "WARNING: Tavi wave heading file can not be found!");
  } else {
    services::OPEN_INPUT_FILES(a.listing, a.wave_unit2, a.file_taviwaveheading, "formatted");
    detail::WaveFileReader h{a.wave_unit2, a.listing, detail::trimmed_name(a.file_taviwaveheading)};
    // The heading record starts with a number that is not used here, but it has to be read to
    // reach the second one.
    double unused = 0;
    h.read_record("two numbers, the second the wave heading", unused, rec.beta);
    h.close();
  }
  write_airy_table_header(a.listing);
  services::OPEN_INPUT_FILES(a.listing, a.wave_unit, a.iwavelevtavi_file, "formatted");
  detail::WaveFileReader in{a.wave_unit, a.listing, file};
  read_pairs(in, rec, false);
  return rec;
}

// The record ready for the transforms: mean removed, tapered, an even number of samples, padded.
struct Prepared {
  // n is the even count left after an odd last sample is dropped and p the even padding. period
  // spans from the first sample to the last, so it is (n + p - 1) dt, one step shorter than the
  // span the discrete transform uses.
  int n = 0, p = 0;
  double period = 0, dt = 0;
  FArray<double, 1> t, eta;  // n + p samples
};

// Needs at least two samples, for the step and for the division by n - 1; the caller checks this.
// The elevations in rec are changed in place.
Prepared prepare(const GetWavesAiryArgs& a, Record& rec) {
  Prepared pr;
  int n = rec.n;
  pr.period = rec.t(n) - rec.t(1);
  pr.dt = rec.t(n) - rec.t(n - 1);
  double sum = 0;
  for (int i = 1; i <= n; ++i) sum += rec.eta(i);
  // The trapezoidal mean gives the two end samples half weight: for 0, 0, 4 it is (4 - 2) / 2 = 1,
  // where the plain average would be 1.33. It is removed before tapering, or the window would turn
  // the constant level into a slow false wave.
  const double mean = (sum - 0.5 * (rec.eta(1) + rec.eta(n))) / (n - 1);
  for (int i = 1; i <= n; ++i) rec.eta(i) -= mean;
  if (a.r_tukey_window > 0.0f) {
    FArray<double, 1> tapered;
    airy_tukey_window(tapered, rec.eta, a.r_tukey_window, n);
    rec.eta = tapered;
  }
  // Rounds an odd padding up, 5 to 6, so that the zeros split equally before and after the record.
  // The padding is known not to be negative by now.
  pr.p = a.n_zeropadding + a.n_zeropadding % 2;
  // Together with the even padding this makes the total even. The drop comes after the window, so
  // the taper is laid out over the original count: 1001 samples are tapered as 1001 and then cut
  // to 1000.
  if (n % 2 == 1) {
    --n;
    pr.period -= pr.dt;
  }
  pr.n = n;
  if (pr.p < 1) {
    pr.t.resize(n);
    pr.eta.resize(n);
    for (int i = 1; i <= n; ++i) pr.t(i) = rec.t(i), pr.eta(i) = rec.eta(i);
  } else {
    pr.period += pr.p * pr.dt;
    airy_zero_pad(n, pr.p, rec.eta, rec.t, pr.eta, pr.t, pr.dt);
  }
  return pr;
}

bool within(double v, double ref, double tol) { return ref == 0 ? v == 0 : std::fabs(v - ref) / ref <= tol; }

// The path's state from the choice of the band on.
struct Path {
  // The first three members are references, so the arguments, record and prepared samples must
  // outlive the Path.
  const GetWavesAiryArgs& a;
  Record& rec;
  Prepared& pr;
  AiryComponentSet c;
  AirySeaState st;
  // Indices into c, both included. st describes this range only after stats() has run, so a change
  // of either end must be followed by that call.
  int i1 = 1, i2 = 0;
  double dw = 0;

  void stats() { airy_sea_state_range(c.amp, c.omega, st, i1, i2); }

  // Cuts from the high-frequency end and keeps i1. With no requested count, a limit of 500 and a
  // range of 3 to 900, i2 becomes 502. A range with fewer components than requested is left as it
  // is.
  void count_rule(bool gft) {
    const int nc = i2 - i1 + 1;
    if (rec.n_req < 1 && nc > a.limit) {
      i2 = i1 + a.limit - 1;
      list_line(kWaveOut, "Output wave frequency range is modified as ", i1 * dw, i2 * dw);
    } else if (rec.n_req >= 1 && nc > rec.n_req) {
      i2 = i1 + rec.n_req - 1;
      list_line(kWaveOut,
                gft ? "User given frequency range leads to wave components more than"
                    : "User specified frequency range leads to wave components more than",
                rec.n_req);
      list_line(kWaveOut,
                gft ? "User give frequency range is modified as " : "User specified frequency range is modified as ",
                i1 * dw, i2 * dw);
    } else {
      return;
    }
    stats();
  }

  // Zero for both limits selects the full frequency range. dw is set here again for the printed
  // ranges because the component set does not carry its spacing.
  void dft(double w_min, double w_max) {
    airy_components({pr.n, pr.p, a.grav, a.alength, a.r_tukey_window, rec.beta, rec.x, rec.y, pr.eta, pr.t, w_min,
                     w_max},
                    c);
    i1 = c.first, i2 = c.last;
    dw = kTwoPiF / ((pr.n + pr.p) * pr.dt);
    stats();
  }

  void search_line(double lo, double hi, int count) {
    fio::Writer w(kWaveOut, "(2E10.3,I4,3F10.3)");
    w << lo << hi << count << st.tz << st.hs << st.tp;
    (void)w.finish();
  }

  // Searches for the narrowest band that keeps Hs and Tz close to their references: first the
  // upper end is lowered, then the lower end is raised. The requested count and the frequency
  // limits of the file play no part.
  void propose() {
    const int m = (pr.n + pr.p) / 2;
    dft(0, 0);
    double hs_ref = st.hs, tz_ref = st.tz;
    list_line(kWaveOut, " wmin , wmax , nwave , Tz , Hs , Tp ");
    // These are single-precision values widened to double, so they differ slightly from the double
    // literals 0.01 and 0.001 and can decide a borderline case.
    const double tol_up = 0.01f, tol_low = 0.001f;
    bool searched = false;
    // Steps of 100 components: with m = 1000 the trials keep 999, 899, 799, 699 and 599. The range
    // changes only after a trial passes, so a failing one leaves the last accepted upper end in
    // place.
    for (int s = 1; s <= m / 2; s += 100) {
      const int ne = m - s;
      airy_sea_state(c.amp, c.omega, st, ne);
      search_line(dw, ne * dw, ne);
      searched = true;
      if (!(within(st.hs, hs_ref, tol_up) && within(st.tz, tz_ref, tol_up))) break;
      i1 = 1, i2 = ne;
    }
    if (searched) hs_ref = st.hs, tz_ref = st.tz;  // the values of the search's last line
    list_line(kWaveOut, i1, i2, i1 * dw, i2 * dw);
    if (m / 2 > 1) {
      // The lower end moves one component at a time with the tighter tolerance, while i2 stays
      // fixed. i1 stays 1 if the first trial already fails.
      for (int s = 2; s <= m / 2; ++s) {
        airy_sea_state_range(c.amp, c.omega, st, s, i2);
        search_line(s * dw, i2 * dw, i2 - s + 1);
        if (!(within(st.hs, hs_ref, tol_low) && within(st.tz, tz_ref, tol_low))) break;
        i1 = s;
      }
    }
    // i2 - i1 is one less than the count, so a range of exactly a.limit components is still
    // accepted.
    if (i2 - i1 < a.limit) {
      list_line(kWaveOut, "The frequency range is suggested as ", i1 * dw, i2 * dw);
    } else {
      i2 = i1 + a.limit - 1;
      list_line(kWaveOut, "The total number of wave components is more than", a.limit);
      list_line(kWaveOut, "The frequency range is modified and suggested as ", i1 * dw, i2 * dw);
    }
    stats();  // the statistics reported are those of the proposed range
    list_line(kWaveOut, "Number of output wave components :", i2 - i1 + 1);
  }

  // The spacing comes from the record's period instead of N dt, so its frequencies lie slightly
  // off those of the discrete transform even for the same samples.
  void gft(double w_min, double w_max) {
    const int m = pr.n / 2;
    dw = kTwoPiF / pr.period;
    const double w_top = m * dw;
    airy_gft({m, pr.n, pr.p, pr.dt, pr.period, a.grav, a.alength, a.r_tukey_window, rec.beta, rec.x, rec.y, pr.eta,
              pr.t},
             c);
    i1 = 1;
    // airy_gft leaves the range untouched, so it is chosen here by the rule of the discrete
    // transform: start at the last frequency not above w_min and end at the first one above w_max,
    // or at m.
    if (w_min > dw) {
      int j = 1;
      while (j <= m && !(j * dw > w_min)) ++j;
      i1 = j - 1;
    }
    i2 = m;
    if (w_max > 0 && w_max < w_top) {
      int j = 1;
      while (j <= m && !(j * dw > w_max)) ++j;
      i2 = std::min(j, m);
    }
    stats();
  }

  void statistics_lines() {
    list_line(kWaveOut, "Calculated significant wave height 4*sqrt(m0):", st.hs);
    list_line(kWaveOut, "Calculated zero up-crossing period 2*PI*sqrt(m0/m2):", st.tz);
    list_line(kWaveOut, "Calculated peak period:", st.tp);
  }

  // Only the phase changes its unit with the flag; the heading in the last column is in degrees
  // either way.
  void component_rows(bool phase_deg) {
    for (int j = i1; j <= i2; ++j) e14_row(kWaveOut, {c.omega(j), c.amp(j), phase_deg ? c.eps(j) * 180.0 / kPiF : c.eps(j), rec.beta});
  }
};

void fill_airy_state(const GetWavesAiryArgs& a, const Path& p) {
  const int n = p.i2 - p.i1 + 1;
  // The call comes after the result files are closed, so a forced-motion run still leaves them
  // complete before it stops here.
  if (n >= 1 && a.mode >= 1) {
    list_line(a.listing, "Error: It is not allowed to run forced motion with user given wave elevations.");
    STOP_PROGRAM(0);
  }
  FArray<float, 1> omega(n), omega_e(n), k(n), amp(n), phase(n), beta(n);
  const float beta_rad = static_cast<float>(p.rec.beta) * rounded_pi::kPi / 180.0f;
  for (int q = 1; q <= n; ++q) {
    const int j = p.i1 + q - 1;
    beta(q) = beta_rad;
    phase(q) = static_cast<float>(p.c.eps(j));
    // Scales by the length L and gravity g: with g = 9.81 and L = 100, 0.6264 rad/s becomes 2.0, a
    // deep-water k of 0.04 becomes 4.0 and an amplitude of 2 m becomes 0.02.
    omega(q) = static_cast<float>(p.c.omega(j)) / std::sqrt(a.grav / a.alength);
    amp(q) = static_cast<float>(p.c.amp(j)) / a.alength;
    k(q) = static_cast<float>(p.c.k(j)) * a.alength;
    // The encounter frequency is omega - k U cos(beta), formed from the dimensionless values, so
    // omega and k must be set first.
    omega_e(q) = omega(q) - std::cos(beta_rad) * a.speedx * k(q);
  }
  // The table rows below receive only an index, so the components have to be stored before they
  // are written.
  set_airy_components({n, a.speedx, omega, omega_e, k, amp, phase, beta});
  for (int q = 1; q <= n; ++q) write_airy_table_row(a.listing, q, a.grav, a.alength);
}

}  // namespace

// Writes each quantity as its own block of values over the selected range, with phases in degrees.
// The periods are finite because component indices start at 1, above zero frequency.
void write_extra_wave(const AiryComponentSet& c, int i1, int i2, double beta_deg, int listing) {
  open_result_file(kExtraWave, "extra_wave.txt", listing);
  const int n = i2 - i1 + 1;
  list_line(kExtraWave, "nomega= ", n);
  list_line(kExtraWave, "period= ");
  seven_per_record(kExtraWave, of_range(i1, i2, [&](int j) { return kTwoPiF / c.omega(j); }));
  list_line(kExtraWave, "ampltd= ");
  seven_per_record(kExtraWave, of_range(i1, i2, [&](int j) { return c.amp(j); }));
  list_line(kExtraWave, "phase= ");
  seven_per_record(kExtraWave, of_range(i1, i2, [&](int j) { return c.eps(j) * 180.0 / kPiF; }));
  list_line(kExtraWave, "beta= ");
  seven_per_record(kExtraWave, of_range(i1, i2, [&](int) { return static_cast<double>(static_cast<float>(beta_deg)); }));
  (void)fio::CLOSE(kExtraWave);
}

// One row per component in the order period, amplitude, heading, phase, with both angles in
// degrees. This differs from the rows of wave_out.txt, which start with the frequency.
void write_wave_components(const AiryComponentSet& c, int i1, int i2, double beta_deg, int listing) {
  open_result_file(kComponentsFile, "wave_components.txt", listing);
  list_line(kComponentsFile, i2 - i1 + 1);
  for (int j = i1; j <= i2; ++j)
    e14_row(kComponentsFile, {kTwoPiF / c.omega(j), c.amp(j), beta_deg, c.eps(j) * 180.0 / kPiF});
  (void)fio::CLOSE(kComponentsFile);
}

void read_elevation_record(const GetWavesAiryArgs& a, bool workbench) {
  if (a.n_zeropadding < 0) {
    list_line(a.listing, "ERROR: The number of zeros padded to a wave elevation record is negative: N_ZEROPADDING =",
              a.n_zeropadding);
    STOP_PROGRAM(0);
  }
  Record rec = read_source(a, workbench);
  bool wave = false;
  // Looks for a nonzero elevation in the record as read, before the mean is removed. A record
  // without pairs also leaves the flag false and stops with the calm-sea message.
  for (int i = 1; i <= rec.n; ++i) wave = wave || rec.eta(i) != 0.0;
  if (!wave) {
    list_line(a.listing, "ERROR: Calm sea can not be simulated with user specified wave elevation. ");
    STOP_PROGRAM(0);
  }
  if (rec.n < 2) {
    list_line(a.listing, "ERROR: A wave elevation record needs at least two samples; the record holds", rec.n);
    STOP_PROGRAM(0);
  }
  Prepared pr = prepare(a, rec);
  double w_min = 0, w_max = 0;
  // More than 2 * limit samples would give more than limit components, so only then is a band
  // applied, with 0.1 and 10 rad/s replacing limits that are not positive. Otherwise both stay 0,
  // which means all frequencies.
  if (pr.n > 2 * a.limit) {
    w_min = rec.w_min > 0 ? rec.w_min : static_cast<double>(0.1f);
    w_max = rec.w_max > 0 ? rec.w_max : 10.0;
  }
  open_result_file(kWaveOut, "wave_out.txt", a.listing);
  Path p{a, rec, pr, {}, {}};
  switch (rec.ioption) {
    case 0:
      list_line(kWaveOut, "The wave component information is calculated by DFT: ioption =0.");
      list_line(kWaveOut, "The user specified or default wave frequency range is: ", w_min, w_max);
      p.dft(w_min, w_max);
      p.count_rule(false);
      list_line(kWaveOut, "Number of output wave components :", p.i2 - p.i1 + 1);
      break;
    case 1:
      list_line(kWaveOut, "The wave component information is calculated by DFT: ioption =1.");
      list_line(kWaveOut, "The wave frequency range and number of wave components will be proposed.");
      p.propose();
      break;
    case 2:
      list_line(kWaveOut, "The wave component information is calculated by DFT: ioption =2.");
      list_line(kWaveOut, "The full range frequency domain informaiton will be output for reference.");
      p.dft(0, 0);
      list_line(kWaveOut, "Number of output wave components :", p.i2 - p.i1 + 1);
      p.statistics_lines();
      text_line(kWaveOut, "Dimensional wave components:");
      text_line(kWaveOut, "omega (rad/s),amplitude (m),phase (deg),beta(degree)");
      p.component_rows(true);
      // There is no break here: the case relies on this call ending the run, as control would
      // otherwise continue into the general Fourier transform.
      detail::end_series_run(a.listing, kWaveOut);
    default:
      list_line(kWaveOut, "The wave components are calculated by a general Fourier transform: ioption =3.");
      list_line(kWaveOut, "This ideally is the same as ioption =0.");
      list_line(kWaveOut, "The user specified (or default) wave frequency range is: ", w_min, w_max);
      p.gft(w_min, w_max);
      p.count_rule(true);
      list_line(kWaveOut, "Number of user specified wave components :", p.i2 - p.i1 + 1);
      break;
  }
  p.statistics_lines();
  text_line(kWaveOut, "Dimensional wave components:");
  text_line(kWaveOut, "omega,amplitude,phase,beta(degree)");
  p.component_rows(false);
  // Skips the padding: with n = 1000 and p = 200 the rows cover samples 101 to 1100. The elevation
  // is the conditioned one, and both reconstructions sum the whole component set, not just i1 to
  // i2.
  for (int i = pr.p / 2 + 1; i <= pr.p / 2 + pr.n; ++i)
    e14_row(kWaveOut, {pr.t(i), pr.eta(i), p.c.fourier_sum(i), p.c.comp_sum(i)});
  // The close is checked because buffered output may fail only at this point.
  if (fio::CLOSE(kWaveOut) != 0) detail::series_write_failed();
  write_extra_wave(p.c, p.i1, p.i2, rec.beta, a.listing);
  write_wave_components(p.c, p.i1, p.i2, rec.beta, a.listing);
  fill_airy_state(a, p);
}

// Both record sources share one path and differ only in the flag that selects the file layout and
// the origin of the heading.
void read_airy_record_source(const GetWavesAiryArgs& a, AiryRecordSource source) {
  switch (source) {
    case AiryRecordSource::sea_state_file:
      read_sea_state_file(a);
      return;
    case AiryRecordSource::elevation_record:
      read_elevation_record(a, false);
      return;
    case AiryRecordSource::workbench_record:
      read_elevation_record(a, true);
      return;
  }
}

}  // namespace kelvo::waves
