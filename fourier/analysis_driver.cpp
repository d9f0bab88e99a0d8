/*
 * Runs the analyses that are still switched on for one dataset, in the order of the enumeration,
 * and decides what a failure costs. For a wave run the failed kind is noted, turned off and its
 * arrays emptied, so later datasets pass over it. For a calm-sea run the kinds stay on, but one
 * failure drops the run for its speed group and clears the means. Both paths share the same
 * dispatch, which writes into the global result arrays and reports through a status. A failure
 * does not end the loop, so the remaining kinds are still tried.
 */
#include "fourier/analysis_driver.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "fourier/datasets.hpp"
#include "fourier/force_motion.hpp"
#include "fourier/fourier_main.hpp"
#include "fourier/global_loads.hpp"
#include "fourier/groups.hpp"
#include "fourier/listing_lines.hpp"
#include "fourier/point_analysis.hpp"
#include "fourier/result_arrays.hpp"
#include "fourier/result_kinds.hpp"
#include "fourier/run_notes.hpp"
#include "platform/fio.hpp"

namespace kelvo::fourier {

namespace {

using listing_text::line;

// The order is the order of analysis and also the index into the three text tables below, so a new
// kind needs an entry at the same place in each of them. KINDS is the number of kinds.
enum Kind { MOTION, FORCE, GLOBAL_LOADS, RELMOT, WEL, KIN, PRES, LOAD_TRANSFER, PTFOR, KINDS };

// A null entry means that analyse_all prints no completion line for that kind.
constexpr const char* completed[KINDS] = {nullptr,
                                          nullptr,
                                          nullptr,
                                          "Analysis of rel. motions completed",
                                          "Analysis of wel. motions completed",
                                          "Analysis of fluid kinematics completed",
                                          "Analysis of pressures completed",
                                          "Load transfer analysis completed",
                                          "Analysis of point forces completed"};
constexpr const char* kind_names[KINDS] = {"motions",
                                           "total force",
                                           "sectional loads",
                                           "relative motions",
                                           "wave elevations",
                                           "fluid kinematics at offbody points",
                                           "selected pressures",
                                           "load transfer",
                                           "point forces"};
constexpr const char* calm_failed[KINDS] = {"for motion",
                                            "for total force",
                                            "for sectional loads",
                                            "for relative motions",
                                            "for wave elevations",
                                            "for fluid kinematics at offbody points",
                                            "for selected pressures",
                                            "for load transfer",
                                            "for point forces"};

// Asked anew for each kind and dataset, which is how a change made by switch_off takes effect.
// Load transfer has its count in the result arrays, the other kinds have theirs in result_kinds.
bool kind_on(Kind k) {
  const ResultKinds& r = result_kinds;
  switch (k) {
    case MOTION: return r.MOTIONS_ON;
    case FORCE: return r.FORCES_ON;
    case GLOBAL_LOADS: return r.NSEC > 0;
    case RELMOT: return r.NRM > 0;
    case WEL: return r.NWE > 0;
    case KIN: return r.NOFF > 0;
    case PRES: return r.NSEL > 0;
    case LOAD_TRANSFER: return result_arrays.nlt > 0;
    case PTFOR: return r.NPF > 0;
    default: return false;
  }
}

// The analysis of one kind of the dataset; its status.
int analyse_kind(Kind k, int idat, int offset, bool calm) {
  Dataset& d = datasets_module.datasets(idat);
  ResultArrays& r = result_arrays;
  int s = 0;
  const int lun = POINT_FILE_UNIT;
  const bool layout0 = d.IFORM == 0;
  // Chooses between the two file layouts. Layout 0 is described by values per point and number of
  // points, the other by a total column count; for point forces that is 3 by npoint_forces against
  // 3 * npoint_forces. The status comes back through the captured s.
  auto point = [&](const std::string& file, int nval0, int npoint, int ncol1, int nheader1, FArray<float, 1>& mean,
                   FArray<cfloat, 2>& tf) {
    if (layout0)
      analysis(lun, file, nval0, 3, npoint, mean, tf, offset, idat, calm, s);
    else
      analysis_ld(lun, file, ncol1, nheader1, mean, tf, offset, idat, calm, s);
  };
  switch (k) {
    case MOTION: analysis_mot(idat, offset, calm, s); break;
    case FORCE: analysis_frc(idat, offset, calm, s); break;
    case GLOBAL_LOADS: global_loads(idat, offset, calm, s); break;
    case RELMOT: point(d.FILEREL, 1, d.NREL, d.NREL, 1, r.mean_relmot, r.tf_relmot); break;
    case WEL:
      if (layout0) {
        // one value per point line: it goes to the second column of the point's pair, which the
        // tables and the result records read
        const int n = d.NWEL, nf = static_cast<int>(r.tf_wel.extent(2));
        // The values already present are copied in first and everything is copied back afterwards,
        // so entries the analysis leaves alone return unchanged. Point 3, for example, travels
        // between row 3 here and row 6 of the full array.
        FArray<float, 1> mean(n);
        FArray<cfloat, 2> tf(n, nf);
        for (int i = 1; i <= n; ++i) {
          mean(i) = r.mean_wel(2 * i);
          for (int f = 1; f <= nf; ++f) tf(i, f) = r.tf_wel(2 * i, f);
        }
        analysis(lun, d.FILEWEL, 1, 3, n, mean, tf, offset, idat, calm, s);
        // The copy back does not depend on the status; after a failure the caller decides what
        // becomes of the arrays.
        for (int i = 1; i <= n; ++i) {
          r.mean_wel(2 * i) = mean(i);
          for (int f = 1; f <= nf; ++f) r.tf_wel(2 * i, f) = tf(i, f);
        }
      } else {
        analysis_ld(lun, d.FILEWEL, 2 * d.NWEL, 1, r.mean_wel, r.tf_wel, offset, idat, calm, s);
      }
      break;
    // Four values belong to each offbody point, so 5 points make 20 columns.
    case KIN: point(d.offbody_file, 1, 4 * d.NOFFUDF, 4 * d.NOFFUDF, 3, r.mean_kin, r.tf_kin); break;
    case PRES: point(d.FILEPRESS, 1, d.NPRESS, d.NPRESS, 1, r.mean_pres, r.tf_pres); break;
    case LOAD_TRANSFER:
      analysis_ld(lun, d.FILEPR, r.nlt, 1, r.mean_ltpres, r.tf_ltpres, offset, idat, calm, s);
      break;
    case PTFOR: point(d.FILEPF, 3, d.npoint_forces, 3 * d.npoint_forces, 1, r.mean_ptfor, r.tf_ptfor); break;
    default: break;
  }
  return s;
}

// The flags are taken from dataset 1, whichever dataset is being analysed, and shift from the
// 1-based ILOUT to a 0-based array.
std::array<int, LOAD_KINDS> load_flags() {
  std::array<int, LOAD_KINDS> f{};
  for (int k = 0; k < LOAD_KINDS; ++k) f[static_cast<std::size_t>(k)] = datasets_module.datasets(1).ILOUT(k + 1);
  return f;
}

// A kind that failed is off for the rest of the run and its arrays go.
void switch_off(Kind k, int idat) {
  // Each case must clear what kind_on tests as well as the arrays; if the flag or count stayed
  // set, the next dataset would be analysed into emptied arrays.
  ResultArrays& r = result_arrays;
  ResultKinds& rk = result_kinds;
  switch (k) {
    case MOTION:
      rk.MOTIONS_ON = false;
      r.mean_disp = r.mean_vel = r.mean_acc = {};
      r.rao_motion = r.tf_disp = r.tf_vel = r.tf_acc = {};
      break;
    case FORCE:
      rk.FORCES_ON = false;
      r.mean_force = {};
      r.drift_force = {};
      r.fm_addmass = r.fm_damping = {};
      r.added_mass = r.damping = {};
      r.tf_exforce = {};
      break;
    case GLOBAL_LOADS:
      rk.NSEC = 0;
      free_global_loads(load_flags(), false);
      break;
    case RELMOT: rk.NRM = 0; r.mean_relmot = {}; r.tf_relmot = {}; break;
    case WEL: rk.NWE = 0; r.mean_wel = {}; r.tf_wel = {}; break;
    case KIN: rk.NOFF = 0; r.mean_kin = {}; r.tf_kin = {}; break;
    case PRES: rk.NSEL = 0; r.mean_pres = {}; r.tf_pres = {}; break;
    case LOAD_TRANSFER:
      // Load transfer has no entry in result_kinds, so setting nlt to zero is what turns it off.
      // The file name is reset in the failing dataset alone.
      datasets_module.datasets(idat).FILEPR = name_field();
      r.nlt = 0;
      r.mean_ltpres = {};
      r.tf_ltpres = {};
      break;
    case PTFOR: rk.NPF = 0; r.mean_ptfor = {}; r.tf_ptfor = {}; break;
    default: break;
  }
}

// The wave runs whose results of a kind switched off in heading group ih of speed group iv
// are lost: those of that heading group (its arrays go) and of every later group.
std::string datasets_from(int iv, int ih) {
  const GroupsModule& g = groups_module;
  std::string list;
  for (int s = std::max(iv, 1); s <= g.NSPEEDS; ++s) {
    const SpeedGroup& sg = g.speed_groups(s);
    // The starting heading applies only to the speed group in which the failure happened. With iv
    // = 2, ih = 3 and four headings, speed 2 contributes headings 3 and 4, and speed 3 contributes
    // all four.
    for (int h = s == iv ? std::max(ih, 1) : 1; h <= g.NHEADINGS; ++h)
      for (int n = 1; n <= sg.nsets; ++n) {
        const int d = sg.sets(n);
        const Dataset& r = datasets_module.datasets(d);
        // Headings are compared in radians with a small tolerance, and a dataset without
        // components is passed over before BETA(1) is read.
        if (r.BETA.size() == 0 || std::fabs(g.headings(h) - r.BETA(1)) > 1e-4f) continue;
        list += (list.empty() ? "" : ", ") + std::to_string(d);
      }
  }
  return list;
}

}  // namespace

void analyse_all(int group, int idat, int offset, bool calm) {
  for (int i = 0; i < KINDS; ++i) {
    const Kind k = static_cast<Kind>(i);
    if (!kind_on(k)) continue;
    // Cleared before each analysis so that a reason noted for an earlier kind is not reported for
    // this one.
    run_notes.reason.clear();
    if (analyse_kind(k, idat, offset, calm) == 0) {
      if (completed[k] != nullptr) {
        line(" ");
        line(completed[k]);
      }
      continue;
    }
    const std::string reason = take_reason("its analysis failed");
    // Must be worked out before switch_off. The heading comes from the state of the main loop, as
    // the caller passes only the speed group.
    std::string lost = datasets_from(group, fourier_main_state.ih);
    // If no dataset matches, the note still names the one that failed.
    if (lost.empty()) lost = std::to_string(idat);
    // A comma in the list means more than one dataset, which selects the plural.
    const char* of = lost.find(',') == std::string::npos ? " of dataset " : " of datasets ";
    add_note(std::string("Left out: ") + kind_names[k] + of + lost + " (dataset " + std::to_string(idat) + ": " +
             reason + ")");
    switch_off(k, idat);
  }
}

// The offset and flag of the caller are ignored: the analyses get offset 0 and false.
void calm_sea(int group, int /*offset*/, bool /*calm*/) {
  SpeedGroup& g = groups_module.speed_groups(group);
  // Copied up front because a failure sets calm_set to zero inside the loop, while the remaining
  // kinds still need the dataset number.
  const int idat = g.calm_set;
  for (int i = 0; i < KINDS; ++i) {
    const Kind k = static_cast<Kind>(i);
    if (!kind_on(k)) continue;
    run_notes.reason.clear();
    if (analyse_kind(k, idat, 0, false) == 0) continue;
    line("WARNING: Analysis of calm sea run failed");
    line(calm_failed[k]);
    add_note("Calm-sea run dataset " + std::to_string(idat) + " of speed " + std::to_string(group) + " dropped " +
             calm_failed[k] + " (" + take_reason("its analysis failed") +
             "); the means of the speed are taken from its wave runs");
    // One failed kind is enough to drop the run for the whole speed group, including the kinds
    // that succeeded.
    g.calm_set = 0;
  }
  if (g.calm_set != 0) return;
  // a dropped calm-sea run leaves none of its means behind: the wave runs' means start from zero
  ResultArrays& r = result_arrays;
  // The means are cleared for every kind, since those analysed before or after the failure have
  // already stored calm-sea values here.
  for (FArray<float, 1>* a : {&r.mean_force, &r.mean_disp, &r.mean_vel, &r.mean_acc, &r.mean_relmot, &r.mean_wel,
                              &r.mean_kin, &r.mean_pres, &r.mean_ltpres, &r.mean_ptfor})
    a->fill(0.0f);
  r.drift_force.fill(0.0f);
  r.gl_total.mean.fill(0.0f);
  for (GlobalLoadPair& p : r.gl_kinds) p.mean.fill(0.0f);
}

}  // namespace kelvo::fourier
