#include "fourier/point_analysis.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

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

constexpr long MAX_STEPS = 10000000;

void heading_lines(int idat, const std::string& file_name) {
  line();
  line("=========================================");
  line("Analysis for dataset no. ", idat);
  line("File: ", file_name);
}

bool open_existing(int unit, const std::string& file_name) {
  fio::OpenSpec spec;
  spec.file = trimmed(file_name);
  spec.status = "OLD";
  spec.action = "READ";
  spec.form = "FORMATTED";
  return fio::OPEN(unit, spec) == 0;
}

bool skip_header(ValueReader& in, int nheader) {
  std::string l;
  for (int i = 0; i < nheader; ++i)
    if (in.line(l) != 0) return false;
  return true;
}

[[noreturn]] void too_short(long nreq, long n) {
  line("Required number of time-steps is  ", static_cast<int>(nreq));
  line("Actual number of time-steps is  ", static_cast<int>(n));
  line("ERROR: Time record too short!");
  STOP_PROGRAM(1);
}

// Results of the fit: transfer functions at the run's components and the means.
void store(const Dataset& d, int ncol, FArray<float, 1>& mean, FArray<cfloat, 2>& tf, int offset, bool calm) {
  const FArray<float, 2>& c = harmonic_fit.fourier_coef;
  const int nf = d.nfreq_analysis, L = d.spacing_flag;
  for (int p = 1; p <= ncol; ++p) {
    for (int k = 1; k <= d.NOMEGA; ++k) {
      const float zeta = d.AMPLTD(k), s = d.omega_sign(k), phi = d.PHASE(k);
      const float a = c(L + k, p), b = c(nf + L + k, p);
      tf(p, offset + k) = cfloat(a / zeta, -(s * b / zeta)) * cfloat(std::cos(phi), -std::sin(phi));
    }
    if (!calm) mean(p) += c(2 * nf + 1, p);
  }
}

// line: the line of the file where the reading failed, 0 when not known
void fail(std::string_view what, const std::string& file_name, int& status, long line_number = 0) {
  {
    fio::Writer w(LISTING_UNIT, "*");
    w << what << file_name;
    (void)w.finish();
  }
  std::string reason = std::string(what) + " " + trimmed(file_name);
  if (line_number > 0) reason += ", line " + std::to_string(line_number);
  note_reason(reason);
  harmonic_fit.fourier_coef = {};
  status = 1;
}

// A sample of the fitting window that is NaN or Inf: the message naming the file and its line.
void not_finite(const std::string& file_name, long line_number, int idat, int& status) {
  const std::string where = trimmed(file_name) + ", line " + std::to_string(line_number);
  line("ERROR: A value in " + where + ", is not finite (NaN or Inf); dataset", idat);
  note_reason("a value in " + where + ", is not finite");
  harmonic_fit.fourier_coef = {};
  status = 1;
}

void fit_failed(const std::string& file_name, int fit, int& status) {
  note_reason("the harmonic fit of " + trimmed(file_name) + " failed");
  harmonic_fit.fourier_coef = {};
  status = fit;
}

}  // namespace

void analysis(int lun, const std::string& file_name, int nval, int nheader, int npoint, FArray<float, 1>& mean,
              FArray<cfloat, 2>& tf, int offset, int idat, bool calm, int& status) {
  const Dataset& d = datasets_module.datasets(idat);
  status = 0;
  heading_lines(idat, file_name);
  if (!open_existing(lun, file_name)) return fail("Error opening:", file_name, status);
  ValueReader in(lun);
  if (!skip_header(in, nheader)) return fail("Error reading:", file_name, status);
  std::vector<float> buffer(static_cast<std::size_t>(nval + 4));
  const std::span<float> point_line(buffer.data(), buffer.size());

  // counting pass: complete steps only (their values are checked, not kept)
  long nstep = 0;
  while (nstep < MAX_STEPS) {
    bool complete = true;
    for (int i = 1; i <= npoint && complete; ++i) {
      const int s = in.skip_record(nval + 4);
      if (s == fio::IOSTAT_END) complete = false;
      else if (s != 0) return fail("Error reading:", file_name, status, in.lines_read());
    }
    if (!complete) break;
    ++nstep;
  }
  const long nreq = harmonic_fit.nstep_required;
  if (nreq >= nstep) too_short(nreq, nstep);

  const int ncol = npoint * nval, nf = d.nfreq_analysis;
  FArray<float, 1> time(static_cast<int>(nstep));
  FArray<float, 2> samples(ncol, static_cast<int>(nstep));
  FArray<float, 2>& coef = harmonic_fit.fourier_coef;
  coef.resize(2 * nf + 1, ncol);
  coef.fill(0.0f);

  // data pass
  in.restart();
  if (fio::REWIND(lun) != 0 || !skip_header(in, nheader)) return fail("Error reading:", file_name, status);
  const long ifirst = nstep - nreq;
  for (int j = 1; j <= nstep; ++j)
    for (int i = 1; i <= npoint; ++i) {
      if (in.record(point_line) != 0) return fail("Error reading:", file_name, status, in.lines_read());
      time(j) = buffer[0];
      bool finite = std::isfinite(buffer[0]);
      for (int v = 1; v <= nval; ++v) {
        const float x = buffer[static_cast<std::size_t>(3 + v)];
        finite = finite && std::isfinite(x);
        samples((i - 1) * nval + v, j) = x;
      }
      if (!finite && j >= ifirst) {
        (void)fio::CLOSE(lun);
        return not_finite(file_name, in.lines_read(), idat, status);
      }
    }
  (void)fio::CLOSE(lun);
  note_window(idat, file_name, time(static_cast<int>(std::max(ifirst, 1L))), time(static_cast<int>(nstep)),
              nstep > 1 ? time(2) - time(1) : 0.0f);

  if (calm)
    for (int p = 1; p <= ncol; ++p) coef(2 * nf + 1, p) = mean(p);
  int fit = 0;
  fourint(LISTING_UNIT, nf, ncol, d.freq_analysis, time, samples, static_cast<int>(nstep - nreq),
          static_cast<int>(nstep), coef, calm, fit);
  if (fit != 0) return fit_failed(file_name, fit, status);
  store(d, ncol, mean, tf, offset, calm);
  harmonic_fit.fourier_coef = {};
}

void analysis_ld(int lun, const std::string& file_name, int ncol, int nheader, FArray<float, 1>& mean,
                 FArray<cfloat, 2>& tf, int offset, int idat, bool calm, int& status) {
  const Dataset& d = datasets_module.datasets(idat);
  status = 0;
  heading_lines(idat, file_name);
  if (!open_existing(lun, file_name)) return fail("Error opening:", file_name, status);
  ValueReader in(lun);
  if (!skip_header(in, nheader)) return fail("Error reading:", file_name, status);

  // One pass over the file: every record is read and counted, and the last records, from the
  // first sample on, are kept as they come, in a ring of `span` records (it grows with the file
  // up to that size). The samples are the records nskip, nskip + filter, ..., nrec. A record is
  // read into its slot of the ring; the ring holds one slot more than the samples span, so that
  // the end of the file, read into the next slot, overwrites no record of the samples.
  const long nreq = harmonic_fit.nstep_required;
  const long filter = std::max(fourier_parameters.NFILTER, 1);
  const long nsamp = (nreq + filter - 1) / filter;
  const long span = nsamp * filter + 2;
  const std::size_t width = static_cast<std::size_t>(ncol) + 1;  // the time and the values
  std::vector<float> ring;
  std::vector<long> ring_line;  // the line of the file where each record of the ring ends
  long nrec = 0;
  while (nrec < MAX_STEPS) {
    const std::size_t slot = static_cast<std::size_t>(nrec % span) * width;
    if (ring.size() < slot + width) {
      if (ring.capacity() < slot + width)
        ring.reserve(std::min(2 * (slot + width), static_cast<std::size_t>(span) * width));
      ring.resize(slot + width);
    }
    const int s = in.record(std::span<float>(ring.data() + slot, width));
    if (s == fio::IOSTAT_END) break;
    if (s != 0) return fail("Error reading:", file_name, status, in.lines_read());
    const std::size_t at = static_cast<std::size_t>(nrec % span);
    if (ring_line.size() <= at) ring_line.resize(at + 1);
    ring_line[at] = in.lines_read();
    ++nrec;
  }
  if (nreq >= nrec) too_short(nreq, nrec);

  const int nf = d.nfreq_analysis;
  FArray<float, 1> time(static_cast<int>(nsamp + 1));
  FArray<float, 2> samples(ncol, static_cast<int>(nsamp + 1));
  FArray<float, 2>& coef = harmonic_fit.fourier_coef;
  coef.resize(2 * nf + 1, ncol);
  coef.fill(0.0f);

  // samples before the first record: the sampling runs past the end of the file
  const long nskip = nrec - nsamp * filter;
  if (nskip < 1) return fail("Error reading:", file_name, status);
  int n = 0;
  for (long r = nskip; r <= nrec; r += filter) {
    const float* v = ring.data() + static_cast<std::size_t>((r - 1) % span) * width;
    ++n;
    time(n) = v[0];
    bool finite = std::isfinite(v[0]);
    for (int p = 1; p <= ncol; ++p) {
      finite = finite && std::isfinite(v[p]);
      samples(p, n) = v[p];
    }
    if (!finite) {
      (void)fio::CLOSE(lun);
      return not_finite(file_name, ring_line[static_cast<std::size_t>((r - 1) % span)], idat, status);
    }
  }
  (void)fio::CLOSE(lun);
  note_window(idat, file_name, time(1), time(n), n > 1 ? (time(2) - time(1)) / static_cast<float>(filter) : 0.0f);

  if (calm)
    for (int p = 1; p <= ncol; ++p) coef(2 * nf + 1, p) = mean(p);
  int fit = 0;
  fourint(LISTING_UNIT, nf, ncol, d.freq_analysis, time, samples, 1, n, coef, calm, fit);
  if (fit != 0) return fit_failed(file_name, fit, status);
  store(d, ncol, mean, tf, offset, calm);
  harmonic_fit.fourier_coef = {};
}

}  // namespace kelvo::fourier
