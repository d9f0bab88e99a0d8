// Rows of the ring unknowns: extrapolation rows of outer edges, equality rows of partners,
// and the stops for empty rows and unknown sheet types.
#include <gtest/gtest.h>

#include "panel_model/continuity.hpp"
#include "panel_model/panel_model.hpp"
#include "panel_model/tests/listing_capture.hpp"

namespace pm = kelvo::panel_model;
namespace lc = listing_capture;
using kelvo::FArray;

namespace {

// One sheet of 5 x 4 coefficients; records are made by hand for the cases.
constexpr int NP1_SHEET = 5, NTOT = 20;

pm::PanconRecord record(int ieqn, int iedge, bool outer, int kp = 3) {
  pm::PanconRecord r;
  r.isheet = 1;
  r.ieqn = ieqn;
  r.iedge = iedge;
  r.outer = outer;
  r.i_kp = kp;
  return r;
}

void set_records(std::vector<pm::PanconRecord> recs) {
  pm::connectivity.pancon = std::move(recs);
  pm::connectivity.n_boundary_panel = static_cast<int>(pm::connectivity.pancon.size());
  pm::connectivity.allocated = true;
}

FArray<int, 1> np1() {
  FArray<int, 1> n(1);
  n(1) = NP1_SHEET;
  return n;
}

// Matrices whose every row holds a marker 7 on the diagonal.
FArray<float, 2> marked() {
  FArray<float, 2> a(NTOT, NTOT);
  for (int i = 1; i <= NTOT; ++i) a(i, i) = 7.0f;
  return a;
}

}  // namespace

TEST(SheetContinuity, OuterEdgesGetSecondDifferenceRowsAlongTheirGridLine) {
  struct Case {
    int ieqn, iedge;
    int cols[3];  // columns of 1, -2, 1
  };
  // ring unknowns of the 5 x 4 sheet: (5, 2) faces edge 1, (3, 1) edge 2, (1, 3) edge 3,
  // (3, 4) edge 4
  const Case cases[] = {{10, 1, {10, 9, 8}}, {3, 2, {3, 8, 13}}, {11, 3, {11, 12, 13}}, {18, 4, {18, 13, 8}}};
  for (const auto& c : cases) {
    set_records({record(c.ieqn, c.iedge, true)});
    FArray<float, 2> a = marked(), aa = marked();
    a(c.ieqn, 20) = 3.0f;  // an assembly entry elsewhere in the row stays
    pm::sheet_continuity(6, NTOT, 1, FArray<float, 2>(3, NTOT), np1(), a, aa);
    for (int col = 1; col <= NTOT; ++col) {
      float want = col == c.ieqn ? 7.0f : (col == 20 ? 3.0f : 0.0f);
      if (col == c.cols[0]) want = 1.0f;
      if (col == c.cols[1]) want = -2.0f;
      if (col == c.cols[2]) want = 1.0f;
      EXPECT_EQ(a(c.ieqn, col), want) << "edge " << c.iedge << " col " << col;
      EXPECT_EQ(aa(c.ieqn, col), col == 20 ? 0.0f : want) << "edge " << c.iedge << " col " << col;
    }
  }
}

TEST(SheetContinuity, WithoutSymmetryTheAntisymmetricMatrixIsNeitherWrittenNorTested) {
  set_records({record(11, 3, true), record(6, 3, false)});
  FArray<float, 2> a = marked(), aa(NTOT, NTOT);  // aa all zero: would fail the empty-row test
  const auto o = lc::run([&](int lu) { pm::sheet_continuity(lu, NTOT, 0, FArray<float, 2>(3, NTOT), np1(), a, aa); });
  EXPECT_FALSE(o.stopped) << o.text;
  for (float v : aa) EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(a(11, 12), -2.0f);
}

TEST(SheetContinuity, FailuresStopWithTheirLines) {
  struct Case {
    const char* name;
    std::vector<pm::PanconRecord> recs;
    int isym;
    bool empty_amat_row;  // row 6 of amat left at zero by the assembly
    bool empty_amata_row;
    std::vector<std::string> lines;
  };
  auto hull_sheet1 = record(11, 3, true, 1);
  const Case cases[] = {
      {"partner row left empty", {record(11, 3, true), record(6, 3, false)}, 1, true, false,
       {"ERROR: Error detected in 'sheet_continuity'", "Singular equation detected 'amat' ieqn =            6",
        "index of boundary number =            2"}},
      {"antisymmetric row empty", {record(6, 3, false)}, 1, false, true,
       {"Singular equation detected 'amata' ieqn =            6", "index of boundary number =            1"}},
      {"sheet type 1", {record(11, 3, true), hull_sheet1}, 1, false, false,
       {"ERROR: Error detected in 'sheet_continuity'", "The procedure can not yet handle this sheets."}},
  };
  for (const auto& c : cases) {
    set_records(c.recs);
    FArray<float, 2> a = marked(), aa = marked();
    if (c.empty_amat_row) a(6, 6) = 0.0f;
    if (c.empty_amata_row) aa(6, 6) = 0.0f;
    const auto o = lc::run([&](int lu) { pm::sheet_continuity(lu, NTOT, c.isym, FArray<float, 2>(3, NTOT), np1(), a, aa); });
    EXPECT_TRUE(o.stopped) << c.name;
    for (const auto& l : c.lines) EXPECT_TRUE(lc::has(o, l)) << c.name << ": " << l << "\n" << o.text;
  }
  // the type check comes before the record is handled: the first record's row is written
  set_records({record(11, 3, true), hull_sheet1});
  FArray<float, 2> a = marked(), aa = marked();
  (void)lc::run([&](int lu) { pm::sheet_continuity(lu, NTOT, 1, FArray<float, 2>(3, NTOT), np1(), a, aa); });
  EXPECT_EQ(a(11, 12), -2.0f);
}

TEST(SetPartnerEquations, TiesSameTypePartnersOnlyAndKeepsSymmetryPlaneRows) {
  struct Case {
    const char* name;
    int i_kp, j_kp;
    bool zero_y;
    bool tied;
  };
  const Case cases[] = {{"hull-hull", 2, 2, false, true},
                        {"fs-fs", 3, 3, false, true},
                        {"hull-fs", 2, 3, false, false},
                        {"symmetry plane", 3, 3, true, false}};
  for (const auto& c : cases) {
    pm::PanconRecord r = record(6, 3, false, c.i_kp);
    r.j = 15;
    r.j_kp = c.j_kp;
    r.zero_y = c.zero_y;
    set_records({r});
    FArray<float, 2> a = marked(), aa = marked(), rhs = marked(), rhsa = marked();
    a(6, 2) = 5.0f;
    pm::SET_PARTNER_EQUATIONS(NTOT, 1, a, aa, rhs, rhsa);
    for (const auto* m : {&a, &aa}) {
      EXPECT_EQ((*m)(6, 6), c.tied ? 1.0f : 7.0f) << c.name;
      EXPECT_EQ((*m)(6, 15), c.tied ? -1.0f : 0.0f) << c.name;
    }
    EXPECT_EQ(a(6, 2), c.tied ? 0.0f : 5.0f) << c.name;
    EXPECT_EQ(rhs(6, 6), c.tied ? 0.0f : 7.0f) << c.name;
    EXPECT_EQ(rhsa(6, 6), c.tied ? 0.0f : 7.0f) << c.name;
    EXPECT_EQ(a(7, 7), 7.0f);  // other rows untouched
  }
  // without symmetry only the symmetric problem is tied
  pm::PanconRecord r = record(6, 3, false, 3);
  r.j = 15;
  r.j_kp = 3;
  set_records({r});
  FArray<float, 2> a = marked(), aa = marked(), rhs = marked(), rhsa = marked();
  pm::SET_PARTNER_EQUATIONS(NTOT, 0, a, aa, rhs, rhsa);
  EXPECT_EQ(a(6, 15), -1.0f);
  EXPECT_EQ(aa(6, 15), 0.0f);
  EXPECT_EQ(rhsa(6, 6), 7.0f);
}
