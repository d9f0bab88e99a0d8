// The snapshot driver: the solver run's set-up, the result file, the slender-element geometry,
// the time series, and one snapshot per instant.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>

#include "platform/fio.hpp"
#include "results/snapshot_layouts.hpp"
#include "results/solver_setup.hpp"
#include "services/text.hpp"
#include "services/files.hpp"
#include "services/signals.hpp"
#include "snapshots/list_read.hpp"
#include "snapshots/snapshots.hpp"

namespace kelvo::snapshots {

SnapshotModule snapshot_module;

namespace {

namespace fs = std::filesystem;

std::string trimmed(std::string_view s) { return std::string(services::trimmed(s)); }

bool given(std::string_view name) {
  const std::string t = trimmed(name);
  return !t.empty() && t != "0";
}

std::string partial(const std::string& name) { return name + ".part"; }

// The output files are written under working names. Unless the run completes, they are removed
// (also when the run is stopped inside a writer or interrupted by a signal); a complete run
// gives them their own names.
class OutputFiles {
 public:
  ~OutputFiles() {
    for (const std::string& n : names()) services::release_on_interrupt(partial(n));
    if (committed_) return;
    std::error_code ec;
    for (const std::string& n : names()) fs::remove(partial(n), ec);
  }
  OutputFiles() = default;
  OutputFiles(const OutputFiles&) = delete;
  OutputFiles& operator=(const OutputFiles&) = delete;
  // Removed when the run is interrupted: the working name of an output file.
  static void watch(const std::string& name) { (void)services::remove_on_interrupt(partial(name)); }
  // 0, or ST_CLOSE with the failure line when a file cannot take its name (what is left under
  // a working name is removed)
  [[nodiscard]] int commit() {
    const SnapshotModule& m = snapshot_module;
    std::error_code ec;
    // an older result file is kept as a backup; the section-load file is replaced
    if (!m.result_name.empty() && fs::exists(m.result_name, ec)) fs::rename(m.result_name, m.result_name + ".bak", ec);
    for (const std::string& n : names()) {
      if (!fs::exists(partial(n), ec)) continue;
      fs::rename(partial(n), n, ec);
      if (ec) return failure(ST_CLOSE, "       " + partial(n) + " cannot be renamed " + n + ": " + ec.message());
    }
    committed_ = true;
    return 0;
  }

 private:
  static std::vector<std::string> names() {
    const SnapshotModule& m = snapshot_module;
    std::vector<std::string> v;
    if (!m.result_name.empty()) v.push_back(m.result_name);
    if (!m.section_name.empty()) v.push_back(m.section_name);
    return v;
  }
  bool committed_ = false;
};

std::string number_text(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.7g", static_cast<double>(v));
  return text;
}

void listing_line(const std::string& text) {
  fio::Writer w(LISTING_UNIT, "*");
  w << text;
  (void)w.finish();
}

// The listing's account of the instants written: a line for each snapshot whose records lie
// at another time than its instant (the first kMaxLines of them), then a summary line.
class InstantReport {
 public:
  void add(int i, float u) {
    const SnapshotModule& m = snapshot_module;
    const Series* used[] = {&m.pressure, &m.motion, &m.point_force, &m.slender_force, &m.aux_force};
    const char* names[] = {"pressures", "motions", "point forces", "slender-element forces", "auxiliary forces"};
    const bool taken[] = {results::solver_setup.IRESTYP != 3 || i == 1, m.has_motion, m.has_point_forces, m.slender,
                          m.aux_force.present};
    std::string times;
    bool off = false;
    for (std::size_t k = 0; k < std::size(used); ++k) {
      if (!taken[k]) continue;
      const float t = used[k]->selected_time;
      off = off || std::fabs(t - u) > 1e-5f * std::max(1.0f, std::fabs(u));
      times += (times.empty() ? "" : ", ") + number_text(t) + " (" + names[k] + ")";
    }
    if (!off) return;
    if (++off_ <= kMaxLines)
      listing_line("Snapshot " + std::to_string(i) + " at " + number_text(u) + " is written from the records at " +
                   times);
  }
  void finish(int n) const {
    if (off_ > kMaxLines) listing_line("... and " + std::to_string(off_ - kMaxLines) + " more snapshots of that kind");
    if (off_ == 0)
      listing_line(std::to_string(n) + " snapshots written, each from records at its instant");
    else
      listing_line(std::to_string(n) + " snapshots written, " + std::to_string(off_) +
                   " of them from the nearest records at another time");
  }

 private:
  static constexpr int kMaxLines = 1000;
  int off_ = 0;
};

// <FILEPR>_geoMorison: the two counts, a line per section (beam element, section count,
// section index, section length) and a line per node (node number).
[[nodiscard]] int read_section_table() {
  SnapshotModule& m = snapshot_module;
  fio::OpenSpec spec;
  spec.file = trimmed(results::solver_setup.FILEPR) + "_geoMorison";
  spec.status = "OLD";
  spec.action = "READ";
  if (fio::OPEN(SLENDER_GEOMETRY_UNIT, spec) != 0)
    return failure(ST_NO_GEOMETRY, "       " + fio::last_iomsg() + " (the slender-element geometry <FILEPR>_geoMorison"
                                       " of the solver run " + m.input_file + ", which has MOR_TOPSEL set)");
  auto unreadable = [&] { return failure(ST_NO_GEOMETRY, "       " + fio::last_iomsg()); };
  SectionTable& t = m.sections;
  {
    fio::Reader r(SLENDER_GEOMETRY_UNIT, "*");
    r >> t.nsec >> t.nnode;
    if (r.finish() != 0) return unreadable();
  }
  try {
    const int ns = std::max(t.nsec, 0), nn = std::max(t.nnode, 0);
    t.element = FArray<int, 1>({1, ns});
    t.count = FArray<int, 1>({1, ns});
    t.index = FArray<int, 1>({1, ns});
    t.length = FArray<float, 1>({1, ns});
    t.node = FArray<int, 1>({1, nn});
  } catch (const std::bad_alloc&) {
    return ST_NO_MEMORY;
  }
  for (int k = 1; k <= t.nsec; ++k) {
    fio::Reader r(SLENDER_GEOMETRY_UNIT, "*");
    r >> t.element(k) >> t.count(k) >> t.index(k) >> t.length(k);
    if (r.finish() != 0) return unreadable();
  }
  for (int k = 1; k <= t.nnode; ++k) {
    fio::Reader r(SLENDER_GEOMETRY_UNIT, "*");
    r >> t.node(k);
    if (r.finish() != 0) return unreadable();
  }
  (void)fio::CLOSE(SLENDER_GEOMETRY_UNIT);
  return 0;
}

[[nodiscard]] int run_driver(const PickArgs& a) {
  SnapshotModule& m = snapshot_module;
  FArray<float, 1>& time = *a.time;
  // a run without instants would leave a result file without snapshots
  if (a.n <= 0) return ST_NO_INSTANT;

  int ios = 0, status = 0;
  services::OPEN_FILE(LOG_UNIT, "", trimmed(*a.file), ".log_inp", "NEW", "FORMATTED", ios);
  if (ios != 0) return failure(ST_NO_LOG, "       " + fio::last_iomsg());
  results::solver_setup = {};
  results::solver_setup.input_file = m.input_file;
  results::READ_SOLVER_SETUP(status);
  if (status < 0) {
    const results::SolverSetup& st = results::solver_setup;
    const std::string item = status == results::SETUP_NO_TVG           ? " (FILE_TVG of " + m.input_file + ")"
                             : status == results::SETUP_NO_PARTICULARS ? " (SHIPPAR of " + m.input_file + ")"
                                                                       : std::string();
    if (status == results::SETUP_NO_INPUT || status == results::SETUP_NO_TVG ||
        status == results::SETUP_NO_PARTICULARS) {
      const std::string file = status == results::SETUP_NO_INPUT ? m.input_file
                               : status == results::SETUP_NO_TVG ? trimmed(st.FILE_TVG)
                                                                 : trimmed(st.SHIPPAR);
      std::error_code ec;
      return failure(status, "       " + (fs::exists(file, ec) ? fio::last_iomsg() : file + ": No such file") + item);
    }
    return status;
  }
  (void)fio::CLOSE(LOG_UNIT);

  const results::SolverSetup& st = results::solver_setup;
  m.has_motion = given(st.FILEMOT);
  m.has_point_forces = given(st.FILEPF);
  m.has_aux = given(st.AUX_FORCE_FILE);
  m.slender = st.MOR_TOPSEL != 0;
  m.np = st.NFORCE_POINTS;

  // The reference records of the head pair numbers with times: the instants are put in order
  // before the head is written (a grid and a list of 10000 or more keep their order).
  if (a.NSTEP == 0 && a.n < LIST_LIMIT) sort_instants(time, a.n);

  OutputFiles::watch(services::FILE_NAME(a.prefix, results::snapshot_layout::RESULT_NAME,
                                        results::snapshot_layout::RESULT_EXTENSION));
  OPEN_SNAPSHOT_FILE(a.prefix, st.TVG_TITLE, time, status);
  if (status < 0) return status;

  if (m.slender) {
    if ((status = read_section_table()) != 0) return status;
    m.section_name = services::FILE_NAME(a.prefix, results::snapshot_layout::SECTION_LOAD_NAME, "");
    fio::OpenSpec spec;
    spec.file = partial(m.section_name);
    spec.status = "REPLACE";
    OutputFiles::watch(m.section_name);
    if (fio::OPEN(SECTION_LOAD_UNIT, spec) != 0)
      return failure(ST_WRITE, "       " + m.section_name + " cannot be written: " + fio::last_iomsg());
  }

  OPEN_TIME_SERIES(status);
  if (status < 0) return status;
  if (m.start_time > time(1))
    return failure(ST_EARLY_INSTANT, "       The first instant " + number_text(time(1)) +
                                         " lies before the common start time " + number_text(m.start_time) +
                                         " of the series");

  InstantReport report;
  for (int i = 1; i <= a.n; ++i) {
    NEAREST_TIME_RECORD(time(i), i, status);
    if (status < 0) return status;
    if ((status = finite_snapshot(time(i), i)) != 0) return status;
    report.add(i, time(i));
    PUT_SNAPSHOT_RECORDS(i, status);
    if (status < 0) return status;
    PUT_SECTION_LOADS(i);
  }
  PUT_END_RECORD(status);
  if (status != 0) return status;
  // the last buffers of the two files: a full disk may show only here
  for (const auto& [unit, name] : {std::pair{RESULT_UNIT, m.result_name}, std::pair{SECTION_LOAD_UNIT, m.section_name}})
    if (fio::unit_is_open(unit) && fio::CLOSE(unit) != 0)
      return failure(ST_WRITE, "       " + name + " cannot be written (under its working name " + partial(name) +
                                   "): " + fio::last_iomsg());
  report.finish(a.n);
  return 0;
}

}  // namespace

int failure(int status, std::string detail) {
  std::string& kept = snapshot_module.failure_detail;
  if (kept.empty()) kept = std::move(detail);
  return status;
}

void sort_instants(FArray<float, 1>& time, int n) {
  for (int i = 1; i <= n - 1; ++i)
    for (int j = i + 1; j <= n; ++j)
      if (time(i) > time(j)) std::swap(time(i), time(j));
}

void PICK_SNAPSHOTS(const PickArgs& a, int& status) {
  SnapshotModule& m = snapshot_module;
  m = {};
  m.n = a.n;
  m.SC_LEN = a.SC_LEN;
  m.SC_MAS = a.SC_MAS;
  // the solver's input file keeps its name; FILE loses its extension
  std::string& file = *a.file;
  m.input_file = trimmed(file);
  const std::size_t len = m.input_file.size();
  file.replace(len >= 4 ? len - 4 : 0, len >= 4 ? 4 : len, len >= 4 ? 4 : len, ' ');

  OutputFiles outputs;
  status = run_driver(a);
  // every unit of the driver is closed, keeping its file
  for (int u = 7; u <= 200; ++u)
    if (fio::unit_is_open(u)) (void)fio::CLOSE(u);
  if (status == 0) status = outputs.commit();
  m.pressure = m.motion = m.velocity = m.acceleration = m.point_force = m.slender_force = m.aux_force = {};
}

}  // namespace kelvo::snapshots
