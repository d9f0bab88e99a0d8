// SET_ARRAYDIM: the pre-scan of the model files for their sizes, the counts written to
// debug.log, and the allocation of the solver's working arrays.
#include <algorithm>
#include <climits>
#include <string>
#include <string_view>

#include "input/inslv.hpp"
#include "input/input_files.hpp"
#include "panel_model/drygeo.hpp"
#include "panel_model/kinematics.hpp"
#include "panel_model/panel_model.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "solver/core/arrays.hpp"
#include "solver/core/arrays_detail.hpp"

namespace kelvo::solver {

// Finds the sizes of a run by reading its model files, then has the solver's arrays allocated from
// them. SET_ARRAYDIM fixes the order: the panel sheets are summed into a ScanSums, the dry-part
// and mode files add their own counts, derive_counts turns all this into the sizes held in arrays,
// and the two allocation groups use those sizes before the working arrays are zeroed. From
// derive_counts on, the steps read fields that earlier ones set, so they cannot be swapped. An
// unreadable file or a count out of range ends the run through arraydim_error; no status is
// returned.
SolverArraysModule arrays;

// Copies the 1-based mode_is_sym into a 0-based vector, so mode k lands at index k - 1. The vector
// is sized by nmot but the loop runs over the array, so the two must agree, as they do when
// mode_counts allocates it.
std::vector<bool> SolverArraysModule::mode_sym_flags() const {
  std::vector<bool> f(static_cast<std::size_t>(std::max(0, nmot)), false);
  for (int k = 1; k <= static_cast<int>(mode_is_sym.size()); ++k) f[static_cast<std::size_t>(k - 1)] = mode_is_sym(k);
  return f;
}

bool SolverArraysModule::has(std::string_view name) const {
  return std::find(allocated.begin(), allocated.end(), name) != allocated.end();
}

namespace {

constexpr int kDebugUnit = 123;

// Sums of one sheet header over the files of the model.
struct ScanSums {
  // These sums are 64-bit because a sheet is added first and tested against the int range
  // afterwards; to_int narrows them only once that test has passed.
  long long ntot = 0, nnodes = 0;
  long long nkp2pan = 0, nkp2tot = 0, nbodpan = 0, nbodtot = 0, nfspan = 0, nfstot = 0;
  // The two maxima come from free-surface sheets alone and stay 0 when the model has none.
  int n1max = 0, n2max = 0, nsheet_fsurf = 0;
};

// The reads of one panel-model file; every failure names the file and stops the run.
class ModelScan {
 public:
  ModelScan(int lis, int unit, std::string file) : lis_(lis), unit_(unit), file_(std::move(file)) {}

  // The header in the current ("Version 2.0") or the older layout: isym and the sheet count.
  void header(int& isym, int& nsheet) {
    std::string head;
    {
      fio::Reader r(unit_, "(A)");
      r >> fio::chars(head, 80);
      check(r.finish());
    }
    // The first record decides the layout. The current one carries a title record next, and six
    // reals and a logical after the sheet count; these are read only to move the unit on to the
    // first sheet.
    const bool current = head.compare(0, 7, "Version") == 0 && head.compare(8, 3, "2.0") == 0;
    if (current) {
      std::string title;
      fio::Reader r(unit_, "(A)");
      r >> fio::chars(title, 80);
      check(r.finish());
    }
    first_int(isym);
    first_int(nsheet);
    if (current) {
      float t[6] = {};
      {
        fio::Reader r(unit_, "*");
        for (float& v : t) r >> v;
        check(r.finish());
      }
      bool rotate_first = false;
      fio::Reader r(unit_, "*");
      r >> rotate_first;
      check(r.finish());
    }
    // A count of 0 is accepted: sheets() then reads nothing and leaves the sums as they are.
    if (nsheet < 0) bad("a sheet count of " + std::to_string(nsheet) + ", expected 0 or more");
  }

  // The sheets: their headers are summed, their node records read and dropped.
  void sheets(int nsheet, ScanSums& s) {
    for (int p = 1; p <= nsheet; ++p) {
      int n1 = 0, n2 = 0, ktype = 0, wet = 0;
      {
        fio::Reader r(unit_, "*");
        r >> n1 >> n2 >> ktype >> wet;
        check(r.finish());
      }
      if (n1 < 1 || n2 < 1)
        bad("sheet " + std::to_string(p) + " with " + std::to_string(n1) + " x " + std::to_string(n2) +
            " panels, expected at least 1 x 1");
      // A sheet of 4 x 3 panels gives 5 * 4 = 20 nodes, 6 * 5 = 30 coefficients and 12 panels. The
      // unknowns follow the coefficients, which have one extra row at each edge.
      const long long nodes = static_cast<long long>(n1 + 1) * (n2 + 1);
      const long long coef = static_cast<long long>(n1 + 2) * (n2 + 2);
      const long long pans = static_cast<long long>(n1) * n2;
      for (long long n = 1; n <= nodes; ++n) {
        float x = 0, y = 0, z = 0;
        fio::Reader r(unit_, "*");
        r >> x >> y >> z;
        check(r.finish());
      }
      s.nnodes += nodes;
      s.ntot += coef;
      // Sheets of other types count only in ntot and nnodes. A hull sheet enters the nbod sums
      // only when its wet flag is 1, while the nkp2 sums take it in either case.
      if (ktype == panel_model::kHullSheet) {
        s.nkp2pan += pans;
        s.nkp2tot += coef;
        if (wet == 1) {
          s.nbodpan += pans;
          s.nbodtot += coef;
        }
      } else if (ktype == panel_model::kFreeSurfaceSheet) {
        s.nfspan += pans;
        s.nfstot += coef;
        s.n1max = std::max(s.n1max, n1);
        s.n2max = std::max(s.n2max, n2);
        ++s.nsheet_fsurf;
      }
      // Half of INT_MAX is the limit because derive_counts doubles these sums for a mirrored
      // model. The other sums are parts of ntot or panel counts, which are smaller still, so they
      // fit as well.
      if (s.ntot > INT_MAX / 2 || s.nnodes > INT_MAX / 2)
        bad("sheet " + std::to_string(p) + " takes the model beyond " + std::to_string(INT_MAX / 2) + " unknowns");
    }
  }

  void close() { (void)fio::CLOSE(unit_); }

  [[noreturn]] void bad(const std::string& why) {
    // The line number is taken while the unit is still open, before close() ends the connection it
    // belongs to.
    const std::string line = std::to_string(fio::line_number(unit_));
    close();
    arraydim_error(lis_, {"ERROR: Invalid panel-model file '" + file_ + "' (line " + line + "): " + why + "."});
  }

 private:
  void first_int(int& v) {
    fio::Reader r(unit_, "*");
    r >> v;
    check(r.finish());
  }
  // Returns only for a zero status. Otherwise it builds the message, closes the unit and stops the
  // run, so callers can use the values they read without a test of their own.
  void check(int ios) {
    if (ios == 0) return;
    const std::string why = std::string(ios == fio::IOSTAT_END ? "end of file, " : "") + fio::last_iomsg();
    close();
    arraydim_error(lis_, {"ERROR: Not able to read the panel-model file '" + file_ + "': " + why});
  }

  int lis_, unit_;
  std::string file_;
};

// One count line of debug.log: the 11-character label and the value, list-directed.
void count_line(int lis, const char* label, int value) {
  fio::Writer w(kDebugUnit, "*");
  w << std::string_view(label) << value;
  if (w.finish() != 0) debug_write_error(lis);
}

void debug_text(int lis, std::string_view text) {
  fio::Writer w(kDebugUnit, "*");
  w << text;
  if (w.finish() != 0) debug_write_error(lis);
}

int to_int(long long v) { return static_cast<int>(v); }

// Both files go through the same unit, one after the other, and add to the same sums, so the first
// must be closed before the second is opened. Without a free-surface file nsheet_fs stays 0.
void scan_panel_models(const SetArraydimArgs& a, SolverArraysModule& m, ScanSums& s) {
  const std::string tvg = trimmed(a.FILE_TVG);
  input::OPEN_INPUT_FILES(a.lis, a.tvg_unit, tvg, "formatted");
  {
    ModelScan f(a.lis, a.tvg_unit, tvg);
    f.header(m.isym, m.nsheet_tvg);
    f.sheets(m.nsheet_tvg, s);
    f.close();
  }
  m.nsheet_fs = 0;
  if (!given(a.FILE_FS)) return;
  const std::string fsf = trimmed(a.FILE_FS);
  fio::OpenSpec spec;
  spec.file = fsf;
  spec.status = "OLD";
  spec.action = "READ";
  spec.form = "FORMATTED";
  if (fio::OPEN(a.tvg_unit, spec) != 0)
    arraydim_error(a.lis, {"ERROR: Unable to open file: " + fsf, fio::last_iomsg()});
  ModelScan f(a.lis, a.tvg_unit, fsf);
  // This header is read into the same isym field, so when there is a free-surface file its value
  // is the one derive_counts uses.
  f.header(m.isym, m.nsheet_fs);
  f.sheets(m.nsheet_fs, s);
  f.close();
}

void scan_dry_geometry(const SetArraydimArgs& a, SolverArraysModule& m) {
  m.nsheet2 = m.nnodes_dry = m.npan_dry = 0;
  if (!given(a.FILE_DRYGEO)) {
    // A missing file is no error: the three counts stay 0, and a run with ILIN other than 0 only
    // gets a warning in debug.log.
    if (a.ILIN != 0) debug_text(a.lis, "Warning: geo file missing for nonlinear run");
    return;
  }
  const std::string file = trimmed(a.FILE_DRYGEO);
  input::OPEN_INPUT_FILES(a.lis, a.dry_unit, file, "formatted");
  fio::Reader r(a.dry_unit, "*");
  r >> m.nsheet2 >> m.nnodes_dry >> m.npan_dry;
  const int ios = r.finish();
  (void)fio::CLOSE(a.dry_unit);
  if (ios != 0)
    arraydim_error(a.lis, {"ERROR: Not able to read the dry-part geometry file '" + file + "': " + fio::last_iomsg()});
  if (m.nsheet2 < 0 || m.nnodes_dry < 0 || m.npan_dry < 0)
    arraydim_error(a.lis, {"ERROR: Invalid dry-part geometry file '" + file + "' (line 1): the counts " +
                           std::to_string(m.nsheet2) + ", " + std::to_string(m.nnodes_dry) + ", " +
                           std::to_string(m.npan_dry) + " of sheets, nodes and panels, expected 0 or more."});
}

void scan_mode_file(const SetArraydimArgs& a, SolverArraysModule& m) {
  m.nflex = m.nflexa = 0;
  if (!given(a.FILE_MTX)) return;
  const std::string file = trimmed(a.FILE_MTX);
  input::OPEN_INPUT_FILES(a.lis, a.mtx_unit, file, "formatted");
  int ios = 0;
  // Five leading records are read and dropped, as the two mode counts stand in the sixth. The loop
  // ends at the first failure, and the counts are then not read.
  for (int k = 1; k <= 5 && ios == 0; ++k) {
    std::string text;
    fio::Reader r(a.mtx_unit, "*");
    r >> fio::chars(text, 80);
    ios = r.finish();
  }
  if (ios == 0) {
    fio::Reader r(a.mtx_unit, "*");
    r >> m.nflex >> m.nflexa;
    ios = r.finish();
  }
  const long line = fio::line_number(a.mtx_unit);
  (void)fio::CLOSE(a.mtx_unit);
  if (ios != 0)
    arraydim_error(a.lis, {"ERROR: Not able to read the mode/matrix file '" + file + "': " + fio::last_iomsg()});
  // The 6 stands for the modes numbered ahead of the flexible ones, so the limit applies to the
  // nmot that mode_counts will form.
  if (m.nflex < 0 || m.nflexa < 0 || m.nflex + m.nflexa + 6 > kMaxModes)
    arraydim_error(a.lis, {"ERROR: Invalid mode/matrix file '" + file + "' (line " + std::to_string(line) +
                           "): " + std::to_string(m.nflex) + " symmetric and " + std::to_string(m.nflexa) +
                           " antisymmetric flexible modes, expected 0 or more and at most " +
                           std::to_string(kMaxModes - 6) + " in all."});
}

// Counts of the whole model from the sums of the sheets (isym and the files' counts are set).
void derive_counts(const SetArraydimArgs& a, const ScanSums& s, SolverArraysModule& m) {
  // With isym 1 the files hold one half, and full-model counts are doubled. One wet 4 x 3 hull
  // sheet and no dry part gives ntot 30, ntot_full 60, nnodes 40 and npan 24.
  const int mult = m.isym == 1 ? 2 : 1;
  m.ntot = to_int(s.ntot);
  // Without mirroring the antisymmetric arrays shrink to extent 1 but still exist.
  m.ntota = m.isym == 1 ? m.ntot : 1;
  m.nnodes_tvg = to_int(mult * s.nnodes);
  m.nkp2pan = to_int(s.nkp2pan);
  m.nkp2tot = to_int(s.nkp2tot);
  m.nbodpan = to_int(s.nbodpan);
  m.nbodtot = to_int(s.nbodtot);
  m.nfspan = to_int(s.nfspan);
  m.nfstot = to_int(s.nfstot);
  m.nsheet_fsurf = s.nsheet_fsurf;
  m.n1max_fs = s.n1max;
  m.n2max_fs = s.n2max + 2;
  m.ntot_full = mult * m.ntot;
  m.maxsh = mult * (m.nsheet_tvg + m.nsheet_fs);
  // The leading dimension is 3 * kb + 1, the row count of LAPACK band storage for LU (2 * kl + ku
  // + 1) with both half-widths equal to kb. For n1max 20, BMAT has kb 23 and 70 rows with splines,
  // else kb 44 and 133 rows; CMAT has 23 and 70.
  m.kb_bmat = a.SPLINES ? s.n1max + 3 : 2 * s.n1max + 4;
  m.ld_bmat = 3 * m.kb_bmat + 1;
  m.kb_cmat = s.n1max + 3;
  m.ld_cmat = 3 * s.n1max + 10;
  m.nnodes = m.maxn = m.maxn2 = m.nnodes_tvg + m.nnodes_dry;
  m.npan = mult * m.nbodpan + m.npan_dry;
  m.ntot_all = m.ntot_full + m.npan_dry;
  // Takes all hull sheets and the free surface, whereas npan above takes only the wet hull sheets;
  // both include the dry panels.
  m.npan_all = m.npan_dry + mult * (m.nkp2pan + m.nfspan);
}

void mode_counts(const SetArraydimArgs& a, SolverArraysModule& m, ArrayAllocator& alloc) {
  m.nmot_sym = m.nflex + 3;
  m.nmot_asym = m.nflexa + 3;
  m.nmot = m.nflex + m.nflexa + 6;
  alloc("mode_sym_index", m.mode_sym_index, Bounds(m.nmot_sym));
  alloc("mode_asym_index", m.mode_asym_index, Bounds(m.nmot_asym));
  alloc("mode_is_sym", m.mode_is_sym, Bounds(m.nmot));
  for (int k = 1; k <= 3; ++k) {
    m.mode_sym_index(k) = 2 * k - 1;
    m.mode_asym_index(k) = 2 * k;
  }
  // Flexible modes follow the first six, symmetric ones first. With nflex 2 and nflexa 1 the
  // symmetric list is 1, 3, 5, 7, 8, the antisymmetric one 2, 4, 6, 9, and nmot is 9. The flags
  // below must follow the same numbering.
  for (int k = 1; k <= m.nflex; ++k) m.mode_sym_index(3 + k) = 6 + k;
  for (int k = 1; k <= m.nflexa; ++k) m.mode_asym_index(3 + k) = 6 + m.nflex + k;
  for (int k = 1; k <= m.nmot; ++k) m.mode_is_sym(k) = k <= 6 ? k % 2 == 1 : k <= 6 + m.nflex;
  m.ndof_aux = 0;
  // Each mode whose MFFB entry is 0 adds one auxiliary degree of freedom; without an MFFB table
  // there are none.
  for (int k = 1; k <= m.nmot; ++k)
    if (a.MFFB != nullptr && (*a.MFFB)(k) == 0) ++m.ndof_aux;
  m.ndof = m.nmot + m.ndof_aux;
  count_line(a.lis, "nmot:      ", m.nmot);
  count_line(a.lis, "nmot_sym:  ", m.nmot_sym);
  count_line(a.lis, "nmot_asym: ", m.nmot_asym);
  count_line(a.lis, "nflex:     ", m.nflex);
  count_line(a.lis, "nflexa:    ", m.nflexa);
  count_line(a.lis, "ndof_aux:  ", m.ndof_aux);
  count_line(a.lis, "ndof:      ", m.ndof);
}

void model_count_lines(int lis, const SolverArraysModule& m) {
  count_line(lis, "ntot:      ", m.ntot);
  count_line(lis, "nnodes_dry:", m.nnodes_dry);
  count_line(lis, "nnodes:    ", m.nnodes);
  count_line(lis, "nsheet2:   ", m.nsheet2);
  count_line(lis, "npan:      ", m.npan);
  count_line(lis, "maxn:      ", m.maxn);
  count_line(lis, "maxn2:     ", m.maxn2);
  count_line(lis, "maxsh:     ", m.maxsh);
}

}  // namespace

void SET_ARRAYDIM(const SetArraydimArgs& a) {
  SolverArraysModule& m = arrays;
  // The limit is saved across the reset, which otherwise clears every field, including the list of
  // allocated names from an earlier call.
  const long long limit = m.max_array_bytes;
  m = SolverArraysModule{};
  m.max_array_bytes = limit;
  ScanSums sums;
  scan_panel_models(a, m, sums);
  scan_dry_geometry(a, m);
  derive_counts(a, sums, m);
  ArrayAllocator alloc(a.lis, m.allocated, m.max_array_bytes, ArrayAllocator::kArraydim);
  const bool solve = trimmed(a.prog) == "solve";
  if (solve) {
    scan_mode_file(a, m);
    mode_counts(a, m, alloc);
  }
  // Written before the check of prog, so debug.log has the model counts even when the run stops
  // there.
  model_count_lines(a.lis, m);
  if (!solve) {
    free_text(a.lis, "ERROR: Error detected in SetArrayDim:");
    free_text(a.lis, "prog = " + trimmed(a.prog));
    free_text(a.lis, "Legal values = \"solve\" ");
    STOP_PROGRAM(0);
  }
  allocate_first_group(a, m, alloc);
  allocate_second_group(a, m, alloc);
  zero_working_arrays(m);
  m.memflow_file_existed = 0;
}

}  // namespace kelvo::solver
