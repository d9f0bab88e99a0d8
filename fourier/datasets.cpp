/*
 * Fills one record per dataset from several text files. rundata counts the dataset lines of the
 * run-data file, sizes the array, rewinds, and then runs readinp, readtvg and readpar for one
 * dataset after another. That order matters: readinp supplies the file names the other two open
 * and the point-force columns readpar completes, and readtvg supplies the patch count that fixes
 * the line positions in readpar. The readers take turns on DATA_UNIT, so one file has to be closed
 * before the next is opened. A missing solver input stops the program, while a missing panel-model
 * or ship-parameter file is only reported.
 */
#include "fourier/datasets.hpp"

#include <algorithm>
#include <filesystem>
#include <span>

#include "fourier/listing_lines.hpp"
#include "fourier/parameters.hpp"
#include "input/kelvo_inp_items.hpp"
#include "panel_model/sheet_kinds.hpp"
#include "input/program_inputs.hpp"
#include "platform/file_helpers.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "services/files.hpp"

namespace kelvo::fourier {

DatasetsModule datasets_module;

namespace {

using listing_text::trimmed;

// A name of "0" stands for no file. name_field() pads it with blanks to 200 characters, hence the
// trim before the comparison.
bool given(std::string_view name) { return trimmed(name) != "0"; }

void line(int unit, std::string_view text) {
  fio::Writer w(unit, "*");
  w << text;
  (void)w.finish();
}

void line(int unit, std::string_view text, int value) {
  fio::Writer w(unit, "*");
  w << text << value;
  (void)w.finish();
}

// Opens an existing file read-only; 0 on success.
int open_existing(int unit, std::string_view name) {
  int ios = 0;
  services::OPEN_FILE_READ(unit, trimmed(name), "", "", "OLD", "FORMATTED", ios);
  return ios;
}

// Ends the run, so its callers need no error path after it. It serves both the solver input and
// the set-up input.
[[noreturn]] void input_file_stop(int n) {
  line(LISTING_UNIT, "ERROR: Unable to open inp-file for dataset no. ", n);
  STOP_PROGRAM(1);
}

// A 3 x n point list from three coordinate arrays.
FArray<float, 2> point_list(int n, const FArray<float, 1>& x, const FArray<float, 1>& y, const FArray<float, 1>& z) {
  // A count of zero or less gives a 3 x 0 list, and the loop then does nothing.
  FArray<float, 2> p(3, std::max(n, 0));
  for (int i = 1; i <= n; ++i) {
    p(1, i) = x(i);
    p(2, i) = y(i);
    p(3, i) = z(i);
  }
  return p;
}

// Even with n = 0 one column of zeros remains, in line with the (3, max(n, 1)) size noted in
// Dataset.
FArray<float, 2> cut_list(int n, const FArray<float, 2>& cuts) {
  FArray<float, 2> c(3, std::max(n, 1));
  c.fill(0.0f);
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= 3; ++k) c(k, i) = cuts(k, i);
  return c;
}

// Sizes all arrays indexed by pressure point in one place, so that they keep a common length; a
// negative n counts as 0. press_index starts as the identity 1 to m.
void allocate_pressure_points(Dataset& d, int n) {
  const int m = std::max(n, 0);
  d.press_points.resize(3, m);
  d.press_index.resize(m);
  d.press_centroid.resize(3, m);
  d.press_normal.resize(3, m);
  d.press_area.resize(m);
  d.press_corners.resize(4, 3, m);
  for (int i = 1; i <= m; ++i) d.press_index(i) = i;
}

// The number of integers on a line less one, the first 1001 tried (1000 when all read).
int selected_panel_count(const std::string& text) {
  // Each round reads the text again from its start and asks for one integer more. With 5 integers,
  // k = 1 to 5 succeed, k = 6 fails and 4 is returned; a line without an integer gives -1.
  for (int k = 1; k <= 1001; ++k) {
    std::vector<int> v(static_cast<std::size_t>(k));
    fio::Reader r(text, "*");
    r >> v;
    if (r.finish() != 0) return k - 2;
  }
  return 1000;
}

// Compares the second line of the pres file with NPRESS. Afterwards FILEPRESS either names a file
// that agrees or is "0"; NPRESS itself is not changed. A file with fewer than two lines is treated
// like one that cannot be opened.
void selected_pressure_file(Dataset& d) {
  const int unit = DATA_UNIT;
  std::string first, second;
  bool ok = open_existing(unit, d.FILEPRESS) == 0;
  if (ok) ok = fio::read_line(unit, first) == 0 && fio::read_line(unit, second) == 0;
  if (!ok) {
    line(LISTING_UNIT, "WARNING: No correct pres file was found, all the pressures will be used.");
    d.FILEPRESS = name_field();
    (void)fio::CLOSE(unit);
    return;
  }
  (void)fio::CLOSE(unit);
  if (second.size() > 15000) second.resize(15000);
  const int count = selected_panel_count(second);
  if (count == d.NPRESS) return;
  d.FILEPRESS = name_field();
  line(LISTING_UNIT, "WARNING: The input number of selected pressure panels from solve.inp is: ", d.NPRESS);
  line(LISTING_UNIT, "WARNING: The number of selected pressure panels in .pres file is: ", count);
  line(LISTING_UNIT, "WARNING: The input number from solve.inp will be applied.");
  // With the pres file dropped, FILEPR is the only source of pressures left, so the run ends if
  // that is not given either.
  if (!given(d.FILEPR)) {
    line(LISTING_UNIT, "ERROR: All panel pressure has to be used due to this mismatch.");
    STOP_PROGRAM(0);
  }
}

// The fallback of readinp when the solver input selects no pressure points. LOCALPRES.INP holds a
// count and then three coordinates per point. The arrays are sized on every path, with no points
// when the file is missing or its numbers cannot be read.
void local_pressure_points(Dataset& d, int n) {
  const int log = INPUT_LOG_UNIT;
  line(log, "Dataset number: ", n);
  line(log, "WARNING: No local pressure calculation records defined");
  line(log, "The file LOCALPRES.INP will be opened instead");
  const int unit = DATA_UNIT;
  // Resets the count only; each caller sizes the arrays to zero right after it, which keeps NPRESS
  // and the arrays in step.
  auto not_found = [&] {
    line(log, "WARNING: No correct file LOCALPRES.INP was found, all the pressures");
    line(log, "will be analyzed, if specified");
    d.NPRESS = 0;
  };
  if (open_existing(unit, "LOCALPRES.INP") != 0) {
    not_found();
    allocate_pressure_points(d, 0);
    return;
  }
  int count = 0;
  {
    fio::Reader r(unit, "*");
    r >> count;
    if (r.finish() != 0) count = 0;  // an unreadable count: no points
  }
  d.NPRESS = count;
  allocate_pressure_points(d, count);
  if (count != 0) {
    // The points now come from LOCALPRES.INP, so the pres file name is set back to "0".
    d.FILEPRESS = name_field();
    fio::Reader r(unit, "*");
    // One read fills the whole array in storage order, so a count of 2 needs 6 numbers; fewer make
    // the read fail and drop all the points.
    r >> std::span<float>(d.press_points.data(), d.press_points.size());
    if (r.finish() != 0) {
      not_found();
      allocate_pressure_points(d, 0);
      (void)fio::CLOSE(unit);
      return;
    }
  }
  (void)fio::CLOSE(unit);
}

}  // namespace

// Failures are not returned: status stays 0, and an input that cannot be opened, or a pressure
// selection without a file, ends the program. NDATASETS must be set before the call, since it
// takes part in sizing the wave arrays.
void readinp(int n, int& status) {
  status = 0;
  DatasetsModule& m = datasets_module;
  Dataset& d = m.datasets(n);
  const int unit = DATA_UNIT;
  if (open_existing(unit, d.input_file) != 0) input_file_stop(n);
  input::FourierInput in;
  input::GET_INPUT_FOURIER(unit, INPUT_LOG_UNIT, in);
  (void)fio::CLOSE(unit);

  d.ALENGTH = in.ALENGTH;
  d.GRAV = in.GRAV;
  d.DENSITY = in.DENSITY;
  d.ILIN = in.ILIN;
  d.MODE = in.MODE;
  d.IFORM = in.IFORM;
  d.SPEEDX = in.SPEEDX;
  d.XMTN = in.XMTN;
  d.YMTN = in.YMTN;
  d.ZMTN = in.ZMTN;
  d.KFILTER = in.KFILTER;
  d.MSTEADY = in.MSTEADY;
  d.IFSBC = in.IFSBC;
  d.WADD_FILTER = in.WADD_FILTER;
  for (int i = 1; i <= 40; ++i) d.ILOUT(i) = in.ILOUT(i);
  d.FILE_TVG = in.FILE_TVG;
  d.FILEPR = in.FILEPR;
  d.FILEPRESS = in.FILEPRESS;
  d.FILEFRC = in.FILEFRC;
  d.FILEMOT = in.FILEMOT;
  d.FILEPF = in.FILEPF;
  d.SHIPPAR = in.SHIPPAR;
  d.FILEREL = in.FILEREL;
  d.FILLD = in.FILLD;
  d.DETFRC = in.DETFRC;
  d.FILEWEL = in.FILEWEL;
  // MODE 0 gives 3, -1 gives 2 and every other value gives 1, so MODE = 5 is a forced-motion run.
  // analysis_frc branches on this kind.
  d.run_kind = in.MODE == 0 ? 3 : in.MODE == -1 ? 2 : 1;

  // Off-body points come from the set-up input of the run.
  int noff = in.NOFFUDF;
  FArray<float, 1> xoff(10000), yoff(10000), zoff(10000);
  if (in.NOFFUDF > 0) {
    const int infwadd = in.INFWADD;
    // The set-up input is found by name: its ending replaces the last four characters of the
    // panel-model name, so "ship.tvg" leads to "ship_setup.inp".
    const std::string tvg = trimmed(d.FILE_TVG);
    const std::string setup_name = tvg.substr(0, tvg.size() >= 4 ? tvg.size() - 4 : 0) + "_setup.inp";
    if (open_existing(unit, setup_name) != 0) input_file_stop(n);
    input::SetupInput sin;
    sin.XOFF.fill(0.0f);
    sin.YOFF.fill(0.0f);
    sin.ZOFF.fill(0.0f);
    input::GET_INPUT_SETUP(unit, INPUT_LOG_UNIT, sin);
    (void)fio::CLOSE(unit);
    m.INFWADD = infwadd;
    // From here the count of the set-up input applies; the NOFFUDF of the solver input served only
    // as a switch.
    noff = sin.NOFFUDF;
    for (int i = 1; i <= std::min(noff, 10000); ++i) {
      xoff(i) = sin.XOFF(i);
      yoff(i) = sin.YOFF(i);
      zoff(i) = sin.ZOFF(i);
    }
    const std::string mot = trimmed(d.FILEMOT);
    // The same cut on the motion file name: "ship.mot" gives "ship.off".
    const std::string off = mot.substr(0, mot.size() >= 4 ? mot.size() - 4 : 0) + ".off";
    CHECK_INPUT_FILE(off, LISTING_UNIT);
    d.offbody_file = name_field(off);
    if (d.ILIN > 0) {
      line(LISTING_UNIT, "Warning: Velocity and pressure is 0 when a nonlinear offbody point is dry.");
      line(LISTING_UNIT, "         For such case, the results of fourier activity will not be linear and correct.");
    }
  } else {
    m.INFWADD = in.INFWADD;
  }

  // Wave components.
  d.NOMEGA = in.NOMEGA;
  // A lone component with ILIN > 0 in a run of one dataset gets NW2 entries. Otherwise there is
  // one entry per component and at least one, so NOMEGA = 3 gives 3 and NOMEGA = 0 gives 1.
  const int nwave = (in.NOMEGA == 1 && in.ILIN > 0 && m.NDATASETS == 1) ? fourier_parameters.NW2
                                                                           : std::max(in.NOMEGA, 1);
  for (FArray<float, 1>* a : {&d.omega_sign, &d.PERIOD, &d.BETA, &d.AMPLTD, &d.PHASE, &d.phase_rad, &d.omega,
                              &d.omega_e})
    a->resize(nwave);
  // Copies only what the input holds: in the NW2 case that is entry 1, and the other entries are
  // not set here.
  for (int j = 1; j <= std::min(in.NOMEGA, nwave); ++j) {
    d.PERIOD(j) = in.PERIOD(j);
    d.BETA(j) = in.BETA(j);
    d.AMPLTD(j) = in.AMPLTD(j);
    d.PHASE(j) = in.PHASE(j);
  }
  // The depth is taken from the shared namelist module, not from in; the copy keeps it with this
  // dataset.
  d.SEA_DEPTH = input::namelist_module.SEA_DEPTH;

  // Point lists and load cuts.
  d.NREL = in.NREL;
  d.rel_points = point_list(in.NREL, in.XREL, in.YREL, in.ZREL);
  d.NWEL = in.NWEL;
  d.wel_points = point_list(in.NWEL, in.XWEL, in.YWEL, in.ZWEL);
  // A positive count is replaced by that of the set-up input, to match the columns of off_points.
  // Zero or less is kept and goes with an empty list.
  d.NOFFUDF = in.NOFFUDF > 0 ? noff : in.NOFFUDF;
  d.off_points = point_list(in.NOFFUDF > 0 ? noff : 0, xoff, yoff, zoff);
  d.NLOAD1 = in.NLOAD1;
  d.NLOAD2 = in.NLOAD2;
  d.NLOAD3 = in.NLOAD3;
  d.cuts_x = cut_list(in.NLOAD1, in.XLOAD1);
  d.cuts_y = cut_list(in.NLOAD2, in.XLOAD2);
  d.cuts_z = cut_list(in.NLOAD3, in.XLOAD3);

  // Point forces: the rudders, then two points at half the beam (set with the beam).
  d.npoint_forces = in.IRUD + 2;
  d.pf_points.resize(3, in.IRUD + 2);
  d.pf_points.fill(0.0f);
  for (int i = 1; i <= in.IRUD; ++i) {
    d.pf_points(1, i) = in.RUD_XR(i);
    d.pf_points(2, i) = in.RUD_YR(i);
    d.pf_points(3, i) = in.RUD_ZR(i);
  }

  // Selected pressure points.
  d.NPRESS = in.NPRESS;
  if (in.NPRESS > 0) {
    if (!given(d.FILEPRESS) && !given(d.FILEPR)) {
      line(LISTING_UNIT,
           "ERROR: Selected pressure panels are defined. However neither All panel pressure nor pres file is selected");
      STOP_PROGRAM(0);
    }
    allocate_pressure_points(d, in.NPRESS);
    for (int i = 1; i <= in.NPRESS; ++i) {
      d.press_points(1, i) = in.XPRESS(i);
      d.press_points(2, i) = in.YPRESS(i);
      d.press_points(3, i) = in.ZPRESS(i);
    }
    // This may set FILEPRESS back to "0" but leaves the points stored above as they are.
    if (given(d.FILEPRESS)) selected_pressure_file(d);
  } else {
    local_pressure_points(d, n);
  }
}

// Reads the header and then walks through the patches to collect the wet hull ones. status is only
// ever set to 1 here, so the caller has to clear it first; in rundata it starts at 0. After a
// corrupt file the fields read before the fault keep their new values.
void readtvg(int n, int& status) {
  Dataset& d = datasets_module.datasets(n);
  const int unit = DATA_UNIT;
  if (!given(d.FILE_TVG) || open_existing(unit, d.FILE_TVG) != 0) {
    line(LISTING_UNIT, "ERROR: tvg-file not found for dataset number: ", n);
    status = 1;
    return;
  }
  // Closing the unit here matters because rundata goes on to readpar, which opens its own file on
  // the same unit.
  auto corrupt = [&] {
    line(LISTING_UNIT, "ERROR: Corrupt tvg-file for dataset number: ", n);
    status = 1;
    (void)fio::CLOSE(unit);
  };
  std::string version(11, ' ');
  {
    fio::Reader r(unit, "(A11)");
    r >> version;
    if (r.finish() != 0) return corrupt();
  }
  // "Version 2.0" passes: characters 1 to 7 are the word and 9 to 11 the number. Any other first
  // line selects the second layout.
  const bool v2 = version.substr(0, 7) == "Version" && version.substr(8, 3) == "2.0";
  if (v2) {
    std::string title(80, ' '), code(1, ' ');
    {
      fio::Reader r(unit, "(A80)");
      r >> title;
      if (r.finish() != 0) return corrupt();
    }
    {
      fio::Reader r(unit, "*");
      r >> d.tvg_isym >> code;
      if (r.finish() != 0) return corrupt();
    }
    {
      fio::Reader r(unit, "*");
      r >> d.npatch;
      if (r.finish() != 0) return corrupt();
    }
    {
      fio::Reader r(unit, "*");
      r >> d.tvg_dx >> d.tvg_dy >> d.tvg_dz >> d.tvg_heel >> d.tvg_trim >> d.tvg_rotz;
      if (r.finish() != 0) return corrupt();
    }
    {
      fio::Reader r(unit, "*");
      r >> d.tvg_flag;
      if (r.finish() != 0) return corrupt();
    }
    d.title = title;
    d.tvg_code = code;
  } else {
    // In this layout the first line is itself the title; the 11 characters already read are kept
    // and padded to 80.
    d.title = version;
    d.title.resize(80, ' ');
    {
      fio::Reader r(unit, "*");
      r >> d.tvg_isym;
      if (r.finish() != 0) return corrupt();
    }
    std::string third(76, ' ');
    {
      fio::Reader r(unit, "(A76)");
      r >> third;
      if (r.finish() != 0) return corrupt();
    }
    // Supplies tvg_dx when the line has just three values: "3 1.5 0.2" is read as 3, 1.5, 0.2 and
    // 0.0. With four values the added one is not reached. Without it a three-value line would
    // count as corrupt.
    third += " 0.0";
    fio::Reader r(third, "*");
    r >> d.npatch >> d.tvg_dz >> d.tvg_trim >> d.tvg_dx;
    if (r.finish() != 0) return corrupt();
    d.tvg_dy = d.tvg_heel = d.tvg_rotz = 0.0f;
    d.tvg_flag = false;
  }
  // One slot per patch is the upper limit. The wet patches fill it from the front without gaps, so
  // loops over it must stop at n_wet_patches, not at its size.
  d.wet_patch_panels.resize(std::max(d.npatch, 0));
  int count = 0;
  for (int p = 1; p <= d.npatch; ++p) {
    int nu = 0, nv = 0, ktype = 0, flag = 0;
    fio::Reader r(unit, "*");
    r >> nu >> nv >> ktype >> flag;
    if (r.finish() != 0) return corrupt();
    if (ktype == panel_model::kHullSheet && flag == 1) d.wet_patch_panels(++count) = nu * nv;
    std::string skip;
    // A patch of nu x nv panels has (nu + 1) * (nv + 1) grid points, one per line: 10 x 4 panels
    // mean 55 lines to pass. A wrong number here would make the next read take a point line for a
    // patch header.
    for (long k = 0; k < static_cast<long>(nu + 1) * (nv + 1); ++k)
      if (fio::read_line(unit, skip) != 0) return corrupt();
  }
  d.n_wet_patches = count;
  (void)fio::CLOSE(unit);
}

// A line number out of range, a line that is too short and a field without a number all give 0, so
// the caller cannot tell a stored zero from an absent value.
float shippar_value(int line_number) {
  const std::vector<std::string>& lines = datasets_module.shippar_lines;
  if (line_number < 1 || line_number > static_cast<int>(lines.size())) return 0.0f;
  const std::string& l = lines[static_cast<std::size_t>(line_number - 1)];
  const std::string field = l.size() > 48 ? l.substr(48, 12) : std::string();
  float v = 0.0f;
  fio::Reader r(field, "*");
  r >> v;
  if (r.finish() != 0) return 0.0f;  // no number in the field
  return v;
}

// There is no status. A file that is missing or shorter than npatch + 40 lines is reported, and
// the dataset's ship parameters stay as they were. readinp must have sized pf_points before.
void readpar(int n, int npatch) {
  DatasetsModule& m = datasets_module;
  Dataset& d = m.datasets(n);
  // Blanked before the file is opened, so that after a failure no line of an earlier dataset is
  // left for shippar_value to find.
  m.shippar_lines.assign(static_cast<std::size_t>(std::max(npatch + 40, 0)), std::string(80, ' '));
  const int unit = DATA_UNIT;
  if (!given(d.SHIPPAR) || open_existing(unit, d.SHIPPAR) != 0) {
    line(LISTING_UNIT, "ERROR: shippar-file not found for dataset number: ", n);
    return;
  }
  for (std::string& l : m.shippar_lines) {
    std::string text;
    if (fio::read_line(unit, text) != 0) {
      line(LISTING_UNIT, "ERROR: Corrupt shippar-file for dataset number: ", n);
      (void)fio::CLOSE(unit);
      return;
    }
    text.resize(80, ' ');
    l = text;
  }
  const int N = npatch;
  d.wllen = shippar_value(N + 12);
  d.beam = shippar_value(N + 14);
  d.displ = shippar_value(N + 16);
  d.warea = shippar_value(N + 17);
  d.xcb = shippar_value(N + 18);
  d.ycb = shippar_value(N + 19);
  d.zcb = shippar_value(N + 20);
  d.sarea = shippar_value(N + 23);
  d.wght = shippar_value(N + 27);
  d.xcg = shippar_value(N + 29);
  d.ycg = shippar_value(N + 30);
  d.zcg = shippar_value(N + 31);
  d.nmat = 6;
  // Reading goes on after line npatch + 40. Two lines are skipped before each matrix, so the mass
  // matrix is on lines npatch + 43 to npatch + 48 and the restoring matrix on npatch + 51 to
  // npatch + 56.
  auto matrix = [&](FArray<float, 2>& a) {
    std::string skip;
    for (int k = 0; k < 2; ++k)
      if (fio::read_line(unit, skip) != 0) return false;
    for (int i = 1; i <= 6; ++i) {
      float row[6] = {};
      fio::Reader r(unit, "(1P,6E12.3)");
      r >> std::span<float>(row, 6);
      if (r.finish() != 0) return false;
      for (int j = 1; j <= 6; ++j) a(i, j) = row[j - 1];
    }
    return true;
  };
  if (!matrix(d.mass_matrix) || !matrix(d.restoring_matrix))
    line(LISTING_UNIT, "ERROR: Corrupt shippar-file for dataset number: ", n);
  (void)fio::CLOSE(unit);
  const int r = d.npoint_forces;
  // Completes the last two columns that readinp left at zero: a beam of 20 gives y = 10 and y =
  // -10.
  if (r >= 2) {
    d.pf_points(2, r - 1) = d.beam / 2.0f;
    d.pf_points(2, r) = -d.beam / 2.0f;
  }
}

// The file is read twice because the array size and NDATASETS must be known before the first
// readinp.
void rundata(int& status) {
  DatasetsModule& m = datasets_module;
  const int unit = INPUT_UNIT;
  auto counts = [](const std::string& l) { return !l.empty() && l[0] != ' '; };
  int count = 0;
  std::string l;
  while (fio::read_line(unit, l) == 0)
    if (counts(l)) ++count;
  m.NDATASETS = count;
  m.datasets.resize(count);
  (void)fio::REWIND(unit);
  // Both passes take the same lines: an empty line or one that begins with a blank names no
  // dataset.
  for (int n = 1; n <= count; ++n) {
    m.current_dataset = n;
    bool named = false;
    while (!named && fio::read_line(unit, l) == 0) named = counts(l);
    if (!named) l.clear();
    l.resize(200, ' ');
    m.datasets(n).input_file = l;
    int s = 0;
    readinp(n, s);
    readtvg(n, s);
    if (s == 1) {
      // From here on given() is false for this name, so the dataset counts as having no
      // panel-model file.
      m.datasets(n).FILE_TVG = name_field();
      line(LISTING_UNIT, "WARNING: Pressures cannot be handled");
    }
    readpar(n, m.datasets(n).npatch);
  }
  (void)fio::CLOSE(unit);
  status = 0;
}

}  // namespace kelvo::fourier
