// SETEQN2: the collocation equations with the rows of both systems and of their known values
// kept as full matrices until the whole system is assembled, so that with INFBND = 0 the
// equations of the sheet-boundary coefficients can be rebuilt as continuity conditions
// between the sheets meeting there (and as equalities with a partner coefficient on a sheet
// of the same type) before the rows are scaled and written. With INFBND 1 or 2 the journals
// equal those of SETEQN.
#include <cmath>
#include <ctime>
#include <new>
#include <span>
#include <vector>

#include "panel_model/continuity.hpp"
#include "panel_model/panel_model.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "setup/journals.hpp"
#include "setup/seteqn2.hpp"
#include "setup/setup_main.hpp"
#include "setup/seteqn_rows.hpp"

namespace kelvo::setup {

namespace {

namespace pm = kelvo::panel_model;

using seteqn_rows::cpu_seconds;
using seteqn_rows::msg;

}  // namespace

namespace seteqn_rows {

// Divides row x of a and of rhs by the 2-norm of row x of a (sum in double, in column order,
// as the default assembly scales its rows).
void scale_rows(int n, FArray<float, 2>& a, FArray<float, 2>& rhs) {
  for (int x = 1; x <= n; ++x) {
    double sum = 0.0;
    for (int c = 1; c <= n; ++c) sum += static_cast<double>(a(x, c)) * static_cast<double>(a(x, c));
    const float s = static_cast<float>(std::sqrt(sum));
    if (s == 0.0f) continue;
    for (int c = 1; c <= n; ++c) {
      a(x, c) /= s;
      rhs(x, c) /= s;
    }
  }
}

void write_rows(const SeteqnArgs& a, int unit, const FArray<float, 2>& rhs, const char* routine) {
  const int n = a.ntot;
  std::vector<float> row(static_cast<std::size_t>(n));
  for (int x = 1; x <= n; ++x) {
    for (int c = 1; c <= n; ++c) row[static_cast<std::size_t>(c - 1)] = rhs(x, c);
    if (const int ios = write_real_record(unit, row); ios != 0) stop_after_journal_write(a.lis, routine, unit, ios);
  }
}

}  // namespace seteqn_rows

void SETEQN2(const SeteqnArgs& a, int infbnd) {
  const pm::Grid& g = pm::grid;
  const int n = a.ntot;
  const bool anti = a.isym != 0;
  FArray<float, 2> amat, amata, rhsmat, rhsmata;
  seteqn_rows::InfluenceRows inf;
  try {
    amat.resize(n, n);
    rhsmat.resize(n, n);
    inf.elem_s.resize(n, 12);
    inf.coef_s.resize(n, 12);
    inf.elem_a.resize(n, 12);
    inf.coef_a.resize(n, 12);
  } catch (const std::bad_alloc&) {
    msg(a.lis, "ERROR: Insufficient memory for arrays in", " seteqn.");
    STOP_PROGRAM(1);
  }
  if (anti) {
    try {
      amata.resize(n, n);
      rhsmata.resize(n, n);
    } catch (const std::bad_alloc&) {
      msg(a.lis, "ERROR: Insufficient memory for antisymm.", " data.");
      STOP_PROGRAM(1);
    }
  }
  const float t0 = cpu_seconds();
  if (infbnd == 0) {
    if (pm::FIND_CONNECTIVITY(a.lis, a.isym, a.npatch, g.indom, g.NP1, g.NP2, g.KP, g.panel_corners) != 0)
      STOP_PROGRAM(1);
    if (pm::WRITE_CONNECTIVITY_INFO(g.xct) != 0) {
      msg(a.lis, "ERROR: Not able to write connectivity.info");
      STOP_PROGRAM(1);
    }
  }
  seteqn_rows::assemble_rows(a, inf, amat, amata, &rhsmat, anti ? &rhsmata : nullptr);
  const float t1 = cpu_seconds();
  inf = seteqn_rows::InfluenceRows{};
  if (infbnd == 0) {
    pm::sheet_continuity(a.lis, n, a.isym, g.xct, g.NP1, amat, amata);
    pm::SET_PARTNER_EQUATIONS(n, a.isym, amat, amata, rhsmat, rhsmata);
    pm::FREE_CONNECTIVITY();
  }
  seteqn_rows::scale_rows(n, amat, rhsmat);
  if (anti) seteqn_rows::scale_rows(n, amata, rhsmata);
  seteqn_rows::write_rows(a, a.jou1, rhsmat, "SETEQN");
  if (anti) seteqn_rows::write_rows(a, a.jou1a, rhsmata, "SETEQN");
  const float t2 = cpu_seconds();
  rhsmata = FArray<float, 2>();
  seteqn_rows::factorise_systems(a, amat, amata, rhsmat);
  const float t3 = cpu_seconds();
  msg(a.lis, "Time spent on matrix setup:         ", t1 - t0);
  msg(a.lis, "Time spent on matrix factorization: ", t3 - t2);
}

void assembly_continuity_stage(int lis, int infbnd, int infinvs) {
  SeteqnArgs a = run_seteqn_args(lis, infinvs);
  SETEQN2(a, infbnd);
}

}  // namespace kelvo::setup
