// Opening of the force and motion series files of a run.
#include "solver/files/series_files.hpp"

#include <initializer_list>
#include <limits>
#include <span>
#include <vector>

#include "panel_model/initfil.hpp"
#include "platform/file_helpers.hpp"
#include "platform/fio.hpp"
#include "solver/core/arrays_detail.hpp"
#include "solver/files/force_records.hpp"
#include "solver/core/messages.hpp"

namespace kelvo::solver {

namespace {

constexpr std::size_t kNameLength = 200;

bool open_continued(const SeriesFilesArgs& a, int unit, const std::string& name, int H, int s) {
  return open_continued_file(a.lu, unit, name, a.items->ISTART, H, s, a.items->FILESTATUS);
}

void header_failed() { stop_after_write_failure("ERROR: Not able to write into file."); }

}  // namespace

bool open_continued_file(int lu, int unit, const std::string& name, int istart, int H, int s,
                         std::string_view filestatus) {
  // a restart from step 0: the group is larger than anything the file can hold after its header
  const int group = s > 0 ? s : std::numeric_limits<int>::max();
  int created = 0;
  panel_model::INITFIL(lu, unit, name, istart, group, H, created, filestatus);
  return created == 1;
}

void write_header_lines(int unit, std::initializer_list<std::string_view> lines) {
  for (auto l : lines)
    if (fio::write_line(unit, l) != 0) header_failed();
}

int output_steps_to(int r, int n) { return n > 1 ? r / n : r; }

int aux_record_lines(int w) { return w <= 4 ? 1 : 1 + (6 * (w - 4) + 1 + 99) / 100; }

std::string derived_name(std::string_view name, std::string_view suffix) {
  std::string s = trimmed(name) + std::string(suffix);
  if (s.size() > kNameLength) s.resize(kNameLength);
  return s;
}

void open_series_files(const SeriesFilesArgs& a, SeriesUnits& units) {
  units = {};
  build_variables_lines(a.nmot);
  open_motion_series(a, units);
  open_force_series(a, units);
  open_avd_series(a, units);
  open_drift_series(a, units);
  open_wave_added_series(a, units);
  open_aux_series(a, units);
}

void open_motion_series(const SeriesFilesArgs& a, SeriesUnits& units) {
  const input::KelvoInp& in = *a.items;
  const int r = output_steps_to(a.restart_step, a.nstep_output);
  const std::string motion_line = trimmed(force_records.MOTION_VARIABLES_LINE);
  if (given(in.FILEMOT)) {
    int* slots[3] = {&units.motion, &units.motion_vel, &units.motion_acc};
    const char* suffixes[3] = {"", "_vel", "_acc"};
    for (int i = 0; i < 3; ++i) {
      *slots[i] = i == 0 ? MOT_UNIT : GET_FREE_UNIT();
      if (open_continued(a, *slots[i], derived_name(in.FILEMOT, suffixes[i]), 4, r))
        write_header_lines(*slots[i], {"title=\"response\"", motion_line, "zone"});
    }
  }
}

void open_force_series(const SeriesFilesArgs& a, SeriesUnits& units) {
  const input::KelvoInp& in = *a.items;
  const int r = output_steps_to(a.restart_step, a.nstep_output);
  const std::string force_line = trimmed(force_records.FORCE_VARIABLES_LINE);
  // total force
  if (given(in.FILEFRC)) {
    units.total_force = FRC_UNIT;
    if (open_continued(a, FRC_UNIT, trimmed(in.FILEFRC), 4, r))
      write_header_lines(FRC_UNIT, {"title=\"wave force and moment\"", force_line, "zone"});
  }

  // force kinds, in the order of the kind table
  if (given(in.DETFRC)) {
    for (int k = 1; k <= kForceKinds; ++k) {
      if (!force_file_wanted(in.IFOUT, k)) continue;
      const ForceKind& kind = FORCE_KIND_TABLE(k);
      const int u = GET_FREE_UNIT();
      units.kinds[k - 1] = u;
      if (open_continued(a, u, derived_name(in.DETFRC, kind.frc_suffix), 4, r))
        write_header_lines(u, {" title= \"" + std::string(kind.title) + "\"", force_line, " zone"});
    }
  }

}

void open_avd_series(const SeriesFilesArgs& a, SeriesUnits& units) {
  const input::KelvoInp& in = *a.items;
  const int r = output_steps_to(a.restart_step, a.nstep_output);
  // rigid-body responses: the count line, then a record of nine lines from the first step on
  // (the count line announces 12 lines a step, as the readers of the file expect)
  if (given(in.FILEAVD)) {
    units.avd = AVD_UNIT;
    if (open_continued(a, AVD_UNIT, trimmed(in.FILEAVD), 1, kAvdRecordLines * r)) {
      fio::Writer w(AVD_UNIT, "*");
      w << 12 << a.nsteps;
      if (w.finish() != 0) header_failed();
    }
  }

}

void open_drift_series(const SeriesFilesArgs& a, SeriesUnits& units) {
  const input::KelvoInp& in = *a.items;
  const int r = output_steps_to(a.restart_step, a.nstep_output);
  // drift forces
  if (given(in.FILEDRF)) {
    units.drift = GET_FREE_UNIT();
    if (open_continued(a, units.drift, trimmed(in.FILEDRF), 4, r))
      write_header_lines(units.drift, {"title=\"Drift forces\"", "varables=t f_1 f_2 f_3 ... f_nmot wav", "zone"});
  }

}

void open_wave_added_series(const SeriesFilesArgs& a, SeriesUnits& units) {
  const input::KelvoInp& in = *a.items;
  const int r = output_steps_to(a.restart_step, a.nstep_output);
  // wave-added drift forces, named after the total-force file
  if (in.INFWADD == 1) {
    units.wave_added = GET_FREE_UNIT();
    if (open_continued(a, units.wave_added, derived_name(in.FILEFRC, "_wadd"), 4, r))
      write_header_lines(units.wave_added,
                  {"title=\"Wave added drift forces\"", "varables=t f_1 f_2 f_3 ... f_nmot wav", "zone"});
  }

}

void open_aux_series(const SeriesFilesArgs& a, SeriesUnits& units) {
  const input::KelvoInp& in = *a.items;
  const int r = output_steps_to(a.restart_step, a.nstep_output);
  // prescribed auxiliary forces: the header holds the title lines, the count, the coordinate
  // lines and the nearest-node lines written after the wave model is set up
  const int naux = a.aux_points ? static_cast<int>(a.aux_points->size() / 3) : 0;
  if (naux >= 1) {
    units.aux = GET_FREE_UNIT();
    // kept on a restart: the header and the record of step 0; each later step is one group
    const int header = 3 + 1 + (3 * naux + 99) / 100 + naux + aux_record_lines(naux);
    units.aux_new = open_continued(a, units.aux, derived_name(in.FILEFRC, "_faux"), header, r * aux_record_lines(naux));
    if (units.aux_new) {
      write_header_lines(units.aux,
                  {"title=\"prescribed auxiliary forces\"", "variables =t f_1 f_2 f_3 f_4 f_5 f_6 wav", "zone"});
      {
        fio::Writer w(units.aux, "*");
        w << naux;
        if (w.finish() != 0) header_failed();
      }
      std::vector<float> xyz(static_cast<std::size_t>(3 * naux));
      for (int j = 1; j <= naux; ++j)
        for (int c = 1; c <= 3; ++c) xyz[static_cast<std::size_t>(3 * (j - 1) + c - 1)] = (*a.aux_points)(c, j) * a.ALENGTH;
      fio::Writer w(units.aux, "(1P,100E14.6)");
      w << std::span<const float>(xyz);
      if (w.finish() != 0) header_failed();
    }
  }
}

}  // namespace kelvo::solver
