#include "solver/output/global_loads_plot.hpp"

#include <cstdio>
#include <vector>

#include "platform/fio.hpp"
#include "services/vtf.hpp"
#include "solver/files/load_files.hpp"
#include "solver/core/run_units.hpp"
#include "solver/core/messages.hpp"

namespace kelvo::solver {

namespace {

constexpr long MAX_TIME_RECORDS = 1000000;

// The kept records of one direction: times (e) and loads (6, w, e), filled slot by slot.
struct Direction {
  int kept = 0;
  std::vector<float> times, loads;
};

// One time record: with layout 0 one line per cut (time, x, y, z, six loads), otherwise the
// time and the six loads of every cut in one list-directed record. False at the end of the data.
bool read_time_record(int unit, int layout, int w, float& time, float* loads) {
  if (layout == 0) {
    for (int c = 0; c < w; ++c) {
      float xyz[3];
      fio::Reader r(unit, "*");
      r >> time >> xyz[0] >> xyz[1] >> xyz[2];
      for (int j = 0; j < 6; ++j) r >> loads[6 * c + j];
      if (r.finish() != 0) return false;
    }
    return true;
  }
  fio::Reader r(unit, "*");
  r >> time;
  for (int k = 0; k < 6 * w; ++k) r >> loads[k];
  return r.finish() == 0;
}

Direction read_direction(const GlobalLoadsPlotArgs& a, int u) {
  const int w = a.w[u - 1], unit = a.units[u - 1];
  Direction d;
  d.times.assign(a.e + 1, 0.0f);
  d.loads.assign(6 * static_cast<std::size_t>(w) * (a.e + 1), 0.0f);
  if (fio::REWIND(unit) != 0) return d;
  std::string line;
  for (int k = 0; k < (a.layout == 0 ? 3 : 1); ++k)
    if (fio::read_line(unit, line) != 0) return d;
  // Slot e + 1 takes the records that are not kept (and those beyond the e-th kept one).
  for (long i = 1; i <= MAX_TIME_RECORDS; ++i) {
    const int slot = d.kept < a.e ? d.kept : a.e;
    if (!read_time_record(unit, a.layout, w, d.times[slot], &d.loads[6 * static_cast<std::size_t>(w) * slot])) break;
    const bool keep = i >= a.first && a.interval > 0 && (i - a.first) % a.interval == 0;
    if (keep) {
      if (d.kept >= a.e) break;  // one more than the series hold: the count is off
      ++d.kept;
    }
  }
  return d;
}

}  // namespace

std::string global_load_series_name(int u, int I, int j) {
  char name[16];
  if (I >= 0 && I <= 99)
    std::snprintf(name, sizeof name, "L%1d%2d%1d", u, I, j);
  else
    std::snprintf(name, sizeof name, "L%1d**%1d", u, j);
  return name;
}

void GLOBAL_LOADS_PLOT(const GlobalLoadsPlotArgs& a) {
  Direction dirs[3];
  bool complete = true;
  for (int u = 1; u <= 3; ++u) {
    if (a.w[u - 1] < 1) continue;
    dirs[u - 1] = read_direction(a, u);
    if (dirs[u - 1].kept != a.e) {
      complete = false;
      list_line(a.lu, "Incomplete data for global loads");
      fio::Writer w(a.lu, "*");
      w << "Cannot create 2dplotseries for cut direction" << u;
      (void)w.finish();
    }
  }
  if (!complete) return;

  const int b = 6 * (a.w[0] + a.w[1] + a.w[2]);
  services::vtf_write_2dplot_header(b, a.e, "Global loads");
  std::vector<float> values(2 * static_cast<std::size_t>(a.e));
  int series = 0;
  for (int u = 1; u <= 3; ++u) {
    const int w = a.w[u - 1];
    const Direction& d = dirs[u - 1];
    for (int I = 1; I <= w; ++I)
      for (int j = 1; j <= 6; ++j) {
        for (int k = 0; k < a.e; ++k) {
          values[k] = d.times[k];
          values[a.e + k] = d.loads[6 * static_cast<std::size_t>(w) * k + 6 * (I - 1) + (j - 1)];
        }
        ++series;
        const std::string name = global_load_series_name(u, I, j);
        services::vtf_write_2dplot(series, values.data(), a.e, b, name.c_str());
      }
  }
}

void global_loads_plot_end_step() {
  const input::KelvoInp& in = *solve_main_state.items;
  GlobalLoadsPlotArgs a;
  a.lu = LISTING_UNIT;
  for (int u = 0; u < 3; ++u) a.units[u] = load_files.total_units[u];
  a.layout = in.IFORM;
  a.first = solve_main_state.anim_first_step;
  a.interval = solve_main_state.anim_interval;
  a.e = solve_main_state.anim_step_count;
  a.w[0] = in.NLOAD1;
  a.w[1] = in.NLOAD2;
  a.w[2] = in.NLOAD3;
  GLOBAL_LOADS_PLOT(a);
}

}  // namespace kelvo::solver
