// Writing and reading the restart file.
#include "solver/restart_file.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>

#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "services/files.hpp"
#include "services/signals.hpp"
#include "solver/solve_main.hpp"
#include "solver/solve_steps.hpp"

namespace kelvo::solver {

namespace {

// One record of the file: its name for messages, the bytes it holds in this run, how to fill
// it for writing and how to take it back after reading.
struct Record {
  std::string name;
  // Must equal exactly what pack appends and unpack consumes, because READ_RESTART accepts a
  // record by comparing this number with the length found in the file.
  std::size_t bytes = 0;
  // Both functions hold pointers into the run's arrays, so a Record is usable only as long as
  // these arrays exist and are not reallocated.
  std::function<void(std::vector<unsigned char>&)> pack;
  std::function<void(const std::vector<unsigned char>&)> unpack;
};

template <class T>
void put(std::vector<unsigned char>& buf, T v) {
  // The bytes go out as they lie in memory, so T must be trivially copyable and the file carries
  // the byte order of the machine that wrote it.
  const auto* p = reinterpret_cast<const unsigned char*>(&v);
  buf.insert(buf.end(), p, p + sizeof v);
}
template <class T>
T get(const std::vector<unsigned char>& buf, std::size_t& at) {
  T v;
  // Copying avoids a misaligned read from the byte buffer. There is no bounds check: the caller
  // must have made sure that the buffer has the record's full length.
  std::memcpy(&v, buf.data() + at, sizeof v);
  at += sizeof v;
  return v;
}

// A history with levels in the first index: every level but the newest, column by column; on
// reading the newest level takes the last stored one.
Record history(std::string name, FArray<float, 2>* a, int columns) {
  // The bounds are taken from the array, which must therefore be allocated before the record is
  // made. With levels 1 to 5 and 6 columns, 4 * 6 values of 4 bytes give 96 bytes.
  const long lo = a->lbound(1), hi = a->ubound(1);
  Record r{std::move(name), static_cast<std::size_t>((hi - lo) * columns) * 4, {}, {}};
  r.pack = [a, lo, hi, columns](std::vector<unsigned char>& buf) {
    for (int c = 1; c <= columns; ++c)
      for (long l = lo; l < hi; ++l) put(buf, (*a)(l, c));
  };
  r.unpack = [a, lo, hi, columns](const std::vector<unsigned char>& buf) {
    std::size_t at = 0;
    for (int c = 1; c <= columns; ++c) {
      // The level index runs fastest, as in pack; changing the loop order in one of the two would
      // mix levels and columns without any change of length to reveal it.
      for (long l = lo; l < hi; ++l) (*a)(l, c) = get<float>(buf, at);
      (*a)(hi, c) = (*a)(hi - 1, c);
    }
  };
  return r;
}

// The one-column counterpart of history with fixed bounds: levels 1 to 4 are stored in 16 bytes,
// and level 5 is filled from level 4 on reading.
Record track(std::string name, FArray<float, 1>* a) {
  Record r{std::move(name), 16, {}, {}};
  r.pack = [a](std::vector<unsigned char>& buf) {
    for (int l = 1; l <= 4; ++l) put(buf, (*a)(l));
  };
  r.unpack = [a](const std::vector<unsigned char>& buf) {
    std::size_t at = 0;
    for (int l = 1; l <= 4; ++l) (*a)(l) = get<float>(buf, at);
    (*a)(5) = (*a)(4);
  };
  return r;
}

Record plain(std::string name, float* p, std::size_t n) {
  // The raw pointer is captured instead of its container, so the container must not be resized
  // between making the record and using it.
  Record r{std::move(name), n * 4, {}, {}};
  r.pack = [p, n](std::vector<unsigned char>& buf) {
    for (std::size_t i = 0; i < n; ++i) put(buf, p[i]);
  };
  r.unpack = [p, n](const std::vector<unsigned char>& buf) { std::memcpy(p, buf.data(), n * 4); };
  return r;
}

void add_problem(std::vector<Record>& recs, const ProblemHistories& p, int ntot, const std::string& tag) {
  // These seven records per problem are the gap that record_number skips when the antisymmetric
  // problem is absent; a record added here must change that count as well.
  recs.push_back(history("potential" + tag, p.phi, ntot));
  recs.push_back(history("potential coefficients" + tag, p.phi_coef, ntot));
  recs.push_back(history("normal velocity" + tag, p.phin, ntot));
  recs.push_back(history("normal velocity coefficients" + tag, p.phin_coef, ntot));
  recs.push_back(history("free-surface elevation" + tag, p.zeta, ntot));
  recs.push_back(history("free-surface elevation coefficients" + tag, p.zeta_coef, ntot));
  recs.push_back(history("free-surface condition term" + tag, p.dyn_term, ntot));
}

// Records 2 to 30 as they apply to the state.
std::vector<Record> records_of(const RestartState& s) {
  // The order of the insertions is the order in the file. Writer and reader both go through this
  // list, so they agree by construction, but moving an entry makes existing files unreadable or,
  // where lengths match, silently swaps their contents.
  std::vector<Record> recs;
  add_problem(recs, s.sym, s.ntot, "");
  if (s.isym == 1) add_problem(recs, s.asym, s.ntot, " (antisymmetric)");
  MotionHistories& h = *s.motion;
  const std::pair<const char*, FArray<float, 2>*> motion[] = {{"sdis", &h.sdis},       {"svel", &h.svel},
                                                              {"sdisint", &h.sdisint}, {"sforce", &h.sforce},
                                                              {"sdisdot", &h.sdisdot}, {"sacc", &h.sacc},
                                                              {"sdisddot", &h.sdisddot}};
  for (const auto& [n, a] : motion) recs.push_back(history(n, a, s.nmot));
  recs.push_back(track("x0tvg", &h.x0tvg));
  recs.push_back(track("y0tvg", &h.y0tvg));
  recs.push_back(track("surge_integral", &h.surge_integral));
  recs.push_back(plain("spring stiffness", s.spring_stiffness->data(), 12));
  recs.push_back(plain("spring damping", s.spring_damping->data(), 12));
  recs.push_back(plain("total pressure", s.total_pressure->data(), static_cast<std::size_t>(s.n_points)));
  if (s.IRUD >= 1) {
    AutopilotState* ap = s.autopilot;
    // The sizes are set here for writing and reading alike, because the functions below loop over
    // the vectors themselves and would otherwise disagree with the byte counts computed from IRUD
    // and N_window.
    ap->rudder_angle.resize(static_cast<std::size_t>(s.IRUD));
    for (auto& w : ap->window) w.resize(static_cast<std::size_t>(s.N_window));
    // The sample count comes first, then one angle per rudder: two rudders take 4 + 8 = 12 bytes.
    Record r{"auto-pilot rudder angles", 4 + 4 * static_cast<std::size_t>(s.IRUD), {}, {}};
    r.pack = [ap](std::vector<unsigned char>& buf) {
      put(buf, ap->samples);
      for (float v : ap->rudder_angle) put(buf, v);
    };
    r.unpack = [ap](const std::vector<unsigned char>& buf) {
      std::size_t at = 0;
      ap->samples = get<int>(buf, at);
      for (float& v : ap->rudder_angle) v = get<float>(buf, at);
    };
    recs.push_back(std::move(r));
    Record w{"auto-pilot sample window", 16 * static_cast<std::size_t>(s.N_window), {}, {}};
    w.pack = [ap](std::vector<unsigned char>& buf) {
      for (const auto& a : ap->window)
        for (float v : a) put(buf, v);
    };
    w.unpack = [ap](const std::vector<unsigned char>& buf) {
      std::size_t at = 0;
      for (auto& a : ap->window)
        for (float& v : a) v = get<float>(buf, at);
    };
    recs.push_back(std::move(w));
  }
  return recs;
}

// Record 32: the memory-flow step count, the seven sums and levels 1 to 4 of the velocity history.
Record memflow_record(const RestartState& s) {
  // The copy captured by the functions holds pointers, so unpack still writes into the run's own
  // arrays.
  const MemflowSums& m = s.memflow;
  const std::size_t n = static_cast<std::size_t>(s.ntot);
  // Per panel there are six single sums, three components of memvel and 3 * 4 values of the
  // velocity history, 21 floats in all. With 100 panels the record has 4 + 21 * 100 * 4 = 8404
  // bytes.
  Record r{"constant memory flow sums", 4 + (9 + 12) * n * 4, {}, {}};
  r.pack = [m, n](std::vector<unsigned char>& buf) {
    put(buf, *m.nmemflow);
    for (const FArray<float, 1>* a : {m.memphi, m.memvn, m.memcoef, m.memcoefn, m.memrec5, m.memrec6})
      for (std::size_t j = 0; j < n; ++j) put(buf, a->data()[j]);
    for (std::size_t j = 0; j < 3 * n; ++j) put(buf, m.memvel->data()[j]);
    for (int j = 1; j <= static_cast<int>(n); ++j)
      for (int k = 1; k <= 3; ++k)
        for (int l = 1; l <= 4; ++l) put(buf, (*m.surf_vel)(l, k, j));
  };
  // Mirrors pack value by value. Unlike the histories above, no further level of the velocity
  // history is filled from level 4 here.
  r.unpack = [m, n](const std::vector<unsigned char>& buf) {
    std::size_t at = 0;
    *m.nmemflow = get<int>(buf, at);
    for (FArray<float, 1>* a : {m.memphi, m.memvn, m.memcoef, m.memcoefn, m.memrec5, m.memrec6})
      for (std::size_t j = 0; j < n; ++j) a->data()[j] = get<float>(buf, at);
    for (std::size_t j = 0; j < 3 * n; ++j) m.memvel->data()[j] = get<float>(buf, at);
    for (int j = 1; j <= static_cast<int>(n); ++j)
      for (int k = 1; k <= 3; ++k)
        for (int l = 1; l <= 4; ++l) (*m.surf_vel)(l, k, j) = get<float>(buf, at);
  };
  return r;
}

// The record number in the file of entry i of records_of (records 9-15 absent unless mirrored).
int record_number(const RestartState& s, std::size_t i) {
  // Entry 0 is record 2, since record 1 holds step and time. Entry 7 is record 9 with the
  // antisymmetric problem and record 16, the first motion history, without it.
  const int n = static_cast<int>(i) + 2;
  return s.isym == 1 || n < 9 ? n : n + 7;
}

}  // namespace

// Writes the whole state to a temporary file beside the target and renames it at the end. A
// failure at any earlier point removes the temporary file and ends the run, with the previous
// restart file still untouched.
void WRITE_SAVE(int step, float t, const RestartState& s, int unit, const std::string& name) {
  // Every series holds the records up to this step before the state of this step is kept, so
  // that a restart after a kill finds them whatever the run wrote after the save.
  if (fio::flush_all_units() != 0) stop_after_write_failure("ERROR: Not able to write into file.");
  const std::string file = trimmed(name);
  const std::string tmp = file + ".tmp";
  // The callers go on as if fail never came back, so it has to end in a stop. The I/O message is
  // fetched first, because the CLOSE that follows may replace it.
  auto fail = [&] {
    const std::string why = fio::last_iomsg();
    services::release_on_interrupt(tmp);
    (void)fio::CLOSE(unit, "DELETE");
    std::error_code ec;
    std::filesystem::remove(tmp, ec);
    stop_with_message({"ERROR: Not able to write into SAVE file.", "       " + why});
  };
  fio::OpenSpec spec;
  spec.file = tmp;
  spec.status = "REPLACE";
  spec.form = "UNFORMATTED";
  spec.action = "WRITE";
  (void)services::remove_on_interrupt(tmp);  // a run stopped by a signal leaves no half file
  if (fio::OPEN(unit, spec) != 0) fail();
  {
    fio::UWriter w(unit);
    // Step and time make a record of 8 bytes, the length by which read_restart_step recognises
    // that a time is present.
    w << step << t;
    if (w.finish() != 0) fail();
  }
  for (const Record& r : records_of(s)) {
    std::vector<unsigned char> buf;
    buf.reserve(r.bytes);
    r.pack(buf);
    fio::UWriter w(unit);
    w.bytes(buf.data(), buf.size());
    if (w.finish() != 0) fail();
  }
  // A checksum of 0 means that none is known, and the record is left out. The reader copes with
  // this because it identifies the optional records by their length.
  if (s.model_checksum != 0) {
    fio::UWriter w(unit);
    w.bytes(&s.model_checksum, sizeof s.model_checksum);
    if (w.finish() != 0) fail();
  }
  if (s.memflow_building) {
    const Record r = memflow_record(s);
    std::vector<unsigned char> buf;
    buf.reserve(r.bytes);
    r.pack(buf);
    fio::UWriter w(unit);
    w.bytes(buf.data(), buf.size());
    if (w.finish() != 0) fail();
  }
  // The result is checked because buffered data may reach the disk only now, and a full disk would
  // show up here and not in the writes before.
  if (fio::CLOSE(unit) != 0) fail();
  int status = 0;
  services::RENAME_FILE(tmp, file, status);
  if (status != 0) fail();
  // Released only after the rename, so that until then an interrupt still removes the temporary
  // file.
  services::release_on_interrupt(tmp);
}

RestartStep read_restart_step(int unit) {
  RestartStep r;
  fio::UReader rd(unit);
  // The length must be taken before anything is read. A record of 4 bytes holds the step alone;
  // has_time is then not set here, and READ_RESTART skips its comparison of times.
  const long long len = rd.remaining();
  rd >> r.step;
  if (len >= 8) {
    rd >> r.time;
    r.has_time = true;
  }
  if (rd.finish() != 0) {
    list_line(LISTING_UNIT, "ERROR: Cannot read the step number of the restart file: " + fio::last_iomsg());
    STOP_PROGRAM(0);
  }
  return r;
}

// Expects the unit to stand behind record 1, which read_restart_step has consumed. The required
// records are then checked and taken over one by one, the optional ones are recognised by length,
// and the unit is closed at the end. Arrays are already overwritten when a later record fails,
// which is acceptable only because each failure stops the run.
void READ_RESTART(RestartState& s, int unit, const RestartStep& first, float TSTEP) {
  const std::string file = fio::INQUIRE_UNIT(unit).name;
  if (first.has_time) {
    const float expected = static_cast<float>(first.step) * TSTEP;
    // The tolerance is relative, with a floor for times below 1: step 1000 at 0.1 gives time 100
    // and permits a difference of 0.001, enough for rounding in single precision.
    if (std::fabs(first.time - expected) > 1.0e-5f * std::max(1.0f, std::fabs(expected))) {
      std::ostringstream a, b;
      a << "step " << first.step << " at time " << first.time;
      b << "this run puts that step at time " << expected << " (TSTEP " << TSTEP << ")";
      stop_with_message({"ERROR: The restart file " + file + " was written with another time step:",
                         "       it holds " + a.str() + ",", "       " + b.str() + "."});
    }
  }
  const std::vector<Record> recs = records_of(s);
  for (std::size_t i = 0; i < recs.size(); ++i) {
    const Record& r = recs[i];
    const std::string which = "record " + std::to_string(record_number(s, i)) + " (" + r.name + ")";
    std::vector<unsigned char> buf(r.bytes);
    fio::UReader rd(unit);
    const long long len = rd.remaining();
    // A negative length means that there is no further record. It has to be handled before the
    // comparison below, whose cast to an unsigned type would turn it into a huge number.
    if (len < 0) {
      (void)rd.finish();
      stop_with_message({"ERROR: The restart file " + file + " ends before " + which + ".",
                         "       It was written for another model or run."});
    }
    if (static_cast<std::size_t>(len) != r.bytes) {
      (void)rd.finish();
      stop_with_message({"ERROR: The restart file " + file + " does not fit this run: " + which + " holds " +
                             std::to_string(len) + " bytes, this run needs " + std::to_string(r.bytes) + ".",
                         "       It was written for another model or run."});
    }
    rd.bytes(buf.data(), buf.size());
    if (rd.finish() != 0)
      stop_with_message({"ERROR: Cannot read " + which + " of the restart file " + file + ": " + fio::last_iomsg()});
    r.unpack(buf);
  }
  const int last = record_number(s, recs.size() - 1);
  // The optional wrapper allows a reader to be opened on a record before its kind is known, and to
  // be replaced by one on the next record.
  std::optional<fio::UReader> rd(std::in_place, unit);
  long long len = rd->remaining();
  auto next = [&] {
    rd.emplace(unit);
    len = rd->remaining();
  };
  // The memory-flow record has 4 + 84 * ntot bytes, which is never 8, so the length alone tells
  // the two optional records apart.
  if (len == static_cast<long long>(sizeof(std::uint64_t))) {
    // the model's checksum: compared when this run knows its own
    std::uint64_t kept = 0;
    rd->bytes(&kept, sizeof kept);
    if (rd->finish() != 0)
      stop_with_message({"ERROR: Cannot read record " + std::to_string(last + 1) +
                         " (panel model checksum) of the restart file " + file + ": " + fio::last_iomsg()});
    // A run that has no checksum of its own accepts the file; the record has still been read, so
    // the reader moves on properly.
    if (s.model_checksum != 0 && kept != s.model_checksum)
      stop_with_message({"ERROR: The restart file " + file + " was written for another panel model than " +
                             s.model_file + " of this run:",
                         "       the checksum of the model's nodes and sheets differs.",
                         "       It was written for another model or run."});
    next();
  }
  // Built even when this run has no use for the sums, because its byte count is needed to
  // recognise the record and pass over it.
  const Record mem = memflow_record(s);
  if (len == static_cast<long long>(mem.bytes)) {
    // the memory-flow sums: taken by a run that builds that solution, passed over by another
    std::vector<unsigned char> buf(mem.bytes);
    rd->bytes(buf.data(), buf.size());
    if (rd->finish() != 0)
      stop_with_message({"ERROR: Cannot read record " + std::to_string(last + 2) + " (" + mem.name +
                         ") of the restart file " + file + ": " + fio::last_iomsg()});
    if (s.memflow_building) mem.unpack(buf);
    next();
  }
  // The length is kept in a variable because the reader is finished before the message is given.
  // Any record still present at this point, of whatever length, means that the file belongs to
  // another run.
  const bool more = len >= 0;
  (void)rd->finish();
  if (more)
    stop_with_message({"ERROR: The restart file " + file + " holds more records than this run needs (after record " +
                           std::to_string(last) + ").",
                       "       It was written for another model or run."});
  (void)fio::CLOSE(unit);
}

}  // namespace kelvo::solver
