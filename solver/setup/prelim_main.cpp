// The start-up of the boundary-value problem, step by step.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "panel_model/jou3.hpp"
#include "panel_model/journals.hpp"
#include "panel_model/panel_model.hpp"
#include "platform/fio.hpp"
#include "solver/core/arrays.hpp"
#include "solver/setup/prelim.hpp"
#include "solver/setup/prelim_memflow.hpp"
#include "solver/core/run_units.hpp"
#include "solver/core/messages.hpp"

namespace kelvo::solver {

namespace pm = panel_model;

namespace {
// One record of `count` values per point, `per` values a point; stops when it does not fit.
std::vector<float> read_point_record(int lis, int unit, int points, int per, const char* what) {
  // The cast comes before the multiplication, so the size is formed in size_t and not in int.
  std::vector<float> v(static_cast<std::size_t>(points) * per);
  // Status -3 is a record of the wrong length and is reported with the expected number of reals;
  // any other failure carries the message of the I/O layer.
  if (const int ios = pm::read_real_record(unit, v); ios != 0)
    stop_journal_mismatch(lis, unit,
                          std::string(what) + ": " +
                              (ios == -3 ? "the record does not hold " + std::to_string(v.size()) + " reals"
                                         : fio::last_iomsg()));
  return v;
}

// The journals of another panel model with the same counts fit every record length: the
// checksum record after the base flow says which model they were computed for.
void check_model_checksum(int lis, int jou3) {
  std::uint64_t kept = 0;
  std::string message;
  const int ios = pm::read_checksum_record(jou3, kept, message);
  if (ios == 1) return;  // journals of an earlier build
  // The text in message is used only for status -3; other failures take the last I/O message.
  if (ios != 0) stop_journal_mismatch(lis, jou3, ios == -3 ? message : fio::last_iomsg());
  const std::uint64_t own = solve_main_state.model_checksum;
  // A checksum of 0 for this run means there is nothing to compare with, so the journal is
  // accepted.
  if (own == 0 || kept == own) return;
  const std::string model = solve_main_state.items ? trimmed(solve_main_state.items->FILE_TVG) : std::string("?");
  stop_with_message({"ERROR: The journal " + fio::INQUIRE_UNIT(jou3).name +
                         " was computed for another panel model than " + model + " of this run:",
                     "       the checksum of the model's nodes and sheets differs.",
                     "       Please run kelvo_setup on this panel model."});
}

// An empty step is skipped, so a caller may leave out steps it does not need.
void call(const std::function<void()>& f) {
  if (f) f();
}
}  // namespace

void PRELIM(PrelimArgs& a, const PrelimSteps& steps) {
  SolverArraysModule& s = arrays;
  OffBodyArraysModule& o = offbody_arrays;
  const pm::Grid& g = pm::grid;
  const int ntot = a.ntot, nev = o.file.NEV, noff = o.file.NOFF;

  a.sym_select = 0;
  prelim_take_over_journals(PrelimJournalUnits{a.lis, a.jou1, a.jou1a, a.jou2, a.jou1off, a.jou1aoff, a.jou2off},
                            a.isym, ntot, a.ntota, nev, a.INFINVS, a.IFSBC);
  if (noff > 0) prelim_check_offbody_points(a.lis, noff, a.ILIN, o.file.tables.off_xyz);
  prelim_memflow_checks(a.lis, MemflowOptions{a.FILE_CSTMF, a.cmf_exists, a.NOMEGA, a.MSTEADY, a.IFSBC, a.INFWADD});

  trace_line("Enter SPEED:");
  // Has to come before BFSPEED, which forms the relative steady flow from fvx and fvy.
  prelim_frame_velocity(ntot, a.SPEEDX, a.SPEEDY, a.SPEEDR, g.xct, s.fvx, s.fvy);

  if (noff > 0) {
    const std::vector<float> v = read_point_record(a.lis, a.jou3off, noff, 4, "off-body base flow");
    for (int k = 1; k <= noff; ++k) {
      // Points are numbered from 1 and the buffer from 0: the four values of point 3 start at
      // v[8].
      const float* p = v.data() + static_cast<std::size_t>(k - 1) * 4;
      o.obphi(k) = p[0], o.obvx(k) = p[1], o.obvy(k) = p[2], o.obvz(k) = p[3];
    }
    trace_line("Enter BFSPEEDOFF:");
    // Scales the base flow just read and seeds level 4 of the off-body histories, so it cannot run
    // before the record is stored.
    call(steps.BFSPEEDOFF);
  }

  // A file name of "0" means no constant memory flow. This stands before BFSPEED because with
  // IFSBC = 4 that step adds the memory flow to the base flow.
  if (a.FILE_CSTMF != "0")
    PRELIM_MEMFLOW(a.lis, a.cmf_exists, a.cmf_unit, a.nstep_mem, a.TSTEP, a.TMAX, a.SPEEDX, a.SPEEDY, ntot, g.maxsh,
                   grid_sheets(), a.isym, a.IBERNOULLI, steps.BASEFLOW_BERNOULLI_TERMS);

  trace_line("Skip GTERM...");
  if (a.IFSBC == 1 || a.IFSBC == 3 || a.IFSBC == 4) {
    trace_line("Read baseflow quantities:");
    const std::vector<float> v = read_point_record(a.lis, a.jou3, ntot, 7, "base flow");
    for (int i = 1; i <= ntot; ++i) {
      const float* p = v.data() + static_cast<std::size_t>(i - 1) * 7;
      s.bphi(i) = p[0], s.bf_vx(i) = p[1], s.bf_vy(i) = p[2], s.bf_vz(i) = p[3];
      s.fs_dvx_dx(i) = p[4], s.fs_dvy_dy(i) = p[5], s.base_wflux(i) = p[6];
    }
    // The checksum record follows the base flow on the same unit, so it can be read only after
    // that record.
    check_model_checksum(a.lis, a.jou3);
  } else {
    trace_line("Set baseflow = 0:");
    for (int i = 1; i <= ntot; ++i) {
      s.bphi(i) = s.bf_vx(i) = s.bf_vy(i) = s.bf_vz(i) = s.fs_dvx_dx(i) = s.fs_dvy_dy(i) = 0.0f;
      // Without a base flow this factor is 1, while all the other base-flow quantities are 0.
      s.base_wflux(i) = 1.0f;
    }
  }
  trace_line("Enter BFSPEED:");
  call(steps.BFSPEED);
  // Needs level 4 from BFSPEEDOFF and level 5 from the Bernoulli step inside PRELIM_MEMFLOW, and
  // clears offvel_mem when it merges.
  prelim_memflow_merge(a.IFSBC, a.IBERNOULLI, noff, a.isym);

  if (a.IFSBC == 2) {
    // Fills the right-hand sides from jou4; the dense solve in the next step reads them.
    prelim_mterm_rhs(a.lis, a.jou4, a.isym, ntot, a.nmot, g.indom, g.types.bodpan_list, g.nvec);
    call(steps.mterms);
    if (a.INFINVS == -1) {
      // The rows are released only after mterms has solved with them. Moving this up would leave
      // the solve without a matrix.
      s.bvp_rows = {};
      if (a.isym > 0) s.bvp_rows_asym = {};
    }
  }
  call(steps.free_surface_damping);
  // The filters come from jou2, so this read must stay ahead of the closing of the journals below.
  if (a.B_FILTER) prelim_read_filters(a.lis, a.jou2, a.MEM_FILTER);
  if (a.GEOPRESS) call(steps.pressure_geometry);

  // From here on no step may read a journal. The close status is dropped on purpose, as the data
  // is already in memory.
  for (int u : {a.jou1, a.jou1a, a.jou2}) (void)fio::CLOSE(u);
  // The base-flow journals are closed only with IFSBC above 0, the off-body ones only when there
  // are off-body rows.
  if (a.IFSBC > 0)
    for (int u : {a.jou3, a.jou4}) (void)fio::CLOSE(u);
  if (nev > 0)
    for (int u : {a.jou1off, a.jou1aoff, a.jou2off, a.jou3off}) (void)fio::CLOSE(u);

  call(steps.FIND_NEIGHBOUR);
  prelim_output_numbering(grid_sheets(), g.indom, s.outno, s.outno_hull);
  if (a.INCLUDE_GREENWATER) call(steps.SET_GREENWATER_PANEL);
  a.pfac = 1.0f;
  // Runs last with the final point coordinates and fills the panel map together with the dry flags
  // and depths.
  PANEL_FS_MAP(a.npan, a.npan_wet, ntot, a.isym, a.ILIN, g.body_centroid, g.xct, s.ipan_fs, s.pan_dry, s.pan_depth);
}

}  // namespace kelvo::solver
