// The end of a run of kelvo_solve.
#include "solver/driver/run_end.hpp"

#include <algorithm>
#include <filesystem>
#include <functional>

#include "panel_model/panel_model.hpp"
#include "platform/file_helpers.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "services/vtf.hpp"
#include "solver/core/arrays.hpp"
#include "solver/files/convert_animation.hpp"
#include "solver/output/global_loads_plot.hpp"
#include "solver/driver/loop_calls.hpp"
#include "solver/morison/morison_forces.hpp"
#include "solver/files/result_files.hpp"
#include "solver/flow/setfsc.hpp"
#include "solver/output/side_wave_profile.hpp"
#include "solver/core/run_units.hpp"
#include "solver/core/messages.hpp"
#include "solver/driver/time_loop.hpp"
#include "solver/files/timeinfo.hpp"

namespace kelvo::solver {

namespace {

namespace fs = std::filesystem;

void write_or_stop(int unit, const std::function<void(fio::Writer&)>& items) {
  fio::Writer w(unit, "*");
  items(w);
  if (w.finish() != 0) stop_after_file_write_failure();
}

void side_wave_profiles(input::KelvoInp& items) {
  for (int k = 1; k <= 5; ++k) {
    const int unit = GET_FREE_UNIT();
    open_formatted_or_stop(unit, "side_wave_profile" + std::to_string(k), "REPLACE");
    items.Y_DIS *= static_cast<float>(k);
    side_wave_profile_end_of_run(unit, items.Y_DIS, items.SPACING);
    items.Y_DIS /= static_cast<float>(k);
    (void)fio::CLOSE(unit);
  }
}

// The dense matrices and the off-body rows that only the loop used.
void release_matrices(const input::KelvoInp& items) {
  SolverArraysModule& m = arrays;
  OffBodyArraysModule& o = offbody_arrays;
  m.bvp_lu = {};
  m.bvp_streamed = false;
  m.bvp_rows = {};
  if (solve_main_state.isym == 1) {
    m.bvp_lu_asym = {};
    m.bvp_rows_asym = {};
  }
  if (o.file.NOFF >= 1) {
    o.off_rows_k = {};
    o.off_rows_u = {};
    if (solve_main_state.isym == 1) {
      o.off_rows_k_a = {};
      o.off_rows_u_a = {};
      o.off_vel_total = {};
      o.off_pres_total = {};
    }
  }
  if (items.INFINVS > 0) {
    m.bvp_ipiv = {};
    if (solve_main_state.isym == 1) m.bvp_ipiv_asym = {};
  }
  if (items.MOR_TOPSEL != 0) Mor_cleanup();
  panel_model::FREE_CONNECTIVITY();
}

// H1, H2, H3 in this order; a handle never factorised releases as a success.
void release_handles() {
  for (auto& h : fs_matrices.FS_DSS_HANDLES.H) {
    const int status = h.release();
    if (status != 0) {
      write_or_stop(LISTING_UNIT, [&](fio::Writer& w) { w << "MKL_DSS Solver returned error code " << status; });
      write_or_stop(LISTING_UNIT, [&](fio::Writer& w) { w << fs_dss_solver_text(status); });
      STOP_PROGRAM(0);
    }
  }
  fs_matrices.FS_DSS_HANDLES.pattern.reset();
  fs_matrices.m = {};
}

// Each text animation file present becomes its binary file; a text file is removed only when
// its conversion completed, so that its data is kept otherwise.
void convert_animation_files(const input::KelvoInp& items) {
  const std::vector<AnimationConversion> kinds = animation_conversions("");
  const std::vector<std::string>& binaries = result_files.animation_files;
  if (!given(items.FILEWP) || binaries.size() < kinds.size()) return;
  // the text files are still open: their records must be on disk before they are read
  for (const int unit : result_files.RESULT_UNITS.anim)
    if (unit != 0) (void)fio::FLUSH(unit);
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    std::error_code ec;
    const std::string& text = kinds[i].text;
    if (!fs::exists(text, ec)) continue;
    if (convert_vec_to_binary(text, binaries[i], kinds[i].q)) fs::remove(text, ec);
  }
}

}  // namespace

void write_memflow_solution(int nmemflow, int unit, const std::string& name) {
  if (nmemflow == 0) {
    (void)fio::write_line(LISTING_UNIT, "");
    list_line(LISTING_UNIT, "WARNING: No time step was added to the constant memory flow data; the file " + name +
                                " is not written.");
    (void)fio::write_line(LISTING_UNIT, "");
    (void)fio::CLOSE(unit);
    std::error_code ec;
    fs::remove(name, ec);
    return;
  }
  SolverArraysModule& m = arrays;
  const float n = static_cast<float>(nmemflow);
  for (auto* a : {&m.memflow_sum1, &m.memflow_sum2, &m.memflow_sum3, &m.memflow_sum4, &m.memflow_sum5, &m.memflow_sum6})
    for (float& v : *a) v /= n;
  for (float& v : m.memflow_vec) v /= n;
  (void)fio::write_line(LISTING_UNIT, "");
  list_line(LISTING_UNIT, "Writing out constant memory flow data...");
  (void)fio::write_line(LISTING_UNIT, "");
  for (auto* a : {&m.memflow_sum1, &m.memflow_sum2, &m.memflow_sum3, &m.memflow_sum4, &m.memflow_sum5, &m.memflow_sum6})
    write_or_stop(unit, [&](fio::Writer& w) { w << *a; });
  write_or_stop(unit, [&](fio::Writer& w) { w << m.memflow_vec; });
}

void close_run_units(const input::KelvoInp& items) {
  for (int u = 7; u <= 999; ++u) {
    if (!fio::unit_is_open(u)) continue;
    const bool named = !fio::INQUIRE_UNIT(u).name.empty();
    (void)fio::CLOSE(u, items.DELETE_FILE(u) && named ? "DELETE" : "");
  }
}

void END_OF_RUN(input::KelvoInp& items, RunControl& runctl) {
  runctl.cpu_end = timeinfo.cpu_clock();
  write_or_stop(LISTING_UNIT, [&](fio::Writer& w) { w << " simulation time" << runctl.cpu_end - runctl.cpu_start; });

  const std::string cstmf = trimmed(items.FILE_CSTMF);
  if (given(items.FILE_CSTMF) && result_files.memflow_file_existed == 0) {
    write_memflow_solution(runctl.nmemflow, CSTMF_UNIT, cstmf);
    // the sums are means now and the solution is on disk: the last restart file keeps no sums,
    // and a run that continues from it reads the solution instead of building it
    arrays.memflow_file_existed = 1;
  }
  if (items.SPACING > 0.0f) side_wave_profiles(items);

  // The restart file holds the state after the run's last step.
  runctl.it = solve_main_state.nstep;
  write_restart_of_step(items, runctl);
  {
    fio::Writer w(LISTING_UNIT, "(//,9X,'Successful Completion.',/)");
    if (w.finish() != 0) stop_after_file_write_failure();
  }
  if (items.NLOAD1 + items.NLOAD2 + items.NLOAD3 >= 1 && given(items.FILEWP) && given(items.FILLD))
    global_loads_plot_end_step();
  const std::string anim = trimmed(items.ANIMTYPE);
  if (given(items.FILEWP) && anim == "vtf") services::vtf_close();

  release_matrices(items);
  release_handles();
  if (anim == "byu") convert_animation_files(items);
  TIMEINFO_STOP();
  (void)fio::CLOSE(DEBUG_UNIT, "DELETE");
  close_run_units(items);
  if (offbody_arrays.file.NOFF >= 1) {
    for (int u : result_files.offbody_units) (void)fio::CLOSE(u);
    for (int u : offbody_arrays.series_units)
      if (u != 0) (void)fio::CLOSE(u);
  }
  if (given(items.FILE_CSTMF)) (void)fio::CLOSE(CSTMF_UNIT);
  list_line(LISTING_UNIT, "FINISHED: SUCCESS");
}

}  // namespace kelvo::solver
