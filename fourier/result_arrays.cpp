/*
 * Sizes, zeroes and releases the one shared set of result arrays as the run goes through the
 * heading groups of a speed group. alloc_results comes before the analyses of a heading group and
 * dealloc_results after its results are written. Transfer functions live for one heading group;
 * means are sized at heading group 1 and kept until the last one is released, so heading groups
 * must run in order from 1. With calm true the means already stored are left alone, because the
 * harmonic fit then takes them as given.
 */
#include "fourier/result_arrays.hpp"

#include <algorithm>

#include "fourier/datasets.hpp"
#include "fourier/groups.hpp"
#include "fourier/result_kinds.hpp"

namespace kelvo::fourier {

ResultArrays result_arrays;

namespace {

template <class T, int R>
void clear(FArray<T, R>& a) {
  a.fill(T{});
}

// Allocation and release both take their flags from here, so the pairs that were created are the
// ones freed.
std::array<int, LOAD_KINDS> load_flags() {
  const Dataset& d1 = datasets_module.datasets(1);
  std::array<int, LOAD_KINDS> f{};
  for (int k = 0; k < LOAD_KINDS; ++k) f[static_cast<std::size_t>(k)] = d1.ILOUT(k + 1);
  return f;
}

void global_pair(GlobalLoadPair& g, int nsec, int nfreq, int heading, bool calm) {
  // The exists flag lets a pair first needed after heading group 1 still get its mean array.
  if (heading == 1 || !g.exists) {
    g.mean.resize(3, 6, nsec);
    g.exists = true;
  }
  g.tf.resize(3, 6, nsec, nfreq);
  clear(g.tf);
  if (!calm) clear(g.mean);
}

void point_pair(int count, int nfreq, int heading, bool calm, FArray<float, 1>& mean, FArray<cfloat, 2>& tf) {
  if (count <= 0) return;
  if (heading == 1) mean.resize(count);
  tf.resize(count, nfreq);
  clear(tf);
  // The point analyses add the fitted mean with +=, so without this zeroing the previous heading
  // group's mean would be counted in.
  if (!calm) clear(mean);
}

}  // namespace

void alloc_global_loads(const std::array<int, LOAD_KINDS>& flags, int nsec, int nfreq, int heading, bool calm) {
  ResultArrays& r = result_arrays;
  global_pair(r.gl_total, nsec, nfreq, heading, calm);
  for (int k = 0; k < LOAD_KINDS; ++k)
    if (flags[static_cast<std::size_t>(k)] > 0) global_pair(r.gl_kinds[static_cast<std::size_t>(k)], nsec, nfreq, heading, calm);
}

void alloc_results(int group, int heading, int nfreq, bool calm, int nlt) {
  ResultArrays& r = result_arrays;
  const ResultKinds& k = result_kinds;
  const SpeedGroup& g = groups_module.speed_groups(group);
  r.run_kind = g.nsets >= 1 ? datasets_module.datasets(g.sets(1)).run_kind : 0;
  r.nlt = nlt;

  if (k.FORCES_ON) {
    if (heading == 1) {
      r.mean_force.resize(6);
      // Sized by the first heading group's nfreq and not resized later; write_ktf therefore limits
      // its index to this extent.
      if (datasets_module.INFWADD == 1) r.drift_force.resize(nfreq, 6);
    }
    if (r.run_kind == 1) {
      r.fm_addmass.resize(6, nfreq);
      r.fm_damping.resize(6, nfreq);
      r.added_mass.resize(6, nfreq, 6);
      r.damping.resize(6, nfreq, 6);
    }
    if (r.run_kind == 2) r.tf_exforce.resize(6, nfreq);
    // Arrays not sized for this run kind are cleared too, which leaves no values from an earlier
    // group.
    clear(r.fm_addmass);
    clear(r.fm_damping);
    clear(r.added_mass);
    clear(r.damping);
    clear(r.tf_exforce);
    if (!calm) {
      clear(r.mean_force);
      clear(r.drift_force);
    }
  }
  if (k.MOTIONS_ON) {
    if (heading == 1)
      for (FArray<float, 1>* a : {&r.mean_disp, &r.mean_vel, &r.mean_acc}) a->resize(6);
    for (FArray<cfloat, 2>* a : {&r.rao_motion, &r.tf_disp, &r.tf_vel, &r.tf_acc}) {
      a->resize(6, nfreq);
      clear(*a);
    }
    if (!calm)
      for (FArray<float, 1>* a : {&r.mean_disp, &r.mean_vel, &r.mean_acc}) clear(*a);
  }
  if (k.NSEC > 0) alloc_global_loads(load_flags(), k.NSEC, nfreq, heading, calm);
  point_pair(k.NRM, nfreq, heading, calm, r.mean_relmot, r.tf_relmot);
  // The factors are the series per point: write_ktf reads wave point q at series 2q and fluid
  // point q at 4q-3 to 4q.
  point_pair(2 * k.NWE, nfreq, heading, calm, r.mean_wel, r.tf_wel);
  point_pair(4 * k.NOFF, nfreq, heading, calm, r.mean_kin, r.tf_kin);
  point_pair(k.NSEL, nfreq, heading, calm, r.mean_pres, r.tf_pres);
  point_pair(nlt, nfreq, heading, calm, r.mean_ltpres, r.tf_ltpres);
  point_pair(3 * k.NPF, nfreq, heading, calm, r.mean_ptfor, r.tf_ptfor);
}

void free_global_loads(const std::array<int, LOAD_KINDS>& flags, bool keep_means) {
  ResultArrays& r = result_arrays;
  auto free_pair = [&](GlobalLoadPair& g) {
    g.tf = {};
    if (!keep_means) {
      g.mean = {};
      // Without this reset the next global_pair would believe the freed mean still had its size.
      g.exists = false;
    }
  };
  free_pair(r.gl_total);
  for (int k = 0; k < LOAD_KINDS; ++k)
    if (flags[static_cast<std::size_t>(k)] > 0) free_pair(r.gl_kinds[static_cast<std::size_t>(k)]);
}

void dealloc_results(int /*group*/, int heading) {
  ResultArrays& r = result_arrays;
  const bool last = heading == groups_module.NHEADINGS;
  r.fm_addmass = {};
  r.fm_damping = {};
  r.added_mass = {};
  r.damping = {};
  r.tf_exforce = {};
  // An emptied array has size 0, which the result writers test before they write motions or
  // exciting forces.
  for (FArray<cfloat, 2>* a : {&r.rao_motion, &r.tf_disp, &r.tf_vel, &r.tf_acc, &r.tf_relmot, &r.tf_wel, &r.tf_kin,
                               &r.tf_pres, &r.tf_ltpres, &r.tf_ptfor})
    *a = {};
  if (result_kinds.NSEC > 0) free_global_loads(load_flags(), !last);
  if (!last) return;
  for (FArray<float, 1>* a : {&r.mean_force, &r.mean_disp, &r.mean_vel, &r.mean_acc, &r.mean_relmot, &r.mean_wel,
                              &r.mean_kin, &r.mean_pres, &r.mean_ltpres, &r.mean_ptfor})
    *a = {};
  r.drift_force = {};
}

}  // namespace kelvo::fourier
