// Records of the slamming dump file.
#include "solver/files/slam_dump.hpp"

#include "platform/fio.hpp"
#include "solver/core/messages.hpp"

namespace kelvo::solver {

namespace {
// Writes one pass of the slamming dump as a fixed sequence of unformatted records, each built by
// its own writer and ended by finish. Arrays go out in storage order, and put_all takes its length
// from the caller, so an array must hold at least the count passed with it.
template <class T, int R>
void put_all(fio::UWriter& w, const FArray<T, R>& a, long n) {
  for (long i = 0; i < n; ++i) w << a.data()[i];
}
}  // namespace

void write_slam_dump(int unit, const SlamDumpArgs& a) {
  const int np = a.nbody + a.ndry;
  // These counts are written once, and the lengths of the array records of later passes follow
  // from them.
  if (a.pass_flag == 1) {
    fio::UWriter w(unit);
    w << a.nbody << a.ndry << a.ncolloc << a.nnodes << a.npoints;
    (void)w.finish();
  }
  {
    fio::UWriter w(unit);
    w << a.level;
    put_all(w, a.nodes, 3L * a.nnodes);
    (void)w.finish();
  }
  {
    fio::UWriter w(unit);
    for (int i = 1; i <= np; ++i) w << a.panel_point(i);
    (void)w.finish();
  }
  {
    fio::UWriter w(unit);
    for (int i = 1; i <= np; ++i) w << a.panel_colloc(i);
    (void)w.finish();
  }
  {
    fio::UWriter w(unit);
    put_all(w, a.node_lists, 4L * a.npoints);
    (void)w.finish();
  }
  {
    fio::UWriter w(unit);
    put_all(w, a.xct, 3L * a.ncolloc);
    (void)w.finish();
  }
  {
    fio::UWriter w(unit);
    // Only row 1 of the 15 is wanted, so the values are not contiguous and put_all does not fit.
    for (int q = 1; q <= a.ncolloc; ++q) w << a.geometry(1, q);
    (void)w.finish();
  }
  {
    fio::UWriter w(unit);
    put_all(w, a.nvec, static_cast<long>(a.nmot) * a.ncolloc);
    (void)w.finish();
  }
  fio::UWriter w(unit);
  w << a.time << a.NOMEGA << a.step;
  for (const auto* c : a.components)
    for (int n = 1; n <= a.NOMEGA; ++n) w << (*c)(n);
  // All five history levels are written, 30 values an array for nmot = 6; record 1 gives the level
  // of the pass.
  for (const auto* h : {&a.sdis, &a.svel, &a.sacc}) put_all(w, *h, 5L * a.nmot);
  for (const auto* s : {&a.FILE_SLAM, &a.file2, &a.file3}) w << fit(*s, 200);
  w << a.TSTEP << a.pass << a.mstep;
  for (float v : a.transform) w << v;
  w << a.GRAV << a.DENSITY;
  (void)w.finish();
}

}  // namespace kelvo::solver
