// Access to the solver's text time series: opening, the common start time, alignment and the
// nearest record of an instant. No value is interpolated; every series is read forward once
// (apart from one rewind of the pressure file at the start).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <new>
#include <span>
#include <string>

#include "platform/fio.hpp"
#include "results/solver_setup.hpp"
#include "services/text.hpp"
#include "snapshots/list_read.hpp"
#include "snapshots/snapshots.hpp"

namespace kelvo::snapshots {

namespace {

// Opens the text series and steps them forward together. OPEN_TIME_SERIES opens and sizes each
// series, reads its first record, takes the latest first time as the start and aligns the series
// to it; NEAREST_TIME_RECORD then moves them to each requested instant, and finite_snapshot checks
// the records chosen. Every series has two copies of a record: buffer takes what was read last,
// selected keeps the choice for the snapshot. All reads also write the shared current_time, so the
// order of calls matters. The half step h comes from the pressure file and must be known before
// anything is aligned.
enum class Kind { Pressure, Motion, PointForce, Slender, Aux };

std::string trimmed(std::string_view s) { return std::string(services::trimmed(s)); }

[[nodiscard]] bool open_old(int unit, const std::string& name) {
  fio::OpenSpec spec;
  spec.file = name;
  spec.status = "OLD";
  spec.action = "READ";
  spec.form = "FORMATTED";
  // The name is tested first, so an empty one fails without an OPEN; open_failed then reports "no
  // file name" rather than a runtime message that belongs to some earlier statement.
  return !name.empty() && fio::OPEN(unit, spec) == 0;
}

// The solver's input file, as the failure lines name it.
std::string solver_input() { return snapshot_module.input_file; }

// A series that cannot be opened: its name, the solver item that gives it, the cause.
[[nodiscard]] int open_failed(int status, const std::string& name, std::string_view item) {
  const std::string cause = name.empty() ? "no file name" : fio::last_iomsg();
  return failure(status, "       " + cause + " (" + std::string(item) + " of " + solver_input() + ")");
}
// A record that cannot be read: the runtime's text names the file and the line.
[[nodiscard]] int read_failed(int status) { return failure(status, "       " + fio::last_iomsg()); }

// Stops quietly at the first line it cannot read; the failure is left to the read that follows,
// which has a status to report it with.
void skip_lines(int unit, int count) {
  std::string text;
  for (int k = 0; k < count; ++k)
    if (fio::read_line(unit, text) != 0) return;
}

// One record (time and values) of a series of one statement into its buffer.
[[nodiscard]] int read_simple(int unit, Series& s) {
  SnapshotModule& m = snapshot_module;
  float t = 0.0f;
  ListRead r(unit);
  // The length of the buffer decides how many values are taken, so size_series must have run
  // before the first read.
  r >> t >> std::span<float>(s.buffer);
  if (const int ios = r.finish(); ios != 0) return ios;
  // Both times change only after a complete read. On a failure last_time still names the last good
  // record, though the buffer may already be partly overwritten.
  s.last_time = m.current_time = t;
  return 0;
}

[[nodiscard]] int read_point_forces(Series& s) {
  SnapshotModule& m = snapshot_module;
  // With IFORM other than 0 a record is one statement holding the time and all 3 np components;
  // with 0 it is np separate lines.
  if (results::solver_setup.IFORM != 0) return read_simple(POINT_FORCE_UNIT, s);
  // a line a point: the time, three values not used, the three force components
  for (int j = 0; j < m.np; ++j) {
    float t = 0.0f, unused[3] = {};
    ListRead r(POINT_FORCE_UNIT);
    // Point j fills entries 3j to 3j + 2, so the third point (j = 2) lands in 6, 7 and 8. This is
    // the same layout that the one-statement form leaves in the buffer.
    r >> t >> std::span<float>(unused) >> std::span<float>(s.buffer.data() + 3 * j, 3);
    if (const int ios = r.finish(); ios != 0) return ios;
    s.last_time = m.current_time = t;
  }
  return 0;
}

// The time line, a line of 7 values per section and a line of 6 values per node.
[[nodiscard]] int read_slender(Series& s) {
  SnapshotModule& m = snapshot_module;
  float t = 0.0f;
  {
    ListRead r(SLENDER_FORCE_UNIT);
    r >> t;
    if (const int ios = r.finish(); ios != 0) return ios;
  }
  s.last_time = m.current_time = t;
  const int nsec = m.sections.nsec, nnode = m.sections.nnode;
  // Sections come first in the buffer, then nodes. With nsec = 2 and nnode = 3 the buffer has 14 +
  // 18 = 32 values; k = 3 is the second node and starts at 14 + 6 = 20. finite_snapshot decodes
  // its index by the same layout, so both must change together.
  for (int k = 0; k < nsec + nnode; ++k) {
    ListRead r(SLENDER_FORCE_UNIT);
    if (k < nsec)
      r >> std::span<float>(s.buffer.data() + 7 * k, 7);
    else
      r >> std::span<float>(s.buffer.data() + 7 * nsec + 6 * (k - nsec), 6);
    if (const int ios = r.finish(); ios != 0) return ios;
  }
  return 0;
}

// The next record of a series (the motions: one record of each of the three files).
[[nodiscard]] int read_record(Kind k) {
  SnapshotModule& m = snapshot_module;
  switch (k) {
    case Kind::Pressure:
      return read_simple(PRESSURE_UNIT, m.pressure);
    case Kind::Motion:
      // The three files advance by one record each to stay in step. Acceleration is read last, so
      // current_time ends up with the time from that file.
      if (int ios = read_simple(MOTION_UNIT, m.motion); ios != 0) return ios;
      if (int ios = read_simple(VELOCITY_UNIT, m.velocity); ios != 0) return ios;
      return read_simple(ACCELERATION_UNIT, m.acceleration);
    case Kind::PointForce:
      return read_point_forces(m.point_force);
    case Kind::Slender:
      return read_slender(m.slender_force);
    case Kind::Aux:
      return read_simple(AUX_FORCE_UNIT, m.aux_force);
  }
  return 0;
}

// For the motions this gives only the motion series, whose time stands for all three; code that
// needs velocity and acceleration too must name them itself, as select_buffer does.
Series& series_of(Kind k) {
  SnapshotModule& m = snapshot_module;
  switch (k) {
    case Kind::Pressure: return m.pressure;
    case Kind::Motion: return m.motion;
    case Kind::PointForce: return m.point_force;
    case Kind::Slender: return m.slender_force;
    case Kind::Aux: return m.aux_force;
  }
  return m.pressure;
}

// Copies rather than swaps: the buffer must stay intact, because the next call of
// NEAREST_TIME_RECORD begins by selecting it again.
void select_buffer(Kind k) {
  SnapshotModule& m = snapshot_module;
  if (k == Kind::Motion) {
    for (Series* s : {&m.motion, &m.velocity, &m.acceleration}) {
      s->selected = s->buffer;
      s->selected_time = s->last_time;
    }
    return;
  }
  Series& s = series_of(k);
  s.selected = s.buffer;
  s.selected_time = s.last_time;
}

// The file of a series (the motions: the motion file).
std::string file_of(Kind k) {
  const results::SolverSetup& st = results::solver_setup;
  switch (k) {
    case Kind::Pressure: return trimmed(st.FILEPR);
    case Kind::Motion: return trimmed(st.FILEMOT);
    case Kind::PointForce: return trimmed(st.FILEPF);
    case Kind::Slender: return trimmed(st.FILEPR) + "Morison";
    case Kind::Aux: return trimmed(st.AUX_FORCE_FILE);
  }
  return {};
}

// Seven significant digits, in fixed or exponent form as the size demands; NaN and infinity also
// print as text, which the message of finite_snapshot relies on.
std::string number_text(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.7g", static_cast<double>(v));
  return text;
}

// A series counts as present once sized, even with 0 values. Both copies get the same length, so
// selected can be scanned before any record has been chosen.
void size_series(Series& s, std::size_t values) {
  s.present = true;
  s.buffer.assign(values, 0.0f);
  s.selected.assign(values, 0.0f);
}

// The motion file and its "_vel" and "_acc" siblings: open, skip 3 lines, first record.
[[nodiscard]] int open_motions() {
  SnapshotModule& m = snapshot_module;
  const std::string base = trimmed(results::solver_setup.FILEMOT);
  const struct {
    int unit;
    const char* suffix;
    Series* s;
    int no_file, no_read;
  } files[] = {{MOTION_UNIT, "", &m.motion, ST_NO_MOTION, ST_READ_MOTION},
               {VELOCITY_UNIT, "_vel", &m.velocity, ST_NO_VELOCITY, ST_READ_VELOCITY},
               {ACCELERATION_UNIT, "_acc", &m.acceleration, ST_NO_ACCELERATION, ST_READ_ACCELERATION}};
  // The plain motion file comes first, so an empty FILEMOT is caught there and never reaches the
  // suffixed names.
  for (const auto& f : files) {
    if (!open_old(f.unit, base + f.suffix)) return open_failed(f.no_file, base + f.suffix, "FILEMOT");
    skip_lines(f.unit, 3);
    size_series(*f.s, 6);
    if (read_simple(f.unit, *f.s) != 0) return read_failed(f.no_read);
  }
  return 0;
}

[[nodiscard]] int open_pressures() {
  SnapshotModule& m = snapshot_module;
  const std::string name = trimmed(results::solver_setup.FILEPR);
  if (!open_old(PRESSURE_UNIT, name)) return open_failed(ST_NO_PRESSURE, name, "FILEPR");
  // Reads the fixed-column header: 17 characters of text, 6 columns for the panel count, 7 for the
  // steps. It is called again after the rewind to move past that line.
  auto header = [&] {
    std::string text;
    int count = 0, steps = 0;
    fio::Reader r(PRESSURE_UNIT, "(A17,I6,I7)");
    r >> fio::chars(text, 17) >> count >> steps;
    (void)r.finish();
    return count;
  };
  // The count must match before sizing, since the records are read by m.npan values and another
  // count would shift every later read.
  if (const int count = header(); count != m.npan)
    return failure(ST_PANEL_COUNT, "       " + name + " holds " + std::to_string(count) + " panels, its geometry file " +
                                       name + "_geo " + std::to_string(m.npan));
  size_series(m.pressure, static_cast<std::size_t>(m.npan));
  if (read_simple(PRESSURE_UNIT, m.pressure) != 0) return read_failed(ST_READ_PRESSURE);
  const float t1 = m.pressure.last_time;
  if (read_simple(PRESSURE_UNIT, m.pressure) != 0) return read_failed(ST_READ_PRESSURE);
  // Half the distance between the first two records: times 0.0 and 0.5 give h = 0.25. This one
  // value is the tolerance for all series, whatever their own step.
  m.h = 0.5f * (m.pressure.last_time - t1);
  // Two records were consumed to measure the step. Series are otherwise read only forward, so the
  // file goes back to its first record; otherwise the second time would enter the common start
  // time.
  if (fio::REWIND(PRESSURE_UNIT) != 0) return read_failed(ST_READ_PRESSURE);
  (void)header();
  if (read_simple(PRESSURE_UNIT, m.pressure) != 0) return read_failed(ST_READ_PRESSURE);
  return 0;
}

[[nodiscard]] int open_slender() {
  SnapshotModule& m = snapshot_module;
  const std::string name = trimmed(results::solver_setup.FILEPR) + "Morison";
  if (!open_old(SLENDER_FORCE_UNIT, name)) return open_failed(ST_NO_SLENDER, name, "FILEPR");
  std::string text;
  int nsec = 0, nnode = 0, steps = 0;
  {
    fio::Reader r(SLENDER_FORCE_UNIT, "(A54,2I6,I7)");
    r >> fio::chars(text, 54) >> nsec >> nnode >> steps;
    (void)r.finish();
  }
  // Both counts must agree with the geometry, because read_slender takes its line lengths and
  // offsets from m.sections and not from this header.
  if (nsec != m.sections.nsec || nnode != m.sections.nnode)
    return failure(ST_SLENDER_COUNT, "       " + name + " holds " + std::to_string(nsec) + " sections and " +
                                         std::to_string(nnode) + " nodes, its geometry file " +
                                         trimmed(results::solver_setup.FILEPR) + "_geoMorison " +
                                         std::to_string(m.sections.nsec) + " and " + std::to_string(m.sections.nnode));
  size_series(m.slender_force, 7 * static_cast<std::size_t>(nsec) + 6 * static_cast<std::size_t>(nnode));
  if (read_slender(m.slender_force) != 0) return read_failed(ST_SLENDER_READ);
  return 0;
}

[[nodiscard]] int open_aux() {
  SnapshotModule& m = snapshot_module;
  const std::string name = trimmed(results::solver_setup.AUX_FORCE_FILE);
  if (!open_old(AUX_FORCE_UNIT, name)) return open_failed(ST_NO_AUX, name, "FILEFRC");
  skip_lines(AUX_FORCE_UNIT, 3);
  {
    ListRead r(AUX_FORCE_UNIT);
    r >> m.na;
    (void)r.finish();
  }
  // Checked before the casts to size_t below, where -1 would turn into a huge length. Zero is
  // accepted and gives empty arrays.
  if (m.na < 0) return failure(ST_READ_AUX, "       " + name + ": the number of auxiliary forces is negative");
  try {
    m.aux_position = FArray<float, 2>({1, 3}, {1, m.na});
    m.aux_node = FArray<int, 1>({1, m.na});
    size_series(m.aux_force, 6 * static_cast<std::size_t>(m.na));
  } catch (const std::bad_alloc&) {
    // Only the status is returned here, without a failure line.
    return ST_NO_MEMORY;
  }
  {
    ListRead r(AUX_FORCE_UNIT);
    r >> std::span<float>(m.aux_position.data(), m.aux_position.size());
    if (r.finish() != 0) return read_failed(ST_READ_AUX);
  }
  {
    ListRead r(AUX_FORCE_UNIT);
    for (int j = 1; j <= m.na; ++j) r >> m.aux_node(j);
    if (r.finish() != 0) return read_failed(ST_READ_AUX);
  }
  if (read_simple(AUX_FORCE_UNIT, m.aux_force) != 0) return read_failed(ST_READ_AUX);
  return 0;
}

[[nodiscard]] int open_point_forces() {
  SnapshotModule& m = snapshot_module;
  const std::string name = trimmed(results::solver_setup.FILEPF);
  if (!open_old(POINT_FORCE_UNIT, name)) return open_failed(ST_NO_POINT_FORCE, name, "FILEPF");
  // The number of heading lines depends on the form of the file: one with IFORM other than 0,
  // three otherwise.
  skip_lines(POINT_FORCE_UNIT, results::solver_setup.IFORM != 0 ? 1 : 3);
  size_series(m.point_force, 3 * static_cast<std::size_t>(m.np));
  if (read_point_forces(m.point_force) != 0) return read_failed(ST_READ_POINT_FORCE);
  return 0;
}

// Reads the series forward until its last record lies within h of the common start time.
[[nodiscard]] int align(Kind k) {
  SnapshotModule& m = snapshot_module;
  // The reference sees each new last_time, since read_record updates the same series in the
  // module.
  const Series& s = series_of(k);
  // With a start time of 1.0, h = 0.25 and records at 0, 0.4 and 0.8, reading stops at 0.8, which
  // is 0.2 away. The negated comparison makes a NaN time count as not aligned.
  for (int pass = 0; pass < MAX_PASSES && !(std::fabs(s.last_time - m.start_time) < m.h); ++pass)
    if (read_record(k) != 0) {
      return failure(ST_MISALIGNED, "       " + fio::last_iomsg() + ": " + file_of(k) +
                                        " has no record within half a step of the common start time " +
                                        number_text(m.start_time));
    }
  return 0;
}

}  // namespace

void OPEN_TIME_SERIES(int& status) {
  SnapshotModule& m = snapshot_module;
  status = 0;
  if (m.has_motion && (status = open_motions()) != 0) return;
  if ((status = open_pressures()) != 0) return;
  if (m.slender && (status = open_slender()) != 0) return;
  if (m.slender && m.has_aux && (status = open_aux()) != 0) return;
  if (m.has_point_forces && (status = open_point_forces()) != 0) return;

  // The common start time: the latest first time (a series not present counts with 0); the
  // slender-element series takes no part and is not aligned.
  auto first = [](const Series& series) { return series.present ? series.last_time : 0.0f; };
  // If the pressures begin at 0.5 and the motions at 0, the start is 0.5 and the motions are read
  // forward to it; an earlier start would ask for pressures that do not exist.
  m.start_time = std::max({first(m.motion), first(m.pressure), first(m.point_force), first(m.aux_force)});

  if (m.has_motion && (status = align(Kind::Motion)) != 0) return;
  if ((status = align(Kind::Pressure)) != 0) return;
  if (m.has_point_forces && (status = align(Kind::PointForce)) != 0) return;
  // Tests present and not has_aux, because the auxiliary file is opened only when slender elements
  // are on as well.
  if (m.aux_force.present && (status = align(Kind::Aux)) != 0) return;
  // The reads above leave current_time at the time of whichever file came last; the first call of
  // NEAREST_TIME_RECORD measures its distance from this value.
  m.current_time = m.start_time;
}

void NEAREST_TIME_RECORD(float u, int i, int& status) {
  SnapshotModule& m = snapshot_module;
  status = 0;
  // Taken once before the loop, because reading one series overwrites current_time and the next
  // series would otherwise start from a different distance.
  const float P = m.current_time;
  const int irestyp = results::solver_setup.IRESTYP;
  const struct {
    Kind kind;
    bool present;
    // With IRESTYP = 3 the pressures are read for the first snapshot only; later snapshots keep
    // that selection.
    int at_end;
  } order[] = {{Kind::Pressure, irestyp != 3 || i == 1, ST_END_PRESSURE},
               {Kind::Motion, m.has_motion, ST_END_MOTION},
               {Kind::PointForce, m.has_point_forces, ST_END_POINT_FORCE},
               {Kind::Slender, m.slender, ST_END_SLENDER},
               {Kind::Aux, m.aux_force.present, ST_END_AUX}};
  for (const auto& o : order) {
    if (!o.present) continue;
    float d = std::fabs(u - P), t = 0.0f;
    bool read = false;
    for (int count = 1;;) {
      // Secures the record in hand before the next read overwrites the buffer, so the earlier of
      // the two candidates is still available.
      select_buffer(o.kind);
      // The record in hand is already at the instant: nothing is read and the file stays where it
      // is.
      if (d < 1e-6f) break;
      if (read_record(o.kind) != 0) {
        status = failure(o.at_end, "       " + fio::last_iomsg() + ": the instant " + number_text(u) +
                                       " of snapshot " + std::to_string(i) + " lies after the last record of " +
                                       file_of(o.kind) + ", at " + number_text(series_of(o.kind).last_time));
        return;
      }
      read = true;
      t = m.current_time;
      // Stops at the first record not earlier than u - h. With h = 0.25 and records at 0 and 0.5,
      // u = 0.3 stops at 0.5 and takes it (0.2 against 0.3), while u = 0.2 also stops at 0.5 but
      // keeps 0 (0.2 against 0.3).
      if (t - u > m.h || std::fabs(t - u) <= m.h) break;
      if (++count > MAX_PASSES) break;
      // The record just read becomes the earlier candidate of the next pass, so d must follow it.
      d = std::fabs(u - t);
    }
    // the record just read when it lies nearer; on a tie the earlier record stays
    if (read && d > std::fabs(t - u)) select_buffer(o.kind);
  }
}

// Stops at the first NaN or infinity in the selected records and returns its failure status, or 0
// when all values are finite. It must run after NEAREST_TIME_RECORD, which fills those records.
int finite_snapshot(float u, int i) {
  const SnapshotModule& m = snapshot_module;
  const int irestyp = results::solver_setup.IRESTYP;
  // what each value of a record of a series is, for the failure line
  auto pressure = [](std::size_t k) { return "the pressure of panel " + std::to_string(k + 1); };
  auto motion = [](std::size_t k) { return "value " + std::to_string(k + 1) + " of the six"; };
  // Turns the zero-based index into numbers counted from 1: k = 7 is component 2 of point force 3.
  auto force = [](std::size_t k) { return "component " + std::to_string(k % 3 + 1) + " of point force " + std::to_string(k / 3 + 1); };
  // Undoes the layout of read_slender. With nsec = 2, k = 13 is value 7 of section 2 and k = 20 is
  // value 1 of node 2.
  auto slender = [&m](std::size_t k) {
    const std::size_t per_sections = 7 * static_cast<std::size_t>(m.sections.nsec);
    if (k < per_sections) return "value " + std::to_string(k % 7 + 1) + " of section " + std::to_string(k / 7 + 1);
    return "value " + std::to_string((k - per_sections) % 6 + 1) + " of node " + std::to_string((k - per_sections) / 6 + 1);
  };
  auto aux = [](std::size_t k) { return "value " + std::to_string(k % 6 + 1) + " of auxiliary force " + std::to_string(k / 6 + 1); };
  const struct {
    bool present;
    const Series* series;
    std::string file;
    // The lambdas have different types, and one captures m, so std::function is what lets them
    // share a table column.
    std::function<std::string(std::size_t)> what;
  } checks[] = {{irestyp != 3 || i == 1, &m.pressure, file_of(Kind::Pressure), pressure},
                {m.has_motion, &m.motion, file_of(Kind::Motion), motion},
                {m.has_motion, &m.velocity, file_of(Kind::Motion) + "_vel", motion},
                {m.has_motion, &m.acceleration, file_of(Kind::Motion) + "_acc", motion},
                {m.has_point_forces, &m.point_force, file_of(Kind::PointForce), force},
                {m.slender, &m.slender_force, file_of(Kind::Slender), slender},
                {m.aux_force.present, &m.aux_force, file_of(Kind::Aux), aux}};
  for (const auto& c : checks) {
    if (!c.present) continue;
    // Looks at selected and not at buffer, which may already hold a later record that this
    // snapshot does not use.
    const std::vector<float>& v = c.series->selected;
    for (std::size_t k = 0; k < v.size(); ++k)
      if (!std::isfinite(v[k]))
        return failure(ST_NOT_FINITE, "       Snapshot " + std::to_string(i) + " at " + number_text(u) + ": " +
                                          c.what(k) + " in the record at " + number_text(c.series->selected_time) +
                                          " of " + c.file + " is " + number_text(v[k]));
  }
  return 0;
}

}  // namespace kelvo::snapshots
