// SETEQNOFF: the rows of the boundary-integral representation of the potential at every
// off-body evaluation point, over the unknowns and over the known values of the model. The
// field point lies in the fluid: there is no free term, no border row and no row scaling.
#include <algorithm>
#include <exception>
#include <new>
#include <vector>

#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "services/threads.hpp"
#include "setup/influence.hpp"
#include "setup/journals.hpp"
#include "setup/offbody.hpp"
#include "setup/seteqn_rows.hpp"

namespace kelvo::setup {

namespace {
using seteqn_rows::msg;

// Off-body points computed side by side before their records are written in point order.
constexpr int kPointBlock = 64;


// The rows of one off-body point: over the unknowns (arow) and over the known values (brow),
// and those of the antisymmetric problem; the velocity records of the hull columns.
struct PointRows {
  std::vector<float> arow, brow, arowa, browa, vel;
};

}  // namespace

// The rows of a block of points are computed in parallel, each thread with its own influence
// rows, each point by one thread, and written afterwards in point order, so that the journals
// are the same for any number of threads. A stop or any other exception inside the loop is kept
// per point and raised again after it, the one of the first failing point of the block.
void SETEQNOFF(const SeteqnoffArgs& a) {
  const OffbodyPointsModule& o = offbody_points;
  const int n = a.ntot;
  const bool anti = a.isym != 0;
  const int threads = services::loop_threads();
  const int block = std::max(1, std::min(o.NEV, kPointBlock));
  std::vector<PointRows> rows;
  std::vector<seteqn_rows::InfluenceRows> inf;
  FArray<float, 2> xev;
  try {
    rows.resize(static_cast<std::size_t>(block));
    for (PointRows& r : rows) {
      r.arow.assign(static_cast<std::size_t>(n), 0.0f);
      r.brow.assign(static_cast<std::size_t>(n), 0.0f);
    }
    inf.resize(static_cast<std::size_t>(threads));
    for (auto& r : inf)
      for (auto* m : {&r.elem_s, &r.coef_s, &r.elem_a, &r.coef_a}) m->resize(n, 12);
    xev = o.xev;
  } catch (const std::bad_alloc&) {
    msg(a.lis, "Insufficient memory for arrays in seteqn.");
    STOP_PROGRAM(1);
  }
  if (anti) {
    try {
      for (PointRows& r : rows) {
        r.arowa.assign(static_cast<std::size_t>(n), 0.0f);
        r.browa.assign(static_cast<std::size_t>(n), 0.0f);
      }
    } catch (const std::bad_alloc&) {
      msg(a.lis, "Insufficient memory for antisymm. data.");
      STOP_PROGRAM(1);
    }
  }
  // The column table and the velocity records are those of the collocation equations.
  SeteqnArgs s;
  s.lis = a.lis;
  s.jou4 = a.jou4;
  s.isym = a.isym;
  s.npatch = a.npatch;
  s.ntot = a.ntot;
  s.ispline = a.ispline;
  s.sea_depth = a.sea_depth;
  auto write = [&](int unit, const std::vector<float>& row) {
    if (const int ios = write_real_record(unit, row); ios != 0) stop_after_journal_write(a.lis, "SETEQNOFF", unit, ios);
  };
  std::vector<std::exception_ptr> failure(static_cast<std::size_t>(block));
  for (int first = 1; first <= o.NEV; first += block) {
    const int count = std::min(block, o.NEV - first + 1);
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
    for (int k = 0; k < count; ++k) {
      failure[static_cast<std::size_t>(k)] = nullptr;
      try {
        PointRows& r = rows[static_cast<std::size_t>(k)];
        seteqn_rows::InfluenceRows& own = inf[static_cast<std::size_t>(services::loop_thread_number())];
        const int p = first + k;
        const float x = xev(1, p), y = xev(2, p), z = xev(3, p);
        for (auto* v : {&r.arow, &r.brow, &r.arowa, &r.browa}) std::fill(v->begin(), v->end(), 0.0f);
        r.vel.clear();
        seteqn_rows::EquationRows e{r.arow.data(), r.brow.data(), anti ? r.arowa.data() : nullptr,
                                    anti ? r.browa.data() : nullptr};
        geticv(a.lis, a.isym, x, y, z, a.npatch, n, own.elem_s, own.coef_s, own.elem_a, own.coef_a, a.ispline);
        seteqn_rows::add_influence(s, own, e, true, x, y, z, &r.vel);
        if (a.sea_depth > 0.0f) {
          geticv(a.lis, a.isym, x, y, -z - 2.0f * a.sea_depth, a.npatch, n, own.elem_s, own.coef_s, own.elem_a,
                 own.coef_a, a.ispline);
          seteqn_rows::add_influence(s, own, e, false, x, y, z);
        }
        for (auto* v : {&r.arow, &r.brow, &r.arowa, &r.browa})
          for (float& c : *v) c = -c;
      } catch (...) {  // carried out of the parallel region, raised again after it
        failure[static_cast<std::size_t>(k)] = std::current_exception();
      }
    }
    for (int k = 0; k < count; ++k)
      if (failure[static_cast<std::size_t>(k)]) std::rethrow_exception(failure[static_cast<std::size_t>(k)]);
    const std::size_t len = a.isym == 1 ? 6 : 3;
    for (int k = 0; k < count; ++k) {
      const PointRows& r = rows[static_cast<std::size_t>(k)];
      for (std::size_t v = 0; v + len <= r.vel.size(); v += len)
        if (const int ios = write_real_record(a.jou4, std::span<const float>(r.vel.data() + v, len)); ios != 0)
          stop_after_journal_write(a.lis, "GETVEL", a.jou4, ios);
      write(a.jou1off, r.brow);
      if (anti) write(a.jou1aoff, r.browa);
      write(a.jou2off, r.arow);
      if (anti) write(a.jou2off, r.arowa);
    }
  }
}

}  // namespace kelvo::setup
