/*
 * Turns the fitted harmonics of force and motion records into added mass, damping, transfer
 * functions and means. Both analyses repeat one cycle per file: analysis_6dof leaves its fit in
 * the shared harmonic_fit.fourier_coef, a Coefficients view reads it, the values go into
 * result_arrays, and release empties the fit. What is needed from one file must therefore be
 * stored before the next one is analysed. Component k of a dataset is stored at position offset +
 * k. A nonzero status ends the analysis at once, and results already stored from earlier files
 * stay.
 */
#include "fourier/force_motion.hpp"

#include <array>
#include <cmath>
#include <complex>
#include <string>

#include "fourier/analysis_6dof.hpp"
#include "fourier/datasets.hpp"
#include "fourier/harmonic_fit.hpp"
#include "fourier/listing_lines.hpp"
#include "fourier/output_files.hpp"
#include "fourier/parameters.hpp"
#include "fourier/result_arrays.hpp"
#include "platform/fio.hpp"

namespace kelvo::fourier {

namespace {

using listing_text::line;
using listing_text::trimmed;

// Entries past the end of a stay zero, so an array shorter than six is not read out of range.
std::array<float, 6> six(const FArray<float, 1>& a) {
  std::array<float, 6> v{};
  for (int j = 1; j <= 6 && j <= static_cast<int>(a.size()); ++j) v[static_cast<std::size_t>(j - 1)] = a(j);
  return v;
}

// Any Coefficients view reads an empty array after this, so it has to follow the last use of a, b
// or mean.
void release() { harmonic_fit.fourier_coef = {}; }

// A view, not a copy: the array is read live, while nf and L are fixed when the view is made.
// Column j is the degree of freedom; the rows hold nf values for a, nf for b and then the mean.
// With nf = 5 and L = 1, component 2 is in rows 3 and 8 and the mean in row 11.
struct Coefficients {
  const Dataset& d;
  int nf, L;
  float a(int j, int k) const { return harmonic_fit.fourier_coef(L + k, j); }
  float b(int j, int k) const { return harmonic_fit.fourier_coef(nf + L + k, j); }
  float mean(int j) const { return harmonic_fit.fourier_coef(2 * nf + 1, j); }
};

Coefficients coefficients(const Dataset& d) { return {d, d.nfreq_analysis, d.spacing_flag}; }

void mean_record(std::string_view format, std::string_view label, std::initializer_list<float> values) {
  if (output_files.mean == 0) return;
  fio::Writer w(output_files.mean, format);
  w << label;
  for (float v : values) w << v;
  (void)w.finish();
}

}  // namespace

// Kind 1 yields added mass and damping and returns early. Kind 2 yields exciting-force transfer
// functions and means. Kind 3 yields means and, when INFWADD is 1, drift forces.
void analysis_frc(int idat, int offset, bool calm, int& status) {
  Dataset& d = datasets_module.datasets(idat);
  ResultArrays& r = result_arrays;
  status = 0;
  analysis_6dof(idat, d.FILEFRC, 4, calm, six(r.mean_force), status);
  if (status != 0) return release();
  const int K = d.NOMEGA;
  const int m = d.MODE;

  // The forced-motion coefficients of one file into the two arrays.
  auto forced = [&](FArray<float, 2>* two, FArray<float, 3>* three) {
    const Coefficients c = coefficients(d);
    for (int k = 1; k <= K; ++k) {
      const float zeta = d.AMPLTD(k), w = d.omega_e(k), s = d.omega_sign(k);
      for (int j = 1; j <= 6; ++j) {
        // With zeta = 2, w = 2, s = 1 and both coefficients 8, A is 8 / (2 * 4) = 1 and B is 8 /
        // (2 * 2) = 2. Neither zeta nor w may be zero.
        float A = c.a(j, k) / (zeta * (w * w));
        float B = s * c.b(j, k) / (zeta * w);
        // For modes 4 to 6 the factor 180 / PI turns a value per degree into one per radian.
        if (m >= 4 && m <= 6) {
          A = A / PI * 180.0f;
          B = B / PI * 180.0f;
        }
        if (two != nullptr) {
          two[0](j, offset + k) = A;
          two[1](j, offset + k) = B;
        } else {
          three[0](j, offset + k, m) = A;
          three[1](j, offset + k, m) = B;
        }
      }
    }
  };

  const Coefficients c = coefficients(d);
  if (d.run_kind == 1) {
    // Moved into a local pair so that forced can address both arrays through one pointer. Until
    // they are moved back the members of r must not be used, so no return may come in between.
    FArray<float, 2> fm[2];
    fm[0] = std::move(r.fm_addmass);
    fm[1] = std::move(r.fm_damping);
    forced(fm, nullptr);
    r.fm_addmass = std::move(fm[0]);
    r.fm_damping = std::move(fm[1]);
    // the tables divide the speed group's means by its number of runs: the forced runs add
    // theirs as every other kind does
    if (!calm)
      for (int j = 1; j <= 6; ++j) r.mean_force(j) += c.mean(j);
    release();
    std::string radscat = d.DETFRC;
    // Room for 200 name characters and the 12 of the suffix, which overwrites the padding from the
    // first blank on: "ship" becomes "ship_radscat.frc".
    radscat.resize(212, ' ');
    if (trimmed(radscat) == "0") {
      line(" ");
      line("No radscat-file for dataset no. ", idat);
      line("Added mass and damping will be taken from total force");
      for (int k = 1; k <= K; ++k)
        for (int j = 1; j <= 6; ++j) {
          r.added_mass(j, offset + k, m) = r.fm_addmass(j, offset + k);
          r.damping(j, offset + k, m) = r.fm_damping(j, offset + k);
        }
      return;
    }
    const std::size_t blank = radscat.substr(0, 200).find(' ');
    if (blank != std::string::npos) radscat.replace(blank, 12, "_radscat.frc");
    // The means of this second file are not added to mean_force, which already has those of the
    // first.
    analysis_6dof(idat, radscat, 4, calm, six(r.mean_force), status);
    if (status != 0) return release();
    FArray<float, 3> am[2];
    am[0] = std::move(r.added_mass);
    am[1] = std::move(r.damping);
    forced(nullptr, am);
    r.added_mass = std::move(am[0]);
    r.damping = std::move(am[1]);
    return release();
  }

  if (d.run_kind == 2) {
    for (int k = 1; k <= K; ++k) {
      const float zeta = d.AMPLTD(k), phi = d.PHASE(k), s = d.omega_sign(k);
      for (int j = 1; j <= 6; ++j) {
        // The amplitude per unit zeta, turned back by the phase phi: a = 3, b = 4, zeta = 2, s = 1
        // and phi = 0 give 1.5 - 2i.
        const cfloat h = cfloat(c.a(j, k), -s * c.b(j, k)) / zeta * cfloat(std::cos(phi), -std::sin(phi));
        r.tf_exforce(j, offset + k) = h;
      }
    }
  }
  if (!calm)
    for (int j = 1; j <= 6; ++j) r.mean_force(j) += c.mean(j);
  mean_record("(A23,1P,3E12.3)", "Mean horizontal force: ", {c.mean(1), c.mean(3), c.mean(5)});
  release();
  if (d.run_kind == 2 || datasets_module.INFWADD != 1) return;

  // Added resistance: the "_wadd" file, once per component.
  const std::string wadd = trimmed(d.FILEFRC) + "_wadd";
  for (int k = 1; k <= K; ++k) {
    std::array<float, 6> given{};
    for (int j = 1; j <= 6; ++j) given[static_cast<std::size_t>(j - 1)] = r.drift_force(offset + k, j);
    analysis_6dof(idat, wadd, 4, calm, given, status);
    if (status != 0) return release();
    const Coefficients w = coefficients(d);
    if (!calm)
      for (int j = 1; j <= 6; ++j) r.drift_force(offset + k, j) += w.mean(j);
    mean_record("(A29,1P,3E12.3)", "Mean horizontal drift force: ", {w.mean(1), w.mean(2), w.mean(6)});
    const float zeta = d.AMPLTD(k);
    // Drift force grows with the square of the wave amplitude, hence the two divisions: 8 at zeta
    // = 2 becomes 2.
    for (int j = 1; j <= 6; ++j) r.drift_force(offset + k, j) = (r.drift_force(offset + k, j) / zeta) / zeta;
    release();
  }
}

// RAO_USE picks the pass that fills rao_motion. The displacement pass must come first, because the
// other two fall back on its tf_disp at low frequency.
void analysis_mot(int idat, int offset, bool calm, int& status) {
  Dataset& d = datasets_module.datasets(idat);
  ResultArrays& r = result_arrays;
  const std::string& use = fourier_parameters.RAO_USE;
  status = 0;
  const int K = d.NOMEGA;

  // One file: its transfer functions, its means and its line of the .mean file.
  auto pass = [&](const std::string& file, FArray<float, 1>& mean, FArray<cfloat, 2>& tf, std::string_view label,
                  auto&& rao) {
    analysis_6dof(idat, file, 4, calm, six(mean), status);
    if (status != 0) {
      release();
      return false;
    }
    const Coefficients c = coefficients(d);
    for (int k = 1; k <= K; ++k) {
      const float zeta = d.AMPLTD(k), phi = d.PHASE(k), s = d.omega_sign(k);
      for (int j = 1; j <= 6; ++j) {
        const cfloat h = cfloat(c.a(j, k), -s * c.b(j, k)) * (1.0f / zeta) * cfloat(std::cos(phi), -std::sin(phi));
        tf(j, offset + k) = h;
        rao(j, k, h);
      }
    }
    if (!calm)
      for (int j = 1; j <= 6; ++j) mean(j) += c.mean(j);
    mean_record("(A20,1P,6E12.3)", label, {c.mean(1), c.mean(2), c.mean(3), c.mean(4), c.mean(5), c.mean(6)});
    release();
    return true;
  };

  const std::string base = trimmed(d.FILEMOT);
  if (!pass(d.FILEMOT, r.mean_disp, r.tf_disp, "Mean displacements: ", [&](int j, int k, cfloat h) {
        if (use == "DIS") r.rao_motion(j, offset + k) = h;
      }))
    return;
  if (!pass(base + "_vel", r.mean_vel, r.tf_vel, "Mean velocities:    ", [&](int j, int k, cfloat h) {
        if (use != "VEL") return;
        const double w = d.omega_e(k);
        // Dividing by a frequency near zero would magnify errors, so the displacement result is
        // used there. Above the limit, h = 2i and w = 2 give 1.
        if (std::sqrt(0.0 + w * w) > static_cast<double>(0.05f)) {
          // H / (i w)
          const double re = h.imag() * w / (w * w), im = -h.real() * w / (w * w);
          r.rao_motion(j, offset + k) = cfloat(static_cast<float>(re), static_cast<float>(im));
        } else {
          r.rao_motion(j, offset + k) = r.tf_disp(j, offset + k);
        }
      }))
    return;
  (void)pass(base + "_acc", r.mean_acc, r.tf_acc, "Mean accelerations: ", [&](int j, int k, cfloat h) {
    if (use != "ACC") return;
    const float w2 = d.omega_e(k) * d.omega_e(k);
    // Acceleration is -w^2 times displacement, so h = -8 at w = 2 gives 2. The limit is on the
    // square and means a frequency above about 0.1.
    r.rao_motion(j, offset + k) = w2 > 0.01f ? cfloat(-(h.real() / w2), -(h.imag() / w2)) : r.tf_disp(j, offset + k);
  });
}

}  // namespace kelvo::fourier
