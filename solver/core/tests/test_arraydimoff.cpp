// SET_ARRAYDIMOFF: when .jouxoff is read, the counts and the extents of the off-body arrays on
// half and full models, the zero start, and the refused file and the failed allocation.
#include "panel_model/jouxoff.hpp"
#include "solver/core/tests/arrays_fixture.hpp"

namespace kelvo::solver::test {
namespace {

namespace pm = kelvo::panel_model;

// Unit 90 holds the point file in each test here. kNtot is the number of unknowns passed to
// SET_ARRAYDIMOFF, so corner unknowns in the tables have to lie in 1 to 40.
constexpr int kUnit = 90;
constexpr int kNtot = 40;

// nuser user points evaluated directly, then ncs control-surface points on the free surface,
// each interpolated from its own record; one sub-point.
pm::JouxoffData points(int nuser, int ncs, int cs_flag) {
  // Each user point owns a block of 7 evaluation points and the sub-point owns two such blocks.
  // With nuser = 3 the user blocks start at 1, 8 and 15, the sub-point takes 22 to 35, and NEV = 7
  // * 3 + 14 = 35.
  pm::JouxoffData d;
  pm::OffBodyTables& t = d.tables;
  d.NOFF = nuser + ncs;
  d.NOFFUDF = nuser;
  d.NEV = 7 * nuser + 14;
  d.NINT = ncs;
  d.NC = 1;
  d.cs_flag = cs_flag;
  // The panel count follows the flag only by its sign, so flag 2 still writes ncs panels to the
  // file. The reading side is expected to drop them when INFWADD is 1.
  d.NCS1 = cs_flag > 0 ? ncs : 0;
  d.NCS2 = 0;
  t.off_type.resize(d.NOFF);
  t.off_index.resize(d.NOFF);
  t.off_elem.resize(d.NOFF);
  t.off_xyz.resize(3, d.NOFF);
  // off_index is used by the directly evaluated points (type 1) and off_elem by the interpolated
  // ones (type 2); the other of the two stays 0.
  for (int i = 1; i <= d.NOFF; ++i) {
    const bool user = i <= nuser;
    t.off_type(i) = user ? 1 : 2;
    t.off_index(i) = user ? 7 * (i - 1) + 1 : 0;
    t.off_elem(i) = user ? 0 : i - nuser;
    t.off_xyz(1, i) = 0.5f * static_cast<float>(i);
    t.off_xyz(3, i) = user ? -1.0f : 0.0f;
  }
  d.user_mirror.resize(nuser);
  t.fp_xyz.resize(3, d.NEV);
  t.oel_nodes.resize(4, d.NINT);
  t.oel_sub.resize(4, d.NINT);
  t.oel_uv.resize(2, d.NINT);
  d.oel_flag.resize(d.NINT);
  t.oel_symflag.resize(d.NINT);
  t.oel_h.resize(d.NINT);
  // Entry j takes the unknowns j + 1 to j + 4, so entry 1 uses 2, 3, 4 and 5. These stay within
  // kNtot for up to 36 interpolated points.
  for (int j = 1; j <= d.NINT; ++j)
    for (int k = 1; k <= 4; ++k) t.oel_nodes(k, j) = k + j;
  t.osub_node.resize(1);
  t.osub_index.resize(1);
  t.osub_node(1) = 3;
  // The sub-point's blocks begin right after the last user block; without user points they begin
  // at 1.
  t.osub_index(1) = 7 * nuser + 1;
  d.cs_panel_area.resize(d.NCS1);
  d.cs_panel_normal.resize(3, d.NCS1);
  d.cs_panel_area.fill(0.5f);
  return d;
}

class ArraydimoffTest : public ArraysTest {
 protected:
  // Writes the file, opens it on unit 90 and runs SET_ARRAYDIMOFF for a model of kNtot unknowns.
  listing_capture::Outcome run_off(const pm::JouxoffData& d, int isym, int infwadd, int noffudf) {
    // The symmetry goes both to the solver's module and, as isym > 0, to the writer, so that the
    // file and the model agree on it.
    arrays.isym = isym;
    fio::OpenSpec spec;
    spec.file = "run.jouxoff";
    spec.status = "REPLACE";
    spec.form = "UNFORMATTED";
    EXPECT_EQ(fio::OPEN(kUnit, spec), 0);
    EXPECT_EQ(pm::write_jouxoff(kUnit, pm::jouxoff_source(d), isym > 0), 0);
    // Writing leaves the unit behind the last record, so it has to go back to the start before the
    // routine can read it.
    EXPECT_EQ(fio::REWIND(kUnit), 0);
    return listing_capture::run([&](int lis) { SET_ARRAYDIMOFF(lis, kUnit, kNtot, infwadd, noffudf); });
  }
};

// The file written is valid in each case, so only the open flag, the user point count and INFWADD
// can make the routine skip it. Without user points, INFWADD 2 does not count as a reason to read.
TEST_F(ArraydimoffTest, NothingIsReadWithoutOffBodyDataOrPoints) {
  const struct {
    const char* name;
    bool open;
    int infwadd, noffudf;
  } cases[] = {{"journals not open", false, 1, 3}, {"no user points, no added resistance", true, 0, 0},
               {"no user points, added resistance 2", true, 2, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    offbody_arrays.jou_files_open = c.open;
    // A leftover count that is not zero, so that the 0 expected below shows that the routine
    // clears it even when it reads nothing.
    offbody_arrays.noff2 = 7;
    const auto o = run_off(points(3, 2, 1), 1, c.infwadd, c.noffudf);
    EXPECT_FALSE(o.stopped) << o.text;
    EXPECT_EQ(offbody_arrays.noff2, 0);
    EXPECT_TRUE(offbody_arrays.allocated.empty());
    EXPECT_EQ(offbody_arrays.file.NOFF, 0);
    EXPECT_TRUE(fio::unit_is_open(kUnit));  // the file is left as it is
    (void)fio::CLOSE(kUnit);
  }
}

// A half model doubles the rows kept per point and gives the antisymmetric part its full extent; a
// full model keeps extent 1 there. Three user and two control-surface points give noff2 = 2 * 5 =
// 10 and noff_asym = NEV = 35 on the half model, but 5 and 1 on the full one.
TEST_F(ArraydimoffTest, CountsAndExtentsOnHalfAndFullModels) {
  const struct {
    const char* name;
    int isym, nuser, ncs, cs_flag, infwadd, noffudf;
    int noff2, noff_asym, ncs1;
  } cases[] = {
      {"half model, user points and control surface", 1, 3, 2, 1, 1, 3, 10, 35, 2},
      {"full model", 0, 3, 2, 1, 1, 3, 5, 1, 2},
      {"control surface only", 1, 0, 4, 1, 1, 0, 8, 14, 4},
      {"control surface of another option", 0, 2, 1, 2, 1, 2, 3, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    OffBodyArraysModule& ob = offbody_arrays;
    ob.jou_files_open = true;
    // Filled with a value other than zero, so that the zeros checked after the run must come from
    // the routine.
    ob.series_units.fill(31);
    const auto o = run_off(points(c.nuser, c.ncs, c.cs_flag), c.isym, c.infwadd, c.noffudf);
    ASSERT_FALSE(o.stopped) << o.text;
    // A file that was read is closed by the routine, unlike the skipped one in the test above,
    // which stays open.
    EXPECT_FALSE(fio::unit_is_open(kUnit));
    const pm::JouxoffData& f = ob.file;
    const int noff = c.nuser + c.ncs, nev = 7 * c.nuser + 14;
    EXPECT_EQ(f.NOFF, noff);
    EXPECT_EQ(f.NOFFUDF, c.nuser);
    EXPECT_EQ(f.NEV, nev);
    EXPECT_EQ(f.NCS1, c.ncs1);
    EXPECT_EQ(ob.noff2, c.noff2);
    EXPECT_EQ(ob.noff_asym, c.noff_asym);
    for (int u : ob.series_units) EXPECT_EQ(u, 0);

    const bool half = c.isym == 1;
    // Expected extents of the antisymmetric arrays, by points and by unknowns: full size on the
    // half model, 1 on the full model.
    const long pa = half ? noff : 1, ma = half ? kNtot : 1;
    EXPECT_EQ(ob.off_rows_k.extent(1), nev);
    EXPECT_EQ(ob.off_rows_u.extent(2), kNtot);
    EXPECT_EQ(ob.off_rows_k_a.extent(1), c.noff_asym);
    EXPECT_EQ(ob.off_rows_u_a.extent(2), ma);
    EXPECT_EQ(ob.phi_off.lbound(1), 1);
    EXPECT_EQ(ob.phi_off.ubound(1), 5);
    EXPECT_EQ(ob.phi_off_a.extent(2), half ? nev : 1);
    EXPECT_EQ(ob.offbern_hist.extent(2), c.noff2);
    EXPECT_EQ(ob.offvel_hist.extent(3), c.noff2);
    EXPECT_EQ(ob.offvel_hist.ubound(1), 5);
    EXPECT_EQ(ob.off_dist_press.lbound(1), 3);
    EXPECT_EQ(ob.off_dist_press_a.extent(2), pa);
    EXPECT_EQ(ob.off_depth_a.extent(1), pa);
    EXPECT_EQ(ob.off_phit_parts.extent(2), c.noff2);
    EXPECT_EQ(ob.offloc_dis.extent(1), 6);
    EXPECT_EQ(ob.offloc_dis.extent(2), noff);
    EXPECT_EQ(ob.offvel_mem.extent(2), noff);
    EXPECT_EQ(ob.offbern_sum.extent(1), noff);
    EXPECT_EQ(ob.off_phi.ubound(1), 5);
    EXPECT_EQ(ob.off_phi.extent(2), noff);
    EXPECT_EQ(ob.off_phi_a.extent(2), pa);
    EXPECT_EQ(ob.off_vdist.extent(3), noff);
    EXPECT_EQ(ob.off_vdist_a.extent(3), pa);
    // The count is the same in all four cases, because the arrays that a full model does not need
    // are still allocated with extent 1 and registered.
    EXPECT_EQ(ob.allocated.size(), 44u);
    for (const FArray<float, 2>* z : {&ob.off_rows_k, &ob.off_rows_u_a, &ob.phi_off, &ob.offbern_hist, &ob.off_pot1,
                                      &ob.offloc_acc, &ob.off_vel_total})
      for (float v : *z) EXPECT_EQ(v, 0.0f);
  }
}

TEST_F(ArraydimoffTest, AStaleFileStopsWithItsMessage) {
  offbody_arrays.jou_files_open = true;
  pm::JouxoffData d = points(2, 1, 1);
  // One more than the largest valid unknown, placed in the fourth corner of the only table entry.
  // The rest of the file stays valid, so the message must name this entry.
  d.tables.oel_nodes(4, 1) = kNtot + 1;  // an unknown of a larger model
  const auto o = run_off(d, 1, 1, 2);
  EXPECT_TRUE(o.stopped);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.text,
            " ERROR: Off-body point file 'run.jouxoff', record 37: a corner unknown of the interpolation table of "
            "entry 1 is 41, expected 1 to 40.\n");
  EXPECT_FALSE(fio::unit_is_open(kUnit));
  // The stop comes before any off-body array is registered, and the unit is closed on the way out.
  EXPECT_TRUE(offbody_arrays.allocated.empty());
}

TEST_F(ArraydimoffTest, FailedAllocationReportsAndStops) {
  // Three user points give NEV = 35, so off_rows_k needs 4 * 35 * 40 = 5600 bytes. The second
  // limit is 5599, one byte too few for it, while 30 bytes already fails in the smaller tables.
  // Both places must give the same message.
  for (const long long limit : {30LL, 4LL * 35 * kNtot - 1}) {  // in the tables; the off-body matrices
    SCOPED_TRACE(limit);
    reset();
    offbody_arrays.jou_files_open = true;
    offbody_arrays.max_array_bytes = limit;
    const auto o = run_off(points(3, 0, 0), 0, 0, 3);
    EXPECT_TRUE(o.stopped);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.text, "\n ERROR detected in SET_ARRAYDIMOFF:\n Can't Allocate required memory\n\n");
    EXPECT_FALSE(offbody_arrays.has("off_rows_k"));
  }
}

}  // namespace
}  // namespace kelvo::solver::test
