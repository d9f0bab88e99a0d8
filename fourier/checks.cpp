/*
 * Decides whether the datasets may be analysed together and turns the wave input of each into what
 * the fit needs. check_combination has to run first, because it compares headings in degrees,
 * whereas check_dataset converts headings and phases to radians in place and so must run just once
 * per dataset. The second step derives sorted positive encounter frequencies with separate signs,
 * and from their spacing the required record length. Combinations that cannot be handled stop the
 * program; some unsuitable datasets are removed or merely marked as skipped.
 */
#include "fourier/checks.hpp"

#include <cmath>
#include <string>
#include <utility>

#include "fourier/datasets.hpp"
#include "fourier/groups.hpp"
#include "fourier/listing_lines.hpp"
#include "fourier/parameters.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "waves/dispersion.hpp"

namespace kelvo::fourier {

namespace {

using listing_text::line;
using listing_text::trimmed;

constexpr float TWO_PI = PI + PI;  // 6.283185

// Streams the arguments in the order given, so their number and types have to fit the format.
void formatted(std::string_view format, const auto&... a) {
  fio::Writer w(LISTING_UNIT, format);
  (w << ... << a);
  (void)w.finish();
}

// Removes dataset i; the later ones move one place forward.
void remove_dataset(int i) {
  // Afterwards the later datasets have new numbers, so an index or reference obtained before the
  // call must not be used. The order of the rest is kept.
  DatasetsModule& m = datasets_module;
  FArray<Dataset, 1> kept(m.NDATASETS - 1);
  for (int k = 1, j = 0; k <= m.NDATASETS; ++k)
    if (k != i) kept(++j) = std::move(m.datasets(k));
  m.datasets = std::move(kept);
  --m.NDATASETS;
}

// The seven component arrays that a removal shifts, and the sign that the sort moves too.
void move_component(Dataset& d, int from, int to) {
  // Used before the signs are worked out, which is why omega_sign needs no shift here.
  for (FArray<float, 1>* a : {&d.PERIOD, &d.BETA, &d.AMPLTD, &d.PHASE, &d.phase_rad, &d.omega, &d.omega_e})
    (*a)(to) = (*a)(from);
}

// All arrays of a component are exchanged together; one left out would pair a frequency with the
// amplitude, phase or sign of another wave.
void swap_components(Dataset& d, int k, int l) {
  for (FArray<float, 1>* a :
       {&d.PERIOD, &d.BETA, &d.AMPLTD, &d.PHASE, &d.phase_rad, &d.omega, &d.omega_e, &d.omega_sign})
    std::swap((*a)(k), (*a)(l));
}

}  // namespace

void check_combination() {
  DatasetsModule& m = datasets_module;
  GroupsModule& g = groups_module;
  const int n = m.NDATASETS;
  // Counts stretches of equal MODE between neighbours, not distinct modes: 1, 1, 3, 3 gives 2,
  // while 1, 3, 1 gives 3. If all modes are zero the count stays 0.
  g.NMODE_GROUPS = 0;
  for (int i = 1; i <= n; ++i)
    if (m.datasets(i).MODE != 0) g.NMODE_GROUPS = 1;
  if (n >= 2)
    for (int i = 1; i < n; ++i)
      if (m.datasets(i).MODE != m.datasets(i + 1).MODE) ++g.NMODE_GROUPS;
  if (g.NMODE_GROUPS > 1) {
    for (int i = 1; i <= n; ++i) {
      if (m.datasets(i).MODE != 0) continue;
      line(i, ": ", m.datasets(i).BETA(1));
      line("ERROR: Only forced motion can be combined in one Fourier analysis. Free motion should be in a separate "
           "Fourier analysis.");
      STOP_PROGRAM(0);
    }
  }
  for (int i = 1; i <= n; ++i) {
    const Dataset& d = m.datasets(i);
    if (d.run_kind != 1 || (d.MODE >= 1 && d.MODE <= 6)) continue;
    // the added mass and damping are kept for the six rigid-body modes only
    line("ERROR: Dataset", i, trimmed(d.input_file), "is forced in mode", d.MODE,
         "; forced motion is analysed in the modes 1 to 6 only.");
    STOP_PROGRAM(1);
  }
  bool forced = false, restrained = false;
  for (int i = 1; i <= n; ++i) {
    forced = forced || m.datasets(i).run_kind == 1;
    restrained = restrained || m.datasets(i).run_kind == 2;
  }
  if (forced && restrained) {
    line("ERROR: Added mass/damping can not be assembled in one Fourier Analysis.");
    STOP_PROGRAM(0);
  }
  // The index advances only when a dataset is kept, and the bound is read again on each turn
  // because a removal lowers it.
  for (int i = 1; i <= m.NDATASETS;) {
    const Dataset& d = m.datasets(i);
    // BETA is still in degrees. Neighbouring float values near 90 are about 8e-6 apart, so this
    // tolerance amounts to exact equality.
    if (d.run_kind == 1 && std::fabs(d.BETA(1) - 90.0f) >= 1e-6f) {
      line(trimmed(d.input_file));
      line("For forced motion:Only analysis with wave heading of 90 deg will be handled.");
      line();
      remove_dataset(i);
      continue;  // the dataset that moved into place i
    }
    ++i;
  }
  if (m.NDATASETS == 0) {
    line("ERROR: None of datasets is valid, check input.");
    STOP_PROGRAM(0);
  }
}

void check_dataset(int index, bool& skip) {
  DatasetsModule& m = datasets_module;
  Dataset& d = m.datasets(index);
  const FourierParameters& p = fourier_parameters;
  const float U = d.SPEEDX, g = d.GRAV;

  // 1: a calm-sea run is given one component.
  if (d.NOMEGA == 0) {
    d.calm_run = true;
    if (m.INFWADD > 0) {
      line(" ");
      line("ERROR: A calm sea should not be included for wave added resistance.");
      STOP_PROGRAM(0);
    }
    // The period makes omega * U / g equal to 0.25: for U = 5 and g = 9.81 it is about 12.8 and
    // omega about 0.49. At zero speed that formula would give a zero period and a division by zero
    // below, hence the 1.
    d.PERIOD(1) = U != 0.0f ? 8.0f * PI * U / g : 1.0f;
    // Given in degrees, as the conversion follows. At 90 degrees the speed term drops out and the
    // encounter frequency equals the wave frequency.
    d.BETA(1) = 90.0f;
    d.AMPLTD(1) = 1.0f;
    d.PHASE(1) = 0.0f;
    d.NOMEGA = 1;
  } else {
    d.calm_run = false;
  }

  // 2: headings and phases in radians, frequencies.
  int n = d.NOMEGA;
  for (int j = 1; j <= n; ++j) {
    const float beta = d.run_kind == 1 ? 90.0f : d.BETA(j);
    d.BETA(j) = beta * PI / 180.0f;
    d.PHASE(j) = d.PHASE(j) * PI / 180.0f;
    // Both headings are already in radians here, so the tolerance is about 0.006 degrees.
    if (j > 1 && std::fabs(d.BETA(j) - d.BETA(j - 1)) > 1e-4f) {
      line("WARNING: Different headings found in dataset", index, ". Dataset will be skipped.");
      skip = true;
      return;
    }
    d.omega(j) = TWO_PI / d.PERIOD(j);
    float k = 0;
    // A negative depth selects deep water, where the wavenumber follows directly from omega *
    // omega / g.
    if (d.SEA_DEPTH >= 0.0f) {
      int iterations = 0;
      waves::get_wavenumber(d.omega(j), k, g, d.SEA_DEPTH, 1e-5f, iterations);
      if (iterations >= 201) skip = true;
    } else {
      k = d.omega(j) * d.omega(j) / g;
    }
    d.omega_e(j) = d.omega(j) - std::cos(d.BETA(j)) * U * k;
    // Keeps the input phase, because analysis_6dof later replaces PHASE with the fitted one.
    d.phase_rad(j) = d.PHASE(j);
  }

  // 3: at most one component of zero encounter frequency is removed.
  for (int j = 1; j <= n; ++j) {
    if (std::fabs(d.omega_e(j)) >= 1e-4f) continue;
    if (n == 1) {
      // nothing would be left to analyse
      line("ERROR: Dataset", index, ": its only wave component has zero encounter frequency; wave frequency",
           d.omega(j), "rad/s.");
      STOP_PROGRAM(1);
    }
    for (int l = j + 1; l <= n; ++l) move_component(d, l, l - 1);
    --n;
    break;
  }

  // 4-5: signs; a nonlinear run has one component.
  for (int j = 1; j <= n; ++j) {
    // The sign has to be saved before the absolute value is taken: -0.3 becomes 0.3 with sign -1,
    // and analysis_6dof uses that sign for the phase.
    d.omega_sign(j) = d.omega_e(j) >= 0.0f ? 1.0f : -1.0f;
    d.omega_e(j) = std::fabs(d.omega_e(j));
  }
  if (n > 1 && d.ILIN >= 1) {
    line(" ");
    line("ERROR: Kelvo_fourier only allows a single wave component if nonlinear run.");
    STOP_PROGRAM(0);
  }

  // 6: the harmonics of a single nonlinear component.
  int harmonics = 0;
  // Harmonics are added only if this is the sole dataset and its arrays already have NW2 places;
  // nothing is resized here.
  if (n == 1 && d.ILIN >= 1 && m.NDATASETS == 1 && d.omega_e.size() >= static_cast<std::size_t>(p.NW2)) {
    for (int k = 2; k <= p.NW2; ++k) {
      const float fk = static_cast<float>(k);
      d.omega_e(k) = fk * d.omega_e(1);
      d.omega(k) = fk * d.omega(1);
      d.PERIOD(k) = d.PERIOD(1) / fk;
      d.omega_sign(k) = d.omega_sign(1);
      d.PHASE(k) = d.PHASE(1);
      d.phase_rad(k) = d.phase_rad(1);
      d.BETA(k) = d.BETA(1);
      // Harmonic k gets the k-th power of the first amplitude, so an amplitude of 2 gives 8 for k
      // = 3.
      float a = d.AMPLTD(1);
      for (int e = 2; e <= k; ++e) a *= d.AMPLTD(1);
      d.AMPLTD(k) = a;
    }
    n = p.NW2;
    harmonics = p.NW2;
  }
  d.NOMEGA = n;

  // 7: components in order of encounter frequency, equal ones keeping theirs.
  for (int k = 1; k < n; ++k)
    for (int l = k + 1; l <= n; ++l)
      if (d.omega_e(l) < d.omega_e(k)) swap_components(d, k, l);

  // 8-9: the smallest spacing and the record length.
  float dmin = d.omega_e(1);
  int flag = 0;
  for (int j = 2; j <= n; ++j) {
    const float dj = d.omega_e(j) - d.omega_e(j - 1);
    if (std::fabs(dj - dmin) > 0.001f && dj < dmin) {
      dmin = dj;
      flag = 1;
    }
  }
  if (!(dmin > 0.0f)) {
    // equal encounter frequencies: no record length separates them
    int j = 1;
    while (j < n && d.omega_e(j + 1) != d.omega_e(j)) ++j;
    line("ERROR: Dataset", index, ": two wave components with the same encounter frequency",
         d.omega_e(std::min(j, n)), "rad/s; the record length of the analysis is unbounded.");
    STOP_PROGRAM(1);
  }
  // The record must cover NCYC2 periods of the smallest spacing; at 0.2 one such period is about
  // 31.4.
  d.t_required = static_cast<float>(p.NCYC2) * TWO_PI / dmin;
  // A flag of 1 makes analysis_6dof add a frequency below the lowest wave; a series of harmonics
  // never asks for it.
  d.spacing_flag = (harmonics >= 1 && d.ILIN >= 1) ? 0 : flag;
  // Zero tells analysis_6dof to build the frequency list with the first file it reads.
  d.nfreq_analysis = 0;
}

void environment_check(int n) {
  DatasetsModule& m = datasets_module;
  if (n == 1) line("INFO: Environment check for analysis set");
  line(n, ": ", trimmed(m.datasets(n).input_file));
  bool skip = false;
  check_dataset(n, skip);
  // A skipped dataset keeps its place and loses just its file name, so the numbers of the others
  // do not change.
  if (skip) m.datasets(n).input_file = name_field();
}

void print_datasets() {
  const DatasetsModule& m = datasets_module;
  const std::string rule(55, '-');
  line(rule);
  line("      Comparison of parameters in the datasets");
  line(rule);
  line(" ");
  line("Dataset   alength  gravity   density   depth");
  for (int i = 1; i <= m.NDATASETS; ++i) {
    const Dataset& d = m.datasets(i);
    formatted("(I7,3F10.2,1PE12.4)", i, d.ALENGTH, d.GRAV, d.DENSITY, d.SEA_DEPTH);
  }
  line(" ");
  line("Dataset    Reference point           Trim angle");
  for (int i = 1; i <= m.NDATASETS; ++i) {
    const Dataset& d = m.datasets(i);
    formatted("(I7,3F10.2,F10.5)", i, d.XMTN, d.YMTN, d.ZMTN, d.tvg_trim);
  }
  line(" ");
  line("Dataset   wllen      displ       warea        zcb         wght       zcg");
  for (int i = 1; i <= m.NDATASETS; ++i) {
    const Dataset& d = m.datasets(i);
    // The scale factor 1P stays in force for the fields after it, so 0P must reset it before the
    // last F field, or zcg would print ten times too large.
    formatted("(I7,F10.2,1P4E12.4,0PF8.2)", i, d.wllen, d.displ, d.warea, d.zcb, d.wght, d.zcg);
  }
}

}  // namespace kelvo::fourier
