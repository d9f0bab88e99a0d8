// Input of the mesh generator: the patch description (pln-file), the defaults file with the
// namelist group DEFAULT_VALUES, and the prompts of the interactive mode.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "mesh/detail.hpp"
#include "mesh/mesh.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"

namespace kelvo::mesh {

// Brings in the geometry and the settings, offers the settings for change, saves them and checks
// them. The geometry is read twice from one unit: a first pass only measures, the tables are then
// checked against the storage limit and allocated, and a second pass fills them. The settings
// start from the values set here, and the namelist or the answers overwrite them; one table of
// names serves both reading and saving. Angles are in degrees in files and prompts but divided by
// DEG in memory, so each crossing converts them once. The two check functions change nothing; they
// print what they refuse and return a nonzero status.
DefaultValues::DefaultValues() {
  NBX.fill(40);
  NBZ.fill(12);
  END_CURVE_METHOD.fill(1);
  NBXRATIO.fill(1.0f);
  NBZRATIO.fill(1.0f);
}

// Negative sizes count as zero for the patch and point extents, while the members keep the numbers
// as given, so loops from 1 to npatch simply do not run. The chain stops at the first table that
// cannot be had and leaves the earlier ones allocated, so after false the object is not usable as
// a whole.
bool PlnPatches::allocate(int npatch_, int maxpts_, int maxcurv2_) {
  const int np = std::max(npatch_, 0);
  npatch = npatch_;
  maxpts = maxpts_;
  maxcurv2 = maxcurv2_;
  const int mp = std::max(maxpts, 0);
  return detail::try_alloc("the patch types", ptype, np) && detail::try_alloc("the curve counts", ncurves, np) &&
         detail::try_alloc("the point counts", npts, maxcurv2, np) &&
         detail::try_alloc("the patch points (x)", x, mp, maxcurv2, np) &&
         detail::try_alloc("the patch points (y)", y, mp, maxcurv2, np) &&
         detail::try_alloc("the patch points (z)", z, mp, maxcurv2, np);
}

namespace {

// Removes trailing blanks only; leading blanks stay and an all-blank text becomes empty. This
// undoes the padding to 200 characters that ask_text puts on an answer, before the text is used as
// a file name or prefix.
std::string trimmed(std::string_view s) {
  const auto e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

// One pass over the pln-file. With store false only the sizes are taken.
struct PlnPass {
  PlnPass(int u, bool st, PlnPatches& p) : unit(u), store(st), pln(p) {}
  int unit;
  bool store;
  // Bound in both passes but written only when store is true, because the measuring pass runs
  // before its tables have storage.
  PlnPatches& pln;
  // Holds the first nonzero status; ok() never replaces it, so a later success cannot hide an
  // earlier failure.
  int ios = 0;
  // The largest counts met so far. They start at 0, so a negative count in the file cannot pull
  // maxpts or maxcurves below it.
  int npatch = 0, maxpts = 0, maxcurves = 0;
  bool too_many_patches = false;  // more type codes than the storage the run may use
  // Holds the type codes in both passes, since they must be read past even when pln.ptype has no
  // storage yet.
  std::vector<int> ptype_buf;

  bool ok(int s) {
    if (ios == 0 && s != 0) ios = s;
    return ios == 0;
  }
  // Reads a title line and drops its text; the call matters because it moves the unit on to the
  // numbers that follow.
  bool title() {
    std::string t;
    fio::Reader r(unit, "(A)");
    r >> fio::chars(t, 40);
    return ok(r.finish());
  }
  template <class... T>
  bool values(T&... v) {
    fio::Reader r(unit, "*");
    (r >> ... >> v);
    return ok(r.finish());
  }
  // Follows the order of the file: title, patch count, type codes, isym, the two perpendiculars,
  // then for each patch a title, its curve count and, for each curve, a point count and the
  // points. It returns false at the first failure, and the sizes then cover only what was read.
  // With store true the tables must already be allocated from the sizes of a full measuring pass
  // over the same file.
  bool run() {
    if (!title() || !values(npatch)) return false;
    // The count comes straight from the file, so it is tested before ptype_buf is sized from it.
    // Working in double keeps the product from overflowing: with 4-byte integers, 1000000000
    // patches give 4e9 bytes. ios stays 0 here, so the flag is what tells this case from a read
    // error.
    if (static_cast<double>(npatch) * sizeof(int) > detail::storage_limit()) {
      too_many_patches = true;
      return false;
    }
    ptype_buf.assign(std::max(npatch, 0), 0);
    // With no patches there is no read for the codes, and the next value taken is isym.
    if (npatch > 0) {
      fio::Reader r(unit, "*");
      r >> std::span<int>(ptype_buf);
      if (!ok(r.finish())) return false;
    }
    int isym = 0;
    float x_ap = 0, x_fp = 0;
    if (!values(isym) || !values(x_ap, x_fp)) return false;
    if (store) {
      for (int p = 1; p <= npatch; ++p) pln.ptype(p) = ptype_buf[p - 1];
      pln.isym = isym;
      pln.x_ap = x_ap;
      pln.x_fp = x_fp;
    }
    for (int p = 1; p <= npatch; ++p) {
      int nc = 0;
      if (!title() || !values(nc)) return false;
      maxcurves = std::max(maxcurves, nc);
      if (store) pln.ncurves(p) = nc;
      for (int k = 1; k <= nc; ++k) {
        int n = 0;
        if (!values(n)) return false;
        maxpts = std::max(maxpts, n);
        if (store) pln.npts(k, p) = n;
        for (int j = 1; j <= n; ++j) {
          float x = 0, y = 0, z = 0;
          if (!values(x, y, z)) return false;
          if (store) {
            pln.x(j, k, p) = x;
            pln.y(j, k, p) = y;
            pln.z(j, k, p) = z;
          }
        }
      }
    }
    return true;
  }
};

}  // namespace

namespace {
// Ends the program instead of returning a status, so code after a call to it in readgeom can rely
// on the tables.
[[noreturn]] void stop_without_tables() {
  err_line("ERROR: Unable to allocate arrays in readgeom");
  err_line("Execution stopped");
  STOP_PROGRAM(1);
}

// The storage of the patch tables from the counts of the first pass, before any is allocated.
[[nodiscard]] bool pln_storage_fits(const PlnPass& sizes) {
  // The 2 added to the curves must match the one readgeom passes to allocate, or the estimate and
  // the real tables drift apart. Double is used so that large counts cannot overflow.
  const double np = std::max(sizes.npatch, 0), curves = static_cast<double>(sizes.maxcurves) + 2.0;
  // The integers are two per patch (type and curve count) and one point count per curve slot; the
  // floats are three coordinates per point slot. With 2 patches, at most 10 curves and 20 points,
  // there are 12 curve slots: 4 * (4 + 24) = 112 bytes plus 4 * 3 * 20 * 12 * 2 = 5760, in all
  // 5872 with 4-byte types.
  const double bytes = sizeof(int) * (2.0 * np + curves * np) + sizeof(float) * 3.0 * std::max(sizes.maxpts, 0) * curves * np;
  const double limit = detail::storage_limit();
  // too_many_patches refuses on its own, because that pass ended before any curve was counted and
  // the curve and point figures would mean nothing; the message leaves them out for the same
  // reason.
  if (!sizes.too_many_patches && bytes <= limit) return true;
  err_line("ERROR: The patch tables of " + std::to_string(sizes.npatch) + " patches" +
           (sizes.too_many_patches ? std::string()
                                   : " of up to " + std::to_string(sizes.maxcurves) + " curves of up to " +
                                         std::to_string(sizes.maxpts) + " points need " + detail::size_text(bytes)) +
           "; the run may use " + detail::size_text(limit));
  return false;
}
}  // namespace

// Returns 0 with pln filled, or ST_READ when the file cannot be read or rewound; a lack of storage
// ends the program. After ST_READ from the second pass pln may be partly filled.
int readgeom(int /*lis*/, int unit, PlnPatches& pln) {
  pln = PlnPatches{};
  PlnPass sizes{unit, false, pln};
  const bool read = sizes.run();
  // The storage test comes before the read result is looked at: too many patches also makes run()
  // return false, and would otherwise be reported as a read error with no message of its own.
  if (!pln_storage_fits(sizes)) stop_without_tables();
  if (!read) {
    err_line("ERROR: Cannot read the pln-file: " + fio::last_iomsg());
    return ST_READ;
  }
  if (!pln.allocate(sizes.npatch, sizes.maxpts, sizes.maxcurves + 2)) stop_without_tables();
  // The measuring pass leaves the unit at the end of the data, so it must go back to the start for
  // the second pass.
  if (fio::REWIND(unit) != 0) {
    err_line("ERROR: Cannot read the pln-file: " + fio::last_iomsg());
    return ST_READ;
  }
  // A fresh pass object starts with a clear ios. It meets the same counts as the first, which
  // keeps every index inside the tables.
  PlnPass values{unit, true, pln};
  if (!values.run()) {
    err_line("ERROR: Cannot read the pln-file: " + fio::last_iomsg());
    return ST_READ;
  }
  return 0;
}

namespace {

// The entries are tied to the members of d, so reading the group fills d directly and d must
// outlive the group. An item missing from this table can be neither read nor saved.
fio::NmlGroup default_values_group(DefaultValues& d) {
  using fio::nml_var;
  return {"DEFAULT_VALUES",
          {nml_var("FILNAM", d.FILNAM, 200), nml_var("FILPRE", d.FILPRE, 200), nml_var("DRAFTA", d.DRAFTA),
           nml_var("DRAFTF", d.DRAFTF), nml_var("SINK", d.SINK), nml_var("DX", d.DX), nml_var("DY", d.DY),
           nml_var("DZ", d.DZ), nml_var("HEEL", d.HEEL), nml_var("TRIM", d.TRIM), nml_var("ROTZ", d.ROTZ),
           nml_var("ROTATE_FIRST", d.ROTATE_FIRST), nml_var("USE_TRANSLATION", d.USE_TRANSLATION),
           nml_var("NBX", d.NBX), nml_var("NBZ", d.NBZ), nml_var("END_CURVE_METHOD", d.END_CURVE_METHOD),
           nml_var("RAD", d.RAD), nml_var("MINWK", d.MINWK), nml_var("MINREC", d.MINREC),
           nml_var("EXTEND", d.EXTEND), nml_var("SCRAD", d.SCRAD), nml_var("A", d.A), nml_var("C", d.C),
           nml_var("MIN_ASPECT", d.MIN_ASPECT), nml_var("NWL", d.NWL), nml_var("KUTTA", d.KUTTA),
           nml_var("BASELINE", d.BASELINE), nml_var("NBXRATIO", d.NBXRATIO), nml_var("NBZRATIO", d.NBZRATIO),
           nml_var("C_DIST", d.C_DIST), nml_var("JM1", d.JM1)}};
}

// Status OLD makes a missing file an error instead of creating it; get_defaults relies on this to
// try its second name.
int open_old(int unit, const std::string& name) {
  fio::OpenSpec spec;
  spec.file = name;
  spec.status = "OLD";
  spec.action = "READ";
  spec.form = "FORMATTED";
  return fio::OPEN(unit, spec);
}

// The lines of the defaults file up to its closing "/", the lines of the extension file and a
// closing "/", as 60-character records on a scratch unit, so that the user's file stays as it
// is. Returns the unit to read the group from.
[[nodiscard]] int merge_extension(int defaults_unit, int ext_unit, int& ios) {
  std::vector<std::string> lines;
  std::string line;
  for (;;) {
    // Reaching the end of the file before a closing "/" is a failure too, so the defaults file
    // must have that line.
    ios = fio::read_line(defaults_unit, line);
    if (ios != 0) {
      (void)fio::CLOSE(ext_unit);
      return defaults_unit;
    }
    // Text past column 60 is dropped, here and for the extension lines.
    line = line.substr(0, 60);
    const auto b = line.find_first_not_of(' ');
    // Only a "/" that is the first nonblank character of a line ends the defaults; a "/" after a
    // value is copied like any other text.
    if (b != std::string::npos && line[b] == '/') break;
    lines.push_back(line);
  }
  while (fio::read_line(ext_unit, line) == 0) lines.push_back(line.substr(0, 60));
  // Closes the group even when the extension file has no "/" of its own.
  lines.emplace_back("/");
  (void)fio::CLOSE(ext_unit);
  (void)fio::CLOSE(defaults_unit);
  fio::OpenSpec spec;
  spec.status = "SCRATCH";
  spec.form = "FORMATTED";
  // The same unit number is used again, which is why the defaults file is closed first. From here
  // the unit reads the merged copy.
  ios = fio::OPEN(defaults_unit, spec);
  // Once a write fails the remaining lines are skipped, so ios keeps the first error.
  for (const std::string& l : lines)
    if (ios == 0) ios = fio::write_line(defaults_unit, l);
  if (ios == 0) ios = fio::REWIND(defaults_unit);
  return defaults_unit;
}

}  // namespace

// Returns 0 on success and 1 on any failure. Items that the file does not name keep the values set
// by the DefaultValues constructor.
int get_defaults(std::string_view input, std::string& output, std::string_view ext_name, DefaultValues& d) {
  d = DefaultValues{};
  const std::string in = trimmed(input);
  if (open_old(UNIT_DEFAULTS, in) != 0) {
    if (open_old(UNIT_DEFAULTS, in + ".inp") != 0) return 1;
    // Keeps saved answers going to the file that was really read. With input and output both
    // "ship" and only ship.inp present, output becomes "ship.inp"; an output of another name is
    // left alone.
    if (trimmed(output) == in) output = in + ".inp";
  }
  int unit = UNIT_DEFAULTS;
  // An extension file that cannot be opened is passed over without a message, and the defaults are
  // read alone.
  if (!trimmed(ext_name).empty() && open_old(UNIT_EXT, trimmed(ext_name)) == 0) {
    int ios = 0;
    unit = merge_extension(UNIT_DEFAULTS, UNIT_EXT, ios);
    if (ios != 0) {
      err_line("ERROR: Cannot merge the extension file " + trimmed(ext_name) + ": " + fio::last_iomsg());
      (void)fio::CLOSE(UNIT_DEFAULTS);
      return 1;
    }
  }
  fio::NmlError err;
  const int ios = fio::read_namelist(unit, default_values_group(d), &err);
  (void)fio::CLOSE(unit);
  if (ios != 0) {
    lis_line("Error in namelist");
    if (!err.message.empty()) lis_line(err.message + (err.line > 0 ? " (line " + std::to_string(err.line) + ")" : ""));
    return 1;
  }
  // Done once and only after a good read; converting again would shrink the angles by DEG a second
  // time.
  d.HEEL /= DEG;
  d.TRIM /= DEG;
  d.ROTZ /= DEG;
  return 0;
}

namespace {
// One answer line; false at the end of the input (or when it cannot be read).
bool answer_line(int in, std::string& line) {
  (void)fio::FLUSH(UNIT_LIS);
  // The listing unit is flushed first, so that what was written there is out before the program
  // waits for input.
  return fio::read_line(in, line) == 0;
}
}  // namespace

// Shows the default and returns the number typed, or def when the line is missing or is not a
// number. at_end may be null; it is only ever set to true, so a caller that tests it must clear it
// first.
int ask_int(int in, int out, int def, bool* at_end) {
  {
    fio::Writer w(out, "(A,I10,A)", fio::IoOptions{0, false});
    w << "/default=" << def << "/ ";
    (void)w.finish();
  }
  std::string line;
  if (!answer_line(in, line)) {
    if (at_end) *at_end = true;
    return def;
  }
  // A list-directed read leaves a variable unchanged for an empty item, such as an answer of "/",
  // so v starts as the default.
  int v = def;
  fio::Reader r(std::string_view(line).substr(0, 80), "*");
  r >> v;
  // The status decides, not v, so a failed read gives def even if v was touched.
  return r.finish() == 0 ? v : def;
}

// Works as ask_int does. The prompt shows four significant digits, but an empty answer returns def
// itself: 0.123456 is shown as 0.1235 and kept as 0.123456.
float ask_real(int in, int out, float def, bool* at_end) {
  {
    fio::Writer w(out, "(A,G12.4,A)", fio::IoOptions{0, false});
    w << "/default=" << def << "/ ";
    (void)w.finish();
  }
  std::string line;
  if (!answer_line(in, line)) {
    if (at_end) *at_end = true;
    return def;
  }
  float v = def;
  fio::Reader r(std::string_view(line).substr(0, 80), "*");
  r >> v;
  return r.finish() == 0 ? v : def;
}

std::string ask_text(int in, int out, const std::string& def, bool* at_end) {
  std::string shown = def.substr(0, 60);
  shown.resize(60, ' ');
  // Index 56 is the 57th character. A default of 56 characters is shown whole; one of 57 loses its
  // last character and gains " ..." to mark the cut. Only the prompt is shortened, since def is
  // what an empty answer returns.
  if (shown[56] != ' ') shown.replace(56, 4, " ...");
  {
    fio::Writer w(out, "(A)");
    w << "/default=" + shown + "/";
    (void)w.finish();
  }
  std::string line;
  if (!answer_line(in, line)) {
    if (at_end) *at_end = true;
    return def;
  }
  line = line.substr(0, 200);
  if (line.find_first_not_of(' ') == std::string::npos) return def;
  // A typed answer comes back padded to 200 characters while a kept default comes back as it was,
  // so users of the result trim it.
  line.resize(200, ' ');
  return line;
}

}  // namespace kelvo::mesh

namespace kelvo::mesh {

namespace {
void question(int out, std::initializer_list<std::string_view> lines) {
  for (std::string_view l : lines) {
    fio::Writer w(out, "*");
    w << l;
    (void)w.finish();
  }
}
}  // namespace

// The answers are taken strictly in the order of the questions, so a new question in the middle
// shifts the answers of a prepared input. No at_end is passed: when the input ends, each remaining
// question takes its default. Items not asked for, such as DX, DZ and the ratios, keep their
// values.
void ask_defaults(int in, int out, int npatch, DefaultValues& d) {
  question(out, {"Give prefix for output files"});
  d.FILPRE = ask_text(in, out, d.FILPRE);
  question(out, {"Give draft at aft perpendicular"});
  d.DRAFTA = ask_real(in, out, d.DRAFTA);
  question(out, {"Give draft at fore perpendicular"});
  d.DRAFTF = ask_real(in, out, d.DRAFTF);
  question(out, {"The vessel may be offset from this position", "This offset is described by a mean vertical",
                 "displacement and a mean trim", "Give mean vertical displacement:",
                 "(positive value is upward, i.e. reduced draft)"});
  d.SINK = ask_real(in, out, d.SINK);
  question(out, {"Give mean horizontal displacement:", "(positive value is translation towards port)"});
  d.DY = ask_real(in, out, d.DY);
  question(out, {"Give mean rotation around z-axis (in degrees):"});
  // Shown in degrees and turned back at once, as for trim and heel below, so d never holds an
  // angle in degrees.
  d.ROTZ = ask_real(in, out, d.ROTZ * DEG) / DEG;
  question(out, {"Give mean trim (in degrees):", "(positive value is bow down)"});
  d.TRIM = ask_real(in, out, d.TRIM * DEG) / DEG;
  question(out, {"Give mean heel (in degrees):", "(positive value is starbord side down)"});
  d.HEEL = ask_real(in, out, d.HEEL * DEG) / DEG;
  // the current order is offered, so that an empty answer keeps it
  question(out, {"Give transformation order", "0 = translate first, 1 = rotate first"});
  // Only 1 selects rotation first; any other number means translation first.
  d.ROTATE_FIRST = ask_int(in, out, d.ROTATE_FIRST ? 1 : 0) == 1;
  for (int i = 1; i <= std::min(npatch, MAXPATCH); ++i) {
    {
      fio::Writer w(out, "(A,I4)");
      w << " Body part no." << i;
      (void)w.finish();
    }
    // For a patch whose own count is 0, the answer just given for the patch before is offered. If
    // NBX(1) was answered with 30 and NBX(2) is 0, the second prompt shows 30. Patch 1 has no
    // predecessor, and the test on i avoids index 0.
    const int prev_nbx = i > 1 ? d.NBX(i - 1) : 0, prev_nbz = i > 1 ? d.NBZ(i - 1) : 0;
    question(out, {"Give no. of panels in longitudinal direction"});
    d.NBX(i) = ask_int(in, out, d.NBX(i) != 0 ? d.NBX(i) : prev_nbx);
    question(out, {"Give no. of panels in girthwise direction"});
    d.NBZ(i) = ask_int(in, out, d.NBZ(i) != 0 ? d.NBZ(i) : prev_nbz);
    question(out, {"Bow and stern curve handling", "Give 1 if these can intersect other curves",
                   "Give 0 if intersection is not to be allowed"});
    d.END_CURVE_METHOD(i) = ask_int(in, out, d.END_CURVE_METHOD(i));
  }
  question(out, {"Give minimum number of panels across wake sheet", "(if any) (positive number)", "      or ",
                 "The number of panels you want to enforce", "(negative number)",
                 "The absolute value of this number will be", "the number of panels"});
  d.MINWK = ask_int(in, out, d.MINWK);
  question(out, {"Give minimum number of panels across rectangular", "sheets (if any)"});
  d.MINREC = ask_int(in, out, d.MINREC);
  question(out, {"Give the extension of the waterline as fraction", "of ship length",
                 "At the stern the waterline will be extended only", "if there is no transom"});
  d.EXTEND = ask_real(in, out, d.EXTEND);
  question(out, {"Give the aspect ratio for the radial grid", "A smaller value will give a denser grid ",
                 "in the radial direction"});
  d.SCRAD = ask_real(in, out, d.SCRAD);
  question(out, {"Give outer radius of mesh/total ship length"});
  d.RAD = ask_real(in, out, d.RAD);
  question(out, {"Give parameters for the radial forcing term in", "the Poisson equation.", "The term is given by",
                 "    q(j) = -a*exp(-c(j-1))", "Decreasing c or increasing a will move ",
                 "the gridlines towards the vessel.", "Give a:"});
  d.A = ask_real(in, out, d.A);
  question(out, {"Give c:"});
  d.C = ask_real(in, out, d.C);
  question(out, {"Give minimum aspect ratio", "If the largest aspect ratio of any panel",
                 "in a mesh part is smaller than this value", "the entire part will be deleted",
                 "The aspect ratio is defined as the area", "divided by the maximum diagonal squared"});
  d.MIN_ASPECT = ask_real(in, out, d.MIN_ASPECT);
  question(out, {"Give number of elements along waterlines", "for free surface mesh",
                 "Give 0 if free surface nodes are to match", "nodes on hull"});
  d.NWL = ask_int(in, out, d.NWL);
  question(out, {"Apply Kutta conditions to wake sheet?", "Yes: Give 1", "No:  Give 0"});
  d.KUTTA = ask_int(in, out, d.KUTTA);
}

// Writes the settings in the form get_defaults reads. An existing file of that name is replaced.
// Returns 0, or ST_WRITE if opening, writing or closing fails.
int put_defaults(int unit, const std::string& output, const DefaultValues& d) {
  fio::OpenSpec spec;
  spec.file = trimmed(output);
  spec.status = "REPLACE";
  spec.action = "WRITE";
  spec.form = "FORMATTED";
  if (fio::OPEN(unit, spec) != 0) {
    err_line("ERROR: Cannot save the answers to " + trimmed(output) + ": " + fio::last_iomsg());
    return ST_WRITE;
  }
  // angles in degrees in the file; the names are kept whole
  DefaultValues s = d;
  // The conversion is made on the copy s, so the caller's angles stay as they are. The group below
  // is tied to s, not to d.
  s.HEEL *= DEG;
  s.TRIM *= DEG;
  s.ROTZ *= DEG;
  fio::NmlGroup g = default_values_group(s);
  // BASELINE is still accepted on reading but is left out of the saved file.
  g.vars.erase(std::remove_if(g.vars.begin(), g.vars.end(), [](const fio::NmlVar& v) { return v.name == "BASELINE"; }),
               g.vars.end());
  int ios = fio::write_namelist(unit, g);
  // The unit is closed even after a failed write, and the close status counts as well, since
  // buffered output may fail only at that point.
  const int cs = fio::CLOSE(unit);
  if (ios == 0) ios = cs;
  if (ios != 0) err_line("ERROR: Cannot save the answers to " + trimmed(output) + ": " + fio::last_iomsg());
  return ios == 0 ? 0 : ST_WRITE;
}

}  // namespace kelvo::mesh

namespace kelvo::mesh {

namespace {
// The items refused, each on its own error line: "ERROR: <item> = <value> in DEFAULT_VALUES;
// <what it must be>".
struct Refusals {
  // Number of items refused; check_defaults turns any nonzero count into ST_LIMIT.
  int count = 0;
  void add(const std::string& item, const std::string& value, const std::string& limit) {
    err_line("ERROR: " + item + " = " + value + " in DEFAULT_VALUES; " + limit);
    ++count;
  }
  void finite(const std::string& item, float v) {
    if (!std::isfinite(v)) add(item, detail::value_text(v), "it must be a finite number");
  }
  void positive(const std::string& item, float v) {
    // The finite test is needed beside the comparison: infinity is above 0 and would pass, while
    // NaN fails both.
    if (!(std::isfinite(v) && v > 0.0f)) add(item, detail::value_text(v), "it must be a finite number above 0");
  }
  void not_negative(const std::string& item, float v) {
    if (!(std::isfinite(v) && v >= 0.0f)) add(item, detail::value_text(v), "it must be a finite number, 0 or above");
  }
  // Both limits are allowed values.
  void within(const std::string& item, int v, int lo, int hi) {
    if (v < lo || v > hi)
      add(item, std::to_string(v), "it must be from " + std::to_string(lo) + " to " + std::to_string(hi));
  }
};
}  // namespace

// Goes through every item before returning, so one run reports all that must be changed. It
// expects the angles in their in-memory form, as get_defaults and ask_defaults leave them.
int check_defaults(const DefaultValues& d, int npatch) {
  Refusals r;
  const std::string prefix = trimmed(d.FILPRE);
  // The extensions are appended to the prefix, so "run/" would give the file name "run/.tvg".
  if (prefix.empty() || prefix.back() == '/' || prefix.back() == '\\') {
    err_line("ERROR: FILPRE = '" + prefix + "' in DEFAULT_VALUES; it must end in a file name, which the output files " +
             "take with .tvg, .geo, _dry.tvg and _dry.geo appended");
    ++r.count;
  }
  // The angles are multiplied by DEG so that a message shows the degrees the user wrote.
  for (auto [item, v] : {std::pair<const char*, float>{"DRAFTA", d.DRAFTA}, {"DRAFTF", d.DRAFTF}, {"SINK", d.SINK},
                         {"DX", d.DX}, {"DY", d.DY}, {"DZ", d.DZ}, {"HEEL", d.HEEL * DEG}, {"TRIM", d.TRIM * DEG},
                         {"ROTZ", d.ROTZ * DEG}, {"A", d.A}, {"C", d.C}, {"MIN_ASPECT", d.MIN_ASPECT},
                         {"BASELINE", d.BASELINE}})
    r.finite(item, v);
  // The ratios are checked for all MAXPATCH entries, whereas the panel counts below are checked
  // only for the patches in use.
  for (int i = 1; i <= MAXPATCH; ++i) {
    r.finite("NBXRATIO(" + std::to_string(i) + ")", d.NBXRATIO(i));
    r.finite("NBZRATIO(" + std::to_string(i) + ")", d.NBZRATIO(i));
  }
  r.positive("RAD", d.RAD);
  r.positive("SCRAD", d.SCRAD);
  r.positive("C_DIST", d.C_DIST);
  r.not_negative("EXTEND", d.EXTEND);
  // a row or a column of a patch grid, a wake or a gap block, the waterline and the rays of the
  // free surface each hold at most MAXL points
  for (int p = 1; p <= std::min(npatch, MAXPATCH); ++p) {
    // A side of n panels has n + 1 nodes, as mesh_hull asks for, so MAXL - 1 panels fill exactly
    // MAXL points.
    r.within("NBX(" + std::to_string(p) + ")", d.NBX(p), 1, MAXL - 1);
    r.within("NBZ(" + std::to_string(p) + ")", d.NBZ(p), 1, MAXL - 1);
  }
  // Negative values are allowed because the sign carries a meaning: -6 enforces 6 panels, while 6
  // is only a minimum.
  r.within("MINWK", d.MINWK, -(MAXL - 1), MAXL - 1);
  r.within("MINREC", d.MINREC, 0, MAXL - 1);
  r.within("NWL", d.NWL, 0, MAXL - 1);
  r.within("JM1", d.JM1, 0, MAXL - 1);
  return r.count == 0 ? 0 : ST_LIMIT;
}

// Stops at the first fault, unlike check_defaults. It has to run before mesh_hull, which moves the
// points in place; after that the coordinates in a message would no longer be those of the file.
int check_pln(const PlnPatches& pln, const std::string& file) {
  if (pln.isym != 0 && pln.isym != 1) {
    err_line("ERROR: isym = " + std::to_string(pln.isym) + " in the pln-file " + file +
             "; it must be 0 (a whole hull) or 1 (one side of a hull symmetric about y = 0)");
    return ST_GEOMETRY;
  }
  if (!std::isfinite(pln.x_ap) || !std::isfinite(pln.x_fp)) {
    err_line("ERROR: The perpendiculars x_ap = " + detail::value_text(pln.x_ap) + ", x_fp = " +
             detail::value_text(pln.x_fp) + " in the pln-file " + file + "; they must be finite numbers");
    return ST_GEOMETRY;
  }
  for (int p = 1; p <= pln.npatch; ++p)
    for (int k = 1; k <= pln.ncurves(p); ++k)
      for (int j = 1; j <= pln.npts(k, p); ++j) {
        const float x = pln.x(j, k, p), y = pln.y(j, k, p), z = pln.z(j, k, p);
        // A NaN must not get through: mesh_hull tests z <= 0, which is false for NaN, so such a
        // point would be taken as lying above the waterline and end the wet part of its curve.
        if (std::isfinite(x) && std::isfinite(y) && std::isfinite(z)) continue;
        err_line("ERROR: Point " + std::to_string(j) + " of curve " + std::to_string(k) + " of patch " +
                 std::to_string(p) + " in the pln-file " + file + " is (" + detail::value_text(x) + ", " +
                 detail::value_text(y) + ", " + detail::value_text(z) + "); its coordinates must be finite numbers");
        return ST_GEOMETRY;
      }
  return 0;
}

}  // namespace kelvo::mesh
