/*
 * Turns the load files of a dataset into transfer functions and means per section and component.
 * For a cut direction global_loads builds a file name, count_load_steps opens the file, counts its
 * complete steps and returns to the first data record, and loads reads on from there, closes the
 * unit and fits the last stretch of the record. The two must run in that order on one unit. The
 * total file of a direction comes first, then its load kinds. The fit works in the shared
 * harmonic_fit.fourier_coef, which loads releases on each of its exits.
 */
#include "fourier/global_loads.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "fourier/datasets.hpp"
#include "fourier/harmonic_fit.hpp"
#include "fourier/listing_lines.hpp"
#include "fourier/output_files.hpp"
#include "fourier/run_notes.hpp"
#include "fourier/value_reader.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"

namespace kelvo::fourier {

namespace {

using listing_text::line;
using listing_text::trimmed;

// Bounds the count, which also keeps the step numbers within int for the casts in loads.
constexpr long MAX_STEPS = 10000000;

int header_lines(int layout) { return layout == 0 ? 3 : 1; }

bool skip_header(int unit, int layout) {
  std::string l;
  for (int i = 0; i < header_lines(layout); ++i)
    if (fio::read_line(unit, l) != 0) return false;
  return true;
}

int sections(const Dataset& d, int dir) { return dir == 1 ? d.NLOAD1 : dir == 2 ? d.NLOAD2 : d.NLOAD3; }

std::string load_file(const Dataset& d, int dir, std::string_view kind) {
  static constexpr const char* axis[3] = {"_x", "_y", "_z"};
  std::string name = trimmed(d.FILLD) + axis[dir - 1] + std::string(kind);
  name.resize(213, ' ');
  return name;
}

void heading_lines(int idat, const std::string& name) {
  line();
  line("=========================================");
  line("Analysis for dataset no. ", idat);
  line("File: ", name);
}

}  // namespace

void count_load_steps(int unit, const std::string& file_name, int layout, int nsec, long& nsteps) {
  fio::OpenSpec spec;
  spec.file = trimmed(file_name);
  spec.status = "OLD";
  spec.action = "READ";
  spec.form = "FORMATTED";
  if (fio::OPEN(unit, spec) != 0) {
    line("ERROR: ", file_name, " not found");
    STOP_PROGRAM(1);
  }
  nsteps = 0;
  // Layout 0 has one 10-value record per section and time step. The other layout has one record
  // per step, the time and six components per section, so 4 sections give 25 values.
  const int record_values = layout == 0 ? 10 : 1 + 6 * nsec;
  if (skip_header(unit, layout)) {
    ValueReader in(unit);
    while (nsteps < MAX_STEPS) {
      bool complete = true;
      // A step counts only when the records of all its sections are there: with 3 sections in
      // layout 0, 8 records give 2 steps. The first record that cannot be skipped ends the count.
      for (int j = 0; j < (layout == 0 ? nsec : 1) && complete; ++j) complete = in.skip_record(record_values) == 0;
      if (!complete) break;
      ++nsteps;
    }
  }
  (void)fio::REWIND(unit);
  (void)skip_header(unit, layout);
}

void loads(int unit, const std::string& file_name, int idat, int dir, long first, long nsteps, int offset,
           GlobalLoadPair& pair, bool calm, int& status) {
  const Dataset& d = datasets_module.datasets(idat);
  status = 0;
  const int n = sections(d, dir), ncol = 6 * n, nw = d.nfreq_analysis;
  FArray<float, 1> time(static_cast<int>(nsteps));
  FArray<float, 2> samples(ncol, static_cast<int>(nsteps));
  // Two blocks of nw rows hold the harmonics and row 2 * nw + 1 the mean. Each column is one
  // component of one section: section 2, component 3 is column 9.
  FArray<float, 2>& coef = harmonic_fit.fourier_coef;
  coef.resize(2 * nw + 1, ncol);
  coef.fill(0.0f);
  ValueReader in(unit);
  const std::string name = trimmed(file_name);
  // A record that does not read, or a NaN or Inf in the fitting window: the file and its line
  // (the header lines come before the reader's first line).
  auto bad = [&](bool unreadable) {
    const std::string where = name + ", line " + std::to_string(header_lines(d.IFORM) + in.lines_read());
    if (unreadable) {
      line("Error reading:", file_name, " for dataset ", idat);
      note_reason("Error reading " + where);
    } else {
      line("ERROR: A value in " + where + ", is not finite (NaN or Inf); dataset", idat);
      note_reason("a value in " + where + ", is not finite");
    }
    (void)fio::CLOSE(unit);
    harmonic_fit.fourier_coef = {};
    status = 1;
  };
  if (d.IFORM == 0) {
    // v[0] is the time and v[4] to v[9] are the six components; v[1] to v[3] are read but not
    // kept.
    float v[10];
    for (int t = 1; t <= nsteps; ++t)
      for (int j = 1; j <= n; ++j) {
        if (in.record(v) != 0) return bad(true);
        time(t) = v[0];
        bool finite = std::isfinite(v[0]);
        for (int c = 1; c <= 6; ++c) {
          finite = finite && std::isfinite(v[3 + c]);
          samples(6 * (j - 1) + c, t) = v[3 + c];
        }
        // Steps before first may hold NaN or Inf, because fourint is told to start at first; an
        // unreadable record is an error at any step.
        if (!finite && t >= first) return bad(false);
      }
  } else {
    std::vector<float> v(static_cast<std::size_t>(1 + ncol));
    for (int t = 1; t <= nsteps; ++t) {
      if (in.record(v) != 0) return bad(true);
      time(t) = v[0];
      bool finite = std::isfinite(v[0]);
      for (int m = 1; m <= ncol; ++m) {
        finite = finite && std::isfinite(v[static_cast<std::size_t>(m)]);
        samples(m, t) = v[static_cast<std::size_t>(m)];
      }
      if (!finite && t >= first) return bad(false);
    }
  }
  (void)fio::CLOSE(unit);
  note_window(idat, name, time(static_cast<int>(std::max(first, 1L))), time(static_cast<int>(nsteps)),
              nsteps > 1 ? time(2) - time(1) : 0.0f);
  // With calm means in use the mean row is filled from them ahead of the fit, and pair.mean is not
  // added to afterwards.
  if (calm)
    for (int j = 1; j <= n; ++j)
      for (int c = 1; c <= 6; ++c) coef(2 * nw + 1, 6 * (j - 1) + c) = pair.mean(dir, c, j);
  fourint(LISTING_UNIT, nw, ncol, d.freq_analysis, time, samples, static_cast<int>(first), static_cast<int>(nsteps),
          coef, calm, status);
  if (status != 0) {
    line("ERROR: Error analyzing global loads");
    note_reason("the harmonic fit of " + name + " failed");
    harmonic_fit.fourier_coef = {};
    return;
  }
  // The dataset's own frequencies start n0 rows into each block, so k = 1 reads rows n0 + 1 and nw
  // + n0 + 1.
  const int n0 = d.spacing_flag;
  for (int j = 1; j <= n; ++j)
    for (int c = 1; c <= 6; ++c) {
      const int m = 6 * (j - 1) + c;
      for (int k = 1; k <= d.NOMEGA; ++k) {
        // The stored value is (a - ib) times exp(-i phi), per unit of AMPLTD. Coefficients 4 and 2
        // with A = 2, phi = 0 and sign 1 give 2 - i.
        const float A = d.AMPLTD(k), phi = d.PHASE(k);
        const float a = coef(n0 + k, m) / A, b = d.omega_sign(k) * coef(nw + n0 + k, m) / A;
        pair.tf(dir, c, j, offset + k) =
            cfloat(a * std::cos(phi) - b * std::sin(phi), -a * std::sin(phi) - b * std::cos(phi));
      }
      const float M = coef(2 * nw + 1, m);
      // Without calm means this sums over the datasets of the heading; write_tables divides by
      // their number.
      if (!calm) pair.mean(dir, c, j) += M;
      if (output_files.mean != 0) {
        fio::Writer w(output_files.mean, "(A4,I2,A11,I3,A13,I2,A13,1PE12.3)");
        w << "Cut:" << dir << "  Section: " << j << "   Component:" << c << "  Mean load: " << M;
        (void)w.finish();
      }
    }
  harmonic_fit.fourier_coef = {};
}

void global_loads(int idat, int offset, bool calm, int& status) {
  const Dataset& d = datasets_module.datasets(idat);
  const Dataset& d1 = datasets_module.datasets(1);
  ResultArrays& r = result_arrays;
  status = 0;
  const long R = harmonic_fit.nstep_required;
  static constexpr const char* suffix[LOAD_KINDS] = {"_inertia.ld", "_gravity.ld", "_hstat.ld", "_froudek.ld",
                                                     "_radscat.ld"};
  static constexpr const char* done[LOAD_KINDS] = {"Analysis of inertia loads completed",
                                                   "Analysis of gravity loads completed",
                                                   "Analysis of hydrostatic loads completed", nullptr,
                                                   "Analysis of radiation/diffraction loads completed"};
  // false when the record is too short: the dataset's analysis ends there
  auto analyse = [&](const std::string& name, int dir, GlobalLoadPair& pair, int& s) {
    long nsteps = 0;
    count_load_steps(LOAD_FILE_UNIT, name, d.IFORM, sections(d, dir), nsteps);
    // The fit takes steps nsteps - R to nsteps, which is R + 1 samples: 1000 steps with R = 200
    // start at 800. With nsteps equal to R the start would be step 0, so equality counts as too
    // short.
    if (R >= nsteps) {
      // as every other analysis: a record too short ends the run (zero loads would stand as results)
      line("Required number of time-steps is  ", static_cast<int>(R));
      line("Actual number of time-steps is  ", static_cast<int>(nsteps));
      line("ERROR: Time record too short.");
      (void)fio::CLOSE(LOAD_FILE_UNIT);
      STOP_PROGRAM(1);
    }
    loads(LOAD_FILE_UNIT, name, idat, dir, nsteps - R, nsteps, offset, pair, calm, s);
    return true;
  };
  for (int dir = 1; dir <= 3; ++dir) {
    if (sections(d, dir) <= 0) continue;
    const std::string total = load_file(d, dir, "_total.ld");
    heading_lines(idat, total);
    int s = 0;
    if (!analyse(total, dir, r.gl_total, s)) return;
    if (s != 0) {
      status = s;
      return;
    }
    line();
    line("Analysis of total global loads in direction", dir, " completed");
    for (int k = 0; k < LOAD_KINDS; ++k) {
      // This dataset must have the flag at exactly 1 and dataset 1 a positive one, since the flags
      // of dataset 1 also decide which kinds write_tables prints.
      if (d.ILOUT(k + 1) != 1 || d1.ILOUT(k + 1) <= 0) continue;
      const std::string name = load_file(d, dir, suffix[k]);
      if (k == 0) heading_lines(idat, name);
      if (!analyse(name, dir, r.gl_kinds[static_cast<std::size_t>(k)], status)) return;
      if (status != 0) return;
      if (done[k] != nullptr) line(done[k]);
    }
  }
}

}  // namespace kelvo::fourier
