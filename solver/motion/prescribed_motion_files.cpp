/*
 * Opens the prescribed-motion files named in the input, checks the times they cover and later
 * compares their first record with the initial conditions. The opening step must come first: it
 * leaves the text units standing on their first data record, which is where the comparison starts
 * reading. Between the two, the input items carry the shared state, since each named source in
 * turn can raise TPRESCRIBE_START and lower TPRESCRIBE, so a later source is checked against the
 * window an earlier one left. The comparison ends by writing the file values, in solver units, to
 * level 4 of the motion histories.
 */
#include "solver/motion/prescribed_motion_files.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "input/detail.hpp"
#include "input/vantor.hpp"
#include "platform/file_helpers.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"

namespace kelvo::solver {

using input::detail::free_line;
using input::detail::given;
using input::detail::trimmed;

namespace {

[[noreturn]] void stop_run() { STOP_PROGRAM(0); }

// Returns -1 when the file cannot be opened, so that each caller can print its own message and the
// file name before it stops the run.
int open_old(const std::string& name) {
  const int u = GET_FREE_UNIT();
  fio::OpenSpec s;
  s.file = name;
  s.status = "OLD";
  s.action = "READ";
  return fio::OPEN(u, s) == 0 ? u : -1;
}

// One list-directed record of `count` values after the time; the IOSTAT value.
int read_record(int unit, int count, float& time) {
  // The size of the vector fixes how many values the read asks for, so count must match the layout
  // of the file: one displacement file with six modes gives 7 values after the time.
  std::vector<float> v(static_cast<std::size_t>(count));
  fio::Reader r(unit, "*");
  r >> time >> v;
  return r.finish();
}

// Reads to the end of the file; the time of the last record, or stops on a bad record.
float last_time(int unit, int count, float first, int listing) {
  // Starting from the time of the record already read makes a file with a single record return
  // that time as its last one.
  float last = first;
  for (;;) {
    float t = 0;
    const int ios = read_record(unit, count, t);
    // The end of the file is the normal way out and must be tested before the general check, which
    // takes every other nonzero status as a bad record.
    if (ios == fio::IOSTAT_END) return last;
    if (ios != 0) {
      free_line(listing, "ERROR: Error reading data from prescribed mot file");
      stop_run();
    }
    last = t;
  }
}

// Compares the times as they stand in the three files, before any scaling. The limit is absolute:
// from 16 upwards neighbouring float values lie more than 1e-6 apart, so there the three times
// must be identical.
void spread_check(const float t[3], const char* what, int listing) {
  const float hi = std::max({t[0], t[1], t[2]}), lo = std::min({t[0], t[1], t[2]});
  if (hi - lo > 1e-6f) {
    free_line(listing, what);
    free_line(listing, "t= ", t[0], " , ", t[1], " or", t[2], "  ???");
    stop_run();
  }
}

// The texts of one source's time checks: first time after the run, first time after the
// window start (warning), last time before the window end (warning), last time before the start.
struct TimeTexts {
  // The array sizes here are repeated as literal counts in the calls of lines(), which receives
  // only a pointer. Change both together.
  const char* late_first[2];
  const char* raise_start[3];
  const char* lower_end[3];
  const char* end_before_start[2];
};

void lines(int listing, const char* const* text, int n) {
  for (int k = 0; k < n; ++k) free_line(listing, text[k]);
}

// The first check of the file times, before the file is read to its end.
void check_first_time(input::KelvoInp& in, float t1, float TMAX, const TimeTexts& x, int listing) {
  if (t1 > TMAX) {
    lines(listing, x.late_first, 2);
    stop_run();
  }
  if (t1 > in.TPRESCRIBE_START) {
    lines(listing, x.raise_start, 3);
    in.TPRESCRIBE_START = t1;
  }
}

void check_last_time(input::KelvoInp& in, float t2, const TimeTexts& x, int listing) {
  if (t2 < in.TPRESCRIBE) {
    lines(listing, x.lower_end, 3);
    in.TPRESCRIBE = t2;
  }
  // Tests against the start that check_first_time may have raised, so that check has to run first.
  // A start of 5 with a file ending at 4 stops the run here.
  if (t2 < in.TPRESCRIBE_START) {
    lines(listing, x.end_before_start, 2);
    stop_run();
  }
}

const TimeTexts kOwnTexts = {
    {"ERROR: The first time step in prescribed motion file is longer than", "       the simulation length."},
    {"WARNING: The first time step in prescribed motion file is larger than the",
     "         user specified starting time.",
     "         Set tprescribe_start the same  as the first time step in the file"},
    {"WARNING: The last time step in prescribed motion file is shorter than the user",
     "         specified tprescribe.", "         Thus tprescribe is reset the same as the last time step."},
    {"ERROR: The last time step in prescribed motion file is shorter than user",
     "       specified starting time for prescribed motions."}};
const TimeTexts kTaviTexts = {
    {"ERROR: The first time step in prescribed Tavi motion file is longer than", "       the simulation length."},
    {"WARNING: The first time step in prescribed Tavi motion file is larger than the",
     "         user specified starting time.",
     "         Set tprescribe_start the same  as the first time step in the file"},
    {"WARNING: The last time step in prescribed Tavi motion file is shorter than",
     "         the user specified tprescribe.", "         Thus tprescribe is reset the same as the last time step."},
    {"ERROR: The last time step in prescribed Tavi motion file is shorter than",
     "       the user specified starting time  for prescribed Tavi motions."}};
const TimeTexts kVantorTexts = {
    {"ERROR: The first time step in prescribed motion file is longer than", "       the simulation length."},
    {"WARNING: The first time step in Vantor prescribed motion file is ",
     "         larger than the user specified starting time.",
     "         Set tprescribe_start the same  as the first time step in the file"},
    {"WARNING: The last time step in prescribed Vantor motion file is shorter than",
     "         the user specified tprescribe.", "         Thus tprescribe is reset the same as the last time step."},
    {"ERROR: The last time step in prescribed Vantor motion file is shorter than ",
     "       the user specified starting time for prescribed motions."}};

void own_files(PrescribedFilesArgs& a, float scale) {
  input::KelvoInp& in = *a.items;
  const int L = a.listing;
  if (a.ILOUT3) *a.ILOUT3 = 1;
  const std::string name = own_motion_file_name(in.FILEPMOT);
  // The suffixes follow the complete name, extension included: "run" gives run.mot, run.mot_vel
  // and run.mot_acc. This order also fixes the meaning of units[0] to units[2].
  const std::string names[3] = {name, name + "_vel", name + "_acc"};
  const char* open_errors[3] = {"ERROR: Error found in opening mot file", "ERROR: Error found in opening mot_vel file",
                                "ERROR: Error found in opening mot_acc file"};
  for (int f = 0; f < 3; ++f) {
    a.units[f] = open_old(names[f]);
    if (a.units[f] < 0) {
      free_line(L, open_errors[f]);
      free_line(L, names[f]);
      stop_run();
    }
  }
  const int count = a.nmot + 1;  // the modes and the wave elevation
  // Each own file begins with three header lines. They have to be skipped before the first read
  // and again after the rewind, or the list-directed read would meet them as data.
  auto skip_header = [](int u) {
    std::string line;
    for (int k = 0; k < 3; ++k) (void)fio::read_line(u, line);
  };
  for (int u : a.units) skip_header(u);
  float first[3], last[3];
  for (int f = 0; f < 3; ++f)
    if (read_record(a.units[f], count, first[f]) != 0) {
      free_line(L, "ERROR: Error reading data from prescribed mot file");
      stop_run();
    }
  // Once the three first times agree, the displacement file can stand for all of them, which is
  // why only first[0], and further down last[0], goes into the window checks.
  spread_check(first, "ERROR: Inconsistent starting time step from prescribed mot file", L);
  check_first_time(in, scale * first[0], a.TMAX, kOwnTexts, L);
  for (int f = 0; f < 3; ++f) last[f] = last_time(a.units[f], count, first[f], L);
  spread_check(last, "ERROR: Inconsistent maximum time step from prescribed mot file", L);
  check_last_time(in, scale * last[0], kOwnTexts, L);
  // The scan for the last time has run to the end of the files. Rewinding and skipping the headers
  // puts the units back on the first data record, where first_record begins.
  for (int u : a.units) {
    (void)fio::REWIND(u);
    skip_header(u);
  }
}

// One file holds the whole motion here, without header lines: each record is the time followed by
// displacements, velocities and accelerations of all modes, so 18 values for six modes.
void tavi_file(PrescribedFilesArgs& a, float scale) {
  input::KelvoInp& in = *a.items;
  const int L = a.listing;
  if (a.ILOUT3) *a.ILOUT3 = 1;
  const std::string name = trimmed(in.FILEPMOT_TAVI);
  a.units[0] = open_old(name);
  if (a.units[0] < 0) {
    free_line(L, "ERROR: Error found in opening prescribed Tavi motion files.");
    free_line(L, name);
    stop_run();
  }
  const int count = 3 * a.nmot;
  float first = 0;
  if (read_record(a.units[0], count, first) != 0) {
    free_line(L, "ERROR: Error reading data from prescribed Tavi mot file");
    stop_run();
  }
  check_first_time(in, scale * first, a.TMAX, kTaviTexts, L);
  check_last_time(in, scale * last_time(a.units[0], count, first, L), kTaviTexts, L);
  (void)fio::REWIND(a.units[0]);
}

void vantor_files(PrescribedFilesArgs& a, float scale) {
  input::KelvoInp& in = *a.items;
  const int L = a.listing;
  int data_units[3] = {0, 0, 0};
  input::READ_VANTOR_MOTIONS(in, L, data_units);
  // the motion node count of the header just read, before another header replaces it
  const int nodes = input::vantor.header.blocks();
  input::READ_VANTOR_LOCATIONS(in, L, GET_FREE_UNIT(), a.ALENGTH);
  VantorMotionFiles& f = a.vantor;
  for (int k = 0; k < 3; ++k) f.units[k] = data_units[k];
  f.nodes = nodes;
  // The stored start time and step remain in the file's own time. Only the window checks below use
  // times multiplied by scale.
  f.tmin = input::vantor.tmin;
  f.tstep = input::vantor.tstep;
  for (int k = 0; k < 3; ++k) f.r_v[k] = input::vantor.r_v[k];
  check_first_time(in, scale * input::vantor.tmin, a.TMAX, kVantorTexts, L);
  check_last_time(in, scale * input::vantor.tmax, kVantorTexts, L);
}

}  // namespace

// Trimming comes first so that trailing blanks cannot hide the extension. Only the two spellings
// tested count: "a.Mot" becomes "a.Mot.mot". Names shorter than four characters have no tail to
// test and get the extension too.
std::string own_motion_file_name(const std::string& FILEPMOT) {
  std::string name = trimmed(FILEPMOT);
  const std::string tail = name.size() >= 4 ? name.substr(name.size() - 4) : std::string();
  if (tail != ".mot" && tail != ".MOT") name += ".mot";
  return name;
}

void open_prescribed_motion_files(PrescribedFilesArgs& a) {
  input::KelvoInp& in = *a.items;
  // Multiplies a file time to give solver time. With GRAV = 9.81 and ALENGTH = 100 it is about
  // 0.313, so 100 s become about 31.3.
  const float scale = std::sqrt(a.GRAV / a.ALENGTH);
  if (given(in.FILEPMOT)) own_files(a, scale);
  if (given(in.FILEPMOT_TAVI)) tavi_file(a, scale);
  if (given(in.FILEPMOT_VANTOR)) vantor_files(a, scale);

  if (a.anim_first_step == nullptr) return;
  // Runs after all sources so that it sees the final start of the window, rounded to the nearest
  // time step: 1.0 with a step of 0.25 gives step 4. The animation start is only moved later, not
  // earlier.
  const long q = std::lround(in.TPRESCRIBE_START / a.TSTEP);
  if (q > *a.anim_first_step) {
    free_line(a.listing, "INFO: The user input starting time of  animation is smaller than tprescribe_start.");
    free_line(a.listing, "      Reset the starting time of  animation the same as tprescribe_start.");
    const int qi = static_cast<int>(q);
    *a.anim_first_step = qi;
    // With N = 100, a start at step 10 and an interval of 20 this gives 90 / 20 + 1 = 5 frames,
    // the last at step 90. A start beyond N gives no frames, and the last step then falls one
    // interval before the first.
    const int frames = qi <= a.N ? (a.N - qi) / a.anim_interval + 1 : 0;
    if (a.anim_frames) *a.anim_frames = frames;
    if (a.anim_last_step) *a.anim_last_step = qi + a.anim_interval * (frames - 1);
  }
}

namespace {

// The values of one source's first record: displacements and velocities, in solver units.
struct FirstRecord {
  std::vector<float> dm, vm;
  // When set, the linear values are moved from the point (XMTN, YMTN, ZMTN) to the origin and all
  // modes are stored; when cleared, the values stay as read and at most six modes are stored.
  bool move_to_origin = true;
};

// Lengths are divided by ALENGTH, speeds by sqrt(g L), and angular rates multiplied by sqrt(L /
// g). With L = 100 and g = 9.81, 3.132 m/s becomes 0.1 and 10 degrees per second about 0.557.
// Modes past the sixth keep the values read.
void convert_rigid(const PrescribedInitArgs& a, FirstRecord& r, bool angles_in_degrees) {
  const float sgl = std::sqrt(a.GRAV * a.ALENGTH), rate = std::sqrt(a.ALENGTH / a.GRAV);
  const float ang = angles_in_degrees ? 0.017453292f : 1.0f;
  for (int k = 0; k < 3 && k < a.nmot; ++k) {
    r.dm[k] /= a.ALENGTH;
    r.vm[k] /= sgl;
  }
  for (int k = 3; k < 6 && k < a.nmot; ++k) {
    r.dm[k] *= ang;
    r.vm[k] *= ang * rate;
  }
}

// Source 1 is the own files, 2 the Tavi file, 3 the Vantor files. The text units must stand on
// their first data record, and reading moves them past it; only the Vantor units are rewound here.
FirstRecord first_record(const PrescribedInitArgs& a, int source) {
  const auto n = static_cast<std::size_t>(a.nmot);
  FirstRecord r{std::vector<float>(n, 0.0f), std::vector<float>(n, 0.0f), source != 2};
  float t = 0, e = 0;
  int ios = 0;
  if (source == 1) {
    {
      fio::Reader d(a.units[0], "*");
      d >> t >> r.dm >> e;
      ios = d.finish();
    }
    if (ios == 0) {
      fio::Reader v(a.units[1], "*");
      v >> t >> r.vm >> e;
      ios = v.finish();
    }
  } else if (source == 2) {
    std::vector<float> skipped(n);
    fio::Reader d(a.units[0], "*");
    d >> t >> r.dm >> r.vm >> skipped;
    ios = d.finish();
  } else {
    // the six values of node 1 in the first record of the position and the velocity file
    const std::size_t m = std::min<std::size_t>(6, n);
    // No time is read from these records. With more than six modes the remaining entries keep
    // their initial zero, so SDIS0 and SVEL0 must be zero there to pass the comparison.
    ios = (fio::UReader(a.vantor_units[0]) >> std::span<float>(r.dm.data(), m)).finish();
    if (ios == 0) ios = (fio::UReader(a.vantor_units[1]) >> std::span<float>(r.vm.data(), m)).finish();
    (void)fio::REWIND(a.vantor_units[0]);
    (void)fio::REWIND(a.vantor_units[1]);
  }
  if (ios != 0) {
    const char* texts[3] = {"ERROR: Error reading data from prescribed mot file",
                            "ERROR: Error reading data from prescribed Tavi mot file",
                            "ERROR: Error reading data from Vantor prescribed mot file"};
    const std::string* names[3] = {&a.FILEPMOT, &a.FILEPMOT_TAVI, &a.FILEPMOT_VANTOR};
    free_line(a.listing, "Error detected in INIT:");
    free_line(a.listing, texts[source - 1]);
    free_line(a.listing, *names[source - 1]);
    stop_run();
  }
  convert_rigid(a, r, source != 3);
  return r;
}

}  // namespace

void check_initial_prescribed_motion(const PrescribedInitArgs& a, MotionHistories& h) {
  if (!(a.TPRESCRIBE > 0)) return;
  const std::string* names[3] = {&a.FILEPMOT, &a.FILEPMOT_TAVI, &a.FILEPMOT_VANTOR};
  const int n = a.nmot;
  for (int source = 1; source <= 3; ++source) {
    if (!given(*names[source - 1])) continue;
    FirstRecord r = first_record(a, source);
    const FArray<float, 1>&S0 = *a.SDIS0, &V0 = *a.SVEL0;
    for (int k = 1; k <= n; ++k) {
      const auto i = static_cast<std::size_t>(k - 1);
      // The comparison comes before the move to the origin, so SDIS0 and SVEL0 are checked against
      // the values as given in the file. The limit is in solver units: for displacements with
      // ALENGTH = 100 m it means 1 mm.
      if (std::fabs(S0(k) - r.dm[i]) > 1.0e-5f || std::fabs(V0(k) - r.vm[i]) > 1.0e-5f) {
        const int L = a.listing;
        free_line(L, "Error detected in INIT:");
        free_line(L, "ERROR: Inconsistent input", " related to: ", "sdis0/svel0/prescribed motion files.");
        free_line(L, "Please adjust your input");
        free_line(L, "sdis0 = ", std::span<const float>(S0.data(), S0.size()));
        free_line(L, "dm    = ", r.dm);
        free_line(L, "svel0 = ", std::span<const float>(V0.data(), V0.size()));
        free_line(L, "vm    = ", r.vm);
        stop_run();
      }
    }
    const int lim = std::min(n, 6);
    for (auto* v : {&r.dm, &r.vm}) {
      std::vector<float>& x = *v;
      // Subtracts the cross product of the rotations and the reference point, in its small-angle
      // form for the displacements. A yaw of 0.1 with XMTN = 2 lowers sway by 0.2. Only entries 3
      // to 5 are read, so updating 0 to 2 in place is harmless.
      if (r.move_to_origin && lim == 6) {
        x[0] += x[5] * a.YMTN - x[4] * a.ZMTN;
        x[1] += x[3] * a.ZMTN - x[5] * a.XMTN;
        x[2] += x[4] * a.XMTN - x[3] * a.YMTN;
      }
    }
    const int upto = r.move_to_origin ? n : lim;
    for (int k = 1; k <= upto; ++k) {
      // When several sources are named, the later one overwrites the modes it shares with an
      // earlier one. The Tavi source leaves modes past the sixth as they were.
      h.sdis(4, k) = r.dm[static_cast<std::size_t>(k - 1)];
      h.svel(4, k) = r.vm[static_cast<std::size_t>(k - 1)];
    }
  }
}

}  // namespace kelvo::solver
