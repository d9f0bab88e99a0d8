/*
 * Settles which kinds of result the run covers and prepares the selected pressures.
 * select_pressures takes its counts from dataset 1, drops what another dataset does not share,
 * then has the pressure points moved to the global system and, where FILEPR is named, matched to
 * their nearest panel by find_panel. make_pr2file must come after find_panel because it picks
 * values by the panel indices found there; it writes them to a smaller file whose name replaces
 * FILEPRESS. The datasets share result_kinds, so a file that cannot be opened or read for one of
 * them sets NSEL to 0 for all, while a panel index beyond a file's count ends the run.
 */
#include "fourier/result_kinds.hpp"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "fourier/datasets.hpp"
#include "fourier/listing_lines.hpp"
#include "fourier/parameters.hpp"
#include "fourier/run_notes.hpp"
#include "fourier/value_reader.hpp"
#include "panel_model/panel_model.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "services/files.hpp"

namespace kelvo::fourier {

ResultKinds result_kinds;

namespace {

using listing_text::line;
using listing_text::trimmed;

// PRESSURE_UNIT and SEL_UNIT are open at the same time in make_pr2file, so their numbers must
// differ.
constexpr int GEO_UNIT = 21;
constexpr int PRESSURE_UNIT = 22;
constexpr int SEL_UNIT = 23;

// A file name of "0" in the input means that the dataset has no such file.
bool given(std::string_view name) { return trimmed(name) != "0"; }

int open_read(int unit, const std::string& name) {
  fio::OpenSpec spec;
  spec.file = name;
  spec.status = "OLD";
  spec.action = "READ";
  spec.form = "FORMATTED";
  return fio::OPEN(unit, spec);
}

struct Placement {
  float x0, y0, z0, a1, a2, a3;
  bool flag;
};

// The input angles are in degrees and TRANSFORM_POINT gets radians, so a heel of 180 becomes PI.
// Dataset 1 must exist; select_pressures returns before this call when there are no datasets.
Placement placement_of_dataset_1() {
  const Dataset& d = datasets_module.datasets(1);
  const float r = PI / 180.0f;
  return {d.tvg_dx, d.tvg_dy, d.tvg_dz, d.tvg_heel * r, d.tvg_trim * r, d.tvg_rotz * r, d.tvg_flag};
}

// Overwrites the coordinates in place, so a point must pass through here only once; a second call
// would move it again.
void move_point(const Placement& p, float& x, float& y, float& z) {
  panel_model::TRANSFORM_POINT(x, y, z, p.x0, p.y0, p.z0, p.a1, p.a2, p.a3, p.flag);
}

// The selected pressures switched off for the rest of the run, and the note saying why.
void pressures_off(int n, const std::string& reason) {
  // Tested before NSEL is cleared: only the first failure leaves a note, and later ones find NSEL
  // at 0 and stay silent.
  if (result_kinds.NSEL > 0)
    add_note("Left out: selected pressures of every dataset (dataset " + std::to_string(n) + ": " + reason + ")");
  result_kinds.NSEL = 0;
}

// Ends the whole run, unlike pressures_off, which lets it go on without the selected pressures.
[[noreturn]] void stop_unmatched(int n, int point, int panel, int count, std::string_view what) {
  line("ERROR: Selected pressure point", point, "of dataset", n, "has panel", panel, "beyond the", count, what);
  STOP_PROGRAM(1);
}

// Fast fixed-layout number fields; the runtime formats whatever these do not cover.
void put_fixed(std::string& out, float v, int w, int d, std::string_view fallback) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, d);
  const int len = static_cast<int>(r.ptr - buf);
  // A number wider than its field goes to the runtime too, so that a column never shifts here.
  // With w = 10 and d = 4, 12.5 gives "12.5000" and three leading blanks.
  if (r.ec != std::errc() || !std::isfinite(v) || len > w) {
    out += fio::fstr(fallback, v);
    return;
  }
  out.append(static_cast<std::size_t>(w - len), ' ');
  out.append(buf, static_cast<std::size_t>(len));
}

// 1PEw.d: one digit before the point, d after it, a two-digit exponent.
void put_exponent(std::string& out, float v, int w, int d, std::string_view fallback) {
  char buf[64];
  int len = 0;
  // Zero, non-finite values and magnitudes outside the range of scientific_digits come back false
  // and take the library route instead.
  if (!scientific_digits(v, d, buf, len)) {
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, d);
    len = r.ec == std::errc() ? static_cast<int>(r.ptr - buf) : 0;
  }
  const char* e = static_cast<const char*>(std::memchr(buf, 'e', static_cast<std::size_t>(len)));
  // The exponent part must be exactly four characters, such as "e+05", to fit the layout; anything
  // else is left to the runtime.
  if (len == 0 || !std::isfinite(v) || e == nullptr || (buf + len) - e != 4 || len > w) {
    out += fio::fstr(fallback, v);
    return;
  }
  buf[e - buf] = 'E';
  out.append(static_cast<std::size_t>(w - len), ' ');
  out.append(buf, static_cast<std::size_t>(len));
}

}  // namespace

// Writes v with d decimals as in "1.500000e+01", rounded to nearest with ties to even, without a
// terminating null. out needs room for 15 characters: sign, nine digits, point and exponent at d =
// 8. On false neither out nor len has been touched, so the caller can format the value another
// way.
bool scientific_digits(float v, int d, char* out, int& len) {
  if (d < 1 || d > 8 || !std::isfinite(v) || v == 0.0f) return false;
  const float a = std::fabs(v);
  if (a < 1e-18f || a >= 1e21f) return false;
  // a = m * 2^q exactly
  const auto bits = std::bit_cast<std::uint32_t>(a);
  const int biased = static_cast<int>(bits >> 23);
  const std::uint64_t m = biased == 0 ? (bits & 0x7fffffu) : ((bits & 0x7fffffu) | 0x800000u);
  // 150 is the exponent bias 127 plus the 23 fraction bits, since m is taken as an integer. For
  // 1.0, m = 2^23 and q = -23, which makes log2 0.
  const int q = (biased == 0 ? 1 : biased) - 150;
  const int log2 = q + 63 - std::countl_zero(m);
  // floor(log10 a) is this or the next one
  int e10 = (log2 * 1233) >> 12;
  // The table must reach 5^27: 1e-18 has log2 = -60, which gives a first e10 of -19, and with d =
  // 8 that makes s = -27. 5^27 still fits in 64 bits.
  constexpr std::uint64_t pow5[] = {1ULL, 5ULL, 25ULL, 125ULL, 625ULL, 3125ULL, 15625ULL, 78125ULL, 390625ULL,
                                    1953125ULL, 9765625ULL, 48828125ULL, 244140625ULL, 1220703125ULL,
                                    6103515625ULL, 30517578125ULL, 152587890625ULL, 762939453125ULL,
                                    3814697265625ULL, 19073486328125ULL, 95367431640625ULL, 476837158203125ULL,
                                    2384185791015625ULL, 11920928955078125ULL, 59604644775390625ULL,
                                    298023223876953125ULL, 1490116119384765625ULL, 7450580596923828125ULL};
  constexpr double pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                              1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  // A correctly scaled n lies from low to below high, which means exactly d + 1 digits.
  const auto low = static_cast<std::uint64_t>(pow10[d]), high = 10 * low;  // 10^d and 10^(d+1)
  // round(a / 10^(e - d)), ties to even, with the exact quotient of a * 5^-s * 2^(q-s)
  auto exact = [&](int e) -> std::uint64_t {
    const int s = e - d;
    using u128 = unsigned __int128;
    // 128 bits are needed: the 24-bit m times 5^27 takes up to 87 bits.
    u128 num = m, den = 1;
    if (s <= 0) num *= pow5[-s];
    else den = pow5[s];
    const int t = q - s;
    if (t < 0 && den == 1) {
      // a division by 2^-t
      const int k = -t;
      // num is below 2^87, so the rounded quotient is 0 here, and the shifts below stay within the
      // width of the type.
      if (k >= 120) return 0;
      const u128 n = num >> k, r = num & ((u128(1) << k) - 1), half = u128(1) << (k - 1);
      return static_cast<std::uint64_t>(n + ((r > half || (r == half && (n & 1) != 0)) ? 1 : 0));
    }
    if (t >= 0) num <<= t;
    else den <<= -t;  // den = 5^s, s > 0: a lies above 10^d, so -t is small
    const u128 n = num / den, r = num % den;
    return static_cast<std::uint64_t>(n + ((2 * r > den || (2 * r == den && (n & 1) != 0)) ? 1 : 0));
  };
  // The same in double precision where the power of ten is exact: the product or quotient is
  // then within 2^-53 of the exact one (below 1e9 here: less than 1.2e-7 away), so it rounds
  // the same unless it lies that close to a half.
  auto scaled = [&](int e) -> std::uint64_t {
    const int k = d - e;
    // Powers of ten up to 10^22 are exact in a double; beyond that the quotient is taken in
    // integers.
    if (k < -22 || k > 22) return exact(e);
    const double x = k >= 0 ? static_cast<double>(a) * pow10[k] : static_cast<double>(a) / pow10[-k];
    const double whole = std::floor(x), fraction = x - whole;
    // At 4e9 the rounding error of x is about 4.4e-7, still under the 1e-6 margin, so a fraction
    // outside the margin rounds to the correct side.
    if (x >= 4e9 || std::fabs(fraction - 0.5) < 1e-6) return exact(e);
    return static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
  };
  std::uint64_t n = scaled(e10);
  // The estimate of e10 was one too low. For 15 with d = 6, log2 = 3 gives e10 = 0 and n =
  // 15000000, above high = 10000000; scaling again with e10 = 1 gives 1500000.
  if (n > high) n = scaled(++e10);
  if (n < low) return false;
  // Rounding carried into a new digit, or a is a power of ten whose estimate was low. With d = 2,
  // 9.996 gives 999.6, rounds to 1000 and becomes 1.00e+01.
  if (n == high) {
    n = low;
    ++e10;
  }
  if (n > high) return false;
  char* c = out;
  if (v < 0) *c++ = '-';
  // the digits from the last one on: c[0] '.' c[2] ... c[d + 1]
  for (int i = d + 1; i >= 2; --i) {
    c[i] = static_cast<char>('0' + n % 10);
    n /= 10;
  }
  c[0] = static_cast<char>('0' + n);
  c[1] = '.';
  c += d + 2;
  *c++ = 'e';
  *c++ = e10 < 0 ? '-' : '+';
  const int ae = e10 < 0 ? -e10 : e10;
  *c++ = static_cast<char>('0' + ae / 10);
  *c++ = static_cast<char>('0' + ae % 10);
  len = static_cast<int>(c - out);
  return true;
}

// Puts the suffix over the first blank of the name padded to len, so "wave.prs" with "_geo"
// becomes "wave.prs_geo" plus blanks. `last` is the latest 1-based position where the suffix may
// start; a longer name is overwritten from there. The suffix stays whole only if last - 1 plus its
// size is at most len, as with 204 and 201. Callers trim the result before opening it.
std::string suffix_at_first_blank(const std::string& name, std::string_view suffix, std::size_t len, std::size_t last) {
  std::string field = name;
  field.resize(len, ' ');
  std::size_t at = field.find(' ');
  if (at == std::string::npos || at + 1 > last) at = last - 1;
  field.replace(at, suffix.size(), suffix);
  field.resize(len, ' ');
  return field;
}

// Reads the panel count, then seven records per panel: four corners, centroid, normal and area.
// Two panels thus take 15 records. Returns 0, or -1 with a message starting with "ERROR: ", a
// prefix that find_panel cuts off for its note. The unit must be open already and stays open for
// the caller to close.
int read_panel_geometry(int unit, const std::string& file, PanelGeometry& g, std::string& message) {
  long line_number = 0;
  int panel = 0;
  // one record of the file; false with the message when it is not there
  auto record = [&](auto&... v) {
    ++line_number;
    fio::Reader r(unit, "*");
    (r >> ... >> v);
    const int s = r.finish();
    if (s == 0) return true;
    const std::string where = file + ", line " + std::to_string(line_number);
    // panel is still 0 while the count is read, which tells that failure from one inside a panel.
    if (panel == 0)
      message = "ERROR: The panel count of the panel-geometry file " + where + ", cannot be read";
    else if (s == fio::IOSTAT_END)
      message = "ERROR: The panel-geometry file " + file + " ends at line " + std::to_string(line_number) +
                ", within panel " + std::to_string(panel) + " of the " + std::to_string(g.np) + " it announces";
    else
      message = "ERROR: Cannot read the panel-geometry file " + where + ", panel " + std::to_string(panel) + " of " +
                std::to_string(g.np) + ": " + fio::last_iomsg();
    return false;
  };
  g = PanelGeometry{};
  if (!record(g.np)) return -1;
  // Refused before the count is used to size the arrays.
  if (g.np < 0) {
    message = "ERROR: The panel-geometry file " + file + " announces " + std::to_string(g.np) + " panels";
    return -1;
  }
  g.corners.resize(4, 3, g.np);
  g.centroid.resize(3, g.np);
  g.normal.resize(3, g.np);
  g.area.resize(g.np);
  for (panel = 1; panel <= g.np; ++panel) {
    for (int c = 1; c <= 4; ++c)
      if (!record(g.corners(c, 1, panel), g.corners(c, 2, panel), g.corners(c, 3, panel))) return -1;
    if (!record(g.centroid(1, panel), g.centroid(2, panel), g.centroid(3, panel))) return -1;
    if (!record(g.normal(1, panel), g.normal(2, panel), g.normal(3, panel))) return -1;
    if (!record(g.area(panel))) return -1;
  }
  return 0;
}

// Matches every selected point of dataset n to the panel with the nearest centroid and copies that
// panel's geometry into the dataset. The points are moved to the global system in place, so this
// may run once per dataset.
void find_panel(int n) {
  Dataset& d = datasets_module.datasets(n);
  ResultKinds& k = result_kinds;
  const std::string geo = trimmed(suffix_at_first_blank(trimmed(d.FILEPR), "_geo", 204, 201));
  if (open_read(GEO_UNIT, geo) != 0) {
    line("Message from find_panel");
    line("No pressure-geometry file found - pressures cannot be analyzed");
    pressures_off(n, geo + " not found");
    return;
  }
  PanelGeometry g;
  std::string message;
  const int read = read_panel_geometry(GEO_UNIT, geo, g, message);
  (void)fio::CLOSE(GEO_UNIT);
  if (read != 0) {
    line("Message from find_panel");
    line(message);
    // Drops the seven characters of "ERROR: ", which the note does not need.
    pressures_off(n, message.substr(7));
    return;
  }
  const int np = g.np;
  const FArray<float, 2>& centroid = g.centroid;
  const FArray<float, 2>& normal = g.normal;
  const FArray<float, 1>& area = g.area;
  const FArray<float, 3>& corners = g.corners;

  // The placement of dataset 1 is applied to the points of every dataset.
  const Placement pl = placement_of_dataset_1();
  for (int i = 1; i <= k.NSEL; ++i) {
    move_point(pl, d.press_points(1, i), d.press_points(2, i), d.press_points(3, i));
    float best = 1.0e8f;
    for (int p = 1; p <= np; ++p) {
      const float dx = d.press_points(1, i) - centroid(1, p), dy = d.press_points(2, i) - centroid(2, p),
                  dz = d.press_points(3, i) - centroid(3, p);
      const float dist = std::sqrt(dx * dx + dy * dy + dz * dz);
      // The strict comparison gives a point equally far from two centroids to the panel with the
      // lower number.
      if (dist < best) {
        best = dist;
        d.press_index(i) = p;
      }
    }
  }
  for (int i = 1; i <= k.NSEL; ++i) {
    const int p = d.press_index(i);
    if (p > np) stop_unmatched(n, i, p, np, "panels of the pressure-geometry file");
    for (int c = 1; c <= 3; ++c) {
      d.press_centroid(c, i) = centroid(c, p);
      d.press_normal(c, i) = normal(c, p);
    }
    d.press_area(i) = area(p);
    for (int c = 1; c <= 4; ++c)
      for (int x = 1; x <= 3; ++x) d.press_corners(c, x, i) = corners(c, x, p);
  }
  line("Matching information of coordinates and panels, in global system");
  line("    Pressure point coordinates     Panel   Centroid ");
  for (int i = 1; i <= k.NSEL; ++i) {
    fio::Writer w(LISTING_UNIT, "(I3,1X,3F15.4,1X,I5,1X,3F15.5)");
    w << i << d.press_points(1, i) << d.press_points(2, i) << d.press_points(3, i) << d.press_index(i)
      << d.press_centroid(1, i) << d.press_centroid(2, i) << d.press_centroid(3, i);
    (void)w.finish();
  }
  line();
}

// Copies the pressures of the selected panels from FILEPRESS to a file with the suffix "_sel" and
// leaves that name in FILEPRESS. press_index must have been set by find_panel.
void make_pr2file(int n) {
  Dataset& d = datasets_module.datasets(n);
  ResultKinds& k = result_kinds;
  // Kept because FILEPRESS is overwritten below, while the failure notes should name the file with
  // all panels.
  const std::string all_panels = trimmed(d.FILEPRESS);
  auto message = [&](std::string_view text) {
    line("Message from make_pr2file");
    line(text);
    pressures_off(n, std::string(text.substr(7)) + " (" + all_panels + ")");
    k.NSEL = 0;
  };
  if (open_read(PRESSURE_UNIT, trimmed(d.FILEPRESS)) != 0) return message("ERROR: No pressure file found - pressures cannot be analyzed");
  d.FILEPRESS = suffix_at_first_blank(trimmed(d.FILEPRESS), "_sel", 200, 197);
  {
    fio::OpenSpec spec;
    spec.file = trimmed(d.FILEPRESS);
    spec.status = "REPLACE";
    spec.form = "FORMATTED";
    if (fio::OPEN(SEL_UNIT, spec) != 0) {
      (void)fio::CLOSE(PRESSURE_UNIT);
      return message("ERROR: Unable to open output-file");
    }
  }
  int m = 0, records = 0;
  {
    std::string header;
    if (fio::read_line(PRESSURE_UNIT, header) == 0) {
      // Skips 17 columns, then takes the values per record from columns 18 to 23 and the record
      // count from columns 24 to 30.
      fio::Reader r(header, "(17X,I6,I7)");
      r >> m >> records;
      // With m at 0, the check below ends the run for any selected index of 1 or more.
      if (r.finish() != 0) m = records = 0;
    }
  }
  const int layout = d.IFORM;
  (void)fio::write_line(SEL_UNIT, "  title=\"selected pressures\"");
  // The zone line announces NSEL points by `records` steps, so the time loop must write all points
  // of one step before the next step.
  if (layout == 0) {
    (void)fio::write_line(SEL_UNIT, "  variables=t,x,y,z,pressure");
    (void)fio::write_line(SEL_UNIT, fio::fstr("(A8,I5,A3,I7)", " zone i=", k.NSEL, " j=", records));
  }
  for (int j = 1; j <= k.NSEL; ++j)
    if (d.press_index(j) > m) stop_unmatched(n, j, d.press_index(j), m, "values of a pressure record");
  // Only the values of the selected panels are converted; the others are checked and passed over.
  std::vector<float> values(static_cast<std::size_t>(std::max(m, 0)));
  std::vector<char> wanted(values.size(), 0);
  for (int j = 1; j <= k.NSEL; ++j)
    if (d.press_index(j) >= 1) wanted[static_cast<std::size_t>(d.press_index(j) - 1)] = 1;
  // unwanted_run[j]: the count of values not selected from value j on
  std::vector<std::size_t> unwanted_run(values.size() + 1, 0);
  // Filled from the end because each run builds on the one after it. For wanted = 0, 0, 1, 0 the
  // runs are 2, 1, 0, 1, so the reader skips two values, converts one and skips one.
  for (std::size_t j = values.size(); j-- > 0;) unwanted_run[j] = wanted[j] != 0 ? 0 : unwanted_run[j + 1] + 1;
  // The coordinate fields of a point are the same on every line of the point.
  std::vector<std::string> place(static_cast<std::size_t>(layout == 0 ? std::max(k.NSEL, 0) : 0));
  for (std::size_t j = 0; j < place.size(); ++j)
    for (int c = 1; c <= 3; ++c) put_exponent(place[j], d.press_points(c, static_cast<int>(j) + 1), 16, 6, "(1PE16.6)");
  ValueReader in(PRESSURE_UNIT);
  std::string out, time_field;
  for (int r = 1; r <= records; ++r) {
    float t = 0;
    bool ok = in.next(t) == 0;
    for (std::size_t j = 0; j < values.size() && ok;) {
      if (wanted[j] != 0) {
        // j advances even if the read fails; ok then ends the loop.
        ok = in.next(values[j++]) == 0;
        continue;
      }
      const std::size_t run = unwanted_run[j];
      ok = in.skip(static_cast<int>(run)) == 0;
      j += run;
    }
    if (!ok) {
      (void)fio::CLOSE(PRESSURE_UNIT);
      (void)fio::CLOSE(SEL_UNIT);
      return message("ERROR: Cannot read pressure file - no pressures will be analyzed");
    }
    auto p = [&](int j) { return values[static_cast<std::size_t>(d.press_index(j) - 1)]; };
    // the lines of a step go to the file at once
    out.clear();
    if (layout == 0) {
      time_field.clear();
      put_fixed(time_field, t, 10, 4, "(F10.4)");
      for (int j = 1; j <= k.NSEL; ++j) {
        out += time_field;
        out += place[static_cast<std::size_t>(j - 1)];
        put_exponent(out, p(j), 16, 6, "(1PE16.6)");
        out += '\n';
      }
    } else if (layout == 1) {
      put_fixed(out, t, 11, 3, "(F11.3)");
      for (int j = 1; j <= k.NSEL; ++j) {
        // Seven pressures go on a line; the eighth starts a new one behind 14 blanks.
        if (j > 1 && (j - 1) % 7 == 0) {
          out += '\n';
          out.append(14, ' ');
        }
        put_exponent(out, p(j), 13, 5, "(1PE13.5)");
      }
      out += '\n';
    }
    (void)fio::write_lines(SEL_UNIT, out);
  }
  (void)fio::CLOSE(PRESSURE_UNIT);
  (void)fio::CLOSE(SEL_UNIT);
}

// Rebuilds result_kinds from the datasets. A kind survives only if every dataset has the same
// count as dataset 1 and names its file: counts of 5 and 4 give 0, not 4. It moves the pressure
// points in place, so it should run once on freshly read datasets.
void select_pressures() {
  DatasetsModule& ds = datasets_module;
  ResultKinds& k = result_kinds;
  k = ResultKinds{};
  if (ds.NDATASETS < 1) return;
  const Dataset& d1 = ds.datasets(1);
  k.NPF = d1.npoint_forces;
  k.NRM = d1.NREL;
  k.NWE = d1.NWEL;
  k.NOFF = d1.NOFFUDF;
  k.NSEC = std::max({d1.NLOAD1, d1.NLOAD2, d1.NLOAD3});
  // The counts per direction stay as they are when NSEC is set to 0 below, so NSEC decides whether
  // the sections are used.
  k.NSEC_DIR = {d1.NLOAD1, d1.NLOAD2, d1.NLOAD3};
  k.NSEL = d1.NPRESS;
  for (int i = 1; i <= ds.NDATASETS; ++i) {
    const Dataset& d = ds.datasets(i);
    if (d.npoint_forces != d1.npoint_forces || !given(d.FILEPF)) k.NPF = 0;
    if (d.NOFFUDF != d1.NOFFUDF || !given(d.offbody_file)) k.NOFF = 0;
    if (d.NWEL != d1.NWEL || !given(d.FILEWEL)) k.NWE = 0;
    if (d.NREL != d1.NREL || !given(d.FILEREL)) k.NRM = 0;
    if (!given(d.FILEFRC)) k.FORCES_ON = false;
    if (!given(d.FILEMOT)) k.MOTIONS_ON = false;
    if (d.NLOAD1 != d1.NLOAD1 || d.NLOAD2 != d1.NLOAD2 || d.NLOAD3 != d1.NLOAD3 || !given(d.FILLD)) k.NSEC = 0;
    if (d.NPRESS != d1.NPRESS) k.NSEL = 0;
  }
  if (k.NSEL == 0) return;

  const Placement pl = placement_of_dataset_1();
  // The loop goes on after a failure has set NSEL to 0; the loops over points then do nothing for
  // the remaining datasets.
  for (int n = 1; n <= ds.NDATASETS; ++n) {
    Dataset& d = ds.datasets(n);
    if (!given(d.FILEPR)) {
      line("Information of coordinates of panels, in global system");
      line("    Pressure point coordinates =   Panel   Centroid ");
      for (int i = 1; i <= k.NSEL; ++i) {
        move_point(pl, d.press_points(1, i), d.press_points(2, i), d.press_points(3, i));
        // Without panels, each moved point stands in as its own centroid.
        for (int c = 1; c <= 3; ++c) d.press_centroid(c, i) = d.press_points(c, i);
        fio::Writer w(LISTING_UNIT, "(I3,1X,3F15.4,1X,3F15.5)");
        w << i << d.press_points(1, i) << d.press_points(2, i) << d.press_points(3, i) << d.press_centroid(1, i)
          << d.press_centroid(2, i) << d.press_centroid(3, i);
        (void)w.finish();
      }
      line();
      continue;
    }
    find_panel(n);
    if (!given(d.FILEPRESS)) {
      line();
      line("Dataset no. ", n);
      // FILEPR holds the pressures of all panels; make_pr2file reads it under this name and then
      // puts the "_sel" name in its place. A dataset that already names a FILEPRESS keeps it.
      d.FILEPRESS = d.FILEPR;
      make_pr2file(n);
    }
  }
}

}  // namespace kelvo::fourier
