// Base-flow velocity update: the derivatives of every mode, the half model
// against the full model of the same symmetric field, and the entries left alone.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "solver/flow/bfvel_update.hpp"

namespace kelvo::solver::test {
namespace {

using V3 = std::array<double, 3>;
// Far from the values the updates of these tests produce, so an entry that still holds it was not
// written.
constexpr float kUntouched = 777.0f;

// Counts panels, not coefficients: Model adds two border coefficients per direction, so 3 x 2
// panels take 5 x 4 = 20 entries.
struct SheetRow {
  int n1, n2, type, wet;  // panels, sheet type, wet flag
};

// Sheet tables, the solver's arrays of one model and the displacement history.
struct Model {
  // ntot must start at 0, because the constructor adds the sheets up in it before it sizes the
  // per-entry arrays.
  int nsheet = 0, ntot = 0, nmot = 8;
  FArray<int, 1> type, nc1, nc2, wet, flag;
  FArray<bool, 1> is_sym;
  FArray<float, 2> sdis, rec;
  FArray<float, 3> dvel;
  FArray<float, 1> bx, by, bz, mx, my, mz;

  explicit Model(const std::vector<SheetRow>& rows) : nsheet(static_cast<int>(rows.size())) {
    for (const auto& r : rows) ntot += (r.n1 + 2) * (r.n2 + 2);
    for (auto* a : {&type, &nc1, &nc2, &wet}) a->resize(nsheet);
    flag.resize(ntot);
    int e = 0;
    for (int s = 1; s <= nsheet; ++s) {
      const auto& r = rows[s - 1];
      type(s) = r.type;
      nc1(s) = r.n1 + 2;
      nc2(s) = r.n2 + 2;
      wet(s) = r.wet;
      // Numbers the entries sheet after sheet with i running fastest. The flag is 1 for interior
      // coefficients and 0 for the border ring: of the 20 entries of a 3 x 2 sheet, 6 are flagged.
      for (int j = 1; j <= nc2(s); ++j)
        for (int i = 1; i <= nc1(s); ++i) flag(++e) = (i > 1 && i < nc1(s) && j > 1 && j < nc2(s)) ? 1 : 0;
    }
    is_sym.resize(nmot);
    // Odd modes are symmetric and even ones antisymmetric, so the 8 modes split into four of each.
    for (int m = 1; m <= nmot; ++m) is_sym(m) = m == 1 || m == 3 || m == 5 || m == 7;
    sdis.resize({1, 5}, nmot);
    rec.resize(3, ntot);
    dvel.resize(3, ntot, nmot);
    for (auto* a : {&bx, &by, &bz, &mx, &my, &mz}) {
      a->resize(ntot);
      a->fill(kUntouched);
    }
  }

  // The tests read mx, my, mz only after a run with isym 1, where they hold the velocity at the
  // mirror point. A second run on the same model needs no refill of the outputs.
  void run(int isym) {
    BfvelArgs a{SheetTables{nsheet, type, nc1, nc2, wet, flag}, isym, nmot, is_sym, 1, sdis, rec, dvel,
                bx, by, bz, mx, my, mz};
    BFVEL_UPDATE(a);
  }
};

// A smooth field of the entry's point, and its symmetric and antisymmetric parts about y = 0
// (the y component odd for the symmetric part, even for the antisymmetric part).
V3 field(const V3& p, int salt) {
  const double s = salt;
  return {std::sin(p[0] + 0.3 * s) + p[1], 0.5 * p[1] * p[1] - p[2] + 0.1 * s, std::cos(p[1] - s) * p[0]};
}
// Reflects a point or a vector in the plane y = 0; applied twice it gives the argument back.
V3 mirror(const V3& v) { return {v[0], -v[1], v[2]}; }
// Half the sum or difference of the field and its reflected twin, so the two parts add up to
// field(p). In the x component the sine has no y in it: the symmetric part is the sine alone and
// the antisymmetric part is p[1].
V3 part(const V3& p, int salt, bool sym) {
  const V3 a = field(p, salt), b = mirror(field(mirror(p), salt));
  const double s = sym ? 1.0 : -1.0;
  return {(a[0] + s * b[0]) / 2, (a[1] + s * b[1]) / 2, (a[2] + s * b[2]) / 2};
}
// y runs from 0.02 to 0.32 and is never 0, so a point and its mirror image never coincide.
V3 point_of(int e) { return {0.1 * e, 0.05 * (e % 7) + 0.02, -0.03 * (e % 5)}; }

void set_displacements(Model& m) {
  for (int k = 1; k <= m.nmot; ++k) {
    // Levels other than 4 get a large value, so a displacement read from one of them would spoil
    // the sums visibly.
    for (int l = 1; l <= 5; ++l) m.sdis(l, k) = 99.0f;
    // Runs from -0.25 for mode 1 to 0.45 for mode 8 without passing through 0, so each mode has a
    // weight and both signs occur.
    m.sdis(4, k) = 0.1f * static_cast<float>(k) - 0.35f;
  }
}

TEST(BfvelUpdate, HalfModelGivesTheMirrorOfTheFullModel) {
  // the half model: one wet body sheet; the full model: the sheet and its mirror image
  Model half({{3, 2, 2, 1}}), full({{3, 2, 2, 1}, {3, 2, 2, 1}});
  const int n = half.ntot;
  for (int e = 1; e <= n; ++e) {
    const V3 p = point_of(e), q = mirror(p);
    // The steady flow is taken symmetric, because the half model has one rec per entry and no
    // antisymmetric part of it.
    const V3 base = part(p, 0, true), base_m = part(q, 0, true);
    for (int d = 1; d <= 3; ++d) {
      half.rec(d, e) = full.rec(d, e) = static_cast<float>(base[d - 1]);
      // The second sheet of the full model has the same panels in the same order, so entry e + n
      // is the mirror image of entry e.
      full.rec(d, e + n) = static_cast<float>(base_m[d - 1]);
    }
    for (int k = 1; k <= half.nmot; ++k) {
      // The mode number is the salt, which gives each mode a field of its own; the part taken must
      // match the mode's symmetry, or the half model could not represent it.
      const V3 dv = part(p, k, half.is_sym(k)), dv_m = part(q, k, half.is_sym(k));
      for (int d = 1; d <= 3; ++d) {
        half.dvel(d, e, k) = full.dvel(d, e, k) = static_cast<float>(dv[d - 1]);
        full.dvel(d, e + n, k) = static_cast<float>(dv_m[d - 1]);
      }
    }
  }
  set_displacements(half);
  set_displacements(full);
  half.run(1);
  full.run(0);
  for (int e = 1; e <= n; ++e) {
    // Border entries are skipped here; the last test checks that they stay unwritten.
    if (half.flag(e) == 0) continue;
    const float* hm[3] = {&half.mx(e), &half.my(e), &half.mz(e)};
    const float fm[3] = {full.bx(e + n), full.by(e + n), full.bz(e + n)};
    const float hs[3] = {half.bx(e), half.by(e), half.bz(e)};
    const float fs[3] = {full.bx(e), full.by(e), full.bz(e)};
    for (int d = 0; d < 3; ++d) {
      // The mirror side is compared with a tolerance, since the full model gets its values there
      // as separately rounded input. On the sheet itself both models are given identical floats,
      // hence the tighter check below.
      EXPECT_NEAR(*hm[d], fm[d], 1e-5f) << "mirror entry of " << e << " component " << d + 1;
      EXPECT_FLOAT_EQ(hs[d], fs[d]) << "entry " << e << " component " << d + 1;
    }
  }
}

TEST(BfvelUpdate, EveryModeWithADerivativeAddsIt) {
  Model m({{2, 2, 2, 1}});
  set_displacements(m);
  // .jou4 writes no record for surge, sway and yaw and the run leaves theirs 0; a derivative
  // that is there counts for every mode
  for (int e = 1; e <= m.ntot; ++e)
    for (int d = 1; d <= 3; ++d) {
      m.rec(d, e) = 0.01f * static_cast<float>(d + e);
      for (int k = 1; k <= m.nmot; ++k) m.dvel(d, e, k) = 0.2f * static_cast<float>(d) - 0.05f * k + 0.01f * e;
    }
  for (const int isym : {0, 1}) {
    // Both runs use one model: the second overwrites the bx, by, bz of the first, and the mirror
    // values are checked only for isym 1.
    m.run(isym);
    for (int e = 1; e <= m.ntot; ++e) {
      if (m.flag(e) == 0) continue;
      const float got[3] = {m.bx(e), m.by(e), m.bz(e)};
      const float got_m[3] = {m.mx(e), m.my(e), m.mz(e)};
      for (int d = 1; d <= 3; ++d) {
        double s = 0, a = 0;
        for (int k = 1; k <= m.nmot; ++k) (m.is_sym(k) ? s : a) += double(m.dvel(d, e, k)) * m.sdis(4, k);
        EXPECT_NEAR(got[d - 1], m.rec(d, e) + s + a, 1e-5) << "isym " << isym << " entry " << e;
        if (isym == 1) {
          // At the mirror point the antisymmetric sum changes sign, and the y component is then
          // turned over. With rec 0.2, s 0.3 and a 0.1 the point itself has 0.6, the mirror point
          // 0.4 in x or z and -0.4 in y.
          const double want = d == 2 ? -(m.rec(d, e) + s - a) : m.rec(d, e) + s - a;
          EXPECT_NEAR(got_m[d - 1], want, 1e-5) << "mirror of " << e << " component " << d;
        }
      }
    }
  }
}

// Of the four sheets the first and the last are updated: the second is of type 3 and the third is
// dry, while type 1 with the wet flag set counts like a hull.
TEST(BfvelUpdate, LeavesOtherSheetsAndBordersAloneAndKeepsTheSteadyFlowAtRest) {
  Model m({{2, 3, 2, 1}, {2, 2, 3, 1}, {3, 2, 2, 0}, {2, 2, 1, 1}});
  for (int e = 1; e <= m.ntot; ++e)
    for (int d = 1; d <= 3; ++d) {
      m.rec(d, e) = 0.3f * d - 0.01f * e;
      for (int k = 1; k <= m.nmot; ++k) m.dvel(d, e, k) = 5.0f;
    }
  // With zero displacements the large derivatives add exactly 0, which is why the checks below can
  // ask for equality with the steady flow.
  m.sdis.fill(0.0f);
  m.run(1);
  int e0 = 0;
  for (int s = 1; s <= m.nsheet; ++s) {
    const bool done = m.wet(s) != 0 && m.type(s) != 3;
    for (int e = e0 + 1; e <= e0 + m.nc1(s) * m.nc2(s); ++e) {
      if (done && m.flag(e) != 0) {
        EXPECT_EQ(m.bx(e), m.rec(1, e));
        EXPECT_EQ(m.by(e), m.rec(2, e));
        EXPECT_EQ(m.bz(e), m.rec(3, e));
        EXPECT_EQ(m.my(e), -m.rec(2, e));
      } else {
        for (const auto* a : {&m.bx, &m.by, &m.bz, &m.mx, &m.my, &m.mz})
          EXPECT_EQ((*a)(e), kUntouched) << "sheet " << s << " entry " << e;
      }
    }
    // Moves on by the whole sheet, border included, whether or not the sheet was updated;
    // otherwise the later sheets would be checked against the wrong entries.
    e0 += m.nc1(s) * m.nc2(s);
  }
}

}  // namespace
}  // namespace kelvo::solver::test
