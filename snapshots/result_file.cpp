// The result interface file <PREFIX>G1.KTF: the head of definition records, the records of one
// snapshot and the end record, all through the record layer of the database library.
#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "database/records.hpp"
#include "panel_model/panel_model.hpp"
#include "platform/fio.hpp"
#include "results/snapshot_layouts.hpp"
#include "results/solver_setup.hpp"
#include "services/date_record.hpp"
#include "services/files.hpp"
#include "services/program.hpp"
#include "snapshots/snapshots.hpp"

namespace kelvo::snapshots {

namespace {

namespace db = kelvo::database;
namespace L = kelvo::results::snapshot_layout;

// Record words are floats, so counts and numbers are converted too; a float holds whole numbers
// exactly up to 16777216.
float fnum(int v) { return static_cast<float>(v); }

// Called before the head, again at the start of each snapshot and before the end record, so that
// the record layer writes to RESULT_UNIT.
[[nodiscard]] bool select_result_file() {
  int in = -1, out = RESULT_UNIT, ierr = 0;
  db::SRES73(in, "FORMATTED", out, "FORMATTED", 0, ierr);
  return ierr == 0;
}

// One record of the words given (all of them, also where the record's first word counts fewer
// or more); false when the write fails.
[[nodiscard]] bool put(std::string_view name, std::vector<float> words) {
  // n keeps the count of real words, while the buffer is filled with zeros to at least 72: a
  // record of 5 words is passed with n = 5 and len = 72.
  const int n = static_cast<int>(words.size());
  words.resize(std::max<std::size_t>(words.size(), 72), 0.0f);
  int len = static_cast<int>(words.size()), ierr = 0;
  db::PRES73(name, n, std::span<float>(words.data(), words.size()), len, ierr);
  return ierr == 0;
}

// ST_WRITE, with the failure line naming the result file and the cause.
int write_failed() {
  // failure() keeps only the first detail it is given, so a line recorded earlier in the run is
  // not replaced by this one.
  const std::string& name = snapshot_module.result_name;
  return failure(ST_WRITE, "       " + name + " cannot be written (under its working name " + name + ".part): " +
                               fio::last_iomsg());
}

[[nodiscard]] bool table(std::string_view name, std::vector<int> sizes, int code) {
  int ierr = 0;
  db::PTAB73(name, std::span<const int>(sizes.data(), sizes.size()), code, ierr);
  return ierr == 0;
}

struct Placement {
  float x0, y0, z0, ax, ay, az;
  bool rotate_first;
};
// Only the angles are converted here, to radians; the shifts stay in the solver's length unit, as
// do the points they are applied to.
Placement placement() {
  const results::SolverSetup& s = results::solver_setup;
  return {s.DX, s.DY, s.DZ, s.HEEL * DEG_TO_RAD, s.TRIM * DEG_TO_RAD, s.ROTZ * DEG_TO_RAD, s.ROTATE_FIRST};
}
// The coordinates are taken by value and transformed in place, so the caller's point is unchanged.
// The result is not yet scaled by SC_LEN; body_record() does that afterwards.
std::array<float, 3> placed(const Placement& p, float x, float y, float z) {
  panel_model::TRANSFORM_POINT(x, y, z, p.x0, p.y0, p.z0, p.ax, p.ay, p.az, p.rotate_first);
  return {x, y, z};
}

// WBODY: particulars, placed points, the rotation R = Rz(az) Ry(ay) Rx(ax) row by row and
// the offsets of the panel model.
std::vector<float> body_record() {
  const results::SolverSetup& st = results::solver_setup;
  const SnapshotModule& m = snapshot_module;
  const float s = m.SC_LEN, ms = m.SC_MAS;
  const Placement p = placement();
  // Lengths take one factor s, areas two and the volume three: with s = 1000 an area of 2 becomes
  // 2000000. With the points, the rotation and the offsets appended below, the record comes to 32
  // words, and their order is the record's layout.
  std::vector<float> w = {L::WBODY_WORDS, 1, st.PAR_LENGTH * s, st.PAR_MASS * ms, st.PAR_AREA_1 * s * s, st.PAR_AREA_2 * s * s,
                          st.PAR_VOLUME * s * s * s};
  const auto a = placed(p, st.PAR_POINT_A[0], st.PAR_POINT_A[1], st.PAR_POINT_A[2]);
  const auto b = placed(p, st.PAR_POINT_B[0], st.PAR_POINT_B[1], st.PAR_POINT_B[2]);
  const auto r = placed(p, st.XMTN, st.YMTN, st.ZMTN);
  for (const auto& pt : {a, b, r})
    for (float v : pt) w.push_back(v * s);
  const float c1 = std::cos(p.ax), s1 = std::sin(p.ax), c2 = std::cos(p.ay), s2 = std::sin(p.ay);
  const float c3 = std::cos(p.az), s3 = std::sin(p.az);
  // With only az = 90 degrees the first column is (0, 1, 0), so the x axis turns onto the y axis.
  // Each row is followed by a zero word, which makes four words per row.
  const float rows[3][3] = {{c2 * c3, s1 * s2 * c3 - c1 * s3, c1 * s2 * c3 + s1 * s3},
                            {c2 * s3, s1 * s2 * s3 + c1 * c3, c1 * s2 * s3 - s1 * c3},
                            {-s2, s1 * c2, c1 * c2}};
  for (const auto& row : rows) {
    for (float v : row) w.push_back(v);
    w.push_back(0.0f);
  }
  float ox = st.DX, oy = st.DY, oz = st.DZ;
  // With zero shifts the inverse call undoes only the rotation. The offsets then fit a shift made
  // before the rotation, since R x + d = R (x + R^-1 d).
  if (p.rotate_first) panel_model::TRANSFORM_POINT_INV(ox, oy, oz, 0.0f, 0.0f, 0.0f, p.ax, p.ay, p.az, true);
  w.push_back(ox * s);
  w.push_back(oy * s);
  w.push_back(oz * s);
  w.push_back(1.0f);
  return w;
}

// Stops at the first record that fails; OPEN_SNAPSHOT_FILE turns false into ST_WRITE. The instants
// must already be in their final order, because the numbers paired with them here are the ones the
// snapshot records refer to.
[[nodiscard]] bool head_records(std::string_view title_text, const FArray<float, 1>& time) {
  const results::SolverSetup& st = results::solver_setup;
  const SnapshotModule& m = snapshot_module;
  const float s = m.SC_LEN, ms = m.SC_MAS;
  if (!put(L::IDENT, {5, 1, 1, 0, 0})) return false;
  services::ProgramTexts texts;
  services::PROGRAM_IDENT("kelvo_snapshots", texts);
  int nrec = 0, ierr = 0;
  services::PUT_DATE_RECORD(RESULT_UNIT, -1, texts.id.substr(0, 13), texts.version, texts.release, nrec, ierr);
  if (ierr < 0) return false;
  std::string title(title_text.substr(0, std::min<std::size_t>(72, title_text.size())));
  title.resize(72, ' ');
  // The five leading words and these 19 make up the 24 that the record's first word states, so the
  // size of this vector and that count must change together.
  std::vector<float> words(19);
  int nchar = 0, nwords = 0;
  db::DB_TEXT_WORDS(title, nchar, std::span<float>(words.data(), words.size()), nwords, 1);
  std::vector<float> text = {24, 1, 0, 1, 72};
  text.insert(text.end(), words.begin(), words.end());
  if (!put(L::TEXT, text)) return false;
  // Density is mass over length cubed: with s = 1000 and ms = 1, a gravity of 9.81 becomes 9810
  // and a density of 1025 becomes 1.025e-6.
  if (!put(L::WGLOBDEF, {4, st.GRAV * s, st.DENSITY * ms / (s * s * s), 0})) return false;
  if (!put(L::WBODCON, {7, 1, 1, 1, 1, 1, 0})) return false;
  if (!put(L::WBODY, body_record())) return false;
  for (int i = 1; i <= m.n; ++i)
    if (!put(L::WDRESREF, {L::WDRESREF_WORDS, fnum(i), 1, 1, 3, fnum(i), time(i)})) return false;
  if (m.np > 0) {
    if (!table(L::W1POINT, {1, m.np}, 2)) return false;
    const Placement p = placement();
    for (int j = 1; j <= m.np; ++j) {
      std::array<float, 3> x = {st.FORCE_POINTS(1, j), st.FORCE_POINTS(2, j), st.FORCE_POINTS(3, j)};
      // With np = 5 points 1 to 3 are placed and 4 and 5 are written as they were read.
      if (j <= m.np - 2) x = placed(p, x[0], x[1], x[2]);  // the two couple points stay unplaced
      if (!put(L::W1POINT, {L::W1POINT_WORDS, 1, fnum(j), 1, x[0], x[1], x[2]})) return false;
    }
  }
  return true;
}

// <FILEPR>_geo: the panel count, then per panel seven lines (corners, centre, normal, area);
// one W1PANEL record per panel. 0, ST_NO_GEOMETRY or ST_WRITE.
[[nodiscard]] int panel_records() {
  SnapshotModule& m = snapshot_module;
  const float s = m.SC_LEN;
  fio::OpenSpec spec;
  const std::string& filepr = results::solver_setup.FILEPR;
  // For a name of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the name
  // becomes empty instead of failing.
  spec.file = filepr.substr(0, filepr.find_last_not_of(' ') + 1) + "_geo";
  spec.status = "OLD";
  spec.action = "READ";
  if (fio::OPEN(GEOMETRY_UNIT, spec) != 0) {
    const std::string item = filepr.substr(0, filepr.find_last_not_of(' ') + 1);
    if (item.empty() || item == "0")
      return failure(ST_NO_GEOMETRY, "       " + spec.file + ": FILEPR is not set in the solver input " + m.input_file +
                                         "; the solver writes the panel pressures and their geometry file <FILEPR>_geo"
                                         " only when FILEPR names them");
    return failure(ST_NO_GEOMETRY, "       " + fio::last_iomsg() + " (the geometry file <FILEPR>_geo of FILEPR = '" +
                                       item + "' in " + m.input_file + ")");
  }
  // Each call is a read statement of its own and so begins on a new line; values left over on the
  // previous line are not picked up.
  auto read_line_values = [](std::span<float> v) {
    fio::Reader r(GEOMETRY_UNIT, "*");
    r >> v;
    return r.finish() == 0;
  };
  // a geometry file that ends early or holds no number where one is due fails: its panels
  // would be written with made-up values
  auto bad_geometry = [&](std::string_view expected) {
    fio::Writer w(LISTING_UNIT, "*");
    w << "ERROR: Geometry file " + spec.file + ", line " + std::to_string(fio::line_number(GEOMETRY_UNIT) + 1) +
             ": expected " + std::string(expected);
    (void)w.finish();
    (void)fio::CLOSE(GEOMETRY_UNIT);
    // The cause has gone to the listing, not to failure(), so the caller gets only the status.
    return ST_NO_GEOMETRY;
  };
  {
    fio::Reader r(GEOMETRY_UNIT, "*");
    r >> m.npan;
    // A count of zero is accepted and simply gives no panel records.
    if (r.finish() != 0 || m.npan < 0) return bad_geometry("the panel count");
  }
  for (int k = 1; k <= m.npan; ++k) {
    float corner[4][3] = {}, centre[3] = {}, normal[3] = {}, area = 0;
    bool ok = true;
    // The && chain stops reading at the first line that fails, so the unit's line number still
    // belongs to that place when bad_geometry() reports it.
    for (auto& c : corner) ok = ok && read_line_values(c);
    ok = ok && read_line_values(centre) && read_line_values(normal) && read_line_values(std::span<float>(&area, 1));
    if (!ok) return bad_geometry("the corners, centre, normal and area of panel " + std::to_string(k));
    // A list-directed read accepts NaN and Infinity as numbers, so a successful read does not
    // prove that the values are usable.
    bool finite = std::isfinite(area);
    // The corners lie contiguously as 4 x 3 floats and are scanned as 12 values from the first
    // one; centre and normal have 3 each.
    for (const float* v : {&corner[0][0], centre, normal})
      for (int c = 0; c < (v == &corner[0][0] ? 12 : 3); ++c) finite = finite && std::isfinite(v[c]);
    if (!finite) {
      // the line read last is that of the area
      const long last = fio::line_number(GEOMETRY_UNIT);
      fio::Writer w(LISTING_UNIT, "*");
      w << "ERROR: Geometry file " + spec.file + ", lines " + std::to_string(last - 6) + " to " + std::to_string(last) +
               ": the corners, centre, normal or area of panel " + std::to_string(k) + " are not finite";
      (void)w.finish();
      (void)fio::CLOSE(GEOMETRY_UNIT);
      return ST_NO_GEOMETRY;
    }
    // The area takes s twice and the centre once; the normal is a direction and stays unscaled.
    std::vector<float> w = {L::W1PANEL_WORDS, 1, fnum(k), 1, area * s * s, fnum(k), 1, centre[0] * s, centre[1] * s, centre[2] * s,
                            normal[0], normal[1], normal[2]};
    // Corners go out by axis, not by point: the four x values, then the four y, then the four z.
    for (int d = 0; d < 3; ++d)
      for (const auto& c : corner) w.push_back(c[d] * s);
    if (!put(L::W1PANEL, w)) {
      (void)fio::CLOSE(GEOMETRY_UNIT);
      return write_failed();
    }
  }
  (void)fio::CLOSE(GEOMETRY_UNIT);
  return 0;
}

}  // namespace

// Finds the loaded stretch of section k of ns, with start measured from the beam's first end and
// end from its last. The sign of w tells which part is wetted: negative the far part, positive the
// near part. With k = 2, ns = 4, h = 2 and w = 0.5, start is 2 and end is 4 + 1 = 5, which leaves
// 1 of the beam's length 8 loaded.
SectionLoad section_load(int k, int ns, float h, float w, const float* F, float s, float m) {
  SectionLoad l;
  l.start = static_cast<float>(k - 1) * h;
  l.end = static_cast<float>(ns - k) * h;
  if (w < 0.0f)
    l.start += (1.0f + w) * h;
  else if (w > 0.0f && w < 1.0f)
    l.end += (1.0f - w) * h;
  l.start *= s;
  l.end *= s;
  // The force is spread over the wetted length only: F = 10, h = 2 and w = 0.5 give 10 before
  // scaling. The test also avoids dividing by zero for a dry section. Force scales with m s and
  // length with s, so m alone remains.
  if (w != 0.0f)
    for (int c = 0; c < 3; ++c) l.q[static_cast<std::size_t>(c)] = F[c] / (h * std::fabs(w)) * m;
  return l;
}

// Needs n, np, the scales and input_file in the module and the solver set-up already read.
// result_name is set before the file is opened, because both the failure line and the removal of
// the working file depend on it.
void OPEN_SNAPSHOT_FILE(std::string_view prefix, std::string_view title, const FArray<float, 1>& time,
                        int& status) {
  SnapshotModule& m = snapshot_module;
  status = 0;
  m.result_name = services::FILE_NAME(prefix, L::RESULT_NAME, L::RESULT_EXTENSION);
  int ios = 0;
  // written under a working name; the file takes its own name when the run is complete
  services::OPEN_FILE(RESULT_UNIT, "", m.result_name + ".part", "", "NEW", "FORMATTED", ios);
  if (ios != 0 || !select_result_file() || !head_records(title, time)) {
    status = write_failed();
    return;
  }
  if ((status = panel_records()) != 0) return;
  if (m.np > 0 && !table(L::W1POIFOR, {1, m.n, m.np}, 3)) status = write_failed();
}

void PUT_SNAPSHOT_RECORDS(int i, int& status) {
  const SnapshotModule& m = snapshot_module;
  const results::SolverSetup& st = results::solver_setup;
  const float s = m.SC_LEN, ms = m.SC_MAS;
  status = ST_WRITE;
  // every return before the end is a failed write
  struct Failed {
    // Holds a reference, so the destructor sees the value status has at the return, and a plain
    // return below is enough to report the failure.
    int& status;
    ~Failed() {
      if (status != 0) status = write_failed();
    }
  } failed{status};
  if (!select_result_file()) return;
  const float fi = fnum(i);
  if (m.has_motion) {
    const struct {
      std::string_view name;
      const Series* series;
      float scale;  // of the translations
    } kinds[] = {{L::W1MOTION, &m.motion, 1.0f}, {L::W1VELOCI, &m.velocity, s}, {L::W1ACCELE, &m.acceleration, s}};
    for (const auto& k : kinds) {
      const std::vector<float>& v = k.series->selected;
      std::vector<float> w = {L::MOTION_WORDS, 1, fi, 0};
      for (int c = 0; c < 3; ++c) w.push_back(v[static_cast<std::size_t>(c)] * k.scale);
      // The last three components are rotations in degrees and are written in radians, whatever
      // the scale of the translations.
      for (int c = 3; c < 6; ++c) w.push_back(v[static_cast<std::size_t>(c)] * DEG_TO_RAD);
      if (!put(k.name, w)) return;
    }
  }
  // Pressure is force over area, ms s / s^2: with s = 1000 and ms = 1 the factor is 0.001, while
  // that of forces is 1000.
  const float pscale = ms / s;
  if (st.IRESTYP != 3) {
    // Record numbers run on through the snapshots: with 200 panels, panel 5 of snapshot 3 gets 2 *
    // 200 + 5 = 405.
    for (int k = 1; k <= m.npan; ++k)
      if (!put(L::W1PANPRE, {L::W1PANPRE_WORDS, fnum((i - 1) * m.npan + k), fi, 1, 1, 0,
                            m.pressure.selected[static_cast<std::size_t>(k - 1)] * pscale, fnum(k), 1}))
        return;
  } else if (i == 1 && m.npan > 0) {
    // For this result type a single pressure is written, with the first snapshot only; the npan
    // test keeps selected[0] from being read when there are no panels.
    if (!put(L::W1PANPRE, {L::W1PANPRE_WORDS, 1, 1, 1, 1, 0, m.pressure.selected[0] * pscale, 1, 1})) return;
  }
  const float fscale = ms * s;
  if (m.has_point_forces)
    for (int j = 1; j <= m.np; ++j) {
      // Three components per point: those of point 3 start at offset 6.
      const float* f = m.point_force.selected.data() + 3 * (j - 1);
      if (!put(L::W1POIFOR, {L::W1POIFOR_WORDS, 1, fi, fnum(j), 1, 0, f[0] * fscale, f[1] * fscale, f[2] * fscale})) return;
    }
  if (m.slender) {
    const SectionTable& t = m.sections;
    const std::vector<float>& v = m.slender_force.selected;
    for (int k = 1; k <= t.nsec; ++k) {
      const float* rec = v.data() + 7 * (k - 1);  // first force triple, wetted fraction, second triple
      const SectionLoad l = section_load(t.index(k), t.count(k), t.length(k), rec[3], rec, s, ms);
      if (!put(L::BELOAD1, {L::LOAD_LENGTH_WORD, fi, 1, 0, 1, fnum(t.element(k)), l.start, l.end, 6, 0, l.q[0], l.q[1], l.q[2], l.q[0],
                           l.q[1], l.q[2], 0}))
        return;
    }
    for (int k = 1; k <= t.nnode; ++k) {
      // The node values follow the seven of each section, six to a node: with 10 sections, node 3
      // starts at 70 + 12 = 82. Only its first three values are used.
      const float* f = v.data() + 7 * t.nsec + 6 * (k - 1);
      if (!put(L::BNLOAD, {L::LOAD_LENGTH_WORD, fi, 1, 0, 0, fnum(t.node(k)), 6, f[0] * fscale, f[1] * fscale, f[2] * fscale, 0, 0, 0}))
        return;
    }
    if (m.aux_force.present)
      for (int j = 1; j <= m.na; ++j) {
        const float* f = m.aux_force.selected.data() + 6 * (j - 1);
        // Moments are force times length and so take one more factor s than the forces.
        const float mscale = fscale * s;
        if (!put(L::BNLOAD, {L::LOAD_LENGTH_WORD, fi, 1, 0, 0, fnum(m.aux_node(j)), 6, f[0] * fscale, f[1] * fscale, f[2] * fscale,
                            f[3] * mscale, f[4] * mscale, f[5] * mscale}))
          return;
      }
  }
  // Must stay the last step: the guard's destructor runs after it and leaves a zero status alone.
  status = 0;
}

void PUT_END_RECORD(int& status) {
  status = select_result_file() && put(L::IEND, {4, 2, 0, 0}) ? 0 : ST_IEND;
  // Called only to record the failure line; its ST_WRITE is dropped so that the caller still sees
  // ST_IEND.
  if (status != 0) (void)write_failed();
}

}  // namespace kelvo::snapshots
