// The time-domain result store: result sets, point forces, gravity, velocities, accelerations,
// panel pressures (from the result file or the solver's time history) and the slender-element
// loads of the result file and of the section-load file.
#include "stru/td_results.hpp"

#include <cmath>
#include <span>

#include "database/records.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "results/snapshot_layouts.hpp"
#include "services/text.hpp"
#include "stru/hydro_results.hpp"
#include "stru/pick_pressure.hpp"
#include "stru/result_records.hpp"
#include "stru/stru_input.hpp"

namespace kelvo::stru {

// Fills the shared td_store with one run's time-domain results, taking them from result-file
// records, a pressure time history and a section-load text file. The public readers go through
// read_td, which reads in a fixed order: the result sets come first because their count NSETS
// sizes most later arrays. Records are mostly placed by the numbers they carry, checked against
// the array bounds, and vectors pass through turn_vector on their way into the store. The panel
// count, g and the panel centroids come from hydro_results, so that must be filled beforehand.
// Trouble with records comes back as a status, while trouble with the text files ends the program.
TdStore td_store;

namespace {

namespace db = kelvo::database;
namespace L = kelvo::results::snapshot_layout;
namespace rr = kelvo::stru::result_records;
using rr::Words;

void line(const std::string& text) { result_records::listing_line(text); }

// T * (words k, k + 1, k + 2) into out[0..2].
void turned(const Words& r, int k, float* out) {
  // The three words are copied first because turn_vector takes a plain array; out must point at
  // three consecutive floats, which is why callers pass the address of component 1 (or 4) of a
  // column.
  const float v[3] = {r(k), r(k + 1), r(k + 2)};
  turn_vector(v, out);
}

// The step of a group that ends the reader: a negative status (and, where missing is an error,
// 7309) is final; the end of the group is not.
bool final_status(int st, bool missing_is_final) { return st < 0 || (missing_is_final && st == db::REC_NO_TABLE); }

// Steps 1 and 2: result sets and force points.
[[nodiscard]] int read_sets_and_points() {
  TdStore& s = td_store;
  int ierr = 0;
  s.NSETS = rr::count(L::WDRESREF, ierr);
  if (ierr < 0) return ierr;
  s.TD_TIME = FArray<float, 1>(Bounds(1, s.NSETS));
  int st = rr::walk(L::WDRESREF, [&](const Words& r) {
    int i = 0;
    // The time goes to the slot numbered in word 2, not to the next free one, so the order of the
    // records does not matter; a nonzero return hands the error to the walk.
    if (int e = rr::number(L::WDRESREF, r, 2, s.NSETS, i); e != 0) return e;
    s.TD_TIME(i) = r(7);
    return 0;
  });
  // Without result sets nothing else can be sized, so here a missing group is an error, unlike for
  // the force points below.
  if (final_status(st, true) || st == HYDRO_RECORD_NUMBER) return st;

  s.NPT = rr::count(L::W1POINT, ierr);
  if (ierr < 0) return ierr;
  if (s.NPT > 0) {
    s.TD_POINT_XYZ = FArray<float, 2>(Bounds(1, 3), Bounds(1, s.NPT));
    s.TD_POINT_FORCE = FArray<float, 3>(Bounds(1, 3), Bounds(1, s.NSETS), Bounds(1, s.NPT));
  }
  // The requested number of points is cut to what the file holds: with 10 asked for and 3 present,
  // NPOINT becomes 3.
  stru_parameters.NPOINT = std::min(stru_parameters.NPOINT, s.NPT);
  st = rr::walk(L::W1POINT, [&](const Words& r) {
    int j = 0;
    if (int e = rr::number(L::W1POINT, r, 3, s.NPT, j); e != 0) return e;
    for (int c = 1; c <= 3; ++c) s.TD_POINT_XYZ(c, j) = r(4 + c);
    return 0;
  });
  // Both the end of the group and a missing group become 0, since read_td stops on anything
  // nonzero from this step.
  return st < 0 ? st : 0;
}

// Step 3 of READ_TD_RESULTS: the pressure array and its layout.
[[nodiscard]] int pressure_array_from_records() {
  TdStore& s = td_store;
  const int npanel = hydro_results.NPANEL;
  int ierr = 0;
  const int nrec = rr::count(L::W1PANPRE, ierr);
  if (ierr < 0) return ierr;
  // Pressure entries per result set. With 100 panels, 5 sets and 1000 records this gives 200,
  // twice the panel count, hence layout 2.
  const int npp = s.NSETS > 0 ? nrec / s.NSETS : 0;
  int layout = 0;
  if (npp == npanel) layout = 1;
  else if (npp == 2 * npanel) layout = 2;
  else if (npp == 4 * npanel) layout = 3;
  // The panel count is tested as well because zero records with zero panels would otherwise match
  // layout 1.
  if (layout == 0 || npanel == 0) return HYDRO_PRESSURE_LAYOUT;
  hydro_results.PRESSURE_LAYOUT = layout;
  s.TD_PRESSURE = FArray<float, 2>(Bounds(1, npp), Bounds(1, s.NSETS));
  return 0;
}

// Step 3 of READ_TD_RESULTS_TH: the pressures of the time history at the instants.
[[nodiscard]] int pressure_array_from_history() {
  TdStore& s = td_store;
  const int npanel = hydro_results.NPANEL;
  try {
    s.TD_PRESSURE = FArray<float, 2>(Bounds(1, npanel), Bounds(1, s.NSETS));
  } catch (const std::bad_alloc&) {
    line("Error while allocating pressure arrays");
    STOP_PROGRAM(0);
  }
  line("Pressure array has been allocated.");
  hydro_results.PRESSURE_LAYOUT = 1;
  // A history that does not open releases the array just allocated and returns its status, whereas
  // a failed allocation above ends the program.
  if (const int st = open_pressure_history(services::trimmed(snapshot_scales.FILEPR), npanel); st != 0) {
    s.TD_PRESSURE = FArray<float, 2>();
    return st;
  }
  const float scale = snapshot_scales.mass_length_scale;
  // Needs TD_TIME from the first step: each result set's instant selects the pressures, which are
  // scaled on their way into column j. P_PICK counts from 0, the panels from 1.
  for (int j = 1; j <= s.NSETS; ++j) {
    int st = 0;
    PICK_PRESSURE_RECORD(s.TD_TIME(j), st);
    for (int i = 1; i <= npanel; ++i) s.TD_PRESSURE(i, j) = pressure_history.P_PICK[static_cast<std::size_t>(i - 1)] * scale;
  }
  return 0;
}

// Steps 4 to 7: point forces, gravity, velocities and accelerations.
[[nodiscard]] int read_motions() {
  TdStore& s = td_store;
  const HydroResults& h = hydro_results;
  // Word 3 is the result set and word 4 the force point; both are checked before they are used to
  // form an address.
  int st = rr::walk(L::W1POIFOR, [&](const Words& r) {
    int i = 0, j = 0;
    if (int e = rr::number(L::W1POIFOR, r, 3, s.NSETS, i); e != 0) return e;
    if (int e = rr::number(L::W1POIFOR, r, 4, s.NPT, j); e != 0) return e;
    turned(r, 7, &s.TD_POINT_FORCE(1, i, j));
    return 0;
  });
  // Only a negative status ends the step, so a file without point forces leaves the allocated
  // array as it is and reading goes on.
  if (st < 0) return st;

  int ierr = 0;
  const int nmot = rr::count(L::W1MOTION, ierr);
  if (ierr < 0) return ierr;
  // The array is sized by the number of motion records, not by NSETS; without any it stays empty.
  if (nmot > 0) {
    s.TD_GRAVITY = FArray<float, 2>(Bounds(1, 3), Bounds(1, nmot));
    st = rr::walk(L::W1MOTION, [&](const Words& r) {
      int i = 0;
      if (int e = rr::number(L::W1MOTION, r, 3, nmot, i); e != 0) return e;
      const float phi = r(8), theta = r(9);
      float a[3];
      // Linearised snapshots use the small-angle form, sines replaced by the angles and cosines by
      // 1; the other branch keeps the full functions, so the angles are in radians.
      if (stru_parameters.LIN_SNAP) {
        a[0] = -theta;
        a[1] = phi;
        a[2] = 1.0f;
      } else {
        a[0] = -std::sin(theta);
        a[1] = std::sin(phi) * std::cos(theta);
        a[2] = std::cos(phi) * std::cos(theta);
      }
      // Gravity acts against the direction a: at zero angles a is (0, 0, 1) and the vector is (0,
      // 0, -g) before it is turned.
      const float ga[3] = {-h.g * a[0], -h.g * a[1], -h.g * a[2]};
      turn_vector(ga, &s.TD_GRAVITY(1, i));
      return 0;
    });
    if (st < 0) return st;
  }
  // Velocities and accelerations share one record shape. A kind with no records is skipped and its
  // array stays empty.
  for (auto [name, store] : {std::pair{L::W1VELOCI, &s.TD_VELOCITY}, std::pair{L::W1ACCELE, &s.TD_ACCELERATION}}) {
    const int n = rr::count(name, ierr);
    if (ierr < 0) return ierr;
    if (n == 0) continue;
    *store = FArray<float, 2>(Bounds(1, 6), Bounds(1, n));
    st = rr::walk(name, [&, name = name, store = store](const Words& r) {
      int i = 0;
      if (int e = rr::number(name, r, 3, n, i); e != 0) return e;
      // Words 5 to 7 and 8 to 10 are two separate vectors, each turned on its own, filling rows 1
      // to 3 and 4 to 6.
      turned(r, 5, &(*store)(1, i));
      turned(r, 8, &(*store)(4, i));
      return 0;
    });
    if (st < 0) return st;
  }
  return 0;
}

// Step 8: the pressures of the W1PANPRE records; the hydrostatic part rho g z taken out when
// ISTATIC is 0 (z of the entry's panel in the file's axes; a zero pressure stays zero).
[[nodiscard]] int read_panel_pressures(float rho_g, int ISTATIC) {
  TdStore& s = td_store;
  const HydroResults& h = hydro_results;
  // The entry range comes from the array itself, so the pressure array must have been allocated by
  // either of the two earlier routines.
  const int npp = s.TD_PRESSURE.extent(1);
  return rr::walk(L::W1PANPRE, [&](const Words& r) {
    int i = 0, j = 0;
    if (int e = rr::number(L::W1PANPRE, r, 8, npp, i); e != 0) return e;
    if (int e = rr::number(L::W1PANPRE, r, 3, s.NSETS, j); e != 0) return e;
    const float p = r(7);
    if (ISTATIC == 0 && std::fabs(p) > 0.0f) {
      // With 100 panels, entry 250 gives 249 % 100 + 1 = 50, so it uses the centroid of panel 50.
      // For rho_g = 10000 and z = -2, a pressure of 25000 is stored as 5000.
      const int k = (i - 1) % h.NPANEL + 1;  // entries of the mirror images follow the model's
      s.TD_PRESSURE(i, j) = p + rho_g * h.centroid_file(3, k);
    } else {
      s.TD_PRESSURE(i, j) = p;
    }
    return 0;
  });
}

// Step 10: the BELOAD1 and BNLOAD records, result sets outer, elements (nodes) inner.
[[nodiscard]] int read_slender_loads() {
  TdStore& s = td_store;
  int ierr = 0;
  // Elements per result set: 12 records over 3 sets give 4. The test on NSETS avoids a division by
  // zero.
  s.NBELOAD = s.NSETS > 0 ? rr::count(L::BELOAD1, ierr) / s.NSETS : 0;
  if (ierr < 0) return ierr;
  int st = 0;
  // the j-th record of a result set is element (node) j
  auto walk_per_set = [&](std::string_view name, int per_set, const std::function<void(const Words&, int, int)>& put) {
    // k runs on across the whole group.
    long k = 0;
    const long total = static_cast<long>(per_set) * s.NSETS;
    return rr::walk(name, [&](const Words& r) {
      // Records beyond the full sets are passed over, which keeps j and the set inside the arrays.
      if (k >= total) return 0;
      // With 4 per set, the sixth record has k = 5 and so j = 2. The position comes from the order
      // in the file but the set from word 2, so the records of a set must stand together and in
      // the same element order.
      const int j = static_cast<int>(k % per_set) + 1;
      ++k;
      int set = 0;
      if (int e = rr::number(name, r, 2, s.NSETS, set); e != 0) return e;
      put(r, j, set);
      return 0;
    });
  };
  if (s.NBELOAD > 0) {
    s.TD_ELEM_NO = FArray<int, 1>(Bounds(1, s.NBELOAD));
    s.TD_ELEM_POS = FArray<float, 3>(Bounds(1, 2), Bounds(1, s.NBELOAD), Bounds(1, s.NSETS));
    s.TD_ELEM_LOAD = FArray<float, 3>(Bounds(1, 3), Bounds(1, s.NBELOAD), Bounds(1, s.NSETS));
    st = walk_per_set(L::BELOAD1, s.NBELOAD, [&](const Words& r, int j, int set) {
      // The element number has no set dimension, so each set writes it again and the last one read
      // stays.
      s.TD_ELEM_NO(j) = static_cast<int>(r(6));
      s.TD_ELEM_POS(1, j, set) = r(7);
      s.TD_ELEM_POS(2, j, set) = r(8);
      turned(r, 11, &s.TD_ELEM_LOAD(1, j, set));
    });
    if (st < 0) return st;
  }
  s.NBNLOAD = s.NSETS > 0 ? rr::count(L::BNLOAD, ierr) / s.NSETS : 0;
  if (ierr < 0) return ierr;
  if (s.NBNLOAD > 0) {
    s.TD_NODE_NO = FArray<int, 1>(Bounds(1, s.NBNLOAD));
    s.TD_NODE_LOAD = FArray<float, 3>(Bounds(1, 6), Bounds(1, s.NBNLOAD), Bounds(1, s.NSETS));
    st = walk_per_set(L::BNLOAD, s.NBNLOAD, [&](const Words& r, int j, int set) {
      s.TD_NODE_NO(j) = static_cast<int>(r(6));
      turned(r, 8, &s.TD_NODE_LOAD(1, j, set));
      turned(r, 11, &s.TD_NODE_LOAD(4, j, set));
    });
  }
  // This may be the end-of-group status, which read_td turns into 0.
  return st;
}

// The slender-element node count of the section geometry <FILEPR>_geoMorison (its first line:
// sections and nodes): the node lines of the section-load file.
int slender_node_count() {
  const std::string file = std::string(services::trimmed(snapshot_scales.FILEPR)) + "_geoMorison";
  if (!result_records::open_for_reading(SLENDER_GEOMETRY_UNIT, file)) {
    line("ERROR: Could not open this file: " + file);
    STOP_PROGRAM(0);
  }
  int nsec = 0, nnode = 0;
  fio::Reader r(SLENDER_GEOMETRY_UNIT, "*");
  // The section count is read just to get past it to the node count.
  r >> nsec >> nnode;
  const int ios = r.finish();
  (void)fio::CLOSE(SLENDER_GEOMETRY_UNIT);
  if (ios != 0 || nnode < 0) {
    line("Error while reading file : " + file + ": expected the section and node counts on its first line");
    STOP_PROGRAM(0);
  }
  return nnode;
}

// Step 11: <GRIPRE>_HsOutPut, per snapshot its number, the element lines and the node lines.
void read_section_load_file(std::string_view GRIPRE) {
  TdStore& s = td_store;
  // The geometry file is opened only if the result file has node loads; the smaller count is taken
  // because NBNLOAD can include other nodes.
  s.HS_NBNODE = s.NBNLOAD > 0 ? std::min(slender_node_count(), s.NBNLOAD) : 0;
  if (s.NBELOAD > 0) {
    s.HS_ELEM_NO = FArray<int, 1>(Bounds(1, s.NBELOAD));
    s.HS_ELEM_POS = FArray<float, 3>(Bounds(1, 2), Bounds(1, s.NBELOAD), Bounds(1, s.NSETS));
    s.HS_ELEM_LOAD = FArray<float, 3>(Bounds(1, 3), Bounds(1, s.NBELOAD), Bounds(1, s.NSETS));
  }
  if (s.HS_NBNODE > 0) {
    s.HS_NODE_LOAD = FArray<float, 3>(Bounds(1, 3), Bounds(1, s.HS_NBNODE), Bounds(1, s.NSETS));
    s.HS_NODE_NO = FArray<int, 1>(Bounds(1, s.HS_NBNODE));
  }
  const std::string file = std::string(services::trimmed(GRIPRE)) + std::string(L::SECTION_LOAD_NAME);
  if (!result_records::open_for_reading(SECTION_LOAD_UNIT, file)) {
    line("ERROR: Could not open this file: " + file);
    STOP_PROGRAM(0);
  }
  // Must not return: the callers go on to use the values they have just checked.
  auto failed = [&](const std::string& what) {
    (void)fio::CLOSE(SECTION_LOAD_UNIT);
    line("Error while reading file : " + file + ": " + what);
    STOP_PROGRAM(0);
  };
  // n merely counts the blocks. Data is stored under the snapshot number read from the file, so
  // blocks may come in any order.
  for (int n = 1; n <= s.NSETS; ++n) {
    int set = 0;
    {
      fio::Reader r(SECTION_LOAD_UNIT, "*");
      r >> set;
      if (r.finish() != 0) failed("expected the number of snapshot " + std::to_string(n));
    }
    // The number becomes an array subscript below, so it is checked before the first element line
    // is read.
    if (set < 1 || set > s.NSETS)
      failed("snapshot number " + std::to_string(set) + " is not from 1 to " + std::to_string(s.NSETS));
    for (int j = 1; j <= s.NBELOAD; ++j) {
      float f[3];
      fio::Reader r(SECTION_LOAD_UNIT, "*");
      r >> s.HS_ELEM_NO(j) >> s.HS_ELEM_POS(1, j, set) >> s.HS_ELEM_POS(2, j, set) >> f[0] >> f[1] >> f[2];
      if (r.finish() != 0) failed("expected section " + std::to_string(j) + " of snapshot " + std::to_string(set));
      turn_vector(f, &s.HS_ELEM_LOAD(1, j, set));
    }
    for (int j = 1; j <= s.HS_NBNODE; ++j) {
      float f[3];
      fio::Reader r(SECTION_LOAD_UNIT, "*");
      // On node lines the number follows the three components, whereas element lines begin with
      // it.
      r >> f[0] >> f[1] >> f[2] >> s.HS_NODE_NO(j);
      if (r.finish() != 0) failed("expected node " + std::to_string(j) + " of snapshot " + std::to_string(set));
      turn_vector(f, &s.HS_NODE_LOAD(1, j, set));
    }
  }
  (void)fio::CLOSE(SECTION_LOAD_UNIT);
}

void read_td(float rho_g, int ISTATIC, std::string_view GRIPRE, bool from_history, int& status) {
  // Clearing first keeps arrays of an earlier run from surviving in groups that this file lacks.
  td_store = {};
  status = read_sets_and_points();
  if (status != 0) return;
  status = from_history ? pressure_array_from_history() : pressure_array_from_records();
  if (status != 0) return;
  status = read_motions();
  if (status != 0) return;
  status = read_panel_pressures(rho_g, ISTATIC);
  // From here on a positive status such as the end of a group is normal, so only negative ones
  // stop the reading.
  if (status < 0) return;
  if (stru_parameters.MOR_TOPSEL != 0) {
    status = read_slender_loads();
    if (status < 0) return;
    // Must follow read_slender_loads, whose NBELOAD and NBNLOAD tell how many lines each snapshot
    // has.
    if (ISTATIC == 0) read_section_load_file(GRIPRE);
  }
  if (status == db::REC_END_OF_GROUP) status = 0;
}

}  // namespace

// The number of W1PANPRE records decides the size and layout of the pressure array here, so
// layouts 1 to 3 are possible.
void READ_TD_RESULTS(float rho_g, int ISTATIC, std::string_view GRIPRE, int& status) {
  read_td(rho_g, ISTATIC, GRIPRE, false, status);
}

// The pressure array has one entry per panel here, layout 1. W1PANPRE values overwrite the history
// where they exist, and entries without a record keep the history's pressure.
void READ_TD_RESULTS_TH(float rho_g, int ISTATIC, std::string_view GRIPRE, int& status) {
  read_td(rho_g, ISTATIC, GRIPRE, true, status);
}

}  // namespace kelvo::stru
