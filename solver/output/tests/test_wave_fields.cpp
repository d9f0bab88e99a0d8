// The animation wave fields on a hand-made grid of three sheets: a shown hull sheet, a hull sheet
// that takes no part, and a free surface; references in double precision.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "platform/fio.hpp"
#include "solver/core/run_units.hpp"
#include "solver/core/tests/rotation_reference.hpp"
#include "solver/core/tests/solver_fixture.hpp"
#include "solver/output/wave_fields.hpp"
#include "waves/iwave.hpp"

namespace kelvo::solver::test {
namespace {


// One component a cos(k (x cos b + y sin b) - w t + e), and its parts about y = 0.
struct Component {
  double a = 0.02, k = 0.8, w = 0.9, b = 2.5, e = 0.3;
  [[nodiscard]] double full(double x, double y, double t) const {
    return a * std::cos(k * (x * std::cos(b) + y * std::sin(b)) - w * t + e);
  }
  [[nodiscard]] double sym(double x, double y, double t) const { return 0.5 * (full(x, y, t) + full(x, -y, t)); }
  [[nodiscard]] double anti(double x, double y, double t) const { return 0.5 * (full(x, y, t) - full(x, -y, t)); }
};

// Sheet 1: shown hull, 3 x 3 entries (4 nodes); sheet 2: hull not shown, 3 x 3 (4 nodes);
// sheet 3: free surface, 4 x 3 entries (6 nodes). 14 nodes, 30 entries; the interior entries
// 5, 14, 24 and 25 are active.
class Fields : public ::testing::Test {
 protected:
  static constexpr int kNodes = 14, kEntries = 30;
  FArray<int, 1> kind{3}, nu{3}, nv{3}, flag{3};
  FArray<float, 2> P{{1, 3}, {1, kNodes}}, Q{{1, 3}, {1, kEntries}}, W{{1, 4}, {1, kNodes}};
  FArray<int, 2> C{{1, 4}, {1, kNodes}};
  FArray<int, 1> active{kEntries};
  FArray<float, 2> es{{1, 3}, {1, kEntries}}, ea{{1, 3}, {1, kEntries}};
  FArray<float, 2> sdis{{1, 5}, {1, 6}}, ssum{{1, 5}, {1, 6}}, E{{1, 3}, {1, 3}};
  FArray<float, 1> x0{5}, y0{5};
  FArray<float, 3> pterm{{1, 5}, {1, 6}, {1, 15}};
  FArray<float, 1> pfk{6}, phyd{6};
  Component comp;
  float amp = 0, k = 0, w = 0, beta = 0, eps = 0;
  waves::IWave calm;
  WaveFieldGrid g;
  WaveFieldFrame fr;
  WaveFieldPressures pr;
  WaveFields f;

  void SetUp() override {
    const int sk[3] = {2, 2, 3}, su[3] = {3, 3, 4}, sv[3] = {3, 3, 3}, sf[3] = {1, 0, 1};
    for (int j = 1; j <= 3; ++j) {
      kind(j) = sk[j - 1];
      nu(j) = su[j - 1];
      nv(j) = sv[j - 1];
      flag(j) = sf[j - 1];
    }
    for (int p = 1; p <= kNodes; ++p) {
      P(1, p) = 0.3f * static_cast<float>(p) - 2.0f;
      P(2, p) = 0.1f + 0.05f * static_cast<float>(p);
      P(3, p) = p <= 8 ? -0.2f - 0.01f * static_cast<float>(p) : 0.0f;
      // two corners of equal weight: the entries of the node's own sheet
      const int first = p <= 4 ? 1 : (p <= 8 ? 10 : 19);
      C(1, p) = first + (p - 1) % 4;
      C(2, p) = first + (p % 4) + 1;
      W(1, p) = 0.5f;
      W(2, p) = 0.5f;
    }
    for (int m = 1; m <= kEntries; ++m) {
      Q(1, m) = 0.25f * static_cast<float>(m) - 3.0f;
      Q(2, m) = 0.2f + 0.03f * static_cast<float>(m);
      es(3, m) = 0.001f * static_cast<float>(m);
      ea(3, m) = 0.0001f * static_cast<float>(m);
    }
    for (int m : {5, 14, 24, 25}) active(m) = 1;
    for (int b = 1; b <= 6; ++b) {
      for (int t = 1; t <= 15; ++t) pterm(5, b, t) = 0.01f * static_cast<float>(t) + static_cast<float>(b);
      pfk(b) = 0.5f * static_cast<float>(b);
      phyd(b) = -0.25f * static_cast<float>(b);
    }
    amp = static_cast<float>(comp.a);
    k = static_cast<float>(comp.k);
    w = static_cast<float>(comp.w);
    beta = static_cast<float>(comp.b);
    eps = static_cast<float>(comp.e);
    for (int r = 1; r <= 3; ++r) E(r, r) = 1.0f;
    g = {3, &kind, &nu, &nv, &flag, &P, &C, &W, &Q, &active, &es, &ea};
    fr.lev = 5;
    fr.t = 2.0f;
    fr.SPEEDX = 0.3f;
    fr.REFSPEEDX = 0.25f;
    fr.REFSPEEDY = 0.05f;
    fr.sdis = &sdis;
    fr.ssum = &ssum;
    fr.x0tvg = &x0;
    fr.y0tvg = &y0;
    fr.iwave = &calm;
    fr.components = {1, &w, &beta, &amp, &eps, &k};
    pr.pterm = &pterm;
    pr.pfk = &pfk;
    pr.phyd = &phyd;
    pr.npan = 6;
    pr.nwet = 4;
    pr.nhalf = 2;
    sdis(5, 1) = 0.01f;
    sdis(5, 2) = -0.02f;
    sdis(5, 3) = 0.03f;
    sdis(5, 6) = 0.05f;
    ssum(5, 6) = 0.4f;
    x0(5) = 0.6f;
    y0(5) = 0.02f;
  }
  [[nodiscard]] double interp(int p, const FArray<float, 2>& v) const {
    return 0.5 * v(3, C(1, p)) + 0.5 * v(3, C(2, p));
  }
};

// E = Rz(psi) Ry(theta) Rx(phi) in a linear run; a body-exact run keeps its matrix.
TEST_F(Fields, EulerMatrix) {
  const struct {
    float phi, theta, psi;
  } cases[] = {{0.0f, 0.0f, 0.0f}, {0.3f, 0.0f, 0.0f}, {0.0f, -0.2f, 0.0f}, {0.0f, 0.0f, 1.2f}, {0.1f, 0.2f, -0.4f}};
  for (const auto& c : cases) {
    sdis(4, 4) = c.phi;
    sdis(4, 5) = c.theta;
    sdis(4, 6) = c.psi;
    euler_matrix(4, 0, sdis, E);
    const M3 R = rotation(c.phi, c.theta, c.psi);
    for (int r = 1; r <= 3; ++r)
      for (int col = 1; col <= 3; ++col) EXPECT_NEAR(E(r, col), R[r - 1][col - 1], 2e-7) << c.phi << c.theta << c.psi;
  }
  FArray<float, 2> kept = E;
  sdis(4, 4) = 0.7f;
  euler_matrix(4, 3, sdis, E);
  for (int r = 1; r <= 3; ++r)
    for (int col = 1; col <= 3; ++col) EXPECT_EQ(E(r, col), kept(r, col));
}

// The frame offset and the hull nodes: T = (Ux t - x0, Uy t - y0 [- U ssum6 when linear], 0) and
// d = E P + s - T - P on the shown sheet; zeros and flag 0 on the sheet not shown.
TEST_F(Fields, HullNodesMoveWithTheBody) {
  for (int ilin : {0, 3}) {
    fr.ILIN = ilin;
    const M3 R = rotation(0.1, -0.05, 0.2);
    for (int r = 1; r <= 3; ++r)
      for (int col = 1; col <= 3; ++col) E(r, col) = static_cast<float>(R[r - 1][col - 1]);
    vtf_panel_displacements(g, fr, E, f);
    const double T[3] = {0.25 * 2.0 - 0.6, 0.05 * 2.0 - 0.02 - (ilin == 0 ? 0.3 * 0.4 : 0.0), 0.0};
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(f.T[i], T[i], 1e-6) << ilin;
    const double s[3] = {0.01, -0.02, 0.03};
    for (int p = 1; p <= 4; ++p) {
      for (int r = 0; r < 3; ++r) {
        double d = s[r] - T[r] - P(r + 1, p);
        for (int c = 0; c < 3; ++c) d += static_cast<double>(E(r + 1, c + 1)) * P(c + 1, p);
        EXPECT_NEAR(f.disp_local(r + 1, p), d, 2e-6) << ilin << " " << p;
        EXPECT_EQ(f.disp_inc(r + 1, p), f.disp_local(r + 1, p));
      }
      EXPECT_EQ(f.panel_wave_flag(p), 0);
    }
    for (int p = 5; p <= 8; ++p) {
      for (int r = 1; r <= 3; ++r) EXPECT_EQ(f.disp_local(r, p), 0.0f);
      EXPECT_EQ(f.panel_wave_flag(p), 0);
    }
    for (int p = 9; p <= 14; ++p) EXPECT_EQ(f.panel_wave_flag(p), 1);
  }
}

// Free-surface nodes: the horizontal shift with the body and the frame, the interpolated
// disturbance elevation, the incident elevation at the earth position (its split parts on a half
// model), and the mirror node; with MODE >= 1 no incident wave and the same disturbance.
TEST_F(Fields, FreeSurfaceNodes) {
  for (int isym : {0, 1})
    for (int mode : {0, 2}) {
      fr.isym = isym;
      fr.MODE = mode;
      fr.ILIN = 3;
      vtf_panel_displacements(g, fr, E, f);
      const double T1 = 0.5 - 0.6, T2 = 0.1 - 0.02, c = std::cos(0.05), sn = std::sin(0.05);
      for (int p = 9; p <= 14; ++p) {
        const double x = P(1, p), y = P(2, p);
        const double dx = 0.01 - T1 + x * c - y * sn - x, dy = -0.02 - T2 + x * sn + y * c - y;
        const double X = x + dx + 0.3 * 2.0, Y = y + dy;
        EXPECT_NEAR(f.disp_local(1, p), dx, 2e-6);
        EXPECT_NEAR(f.disp_local(2, p), dy, 2e-6);
        EXPECT_NEAR(f.disp_inc(1, p), dx, 2e-6);
        const double e_s = interp(p, es), e_a = isym == 1 ? interp(p, ea) : 0.0;
        EXPECT_NEAR(f.disp_local(3, p), e_s + e_a, 1e-7) << p;
        const double inc = mode > 0 ? 0.0 : (isym == 1 ? comp.sym(X, Y, 2.0) + comp.anti(X, Y, 2.0) : comp.full(X, Y, 2.0));
        EXPECT_NEAR(f.disp_inc(3, p), inc, 2e-6) << p;
        if (isym == 0) continue;
        const double dxm = 0.01 - T1 + x * c + y * sn - x, dym = -0.02 - T2 + x * sn - y * c + y;
        const double Xm = x + dxm + 0.6, Ym = -y + dym;
        EXPECT_NEAR(f.disp_local(1, p + kNodes), dxm, 2e-6);
        EXPECT_NEAR(f.disp_local(2, p + kNodes), dym, 2e-6);
        EXPECT_NEAR(f.disp_local(3, p + kNodes), e_s - e_a, 1e-7);
        EXPECT_NEAR(f.disp_inc(3, p + kNodes), mode > 0 ? 0.0 : comp.full(Xm, Ym, 2.0), 2e-6);
        EXPECT_EQ(f.panel_wave_flag(p + kNodes), 1);
      }
    }
}

// A free-surface node of a half model whose moved position lies on y = 0 within 1e-5 loses its
// antisymmetric disturbance in disp_local; the entry scalars keep it.
TEST_F(Fields, CentrelineNodeDropsTheAntisymmetricPart) {
  fr.isym = 1;
  fr.ILIN = 3;
  sdis(5, 6) = 0.0f;
  y0(5) = 0.0f;
  fr.REFSPEEDY = 0.0f;
  sdis(5, 2) = 0.0f;
  const struct {
    float y;
    bool dropped;
  } cases[] = {{0.0f, true}, {9.0e-6f, true}, {-9.0e-6f, true}, {2.0e-5f, false}};
  for (const auto& c : cases) {
    P(2, 10) = c.y;
    vtf_panel_displacements(g, fr, E, f);
    const double e_s = interp(10, es), e_a = interp(10, ea);
    EXPECT_NEAR(f.disp_local(3, 10), c.dropped ? e_s : e_s + e_a, 1e-8) << c.y;
    EXPECT_NEAR(f.disp_local(3, 10 + kNodes), c.dropped ? e_s : e_s - e_a, 1e-8) << c.y;
  }
  Q(2, 24) = 0.0f;
  vtf_node_scalars(g, fr, pr, f);
  EXPECT_FLOAT_EQ(f.node_rad(3), es(3, 24) + ea(3, 24));
  EXPECT_FLOAT_EQ(f.node_rad(4 + 3), es(3, 24) - ea(3, 24));
}

// Entry scalars: active entries only; the shown hull's entries take the pressure-term records
// in order of the hull counter, which the hidden sheet does not advance; free-surface entries the
// elevations; the mirror half after nact; slamming values by FILE_SLAM and the dry part.
TEST_F(Fields, EntryScalars) {
  for (int isym : {0, 1})
    for (const char* slam : {"0", "slam.out"})
      for (int ilin : {0, 3}) {
        fr.isym = isym;
        fr.ILIN = ilin;
        pr.FILE_SLAM = slam;
        f = {};
        vtf_node_scalars(g, fr, pr, f);
        const int nact = 4, N = isym == 1 ? 8 : 4;
        auto rad = [&](int b) {
          double s = 0;
          for (int t = 1; t <= 5; ++t) s += pterm(5, b, t);
          return s;
        };
        // entry 5: hull point 1; entry 14: hidden sheet
        EXPECT_NEAR(f.node_rad(1), rad(1), 1e-5);
        EXPECT_FLOAT_EQ(f.node_fk(1), pfk(1) + phyd(1));
        EXPECT_EQ(f.node_rad(2), 0.0f);
        EXPECT_EQ(f.node_fk(2), 0.0f);
        const bool s = std::string(slam) != "0";
        EXPECT_EQ(f.node_slam(1), s ? pterm(5, 1, 9) : 0.0f);
        if (isym == 1) {
          EXPECT_NEAR(f.node_rad(nact + 1), rad(3), 1e-5);
          EXPECT_FLOAT_EQ(f.node_fk(nact + 1), pfk(3) + phyd(3));
        }
        // entries 24, 25: the free surface
        for (int a : {3, 4}) {
          const int m = a == 3 ? 24 : 25;
          const double e_a = isym == 1 ? ea(3, m) : 0.0;
          EXPECT_FLOAT_EQ(f.node_rad(a), es(3, m) + e_a);
          EXPECT_FLOAT_EQ(f.node_wave(a), f.node_fk(a) + f.node_rad(a));
          EXPECT_NE(f.node_fk(a), 0.0f);
          if (isym == 1) {
            EXPECT_FLOAT_EQ(f.node_rad(nact + a), es(3, m) - ea(3, m));
          }
        }
        // dry points 5 and 6 of a body-exact run
        if (ilin == 3) {
          EXPECT_EQ(f.node_slam(N + 1), pterm(5, 5, 9));
          EXPECT_EQ(f.node_slam(N + 2), pterm(5, 6, 9));
        } else if (f.node_slam.extent(1) > N) {
          EXPECT_EQ(f.node_slam(N + 1), 0.0f);
        }
      }
}

// The text animation files: the records of one output step, read back.
class TextAnimation : public Fields {
 protected:
  FArray<int, 1> glview{2};
  FArray<float, 1> rudder_angle{2};
  FArray<float, 2> rudder_pos{{1, 3}, {1, 2}};
  FArray<float, 2> svel{{1, 5}, {1, 6}}, nvec{{1, 6}, {1, kEntries}}, mterm{{1, 6}, {1, kEntries}};
  FArray<float, 1> sdis_now{6};
  FArray<bool, 1> sym{6};
  FArray<float, 3> mode_vec{{1, 3}, {1, 6}, {1, kEntries}};
  FArray<float, 2> bf_vel{{1, 3}, {1, 20}};
  FArray<int, 2> bf_point{{1, 4}, {1, kNodes}};
  FArray<int, 1> map{kEntries};
  ByuAnimationArgs a;
  std::string dir;

  void SetUp() override {
    Fields::SetUp();
    dir = fio::test_support::fresh_case_dir().string();
    const char* names[8] = {"totwave", "totpres", "incwave", "fkrpres", "radwave", "radpres", "velnormal", "tra"};
    for (int u = 0; u < 8; ++u) ASSERT_EQ(open_text(70 + u, dir + "/" + names[u]), 0);
    for (int u = 0; u < 7; ++u) a.units[u] = 70 + u;
    a.transform_unit = 77;
    a.output_flag = 1;
    a.hull_parts = 1;
    a.IRUD = 2;
    glview(2) = 1;
    rudder_angle(1) = 0.3f;
    rudder_angle(2) = -0.2f;
    rudder_pos(1, 2) = -1.5f;
    rudder_pos(3, 2) = -0.1f;
    a.IRUD_GLVIEW = &glview;
    a.rudder_angle = &rudder_angle;
    a.rudder_pos = &rudder_pos;
    a.svel = &svel;
    a.sdis_now = &sdis_now;
    a.mode_is_sym = &sym;
    a.mode_vec = &mode_vec;
    a.nvec = &nvec;
    a.mterm = &mterm;
    a.bf_vel = &bf_vel;
    a.bf_point = &bf_point;
    a.map_pterm = &map;
    a.map_pfk = &map;
    a.bf_mirror = 10;
    for (int m = 1; m <= kEntries; ++m) map(m) = 1 + m % 2;
    for (int p = 1; p <= kNodes; ++p)
      for (int c = 1; c <= 4; ++c) bf_point(c, p) = 1 + (p + c) % 10;
  }
  void TearDown() override {
    fio::close_all_units();
    fs::remove_all(dir);
  }
  std::vector<float> numbers(const std::string& name) {
    (void)fio::FLUSH(70);
    for (int u = 70; u <= 77; ++u) (void)fio::FLUSH(u);
    std::vector<float> v;
    for (const std::string& line : lines_of(dir + "/" + name))
      for (std::size_t i = 0; i + 12 <= line.size(); i += 12) v.push_back(std::stof(line.substr(i, 12)));
    return v;
  }
};

// The transformation records: identities for twice the sheets, max(hull parts, NSHEET_DRYVIEW)
// body transformations, and the one rudder shown of two, R = Rz(psi + delta) Ry Rx and the
// translation T' + (E - R) r.
TEST_F(TextAnimation, TransformationRecords) {
  sdis(5, 4) = 0.1f;
  sdis(5, 5) = -0.05f;
  for (int dryview : {0, 3}) {
    a.NSHEET_DRYVIEW = dryview;
    fio::close_all_units();
    SetUp();
    a.NSHEET_DRYVIEW = dryview;
    byu_animation_step(g, fr, pr, a, E, f);
    const std::vector<float> v = numbers("tra");
    const int body = std::max(1, dryview);
    ASSERT_EQ(v.size(), static_cast<std::size_t>(12 * (6 + body + 1))) << dryview;
    for (int part = 0; part < 6; ++part)
      for (int i = 0; i < 12; ++i) EXPECT_EQ(v[12 * part + i], (i == 0 || i == 4 || i == 8) ? 1.0f : 0.0f);
    const M3 Eb = rotation(0.1, -0.05, 0.05);
    const double Tp[3] = {0.01 + 0.6 - 0.5, -0.02 + 0.02 - 0.1, 0.03};
    for (int part = 0; part < body; ++part) {
      const std::size_t o = 72 + 12 * part;
      for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) EXPECT_NEAR(v[o + 3 * c + r], Eb[r][c], 1e-5);
      for (int r = 0; r < 3; ++r) EXPECT_NEAR(v[o + 9 + r], Tp[r], 1e-5);
    }
    const M3 R = rotation(0.1, -0.05, 0.05 - 0.2);
    const std::size_t o = 72 + 12 * body;
    const double r2[3] = {-1.5, 0.0, -0.1};
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 3; ++r) EXPECT_NEAR(v[o + 3 * c + r], R[r][c], 1e-5);
    for (int r = 0; r < 3; ++r) {
      double t = Tp[r];
      for (int c = 0; c < 3; ++c) t += (Eb[r][c] - R[r][c]) * r2[c];
      EXPECT_NEAR(v[o + 9 + r], t, 1e-5);
    }
    // a linear run leaves the identity
    for (int r = 1; r <= 3; ++r)
      for (int c = 1; c <= 3; ++c) EXPECT_EQ(E(r, c), r == c ? 1.0f : 0.0f);
  }
}

// The field records of one step, six values a line: a half model holds both halves; the hull
// halves move with the body in the total wave too; free-surface totals are incident plus
// disturbance, and with MODE >= 1 the total wave is the disturbance wave.
TEST_F(TextAnimation, FieldRecords) {
  for (int mode : {0, 1}) {
    fio::close_all_units();
    SetUp();
    fr.isym = 1;
    fr.MODE = mode;
    a.entry_mirror = 0;
    byu_animation_step(g, fr, pr, a, E, f);
    const int nw = 2 * kNodes;
    const auto inc = numbers("incwave"), rad = numbers("radwave"), tot = numbers("totwave");
    ASSERT_EQ(inc.size(), static_cast<std::size_t>(3 * nw));
    ASSERT_EQ(rad.size(), inc.size());
    ASSERT_EQ(tot.size(), inc.size());
    EXPECT_EQ(lines_of(dir + "/radwave").size(), static_cast<std::size_t>((3 * nw + 5) / 6));
    EXPECT_EQ(numbers("fkrpres").size(), static_cast<std::size_t>(nw));
    EXPECT_EQ(numbers("radpres").size(), static_cast<std::size_t>(nw));
    EXPECT_EQ(numbers("velnormal").size(), static_cast<std::size_t>(nw));
    EXPECT_EQ(numbers("totpres").size(), static_cast<std::size_t>(nw));
    for (int e = 1; e <= nw; ++e) {
      const bool hull = (e - 1) % kNodes < 8;
      const std::size_t z = static_cast<std::size_t>(3 * (e - 1) + 2);
      if (hull) {
        EXPECT_EQ(tot[z], inc[z]) << e;
      } else if (mode == 1) {
        EXPECT_EQ(inc[z], 0.0f);
        EXPECT_EQ(tot[z], rad[z]) << e;
      } else {
        EXPECT_NEAR(tot[z], inc[z] + rad[z], 2e-6) << e;
      }
    }
    // the shown hull's mirror node: the body displacement of (x, -y, z)
    const std::size_t m = 3 * kNodes + 2;
    EXPECT_NEAR(tot[m], 0.03, 1e-6);
  }
}

// Without the total-wave unit nothing is written, the fields are still formed, and a linear run
// still ends with the identity.
TEST_F(TextAnimation, NoFilesNoRecords) {
  a.units[0] = 0;
  sdis(5, 4) = 0.2f;
  byu_animation_step(g, fr, pr, a, E, f);
  EXPECT_TRUE(numbers("tra").empty());
  EXPECT_TRUE(numbers("incwave").empty());
  EXPECT_NE(f.disp_local(3, 9), 0.0f);
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(E(r, c), r == c ? 1.0f : 0.0f);
}

// The half-model rule of the text files: the antisymmetric disturbance is left out when the
// node lies within 0.001 dx of y = 0 (dx to the next node), so both halves carry the same
// elevation; the mirror switch leaves it out everywhere.
TEST_F(TextAnimation, CentrelineRule) {
  fr.isym = 1;
  a.units[0] = 0;
  // nodes 10 and 11 lie 0.3 apart in x: the limit is 3e-4
  const struct {
    float y;
    int mirror_switch;
    bool dropped;
  } cases[] = {{2.0e-4f, 0, true}, {-2.0e-4f, 0, true}, {4.0e-4f, 0, false}, {0.5f, 1, true}, {0.5f, 0, false}};
  for (const auto& c : cases) {
    P(2, 10) = c.y;
    a.mirror_switch = c.mirror_switch;
    byu_animation_step(g, fr, pr, a, E, f);
    const double e_s = interp(10, es), e_a = interp(10, ea);
    EXPECT_NEAR(f.disp_local(3, 10), c.dropped ? e_s : e_s + e_a, 1e-8) << c.y;
    EXPECT_NEAR(f.disp_local(3, 10 + kNodes), c.dropped ? e_s : e_s - e_a, 1e-8) << c.y;
  }
}

// A body-exact run: "totpres.scl" takes the total pressures averaged onto the grid nodes (area
// weights, traced with the total-wave unit), the body keeps its matrix, and the hull entries of
// the incident pressure keep the values they had.
TEST_F(TextAnimation, BodyExactRunWritesNodePressures) {
  ASSERT_EQ(open_text(DEBUG_UNIT, dir + "/debug.log"), 0);
  fr.ILIN = 3;
  const M3 Eb = rotation(0.02, 0.01, -0.03);
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 3; ++c) E(r, c) = static_cast<float>(Eb[r - 1][c - 1]);
  // three panels over five nodes: the second panel shares nodes 2 and 3 with the first
  FArray<float, 1> ptot(4);
  FArray<int, 2> corners(4, 4);
  const int cn[4][4] = {{1, 2, 3, 3}, {2, 3, 4, 5}, {5, 4, 4, 4}, {1, 1, 1, 1}};
  const float pv[4] = {0.7f, -1.3f, 2.1f, 9.0f};
  for (int e = 1; e <= 4; ++e) {
    ptot(e) = pv[e - 1];
    for (int c = 1; c <= 4; ++c) corners(c, e) = cn[e - 1][c - 1];
  }
  const std::vector<float> area = {0.5f, 1.5f, 0.25f};
  const std::vector<int> table = {2, 1, 3};  // panel 4 of the table is no written panel
  ParnPressureArgs parn;
  parn.ptot = &ptot;
  parn.nnodes = 6;
  parn.panel_nodes = &corners;
  parn.area = area;
  parn.table = table;
  a.parn = &parn;
  f.node_fk = FArray<float, 1>(kNodes);
  for (int e = 1; e <= kNodes; ++e) f.node_fk(e) = -7.0f;
  byu_animation_step(g, fr, pr, a, E, f);
  // reference: per node the sum of p A over the panels naming it (a corner named twice counts
  // twice) over the sum of A
  std::vector<double> pa(6, 0.0), aa(6, 0.0);
  for (std::size_t i = 0; i < table.size(); ++i)
    for (int c = 1; c <= 4; ++c) {
      const auto n = static_cast<std::size_t>(corners(c, table[i]) - 1);
      pa[n] += static_cast<double>(ptot(table[i])) * area[i];
      aa[n] += area[i];
    }
  const std::vector<float> tot = numbers("totpres");
  ASSERT_EQ(tot.size(), 6u);
  for (std::size_t n = 0; n < 6; ++n) EXPECT_NEAR(tot[n], aa[n] > 0 ? pa[n] / aa[n] : 0.0, 5e-5) << n;
  EXPECT_EQ(tot[5], 0.0f);
  (void)fio::FLUSH(DEBUG_UNIT);
  const auto trace = lines_of(dir + "/debug.log");
  ASSERT_EQ(trace.size(), 1u);
  EXPECT_NE(trace[0].find("Write pressures to PARN-file:"), std::string::npos);
  EXPECT_NE(trace[0].find(" 70"), std::string::npos);
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(E(r, c), static_cast<float>(Eb[r - 1][c - 1]));
  for (int e = 1; e <= 8; ++e) EXPECT_EQ(f.node_fk(e), -7.0f) << e;
  EXPECT_NE(f.node_fk(9), -7.0f);
}

}  // namespace
}  // namespace kelvo::solver::test
