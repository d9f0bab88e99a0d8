/*
 * Sets up the body matrices (mass, damping, stiffness, and 6-row matrices per load cut) and the
 * mass summary from the mode/matrix file, from a list of point masses, or from the input's own
 * mass values. massdata picks the source in that order; for the first two, MASS_DATA_FROM_MATRIX
 * turns the mass matrix back into mass, centre and radii for a comparison table. FILEMODE_OUT
 * writes the matrix file that massdata reads back, so header and matrix records must keep the same
 * order on both sides. RUN_CHECKSUM ties such a file to its run: it is computed at writing,
 * computed again after reading, and the two texts must be equal. Errors are written to the listing
 * and end in STOP_PROGRAM.
 */
#include "input/body_mass.hpp"

#include <cmath>
#include <limits>

#include "input/detail.hpp"
#include "input/input_files.hpp"
#include "input/shapes.hpp"
#include "panel_model/modes.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"

namespace kelvo::input {

// The matrix-file branch of massdata refills shape_files in mode order, mode 7 first; GET_SHAPES
// and RUN_CHECKSUM then take the names from here.
MassDataModule mass_data;

using detail::free_line;
using detail::line;
using detail::trimmed;

// Record layouts of the mode/matrix file.
namespace {
// Seven significant digits a value, at most 100 values a line. A longer row goes on over the next
// line, which the list-directed reader accepts.
constexpr const char* kRowFormat = "(1P,100E15.6E2)";
constexpr const char* kCutTitleFormat = "(A,I3,A)";
// The check sum is read back as a field of 20 characters, so RUN_CHECKSUM pads its text to exactly
// this width.
constexpr const char* kChecksumFormat = "(A20)";

// The quotes keep a name with blanks, commas or slashes together in a list-directed read, and an
// apostrophe inside is doubled so that it does not end the name: bob's.dat becomes 'bob''s.dat'.
std::string quoted(std::string_view name) {
  std::string q = "'";
  for (char c : detail::trim_right(name)) {
    q += c;
    if (c == '\'') q += c;
  }
  return q + "'";
}

// One row (1..nmot) of a matrix whose element (i, k) is at(i, k).
template <class At>
[[nodiscard]] int write_row(int unit, int nmot, At at) {
  fio::Writer w(unit, kRowFormat);
  for (int k = 1; k <= nmot; ++k) w << at(k);
  return w.finish();
}

// The three matrices of one cut direction. The pointers lead into the caller's BodyMatrices, so a
// group must not outlive it.
struct CutGroup {
  const char* axis;
  int count;
  FArray<float, 3>* m;
  FArray<float, 3>* d;
  FArray<float, 3>* s;
};
}  // namespace

// Must run before the matrices are read or computed, as the code that fills them does not size
// them. A cut matrix is indexed (load component 1..6, mode 1..nmot, cut 1..n).
void allocate_body_matrices(BodyMatrices& b, int nmot, int n1, int n2, int n3) {
  b.mass.resize(nmot, nmot);
  b.damping.resize(nmot, nmot);
  b.stiffness.resize(nmot, nmot);
  for (auto [a, n] : {std::pair{&b.x_mass, n1}, {&b.x_damping, n1}, {&b.x_stiffness, n1}, {&b.y_mass, n2},
                      {&b.y_damping, n2}, {&b.y_stiffness, n2}, {&b.z_mass, n3}, {&b.z_damping, n3},
                      {&b.z_stiffness, n3}})
    a->resize(6, nmot, n);
}

// The last backslash decides where the name starts; a slash counts only in a path without a
// backslash. The result is padded with blanks to at least 200 characters, so callers trim it
// before they compare or sum it.
std::string STRIP_DIRECTORY(std::string_view path) {
  const std::string_view p = detail::trim_right(path);
  std::size_t cut = p.rfind('\\');
  if (cut == std::string_view::npos) cut = p.rfind('/');
  std::string r(cut == std::string_view::npos ? p : p.substr(cut + 1));
  r.resize(std::max<std::size_t>(200, r.size()), ' ');
  return r;
}

// Changes only A to Z. Other bytes, such as accented letters, stay as they are, and the length is
// kept.
std::string LOWER_CASE(std::string_view text) {
  std::string r(text);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

// Sums weighted terms of the file names, load cuts and mode shapes into one text. The shapes of
// modes 7 to nmot must be loaded before the call, since they are evaluated here. As the result is
// compared with one stored in a file, a change to any weight, cast or order of summation can make
// existing matrix files fail.
std::string RUN_CHECKSUM(std::string_view file_tvg, std::string_view file_drygeo, const CutData& c,
                         const std::vector<std::string>& shape_files, int nmot, int listing) {
  constexpr int kOut = 6;  // the diagnostic block goes to standard output
  free_line(kOut, "BEGIN Check sum details...");
  free_line(kOut, "filtvg  = ", trimmed(file_tvg));
  free_line(kOut, "filgeo  = ", trimmed(file_drygeo));
  free_line(kOut, "nload1  = ", c.NLOAD1);
  free_line(kOut, "nload2  = ", c.NLOAD2);
  free_line(kOut, "nload3  = ", c.NLOAD3);
  free_line(kOut, "xload1  = ", *c.XLOAD1);
  free_line(kOut, "xload2  = ", *c.XLOAD2);
  free_line(kOut, "xload3  = ", *c.XLOAD3);
  free_line(kOut, "boxload1 = ", *c.BOXLOAD1);
  free_line(kOut, "boxload2 = ", *c.BOXLOAD2);
  free_line(kOut, "boxload3 = ", *c.BOXLOAD3);
  free_line(kOut, "zshear1 = ", *c.ZSHEAR1);
  free_line(kOut, "zshear2 = ", *c.ZSHEAR2);
  free_line(kOut, "zshear3 = ", *c.ZSHEAR3);
  {
    fio::Writer w(kOut, "*");
    w << "filshape = ";
    for (const auto& s : shape_files) w << trimmed(s);
    (void)w.finish();
  }
  free_line(kOut, "nmot = ", nmot);
  free_line(kOut, "END Check sum details...");

  // Without the step through unsigned char, a byte above 127 would count as negative where char is
  // signed, and the sum would depend on the platform.
  auto code = [](char ch) { return static_cast<int>(static_cast<unsigned char>(ch)); };
  // The terms are rounded to float before they are added in double. Computing them in double
  // throughout would move the last digits of the sum.
  double S = static_cast<double>(static_cast<float>(nmot) * 23.17f);
  const std::string a = STRIP_DIRECTORY(file_tvg);
  const std::string_view at = detail::trim_right(a);
  // The weight by position makes the order of characters count: "ab" adds (1*97 + 2*98) * 0.12 =
  // 35.16, "ba" adds 35.04. Only the name counts, so a file may move to another directory.
  for (std::size_t i = 1; i <= at.size(); ++i)
    S += static_cast<double>(static_cast<float>(static_cast<int>(i) * code(at[i - 1])) * 0.12f);
  free_line(listing, "Checksum:file_tvg", std::string(at), S);
  const std::string b = STRIP_DIRECTORY(file_drygeo);
  const std::string_view bt = detail::trim_right(b);
  // A factor other than that of the first name, so that exchanging the two files changes the sum.
  for (std::size_t i = 1; i <= bt.size(); ++i)
    S += static_cast<double>(static_cast<float>(static_cast<int>(i) * code(bt[i - 1])) * 0.21f);
  free_line(listing, "Checksum:file_geo", std::string(bt), S);
  // shape_files needs at least nmot - 6 names, or at() throws; with nmot = 6 the loop does not
  // run. The file number j enters the weight, so the order of the files counts: a leading 'a' adds
  // 97 * 0.38 = 36.86 in the first file and 97 * 0.55 = 53.35 in the second.
  for (int j = 1; j <= nmot - 6; ++j) {
    const std::string s = STRIP_DIRECTORY(shape_files.at(static_cast<std::size_t>(j - 1)));
    const std::string_view st = detail::trim_right(s);
    for (std::size_t i = 1; i <= st.size(); ++i)
      S += static_cast<double>(static_cast<float>(code(st[i - 1])) *
                               (static_cast<float>(i) * 0.21f + static_cast<float>(j) * 0.17f));
    free_line(listing, "Checksum:file_shape", j, std::string(st), S);
  }
  S = S + static_cast<double>(static_cast<float>(c.NLOAD1) * 11.1f) +
      static_cast<double>(static_cast<float>(c.NLOAD2) * 12.2f) +
      static_cast<double>(static_cast<float>(c.NLOAD3) * 13.3f);
  free_line(listing, "Checksum:nload123", S);

  // One cut direction with its own weights, so that the same cut data moved to another direction
  // gives another sum.
  struct Group {
    int n;
    const FArray<float, 2>* X;
    const FArray<float, 1>* Z;
    const FArray<float, 2>* B;
    float w1, w2, w3, factor, wz, wb;
    const char* label;
  };
  const Group groups[3] = {
      {c.NLOAD1, c.XLOAD1, c.ZSHEAR1, c.BOXLOAD1, 10.1f, 8.3f, 0.3f, 0.74f, 12.45f, 11.4f, "Checksum: xload1,boxload1"},
      {c.NLOAD2, c.XLOAD2, c.ZSHEAR2, c.BOXLOAD2, 7.1f, 12.9f, 8.3f, 0.94f, 6.14f, 9.7f, "Checksum: xload2,boxload2"},
      {c.NLOAD3, c.XLOAD3, c.ZSHEAR3, c.BOXLOAD3, 6.7f, 5.2f, 11.3f, 0.94f, 9.24f, 11.3f, "Checksum: xload3,boxload3"},
  };
  constexpr float kBoxLimit = 3.0625410e38f;
  for (const Group& g : groups) {
    for (int j = 1; j <= g.n; ++j) {
      const float t = ((*g.X)(1, j) * g.w1 + (*g.X)(2, j) * g.w2 + (*g.X)(3, j) * g.w3) * g.factor;
      S += static_cast<double>(t);
      S += static_cast<double>((*g.Z)(j) * g.wz);
      for (int m = 1; m <= 6; ++m) {
        const float v = (*g.B)(m, j);
        // Bounds of this size or larger are left out of the sum altogether, their share of the cut
        // number j included. A NaN fails the test too and is left out.
        if (std::fabs(v) < kBoxLimit)
          S += static_cast<double>((static_cast<float>(j) + v * static_cast<float>(m)) * g.wb);
      }
    }
    free_line(listing, g.label, S);
  }
  static const float samples[5][3] = {{1054.02f, 1209.29f, 1000.82f},
                                      {-1032.75f, -1102.04f, -1304.65f},
                                      {3.14f, 2.19f, 5.12f},
                                      {102.37f, 22.18f, -7.84f},
                                      {-35.85f, -14.32f, -4.96f}};
  // Sampling the shapes at five fixed points lets the sum notice a shape file whose content
  // changed under the same name.
  for (int k = 7; k <= nmot; ++k)
    for (int p = 1; p <= 5; ++p) {
      const auto v = panel_model::GET_MODE_VECTOR(k, samples[p - 1]);
      // The mode number is added once per sample point, so mode 7 adds 35 even if its shape is
      // zero at all five points.
      S = S + static_cast<double>((v[0] * 4.1f + v[1] * 6.2f + v[2] * 3.3f) * static_cast<float>(p)) + k;
    }
  free_line(listing, "Checksum: shape values", S);

  // The number is moved to the left and filled up with blanks to 20 characters, the form in which
  // it is read back: 139.02 gives "1.39020E+02" and nine blanks. Only six significant digits
  // remain, so smaller differences in S do not show.
  std::string text = fio::fstr("(1P,E20.5)", S);
  const auto first = text.find_first_not_of(' ');
  text = first == std::string::npos ? std::string() : text.substr(first);
  text.resize(20, ' ');
  return text;
}

// The unit must stand at the title of the global mass matrix, and b must already have its sizes.
// On return the unit is still open, after the last matrix row.
void READ_BODY_MATRICES(int unit, int listing, int nmot, int n1, int n2, int n3, BodyMatrices& b) {
  std::vector<float> row(static_cast<std::size_t>(nmot));
  auto fail = [&](const char* what) {
    line(listing, "ERROR: Error detected in READ_BODY_MATRICES:");
    line(listing, what);
    STOP_PROGRAM(0);
  };
  auto check = [&](int ios) {
    if (ios > 0) fail("Error during reading.... Bad format.");
    // A file that ends inside the section belongs to another set-up or was cut short.
    if (ios < 0) fail("Unexpected end of file: the matrix section is incomplete.");
  };
  // A list-directed read takes the first word of the title and drops the rest of the line. The
  // text is not compared, so only the order of the sections tells which matrix follows.
  auto title = [&] {
    std::string c(1, ' ');
    fio::Reader r(unit, "*");
    r >> c;
    check(r.finish());
  };
  auto rows = [&](int nrows, auto store) {
    // A new reader per row starts on a new line and goes on until nmot values are found: with 120
    // modes a row takes a line of 100 values and one of 20.
    for (int i = 1; i <= nrows; ++i) {
      fio::Reader r(unit, "*");
      r >> row;
      check(r.finish());
      for (int k = 1; k <= nmot; ++k) store(i, k, row[static_cast<std::size_t>(k - 1)]);
    }
  };
  for (FArray<float, 2>* g : {&b.mass, &b.damping, &b.stiffness}) {
    title();
    rows(nmot, [&](int i, int k, float v) { (*g)(i, k) = v; });
  }
  const CutGroup groups[3] = {{"x", n1, &b.x_mass, &b.x_damping, &b.x_stiffness},
                              {"y", n2, &b.y_mass, &b.y_damping, &b.y_stiffness},
                              {"z", n3, &b.z_mass, &b.z_damping, &b.z_stiffness}};
  // The file runs cut by cut, with mass, damping and stiffness together for each cut, the order in
  // which WRITE_BODY_MATRICES writes them. Swapping the two inner loops would put values into the
  // wrong matrices without a read error.
  for (const CutGroup& g : groups)
    for (int j = 1; j <= g.count; ++j)
      for (FArray<float, 3>* a : {g.m, g.d, g.s}) {
        title();
        rows(6, [&](int i, int k, float v) { (*a)(i, k, j) = v; });
      }
}

// Returns 0 or the status of the first write that failed. The unit stays open for the caller to
// close.
int WRITE_BODY_MATRICES(int unit, int nmot, int n1, int n2, int n3, const BodyMatrices& b) {
  int ios = 0;
  // Keeps the first error; a later success or another failure does not replace it.
  const auto take = [&](int st) {
    if (ios == 0) ios = st;
  };
  const std::pair<const char*, const FArray<float, 2>*> globals[3] = {
      {"Global body mass matrix...", &b.mass},
      {"Global body damping matrix...", &b.damping},
      {"Global body stiffness matrix...", &b.stiffness}};
  for (const auto& [t, a] : globals) {
    take((fio::Writer(unit, "(A)") << t).finish());
    for (int i = 1; i <= nmot && ios == 0; ++i) take(write_row(unit, nmot, [&](int k) { return (*a)(i, k); }));
  }
  const struct {
    char axis;
    int n;
    const FArray<float, 3>* a[3];
  } groups[3] = {{'x', n1, {&b.x_mass, &b.x_damping, &b.x_stiffness}},
                 {'y', n2, {&b.y_mass, &b.y_damping, &b.y_stiffness}},
                 {'z', n3, {&b.z_mass, &b.z_damping, &b.z_stiffness}}};
  const char* kinds[3] = {"Body mass matrix for ", "Body damping matrix for ", "Body stiffness matrix for "};
  for (const auto& g : groups)
    for (int j = 1; j <= g.n && ios == 0; ++j)
      for (int q = 0; q < 3; ++q) {
        take((fio::Writer(unit, kCutTitleFormat) << std::string(kinds[q]) + g.axis + "-load cut " << j << "...")
                 .finish());
        for (int i = 1; i <= 6 && ios == 0; ++i) take(write_row(unit, nmot, [&](int k) { return (*g.a[q])(i, k, j); }));
      }
  return ios;
}

// Writes the titles, names, counts and check sum in the order in which massdata steps over them,
// then the matrices. A record added or moved here needs the same change there.
void FILEMODE_OUT(const FilemodeOut& a) {
  fio::OpenSpec spec;
  spec.file = trimmed(a.file);
  spec.status = a.status;
  spec.action = "WRITE";
  if (fio::OPEN(a.unit, spec) != 0) {
    line(a.listing, "ERROR: Error detected in FILEMODE_OUT:");
    line(a.listing, "Can't create mode file: " + trimmed(a.file));
    STOP_PROGRAM(0);
  }
  // Modes 1 to 6 have no shape file; each further mode needs one. With nflex = 2 and nflexa = 1,
  // nmot is 9 and shape_files must hold three names.
  const int nmot = 6 + a.nflex + a.nflexa;
  const CutData& c = *a.cuts;
  int ios = 0;
  // After a failed write nothing more is put out, so ios still holds the first error when the file
  // is closed.
  auto put = [&](std::string_view text) {
    if (ios == 0) ios = (fio::Writer(a.unit, "(A)") << text).finish();
  };
  put("Name of actual TVG file...");
  put(quoted(a.file_tvg));
  put("Name of actual DRY_GEO file...");
  put(quoted(a.file_drygeo));
  put("nflex, nflexa, nload1, nload2, nload3...");
  if (ios == 0) ios = (fio::Writer(a.unit, "*") << a.nflex << a.nflexa << c.NLOAD1 << c.NLOAD2 << c.NLOAD3).finish();
  put("Check sum from KELVO_MATRIX...");
  // Needs the flexible shapes to be loaded already. Its own output goes to the listing and
  // standard output, so it does not disturb the records of a.unit.
  const std::string sum = RUN_CHECKSUM(a.file_tvg, a.file_drygeo, c, a.shape_files, nmot, a.listing);
  if (ios == 0) ios = (fio::Writer(a.unit, kChecksumFormat) << sum).finish();
  // Without flexible modes the title is left out as well; massdata expects it only for nmot >= 7,
  // which is the same condition.
  if (a.nflex + a.nflexa > 0) {
    put("Files defining flexible shapes...");
    for (int k = 0; k < a.nflex + a.nflexa; ++k) put(quoted(a.shape_files.at(static_cast<std::size_t>(k))));
  }
  if (ios == 0) ios = WRITE_BODY_MATRICES(a.unit, nmot, c.NLOAD1, c.NLOAD2, c.NLOAD3, *a.matrices);
  // the data may reach the file only when the unit is closed: its status counts as the writes'
  const std::string reason = ios != 0 ? fio::last_iomsg() : std::string();
  // The message of a failed write is fetched before this call, as the close may replace it.
  const int closed = fio::CLOSE(a.unit);
  if (ios != 0 || closed != 0) {
    line(a.listing, "ERROR: Error detected in FILEMODE_OUT:");
    line(a.listing, "Not able to write to: " + trimmed(a.file));
    line(a.listing, ios != 0 ? reason : fio::last_iomsg());
    STOP_PROGRAM(0);
  }
}

// ---------------------------------------------------------------------------------------------
// Point masses

namespace {
// Does not return, so the readers below use their values without a further check of the status.
[[noreturn]] void mass_file_error(int listing) {
  line(listing, "ERROR: Error in mass file data..");
  STOP_PROGRAM(0);
}

// The factors apply to the columns of a point in order: mass, x, y, z.
struct MassFileHead {
  int n = 0;
  float scale[4] = {1, 1, 1, 1};
};

// Reads a title, the number of points and the four factors, each from a new line, and leaves the
// unit at the first point.
MassFileHead read_mass_head(int listing, int unit) {
  MassFileHead h;
  std::string title(1, ' ');
  {
    fio::Reader r(unit, "*");
    r >> title;
    if (r.finish() != 0) mass_file_error(listing);
  }
  {
    fio::Reader r(unit, "*");
    r >> h.n;
    if (r.finish() != 0) mass_file_error(listing);
  }
  fio::Reader r(unit, "*");
  r >> std::span<float>(h.scale, 4);
  if (r.finish() != 0) mass_file_error(listing);
  return h;
}

// Scaling comes before the placement, so the shift and the rotations work on scaled coordinates.
// With factors 1000, 1, 1, 1 the line "2.5 0 3 1" is a mass of 2500 at (0, 3, 1) before it is
// placed.
MassPoint read_point(int listing, int unit, const MassFileHead& h, const panel_model::MeshTransform& t) {
  float v[4];
  fio::Reader r(unit, "*");
  r >> std::span<float>(v, 4);
  if (r.finish() != 0) mass_file_error(listing);
  MassPoint p{v[0] * h.scale[0], v[1] * h.scale[1], v[2] * h.scale[2], v[3] * h.scale[3]};
  panel_model::TRANSFORM_POINT(p.x, p.y, p.z, t.x0, t.y0, t.z0, t.angle_x, t.angle_y, t.angle_z, t.rotate_first);
  return p;
}

// The file is read twice on the same unit, once to count and once to store; closing the unit first
// lets the second pass begin at the title again.
void open_mass_file(int listing, int unit, std::string_view file) {
  if (fio::unit_is_open(unit)) (void)fio::CLOSE(unit);
  OPEN_INPUT_FILES(listing, unit, file, "formatted");
}
}  // namespace

// Gives the number of points after mirroring, which READ_MASS_POINTS takes as its capacity. Both
// must use the same placement and the same limits on y.
int COUNT_MASS_POINTS(int listing, int unit, std::string_view file, const panel_model::MeshTransform& placement) {
  // The points are counted with the same (transformed) coordinates that the reader mirrors.
  open_mass_file(listing, unit, file);
  const MassFileHead h = read_mass_head(listing, unit);
  int mirrored = 0;
  bool half = true;
  for (int i = 0; i < h.n; ++i) {
    const MassPoint p = read_point(listing, unit, h, placement);
    // A single point with negative y marks the list as a whole body, and nothing is mirrored: y =
    // 0, 2, 3 counts as 5 points, y = -2, 2, 3 as 3.
    if (p.y < 0.0f) half = false;
    // Points up to 1.0e-6 from the centre plane have no mirror image, otherwise their mass would
    // count twice.
    if (p.y > 1.0e-6f) ++mirrored;
  }
  (void)fio::CLOSE(unit);
  return half ? h.n + mirrored : h.n;
}

// Replaces the content of points. The points of the file come first, in file order, and the mirror
// images follow, so the decision to mirror can wait until the last point is read.
void READ_MASS_POINTS(int listing, int unit, std::string_view file, int capacity, std::vector<MassPoint>& points,
                      const panel_model::MeshTransform& placement) {
  open_mass_file(listing, unit, file);
  const MassFileHead h = read_mass_head(listing, unit);
  points.clear();
  bool full = false;
  for (int i = 0; i < h.n; ++i) {
    points.push_back(read_point(listing, unit, h, placement));
    if (points.back().y < 0.0f) full = true;
  }
  if (!full) {
    // The count is fixed before the loop, as points grows inside it and the images must not be
    // mirrored again.
    const std::size_t n = points.size();
    for (std::size_t i = 0; i < n; ++i) {
      // A copy, not a reference: push_back may move the vector's storage.
      const MassPoint p = points[i];
      if (!(p.y > 1.0e-6f)) continue;
      // Not reached when capacity comes from COUNT_MASS_POINTS for the same file and placement.
      if (static_cast<int>(points.size()) >= capacity) {
        line(listing, "ERROR: ERROR detected in READ_MASS_POINTS:");
        line(listing, "imass > nmass");
        STOP_PROGRAM(0);
      }
      points.push_back({p.m, p.x, -p.y, p.z});
    }
  }
  (void)fio::CLOSE(unit);
}

// The lower bound is excluded and the upper one included, so a point on the face shared by two
// boxes counts once: x = 10 lies in the box from 0 to 10, not in the one from 10 to 20.
bool POINT_IN_CUT_BOX(const float p[3], const float box[6]) {
  return box[0] < p[0] && p[0] <= box[1] && box[2] < p[1] && p[1] <= box[3] && box[4] < p[2] && p[2] <= box[5];
}

// Fills the global mass matrix and the mass matrices of the cuts; damping and stiffness keep what
// they held. For nmot > 6 the mode shapes must be loaded before the call.
void FILEMODE_INP(int nmot, const CutData& c, const panel_model::MeshTransform& placement, int listing,
                  BodyMatrices& b, int unit, std::string_view file) {
  const int nmass = COUNT_MASS_POINTS(listing, unit, file, placement);
  std::vector<MassPoint> pts;
  pts.reserve(static_cast<std::size_t>(std::max(nmass, 0)));
  READ_MASS_POINTS(listing, unit, file, nmass, pts, placement);

  auto dot = [](const std::array<float, 3>& u, const std::array<float, 3>& v) {
    return u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
  };
  for (int k = 1; k <= nmot; ++k)
    for (int l = 1; l <= nmot; ++l) {
      // Element (l, k) is the sum of mass times the scalar product of the two mode vectors at the
      // point. Without points it stays 0, and massdata then refuses the zero mass.
      float s = 0.0f;
      for (const MassPoint& p : pts) {
        const float x[3] = {p.x, p.y, p.z};
        s += p.m * dot(panel_model::GET_MODE_VECTOR(l, x), panel_model::GET_MODE_VECTOR(k, x));
      }
      b.mass(l, k) = s;
    }
  const struct {
    int n;
    const FArray<float, 2>* X;
    const FArray<float, 2>* B;
    const FArray<float, 1>* Z;
    FArray<float, 3>* M;
    bool report;
  } groups[3] = {{c.NLOAD1, c.XLOAD1, c.BOXLOAD1, c.ZSHEAR1, &b.x_mass, true},
                 {c.NLOAD2, c.XLOAD2, c.BOXLOAD2, c.ZSHEAR2, &b.y_mass, false},
                 {c.NLOAD3, c.XLOAD3, c.BOXLOAD3, c.ZSHEAR3, &b.z_mass, false}};
  for (const auto& g : groups) {
    for (int j = 1; j <= g.n; ++j) {
      const float box[6] = {(*g.B)(1, j), (*g.B)(2, j), (*g.B)(3, j), (*g.B)(4, j), (*g.B)(5, j), (*g.B)(6, j)};
      if (g.report) {
        float xmin = std::numeric_limits<float>::max(), xmax = -std::numeric_limits<float>::max();
        for (const MassPoint& p : pts) {
          xmin = std::fmin(xmin, p.x);
          xmax = std::fmax(xmax, p.x);
        }
        // The range is that of all points, not only those in the box, shown beside the lower x
        // bound of the box.
        free_line(6, "min/max/xload: ", xmin, xmax, box[0]);
      }
      for (int k = 1; k <= nmot; ++k)
        for (int i = 1; i <= 6; ++i) {
          // Loads are taken about the reference point of the cut, except that row 4 uses the
          // height from ZSHEAR instead of the third coordinate of the cut.
          const float ref[3] = {(*g.X)(1, j), (*g.X)(2, j), i == 4 ? (*g.Z)(j) : (*g.X)(3, j)};
          float s = 0.0f;
          for (const MassPoint& p : pts) {
            const float x[3] = {p.x, p.y, p.z};
            if (!POINT_IN_CUT_BOX(x, box)) continue;
            const float rel[3] = {p.x - ref[0], p.y - ref[1], p.z - ref[2]};
            // The load direction i is evaluated at the position relative to the cut, the motion k
            // at the true position. Using one position for both would change the moments or the
            // motions.
            s += p.m * dot(panel_model::GET_MODE_VECTOR(i, rel), panel_model::GET_MODE_VECTOR(k, x));
          }
          (*g.M)(i, k, j) = s;
        }
    }
  }
}

// Needs nmot >= 6 and a positive M(1, 1), which massdata checks first, as the centre and the radii
// are divided by it. The radii come in the order roll, pitch, yaw, xz, yz, xy, then one per mode
// from 7.
void MASS_DATA_FROM_MATRIX(int nmot, const FArray<float, 2>& M, float& m, std::vector<float>& r, float& xg,
                           float& yg, float& zg) {
  m = M(1, 1);
  xg = M(2, 6) / m;
  yg = M(3, 4) / m;
  zg = M(1, 5) / m;
  r.assign(static_cast<std::size_t>(nmot), 0.0f);
  // The share of the centre's offset is taken off, so the radii refer to the centre of gravity.
  // With m = 10, M(4,4) = 250, yg = 0 and zg = 4 this leaves 250 - 160 = 90, and the last step
  // gives sqrt(90 / 10) = 3.
  r[0] = M(4, 4) - m * (yg * yg + zg * zg);
  r[1] = M(5, 5) - m * (xg * xg + zg * zg);
  r[2] = M(6, 6) - m * (xg * xg + yg * yg);
  r[3] = M(4, 6) + m * xg * zg;
  r[4] = M(5, 6) + m * yg * zg;
  r[5] = M(4, 5) + m * xg * yg;
  for (int k = 7; k <= nmot; ++k) r[static_cast<std::size_t>(k - 1)] = M(k, k);
  // The cross terms can be negative; the root is taken of the size and the sign put back, so -90
  // with m = 10 gives -3 instead of a NaN.
  for (float& v : r) v = v > 0.0f ? std::sqrt(v / m) : -std::sqrt(-v / m);
}

void WRITE_MASS_COMPARISON(int listing, const MassSummary& a, std::string_view label_a, const MassSummary& b,
                           std::string_view label_b, const panel_model::MeshTransform& t) {
  // Returns the centre of gravity to the coordinates before placement, those the user knows from
  // the input. The radii are printed as they are.
  auto back = [&](const MassSummary& s) {
    float x = s.xg, y = s.yg, z = s.zg;
    panel_model::TRANSFORM_POINT_INV(x, y, z, t.x0, t.y0, t.z0, t.angle_x, t.angle_y, t.angle_z, t.rotate_first);
    return std::array<float, 3>{x, y, z};
  };
  const auto ga = back(a), gb = back(b);
  const std::string dashes(52, '-');
  auto label = [](const char* s) {
    std::string l(s);
    // The longest label, the one for pitch, fills the 28 characters exactly; a longer one would be
    // cut.
    l.resize(28, ' ');
    return l;
  };
  // A summary may hold fewer radii than are printed; the absent ones show as 0.
  auto radius = [](const MassSummary& s, std::size_t i) { return i < s.radii.size() ? s.radii[i] : 0.0f; };
  line(listing, "");
  (void)(fio::Writer(listing, "(9X,A,T42,A,T54,A)") << "Input comparison" << trimmed(label_a) << trimmed(label_b))
      .finish();
  (void)(fio::Writer(listing, "(9X,A)") << dashes).finish();
  const char* cog[3] = {"Longitudinal c.o.g.", "Transverse c.o.g.", "Vertical center of gravity"};
  for (int i = 0; i < 3; ++i)
    (void)(fio::Writer(listing, "(9X,A,2F12.4)") << label(cog[i]) << ga[static_cast<std::size_t>(i)]
                                                  << gb[static_cast<std::size_t>(i)])
        .finish();
  (void)(fio::Writer(listing, "(9X,A,1P,2E12.4)") << label("Mass:") << a.mass << b.mass).finish();
  const std::pair<const char*, std::size_t> radii[3] = {{"Radius of gyration in roll:", 0},
                                                        {"Radius of gyration in pitch:", 1},
                                                        {"Radius of gyration in yaw:", 2}};
  for (const auto& [l, i] : radii)
    (void)(fio::Writer(listing, "(9X,A,2F12.4)") << label(l) << radius(a, i) << radius(b, i)).finish();
  // The indices are not in sequence because the radii are stored as xz, yz, xy but printed as xz,
  // xy, yz.
  const std::pair<const char*, std::size_t> products[3] = {{"Radius of gyration (xz):", 3},
                                                           {"Radius of gyration (xy):", 5},
                                                           {"Radius of gyration (yz):", 4}};
  for (const auto& [l, i] : products)
    (void)(fio::Writer(listing, "(9X,A,2F12.2)") << label(l) << radius(a, i) << radius(b, i)).finish();
  (void)(fio::Writer(listing, "(9X,A)") << dashes).finish();
}

// ---------------------------------------------------------------------------------------------
// The body mass data step

namespace {
// The matrix file wins over the mass file when both are given. The name in routine serves only for
// the error text.
void massdata(MassDataArgs& a, const char* routine) {
  const std::string error = std::string("ERROR: Error detected in ") + routine + ":";
  BodyMatrices& b = *a.matrices;
  const CutData& c = *a.cuts;
  MassSummary& res = *a.result;
  // The test is written as "not greater than zero" so that a NaN is refused as well.
  auto refuse_mass = [&](float m) {
    // Every quantity derived from the mass matrix is divided by its mass.
    if (!(m > 0.0f)) {
      line(a.listing, error);
      free_line(a.listing, "The mass matrix gives no positive mass: M(1,1) =", m);
      STOP_PROGRAM(0);
    }
  };
  if (detail::given(a.FILE_MTX)) {
    detail::debug_line(a.listing, "Read mode file...");
    OPEN_INPUT_FILES(a.listing, a.mode_unit, a.FILE_MTX, "formatted");
    auto check = [&](int ios) {
      if (ios == 0) return;
      line(a.listing, error);
      // A file that ends early is as unusable as one that cannot be read.
      line(a.listing, (ios < 0 ? "Unexpected end of file while reading: " : "Format mismatch while reading: ") +
                          trimmed(a.FILE_MTX));
      STOP_PROGRAM(0);
    };
    auto skip = [&] {
      std::string ch(1, ' ');
      fio::Reader r(a.mode_unit, "*");
      r >> ch;
      check(r.finish());
    };
    // The list-directed read removes the quotes that FILEMODE_OUT put around the name.
    auto name = [&] {
      std::string s;
      fio::Reader r(a.mode_unit, "*");
      r >> fio::chars(s, 200);
      check(r.finish());
      return s;
    };
    skip();
    (void)name();
    skip();
    (void)name();
    skip();
    {
      // Read only to step over the line. The sizes used below come from the input, and nmot and
      // the three load counts enter the check sum.
      int counts[5];
      fio::Reader r(a.mode_unit, "*");
      r >> std::span<int>(counts, 5);
      check(r.finish());
    }
    skip();
    std::string file_sum;
    {
      fio::Reader r(a.mode_unit, kChecksumFormat);
      r >> fio::chars(file_sum, 20);
      check(r.finish());
    }
    mass_data.shape_files.clear();
    if (a.nmot >= 7) {
      skip();
      for (int k = 7; k <= a.nmot; ++k) {
        const std::string from_file = name();
        const std::string& from_input = a.FILE_SHAPE->at(static_cast<std::size_t>(k - 7));
        // Directory and letter case are ignored, so D:\runs\Bend.shp in the file matches bend.shp
        // in the input. The name from the input is the one kept, as its path is the one to open
        // here.
        if (trimmed(LOWER_CASE(STRIP_DIRECTORY(from_file))) != trimmed(LOWER_CASE(STRIP_DIRECTORY(from_input)))) {
          line(a.listing, error);
          line(a.listing, "Name of mode shape file differ between kelvo-inp and kelvo-mtx file.");
          line(a.listing, "Kelvo mtx: " + trimmed(from_file));
          line(a.listing, "Kelvo inp: " + trimmed(from_input));
          STOP_PROGRAM(0);
        }
        mass_data.shape_files.push_back(from_input);
      }
    }
    READ_BODY_MATRICES(a.mode_unit, a.listing, a.nmot, c.NLOAD1, c.NLOAD2, c.NLOAD3, b);
    refuse_mass(b.mass(1, 1));
    MASS_DATA_FROM_MATRIX(a.nmot, b.mass, res.mass, res.radii, res.xg, res.yg, res.zg);
    (void)fio::CLOSE(a.mode_unit);
    // The shapes must be loaded before RUN_CHECKSUM evaluates them. The unit is free for them
    // because the matrix file has been closed.
    if (a.nmot >= 7) {
      const auto& t = a.placement;
      GET_SHAPES(a.listing, a.mode_unit, a.nmot, mass_data.shape_files, t.x0, t.y0, t.z0, t.angle_x, t.angle_y,
                 t.angle_z);
    }
    WRITE_MASS_COMPARISON(a.listing, a.input, "inp-file", res, "mtx-file", a.placement);
    const std::string own_sum = RUN_CHECKSUM(a.FILE_TVG, a.FILE_DRYGEO, c, mass_data.shape_files, a.nmot, a.listing);
    line(a.listing, "");
    line(a.listing, "Check sum from mtx-file      = " + file_sum);
    line(a.listing, "Check sum based on inp-file  = " + own_sum);
    line(a.listing, "");
    // An exact comparison of the two 20-character texts: a difference in the last printed digit is
    // enough to stop the run.
    if (file_sum != own_sum) {
      line(a.listing, error);
      line(a.listing, "The difference in above check sum is suspicious!!!");
      line(a.listing, "Please rerun KELVO_MATRIX before running KELVO_SOLVE...");
      STOP_PROGRAM(0);
    }
  } else if (detail::given(a.FILE_MASS)) {
    detail::debug_line(a.listing, "Enter MASSDATA_POINTS...");
    // This branch loads no shapes itself, so with nmot > 6 they must be in place on entry.
    FILEMODE_INP(a.nmot, c, a.placement, a.listing, b, a.mass_unit, a.FILE_MASS);
    refuse_mass(b.mass(1, 1));
    MASS_DATA_FROM_MATRIX(a.nmot, b.mass, res.mass, res.radii, res.xg, res.yg, res.zg);
    WRITE_MASS_COMPARISON(a.listing, a.input, "inp-file", res, "mas-file", a.placement);
  } else {
    detail::debug_line(a.listing, "Enter MASSMT...");
    float r[6];
    // Radii absent from the input count as 0, since MASSMT is handed an array of six.
    for (std::size_t i = 0; i < 6; ++i) r[i] = i < a.input.radii.size() ? a.input.radii[i] : 0.0f;
    panel_model::MASSMT(a.nmot, a.input.mass, a.input.xg, a.input.yg, a.input.zg, r, b.mass.data());
    // The input is itself the result here, so there is nothing to compare and no table is written.
    res = a.input;
  }
}
}  // namespace

void MASSDATA_INP(MassDataArgs& a) { massdata(a, "MASSDATA_INP"); }
void MASSDATA_INP_RIGID(MassDataArgs& a) { massdata(a, "MASSDATA_INP_RIGID"); }

}  // namespace kelvo::input
