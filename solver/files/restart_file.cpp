// Writing and reading the restart file.
#include "solver/files/restart_file.hpp"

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
#include "solver/core/run_units.hpp"
#include "solver/core/messages.hpp"

namespace kelvo::solver {

namespace {

// One record of the file: its number (as the file's layout counts them, absent records
// included), its name for messages, the bytes it holds in this run, whether this run writes it,
// whether a file may lack it, how to fill it for writing and how to take it back after reading
// (the file's name for the messages of a record that checks what it reads).
struct Record {
  int number = 0;
  std::string name;
  std::size_t bytes = 0;
  bool written = true;    // this run writes it
  bool optional = false;  // read when the next record has its length; a file without it is read
  std::function<void(std::vector<unsigned char>&)> pack;
  std::function<void(const std::vector<unsigned char>&, const std::string& file)> unpack;
  // an optional record of its length is taken only when this holds of its bytes (none: always)
  std::function<bool(const std::vector<unsigned char>&)> accepts;
};

Record record(int number, std::string name, std::size_t bytes, bool written = true, bool optional = false) {
  Record r;
  r.number = number;
  r.name = std::move(name);
  r.bytes = bytes;
  r.written = written;
  r.optional = optional;
  return r;
}

template <class T>
void put(std::vector<unsigned char>& buf, T v) {
  const auto* p = reinterpret_cast<const unsigned char*>(&v);
  buf.insert(buf.end(), p, p + sizeof v);
}
template <class T>
T get(const std::vector<unsigned char>& buf, std::size_t& at) {
  T v;
  std::memcpy(&v, buf.data() + at, sizeof v);
  at += sizeof v;
  return v;
}

// A history with levels in the first index: every level but the newest, column by column; on
// reading the newest level takes the last stored one.
Record history(int number, std::string name, FArray<float, 2>* a, int columns) {
  const long lo = a->lbound(1), hi = a->ubound(1);
  Record r = record(number, std::move(name), static_cast<std::size_t>((hi - lo) * columns) * 4);
  r.pack = [a, lo, hi, columns](std::vector<unsigned char>& buf) {
    for (int c = 1; c <= columns; ++c)
      for (long l = lo; l < hi; ++l) put(buf, (*a)(l, c));
  };
  r.unpack = [a, lo, hi, columns](const std::vector<unsigned char>& buf, const std::string&) {
    std::size_t at = 0;
    for (int c = 1; c <= columns; ++c) {
      for (long l = lo; l < hi; ++l) (*a)(l, c) = get<float>(buf, at);
      (*a)(hi, c) = (*a)(hi - 1, c);
    }
  };
  return r;
}

// A history of one value, levels 1 to 5: levels 1 to 4 kept.
Record track(int number, std::string name, FArray<float, 1>* a) {
  Record r = record(number, std::move(name), 16);
  r.pack = [a](std::vector<unsigned char>& buf) {
    for (int l = 1; l <= 4; ++l) put(buf, (*a)(l));
  };
  r.unpack = [a](const std::vector<unsigned char>& buf, const std::string&) {
    std::size_t at = 0;
    for (int l = 1; l <= 4; ++l) (*a)(l) = get<float>(buf, at);
    (*a)(5) = (*a)(4);
  };
  return r;
}

// n reals as they lie in memory.
Record plain(int number, std::string name, float* p, std::size_t n) {
  Record r = record(number, std::move(name), n * 4);
  r.pack = [p, n](std::vector<unsigned char>& buf) {
    for (std::size_t i = 0; i < n; ++i) put(buf, p[i]);
  };
  r.unpack = [p, n](const std::vector<unsigned char>& buf, const std::string&) { std::memcpy(p, buf.data(), n * 4); };
  return r;
}

// The seven histories of one problem from record `first` on.
void add_problem(std::vector<Record>& recs, int first, const ProblemHistories& p, int ntot, const std::string& tag) {
  const std::pair<const char*, FArray<float, 2>*> h[] = {{"potential", p.phi},
                                                         {"potential coefficients", p.bvp_hist_a},
                                                         {"normal velocity", p.phin},
                                                         {"normal velocity coefficients", p.bvp_hist_c},
                                                         {"free-surface elevation", p.zeta},
                                                         {"free-surface elevation coefficients", p.fs_hist_c},
                                                         {"free-surface condition term", p.dyn_term}};
  for (const auto& [name, a] : h) recs.push_back(history(first++, name + tag, a, ntot));
}

// The auto-pilot's sample count and rudder angles (record 29) and its sample windows (record 30).
void add_autopilot(std::vector<Record>& recs, const RestartState& s) {
  AutopilotState* ap = s.autopilot;
  ap->rudder_angle.resize(static_cast<std::size_t>(s.IRUD));
  for (auto& w : ap->window) w.resize(static_cast<std::size_t>(s.N_window));
  Record r = record(29, "auto-pilot rudder angles", 4 + 4 * static_cast<std::size_t>(s.IRUD));
  r.pack = [ap](std::vector<unsigned char>& buf) {
    put(buf, ap->samples);
    for (float v : ap->rudder_angle) put(buf, v);
  };
  r.unpack = [ap](const std::vector<unsigned char>& buf, const std::string&) {
    std::size_t at = 0;
    ap->samples = get<int>(buf, at);
    for (float& v : ap->rudder_angle) v = get<float>(buf, at);
  };
  recs.push_back(std::move(r));
  Record w = record(30, "auto-pilot sample window", 16 * static_cast<std::size_t>(s.N_window));
  w.pack = [ap](std::vector<unsigned char>& buf) {
    for (const auto& a : ap->window)
      for (float v : a) put(buf, v);
  };
  w.unpack = [ap](const std::vector<unsigned char>& buf, const std::string&) {
    std::size_t at = 0;
    for (auto& a : ap->window)
      for (float& v : a) v = get<float>(buf, at);
  };
  recs.push_back(std::move(w));
}

// Record 31: the panel model's checksum (8 bytes), written when the run knows it; a run that
// knows its own refuses a file of another model.
Record checksum_record(const RestartState& s) {
  Record r = record(31, "panel model checksum", sizeof(std::uint64_t), s.model_checksum != 0, true);
  const std::uint64_t own = s.model_checksum;
  const std::string model = s.model_file;
  r.pack = [own](std::vector<unsigned char>& buf) { put(buf, own); };
  r.unpack = [own, model](const std::vector<unsigned char>& buf, const std::string& file) {
    std::size_t at = 0;
    const auto kept = get<std::uint64_t>(buf, at);
    if (own != 0 && kept != own)
      stop_with_message({"ERROR: The restart file " + file + " was written for another panel model than " + model +
                             " of this run:",
                         "       the checksum of the model's nodes and sheets differs.",
                         "       It was written for another model or run."});
  };
  return r;
}

// Record 32: the memory-flow step count, the seven sums and levels 1 to 4 of the velocity
// history; written by a building run, taken by a building run and passed over by another.
Record memflow_record(const RestartState& s) {
  const MemflowSums& m = s.memflow;
  const std::size_t n = static_cast<std::size_t>(s.ntot);
  const bool building = s.memflow_building;
  Record r = record(32, "constant memory flow sums", 4 + (9 + 12) * n * 4, building, true);
  r.accepts = [](const std::vector<unsigned char>& buf) {
    std::size_t at = 0;
    return get<int>(buf, at) >= 0;
  };
  r.pack = [m, n](std::vector<unsigned char>& buf) {
    put(buf, *m.nmemflow);
    for (const FArray<float, 1>* a : {m.memflow_sum1, m.memflow_sum2, m.memflow_sum3, m.memflow_sum4, m.memflow_sum5, m.memflow_sum6})
      for (std::size_t j = 0; j < n; ++j) put(buf, a->data()[j]);
    for (std::size_t j = 0; j < 3 * n; ++j) put(buf, m.memflow_vec->data()[j]);
    for (int j = 1; j <= static_cast<int>(n); ++j)
      for (int k = 1; k <= 3; ++k)
        for (int l = 1; l <= 4; ++l) put(buf, (*m.POT_HISTORY)(l, k, j));
  };
  r.unpack = [m, n, building](const std::vector<unsigned char>& buf, const std::string&) {
    if (!building) return;
    std::size_t at = 0;
    *m.nmemflow = get<int>(buf, at);
    for (FArray<float, 1>* a : {m.memflow_sum1, m.memflow_sum2, m.memflow_sum3, m.memflow_sum4, m.memflow_sum5, m.memflow_sum6})
      for (std::size_t j = 0; j < n; ++j) a->data()[j] = get<float>(buf, at);
    for (std::size_t j = 0; j < 3 * n; ++j) m.memflow_vec->data()[j] = get<float>(buf, at);
    for (int j = 1; j <= static_cast<int>(n); ++j)
      for (int k = 1; k <= 3; ++k)
        for (int l = 1; l <= 4; ++l) (*m.POT_HISTORY)(l, k, j) = get<float>(buf, at);
  };
  return r;
}

// Records 33 and 34: the record's number negated (a 4-byte integer, which no record 32 begins
// with: its step count), then the level histories one after the other, each column by column;
// written when the run has them, taken when the file holds them.
Record level_histories_record(int number, std::string name, const std::vector<LevelHistory>& h) {
  std::size_t values = 0;
  for (const LevelHistory& a : h) values += (a.newest_kept ? a.levels : a.levels - 1) * a.blocks;
  // (level_history gives an empty array no levels and no columns)
  Record r = record(number, std::move(name), 4 + values * 4, !h.empty(), true);
  const int tag = -number;
  r.accepts = [tag](const std::vector<unsigned char>& buf) {
    std::size_t at = 0;
    return get<int>(buf, at) == tag;
  };
  r.pack = [h, tag](std::vector<unsigned char>& buf) {
    put(buf, tag);
    for (const LevelHistory& a : h) {
      const std::size_t kept = a.newest_kept ? a.levels : a.levels - 1;
      for (std::size_t b = 0; b < a.blocks; ++b)
        for (std::size_t l = 0; l < kept; ++l) put(buf, a.data[b * a.levels + l]);
    }
  };
  r.unpack = [h](const std::vector<unsigned char>& buf, const std::string&) {
    std::size_t at = 4;
    for (const LevelHistory& a : h) {
      const std::size_t kept = a.newest_kept ? a.levels : a.levels - 1;
      for (std::size_t b = 0; b < a.blocks; ++b) {
        float* p = a.data + b * a.levels;
        for (std::size_t l = 0; l < kept; ++l) p[l] = get<float>(buf, at);
        if (kept >= 1 && kept < a.levels) p[a.levels - 1] = p[kept - 1];
      }
    }
  };
  return r;
}

// Records 2 to 34 in file order, as they apply to the state: the one list that WRITE_SAVE
// writes and READ_RESTART reads (record 1, the step and its time, is read before the state is
// set up: read_restart_step).
std::vector<Record> restart_records(const RestartState& s) {
  std::vector<Record> recs;
  add_problem(recs, 2, s.sym, s.ntot, "");
  if (s.isym == 1) add_problem(recs, 9, s.asym, s.ntot, " (antisymmetric)");
  MotionHistories& h = *s.motion;
  const std::pair<const char*, FArray<float, 2>*> motion[] = {{"sdis", &h.sdis},       {"svel", &h.svel},
                                                              {"sdisint", &h.sdisint}, {"sforce", &h.sforce},
                                                              {"sdisdot", &h.sdisdot}, {"sacc", &h.sacc},
                                                              {"sdisddot", &h.sdisddot}};
  int number = 16;
  for (const auto& [n, a] : motion) recs.push_back(history(number++, n, a, s.nmot));
  recs.push_back(track(23, "x0tvg", &h.x0tvg));
  recs.push_back(track(24, "y0tvg", &h.y0tvg));
  recs.push_back(track(25, "surge_integral", &h.surge_integral));
  recs.push_back(plain(26, "spring stiffness", s.spring_stiffness->data(), 12));
  recs.push_back(plain(27, "spring damping", s.spring_damping->data(), 12));
  recs.push_back(plain(28, "total pressure", s.total_pressure->data(), static_cast<std::size_t>(s.n_points)));
  if (s.IRUD >= 1) add_autopilot(recs, s);
  recs.push_back(checksum_record(s));
  recs.push_back(memflow_record(s));
  recs.push_back(level_histories_record(33, "off-body histories", s.offbody));
  recs.push_back(level_histories_record(34, "free-surface velocity", s.surface_velocity));
  return recs;
}

}  // namespace

void WRITE_SAVE(int step, float t, const RestartState& s, int unit, const std::string& name) {
  // Every series holds the records up to this step before the state of this step is kept, so
  // that a restart after a kill finds them whatever the run wrote after the save.
  if (fio::flush_all_units() != 0) stop_after_write_failure("ERROR: Not able to write into file.");
  const std::string file = trimmed(name);
  const std::string tmp = file + ".tmp";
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
    w << step << t;
    if (w.finish() != 0) fail();
  }
  for (const Record& r : restart_records(s)) {
    if (!r.written) continue;
    std::vector<unsigned char> buf;
    buf.reserve(r.bytes);
    r.pack(buf);
    fio::UWriter w(unit);
    w.bytes(buf.data(), buf.size());
    if (w.finish() != 0) fail();
  }
  if (fio::CLOSE(unit) != 0) fail();
  int status = 0;
  services::RENAME_FILE(tmp, file, status);
  if (status != 0) fail();
  services::release_on_interrupt(tmp);
}

RestartStep read_restart_step(int unit) {
  RestartStep r;
  fio::UReader rd(unit);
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

void READ_RESTART(RestartState& s, int unit, const RestartStep& first, float TSTEP) {
  const std::string file = fio::INQUIRE_UNIT(unit).name;
  if (first.has_time) {
    const float expected = static_cast<float>(first.step) * TSTEP;
    if (std::fabs(first.time - expected) > 1.0e-5f * std::max(1.0f, std::fabs(expected))) {
      std::ostringstream a, b;
      a << "step " << first.step << " at time " << first.time;
      b << "this run puts that step at time " << expected << " (TSTEP " << TSTEP << ")";
      stop_with_message({"ERROR: The restart file " + file + " was written with another time step:",
                         "       it holds " + a.str() + ",", "       " + b.str() + "."});
    }
  }
  // The records in the order of the list: one that this run needs must come next with its
  // length; an optional one is read when the next record has its length and passed by otherwise.
  // The record at hand is read whole once a list entry of its length wants to look at it.
  std::optional<fio::UReader> rd;
  long long len = 0;
  std::vector<unsigned char> buf;
  bool loaded = false;
  auto next = [&] {
    rd.emplace(unit);
    len = rd->remaining();
    loaded = false;
  };
  auto load = [&](const std::string& which) {
    if (loaded) return;
    buf.assign(static_cast<std::size_t>(len), 0);
    rd->bytes(buf.data(), buf.size());
    if (rd->finish() != 0)
      stop_with_message({"ERROR: Cannot read " + which + " of the restart file " + file + ": " + fio::last_iomsg()});
    loaded = true;
  };
  next();
  int last = 1;  // the last record this run needs
  for (const Record& r : restart_records(s)) {
    const std::string which = "record " + std::to_string(r.number) + " (" + r.name + ")";
    if (r.optional) {
      if (len != static_cast<long long>(r.bytes)) continue;
      load(which);
      if (r.accepts && !r.accepts(buf)) continue;
    } else if (len < 0) {
      (void)rd->finish();
      stop_with_message({"ERROR: The restart file " + file + " ends before " + which + ".",
                         "       It was written for another model or run."});
    } else if (static_cast<std::size_t>(len) != r.bytes) {
      if (!loaded) (void)rd->finish();
      stop_with_message({"ERROR: The restart file " + file + " does not fit this run: " + which + " holds " +
                             std::to_string(len) + " bytes, this run needs " + std::to_string(r.bytes) + ".",
                         "       It was written for another model or run."});
    }
    load(which);
    r.unpack(buf, file);
    if (!r.optional) last = r.number;
    next();
  }
  const bool more = len >= 0;
  if (!loaded) (void)rd->finish();
  if (more)
    stop_with_message({"ERROR: The restart file " + file + " holds more records than this run needs (after record " +
                           std::to_string(last) + ").",
                       "       It was written for another model or run."});
  (void)fio::CLOSE(unit);
}

}  // namespace kelvo::solver
