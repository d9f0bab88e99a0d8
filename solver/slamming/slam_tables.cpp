// Section tables: finding, reading and checking the section files "2dbemNNN.cs".
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "input/input_files.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "solver/slamming/slam_sections.hpp"
#include "solver/core/messages.hpp"

namespace kelvo::solver {

// Fills the shared module slam with the section tables that the slamming step works from.
// PREP_2DBEM_DATA counts the numbered files, then has GET_TABLE_2DBEM read each one and
// GET_SLAMGEO handle its panel list, after which the section histories get their starting values.
// Each file is passed twice through the same unit: first to refuse NaN text, then to read its
// records in a fixed order with comment lines skipped. A table that cannot be used ends the run
// through STOP_PROGRAM, so callers get no error status to test.
SlamModule slam;

namespace {

constexpr int kTableUnit = 801;
constexpr std::size_t kLineLength = 200;
constexpr int kMaxSections = 999;  // the file number has three digits

[[noreturn]] void fail(int unit, std::initializer_list<std::string_view> lines) {
  for (auto l : lines) slam_line(unit, l);
  STOP_PROGRAM(0);
}

std::string_view trim_right(std::string_view s) {
  const auto e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string_view{} : s.substr(0, e + 1);
}

std::string padded(std::string_view s, std::size_t n) {
  std::string r(s.substr(0, std::min(s.size(), n)));
  r.resize(n, ' ');
  return r;
}

std::string_view first_word(std::string_view s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  const auto e = s.find_first_of(" \t", b);
  return s.substr(b, e == std::string_view::npos ? std::string_view::npos : e - b);
}

// What one section file is being read with: its name and the listing.
struct TableFile {
  int listing;
  std::string_view name;

  [[noreturn]] void read_failure() const {
    slam_line(listing, "ERROR: Error detected in GET_TABLE_2DBEM");
    slam_line(listing, "Not able to read file: ", name);
    STOP_PROGRAM(0);
  }
  // The failure of a read status: the end of the file, or a value that cannot be read.
  void check(int ios) const {
    if (ios == 0) return;
    if (ios < 0) fail(listing, {"ERROR: Error detected in GET_TABLE_2DBEM", "End of file during reading !!!"});
    read_failure();
  }
  void skip() const { check(skip_comment_lines(kTableUnit)); }
  // A whole line: only its first 200 characters count.
  std::string line() const {
    std::string l;
    check(fio::read_line(kTableUnit, l));
    if (l.size() > kLineLength) l.resize(kLineLength);
    return l;
  }
  // The values of one list-directed record of the unit (it may continue over lines).
  template <class... V>
  void record(V&... v) const {
    fio::Reader r(kTableUnit, "*");
    (r >> ... >> v);
    check(r.finish());
  }
};

// Values read from a line on their own; true when all were read.
template <class... V>
bool parse(const std::string& line, V&... v) {
  // A failed parse returns false instead of stopping, so the caller can try the same line against
  // another layout.
  fio::Reader r(line, "*");
  (r >> ... >> v);
  return r.finish() == 0;
}

void open_table(int listing, std::string_view file) {
  input::OPEN_INPUT_FILES(listing, kTableUnit, file, "formatted");
}

// First pass: a "NaN" anywhere in the first 200 characters of a line refuses the file.
void refuse_nan_lines(const TableFile& f) {
  open_table(f.listing, f.name);
  std::string l;
  for (long n = 1;; ++n) {
    const int ios = fio::read_line(kTableUnit, l);
    // The end of the file is the normal way out here, so it is tested before check, which would
    // stop the run on it.
    if (ios < 0) break;
    f.check(ios);
    if (l.size() > kLineLength) l.resize(kLineLength);
    if (l.find("NaN") != std::string::npos) {
      slam_line(f.listing, "ERROR: Error detected in GET_TABLE_2DBEM");
      slam_line(f.listing, "Error in input file:");
      slam_line(f.listing, f.name);
      slam_line(f.listing, "Line number: ", static_cast<int>(n));
      slam_line(f.listing, l);
      STOP_PROGRAM(0);
    }
  }
  (void)fio::CLOSE(kTableUnit);
}

// The name of record 3 or 4 against the run's: the file names without directories must agree.
void check_name(const TableFile& f, const std::string& line, std::string_view run_name, const char* label) {
  if (file_token(line) == file_token(run_name)) return;
  slam_line(f.listing, "ERROR: Error detected in GET_TABLE_2DBEM");
  slam_line(f.listing, std::string(label) + " in 2DBEM = ", first_token(line));
  slam_line(f.listing, std::string(label) + " in KELVO = ", first_token(run_name));
  STOP_PROGRAM(0);
}

void read_basic_layout(const TableFile& f, SlamSection& s) {
  for (int i = 1; i <= s.nh; ++i) {
    f.skip();
    const std::string row = f.line();
    int index = 0;
    // A row may start with its number or not. The four-value form is tried first, because a row
    // such as 1 0.0 0.0 0.0 would also satisfy the three-value form, with the row number taken as
    // h.
    if (!parse(row, index, s.h(i), s.b_tab(i), s.zeta_tab(i)) && !parse(row, s.h(i), s.b_tab(i), s.zeta_tab(i)))
      f.read_failure();
    for (int j = 1; j <= s.np; ++j) {
      f.skip();
      f.record(index, s.cs(i, j), s.psi(i, j), s.y(i, j), s.z(i, j), s.w(i, j));
    }
  }
}

void read_pulse_layout(const TableFile& f, SlamSection& s) {
  int index = 0;
  f.skip();
  // The contour appears once, ahead of the rows, and goes into row 1, the only row these arrays
  // have in the pulse layout.
  for (int j = 1; j <= s.np; ++j) f.record(index, s.y(1, j), s.z(1, j), s.w(1, j));
  for (int i = 1; i <= s.nh; ++i) {
    f.skip();
    f.record(index, s.h(i), s.b_tab(i), s.zeta_tab(i));
    f.skip();
    for (int j = 1; j <= s.np; ++j) {
      fio::Reader r(kTableUnit, "*");
      r >> index;
      // Values come in pairs: with ngamma 5 each point has its number and then ten values.
      for (int k = 1; k <= s.ngamma; ++k) r >> s.pulse_a(i, j, k) >> s.pulse_b(i, j, k);
      f.check(r.finish());
    }
  }
}

}  // namespace

std::string section_file_prefix(std::string_view FILE_SLAM) {
  const auto at = FILE_SLAM.find("2dbem001.cs");
  if (at == std::string_view::npos || at == 0) return {};
  return std::string(FILE_SLAM.substr(0, at));
}

// Three digits are a minimum width: 7 gives 2dbem007.cs, and 1000 gives 2dbem1000.cs, the name
// PREP_2DBEM_DATA tests to detect too many sections.
std::string section_file_name(std::string_view prefix, int isec) {
  char num[16];
  std::snprintf(num, sizeof num, "%03d", isec);
  return std::string(prefix) + "2dbem" + num + ".cs";
}

// The first line that is not a comment has already been read when it is recognised, so the unit is
// set back by one line for the caller to read it. A blank line counts as such a line and is not
// skipped. A nonzero read status is handed back for the caller to judge.
int skip_comment_lines(int unit) {
  std::string l;
  for (;;) {
    const int ios = fio::read_line(unit, l);
    if (ios != 0) return ios;
    if (l.size() > kLineLength) l.resize(kLineLength);
    const auto b = l.find_first_not_of(" \t");
    if (b == std::string::npos || (l[b] != '!' && l[b] != '#')) return fio::BACKSPACE(unit);
  }
}

// Both separators are accepted, and the fixed length of 80 makes results comparable: a shorter
// name is filled with blanks, a longer one is cut.
std::string file_token(std::string_view s) {
  const auto sep = s.find_last_of("\\/");
  return padded(first_word(sep == std::string_view::npos ? s : s.substr(sep + 1)), 80);
}

std::string first_token(std::string_view s) { return padded(first_word(s), 80); }

void GET_TABLE_2DBEM(int listing, std::string_view file, SlamSection& s, std::string_view FILE_TVG,
                     std::string_view FILE_DRYGEO, bool SLAMPULS) {
  const TableFile f{listing, file};
  refuse_nan_lines(f);
  open_table(listing, file);

  f.skip();
  f.check(box_read(kTableUnit, s.box));
  f.skip();
  f.record(s.dh_min, s.dh_max);
  f.skip();
  check_name(f, f.line(), FILE_TVG, "TVG file");
  f.skip();
  check_name(f, f.line(), FILE_DRYGEO, "Dry GEO file");
  f.skip();
  const std::string header = f.line();
  // The header shows the layout: 3 3 1 -2.5 0.5 has a gamma count, 3 3 -2.5 0.5 has none. The
  // shorter form runs out of values in this parse and is read again below.
  const bool five = parse(header, s.nh, s.np, s.ngamma, s.z_bottom, s.z_top);
  const bool pulse = five && SLAMPULS;
  if (!five) {
    if (!parse(header, s.nh, s.np, s.z_bottom, s.z_top)) f.read_failure();
    if (SLAMPULS)
      fail(listing, {"ERROR: Error detected in GET_TABLE_2DBEM",
                     "Old cs file format can not be used with slampuls = .true. !!!"});
  }
  // A gamma count in the header is dropped when the basic layout is read, so
  // slam_coefficient_length counts only tables with pulse data.
  if (!pulse) s.ngamma = 0;
  // the penetration is interpolated between two rows and the panels take the nearest point
  if (s.nh < 2 || s.np < 1) {
    slam_line(listing, "ERROR: Error detected in GET_TABLE_2DBEM");
    slam_line(listing, "The table needs two rows (nh) or more and one contour point (np) or more: ", file);
    slam_line(listing, "nh = ", s.nh, "np = ", s.np);
    STOP_PROGRAM(0);
  }

  const int nh = std::max(s.nh, 0), np = std::max(s.np, 0), ng = std::max(s.ngamma, 0);
  s.h.resize(nh);
  s.b_tab.resize(nh);
  s.zeta_tab.resize(nh);
  if (pulse) {
    s.pulse_a.resize(nh, np, ng);
    s.pulse_b.resize(nh, np, ng);
    for (auto* a : {&s.y, &s.z, &s.w}) a->resize(1, np);
    read_pulse_layout(f, s);
  } else {
    for (auto* a : {&s.cs, &s.psi, &s.y, &s.z, &s.w}) a->resize(nh, np);
    read_basic_layout(f, s);
  }
  (void)fio::CLOSE(kTableUnit);

  for (int i = 2; i <= s.nh; ++i) {
    if (s.h(i) < s.h(i - 1)) {
      slam_line(listing, "ERROR: Error detected in GET_TABLE_2DBEM");
      slam_line(listing, "The table must be an increasing function of h.");
      slam_line(listing, "h(:) = ", s.h);
      STOP_PROGRAM(0);
    }
  }
}

void DELETE_TABLE_2DBEM(SlamSection& s) {
  for (auto* a : {&s.h, &s.b_tab, &s.zeta_tab}) *a = {};
  for (auto* a : {&s.cs, &s.psi, &s.y, &s.z, &s.w}) *a = {};
  for (auto* a : {&s.pulse_a, &s.pulse_b}) *a = {};
}

void PREP_2DBEM_DATA(const Prep2dbemArgs& a, SlamModule& m) {
  std::string prefix = section_file_prefix(trim_right(a.FILE_SLAM));
  std::replace(prefix.begin(), prefix.end(), '\\', '/');
  // The error code argument turns a failed lookup into false instead of an exception.
  auto exists = [&](int i) {
    std::error_code ec;
    return std::filesystem::exists(section_file_name(prefix, i), ec);
  };
  // Counting stops at the first gap: files 001, 002 and 004 give two sections.
  int nsec = 0;
  while (nsec < kMaxSections && exists(nsec + 1)) ++nsec;
  if (nsec == kMaxSections && exists(kMaxSections + 1)) {
    slam_line(a.listing, "ERROR: Error detected in PREP_2DBEM_DATA:");
    slam_line(a.listing, "More than 999 slamming sections: the section files are numbered");
    slam_line(a.listing, "with three digits (2dbem001.cs to 2dbem999.cs). Found also:");
    slam_line(a.listing, section_file_name(prefix, kMaxSections + 1));
    STOP_PROGRAM(0);
  }
  m.slamsec.resize(nsec);
  trace_value("Number of slamming sections detected = ", nsec);
  if (nsec == 0) {
    slam_line(a.listing, "ERROR: Error detected in PREP_2DBEM_DATA:");
    slam_line(a.listing, "Slamming analysis is requested but no ");
    slam_line(a.listing, "slamming files (2dbemXXX.cs) found!!!");
    slam_line(a.listing, section_file_name(prefix, 1));
    STOP_PROGRAM(0);
  }
  // Set only once the count is accepted; from here nsec is no longer -1, so GET_SLAMMING does not
  // repeat the set-up.
  m.nsec = nsec;
  for (int i = 1; i <= nsec; ++i) {
    SlamSection& s = m.slamsec(i);
    GET_TABLE_2DBEM(a.listing, section_file_name(prefix, i), s, trim_right(a.FILE_TVG), trim_right(a.FILE_DRYGEO),
                    a.SLAMPULS);
    GET_SLAMGEO(a.listing, i, s.plist, a.panels, s);
    // The starting penetration is that of a bottom at z_bottom under a surface at z = 0: -2.5
    // gives 2.5, and a bottom above the surface gives 0.
    s.h_last = s.hg_last = std::max(-s.z_bottom, 0.0);
    s.zeta0_last = s.zeta0_prev = 0;
    // A negative time means no earlier step. On the first step slam_zeta_rate and
    // slam_zeta_curvature therefore return 0, and the curvature stays 0 until two steps are
    // finished.
    m.t_last = m.t_prev = -1000.0;
  }
}

}  // namespace kelvo::solver
