// Hydrostatic summary of the wet hull and the listing blocks of the model: the grid table,
// the principal particulars of the set-up program and the solver's block of hydrostatic
// particulars, mass data and mass and restoring matrices.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "panel_model/panel_model.hpp"
#include "platform/fio.hpp"

namespace kelvo::panel_model {

namespace {

const std::string DASHES(58, '-');
constexpr const char* FMT_DASHES = "(9X,A)";
// In Fortran editing 1P puts one digit before the decimal point: 1250 prints as 1.250E+03, while
// the plain E12.3 of the density line gives 0.125E+04.
constexpr const char* FMT_VALUE = "(18X,A,1PE12.3)";
constexpr const char* FMT_VALUE_TEXT = "(18X,A,1PE12.3,A)";
constexpr const char* FMT_ROW = "(100(1PE12.3))";

// Statements of one writer; the first failure is kept.
class Out {
 public:
  explicit Out(int unit) : unit_(unit) {}
  template <class... A>
  void put(std::string_view format, const A&... a) {
    // After a failure the remaining statements do nothing, so the listing functions can write
    // straight through and ask for status() once at the end.
    if (failed_) return;
    fio::Writer w(unit_, format);
    (w << ... << a);
    if (w.finish() != 0) fail();
  }
  void row(const std::vector<float>& v) {
    if (failed_) return;
    fio::Writer w(unit_, FMT_ROW);
    w << v;
    if (w.finish() != 0) fail();
  }
  void empty() { put("(A)", ""); }
  void value(std::string_view label, float v) { put(FMT_VALUE, label, v); }
  // Returns 0, or reports the kept message on unit 6 and returns -1. Each call after a failure
  // prints the report again, so it belongs after the last statement.
  [[nodiscard]] int status() const {
    if (!failed_) return 0;
    fio::Writer w(6, "(A)");
    w << "ERROR: Not able to write into file.";
    (void)w.finish();
    fio::Writer r(6, "(A)");
    r << "       " + why_;
    (void)r.finish();
    return -1;
  }

 private:
  void fail() {
    if (!failed_) why_ = fio::last_iomsg();  // the first failure, naming the file
    failed_ = true;
  }
  int unit_;
  bool failed_ = false;
  std::string why_;
};

struct Sums {
  // The bounds start inverted so that the first point replaces them; this holds for coordinates
  // within 1e6 of the origin.
  float xmax = -1e6f, ymax = -1e6f, zmax = -1e6f, xmin = 1e6f, ymin = 1e6f, zmin = 1e6f;
  float volume = 0, mx = 0, my = 0, mz = 0, area = 0;
  void widen(float x, float y, float z) {
    xmax = std::max(xmax, x);
    xmin = std::min(xmin, x);
    ymax = std::max(ymax, y);
    ymin = std::min(ymin, y);
    zmax = std::max(zmax, z);
    zmin = std::min(zmin, z);
  }
  // Gauss's theorem on the wet surface: V = -sum z nz A, with the first moments alike.
  void add(float x, float y, float z, float nz, float a) {
    // The sign assumes normals pointing into the body, so a bottom panel has nz > 0 at z < 0. For
    // z = -2, nz = 1, a = 3 the volume grows by 6 and mz by -6, which puts the centre at z = -1,
    // half the depth.
    volume -= z * nz * a;
    mx -= x * z * nz * a;
    my -= y * z * nz * a;
    mz -= 0.5f * z * z * nz * a;
    area += a;
  }
};

}  // namespace

// Fills h in the units of the grid; the listing functions apply the length scale. The order
// matters: wet panels, then the mirror doubling, then the points of the ilin >= 1 case, and only
// then the extents and centres.
void STATIC(const Grid& g, int ilin, int nbody, int npan_dry, HydroSummary& h) {
  Sums s;
  int off = 0;
  for (int p = 1; p <= g.npatch; ++p) {
    // MP = 0 marks a dry sheet. A known-potential sheet with a nonzero MP is counted with the
    // hull, as only the free surface is excluded by kind.
    if (g.MP(p) != 0 && g.KP(p) != kFreeSurfaceSheet) {
      for (int k = off + 1; k <= off + g.NP(p); ++k) {
        if (g.indom(k) != 1) continue;
        // The corner record holds four x, then four y, then four z. Corners rather than centres
        // give the full extent of the panel.
        for (int c = 1; c <= 4; ++c) s.widen(g.panel_corners(c, k), g.panel_corners(4 + c, k), g.panel_corners(8 + c, k));
        s.add(g.xct(1, k), g.xct(2, k), g.xct(3, k), g.nvec(3, k), g.panel_moments(1, k));
      }
    }
    // The offset advances for skipped sheets too, because panels are numbered through all patches.
    off += g.NP(p);
  }
  // With isym = 1 the grid holds one half of the hull about y = 0. The mirror half doubles volume,
  // area and the x and z moments, while the two y moments cancel.
  if (g.isym == 1) {
    s.my = 0;
    s.volume *= 2;
    s.mx *= 2;
    s.mz *= 2;
    s.area *= 2;
  }
  const float ywidth = s.ymax - s.ymin;
  if (ilin >= 1) {
    for (int k = nbody + 1; k <= nbody + npan_dry; ++k) {
      // These points are reached through body_point_index, not by patch. Only those at or below z
      // = 0 count, and they widen the bounds by their centres, not their corners.
      const int p = g.body_point_index(k);
      const float x = g.xct(1, p), y = g.xct(2, p), z = g.xct(3, p);
      if (z > 0) continue;
      s.add(x, y, z, g.nvec(3, p), g.panel_moments(1, p));
      s.widen(x, y, z);
    }
  }
  h.length = s.xmax - s.xmin;
  h.draft = s.zmax - s.zmin;
  h.beam = s.ymax - s.ymin;
  // The half width is doubled only if the points above left it unchanged. Both values come from
  // the same subtraction, so exact equality is a valid test: y from 0 to 5 gives a beam of 10.
  if (g.isym == 1 && h.beam == ywidth) h.beam *= 2;
  h.volume = s.volume;
  h.wetted_area = s.area;
  // A vanishing or negative volume has no usable centre, so the centre is set to the origin
  // instead of dividing.
  if (s.volume < 1e-20f) {
    h.xb = h.yb = h.zb = 0;
  } else {
    h.xb = s.mx / s.volume;
    h.yb = s.my / s.volume;
    h.zb = s.mz / s.volume;
  }
}

int WRITE_GRID_INFO(int unit, const Grid& g) {
  Out o(unit);
  std::string name = g.title;
  // Padding first makes the 30 characters printed below a full field even for a short title; a
  // longer one is cut.
  name.resize(200, ' ');
  o.put(FMT_DASHES, DASHES);
  o.put("(30X,A)", "GRID INFORMATION");
  o.put("(20X,A,A)", "Name    :    ", name.substr(0, 30));
  o.put(FMT_DASHES, DASHES);
  o.put("(16X,A)", "Sheet#    NP1     NP2      NP      KP      MP");
  for (int p = 1; p <= g.npatch; ++p)
    o.put("(17X,I4,5(4X,I4))", p, g.NP1(p), g.NP2(p), g.NP(p), g.KP(p), g.MP(p));
  o.put(FMT_DASHES, DASHES);
  o.empty();
  return o.status();
}

int WRITE_PRINCIPAL_PARTICULARS(int unit, const HydroSummary& h, float waterline_extent, const MeshTransform& t,
                                float alength) {
  // Lengths scale with L, areas with L^2 and volumes with L^3; the angles of the transform stay as
  // they are.
  const float L = alength;
  const float length = h.length * L, draft = h.draft * L, beam = h.beam * L;
  float wl = waterline_extent * L;
  // An extent this large is not a real waterline length and is listed as 0.
  if (std::fabs(wl) > 1e15f) wl = 0;
  const float volume = h.volume * L * L * L, area = h.wetted_area * L * L;
  const float xb = h.xb * L, yb = h.yb * L, zb = h.zb * L;
  const float x0 = t.x0 * L, y0 = t.y0 * L, z0 = t.z0 * L;
  float xo = xb, yo = yb, zo = zb;
  // The point is transformed in place, so xo, yo, zo start as copies and xb, yb, zb keep their
  // values. Offsets and point must both be scaled by L already.
  TRANSFORM_POINT_INV(xo, yo, zo, x0, y0, z0, t.angle_x, t.angle_y, t.angle_z, t.rotate_first);
  float xk = xb, yk = yb, zk = zb;
  // The same inverse with the draft in place of z0 refers the height to the keel; only zk is used
  // from it.
  TRANSFORM_POINT_INV(xk, yk, zk, x0, y0, draft, t.angle_x, t.angle_y, t.angle_z, t.rotate_first);

  Out o(unit);
  o.put(FMT_DASHES, DASHES);
  o.put("(28X,A)", "PRINCIPAL PARTICULARS");
  o.put(FMT_DASHES, DASHES);
  o.value("Overall Length        (L)  :", length);
  o.value("Waterline Length      (L)  :", wl);
  o.value("Waterline Beam        (L)  :", beam);
  o.value("Maximum Draft         (L)  :", draft);
  o.value("Displacement        (L^3)  :", volume);
  o.value("Wetted Surface Area (L^2)  :", area);
  o.value("LCB (from origin)     (L)  :", xo);
  o.value("TCB (from origin)     (L)  :", yb);
  o.value("VCB (from origin)     (L)  :", zo);
  o.value("VCB (from keel)       (L)  :", zk);
  o.put(FMT_DASHES, DASHES);
  o.empty();
  o.empty();
  o.empty();
  return o.status();
}

// Works on unscaled values throughout and applies L only when printing. h is not just read: a tiny
// volume is raised in the caller's summary as well.
int WRITE_MASS_RESTORING(int unit, HydroSummary& h, const MassRestoringInput& in) {
  const MeshTransform& t = in.transform;
  const FArray<float, 2>& cb = *in.cb;
  const FArray<float, 2>& ca = *in.ca;
  const FArray<float, 2>& k1 = *in.k1;
  const FArray<float, 2>& k2 = *in.k2;
  const FArray<float, 2>& mm = *in.mass_matrix;
  const float L = in.alength;
  // x, y and z are taken by value, so the caller's centres are not changed. zorigin selects the
  // reference height: t.z0 for the origin, h.draft for the keel.
  auto inv = [&](float x, float y, float z, float zorigin, float out[3]) {
    TRANSFORM_POINT_INV(x, y, z, t.x0, t.y0, zorigin, t.angle_x, t.angle_y, t.angle_z, t.rotate_first);
    out[0] = x;
    out[1] = y;
    out[2] = z;
  };
  float cob_o[3], cob_k[3], cog_o[3], cog_k[3];
  inv(h.xb, h.yb, h.zb, t.z0, cob_o);
  inv(h.xb, h.yb, h.zb, h.draft, cob_k);
  inv(in.xg, in.yg, in.zg, t.z0, cog_o);
  inv(in.xg, in.yg, in.zg, h.draft, cog_k);

  float total = std::max(in.waterline_xmax - in.waterline_xmin, in.xdry_max - in.xdry_min);
  // Without a waterline or dry extent the length of the wet hull stands in.
  if (std::fabs(total) < 1e-6f) total = h.length;
  // cb(3, 3) is the waterplane area and -cb(3, 5) its first moment in x: 2 and -1 give xf = 0.5.
  // Without a waterplane the quotient is undefined and 0 is used.
  float xf = std::fabs(cb(3, 3)) > 1e-20f ? -cb(3, 5) / cb(3, 3) : 0.0f;
  float lcf[3];
  inv(xf, 0.0f, 0.0f, h.draft, lcf);
  // Keeps the divisions by vol below from dividing by zero.
  if (h.volume < 1e-20f) h.volume = 1e-20f;
  const float vol = h.volume;
  // zg is subtracted here and ca is left out of the sum. Coefficients adding up to 0.6 with vol =
  // 2 and zg = -0.1 give 0.3 + 0.1 = 0.4.
  const float gm_roll = (cb(4, 4) + k1(4, 4) + k2(4, 4)) / vol - in.zg;
  const float gm_pitch = (cb(5, 5) + k1(5, 5) + k2(5, 5)) / vol - in.zg;

  Out o(unit);
  o.put(FMT_DASHES, DASHES);
  o.put("(22X,A)", "PRINCIPAL HYDROSTATIC PARTICULARS");
  o.put("(12X,A,E12.3,A,E12.3)", "density (M/L^3)= ", in.density, "  gravity (M/T^2)= ", in.gravity);
  o.put(FMT_DASHES, DASHES);
  o.value("Total Length          (L)  :", total * L);
  o.value("Waterline Length      (L)  :", (in.waterline_xmax - in.waterline_xmin) * L);
  o.value("Maximum Beam (WL)     (L)  :", h.beam * L);
  o.value("Maximum Draft         (L)  :", h.draft * L);
  o.value("Displacement        (L^3)  :", vol * L * L * L);
  o.value("Wetted Surface Area (L^2)  :", h.wetted_area * L * L);
  o.value("LCB (from origin)     (L)  :", cob_o[0] * L);
  o.value("TCB (from origin)     (L)  :", h.yb * L);
  o.value("VCB (from origin)     (L)  :", cob_o[2] * L);
  o.value("VCB (from keel)       (L)  :", cob_k[2] * L);
  o.put(FMT_DASHES, DASHES);
  o.value("Waterplane Area     (L^2)  :", cb(3, 3) * L * L);
  o.value("LCF (from origin)     (L)  :", lcf[0] * L);
  o.put(FMT_VALUE_TEXT, "Metacentric height    (L)  :", gm_roll * L, " (roll) ");
  o.put(FMT_VALUE_TEXT, "                      (L)  :", gm_pitch * L, " (pitch)");

  // in.mass is the mass over density and L^3, so density enters the first line only.
  o.value("Mass                  (M)  :", in.density * in.mass * L * L * L);
  o.value("Mass/density        (L^3)  :", in.mass * L * L * L);
  o.value("LCG (from origin)     (L)  :", cog_o[0] * L);
  o.value("TCG (from origin)     (L)  :", in.yg * L);
  o.value("VCG (from origin)     (L)  :", cog_o[2] * L);
  o.value("VCG (from keel)       (L)  :", cog_k[2] * L);
  o.put(FMT_VALUE_TEXT, "Radii of Gyration     (L)  :", in.radii[0] * L, " (roll)");
  o.put(FMT_VALUE_TEXT, "   (about CG)         (L)  :", in.radii[1] * L, " (pitch)");
  o.put(FMT_VALUE_TEXT, "                      (L)  :", in.radii[2] * L, " (yaw)");
  o.put(FMT_DASHES, DASHES);
  o.empty();
  o.empty();

  o.empty();
  o.put("(18X,A,I4)", "Number of motion modes     :", in.nmot);
  o.empty();

  // powers of L of the leading 6 x 6 blocks: translation rows and columns 1-3, rotation 4-6
  auto group = [](int i) { return i <= 3 ? 0 : 1; };
  const int n = in.nmot;
  std::vector<float> v(static_cast<std::size_t>(n));
  o.put("*", "###########  Mass matrix ##############");
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      float x = mm(i, j) * in.density;
      // Each rotational index adds one power of L: (1, 1) takes L^3, (1, 5) L^4 and (4, 4) L^5.
      // Modes above 6 are scaled by density alone.
      if (i <= 6 && j <= 6) x *= std::pow(L, static_cast<float>(3 + group(i) + group(j)));
      v[j - 1] = x;
    }
    o.row(v);
  }
  o.put("*", " ");
  o.put("*", "#########  Restoring matrix ###########");
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      // Entries outside the leading 6 x 6 block are listed as 0. Inside it the powers start at 2:
      // (3, 3) takes L^2, (3, 5) L^3 and (4, 4) L^4.
      float x = 0;
      if (i <= 6 && j <= 6)
        x = in.density * in.gravity * (ca(i, j) + cb(i, j) + k1(i, j) + k2(i, j)) *
            std::pow(L, static_cast<float>(2 + group(i) + group(j)));
      v[j - 1] = x;
    }
    o.row(v);
  }
  o.put("*", " ");
  return o.status();
}

}  // namespace kelvo::panel_model
