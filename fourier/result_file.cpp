/*
 * Writes the results of the run as named records of numbers to two files, the main result file and
 * the load-transfer file. For each file an opening routine (grfinit, grfinit_lt) writes the
 * heading, the model and the table sizes; then write_ktf or write_ktf_lt appends results
 * interpolated to the output frequencies, and end_result_file closes the file. The record calls
 * name no unit, so the wanted file must be selected before a series of writes. Reference numbers
 * for heading and frequency are laid down at opening and must be met again by the refcount that
 * the writers carry from call to call. A failed opening discards the file and returns a status,
 * while a failed result record ends the program.
 */
#include "fourier/result_file.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <span>
#include <tuple>
#include <string>
#include <vector>

#include "database/records.hpp"
#include "fourier/datasets.hpp"
#include "fourier/fourier_main.hpp"
#include "fourier/groups.hpp"
#include "fourier/harmonic_fit.hpp"
#include "fourier/listing_lines.hpp"
#include "fourier/parameters.hpp"
#include "fourier/result_arrays.hpp"
#include "fourier/result_kinds.hpp"
#include "fourier/staged_files.hpp"
#include "panel_model/panel_model.hpp"
#include "panel_model/rigid_body.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "services/date_record.hpp"
#include "services/files.hpp"
#include "services/program.hpp"

namespace kelvo::fourier {

ResultFileModule result_file;

namespace {

using listing_text::line;
using listing_text::trimmed;

namespace db = kelvo::database;

// put and table carry no unit, so their records go to the file selected last; with two files open,
// leaving this out would mix them.
bool select_result_file(int unit) {
  int in = -1, out = unit, ierr = 0;
  db::SRES73(in, "FORMATTED", out, "FORMATTED", 0, ierr);
  return ierr == 0;
}

// One record of the words given (word 1 its length); the status of PRES73.
int put(std::string_view name, std::vector<float> words, int capacity) {
  // Fills the record up to capacity with zeros; a longer list would be cut to capacity, so
  // capacity must be at least the word count. The 32-word WBODY record just fits the 32 used for
  // the load-transfer file.
  words.resize(static_cast<std::size_t>(capacity), 0.0f);
  int len = capacity, ierr = 0;
  // The absolute value is needed for the leading WFLUIDKN record, whose first word is -4 while its
  // length is 4.
  const int n = static_cast<int>(std::lround(std::fabs(words[0])));
  db::PRES73(name, n, std::span<float>(words.data(), words.size()), len, ierr);
  return ierr;
}

// Announces how many records of a name will follow along each index, for example speeds, then
// heading-frequency pairs, then points.
int table(std::string_view name, std::vector<int> sizes, int code) {
  int ierr = 0;
  db::PTAB73(name, std::span<const int>(sizes.data(), sizes.size()), code, ierr);
  return ierr;
}

// Offsets are in the model's length unit, not yet multiplied by LENGTH_SCALE; the angles are in
// radians.
struct Placement {
  float x0, y0, z0, a1, a2, a3;
  bool flag;
};

// The placement of dataset 1 serves the whole run, so both files describe the body in the same
// position.
Placement placement() {
  const Dataset& d = datasets_module.datasets(1);
  const float r = PI / 180.0f;
  return {d.tvg_dx, d.tvg_dy, d.tvg_dz, d.tvg_heel * r, d.tvg_trim * r, d.tvg_rotz * r, d.tvg_flag};
}

// The coordinates are by-value copies that the transformation overwrites, so the stored dataset
// points stay unchanged. The result is still unscaled; callers apply LENGTH_SCALE where the record
// needs it.
std::array<float, 3> moved(const Placement& p, float x, float y, float z) {
  panel_model::TRANSFORM_POINT(x, y, z, p.x0, p.y0, p.z0, p.a1, p.a2, p.a3, p.flag);
  return {x, y, z};
}

float fnum(int v) { return static_cast<float>(v); }


// The analysed frequencies around output frequency I of nout (J rad/s): the first and the last
// take the ends, the others the first pair whose upper one lies above J; in exact-frequency mode
// the first unused analysed frequency equal to J.
void bracket(Bracket& b, int I, int nout, float J, int n, bool exact, std::vector<int>& used) {
  const FourierMainModule& m = fourier_main_state;
  // Frequencies are compared for exact equality. The list of used indices lets a frequency that
  // occurs twice in the output be matched with two different analysed entries. Without a match b
  // keeps its earlier contents, which is why the callers limit the indices to 1..n.
  if (exact) {
    for (int f = 1; f <= n; ++f) {
      if (std::find(used.begin(), used.end(), f) != used.end() || m.group_freq(f) != J) continue;
      b.i1 = b.i2 = f;
      b.w1 = b.w2 = 0.5f;
      used.push_back(f);
      return;
    }
    return;
  }
  if (I == 1 || I == nout) {
    // Both indices are the same and the weights are one half each, so the interpolation returns
    // the value at that end, whatever J is. With a single output frequency the test for I == 1
    // wins and the first analysed one is taken.
    b.i1 = b.i2 = I == 1 ? 1 : n;
    b.w1 = b.w2 = 0.5f;
    return;
  }
  for (int q = 1; q <= n - 1; ++q) {
    // This finds the enclosing pair only if group_freq ascends.
    if (!(m.group_freq(q + 1) > J)) continue;
    // Linear weights: for analysed frequencies 0.4 and 0.6 and J = 0.45, w2 = 0.05 / 0.2 = 0.25
    // and w1 = 0.75. A J below the first analysed frequency gives a negative w2, so the first pair
    // is extrapolated.
    b.w2 = (J - m.group_freq(q)) / (m.group_freq(q + 1) - m.group_freq(q));
    b.w1 = 1.0f - b.w2;
    b.i1 = q;
    b.i2 = q + 1;
    return;
  }
}

cfloat interpolated(const Bracket& b, cfloat x, cfloat y);

// The WBODY record of body k.
std::vector<float> body_record(int k) {
  const Dataset& d1 = datasets_module.datasets(1);
  const FourierParameters& p = fourier_parameters;
  const float L = p.LENGTH_SCALE, M = p.MASS_SCALE;
  const Placement pl = placement();
  const auto cg = moved(pl, d1.xcg, d1.ycg, d1.zcg);
  const auto cb = moved(pl, d1.xcb, d1.ycb, d1.zcb);
  const auto mrp = moved(pl, d1.XMTN, d1.YMTN, d1.ZMTN);
  const float s1 = std::sin(pl.a1), c1 = std::cos(pl.a1), s2 = std::sin(pl.a2), c2 = std::cos(pl.a2),
              s3 = std::sin(pl.a3), c3 = std::cos(pl.a3);
  float ox = pl.x0, oy = pl.y0, oz = pl.z0;
  // Rotates the offset back by the placement angles, with no shift of its own, so that it is
  // expressed in the body's axes. Without the flag the offset goes into the record as it is.
  if (pl.flag) panel_model::TRANSFORM_POINT_INV(ox, oy, oz, 0, 0, 0, pl.a1, pl.a2, pl.a3, pl.flag);
  // The first word is the record length, 32: these 7 words, 9 for three points, 12 for the
  // rotation rows and 4 for the offset row. Adding or removing a word means changing it.
  std::vector<float> w = {32, fnum(k), d1.wllen * L, d1.wght * M, d1.warea * L * L, d1.sarea * L * L,
                          d1.displ * L * L * L};
  for (const auto& pt : {cg, cb, mrp})
    for (float v : pt) w.push_back(v * L);
  // The product of the rotations about z (a3), y (a2) and x (a1), with x applied first. For a3 =
  // 90 degrees and the others 0 the rows are (0, -1, 0), (1, 0, 0) and (0, 0, 1).
  const float rows[3][3] = {{c2 * c3, s1 * s2 * c3 - c1 * s3, c1 * s2 * c3 + s1 * s3},
                            {c2 * s3, s1 * s2 * s3 + c1 * c3, c1 * s2 * s3 - s1 * c3},
                            {-s2, s1 * c2, c1 * c2}};
  // Each row is closed with a 0, and the offset with a 1 follows as the fourth row, giving a block
  // of 4 by 4.
  for (const auto& r : rows) {
    for (float v : r) w.push_back(v);
    w.push_back(0.0f);
  }
  w.push_back(ox * L);
  w.push_back(oy * L);
  w.push_back(oz * L);
  w.push_back(1.0f);
  return w;
}

// The IDENT, DATE and TEXT records at the head of a result file on the unit; false when one
// of them fails.
bool head_records(int unit) {
  // The file must already be selected, since put writes to the current one. A positive status is
  // accepted for this record, while TEXT must return 0.
  if (put("IDENT", {5, 1, 1, 0, 0}, 72) < 0) return false;
  services::ProgramTexts texts;
  services::PROGRAM_IDENT("kelvo_fourier", texts);
  int nrec = 0, ierr = 0;
  services::PUT_DATE_RECORD(unit, -1, texts.id, texts.version, texts.release, nrec, ierr);
  if (ierr < 0) return false;
  std::vector<float> w = {24, 1, 0, 1, 72};
  std::string title = datasets_module.datasets(1).title.substr(0, 72);
  // The title is cut or blank-filled to exactly 72 characters, the length stated in word 5; with
  // the 19 text words the record has 24.
  title.resize(72, ' ');
  std::vector<float> words(19);
  int nchar = 0, nwords = 0;
  db::DB_TEXT_WORDS(title, nchar, std::span<float>(words.data(), words.size()), nwords, 1);
  w.insert(w.end(), words.begin(), words.end());
  return put("TEXT", w, 72) == 0;
}

// The two modes differ when the phases do: halfway between 1 and i, the separate parts give 0.5 +
// 0.5i with modulus 0.71, while amplitude and phase keep modulus 1.
cfloat interpolated(const Bracket& b, cfloat x, cfloat y) {
  if (fourier_parameters.INTER == 1) return interp_ampphase(x, y, b.w1, b.w2);
  return cfloat(b.w1 * x.real() + b.w2 * y.real(), b.w1 * x.imag() + b.w2 * y.imag());
}

}  // namespace

// Interpolates modulus and phase linearly and rebuilds the complex number. The squares are summed
// in double precision so that large or small single-precision values neither overflow nor vanish.
std::complex<float> interp_ampphase(std::complex<float> a, std::complex<float> b, float w1, float w2) {
  auto mod = [](std::complex<float> z) {
    return static_cast<float>(std::sqrt(static_cast<double>(z.real()) * z.real() + static_cast<double>(z.imag()) * z.imag()));
  };
  const float A = mod(a), B = mod(b);
  float pa = phase_deg(a.real(), a.imag()) * PI / 180.0f;
  float pb = phase_deg(b.real(), b.imag()) * PI / 180.0f;
  constexpr float TWO_PI = PI + PI;
  // Brings the phases within half a turn of each other so that the interpolation takes the short
  // way round. For 170 and -170 degrees the second becomes 190 and the midpoint is 180; without
  // the step it would be 0.
  if (pb - pa > PI)
    pa += TWO_PI;
  else if (pb - pa < -PI)
    pb += TWO_PI;
  const float amp = w1 * A + w2 * B, ph = w1 * pa + w2 * pb;
  return {amp * static_cast<float>(std::cos(static_cast<double>(ph))), amp * std::sin(ph)};
}

void grfinit(std::string_view prefix_text) {
  const DatasetsModule& ds = datasets_module;
  const Dataset& d1 = ds.datasets(1);
  const GroupsModule& g = groups_module;
  const ResultKinds& k = result_kinds;
  const FourierParameters& p = fourier_parameters;
  const float L = p.LENGTH_SCALE;
  result_file.status = 0;
  // Shared by the failing steps below: the partly written file is discarded and the caller learns
  // of it from status and failed, not from a stop.
  auto failure = [&] {
    line("ERROR: Error opening geometry file in grfinit");
    result_file.status = -1;
    result_file.failed = true;
    discard_result_file(RESULT_FILE_UNIT);
  };
  int ios = 0;
  result_file.result_name = services::FILE_NAME(trimmed(prefix_text), "G1", ".KTF");
  open_result_file(RESULT_FILE_UNIT, result_file.result_name, ios);
  if (ios != 0) return failure();
  if (!select_result_file(RESULT_FILE_UNIT)) return failure();

  if (!head_records(RESULT_FILE_UNIT)) return failure();
  {
    // A negative depth is written as a flag 0 with no depth word, so the record has 4 words
    // instead of 5.
    const std::vector<float> w = d1.SEA_DEPTH < 0.0f ? std::vector<float>{4, d1.GRAV, d1.DENSITY, 0}
                                                     : std::vector<float>{5, d1.GRAV, d1.DENSITY, 1, d1.SEA_DEPTH};
    if (put("WGLOBDEF", w, 72) != 0) return failure();
  }
  for (int s = 1; s <= g.NSPEEDS; ++s)
    if (put("WBODCON", {7, fnum(s), 1, 1, 1, fnum(s), -g.speed_groups(s).speed}, 72) < 0) return failure();

  const Placement pl = placement();
  const auto mrp = moved(pl, d1.XMTN, d1.YMTN, d1.ZMTN);
  if (put("WBODY", body_record(1), 72) < 0) return failure();
  if (put("WMRPOINT", {5, 1, mrp[0] * L, mrp[1] * L, mrp[2] * L}, 72) < 0) return failure();

  const bool forced = d1.run_kind == 1;
  const int groups = std::max(g.NMODE_GROUPS, 1);
  // In a forced run NFREQS counts the frequencies of all mode groups together. With NFREQS = 12
  // and 3 groups there are 4 references, taken from output frequencies 3, 6, 9 and 12. The lower
  // limit of 1 on groups avoids a division by zero.
  const int nout = forced ? p.NFREQS / groups : p.NFREQS;
  // References count through the frequencies of heading 1, then heading 2, and so on. With 10
  // frequencies, heading 2 starts at 11, which is the I + refcount of write_ktf when refcount
  // starts at 0.
  int ref = 0;
  for (int h = 1; h <= g.NHEADINGS; ++h)
    for (int m = 1; m <= nout; ++m) {
      const float w = g.outfreqs(forced ? m * groups : m);
      if (put("WDRESREF", {10, fnum(++ref), 1, 2, 1, fnum(h), g.headings(h), 2, fnum(m), w}, 72) < 0)
        return failure();
    }
  if (k.NSEL > 0 && trimmed(d1.FILEPRESS) != "0")
    for (int q = 1; q <= k.NSEL; ++q) {
      // 25 words: 7 here, 3 for the centroid, 3 for the normal and 12 for the corners. Lengths
      // take the scale once and the area twice; the normal is a direction and takes none.
      std::vector<float> w = {25, 1, fnum(q), 1, d1.press_area(q) * L * L, fnum(d1.press_index(q)), 1};
      for (int c = 1; c <= 3; ++c) w.push_back(d1.press_centroid(c, q) * L);
      for (int c = 1; c <= 3; ++c) w.push_back(d1.press_normal(c, q));
      // The corners are grouped by coordinate: four x values, then four y, then four z.
      for (int x = 1; x <= 3; ++x)
        for (int c = 1; c <= 4; ++c) w.push_back(d1.press_corners(c, x, q) * L);
      if (put("W1PANEL", w, 72) < 0) return failure();
    }
  for (int q = 1; q <= k.NWE; ++q) {
    // Wave points are written with height 0 and take numbers 1 to NWE; the fluid points below
    // continue from NWE + 1. write_ktf uses the same numbers in its WFLUIDKN records.
    const auto pt = moved(pl, d1.wel_points(1, q), d1.wel_points(2, q), d1.wel_points(3, q));
    (void)put("WFKPOINT", {5, fnum(q), pt[0], pt[1], 0.0f}, 72);
  }
  for (int q = 1; q <= k.NOFF; ++q) {
    auto pt = moved(pl, d1.off_points(1, q), d1.off_points(2, q), d1.off_points(3, q));
    // Heights within 0.001 of zero after scaling count as the still water level. The point is not
    // yet scaled, so the limit is divided by L instead.
    if (std::fabs(pt[2]) < 0.001f / L) pt[2] = 0.0f;
    (void)put("WFKPOINT", {5, fnum(k.NWE + q), pt[0], pt[1], pt[2]}, 72);
  }
  // The number of heading-frequency references for which a result record can occur; the tables
  // below are sized with it.
  const int nhf = g.NHEADINGS * p.NFREQS;
  if (k.NWE + k.NOFF > 0) (void)put("WFLUIDKN", {-4, 2, fnum(nhf), fnum(k.NWE + k.NOFF)}, 72);
  if (k.NRM > 0) {
    (void)table("WRMPOINT", {g.NSPEEDS, k.NRM}, 2);
    (void)table("W1RELMOT", {g.NSPEEDS, nhf, k.NRM}, 3);
    for (int q = 1; q <= k.NRM; ++q) {
      // The points are stored relative to the motion reference point, so both must have gone
      // through the same placement before the subtraction.
      const auto pt = moved(pl, d1.rel_points(1, q), d1.rel_points(2, q), d1.rel_points(3, q));
      (void)put("WRMPOINT", {6, 1, fnum(q), (pt[0] - mrp[0]) * L, (pt[1] - mrp[1]) * L, (pt[2] - mrp[2]) * L}, 72);
    }
  }
  if (k.NSEL > 0 && table("W1PANPRE", {g.NSPEEDS, nhf, k.NSEL}, 3) != 0) return failure();
  if (d1.run_kind == 2) (void)table("W1EXFORC", {g.NSPEEDS, nhf}, 2);
  if (d1.run_kind == 3) (void)table("W1MOTION", {g.NSPEEDS, nhf}, 2);
  if (datasets_module.INFWADD == 1) (void)table("W2HDRIFT", {g.NSPEEDS, nhf}, 2);
  if (k.NSEC != 0) {
    const int counts[3] = {d1.NLOAD1, d1.NLOAD2, k.NSEC > 297 ? 0 : d1.NLOAD3};
    const int dirs = k.NSEC > 297 ? 1 : 3;
    const FArray<float, 2>* cuts[3] = {&d1.cuts_x, &d1.cuts_y, &d1.cuts_z};
    // Runs on over the directions, so that after the loops it holds the number of sections
    // written, which the W1SFORCE table needs. That table therefore has to come last.
    int number = 0;
    for (int dir = 1; dir <= dirs; ++dir)
      for (int j = 1; j <= counts[dir - 1]; ++j) {
        const FArray<float, 2>& c = *cuts[dir - 1];
        // The label is 100 times the direction plus the cut's place, so the second y cut is 202.
        // Labels of different directions stay apart as long as a direction has fewer than 100
        // cuts.
        std::vector<float> w = {14, 1, fnum(++number), 1, fnum(100 * dir + j), c(1, j), c(2, j), c(3, j),
                                dir == 1 ? 1.0f : 0.0f, dir == 2 ? 1.0f : 0.0f, dir == 3 ? 1.0f : 0.0f, c(1, j),
                                c(2, j), c(3, j)};
        if (put("WSECTION", w, 72) != 0) return failure();
      }
    (void)table("W1SFORCE", {g.NSPEEDS, number, nhf}, 3);
  }
}

// Writes the results of one heading group for speed group S. n is the number of analysed
// frequencies, kind selects the motion, force or matrix records, and refcount is the number of
// references used up by earlier calls. The result arrays must still be allocated.
void write_ktf(int S, int& refcount, int n, int kind, const std::array<int, 6>& mode_start) {
  const Dataset& d1 = datasets_module.datasets(1);
  const GroupsModule& g = groups_module;
  const ResultKinds& k = result_kinds;
  const ResultArrays& r = result_arrays;
  const FourierParameters& p = fourier_parameters;
  const FourierMainModule& m = fourier_main_state;
  ResultFileModule& st = result_file;
  auto stop_on = [](int ierr) {
    if (ierr == 0) return;
    line("ERROR: Error writing to KTF file");
    STOP_PROGRAM(0);
  };
  (void)select_result_file(RESULT_FILE_UNIT);
  // Begins empty at each call, so exact matching uses an analysed frequency once per heading
  // group, not once per run.
  std::vector<int> used;
  const float deg = PI / 180.0f;
  for (int I = 1; I <= p.NFREQS; ++I) {
    bracket(st.result, I, p.NFREQS, g.outfreqs(I), n, d1.ILIN != 0, used);
    const Bracket& br = st.result;
    // bracket gives places in the group's frequency list; group_slot turns them into the columns
    // under which the analyses stored their results.
    const int s1 = m.group_slot(std::max(std::min(br.i1, n), 1)), s2 = m.group_slot(std::max(std::min(br.i2, n), 1));
    auto value = [&](cfloat x, cfloat y) { return interpolated(br, x, y); };
    const float K = fnum(I + refcount);
    if (kind == 3 || kind == 2) {
      const FArray<cfloat, 2>& tf = kind == 3 ? r.rao_motion : r.tf_exforce;
      // The array is empty when its result kind was not allocated, and the record is then left
      // out.
      if (tf.size() > 0) {
        std::vector<float> w = {16, fnum(S), K, 1};
        for (int c = 1; c <= 6; ++c) {
          cfloat v = value(tf(c, s1), tf(c, s2));
          // Rotations 4 to 6 are turned from degrees to radians by scaling both parts, which
          // leaves the phase unchanged.
          if (kind == 3 && c >= 4) v = cfloat(v.real() * deg, v.imag() * deg);
          w.push_back(v.real());
          w.push_back(v.imag());
        }
        stop_on(put(kind == 3 ? "W1MOTION" : "W1EXFORC", w, 42));
      }
    }
    if (k.NSEC > 0) {
      const int counts[3] = {d1.NLOAD1, d1.NLOAD2, d1.NLOAD3};
      int number = 0;
      for (int dir = 1; dir <= 3; ++dir)
        for (int j = 1; j <= counts[dir - 1]; ++j) {
          std::vector<float> w = {17, fnum(S), fnum(++number), K, 1};
          for (int c = 1; c <= 6; ++c) {
            const cfloat v = value(r.gl_total.tf(dir, c, j, s1), r.gl_total.tf(dir, c, j, s2));
            w.push_back(v.real());
            w.push_back(v.imag());
          }
          stop_on(put("W1SFORCE", w, 42));
        }
    }
    for (int q = 1; q <= k.NRM; ++q) {
      const cfloat v = value(r.tf_relmot(q, s1), r.tf_relmot(q, s2));
      stop_on(put("W1RELMOT", {11, fnum(S), K, fnum(q), 1, 0, 0, 0, 0, v.real(), v.imag()}, 42));
    }
    for (int q = 1; q <= k.NWE; ++q) {
      // Of the two series per wave point the second is taken: for q = 2 that is series 4.
      // Multiplied by GRAV * DENSITY it fills words 5 and 6, where the fluid points have their
      // fourth series; the remaining words are 0.
      const cfloat v = value(r.tf_wel(2 * q, s1), r.tf_wel(2 * q, s2));
      const float f = d1.GRAV * d1.DENSITY;
      stop_on(put("WFLUIDKN", {12, K, fnum(q), 1, v.real() * f, v.imag() * f, 0, 0, 0, 0, 0, 0}, 42));
    }
    for (int q = 1; q <= k.NOFF; ++q) {
      std::vector<float> w = {12, K, fnum(k.NWE + q), 1};
      const cfloat pr = value(r.tf_kin(4 * q, s1), r.tf_kin(4 * q, s2));
      w.push_back(pr.real());
      w.push_back(pr.imag());
      // The fourth series has already been written, and the first three follow in order: for q =
      // 2, series 8 and then 5, 6, 7.
      for (int c = 3; c >= 1; --c) {
        const cfloat v = value(r.tf_kin(4 * q - c, s1), r.tf_kin(4 * q - c, s2));
        w.push_back(v.real());
        w.push_back(v.imag());
      }
      stop_on(put("WFLUIDKN", w, 42));
    }
    for (int q = 1; q <= k.NSEL; ++q) {
      const cfloat v = value(r.tf_pres(q, s1), r.tf_pres(q, s2));
      stop_on(put("W1PANPRE", {10, fnum(S), K, fnum(q), 0, 1, v.real(), v.imag(), fnum(q), 1}, 42));
    }
    if (datasets_module.INFWADD == 1 && r.drift_force.size() > 0) {
      // No interpolation here: the lower bracket column is used. The limit is needed because the
      // array keeps the size of the first heading group, while a later group may have more
      // frequencies.
      const int col = std::min(s1, static_cast<int>(r.drift_force.extent(1)));
      stop_on(put("W2HDRIFT", {6, fnum(S), K, r.drift_force(col, 1), r.drift_force(col, 2), r.drift_force(col, 6)}, 42));
    }
  }

  if (kind == 1 && r.added_mass.size() > 0) {
    // Numbers the matrices of the forced run through: nf for added mass, nf for damping, then the
    // mass and the restoring matrix.
    int counter = 0;
    const int nf = n / std::max(g.NMODE_GROUPS, 1);
    for (const FArray<float, 3>* a : {&r.added_mass, &r.damping}) {
      for (int q = 1; q <= nf; ++q) {
        std::vector<float> w = {42, fnum(++counter), 1, 1, fnum(q), a == &r.added_mass ? 12.0f : 21.0f};
        for (int j = 1; j <= 6; ++j)
          for (int i = 1; i <= 6; ++i) w.push_back((*a)(i, mode_start[static_cast<std::size_t>(j - 1)] + q, j));
        stop_on(put("W1MATRIX", w, 42));
      }
    }
    const Placement pl = placement();
    const auto mrp = moved(pl, d1.XMTN, d1.YMTN, d1.ZMTN);
    const panel_model::FrameRecord frame = {mrp[0], mrp[1], mrp[2], 0, 0, 0};
    for (const FArray<float, 2>* mat : {&d1.mass_matrix, &d1.restoring_matrix}) {
      // The conversion to the motion reference point works in place, so it gets a copy; otherwise
      // a second call would convert the dataset's matrix again.
      FArray<float, 2> copy = *mat;
      int status = 0;
      panel_model::MASS_FRAME_CONVERT2(frame, copy.data(), status);
      stop_on(status);
      std::vector<float> w = {42, fnum(++counter), 1, 1, 0, mat == &d1.mass_matrix ? 11.0f : 31.0f};
      for (int j = 1; j <= 6; ++j)
        for (int i = 1; i <= 6; ++i) w.push_back(copy(i, j));
      stop_on(put("W1MATRIX", w, 42));
    }
  }
  // Advances for every kind, also when few records were written, to stay in step with the
  // references from grfinit.
  refcount += p.NFREQS;
}

// Opens the load-transfer file and returns the number of panels in nlt, which the caller needs to
// size the pressure arrays and to call write_ktf_lt. Here lengths and masses are converted to the
// interface units.
void grfinit_lt(std::string_view load_prefix, int& nlt, int& status) {
  const Dataset& d1 = datasets_module.datasets(1);
  const GroupsModule& g = groups_module;
  const ResultKinds& k = result_kinds;
  const FourierParameters& p = fourier_parameters;
  const float L = p.LENGTH_SCALE, M = p.MASS_SCALE;
  status = 0;
  auto failure = [&](int s) {
    line("ERROR: Error writing to load output file");
    // A status of 0 would read as success to the caller, so it is replaced by -1.
    status = s != 0 ? s : -1;
    nlt = 0;  // no panels: nothing of the load transfer is analysed or written
    result_file.failed = true;
    discard_result_file(LOAD_RESULT_FILE_UNIT);
  };
  int ios = 0;
  result_file.load_name = services::FILE_NAME(trimmed(load_prefix), "G1", ".KTF");
  open_result_file(LOAD_RESULT_FILE_UNIT, result_file.load_name, ios);
  if (ios != 0) return failure(ios);
  if (!select_result_file(LOAD_RESULT_FILE_UNIT) || !head_records(LOAD_RESULT_FILE_UNIT)) return failure(-1);
  if (int e = table("WGLOBDEF", {0}, 0); e != 0) return failure(e);
  {
    // Density scales with mass over length cubed: L = 2 and M = 16 double it. Gravity and depth
    // take one length factor, as time is not scaled.
    const float rho = d1.DENSITY * M / (L * L * L);
    const std::vector<float> w = d1.SEA_DEPTH < 0.0f ? std::vector<float>{4, d1.GRAV * L, rho, 0}
                                                     : std::vector<float>{5, d1.GRAV * L, rho, 1, d1.SEA_DEPTH * L};
    if (int e = put("WGLOBDEF", w, 32); e != 0) return failure(e);
  }
  for (const auto& [name, sizes, code] : {std::tuple{"WBODCON", std::vector<int>{g.NSPEEDS}, 1},
                                          std::tuple{"WBODY", std::vector<int>{g.NSPEEDS}, 1},
                                          std::tuple{"W1POINT", std::vector<int>{g.NSPEEDS, k.NPF, 1}, 3}})
    if (int e = table(name, sizes, code); e != 0) return failure(e);
  const Placement pl = placement();
  for (int s = 1; s <= g.NSPEEDS; ++s) {
    if (int e = put("WBODCON", {7, fnum(s), 1, 1, 1, fnum(s), -g.speed_groups(s).speed * L}, 32); e < 0)
      return failure(e);
    // The body is repeated for each speed; the records differ in their second word, the speed
    // number.
    if (int e = put("WBODY", body_record(s), 32); e != 0) return failure(e);
    for (int q = 1; q <= k.NPF; ++q) {
      std::array<float, 3> pt = {d1.pf_points(1, q), d1.pf_points(2, q), d1.pf_points(3, q)};
      // With NPF = 5, points 1 to 3 get the placement and points 4 and 5 do not.
      if (q <= k.NPF - 2) pt = moved(pl, pt[0], pt[1], pt[2]);  // the rudders; the beam points as stored
      if (int e = put("W1POINT", {7, fnum(s), fnum(q), 1, pt[0], pt[1], pt[2]}, 32); e < 0) return failure(e);
    }
  }
  // Same numbering as in grfinit, but over NFREQS_LOAD frequencies, so a reference number of one
  // file does not apply to the other.
  int ref = 0;
  for (int h = 1; h <= g.NHEADINGS; ++h)
    for (int m = 1; m <= p.NFREQS_LOAD; ++m)
      if (int e = put("WDRESREF", {10, fnum(++ref), 1, 2, 1, fnum(h), g.headings(h), 2, fnum(m), g.outfreqs_load(m)}, 32);
          e < 0)
        return failure(e);
  // the panels of the solver's geometry file
  fio::OpenSpec spec;
  spec.file = trimmed(d1.FILEPR) + "_geo";
  spec.status = "OLD";
  spec.action = "READ";
  spec.form = "FORMATTED";
  constexpr int GEO_UNIT = 24;
  if (fio::OPEN(GEO_UNIT, spec) != 0) {
    line("ERROR: Error opening geometry file in grfinit");
    return failure(-1);
  }
  PanelGeometry geo;
  std::string message;
  const int read = read_panel_geometry(GEO_UNIT, spec.file, geo, message);
  (void)fio::CLOSE(GEO_UNIT);
  if (read != 0) {
    // a short or damaged file would give panels of another's corners: no load-transfer file
    line(message);
    return failure(-1);
  }
  // Set only after the geometry has been read completely; a failure while writing the panels sets
  // it back to 0.
  nlt = geo.np;
  for (int q = 1; q <= nlt; ++q) {
    std::vector<float> w = {25, 1, fnum(q), 1, geo.area(q) * L * L, fnum(q), 1, geo.centroid(1, q) * L,
                            geo.centroid(2, q) * L, geo.centroid(3, q) * L, geo.normal(1, q), geo.normal(2, q),
                            geo.normal(3, q)};
    for (int x = 1; x <= 3; ++x)
      for (int c = 1; c <= 4; ++c) w.push_back(geo.corners(c, x, q) * L);
    if (int e = put("W1PANEL", w, 32); e < 0) return failure(e);
  }
  if (k.NPF > 0)
    if (int e = table("W1POIFOR", {g.NSPEEDS, g.NHEADINGS * p.NFREQS_LOAD, k.NPF}, 3); e != 0) return failure(e);
}

// The counterpart of write_ktf for the load-transfer file, with its own frequencies, bracket and
// scaling. With nlt = 0 the pressure records are left out.
void write_ktf_lt(int S, int& refcount, int n, int kind, int nlt) {
  const Dataset& d1 = datasets_module.datasets(1);
  const GroupsModule& g = groups_module;
  const ResultKinds& k = result_kinds;
  const ResultArrays& r = result_arrays;
  const FourierParameters& p = fourier_parameters;
  const FourierMainModule& m = fourier_main_state;
  const float L = p.LENGTH_SCALE, M = p.MASS_SCALE;
  auto stop_on = [](int ierr) {
    if (ierr == 0) return;
    line("!!!!!!!!!!!!!!!!!!!!!!!!!");
    line("Error writing to KTF file");
    STOP_PROGRAM(0);
  };
  (void)select_result_file(LOAD_RESULT_FILE_UNIT);
  std::vector<int> used;
  for (int I = 1; I <= p.NFREQS_LOAD; ++I) {
    Bracket& br = result_file.load;
    bracket(br, I, p.NFREQS_LOAD, g.outfreqs_load(I), n, d1.ILIN != 0, used);
    const int s1 = m.group_slot(std::max(std::min(br.i1, n), 1)), s2 = m.group_slot(std::max(std::min(br.i2, n), 1));
    auto value = [&](cfloat x, cfloat y) { return interpolated(br, x, y); };
    const int K = I + refcount;
    if (kind == 3 && r.rao_motion.size() > 0) {
      std::vector<float> w = {16, fnum(S), fnum(K), 1};
      for (int c = 1; c <= 6; ++c) {
        cfloat v = value(r.rao_motion(c, s1), r.rao_motion(c, s2));
        // A rotation per unit wave amplitude is an angle over a length, so it is divided by L;
        // translations are length over length and need no factor.
        if (c >= 4) v = cfloat(v.real() * (PI / 180.0f) / L, v.imag() * (PI / 180.0f) / L);
        w.push_back(v.real());
        w.push_back(v.imag());
      }
      stop_on(put("W1MOTION", w, 24));
    }
    for (int q = 1; q <= nlt && r.tf_ltpres.size() > 0; ++q) {
      const cfloat v = value(r.tf_ltpres(q, s1), r.tf_ltpres(q, s2));
      // Pressure scales as density times gravity times height, M / L^3 * L * L = M / L, and per
      // unit wave amplitude as M / L^2.
      const float f = M / (L * L);
      // The second word numbers the records through the references: with 500 panels, panel 7 of
      // reference 3 gets 2 * 500 + 7 = 1007.
      stop_on(put("W1PANPRE", {10, fnum((K - 1) * nlt + q), fnum(K), fnum(S), 1, 1, v.real() * f, v.imag() * f, fnum(q), 1},
                  24));
    }
    for (int q = 1; q <= k.NPF && r.tf_ptfor.size() > 0; ++q) {
      std::vector<float> w = {12, fnum(S), fnum(K), fnum(q), 1, 1};
      for (int c = 2; c >= 0; --c) {
        const cfloat v = value(r.tf_ptfor(3 * q - c, s1), r.tf_ptfor(3 * q - c, s2));
        // A force scales with M * L, so per unit wave amplitude the factor is M alone.
        w.push_back(v.real() * M);
        w.push_back(v.imag() * M);
      }
      stop_on(put("W1POIFOR", w, 24));
    }
  }
  refcount += p.NFREQS_LOAD;
}

// Closes one result file after its last record. failure becomes 1 when the end record could not be
// written and 2 when only closing the database failed; in both cases the file is discarded and
// false is returned.
bool end_result_file(int unit, int& failure) {
  failure = 0;
  if (!fio::unit_is_open(unit)) return true;  // removed after a failure
  (void)select_result_file(unit);
  // The file is selected again just before, since the other one may have been written last.
  if (put("IEND", {4, 2, 0, 0}, 4) != 0) failure = 1;
  int ierr = 0;
  // Called even when the end record failed, so the database layer is closed before the file is
  // discarded.
  db::CLOS73(0, ierr);
  if (ierr != 0 && failure == 0) failure = 2;
  if (failure != 0) {
    result_file.failed = true;
    discard_result_file(unit);
    return false;
  }
  // complete: it takes its name with the other result files at the end of the run
  if (fio::CLOSE(unit) != 0) {
    result_file.failed = true;
    line("ERROR: The result file " + (unit == LOAD_RESULT_FILE_UNIT ? result_file.load_name : result_file.result_name) +
         " could not be completed: " + fio::last_iomsg());
    discard_result_file(unit);
  }
  return true;
}

}  // namespace kelvo::fourier
