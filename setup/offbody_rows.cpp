// SETEQNOFF: the rows of the boundary-integral representation of the potential at every
// off-body evaluation point, over the unknowns and over the known values of the model. The
// field point lies in the fluid: there is no free term, no border row and no row scaling.
#include <algorithm>
#include <new>
#include <vector>

#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "setup/influence.hpp"
#include "setup/journals.hpp"
#include "setup/offbody.hpp"
#include "setup/seteqn_rows.hpp"

namespace kelvo::setup {

namespace {
using seteqn_rows::msg;
}  // namespace

void SETEQNOFF(const SeteqnoffArgs& a) {
  const OffbodyPointsModule& o = offbody_points;
  const int n = a.ntot;
  const bool anti = a.isym != 0;
  std::vector<float> arow, brow, arowa, browa;
  seteqn_rows::InfluenceRows inf;
  FArray<float, 2> xev;
  try {
    arow.assign(static_cast<std::size_t>(n), 0.0f);
    brow.assign(static_cast<std::size_t>(n), 0.0f);
    inf.elem_s.resize(n, 12);
    inf.coef_s.resize(n, 12);
    inf.elem_a.resize(n, 12);
    inf.coef_a.resize(n, 12);
    xev = o.xev;
  } catch (const std::bad_alloc&) {
    msg(a.lis, "Insufficient memory for arrays in seteqn.");
    STOP_PROGRAM(1);
  }
  if (anti) {
    try {
      arowa.assign(static_cast<std::size_t>(n), 0.0f);
      browa.assign(static_cast<std::size_t>(n), 0.0f);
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
  seteqn_rows::EquationRows e{arow.data(), brow.data(), anti ? arowa.data() : nullptr, anti ? browa.data() : nullptr};
  auto write = [&](int unit, const std::vector<float>& row) {
    if (const int ios = write_real_record(unit, row); ios != 0) stop_after_journal_write(a.lis, "SETEQNOFF", unit, ios);
  };
  for (int p = 1; p <= o.NEV; ++p) {
    const float x = xev(1, p), y = xev(2, p), z = xev(3, p);
    for (auto* v : {&arow, &brow, &arowa, &browa}) std::fill(v->begin(), v->end(), 0.0f);
    geticv(a.lis, a.isym, x, y, z, a.npatch, n, inf.elem_s, inf.coef_s, inf.elem_a, inf.coef_a, a.ispline);
    seteqn_rows::add_influence(s, inf, e, true, x, y, z);
    if (a.sea_depth > 0.0f) {
      geticv(a.lis, a.isym, x, y, -z - 2.0f * a.sea_depth, a.npatch, n, inf.elem_s, inf.coef_s, inf.elem_a,
             inf.coef_a, a.ispline);
      seteqn_rows::add_influence(s, inf, e, false, x, y, z);
    }
    for (auto* v : {&arow, &brow, &arowa, &browa})
      for (float& c : *v) c = -c;
    write(a.jou1off, brow);
    if (anti) write(a.jou1aoff, browa);
    write(a.jou2off, arow);
    if (anti) write(a.jou2off, arowa);
  }
}

}  // namespace kelvo::setup
