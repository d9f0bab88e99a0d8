// The run parameters of kelvo_stru: defaults, command-line keys, the group STRU_PARAMETERS or
// its older fixed form, and the scaling items of the solver's and the snapshot program's input.
#include "stru/stru_input.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include "input/program_inputs.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "services/args.hpp"
#include "services/auxlib.hpp"
#include "services/files.hpp"
#include "services/stores.hpp"
#include "services/text.hpp"

namespace kelvo::stru {

// Filled by STRU_INPUT and read by the load routines through this one instance.
StruParameters stru_parameters;
SnapshotScales snapshot_scales;

// A later STRETCH_AMP key or WAVEAM item replaces this -1.
StruParameters::StruParameters() { WAVEAM(1) = -1.0f; }

namespace {

using services::trimmed;

template <class... A>
void line(int unit, const A&... a) {
  fio::Writer w(unit, "*");
  (w << ... << a);
  (void)w.finish();
}

// Defaults of every item, then the keys SNAP, PRESSURE_SCALING and STRETCH_AMP.
void defaults_and_keys(StruParameters& p) {
  // The full reset matters on the second call, after a failed namelist read, when p may hold some
  // values of the group.
  p = StruParameters{};
  p.GRIPRE = services::fit("load", 200);
  std::string text;
  int st = 0;
  services::GetArgValue("SNAP", text, st, 10);
  services::UPCASE(text);
  // The first letter decides, in either case: "lin" and "L" both switch it on. For
  // PRESSURE_SCALING the first two letters decide.
  if (text.starts_with("L")) p.LIN_SNAP = true;
  services::GetArgValue("PRESSURE_SCALING", text, st, 10);
  services::UPCASE(text);
  if (text.starts_with("OF")) p.WL_PRES = 2;
  float amp = 0.0f;
  st = 0;
  services::GetArgRealValue("STRETCH_AMP", amp, st);
  // Without a readable STRETCH_AMP value the constructor's -1 stays in place.
  if (st == 0) p.WAVEAM(1) = amp;
}

// The entries are bound to the members of p, so reading the group writes straight into p, which
// must outlive the group. Items missing from the input keep the defaults and the command-line
// values; those present override both.
fio::NmlGroup stru_group(StruParameters& p) {
  return {"STRU_PARAMETERS",
          {fio::nml_var("LIN_SNAP", p.LIN_SNAP), fio::nml_var("WL_PRES", p.WL_PRES),
           fio::nml_var("WL_PRES_XMIN", p.WL_PRES_XMIN), fio::nml_var("WL_PRES_XMAX", p.WL_PRES_XMAX),
           fio::nml_var("WAVEAM", p.WAVEAM), fio::nml_var("GRIPRE", p.GRIPRE, 200),
           fio::nml_var("FILPRE", p.FILPRE, 200), fio::nml_var("ISEANA", p.ISEANA), fio::nml_var("DISTOL", p.DISTOL),
           fio::nml_var("ANGTOL", p.ANGTOL), fio::nml_var("IFLGRA", p.IFLGRA), fio::nml_var("LFORM", p.LFORM),
           fio::nml_var("ISTATN", p.ISTATN), fio::nml_var("NTNK", p.NTNK), fio::nml_var("TNKNUM", p.TNKNUM),
           fio::nml_var("RHOTAN", p.RHOTAN), fio::nml_var("NACCPT", p.NACCPT), fio::nml_var("ACCUSR", p.ACCUSR),
           fio::nml_var("ACCPT", p.ACCPT), fio::nml_var("NZERPT", p.NZERPT), fio::nml_var("ZERUSR", p.ZERUSR),
           fio::nml_var("ZEROPT", p.ZEROPT), fio::nml_var("NPOINT", p.NPOINT), fio::nml_var("NODEN", p.NODEN),
           fio::nml_var("MOR_TOPSEL", p.MOR_TOPSEL), fio::nml_var("TSTART", p.TSTART),
           fio::nml_var("TLAST", p.TLAST), fio::nml_var("DELT", p.DELT), fio::nml_var("NSTEP", p.NSTEP),
           fio::nml_var("NON_COMPLEX", p.NON_COMPLEX), fio::nml_var("ISTATIC", p.ISTATIC)}};
}

// A count above the places of its arrays would write past them: the run stops.
void check_count(int lis, const std::string& file, std::string_view name, int value, int places,
                 std::string_view arrays) {
  // A count equal to the number of places passes: NPOINT = 100 is accepted and 101 stops the run.
  // Zero and negative counts pass too, and the reading loops below then run no times.
  if (value <= places) return;
  line(lis, "ERROR: " + std::string(name) + " = " + std::to_string(value) + " in " + file + " is larger than " +
                std::to_string(places) + ", the places of " + std::string(arrays));
  STOP_PROGRAM(0);
}

// For the namelist, where a count is set independently of its arrays. The fixed form does not come
// here, because it must check each count before using it to read.
void check_counts(int lis, const std::string& file, const StruParameters& p) {
  check_count(lis, file, "NTNK", p.NTNK, MAX_TANKS, "TNKNUM and RHOTAN");
  check_count(lis, file, "NPOINT", p.NPOINT, MAX_POINT_NODES, "NODEN");
  check_count(lis, file, "NACCPT", p.NACCPT, MAX_USER_POINTS, "ACCUSR and ACCPT");
  check_count(lis, file, "NZERPT", p.NZERPT, MAX_USER_POINTS, "ZERUSR and ZEROPT");
}

// The older fixed form: one label line before every value (or block of lines).
class FixedForm {
 public:
  // The unit must already be open and stand at the first line, as the reader never positions it.
  // file is kept for the messages.
  FixedForm(int unit, int lis, std::string file) : unit_(unit), lis_(lis), file_(std::move(file)) {}

  // Status of the last read: 0, fio::IOSTAT_END or an error.
  [[nodiscard]] int status() const { return ios_; }
  // Reads one line and drops it, whatever it says: values are found by position and not by their
  // label.
  bool label() {
    std::string skip;
    return ok(fio::read_line(unit_, skip));
  }
  // Takes the line after the label whole, blanks inside it included, and pads or cuts it to 200
  // characters. v is untouched when either read fails.
  bool text(std::string& v) {
    std::string l;
    if (!label() || !ok(fio::read_line(unit_, l))) return false;
    v = services::fit(l, 200);
    return true;
  }
  template <class... T>
  bool values(T&... v) {
    fio::Reader r(unit_, "*");
    (r >> ... >> v);
    return ok(r.finish());
  }
  template <class T>
  bool labelled(T& v) {
    // If the label cannot be read, the value is not tried and status() still tells about the
    // label.
    return label() && values(v);
  }
  // The run stops: the file ends or holds no value where one is due.
  [[noreturn]] void unreadable(std::string_view expected) const {
    line(lis_, "ERROR: Unable to read rundata file " + file_ + ", line " + std::to_string(fio::line_number(unit_)) +
                   ": expected " + std::string(expected));
    STOP_PROGRAM(0);
  }
  const std::string& file() const { return file_; }

 private:
  // Each read passes through here, so that status() can later tell the end of the file from a bad
  // value.
  bool ok(int ios) {
    ios_ = ios;
    return ios == 0;
  }
  int unit_, lis_;
  std::string file_;
  int ios_ = 0;
};

// The order of the calls is the file format, so moving one would give its value to another item.
// Up to NODEN a value is mandatory, and a missing one stops the run.
void read_fixed_form(FixedForm& f, int lis, StruParameters& p) {
  if (!f.text(p.GRIPRE)) f.unreadable("GRIPRE");
  if (!f.text(p.FILPRE)) f.unreadable("FILPRE");
  if (!f.labelled(p.ISEANA)) f.unreadable("ISEANA");
  if (!f.labelled(p.DISTOL)) f.unreadable("DISTOL");
  if (!f.labelled(p.ANGTOL)) f.unreadable("ANGTOL");
  if (!f.labelled(p.IFLGRA)) f.unreadable("IFLGRA");
  int lform = 0;
  if (!f.labelled(lform)) f.unreadable("the LFORM option (1: formatted)");
  // Just 1 selects a formatted file; 0, 2 or another number means unformatted.
  p.LFORM = lform == 1;
  if (!f.labelled(p.ISTATN)) f.unreadable("ISTATN");
  if (!f.labelled(p.NTNK)) f.unreadable("NTNK");
  // The check must precede the loop, which writes TNKNUM and RHOTAN up to NTNK.
  check_count(lis, f.file(), "NTNK", p.NTNK, MAX_TANKS, "TNKNUM and RHOTAN");
  // With no tanks the file holds no label for them either, and the next label read belongs to
  // NPOINT.
  if (p.NTNK >= 1) {
    if (!f.label()) f.unreadable("the label of the tank lines");
    for (int i = 1; i <= p.NTNK; ++i)
      if (!f.values(p.TNKNUM(i), p.RHOTAN(i))) f.unreadable("TNKNUM and RHOTAN of tank " + std::to_string(i));
  }
  if (!f.labelled(p.NPOINT)) f.unreadable("NPOINT");
  check_count(lis, f.file(), "NPOINT", p.NPOINT, MAX_POINT_NODES, "NODEN");
  if (p.NPOINT > 0) {
    // The span covers the first NPOINT places of NODEN, so one read fills exactly that many nodes.
    std::span<int> nodes(p.NODEN.data(), static_cast<std::size_t>(p.NPOINT));
    if (!f.label() || !f.values(nodes)) f.unreadable("NODEN(1) to NODEN(" + std::to_string(p.NPOINT) + ")");
  }
  // from here the file may end: the points not read are none. A block of user points: its
  // count, a label line and a line a point (tank number, x, y, z); false when the file ended.
  struct Points {
    std::string_view count_name, arrays;
    int& n;
    FArray<int, 1>& tank;
    FArray<float, 2>& xyz;
  };
  // The end of the file returns false and leaves the decision to the caller, while an unreadable
  // value stops the run. A count of zero or less returns true without reading a label, so the next
  // block follows directly.
  auto read_points = [&](const Points& b) {
    if (!f.labelled(b.n)) {
      if (f.status() != fio::IOSTAT_END) f.unreadable(b.count_name);
      return false;
    }
    check_count(lis, f.file(), b.count_name, b.n, MAX_USER_POINTS, b.arrays);
    if (b.n <= 0) return true;
    bool read = f.label();
    // The loop ends at the first failed line. If NACCPT is 5 and the file ends after three points,
    // the result is false and the caller sets the count to 0, so the three are not used.
    for (int i = 1; read && i <= b.n; ++i) read = f.values(b.tank(i), b.xyz(1, i), b.xyz(2, i), b.xyz(3, i));
    if (!read && f.status() != fio::IOSTAT_END) f.unreadable(std::string(b.arrays) + " of point " + std::to_string(b.n));
    return read;
  };
  if (!read_points({"NACCPT", "ACCUSR and ACCPT", p.NACCPT, p.ACCUSR, p.ACCPT})) {
    // A file that ended in the first block cannot hold the second, so both counts are cleared;
    // below, the end in the second block leaves NACCPT as read.
    p.NACCPT = p.NZERPT = 0;
    return;
  }
  if (!read_points({"NZERPT", "ZERUSR and ZEROPT", p.NZERPT, p.ZERUSR, p.ZEROPT})) p.NZERPT = 0;
}

}  // namespace

// Order of precedence, lowest first: defaults, command-line keys, then the input file. Messages go
// to lis_unit, and the input unit is closed on a normal return.
void STRU_INPUT(int inp_unit, int lis_unit, std::string_view INPUT, StruParameters& p) {
  defaults_and_keys(p);
  std::string file = std::string(trimmed(INPUT)) + ".inp";
  fio::OpenSpec spec;
  spec.file = file;
  spec.status = "OLD";
  if (fio::OPEN(inp_unit, spec) != 0) {
    // find_first_not_of gives npos for a name of blanks alone; the minimum turns that into the end
    // of the string, as substr throws for a start beyond it. The second try uses the name without
    // leading blanks.
    std::string_view left = INPUT.substr(std::min(INPUT.find_first_not_of(' '), INPUT.size()));
    int ios = 0;
    services::OPEN_FILE(inp_unit, "", trimmed(left), ".inp", "OLD", "FORMATTED", ios);
    if (ios != 0) {
      // the runtime's text, "Cannot open file '<name>': <reason>", gives the reason
      const std::string& text = fio::last_iomsg();
      // rfind takes the last match, so the same characters within a file name do not cut the
      // reason short. "Cannot open file 'a.inp': No such file" leaves "No such file"; without a
      // match the whole text is shown.
      const std::size_t at = text.rfind("': ");
      // the message as it stands; the file, the key and the reason on the next line
      line(lis_unit, "ERROR: Unable to open rundata file");
      line(lis_unit, "       " + std::string(trimmed(left)) + ".inp (the key /INPUT=" + std::string(trimmed(left)) +
                         "): " + (at == std::string::npos ? text : text.substr(at + 3)));
      STOP_PROGRAM(0);
    }
    // Later messages must name the file that was really opened.
    file = std::string(trimmed(left)) + ".inp";
  }
  if (fio::read_namelist(inp_unit, stru_group(p)) == 0) {
    check_counts(lis_unit, file, p);
  } else {
    // A nonzero status of any kind leads to the fixed form, so an error inside the group is
    // reported in the terms of the fixed form. The values are reset and the file rewound because
    // the failed read may have changed both.
    defaults_and_keys(p);
    if (fio::REWIND(inp_unit) != 0) {
      line(lis_unit, "ERROR: Unable to read rundata file " + file + ": it cannot be rewound");
      STOP_PROGRAM(0);
    }
    FixedForm f(inp_unit, lis_unit, file);
    read_fixed_form(f, lis_unit, p);
  }
  (void)fio::CLOSE(inp_unit);
}

namespace {

// The 212-character name of <prefix><file>; a file that cannot be opened stops the run.
std::string open_dataset_input(std::string_view prefix, std::string_view file) {
  // Leaves the file open on SCALES_INPUT_UNIT. The two inputs share that unit, so the caller
  // closes the first before it opens the second. The prefix is trimmed so that its padding does
  // not end up inside the name.
  const std::string name = services::fit(std::string(trimmed(prefix)) + std::string(file), 212);
  fio::OpenSpec spec;
  spec.file = std::string(trimmed(name));
  spec.status = "OLD";
  if (fio::OPEN(SCALES_INPUT_UNIT, spec) != 0) {
    line(STRU_LISTING_UNIT, "ERROR: Unable to open inp-file for dataset no. " + spec.file);
    line(STRU_LISTING_UNIT, "       " + fio::last_iomsg() + ": the time-domain results of <GRIPRE>G1.KTF are read"
                            " with the solver's input <GRIPRE>solve.inp and the snapshot input <GRIPRE>snapshots.inp");
    STOP_PROGRAM(1);
  }
  return name;
}

// The group of the snapshot input; only SC_LEN and SC_MAS are kept.
struct SnapshotGroup {
  std::string FILE = std::string(200, ' ');
  std::string PREFIX = std::string(200, ' ');
  FArray<float, 1> TIME{Bounds(1, 5000001)};
  // A factor missing from the input stays 1 and leaves the pressures unscaled by it.
  float SC_LEN = 1.0f, SC_MAS = 1.0f;
  double TSTART = 0, TLAST = 0, DELT = 0;
  int NSTEP = 0;
};

}  // namespace

// Order matters: each file is opened, read and closed in turn on the one unit. The results land in
// snapshot_scales, and the ratio is formed last, after both factors have passed their check.
void READ_SNAPSHOT_SCALES(std::string_view prefix) {
  SnapshotScales& s = snapshot_scales;
  const int lis = STRU_LISTING_UNIT;
  line(lis, "Read panel pressure file name from _solve.inp");
  open_dataset_input(prefix, "solve.inp");
  input::StruInput in;
  input::GET_INPUT_STRU(SCALES_INPUT_UNIT, lis, in);
  (void)fio::CLOSE(SCALES_INPUT_UNIT);
  s.FILEPR = in.FILEPR;
  s.IRESTYP = in.IRESTYP;
  s.HS = in.HS;
  s.TZ = in.TZ;
  s.MAINHEADING = in.MAINHEADING;
  s.SEA_DEPTH = input::namelist_module.SEA_DEPTH;
  line(lis, "Panel pressure file name:", std::string(trimmed(s.FILEPR)));
  if (trimmed(s.FILEPR) == "0") line(lis, "Error: The file name containg panel pressure is not specified.");

  line(lis, "Read mass/length scaling factors from _snapshots.inp");
  open_dataset_input(prefix, "snapshots.inp");
  SnapshotGroup g;
  const fio::NmlGroup group{"SNAPSHOT_DATA",
                            {fio::nml_var("FILE", g.FILE, 200), fio::nml_var("PREFIX", g.PREFIX, 200),
                             fio::nml_var("TIME", g.TIME), fio::nml_var("SC_LEN", g.SC_LEN),
                             fio::nml_var("SC_MAS", g.SC_MAS), fio::nml_var("TSTART", g.TSTART),
                             fio::nml_var("TLAST", g.TLAST), fio::nml_var("DELT", g.DELT),
                             fio::nml_var("NSTEP", g.NSTEP)}};
  if (fio::read_namelist(SCALES_INPUT_UNIT, group) != 0) {
    line(lis, "Error: Error while reading snapshot namelist.");
    line(lis, "       Check the input of *_snapshot.inp.");
    STOP_PROGRAM(0);
  }
  (void)fio::CLOSE(SCALES_INPUT_UNIT);
  s.SC_LEN = g.SC_LEN;
  s.SC_MAS = g.SC_MAS;
  // the pressures are scaled by SC_MAS / SC_LEN
  for (const auto& [item, value] : {std::pair{"SC_LEN", s.SC_LEN}, std::pair{"SC_MAS", s.SC_MAS}})
    if (!(std::isfinite(value) && value > 0.0f)) {
      // Reached for zero, negative, NaN and infinite factors. A zero SC_LEN would divide by zero
      // in the ratio below, and a NaN would spread to the scaled pressures.
      fio::Writer w(lis, "*");
      w << "ERROR: " + std::string(item) + " =" << value
        << "in " + std::string(trimmed(prefix)) + "snapshots.inp: a scale must be a positive finite number";
      (void)w.finish();
      STOP_PROGRAM(0);
    }
  line(lis, "sc_len: ", s.SC_LEN);
  line(lis, "sc_mas: ", s.SC_MAS);
  // SC_MAS = 8 and SC_LEN = 2 give 4.
  s.mass_length_scale = s.SC_MAS / s.SC_LEN;
}

}  // namespace kelvo::stru
