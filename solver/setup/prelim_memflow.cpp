// Constant memory flow at start-up.
#include "solver/setup/prelim_memflow.hpp"

#include <cmath>
#include <span>

#include "panel_model/neighbourhood.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "solver/core/arrays.hpp"
#include "solver/core/messages.hpp"

namespace kelvo::solver {

namespace {
// Option and time-step errors end here with status 0, whereas a failed read of the data file stops
// with status 1.
[[noreturn]] void stop_lines(int lis, std::initializer_list<std::string_view> lines) {
  for (auto l : lines) list_line(lis, l);
  STOP_PROGRAM(0);
}

// The span length fixes how many values one record must deliver; a read that fails, for instance
// at the end of the file, stops the run.
void read_record(int lis, int unit, std::span<float> v) {
  fio::Reader r(unit, "*");
  r >> v;
  if (r.finish() != 0) {
    list_line(lis, "ERROR: Error in reading the constant memory flow file " + fio::INQUIRE_UNIT(unit).name);
    list_line(lis, "       " + fio::last_iomsg());
    STOP_PROGRAM(1);
  }
}

std::span<float> all_of(FArray<float, 1>& a) { return {a.data(), a.end()}; }
}  // namespace

void prelim_memflow_checks(int lis, const MemflowOptions& o) {
  const bool given = o.FILE_CSTMF != "0";
  // A name without an existing file means that this run is to store the flow, which takes a calm
  // sea (NOMEGA = 0) and a steady flow (MSTEADY other than 0).
  if (given && o.cmf_exists == 0) {
    if (o.NOMEGA != 0)
      stop_lines(lis, {"ERROR: Only a calm sea run is allowed,if the ", "       constant memory flow solution is to be",
                       "       stored!"});
    if (o.MSTEADY == 0)
      stop_lines(lis, {"ERROR: Steady flow should be considered, if ", "       the constant memory flow solution is ",
                       "       to be stored!"});
  }
  // This case adds the stored memory flow to the base flow, so the file must already exist, and a
  // steady flow of its own is refused.
  if (o.IFSBC == 4) {
    if (given && o.cmf_exists == 0)
      stop_lines(lis, {"ERROR: Constant memory flow data is required,", "       when ifsbc=4."});
    if (o.MSTEADY == 1)
      stop_lines(lis, {"ERROR: Steady flow should not be included,", "       when ifsbc=4."});
  }
  if (o.IFSBC == 1 && o.INFWADD == 1 && o.cmf_exists == 0 && o.MSTEADY == 1)
    stop_lines(lis, {"ERROR: Constant memory flow is combined,", "       with its first order quantity, drift",
                     "       force cannot be computed."});
}

float memory_time(float SPEEDX, float TSTEP) {
  // With SPEEDX = 0.3 and TSTEP = 0.05 the terms are about 7.54 and 5, so the speed term decides.
  // At zero speed the 100 steps remain as the lower bound.
  const float a = 25.132742f * SPEEDX, b = 100.0f * TSTEP;
  return a > b ? a : b;  // a tie or a NaN takes the second
}

void PRELIM_MEMFLOW(int lis, int cmf_exists, int unit, int& nstep_mem, float TSTEP, float TMAX, float SPEEDX,
                    float SPEEDY, int ntot, int /*maxsh*/, const SheetLayout& sheets, int isym, int IBERNOULLI,
                    const BernoulliTermsStep& bernoulli) {
  if (cmf_exists == 0) {
    const float tmem = memory_time(SPEEDX, TSTEP);
    if (tmem > TMAX) {
      (void)fio::write_line(lis, "");
      stop_lines(lis, {"ERROR: time step duration is too small", "       should at lest larger than     ",
                       "       max(8*PI*SpeedX/Grav,100*tstep)"});
    }
    // Only a warning: the run continues when TMAX lies between one and two memory times.
    if (2.0f * tmem > TMAX) {
      (void)fio::write_line(lis, "");
      list_line(lis, "WARNING: time step duration might be ");
      list_line(lis, "       too small. Is the result ");
      list_line(lis, "       stablized in the end?");
    }
    // Number of steps left after the memory time. The added tenth of a step keeps rounding from
    // losing one in the truncation: with TSTEP = 0.1, TMAX = 30 and tmem = 10 it gives 20.01 / 0.1
    // = 200.1, hence 200, where a quotient of 199.999 would give 199.
    nstep_mem = static_cast<int>((0.1f * TSTEP + TMAX - tmem) / TSTEP);
    return;
  }

  SolverArraysModule& a = arrays;
  (void)fio::write_line(lis, "");
  list_line(lis, "Reading in constant memory flow data...");
  (void)fio::write_line(lis, "");
  // One record per array, and the order of the list is the order in the file. Only the first ntot
  // entries are filled, even where an array is longer.
  for (FArray<float, 1>* v : {&a.memflow_sum1, &a.memflow_sum2, &a.memflow_sum3, &a.memflow_sum4, &a.memflow_sum5, &a.memflow_sum6})
    read_record(lis, unit, all_of(*v).first(static_cast<std::size_t>(ntot)));
  // The three components of all points stand in a single record, read straight into the contiguous
  // storage.
  read_record(lis, unit, std::span<float>(a.memflow_vec.data(), static_cast<std::size_t>(3) * ntot));

  OffBodyArraysModule& o = offbody_arrays;
  const int nev = o.file.NEV, noff = o.file.NOFF;
  // Without off-body rows the on-body data is all there is to prepare, and the Bernoulli step is
  // skipped too.
  if (nev < 1) return;
  // Uses the sums read above and must run before the gradient step, which works on phioff_mem.
  mixbvp_off_single(sheets, ntot, o.off_rows_u, o.off_rows_k, o.phioff_mem, a.memflow_sum3, a.memflow_sum1, a.memflow_sum2,
                    a.memflow_sum4, 0, nev);
  // The gradient routine takes one array per component, while offvel_mem holds (component, point),
  // so the velocities are unpacked here and packed again after the call.
  FArray<float, 1> gx(noff), gy(noff), gz(noff), value(noff);
  for (int k = 1; k <= noff; ++k) {
    gx(k) = o.offvel_mem(1, k);
    gy(k) = o.offvel_mem(2, k);
    gz(k) = o.offvel_mem(3, k);
    value(k) = 0.0f;
  }
  panel_model::GRAD_FROM_NEIGHBOURS(o.phioff_mem, value, gx, gy, gz, noff, a.memflow_sum1, a.memflow_vec, isym, 0, o.file.tables);
  for (int k = 1; k <= noff; ++k) {
    o.offvel_mem(1, k) = gx(k);
    o.offvel_mem(2, k) = gy(k);
    o.offvel_mem(3, k) = gz(k);
  }
  // Comes after the copy back because the step takes the velocities from offvel_mem.
  if (IBERNOULLI == 3 && bernoulli) bernoulli(SPEEDX, SPEEDY, isym);
}

void prelim_memflow_merge(int IFSBC, int IBERNOULLI, int noff, int isym) {
  if (IFSBC != 4 || noff <= 0 || IBERNOULLI != 3) return;
  OffBodyArraysModule& o = offbody_arrays;
  for (int k = 1; k <= noff; ++k) {
    for (int i = 1; i <= 3; ++i) {
      // Level 5 is added and then zeroed, so the sum of the two levels is unchanged: 1.2 and 0.3
      // become 1.5 and 0.
      o.offvel_hist(4, i, k) += o.offvel_hist(5, i, k);
      o.offvel_hist(5, i, k) = 0.0f;
    }
    o.offbern_hist(4, k) += o.offbern_hist(5, k);
    o.offbern_hist(5, k) = 0.0f;
    if (isym > 0) {
      // Mirror points follow the real ones: with noff = 10, point 3 has its image at 13. The copy
      // is made after the merge of point k, so the image receives the merged value.
      const int m = noff + k;
      for (int i = 1; i <= 3; ++i) {
        // Reflection in the plane y = 0 reverses only the y component; the Bernoulli term is a
        // scalar and keeps its sign.
        o.offvel_hist(4, i, m) = i == 2 ? -o.offvel_hist(4, i, k) : o.offvel_hist(4, i, k);
        o.offvel_hist(5, i, m) = 0.0f;
      }
      o.offbern_hist(4, m) = o.offbern_hist(4, k);
      o.offbern_hist(5, m) = 0.0f;
    }
  }
  // The memory flow now sits in level 4, so the separate copy is cleared to keep it from being
  // counted twice.
  o.offvel_mem.fill(0.0f);
}

}  // namespace kelvo::solver
