// The wave-load results: the result file made the temporary result database, then the global
// data, the body frame, the panels and the result sets, and either the time-domain store or the
// frequency-domain pressures, point forces and motions.
#include "stru/hydro_results.hpp"

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "database/records.hpp"
#include "database/dhs.hpp"
#include "database/result_transfer.hpp"
#include "database/save_load.hpp"
#include "interface_files/element_geometry.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "results/snapshot_layouts.hpp"
#include "services/files.hpp"
#include "services/text.hpp"
#include "stru/result_records.hpp"
#include "stru/stru_input.hpp"
#include "stru/td_results.hpp"
#include "stru/wave_parameters.hpp"

namespace kelvo::stru {

// The one store of the results: read_hydro_database clears and refills it, and placed and
// turn_vector read the body frame from it, so the frame must be in place before positions and
// directions are read.
HydroResults hydro_results;
namespace {
// The whole-file copy of the record layer from the selected input to the selected output; the
// end of the interface file (IEND) is no failure.
int copy_result_file() {
  int ierr = 0;
  database::MRES73(0, ierr);
  return ierr < 0 ? ierr : 0;
}
}  // namespace

// The copy step of DAT459, kept replaceable; when it is empty, HYDRO_NO_TRANSFER stays as the
// result and the run stops with a message of its own.
std::function<int()> transfer_result_file = copy_result_file;

// The identity matrix leaves vectors unchanged until read_head has the real frame; assigning {} to
// the store brings it back.
HydroResults::HydroResults() {
  for (int i = 1; i <= 3; ++i) T(i, i) = 1.0f;
}

namespace {

namespace db = kelvo::database;
namespace L = kelvo::results::snapshot_layout;
namespace rr = kelvo::stru::result_records;
using rr::Words;

constexpr std::string_view kDbPrefix = "TMP", kDbName = "P1", kDbExtension = ".KTN";

// The temporary database this run created, removed at the end of the run.
std::filesystem::path created_database;

int remove_database_at_end() {
  remove_result_database();
  return 0;
}

void line(const std::string& text) { result_records::listing_line(text); }

// T * p + t for words k, k + 1, k + 2.
void placed(const Words& r, int k, float* out) {
  // For positions: directions go through turn_vector alone, since the shift t must not change
  // them. With T the identity and t = (10, 0, 0), the words 1, 2, 3 become 11, 2, 3.
  const float p[3] = {r(k), r(k + 1), r(k + 2)};
  turn_vector(p, out);
  for (int c = 0; c < 3; ++c) out[c] += hydro_results.t[c];
}

// The first record of a group; its status (0 or 7304 deliver a record).
[[nodiscard]] int first_record(std::string_view group, Words& r) {
  int st = rr::walk(group, [&](const Words& w) {
    r = w;
    return 1;  // one record is enough
  });
  // Status 1 comes from the callback, so a record is in r; 0 means the callback did not run and r
  // is unchanged, which is reported as the end of the group.
  return st == 1 ? 0 : (st == 0 ? db::REC_END_OF_GROUP : st);
}

// Step 3: WGLOBDEF, WBODY and WBODCON.
[[nodiscard]] int read_head() {
  HydroResults& h = hydro_results;
  Words r;
  if (int st = first_record(L::WGLOBDEF, r); st < 0) return st;
  h.g = r(2);
  h.rho_g = r(2) * r(3);
  h.depth = std::lround(r(4)) == 1 ? r(5) : -1.0f;
  if (int st = first_record(L::WBODY, r); st < 0) return st;
  h.L = r(3);
  // The columns of T stand in words 17 to 19, 21 to 23 and 25 to 27 and the shift t in 29 to 31;
  // words 20, 24 and 28 are passed over.
  for (int i = 1; i <= 3; ++i) {
    h.T(i, 1) = r(16 + i);
    h.T(i, 2) = r(20 + i);
    h.T(i, 3) = r(24 + i);
    h.t[i - 1] = r(28 + i);
    h.ez[i - 1] = h.T(i, 3);
  }
  placed(r, 14, h.ref_point);
  if (int st = first_record(L::WBODCON, r); st < 0) return st;
  // The Froude number is speed over sqrt(g L), with L from the WBODY record: 6.264 at g = 9.81 and
  // L = 100 gives 0.2. A product that is not positive gives 0 instead of a division by zero.
  const float gl = h.g * h.L;
  h.froude = gl > 0.0f ? r(7) / std::sqrt(gl) : 0.0f;
  return 0;
}

// Step 4: the panels, each under its number.
[[nodiscard]] int read_panels(int ISTATIC) {
  HydroResults& h = hydro_results;
  int ierr = 0;
  h.NPANEL = rr::count(L::W1PANEL, ierr);
  if (ierr < 0) return ierr;
  const int n = h.NPANEL;
  h.area = FArray<float, 1>(Bounds(1, n));
  h.centroid = FArray<float, 2>(Bounds(1, 3), Bounds(1, n));
  h.normal = FArray<float, 2>(Bounds(1, 3), Bounds(1, n));
  h.corner = FArray<float, 3>(Bounds(1, 3), Bounds(1, 4), Bounds(1, n));
  if (ISTATIC == 0) h.centroid_file = FArray<float, 2>(Bounds(1, 3), Bounds(1, n));
  const int st = rr::walk(L::W1PANEL, [&](const Words& r) {
    int k = 0;
    if (int e = rr::number(L::W1PANEL, r, 3, n, k); e != 0) return e;
    h.area(k) = r(5);
    // The address of the first component is passed on, so the three components of a panel must lie
    // next to each other, with the first index running fastest.
    placed(r, 8, &h.centroid(1, k));
    const float v[3] = {r(11), r(12), r(13)};
    turn_vector(v, &h.normal(1, k));
    for (int c = 1; c <= 4; ++c) {
      // The four corners are stored component by component: corner 2 is in words 15, 19 and 23.
      // The placed function wants three neighbouring words, so the turn and the shift are done
      // apart here.
      const float p[3] = {r(13 + c), r(17 + c), r(21 + c)};
      turn_vector(p, &h.corner(1, c, k));
      for (int d = 1; d <= 3; ++d) h.corner(d, c, k) += h.t[d - 1];
    }
    if (ISTATIC == 0)
      for (int d = 1; d <= 3; ++d) h.centroid_file(d, k) = r(7 + d);
    return 0;
  });
  return st < 0 ? st : 0;
}

// Appends v to the list unless a value at most SAME_ANGLE from it is there already.
void add_distinct(std::vector<float>& list, float v) {
  // The first of several near values stays, in order of appearance, and that order has to agree
  // with the heading and frequency numbers of the file, which are used as positions in these
  // lists.
  if (interface_files::FIND_REAL_TOL(v, list, static_cast<int>(list.size()), SAME_ANGLE) < 0) list.push_back(v);
}

struct SetNumbers {
  std::vector<int> heading_no, freq_no;  // words 6 and 9 of each result set
};

// Step 6: the wave length of every frequency, sorted ascending; frequency i moves to the
// position of its wave length, and so do the frequency numbers of the result sets.
[[nodiscard]] int order_frequencies(const std::vector<float>& omega, const SetNumbers& numbers) {
  HydroResults& h = hydro_results;
  const int n = static_cast<int>(omega.size());
  std::vector<float> lengths(omega.size(), 0.0f);
  for (int i = 0; i < n; ++i) {
    float length = 0, period = 0, w = 0, k = 0;
    int it = 0;
    WAVE_PARAMETERS(omega[static_cast<std::size_t>(i)], 2, h.depth, h.g, 0.001f * omega[static_cast<std::size_t>(i)],
                    length, period, w, k, it);
    lengths[static_cast<std::size_t>(i)] = length;
  }
  std::vector<int> index(omega.size(), 0);
  SORT_INDEX(1, n, lengths, index);
  // index(p): the frequency now at position p; position_of(i) inverts it
  std::vector<int> position_of(omega.size() + 1, 0);
  // With frequencies 0.5, 1.0 and 0.8 the longest wave belongs to the first, so index is 2, 3, 1
  // and position_of is 3, 1, 2; a set with frequency number 1 then points to position 3.
  for (int p = 1; p <= n; ++p) position_of[static_cast<std::size_t>(index[static_cast<std::size_t>(p - 1)])] = p;
  h.nfreq = n;
  h.omega = FArray<float, 1>(Bounds(1, n));
  h.wave_length = FArray<float, 1>(Bounds(1, n));
  for (int p = 1; p <= n; ++p) {
    h.wave_length(p) = lengths[static_cast<std::size_t>(p - 1)];
    h.omega(p) = omega[static_cast<std::size_t>(index[static_cast<std::size_t>(p - 1)] - 1)];
  }
  for (int s = 1; s <= h.nsets; ++s) {
    const int hn = numbers.heading_no[static_cast<std::size_t>(s - 1)], fn = numbers.freq_no[static_cast<std::size_t>(s - 1)];
    // Checked before the numbers serve as indices. A set for which no record came still has its
    // initial 0 and stops here too.
    if (hn < 1 || hn > h.nheading || fn < 1 || fn > n) {
      line("ERROR: Record " + std::string(L::WDRESREF) + " of result set " + std::to_string(s) +
           " of the result file: heading number " + std::to_string(hn) + " or frequency number " + std::to_string(fn) +
           " is not one of the " + std::to_string(h.nheading) + " headings and " + std::to_string(n) + " frequencies");
      return HYDRO_RECORD_NUMBER;
    }
    h.set_heading(s) = hn;
    h.set_freq(s) = position_of[static_cast<std::size_t>(fn)];
  }
  return 0;
}

// Steps 7 to 10: points, pressure layout, point forces, motions and pressures.
[[nodiscard]] int read_frequency_results() {
  HydroResults& h = hydro_results;
  int ierr = 0;
  h.npoint = rr::count(L::W1POINT, ierr);
  if (ierr < 0) return ierr;
  stru_parameters.NPOINT = std::min(stru_parameters.NPOINT, h.npoint);
  h.point = FArray<float, 2>(Bounds(1, 3), Bounds(1, h.npoint));
  int st = rr::walk(L::W1POINT, [&](const Words& r) {
    int j = 0;
    if (int e = rr::number(L::W1POINT, r, 3, h.npoint, j); e != 0) return e;
    placed(r, 5, &h.point(1, j));
    return 0;
  });
  if (st < 0) return st;

  const int nrec = rr::count(L::W1PANPRE, ierr);
  if (ierr < 0) return ierr;
  const int per = h.nheading * h.nfreq;
  // Records per pair of heading and frequency: with 100 panels, 2 headings and 3 frequencies, 600
  // records give 100 entries and layout 1, 1200 give layout 2 and 2400 layout 3. Other quotients
  // end in HYDRO_PRESSURE_LAYOUT.
  h.entries = per > 0 ? nrec / per : 0;
  if (h.entries == h.NPANEL) h.PRESSURE_LAYOUT = 1;
  else if (h.entries == 2 * h.NPANEL) h.PRESSURE_LAYOUT = 2;
  else if (h.entries == 4 * h.NPANEL) h.PRESSURE_LAYOUT = 3;
  else h.PRESSURE_LAYOUT = 0;
  // With no panels and no entries the first comparison holds as 0 == 0, so the panel count is
  // tested as well.
  if (h.PRESSURE_LAYOUT == 0 || h.NPANEL == 0) return HYDRO_PRESSURE_LAYOUT;
  h.pressure = FArray<std::complex<float>, 3>(Bounds(1, h.entries), Bounds(1, std::max(h.nfreq, 1)), Bounds(1, std::max(h.nheading, 1)));

  // a complex vector of words k .. k + 5 (real and imaginary part of x, y, z), each part turned
  auto complex_vector = [](const Words& r, int k, std::complex<float>* out) {
    // T is real, so the real and imaginary parts can be turned separately; these are amplitudes,
    // not positions, and t is not added.
    const float re[3] = {r(k), r(k + 2), r(k + 4)}, im[3] = {r(k + 1), r(k + 3), r(k + 5)};
    float tre[3], tim[3];
    turn_vector(re, tre);
    turn_vector(im, tim);
    for (int c = 0; c < 3; ++c) out[c] = {tre[c], tim[c]};
  };
  h.point_force = FArray<std::complex<float>, 3>(Bounds(1, 3), Bounds(1, h.nsets), Bounds(1, h.npoint));
  st = rr::walk(L::W1POIFOR, [&](const Words& r) {
    int s = 0, j = 0;
    if (int e = rr::number(L::W1POIFOR, r, 3, h.nsets, s); e != 0) return e;
    if (int e = rr::number(L::W1POIFOR, r, 4, h.npoint, j); e != 0) return e;
    complex_vector(r, 7, &h.point_force(1, s, j));
    return 0;
  });
  if (st < 0) return st;
  h.motion = FArray<std::complex<float>, 2>(Bounds(1, 6), Bounds(1, h.nsets));
  st = rr::walk(L::W1MOTION, [&](const Words& r) {
    int s = 0;
    if (int e = rr::number(L::W1MOTION, r, 3, h.nsets, s); e != 0) return e;
    // Words 5 to 10 fill components 1 to 3 and words 11 to 16 components 4 to 6, each triple
    // turned as a vector of its own.
    complex_vector(r, 5, &h.motion(1, s));
    complex_vector(r, 11, &h.motion(4, s));
    return 0;
  });
  if (st < 0) return st;
  st = rr::walk(L::W1PANPRE, [&](const Words& r) {
    int s = 0, l = 0;
    if (int e = rr::number(L::W1PANPRE, r, 3, h.nsets, s); e != 0) return e;
    if (int e = rr::number(L::W1PANPRE, r, 9, h.entries, l); e != 0) return e;
    // The result set only leads to its heading and sorted frequency, so order_frequencies must
    // have run; when two sets share both, the later record replaces the earlier one.
    h.pressure(l, h.set_freq(s), h.set_heading(s)) = {r(7), r(8)};
    return 0;
  });
  return st < 0 || st == HYDRO_RECORD_NUMBER ? st : 0;
}

}  // namespace

void turn_vector(const float v[3], float out[3]) {
  const FArray<float, 2>& T = hydro_results.T;
  // The result is built in r first, so out may be the same array as v.
  float r[3];
  for (int i = 1; i <= 3; ++i) r[i - 1] = T(i, 1) * v[0] + T(i, 2) * v[1] + T(i, 3) * v[2];
  for (int i = 0; i < 3; ++i) out[i] = r[i];
}

int read_hydro_database(int ISTATIC, std::string_view GRIPRE) {
  HydroResults& h = hydro_results;
  h = {};
  if (int st = read_head(); st != 0) return st;
  if (int st = read_panels(ISTATIC); st != 0) return st;

  // step 5: the result sets, until the first time-domain one
  int ierr = 0;
  h.nsets = rr::count(L::WDRESREF, ierr);
  if (ierr < 0) return ierr;
  h.set_heading = FArray<int, 1>(Bounds(1, h.nsets));
  h.set_freq = FArray<int, 1>(Bounds(1, h.nsets));
  std::vector<float> headings, omegas;
  SetNumbers numbers{std::vector<int>(static_cast<std::size_t>(h.nsets), 0), std::vector<int>(static_cast<std::size_t>(h.nsets), 0)};
  const int st = rr::walk(L::WDRESREF, [&](const Words& r) {
    // One time-domain set makes the whole file a time-domain one: the walk ends, and the headings
    // and frequencies collected so far are not used.
    if (std::lround(r(5)) == TD_RESULT_TYPE) {
      h.time_domain = true;
      return 1;
    }
    int s = 0;
    if (int e = rr::number(L::WDRESREF, r, 2, h.nsets, s); e != 0) return e;
    add_distinct(headings, r(7));
    add_distinct(omegas, r(10));
    numbers.heading_no[static_cast<std::size_t>(s - 1)] = static_cast<int>(r(6));
    numbers.freq_no[static_cast<std::size_t>(s - 1)] = static_cast<int>(r(9));
    return 0;
  });
  if (st < 0) return st;
  if (h.time_domain) {
    READ_SNAPSHOT_SCALES(GRIPRE);
    int status = 0;
    if (snapshot_scales.IRESTYP == 3) {
      fio::Writer w(STRU_LISTING_UNIT, "*");
      w << "IRESTYP = " << snapshot_scales.IRESTYP;
      (void)w.finish();
      line("Read panel pressures from time history instead.");
      READ_TD_RESULTS_TH(h.rho_g, ISTATIC, GRIPRE, status);
    } else {
      READ_TD_RESULTS(h.rho_g, ISTATIC, GRIPRE, status);
    }
    return status;
  }
  h.nheading = static_cast<int>(headings.size());
  h.heading = FArray<float, 1>(Bounds(1, h.nheading));
  for (int i = 1; i <= h.nheading; ++i) h.heading(i) = headings[static_cast<std::size_t>(i - 1)];
  if (int e = order_frequencies(omegas, numbers); e != 0) return e;
  return read_frequency_results();
}

void DAT459(std::string_view prefix, float& froude, int ISTATIC, std::string_view GRIPRE, int& status) {
  int ios = 0;
  services::OPEN_FILE(RESULT_FILE_UNIT, prefix, L::RESULT_NAME, L::RESULT_EXTENSION, "OLD", "FORMATTED", ios);
  if (ios != 0) {
    line("ERROR: Unable to open the result file " + services::FILE_NAME(prefix, L::RESULT_NAME, L::RESULT_EXTENSION));
    STOP_PROGRAM(0);
  }
  std::string open_status = "NEW";
  db::OPEN73(RESULT_DATABASE, kDbPrefix, kDbName, kDbExtension, open_status);
  if (open_status != "ERROR") {
    static bool hooked = false;
    if (!hooked) add_end_of_run_hook(remove_database_at_end);
    hooked = true;
    // Remembered only after a successful open, and as an absolute path, so that the removal still
    // finds the file if the working directory changes.
    created_database = std::filesystem::absolute(services::FILE_NAME(kDbPrefix, kDbName, kDbExtension));
  }
  int in = RESULT_FILE_UNIT, out = RESULT_DATABASE, ierr = 0;
  db::SRES73(in, "FORMATTED", out, "DAKROL", 0, ierr);
  // -1 marks a failed open or selection and skips the copy; HYDRO_NO_TRANSFER is the start value
  // that a copy replaces.
  int copied = ierr != 0 || open_status == "ERROR" ? -1 : HYDRO_NO_TRANSFER;
  if (copied == HYDRO_NO_TRANSFER && transfer_result_file) copied = transfer_result_file();
  if (copied < 0) {
    if (copied == HYDRO_NO_TRANSFER) line("ERROR: This build cannot copy the result file into the result database");
    fio::Writer w(STRU_LISTING_UNIT, "(A)");
    w << "*** ERROR RETURN FROM MRES73, PROGRAM STOPS";
    (void)w.finish();
    STOP_PROGRAM(0);
  }
  in = out = RESULT_DATABASE;
  db::SRES73(in, "DAKROL", out, "DAKROL", 0, ierr);
  status = ierr < 0 ? ierr : read_hydro_database(ISTATIC, GRIPRE);
  froude = hydro_results.froude;
  (void)fio::CLOSE(RESULT_FILE_UNIT);
}

void RESTORE_HYDRO_RESULTS(std::string_view GRIPRE, int ISTATIC, int source, float& froude, int& status) {
  if (source <= 0) {
    db::SaveLoadRequest a;
    a.IFLAG = IF459;
    a.NPMARK = 1;
    a.MPMARK = {0, 1};
    a.NNMARK = 0;
    a.IARR = 0;
    a.IFILE = MDLIPP;
    a.IAF = 0;
    a.IAFREE = 9;
    a.IPFREE = 0;
    a.LDSTOP = 0;
    db::ADDF04(a);
    froude = 0.0F;
    // The outcome of ADDF04 is read from the shared dhs state, so no other database call may come
    // in between.
    status = db::dhs.IERR;
    return;
  }
  // For a text of blanks only the search gives npos; min brings it down to the length, so substr
  // returns an empty text instead of throwing.
  std::string_view left = GRIPRE.substr(std::min(GRIPRE.find_first_not_of(' '), GRIPRE.size()));
  DAT459(services::trimmed(left), froude, ISTATIC, GRIPRE, status);
}

void remove_result_database() {
  if (created_database.empty()) return;
  std::error_code ec;
  // The error_code form does not throw, so a file that is already gone or locked does not disturb
  // the end of the run; the cleared path makes a second call do nothing.
  std::filesystem::remove(created_database, ec);
  created_database.clear();
}

}  // namespace kelvo::stru
