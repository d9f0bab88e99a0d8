// The working arrays of SET_ARRAYDIM: which exist for the journal options and the symmetry,
// their extents and level bounds, the optional groups, the zero start and the failed
// allocation.
#include <cmath>
#include <cstring>

#include "solver/core/tests/arrays_fixture.hpp"

namespace kelvo::solver::test {
namespace {

// Returns the lower and upper bound of each dimension in turn, so levels 3 to 5 by 56 unknowns
// read {3, 5, 1, 56}. Comparing bounds and not extents also catches an array of the right size
// that starts at the wrong level. An array that was not allocated shows 1 to 0 in each dimension.
template <class T, int R>
std::vector<long> shape(const FArray<T, R>& a) {
  std::vector<long> s;
  for (int d = 1; d <= R; ++d) {
    s.push_back(a.lbound(d));
    s.push_back(a.ubound(d));
  }
  return s;
}

// An empty array also counts as all zero, so the tests check the shape or the presence of an array
// separately where that matters. A NaN makes the result false.
template <class T, int R>
bool all_zero(const FArray<T, R>& a) {
  for (const T& v : a)
    if (v != T{}) return false;
  return true;
}

// A hull sheet of 5 x 6 panels: 7 x 8 = 56 unknowns.
constexpr int kN = 56;

// In these cases bvp_ipiv exists only for INFINVS 1 and the derivative arrays only for IFSBC 3.
// bvp_rows is left out for IFSBC 0, and for IFSBC 1 when INFINVS is -1. On a mirrored model (isym
// 1) the antisymmetric arrays follow the same rules; with isym 0 they exist regardless, with one
// unknown.
TEST_F(ArraysTest, MatrixArraysFollowTheJournalOptionsAndTheSymmetry) {
  const struct {
    int infinvs, ifsbc, isym;
    bool bvp_ipiv, rows, deriv, bvp_ipiv_asym, rows_a;
  } cases[] = {
      {1, 1, 0, true, true, false, true, true},      // placeholders exist whatever the options
      {0, 1, 0, false, true, false, true, true},
      {-1, 0, 0, false, false, false, true, true},
      {-1, 2, 0, false, true, false, true, true},
      {1, 3, 0, true, true, true, true, true},
      {1, 1, 1, true, true, false, true, true},
      {0, 3, 1, false, true, true, false, true},
      {-1, 1, 1, false, false, false, false, false},
      {-1, 2, 1, false, true, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("INFINVS " + std::to_string(c.infinvs) + ", IFSBC " + std::to_string(c.ifsbc) + ", isym " +
                 std::to_string(c.isym));
    reset();
    SetArraydimArgs a = args_for(model({hull_sheet(5, 6)}, c.isym));
    a.INFINVS = c.infinvs;
    a.IFSBC = c.ifsbc;
    ASSERT_FALSE(run(a).out.stopped);
    const SolverArraysModule& m = arrays;
    EXPECT_EQ(m.has("bvp_ipiv"), c.bvp_ipiv);
    EXPECT_EQ(m.has("bvp_rows"), c.rows);
    EXPECT_EQ(m.has("dbvel"), c.deriv);
    EXPECT_EQ(m.has("bvel0"), c.deriv);
    EXPECT_EQ(m.has("bvp_ipiv_asym"), c.bvp_ipiv_asym);
    EXPECT_EQ(m.has("bvp_rows_asym"), c.rows_a);
    // The size is checked beside has(), so that an array left out is both unregistered and without
    // storage.
    EXPECT_EQ(m.bvp_ipiv.size(), c.bvp_ipiv ? static_cast<std::size_t>(kN) : 0u);
    EXPECT_EQ(shape(m.bvp_rows), c.rows ? std::vector<long>({1, kN, 1, kN}) : std::vector<long>({1, 0, 1, 0}));
    if (c.deriv) {
      EXPECT_EQ(shape(m.dbvel), std::vector<long>({1, 3, 1, kN, 1, 6}));
      EXPECT_EQ(shape(m.bvel0), std::vector<long>({1, 3, 1, kN}));
    }
    // The factor matrix has no condition: it is expected at full size in every case, also for
    // INFINVS -1.
    EXPECT_EQ(shape(m.bvp_lu), std::vector<long>({1, kN, 1, kN}));

    // the antisymmetric problem: full size on a mirrored model, one unknown otherwise
    const long na = c.isym == 1 ? kN : 1;
    EXPECT_EQ(m.ntota, na);
    EXPECT_EQ(shape(m.bvp_lu_asym), std::vector<long>({1, na, 1, na}));
    if (c.rows_a) {
      EXPECT_EQ(shape(m.bvp_rows_asym), std::vector<long>({1, na, 1, na}));
    }
    if (c.bvp_ipiv_asym) {
      EXPECT_EQ(shape(m.bvp_ipiv_asym), std::vector<long>({1, na}));
    }
    for (const FArray<float, 1>* v : {&m.bvp_known_asym, &m.bvp_sol_asym}) EXPECT_EQ(shape(*v), std::vector<long>({1, na}));
    EXPECT_EQ(shape(m.phi_hist_asym), std::vector<long>({1, 5, 1, na}));
    // These histories hold levels 3 to 5 only, while phi_hist_asym above starts at 1 and
    // bvp_hist2_asym below at 4.
    for (const FArray<float, 2>* h :
         {&m.fs_hist_a_asym, &m.bvp_hist_b_asym, &m.bvp_hist_a_asym, &m.fs_hist_c_asym, &m.bvp_hist_c_asym, &m.fs_hist_b_asym})
      EXPECT_EQ(shape(*h), std::vector<long>({3, 5, 1, na}));
    EXPECT_EQ(shape(m.POT_HISTORY_ASYM), std::vector<long>({1, 5, 1, 3, 1, na}));
    EXPECT_EQ(shape(m.bvp_hist2_asym), std::vector<long>({4, 5, 1, na}));
    EXPECT_TRUE(all_zero(m.phi_hist_asym));
    EXPECT_TRUE(all_zero(m.POT_HISTORY_ASYM));
  }
}

// Each history ends at level 5 and differs only in how far back it starts: 1, 3 or 4. Code that
// indexes by level relies on these bounds, so a shorter history must raise its lower bound and not
// lower its upper one.
TEST_F(ArraysTest, HistoriesEndAtTheLevelOfTheCurrentPass) {
  SetArraydimArgs a = args_for(model({hull_sheet(5, 6)}, 0));
  // The dry-panel histories checked at the end exist only with this option on.
  a.GEOPRESS = true;
  ASSERT_FALSE(run(a).out.stopped);
  const SolverArraysModule& m = arrays;
  for (const FArray<float, 2>* h : {&m.phi_hist, &m.svel, &m.sdis, &m.sacc}) {
    EXPECT_EQ(h->lbound(1), 1);
    EXPECT_EQ(h->ubound(1), 5);
  }
  for (const FArray<float, 2>* h : {&m.fs_hist_a, &m.bvp_hist_b, &m.bvp_hist_a, &m.fs_hist_c, &m.bvp_hist_c, &m.fs_hist_b}) {
    EXPECT_EQ(h->lbound(1), 3);
    EXPECT_EQ(h->ubound(1), 5);
  }
  EXPECT_EQ(shape(m.bvp_hist2), std::vector<long>({4, 5, 1, kN}));
  EXPECT_EQ(shape(m.POT_HISTORY), std::vector<long>({1, 5, 1, 3, 1, kN}));
  // The model has no dry panels, so the panel dimension runs from 1 to 0 while the level bounds 4
  // to 5 are still set.
  EXPECT_EQ(shape(m.dry_a_hist), std::vector<long>({1, 3, 1, 0, 4, 5}));
  EXPECT_EQ(shape(m.dry_wave_height), std::vector<long>({1, 0, 4, 5}));
}

TEST_F(ArraysTest, OptionalGroupsExistOnlyWhenAskedFor) {
  struct Case {
    const char* name;
    // Changes the default arguments for one case. The lambdas below capture nothing, which is what
    // lets them convert to this plain function pointer.
    void (*set)(SetArraydimArgs&);
    std::vector<const char*> present, absent;
  };
  const Case cases[] = {
      {"defaults", [](SetArraydimArgs&) {},
       {},
       {"cut_loads_x", "filter_unit", "dry_tcoef", "station_area"}},
      {"x and z cuts",
       [](SetArraydimArgs& a) {
         // Three x cuts, no y cuts and two z cuts: the counts come back as the last extents of the
         // x and z matrices below, and a count of zero leaves the y group out.
         a.NLOAD1 = 3;
         a.NLOAD2 = 0;
         a.NLOAD3 = 2;
       },
       {"cut_loads_x", "cut_loads_kind_x", "cut_loads_z", "cut_loads_kind_z"},
       {"cut_loads_y", "cut_loads_kind_y"}},
      {"negative section count", [](SetArraydimArgs& a) { a.NLOAD1 = -1; }, {}, {"cut_loads_x"}},
      {"dry-panel pressures, manoeuvring, filters",
       [](SetArraydimArgs& a) {
         a.GEOPRESS = true;
         a.MANOEUVRE = true;
         // A negative station count must not fail: the station arrays are registered but stay
         // empty, as checked below. This differs from a negative section count, which leaves the
         // cut arrays out altogether.
         a.NSTATION_MAN = -4;
         a.B_FILTER = true;
       },
       {"dry_tcoef", "dry_a_hist", "dry_panel_rec", "pan_disp_prev", "dry_val2", "station_area", "station_girth",
        "filter_unit", "filter_obj"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    SetArraydimArgs a = args_for(model({hull_sheet(5, 6)}, 0));
    c.set(a);
    ASSERT_FALSE(run(a).out.stopped);
    const SolverArraysModule& m = arrays;
    for (const char* n : c.present) EXPECT_TRUE(m.has(n)) << n;
    for (const char* n : c.absent) EXPECT_FALSE(m.has(n)) << n;
    // The block matrices belong to the input module and not to the solver arrays, so their shapes
    // are checked there: 6 x 6 for each of the 3 x cuts and 2 z cuts, and nothing for y.
    if (m.has("cut_loads_x")) {
      EXPECT_EQ(shape(m.cut_loads_kind_x), std::vector<long>({1, 6, 1, 3, 1, 40}));
      EXPECT_EQ(shape(input::inslv.body.x_mass), std::vector<long>({1, 6, 1, 6, 1, 3}));
      EXPECT_EQ(shape(input::inslv.body.z_stiffness), std::vector<long>({1, 6, 1, 6, 1, 2}));
      EXPECT_TRUE(input::inslv.body.y_mass.empty());
      EXPECT_TRUE(all_zero(input::inslv.body.x_mass) && all_zero(input::inslv.body.z_damping));
    }
    if (m.has("station_area")) {
      EXPECT_TRUE(m.station_area.empty());
    }
    if (m.has("dry_tcoef")) {  // no dry panels: the panel arrays are empty, the matrices full
      EXPECT_TRUE(m.dry_tcoef.empty());
      // This one follows the 5 * 6 = 30 hull panels, not the dry panels, so it has its full size
      // here.
      EXPECT_EQ(shape(m.pan_disp_prev), std::vector<long>({1, 3, 1, 30}));
    }
  }
}

// With the mode file the model has 8 modes, where the damping tensor of a model without one has 6.
// The mode dimension of v1loc and of the panel model's normals must grow with it, or the added
// modes would have no room.
TEST_F(ArraysTest, FlexibleModesWidenTheModeArrays) {
  SetArraydimArgs a = args_for(model({hull_sheet(5, 6)}, 1));
  pf::write_text("m.mtx", "a\nb\nc\nd\ne\n1 1\n");
  a.FILE_MTX = "m.mtx";
  ASSERT_FALSE(run(a).out.stopped);
  const SolverArraysModule& m = arrays;
  EXPECT_EQ(m.nmot, 8);
  EXPECT_EQ(shape(m.v1loc), std::vector<long>({1, 3, 1, 8, 1, kN}));
  // The second extent is 112 on this mirrored model, twice its 56 unknowns.
  EXPECT_EQ(shape(panel_model::grid.nvec), std::vector<long>({1, 8, 1, 2 * kN}));
}

TEST_F(ArraysTest, EveryWorkingArrayStartsAtZero) {
  // a table of distinct entries, so that the copy shows where each entry was taken from
  FArray<float, 3> table({1, 100}, {1, 100}, {1, 100});
  // Each entry encodes its own indices: (6, 2, 5) holds 6 + 100 * (2 + 500) = 50206. The largest
  // value, 1010100, is still exact in a float, so the comparisons below can be exact.
  for (int k = 1; k <= 100; ++k)
    for (int j = 1; j <= 100; ++j)
      for (int i = 1; i <= 100; ++i) table(i, j, k) = static_cast<float>(i + 100 * (j + 100 * k));
  SetArraydimArgs a = args_for(model({hull_sheet(5, 6)}, 1));
  // Passed by address, so the table has to live until the run has finished.
  a.ADD_DAMP2 = &table;
  a.GEOPRESS = true;
  ASSERT_FALSE(run(a).out.stopped);
  const SolverArraysModule& m = arrays;
  for (const FArray<float, 2>* h : {&m.phi_hist, &m.bvp_hist_b, &m.bvp_hist_a, &m.bvp_hist_c, &m.fs_hist_a, &m.fs_hist_c,
                                    &m.fs_hist_b, &m.sdis, &m.svel, &m.memflow_vec, &m.mterm, &m.dry_wave_height})
    EXPECT_TRUE(all_zero(*h));
  EXPECT_TRUE(all_zero(m.v1loc) && all_zero(m.v2loc) && all_zero(m.POT_HISTORY) && all_zero(m.panel_vel_records));
  EXPECT_TRUE(all_zero(m.memflow_sum1) && all_zero(m.memflow_sum2) && all_zero(m.memflow_sum3) && all_zero(m.memflow_sum4) &&
              all_zero(m.memflow_sum5) && all_zero(m.memflow_sum6));
  EXPECT_TRUE(all_zero(m.pan_press_greenwater) && all_zero(m.fs_damp) && all_zero(panel_model::grid.nvec));
  EXPECT_EQ(m.memflow_file_existed, 0);
  // the quadratic damping tensor is the input's table for the modes of the model
  const FArray<float, 3>& q = input::inslv.QUAD_DAMPING;
  // Only the leading 6 x 6 x 6 block is wanted. Copying the first 216 values in storage order
  // would pass at (1, 1, 1) but fail at the other two entries, which is why those are checked.
  ASSERT_EQ(shape(q), std::vector<long>({1, 6, 1, 6, 1, 6}));
  EXPECT_EQ(q(1, 1, 1), table(1, 1, 1));
  EXPECT_EQ(q(6, 2, 5), table(6, 2, 5));
  EXPECT_EQ(q(2, 6, 6), table(2, 6, 6));
}

// Items as the input holds them (blank-padded names, the 100 mode flags): no known-value rows,
// one auxiliary degree of freedom and a y-cut block.
TEST_F(ArraysTest, ItemsAsTheInputHoldsThem) {
  // The file is written under the plain name while the argument carries trailing blanks, so the
  // run succeeds only if the padding is ignored.
  pf::write("hull.tvg", model({hull_sheet(5, 6)}, 0));
  input::KelvoInp inp;
  inp.MFFB.fill(1);
  inp.MFFB(4) = 0;
  SetArraydimArgs a;
  a.FILE_TVG = "hull.tvg" + std::string(192, ' ');
  // The test writes no file called 0, so a padded "0" has to be taken as no file given for the run
  // to go through.
  a.FILE_FS = a.FILE_DRYGEO = a.FILE_MTX = a.DETFRC = "0" + std::string(199, ' ');
  a.MFFB = &inp.MFFB;
  a.INFINVS = -1;
  a.IFSBC = 0;
  a.NLOAD2 = 2;
  ASSERT_FALSE(run(a).out.stopped);
  const SolverArraysModule& m = arrays;
  // Flag 4 is the only zero among the mode flags; the expected result is one auxiliary degree of
  // freedom on top of six, 7 in all.
  EXPECT_EQ(m.ndof_aux, 1);
  EXPECT_EQ(m.ndof, 7);
  EXPECT_FALSE(m.has("bvp_rows"));
  EXPECT_FALSE(m.has("bvp_ipiv"));
  EXPECT_TRUE(m.has("cut_loads_y"));
  EXPECT_FALSE(m.has("cut_loads_x"));
}

// The limit below is passed by every array but the dense system matrix (56 x 56 reals).
TEST_F(ArraysTest, FailedAllocationReportsAndStopsWithTheArraysBeforeIt) {
  // The matrix needs 4 * 56 * 56 = 12544 bytes, and the limit is one byte less.
  arrays.max_array_bytes = 4 * kN * kN - 1;
  SetArraydimArgs a = args_for(model({hull_sheet(5, 6)}, 0));
  const ArraydimRun r = run(a);
  EXPECT_TRUE(r.out.stopped);
  // The stop status is 0 even for this failure, so the stop flag and the message are what tell it
  // from a normal end.
  EXPECT_EQ(r.out.status, 0);
  EXPECT_EQ(r.out.text, "\n ERROR: Detected in SET_ARRAYDIM:\n Can't Allocate required memory\n\n");
  const SolverArraysModule& m = arrays;
  // The three checks fix the order of allocation: CMAT comes before the matrix and is kept, the
  // matrix itself is not registered, and bvp_known, which comes after it, is never reached.
  EXPECT_TRUE(m.has("CMAT"));
  EXPECT_FALSE(m.has("bvp_lu"));
  EXPECT_FALSE(m.has("bvp_known"));
  EXPECT_TRUE(m.bvp_lu.empty());
  // Names are added in the order of allocation, so the last one shows how far the routine got.
  EXPECT_EQ(m.allocated.back(), "CMAT");
  EXPECT_EQ(r.debug.size(), 15u);  // the count lines are written before
}

}  // namespace
}  // namespace kelvo::solver::test
