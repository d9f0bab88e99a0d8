/*
 * Turns the pressure of a matched wave panel into BEUSLO records for the loaded faces of one
 * element, per heading and wavelength (BEUDYN) or per instant (PRESSURE_LOADS_TD). Both take a
 * face's centroid and normal from its corners, judge it against the waterline, and only then look
 * for a panel through match_face. The matched entry indexes the pressure tables, and put_record
 * writes the scaled value. Both writers reset the result on entry, so a caller looping over
 * elements must gather status and unmatched after each call, while the LoadFile and LoadSums carry
 * on from call to call.
 */
#include "stru/pressure_loads.hpp"

#include <cmath>

#include "stru/ktf_record.hpp"

namespace kelvo::stru {

namespace {

constexpr float kShortNormal = 1e-5F;
constexpr float kDegenerateArea = 1e-6F;
constexpr float kSmallestWet = 0.01F;
constexpr float kNoWavelength = 1e-5F;
constexpr float kBelowWaterline = -0.1F;   // matching depth under a face above the waterline
constexpr int kMaxRecord = 2 * 8 + 8;      // 8 nodes, complex

Vec3 minus(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float norm(const Vec3& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

Vec3 node(const NodeCoordinates& nodes, int k) {
  Vec3 x{};
  nodes(k, x);
  return x;
}

// One BEUSLO record of a face: values at every node (and the imaginary parts after them).
struct FaceRecord {
  int element, nn, side_code;
};
// The load is uniform over the face, so one value is repeated for its nn nodes from word 9 on. A
// null im makes a real record: 4 nodes give 8 + 4 = 12 words, or 8 + 2 * 4 = 16 when complex. The
// buffer is sized for faces of at most 8 nodes.
void put_record(LoadFile& file, const FaceRecord& f, int lc, float re, const float* im, PressureLoadResult& result) {
  std::array<float, kMaxRecord + 4> w{};
  w[0] = static_cast<float>(lc);
  w[1] = 1.0F;
  w[2] = im != nullptr ? 1.0F : 0.0F;
  w[3] = 0.0F;
  w[4] = static_cast<float>(f.element);
  w[5] = static_cast<float>(f.nn);
  w[6] = 0.0F;
  w[7] = static_cast<float>(f.side_code);
  for (int i = 0; i < f.nn; ++i) w[static_cast<std::size_t>(8 + i)] = re;
  if (im != nullptr)
    for (int i = 0; i < f.nn; ++i) w[static_cast<std::size_t>(8 + f.nn + i)] = *im;
  const int count = 8 + (im != nullptr ? 2 : 1) * f.nn;
  int status = 0;
  PUT_KTF_RECORD(file.unit, file.formatted, "BEUSLO", w, count, file.lines, status);
  // Only a failure is stored, so a later record that succeeds does not hide it.
  if (status != 0) result.status = status;
}

// The face's corners and what its records carry.
struct Face {
  int c1, c2, c3, c4;
  FaceRecord record;
};
// k counts from 0 and must be below nf; element.faces must be set.
Face face_of(const ElementLoadCall& element, int k) {
  const LoadedFaces& lf = *element.faces;
  const std::size_t i = static_cast<std::size_t>(k);
  return {lf.c1[i], lf.c2[i], lf.c3[i], lf.c4[i],
          {element.element, lf.nnodes[i], record_side_code(lf.type_faces, lf.face[i])}};
}

}  // namespace

void put_face_pressure(LoadFile& file, const ElementLoadCall& element, int k, int lc, float re, const float* im,
                       PressureLoadResult& result) {
  put_record(file, face_of(element, k).record, lc, re, im, result);
}

// Uses the transpose as the inverse, which holds only while the columns of rotation are
// orthonormal.
Vec3 PanelFrame::to_panel(const Vec3& p) const {
  const Vec3 d = minus(p, translation);
  Vec3 r{};
  for (int j = 0; j < 3; ++j)
    r[j] = rotation[0 + 3 * j] * d[0] + rotation[1 + 3 * j] * d[1] + rotation[2 + 3 * j] * d[2];
  return r;
}

Vec3 PanelFrame::to_model(const Vec3& p) const {
  Vec3 r{};
  for (int i = 0; i < 3; ++i)
    r[i] = rotation[i] * p[0] + rotation[i + 3] * p[1] + rotation[i + 6] * p[2] + translation[i];
  return r;
}

LoadSums::LoadSums(int nh) : sum({1, 6}, {1, kSumWavelengths}, {1, nh}) {}

// length is twice the triangle's area. Below the threshold the raw cross product is returned, so
// normal has unit length only if length reached the threshold.
void FACE_NORMAL(const NodeCoordinates& nodes, int k1, int k2, int k3, float threshold, Vec3& normal,
                 float& length) {
  const Vec3 x1 = node(nodes, k1), x2 = node(nodes, k2), x3 = node(nodes, k3);
  const Vec3 w = cross(minus(x2, x1), minus(x3, x2));
  length = norm(w);
  normal = length >= threshold ? Vec3{w[0] / length, w[1] / length, w[2] / length} : w;
}

void FACE_CENTROID_NORMAL(const NodeCoordinates& nodes, int c1, int c2, int c3, int c4, Vec3& centroid,
                          Vec3& normal) {
  const bool quad = c4 != 0;
  const std::array<int, 4> c = {c1, c2, c3, c4};
  centroid = {0, 0, 0};
  const int nc = quad ? 4 : 3;
  for (int i = 0; i < nc; ++i) {
    const Vec3 x = node(nodes, c[static_cast<std::size_t>(i)]);
    for (int a = 0; a < 3; ++a) centroid[a] += x[a];
  }
  for (int a = 0; a < 3; ++a) centroid[a] /= static_cast<float>(nc);
  float length = 0.0F;
  FACE_NORMAL(nodes, c1, c2, c3, kShortNormal, normal, length);
  if (!quad) return;
  // A quad with two coincident corners may have no usable normal at its first triple, so the
  // others are tried in turn. If all are too short, the raw vector of the last one stays in
  // normal.
  const std::array<std::array<int, 3>, 3> next = {{{c2, c3, c4}, {c3, c4, c1}, {c4, c1, c2}}};
  for (const auto& t : next) {
    if (length >= kShortNormal) break;
    FACE_NORMAL(nodes, t[0], t[1], t[2], kShortNormal, normal, length);
  }
}

// With a and b the squared sides meeting at p2, 16 A^2 = 4ab - (a + b - c)^2. Sides 3, 4, 5 give e
// = 9 + 16 - 25 = 0, a radicand of 576 and an area of 24 / 4 = 6.
float TRIANGLE_AREA(const Vec3& p1, const Vec3& p2, const Vec3& p3) {
  const float s1 = norm(minus(p2, p1)), s2 = norm(minus(p3, p2)), s3 = norm(minus(p3, p1));
  const float a = s1 * s1, b = s2 * s2, c = s3 * s3;
  const float e = a + b - c;
  const float radicand = 4.0F * a * b - e * e;
  // A needle-shaped triangle can round the radicand below 0: its area is 0, not NaN.
  return radicand > 0.0F ? std::sqrt(radicand) / 4.0F : 0.0F;
}

void WET_FRACTION(const NodeCoordinates& nodes, int c1, int c2, int c3, int c4, const PanelFrame& frame,
                  float level, float& fraction, int& degenerate) {
  fraction = 0.0F;
  degenerate = 0;
  const int nc = c4 != 0 ? 4 : 3;
  const std::array<int, 4> c = {c1, c2, c3, c4};
  std::array<Vec3, 4> p{};
  std::array<int, 4> mark{};
  int nb = 0, na = 0;
  for (int i = 0; i < nc; ++i) {
    p[i] = frame.to_panel(node(nodes, c[static_cast<std::size_t>(i)]));
    // A corner exactly on the level counts as both below and above.
    const bool below = p[i][2] <= level, above = p[i][2] >= level;
    nb += below ? 1 : 0;
    na += above ? 1 : 0;
    mark[i] = below ? 1 : -1;
  }
  // This test must come before the dry one: a face lying wholly in the level plane passes both and
  // is to count as wet.
  if (nb == nc) {
    fraction = 1.0F;
    return;
  }
  if (nb == 0 || na == nc) return;
  float area = TRIANGLE_AREA(p[0], p[1], p[2]);
  if (nc == 4) area += TRIANGLE_AREA(p[0], p[2], p[3]);
  if (area < kDegenerateArea) {
    degenerate = -1;
    return;
  }
  // The tolerance grows with the face size: an area of 4 gives tau = 2e-4. Corners nearer to the
  // level than tau get mark 0, so the two ends of a crossing edge lie at least 2 tau apart in z
  // and the division for t stays well away from 0.
  const float tau = std::sqrt(area) * 1e-4F;
  for (int i = 0; i < nc; ++i) {
    if (std::fabs(p[i][2] - level) >= tau) continue;
    if (mark[i] == -1) ++nb;
    mark[i] = 0;
  }
  if (nb == nc) {
    fraction = 1.0F;
    return;
  }
  // The wet polygon, edge by edge. Corner 1 starts it whenever it is not dry, whatever the
  // kind of the first edge, so a corner on the level before a dry edge keeps its place.
  std::array<Vec3, 8> poly{};
  int np = 0;
  if (mark[0] != -1) poly[np++] = p[0];
  for (int k = 0; k < nc; ++k) {
    const int end = (k + 1) % nc;
    const int from = mark[k], to = mark[end];
    if (from == -to && from != 0) {   // crossing
      // t is the share of the edge from corner k to the level: from z = -1 to z = 3 it is 1 / 4. z
      // is set to level itself rather than interpolated, which keeps rounding out of it.
      const float t = std::fabs(p[k][2] - level) / std::fabs(p[end][2] - p[k][2]);
      poly[np++] = {p[k][0] + t * (p[end][0] - p[k][0]), p[k][1] + t * (p[end][1] - p[k][1]), level};
      if (to != -1 && end != 0) poly[np++] = p[end];
    } else if (from != -1 && to != -1) {   // wet or on the level
      if (end != 0) poly[np++] = p[end];
    }
  }
  float wet = 0.0F;
  // A fan of triangles from the first polygon point. For a 2 by 2 upright square with z from -1 to
  // 1 and level 0, the polygon is the lower two corners and two crossings, so wet = 2, area = 4
  // and the fraction is 0.5.
  for (int i = 2; i < np; ++i) wet += TRIANGLE_AREA(poly[0], poly[i - 1], poly[i]);
  fraction = wet / area;
}

void ADD_FACE_LOAD_SUM(const NodeCoordinates& nodes, int c1, int c2, int c3, int c4, const Vec3& q0,
                       std::complex<float> p, int reflection, int ih, int iw, LoadSums& sums) {
  // The table has a fixed number of wavelengths, so a run with more of them still gets its records
  // written but no sums for the excess.
  if (iw < 1 || iw > kSumWavelengths || ih < 1 || ih > sums.sum.extent(3)) return;
  float a = 0.0F;
  std::array<float, 3> n{};
  interface_files::FACE_GEOMETRY(nodes, c1, c2, c3, c4, a, n);
  // A reflection reverses the sense in which the corners run, and with it the normal; e turns the
  // force back.
  const float e = (reflection & 1) != 0 ? -1.0F : 1.0F;
  std::array<std::complex<float>, 3> f{};
  for (int i = 0; i < 3; ++i) f[i] = -e * a * p * n[i];
  const std::array<std::complex<float>, 3> m = {q0[1] * f[2] - q0[2] * f[1], q0[2] * f[0] - q0[0] * f[2],
                                                q0[0] * f[1] - q0[1] * f[0]};
  for (int i = 0; i < 3; ++i) {
    sums.sum(i + 1, iw, ih) += f[i];
    sums.sum(i + 4, iw, ih) += m[i];
  }
}

// The index must have been built from the same panels and image list as the model holds. The
// accepted entry counts from 1 over all images, up to n * m, and the pressure tables must cover
// that range.
void match_face(const FaceLoadModel& model, const PressureLoadOptions& opt, const Vec3& normal, const Vec3& point,
                MatchResult& match) {
  const int n = model.panels->n, m = static_cast<int>(model.images.size());
  if (model.index != nullptr)
    match_panel_indexed(*model.index, *model.panels, n, m, model.images, normal, model.reflection, point,
                        opt.distol, opt.angtol, match);
  else
    MATCH_PANEL(*model.panels, n, m, model.images, normal, model.reflection, point, opt.distol, opt.angtol, match);
}

void BEUDYN(const FaceLoadModel& model, const PressureLoadOptions& opt, const ElementLoadCall& element,
            const FrequencyPressures& pressures, LoadFile& file, LoadSums& sums, PressureLoadResult& result) {
  result = PressureLoadResult{};
  const LoadedFaces& lf = *element.faces;
  // Wavelengths that carry results: the load cases of a heading run over these only.
  int nw_used = 0;
  for (int iw = 1; iw <= pressures.nw; ++iw) nw_used += pressures.wavelength(iw) > kNoWavelength ? 1 : 0;
  for (int f = 0; f < lf.nf; ++f) {
    const Face face = face_of(element, f);
    Vec3 q0{}, normal{};
    FACE_CENTROID_NORMAL(model.nodes, face.c1, face.c2, face.c3, face.c4, q0, normal);
    float w = 1.0F;
    if (opt.wl_pres == 1) {
      int degenerate = 0;
      WET_FRACTION(model.nodes, face.c1, face.c2, face.c3, face.c4, model.frame, 0.0F, w, degenerate);
      if (degenerate != 0) continue;
    }
    // The band limits apply to x in the model's axes, whereas z below is taken in panel axes.
    const bool band = opt.waveam > 0.0F && opt.wl_pres_xmin <= q0[0] && q0[0] <= opt.wl_pres_xmax;
    const Vec3 q0p = model.frame.to_panel(q0);
    const float z = q0p[2];
    bool loaded = false;
    if (band) {
      const float amp = opt.waveam;
      // Linear taper that replaces any wet fraction found above. With amp = 2, z = -1 gives 3 / 4
      // = 0.75, z = 0 gives 0.5 and z = 2 gives 0.
      w = std::fabs(z) <= amp ? (amp - z) / (2.0F * amp) : (z > amp ? 0.0F : 1.0F);
      loaded = w > 0.0F;
    } else if (opt.wl_pres == 1) {
      loaded = w > kSmallestWet;
    } else if (opt.wl_pres == 2) {
      w = 1.0F;
      loaded = z <= 0.0F;
    }
    if (!loaded) continue;
    Vec3 point = q0;
    // A band face above the waterline is matched at a point just under it. Only the search point
    // moves; q0 remains the arm of the moment sum.
    if (z > 0.0F && band) point[2] = model.frame.to_model({q0p[0], q0p[1], kBelowWaterline})[2];
    MatchResult match;
    match_face(model, opt, normal, point, match);
    if (match.match == 0) {
      // Counted after the waterline tests, so faces left unloaded do not appear here.
      ++result.unmatched;
      continue;
    }
    const int l = match.match;
    const float s = static_cast<float>(lf.side);
    for (int ih = 1; ih <= pressures.nh; ++ih) {
      // Wavelengths skipped so far under this heading; it must restart at 0 per heading for item
      // to stay without gaps.
      int cn = 0;
      for (int iw = 1; iw <= pressures.nw; ++iw) {
        if (pressures.wavelength(iw) <= kNoWavelength) {
          ++cn;
          continue;
        }
        const std::complex<float> p(pressures.pr(l, iw, ih), pressures.pi(l, iw, ih));
        // With 3 wavelengths of which the second is skipped, nw_used = 2, and iw = 3, ih = 2 gives
        // item = 1 + 1 + 2 = 4. Occurrence 2 of 3 then has mm = 2 + 3 * 3 = 11.
        const int item = 1 + (iw - cn - 1) + (ih - 1) * nw_used;
        const int mm = element.occ + (item - 1) * element.nocc;
        const float re = s * w * p.real(), im = s * w * p.imag();
        if (opt.non_complex) {
          // Real and imaginary parts take neighbouring cases: lc0 = 1 and mm = 11 give 21 and 22,
          // against the single case 11 of a complex record.
          const int lc = element.lc0 + 2 * mm - 1;
          put_record(file, face.record, lc - 1, re, nullptr, result);
          put_record(file, face.record, lc, im, nullptr, result);
        } else {
          put_record(file, face.record, element.lc0 + mm - 1, re, &im, result);
        }
        ADD_FACE_LOAD_SUM(model.nodes, face.c1, face.c2, face.c3, face.c4, q0, p, model.reflection, ih, iw, sums);
      }
    }
  }
}

void PRESSURE_LOADS_TD(const FaceLoadModel& model, const PressureLoadOptions& opt, const ElementLoadCall& element,
                       const FArray<float, 2>& td_pressure, int nsets, LoadFile& file, PressureLoadResult& result) {
  result = PressureLoadResult{};
  const LoadedFaces& lf = *element.faces;
  for (int f = 0; f < lf.nf; ++f) {
    const Face face = face_of(element, f);
    Vec3 q0{}, normal{};
    FACE_CENTROID_NORMAL(model.nodes, face.c1, face.c2, face.c3, face.c4, q0, normal);
    float w = 1.0F;
    if (opt.lin_snap) {
      int degenerate = 0;
      WET_FRACTION(model.nodes, face.c1, face.c2, face.c3, face.c4, model.frame, 0.0F, w, degenerate);
      if (degenerate != 0) w = 0.0F;
    }
    // Also drops degenerate faces, whose w was set to 0. Without lin_snap w stays 1, so faces
    // above the waterline are matched too.
    if (!(w > kSmallestWet)) continue;
    MatchResult match;
    match_face(model, opt, normal, q0, match);
    if (match.match == 0) {
      ++result.unmatched;
      continue;
    }
    const float s = static_cast<float>(lf.side);
    // Occurrences are interleaved within an instant: lc0 = 1, occurrence 2 of 3 and j = 2 give
    // case 1 + 2 - 1 + 3 = 5.
    for (int j = 1; j <= nsets; ++j)
      put_record(file, face.record, element.lc0 + element.occ - 1 + (j - 1) * element.nocc,
                 s * w * td_pressure(match.match, j), nullptr, result);
  }
}

}  // namespace kelvo::stru
