/*
 * Reads one time series, cuts out the last part that is long enough to separate the wave
 * frequencies, and fits harmonics to it. The file is read twice: a first pass counts the records
 * and takes the time step, a second collects the samples of the window. The dataset must already
 * have been through check_dataset, which supplies the required length, the encounter frequencies,
 * their signs and the spacing flag. The coefficients stay in the shared harmonic_fit, where the
 * next call overwrites them. Most failures close the file, note a reason and return status 1, but
 * a record that is too short stops the whole program.
 */
#include "fourier/analysis_6dof.hpp"

#include <charconv>
#include <cmath>
#include <span>
#include <string>

#include "fourier/datasets.hpp"
#include "fourier/harmonic_fit.hpp"
#include "fourier/listing_lines.hpp"
#include "fourier/parameters.hpp"
#include "fourier/run_notes.hpp"
#include "fourier/value_reader.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"

namespace kelvo::fourier {

namespace {

using listing_text::line;
using listing_text::trimmed;

constexpr float TWO_PI = PI + PI;
// Limits the counting pass. In a longer file the record with this number counts as the last one,
// and the window ends there.
constexpr long MAX_RECORDS = 10000000;

// The time and the seven values of a record line.
bool parse_record(const std::string& l, float& t, float (&v)[7]) {
  std::size_t pos = 0;
  auto next = [&](float& x) {
    while (pos < l.size() && (l[pos] == ' ' || l[pos] == ',' || l[pos] == '\t' || l[pos] == '\r')) ++pos;
    if (pos >= l.size()) return false;
    const char* first = l.data() + pos;
    const char* last = l.data() + l.size();
    // from_chars does not accept a leading plus sign, so it is stepped over. The number must also
    // end at a separator: in 1.0D+03 the parse stops at the D, the field is refused, and the
    // slower read gets the line.
    const auto r = std::from_chars(*first == '+' ? first + 1 : first, last, x);
    if (r.ec == std::errc() && (r.ptr == last || *r.ptr == ' ' || *r.ptr == ',' || *r.ptr == '\t' || *r.ptr == '\r')) {
      pos = static_cast<std::size_t>(r.ptr - l.data());
      return true;
    }
    return false;
  };
  // Values stored before a refusal do no harm, because the fallback reads the whole line again
  // from its start.
  if (next(t)) {
    bool ok = true;
    for (float& x : v) ok = ok && next(x);
    if (ok) return true;
  }
  // a form the fast path does not take: the runtime's list-directed read
  fio::Reader in(l, "*");
  in >> t >> std::span<float>(v, 7);
  return in.finish() == 0;
}

// Needed even after a successful parse, since from_chars accepts the words nan and inf as numbers.
bool all_finite(float t, const float (&v)[7]) {
  bool finite = std::isfinite(t);
  for (float x : v) finite = finite && std::isfinite(x);
  return finite;
}

// A count of zero or less reads nothing and succeeds.
bool skip_lines(int unit, long count) {
  std::string l;
  for (long i = 0; i < count; ++i)
    if (fio::read_line(unit, l) != 0) return false;
  return true;
}

}  // namespace

void analysis_6dof(int idat, const std::string& file_name, int nheader, bool mean_given,
                   const std::array<float, 6>& given_mean, int& status) {
  Dataset& d = datasets_module.datasets(idat);
  const FourierParameters& p = fourier_parameters;
  const int unit = SERIES_UNIT;

  // 1-3
  line();
  line("=========================================");
  line("Analysis for dataset no. ", idat);
  line("File: ", file_name);
  status = 0;
  const std::string name = trimmed(file_name);
  const bool wadd = name.size() >= 5 && name.compare(name.size() - 5, 5, "_wadd") == 0;
  {
    fio::OpenSpec spec;
    spec.file = name;
    spec.status = "OLD";
    spec.action = "READ";
    spec.form = "FORMATTED";
    if (fio::OPEN(unit, spec) != 0) {
      line(file_name, " not found for dataset ", idat);
      note_reason(name + " not found");
      status = 1;
      return;
    }
  }

  // 4: the length of the record and its time step.
  long nrec = 0;
  float t1 = 0, t2 = 0;
  {
    (void)skip_lines(unit, nheader);
    // These values are read and dropped; the first pass needs just the two times.
    float v[6];
    std::string l;
    for (int r = 1; r <= 2; ++r) {
      if (fio::read_line(unit, l) != 0) break;
      ++nrec;
      fio::Reader in(l, "*");
      in >> (r == 1 ? t1 : t2) >> std::span<float>(v, 6);
      (void)in.finish();
    }
    if (nrec == 2)
      while (nrec < MAX_RECORDS && fio::read_line(unit, l) == 0) ++nrec;
  }
  // The step between the first two records stands for the whole file, so the records are taken as
  // evenly spaced.
  const float dt = t2 - t1;
  // Written as a negated comparison so that a NaN step is refused along with zero and negative
  // ones.
  if (nrec < 2 || !(dt > 0.0f)) {
    // without two records of rising time there is no time step to cover the record length with
    line("ERROR: No time step in ", name, " for dataset ", idat);
    note_reason("no time step in " + name);
    (void)fio::CLOSE(unit);
    status = 1;
    return;
  }

  // 5: the required length.
  const long nreq = static_cast<long>(d.t_required / dt + 1.0f);
  harmonic_fit.nstep_required = static_cast<int>(nreq);
  // Equality is refused as well, so the file must hold at least one record more than required.
  if (nreq >= nrec) {
    line("Required length of time record is ", d.t_required);
    line("Required number of time-steps is  ", static_cast<int>(nreq));
    line("ERROR: Time record too short!");
    STOP_PROGRAM(1);
  }

  // 6: the window, ending with the last record.
  const long filter = std::max(p.NFILTER, 1);
  // Rounds up to whole filter intervals. With nreq = 201, a filter of 4 and 1000 records, nsamp is
  // 51 and nskip is 796; records 796, 800 and so on to 1000 are 52 samples, which is why the
  // arrays have nsamp + 1 places.
  const long nsamp = (nreq + filter - 1) / filter;
  const long nskip = nrec - nsamp * filter;
  FArray<float, 1> time(static_cast<int>(nsamp + 1));
  FArray<float, 2> samples(7, static_cast<int>(nsamp + 1));

  // 7: the sampling pass.
  const bool filtered_a = d.MSTEADY != 0 && d.IFSBC == 1 && d.KFILTER > 2;
  // Both conditions ask for KFILTER above 2 because the filter drops each multiple of it and the
  // record after; with an interval of 2 that would leave at most the first record of the window.
  const bool filtered_b = d.WADD_FILTER && d.KFILTER > 2;
  const bool filtered = wadd && (filtered_a || filtered_b);
  if (wadd && d.WADD_FILTER && d.KFILTER <= 2 && !filtered_a) {
    line("INFO: wadd_filter will be applied only if the filter interval");
    line("      in Kelvo analysis is higher than 2.");
  }
  // record r is line nheader + r of the file
  auto read_error = [&](long r) {
    line("Error reading:", file_name, " for dataset ", idat);
    note_reason("Error reading " + name + ", line " + std::to_string(nheader + r));
    (void)fio::CLOSE(unit);
    status = 1;
  };
  (void)fio::REWIND(unit);
  if (!skip_lines(unit, nheader)) return read_error(0);
  // Leaves the file positioned so that the next line read is record nskip, where the loop starts.
  if (!skip_lines(unit, std::max(nskip - 1, 0L))) return read_error(1);
  int n = 0;
  std::string l;
  // a window that would start before the first record runs out of records at its end
  for (long r = nskip; r <= nrec; ++r) {
    if (fio::read_line(unit, l) != 0) return read_error(std::max(r, 1L));
    // The test comes after the read, because passed-over records must still be consumed to keep r
    // in step with the file.
    if ((r - nskip) % filter != 0) continue;
    if (filtered) {
      // With KFILTER = 10, records 800 and 801 are dropped. The one after a multiple is dropped
      // only if that multiple lies inside the window, so a window starting at 801 keeps it.
      const bool excluded = r % d.KFILTER == 0 || (r - 1 >= nskip && (r - 1) % d.KFILTER == 0);
      if (excluded) continue;
    }
    float t = 0, v[7];
    if (!parse_record(l, t, v)) return read_error(r);
    if (!all_finite(t, v)) {
      // a NaN or Inf in the window would stand in every result of the fit
      const std::string where = name + ", line " + std::to_string(nheader + r);
      line("ERROR: A value in " + where + ", is not finite (NaN or Inf); dataset", idat);
      note_reason("a value in " + where + ", is not finite");
      (void)fio::CLOSE(unit);
      status = 1;
      return;
    }
    ++n;
    time(n) = t;
    for (int c = 1; c <= 7; ++c) samples(c, n) = v[c - 1];
    if (filtered && !filtered_a && r == nskip) line(1, t, v[0]);
  }
  (void)fio::CLOSE(unit);
  if (n < 2) {
    line("ERROR: Fewer than two samples in the analysis window of ", name, " for dataset ", idat);
    note_reason("fewer than two samples in the analysis window of " + name);
    status = 1;
    return;
  }
  // the window of every file of the dataset ends with its last record: files that end
  // elsewhere are told apart (a filtered file drops records at its ends by design)
  if (!filtered) note_window(idat, name, time(1), time(n), dt);

  // 8: the frequency band.
  line(" Analysis of time series from time ", time(1), "  to  time ", time(n));
  // The lowest frequency has one full period in the window, the highest has one period per
  // sampling interval. A window of 100 gives about 0.063, and a filter of 4 at a step of 0.5 gives
  // about 3.14.
  const float fmin = TWO_PI / (time(n) - time(1));
  const float fmax = TWO_PI / (static_cast<float>(filter) * dt);
  line("  - Minimum Possible Frequency : ", fmin);
  line("  - Maximum Possible Frequency : ", fmax);
  const int K = d.NOMEGA;
  for (int k = 1; k <= K; ++k)
    if (d.omega_e(k) > fmax) {
      line("WARNING: Please increase the sampling point.");
      line("WARNING: Too large timestep to capture maximum frequency");
    }

  // 9: the analysis frequencies of the dataset, built by its first file.
  const int L = d.spacing_flag;
  // check_dataset leaves the count at zero, so the first file builds the list and later files of
  // the dataset reuse it, even if their own band limits differ.
  if (d.nfreq_analysis == 0) {
    if (K == 1) {
      d.nfreq_analysis = 2;
      d.freq_analysis.resize(2);
      d.freq_analysis(1) = d.omega_e(1);
      d.freq_analysis(2) = std::min(1.5f * d.omega_e(1), fmax);
    } else {
      // The wave frequencies are enclosed by one extra frequency above and, if L is 1, one below.
      // For 0.5, 0.7 and 1.0 with L = 1 the list is 0.3, 0.5, 0.7, 1.0, 1.3, unless fmin or fmax
      // cuts off an end.
      d.nfreq_analysis = K + L + 1;
      d.freq_analysis.resize(d.nfreq_analysis);
      int i = 0;
      if (L == 1) d.freq_analysis(++i) = std::max(2.0f * d.omega_e(1) - d.omega_e(2), fmin);
      for (int k = 1; k <= K; ++k) d.freq_analysis(++i) = d.omega_e(k);
      d.freq_analysis(++i) = std::min(2.0f * d.omega_e(K) - d.omega_e(K - 1), fmax);
    }
  }
  const int nf = d.nfreq_analysis;

  // 10-11: the fit.
  FArray<float, 2>& coef = harmonic_fit.fourier_coef;
  // Two coefficients for each frequency, in rows 1 to nf and nf + 1 to 2 * nf, with the mean in
  // the last row. A given mean covers the six components; the wave in column 7 starts from zero.
  coef.resize(2 * nf + 1, 7);
  coef.fill(0.0f);
  if (mean_given)
    for (int c = 1; c <= 6; ++c) coef(2 * nf + 1, c) = given_mean[static_cast<std::size_t>(c - 1)];
  int fit_status = 0;
  // The fit is told to use samples 1 to n, as the filter can leave the arrays partly unused.
  fourint(LISTING_UNIT, nf, 7, d.freq_analysis, time, samples, 1, n, coef, mean_given, fit_status);

  // 12: the fitted wave against the input wave.
  line("-------------------------------------------------------- ");
  line("Amplitude and phase of incoming wave for dataset", idat);
  line("           Input          Fourier analysis");
  line("Period    Amplitude Phase   Amplitude Phase");
  for (int k = 1; k <= K; ++k) {
    // Adding L steps over the extra lower frequency, so that k again counts the waves of the
    // dataset.
    const float a = coef(L + k, 7), b = coef(nf + L + k, 7);
    // check_dataset made the encounter frequency positive; the stored sign restores the direction
    // of the phase.
    const float s = d.omega_sign(k);
    const float zre = a, zim = -s * b;
    const double sb = static_cast<double>(s) * b;
    const float modulus = static_cast<float>(std::sqrt(static_cast<double>(a) * a + sb * sb));
    // Uses the saved phase_rad, not PHASE, because PHASE is overwritten below with the fitted
    // value and a second file of the dataset would otherwise be compared with the first fit.
    const float input_phase = std::fmod(-(d.phase_rad(k) * 180.0f / PI), 360.0f);
    const float fitted_phase = phase_deg(zre, zim);
    {
      fio::Writer w(LISTING_UNIT, "(F10.5,2(F10.5,I6))");
      w << d.PERIOD(k) << d.AMPLTD(k) << static_cast<int>(std::lround(input_phase)) << modulus
        << static_cast<int>(std::lround(fitted_phase));
      (void)w.finish();
    }
    d.PHASE(k) = fitted_phase * PI / 180.0f;
    // For nonlinear runs the fitted amplitude replaces the input one, so a later file of the
    // dataset lists it in the input column.
    if (d.ILIN > 0) d.AMPLTD(k) = modulus;
  }

  // 13
  if (fit_status == 0) {
    line("Completed");
    return;
  }
  note_reason("the harmonic fit of " + name + " failed");
  status = 1;
}

}  // namespace kelvo::fourier
