// Take-over of the journals and the start-up maps of the boundary-value problem.
#include "solver/setup/prelim.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "panel_model/journals.hpp"
#include "panel_model/sheet_kinds.hpp"
#include "platform/file_helpers.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "solver/core/arrays.hpp"
#include "solver/core/run_units.hpp"
#include "solver/core/messages.hpp"

namespace kelvo::solver {

namespace pm = panel_model;

namespace {
// A failed write to the debug log ends the run, and the reason goes to the listing instead.
void trace_text(std::string_view text) {
  if (fio::write_line(DEBUG_UNIT, text) != 0) {
    list_line(LISTING_UNIT, "ERROR: Not able to write into debug.log.");
    STOP_PROGRAM(0);
  }
}

}  // namespace

void stop_journal_mismatch(int lis, int unit, const std::string& reason) {
  list_line(lis, "ERROR: Error detected in PRELIM");
  list_line(lis, "Probably mismatch between geometry in");
  list_line(lis, "setup and solve....");
  list_line(lis, fio::INQUIRE_UNIT(unit).name);
  if (!reason.empty()) list_line(lis, reason);
  STOP_PROGRAM(0);
}

namespace {

// One row-by-row journal into the rows of a column-stored matrix.
struct RowSource {
  int unit = 0;
  // Must already have exactly nrow rows and ncol columns: read_rows does not resize it and uses
  // nrow as the distance between columns.
  FArray<float, 2>* m = nullptr;  // (nrow, ncol)
};

// Reads rows 1..nrow of every source in turn (row i of the first, row i of the second, ...),
// a block of rows at a time, and writes each block into the matrices' columns.
void read_rows(int lis, int nrow, int ncol, std::span<const RowSource> src) {
  std::vector<std::vector<float>> buf(src.size(),
                                      std::vector<float>(static_cast<std::size_t>(PRELIM_ROW_BLOCK) * ncol));
  // For nrow = 150 the blocks start at rows 1, 65 and 129 and hold 64, 64 and 22 rows.
  for (int i0 = 1; i0 <= nrow; i0 += PRELIM_ROW_BLOCK) {
    const int nb = std::min(PRELIM_ROW_BLOCK, nrow - i0 + 1);
    // The source loop must stay inside the row loop. Two sources may share one unit, as the
    // off-body rows of jou2off do, and their records then alternate in the file.
    for (int r = 0; r < nb; ++r)
      for (std::size_t s = 0; s < src.size(); ++s) {
        std::span<float> row(buf[s].data() + static_cast<std::size_t>(r) * ncol, static_cast<std::size_t>(ncol));
        // Status -3 marks a record of the wrong length, for which there is no I/O message, so the
        // reason is composed here.
        if (const int ios = pm::read_real_record(src[s].unit, row); ios != 0)
          stop_journal_mismatch(lis, src[s].unit,
                                "row " + std::to_string(i0 + r) + ": " +
                                    (ios == -3 ? "the record does not hold " + std::to_string(ncol) + " reals"
                                               : fio::last_iomsg()));
      }
    // tiles of PRELIM_ROW_BLOCK columns: contiguous reads of each row, writes into as many columns
    for (std::size_t s = 0; s < src.size(); ++s) {
      // base points at row i0 of the first column, so base[j * ld + r] is row i0 + r of column j +
      // 1.
      float* base = &(*src[s].m)(i0, 1);
      const std::size_t ld = static_cast<std::size_t>(nrow);
      for (int j0 = 0; j0 < ncol; j0 += PRELIM_ROW_BLOCK) {
        const int j1 = std::min(ncol, j0 + PRELIM_ROW_BLOCK);
        for (int r = 0; r < nb; ++r) {
          const float* b = buf[s].data() + static_cast<std::size_t>(r) * ncol;
          for (int j = j0; j < j1; ++j) base[static_cast<std::size_t>(j) * ld + r] = b[j];
        }
      }
    }
  }
}

[[noreturn]] void stop_pivot(int lis, const char* name, const std::vector<int>& pivots) {
  list_line(lis, "ERROR: Error detected in PRELIM");
  list_line(lis, "Strange data from program setup.");
  list_line(lis, "Pivot vector out of bounds...");
  list_line(lis, "Probably mismatch between geometry in");
  list_line(lis, "setup and solve....");
  {
    fio::Writer w(lis, "*");
    w << (std::string("Pivot vector ") + name + " = ");
    for (int p : pivots) w << p;
    (void)w.finish();
  }
  STOP_PROGRAM(0);
}

void copy_pivots(const std::vector<int>& from, FArray<int, 1>& to) {
  to.resize(static_cast<int>(from.size()));
  std::copy(from.begin(), from.end(), to.data());
}
}  // namespace

void prelim_take_over_journals(const PrelimJournalUnits& u, int isym, int ntot, int ntota, int nev, int INFINVS,
                               int IFSBC) {
  SolverArraysModule& a = arrays;
  // With this false, no antisymmetric journal or matrix is touched below, even if isym is 1 and
  // ntota differs from ntot.
  const bool anti = isym == 1 && ntota == ntot;
  trace_text("Reading boundary integral equation from setup ...");

  // The known-value rows serve the solve for INFINVS >= 0, and the dense m-terms (IFSBC = 2) for
  // every form: the set-up program writes them in every case.
  if (INFINVS >= 0 || IFSBC == 2) {
    std::vector<RowSource> src{{u.jou1, &a.bvp_rows}};
    if (anti) src.push_back({u.jou1a, &a.bvp_rows_asym});
    read_rows(u.lis, ntot, ntot, src);
  }

  // The factors are read straight into the module: the allocation of the dimensioning step is
  // released first, so that no second copy of a system is held.
  a.bvp_lu = {};
  if (anti) a.bvp_lu_asym = {};
  a.bvp_streamed = false;  // column-major as read
  pm::Jou2Contents c;
  std::string message;
  const int ios = pm::read_jou2(u.jou2, ntot, anti ? 1 : 0, INFINVS, false, c, message);
  // The prefix of the message tells a pivot out of range from the other failures with status -3;
  // those go on to the mismatch stop.
  if (ios == -3 && message.rfind("pivots:", 0) == 0) {
    // If antisymmetric pivots are present, they are the vector printed. stop_pivot does not
    // return, so the symmetric vector is printed just when they are absent.
    if (!c.anti.pivots.empty()) stop_pivot(u.lis, "ipvtaa", c.anti.pivots);
    stop_pivot(u.lis, "ipvta", c.sym.pivots);
  }
  if (ios != 0) stop_journal_mismatch(u.lis, u.jou2, message);
  a.bvp_lu = std::move(c.sym.matrix);
  // For INFINVS of 0 or less the pivot array of the module is left as it was.
  if (INFINVS > 0) copy_pivots(c.sym.pivots, a.bvp_ipiv);
  if (anti) {
    a.bvp_lu_asym = std::move(c.anti.matrix);
    if (INFINVS > 0) copy_pivots(c.anti.pivots, a.bvp_ipiv_asym);
  }

  if (nev > 0) {
    OffBodyArraysModule& o = offbody_arrays;
    trace_text("Reading off-body kinematics ...");
    std::vector<RowSource> k{{u.jou1off, &o.off_rows_k}};
    if (anti) k.push_back({u.jou1aoff, &o.off_rows_k_a});
    read_rows(u.lis, nev, ntot, k);
    // Both matrices come from the one unit jou2off: row 1 symmetric, row 1 antisymmetric, row 2
    // symmetric and so on.
    std::vector<RowSource> uu{{u.jou2off, &o.off_rows_u}};
    if (anti) uu.push_back({u.jou2off, &o.off_rows_u_a});
    read_rows(u.lis, nev, ntot, uu);
  }
}

// Expects jou2 to stand at the record with the filter count, so it has to run after
// prelim_take_over_journals has read the factors from the same unit.
void prelim_read_filters(int lis, int jou2, bool MEM_FILTER) {
  SolverArraysModule& a = arrays;
  auto fail = [&] {
    list_line(lis, "ERROR: Error in reading data for b-spline");
    list_line(lis, "the error might be in SETUP module that b_filter");
    list_line(lis, "is set to be false and in SOLVE b-spline filter ");
    list_line(lis, "is used");
    STOP_PROGRAM(0);
  };
  int nf = 0;
  {
    fio::UReader r(jou2);
    r.bytes(&nf, sizeof nf);
    if (r.finish() != 0) fail();
  }
  // The count comes from the file and is used both to index filter_unit and to size the name
  // buffer, so it is bounded first. Zero is accepted and leaves an empty list.
  if (nf < 0 || nf > static_cast<long long>(a.filter_unit.size())) fail();
  for (int m = 1; m <= nf; ++m) a.filter_unit(m) = GET_FREE_UNIT();
  // All names sit in one record as blank-padded fields of equal width; name m, counted from 0,
  // starts at m * JOU_NAME_LEN.
  std::string names(static_cast<std::size_t>(nf) * pm::JOU_NAME_LEN, ' ');
  {
    fio::UReader r(jou2);
    r.bytes(names.data(), names.size());
    if (r.finish() != 0) fail();
  }
  pm::FreeSurfaceFilter& f = a.fs_filter;
  f.b_filter = true;
  f.mem_filter = MEM_FILTER;
  f.filter_files.clear();
  for (int m = 0; m < nf; ++m) {
    std::string name = names.substr(static_cast<std::size_t>(m) * pm::JOU_NAME_LEN, pm::JOU_NAME_LEN);
    // For a field of blanks the search returns npos, and npos + 1 wraps to 0, so the whole name is
    // erased.
    name.erase(name.find_last_not_of(' ') + 1);
    f.filter_files.push_back(std::move(name));
  }
  // Comes last because the reader works on the file names just stored in f.
  if (MEM_FILTER) pm::read_free_surface_filters(lis, f);
}

void prelim_check_offbody_points(int lis, int noff, int ILIN, const FArray<float, 2>& off_xyz) {
  if (ILIN != 0) return;
  for (int i = 1; i <= noff; ++i) {
    // A point exactly on z = 0 is accepted.
    if (off_xyz(3, i) > 0.0f) {
      list_line(lis, "ERROR: Offbody point found above the free ");
      list_line(lis, "       surface. This is not allowed in the ");
      list_line(lis, "       linear analysis!");
      STOP_PROGRAM(0);
    }
  }
}

// The records of jou4 carry no panel or unknown numbers that are checked here, so the two loops
// must run in the order in which the file was written, including the order of bodpan.
void prelim_mterm_rhs(int lis, int jou4, int isym, int ntot, int nmot, const FArray<int, 1>& indom,
                      const std::vector<int>& bodpan, const FArray<float, 2>& nvec) {
  SolverArraysModule& a = arrays;
  a.mterm_rhs.fill(0.0f);
  const int nval = isym != 0 ? 6 : 3;
  float v[6] = {};
  for (int j = 1; j <= ntot; ++j) {
    // Such an unknown has no records in the file; reading one for it would shift all later values.
    if (indom(j) == 0) continue;
    for (std::size_t b = 0; b < bodpan.size(); ++b) {
      const int g = bodpan[b];
      if (const int ios = pm::read_real_record(jou4, std::span<float>(v, static_cast<std::size_t>(nval))); ios != 0)
        stop_journal_mismatch(lis, jou4,
                              "unknown " + std::to_string(j) + ", hull panel " + std::to_string(b + 1) + ": " +
                                  (ios == -3 ? "the record does not hold " + std::to_string(nval) + " reals"
                                             : fio::last_iomsg()));
      const float rx = a.bf_vx(g) - a.fvx(g), ry = a.bf_vy(g) - a.fvy(g), rz = a.bf_vz(g);
      // With R = (2, 0, -1) and v = (0.5, 1, 3) this is 1 + 0 - 3 = -2, and a normal component of
      // 0.5 adds -1 to the mode's sum.
      const float rs = rx * v[0] + ry * v[1] + rz * v[2];
      if (isym != 0) {
        const float ra = rx * v[3] + ry * v[4] + rz * v[5];
        // The mode lists give the rows of nvec and mterm_rhs. Symmetric modes take the velocity of
        // the symmetric problem, the others below that of the antisymmetric one.
        for (int m = 1; m <= a.nmot_sym; ++m) {
          const int k = a.mode_sym_index(m);
          a.mterm_rhs(k, j) += nvec(k, g) * rs;
        }
        for (int m = 1; m <= a.nmot_asym; ++m) {
          const int k = a.mode_asym_index(m);
          a.mterm_rhs(k, j) += nvec(k, g) * ra;
        }
      } else {
        for (int k = 1; k <= nmot; ++k) a.mterm_rhs(k, j) += nvec(k, g) * rs;
      }
    }
  }
}

void prelim_frame_velocity(int ntot, float SPEEDX, float SPEEDY, float SPEEDR, const FArray<float, 2>& xct,
                           FArray<float, 1>& fvx, FArray<float, 1>& fvy) {
  for (int i = 1; i <= ntot; ++i) {
    // For SPEEDX = 10, SPEEDY = 0, SPEEDR = 0.1 and the point (20, 5) the result is (10 - 0.5, 0 +
    // 2) = (9.5, 2).
    fvx(i) = SPEEDX - SPEEDR * xct(2, i);
    fvy(i) = SPEEDY + SPEEDR * xct(1, i);
  }
}

void prelim_output_numbering(const SheetLayout& sheets, const FArray<int, 1>& indom, FArray<int, 1>& outno,
                             FArray<int, 1>& outno_hull) {
  outno.fill(0);
  outno_hull.fill(0);
  // Both counters run on across sheets, so the numbers have no gaps. If two points of another
  // flagged sheet come before the hull, the first hull point gets outno 3 and outno_hull 1.
  int n_out = 0, n_hull = 0, o = 0;
  for (int s = 1; s <= sheets.nsheet; ++s) {
    const int nu = (*sheets.nu)(s), nv = (*sheets.nv)(s), type = (*sheets.type)(s);
    if ((*sheets.patch_flag)(s) != 0 && type != panel_model::kFreeSurfaceSheet) {
      for (int j = 1; j <= nv; ++j)
        for (int l = 1; l <= nu; ++l) {
          const int p = o + (j - 1) * nu + l;
          if (indom(p) == 0) continue;
          outno(p) = ++n_out;
          if (type == panel_model::kHullSheet) outno_hull(p) = ++n_hull;
        }
    }
    // Skipped sheets still occupy point numbers, so the offset moves on for them as well.
    o += nu * nv;
  }
}

void PANEL_FS_MAP(int npan, int npan_wet, int ntot, int isym, int ILIN, const FArray<float, 2>& centre,
                  const FArray<float, 2>& xct, FArray<int, 1>& ipan_fs, FArray<int, 1>& pan_dry,
                  FArray<float, 1>& pan_depth) {
  // Collected once, in ascending order, so that the search per panel runs over the surface points
  // alone.
  std::vector<int> surface;
  for (int j = 1; j <= ntot; ++j)
    if (std::fabs(xct(3, j)) <= 0.001f) surface.push_back(j);
  for (int i = 1; i <= npan; ++i) {
    const float x = centre(1, i);
    float y = centre(2, i);
    // A half model has its points on the side of positive y, so a panel at y = -3 is matched as if
    // at y = 3.
    if (isym > 0 && y < 0.0f) y = -y;
    int best = 0;
    float dmin = 0.0f;
    for (int j : surface) {
      const float dy = y - xct(2, j), dx = x - xct(1, j);
      const float d = dy * dy + dx * dx;
      // Squared distances give the same order as distances. best == 0 accepts the first candidate
      // whatever dmin holds, and the strict comparison keeps the earlier point on a tie.
      if (best == 0 || d < dmin) best = j, dmin = d;
    }
    ipan_fs(i) = best;
  }
  // Other runs leave pan_dry and pan_depth as the caller passed them.
  if (ILIN != 0) return;
  // The smaller count keeps the loop within the npan panels if npan_wet is larger. Wet panels must
  // come first in the numbering; the dry ones after them get a flag but no depth.
  for (int i = 1; i <= std::min(npan, npan_wet); ++i) {
    pan_dry(i) = 0;
    pan_depth(i) = std::fabs(centre(3, i));
  }
  for (int i = npan_wet + 1; i <= npan; ++i) pan_dry(i) = 1;
}

}  // namespace kelvo::solver
