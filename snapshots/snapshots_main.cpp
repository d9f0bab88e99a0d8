// The main routine of kelvo_snapshots: program start, the command-line keys, the run's
// parameters from SNAPSHOT_DATA, an older plain list or the prompts, the time grid, the driver
// and its final line.
#include <cmath>
#include <limits>
#include <string>
#include <tuple>

#include "platform/file_helpers.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "services/args.hpp"
#include "services/auxlib.hpp"
#include "services/files.hpp"
#include "services/program.hpp"
#include "services/signals.hpp"
#include "services/stores.hpp"
#include "services/text.hpp"
#include "snapshots/snapshots.hpp"

namespace kelvo::snapshots {

namespace {

// Collects the parameters of one run in a SnapshotInput, passes them to PICK_SNAPSHOTS and turns
// the returned status into the closing lines of the listing. Batch mode tries the namelist first
// and falls back to the plain list on the same unit; every other mode prompts on standard input. A
// regular grid, when NSTEP asks for one, replaces the listed instants. Whatever the source, both
// scales pass one common check before the driver runs. Input errors found here stop the run with
// status 0, a driver failure stops it with status 1, and success returns to the caller.
constexpr int kStandardInput = 5;

// The fold chains all arguments into one Writer, so they share a single list-directed record. The
// result of finish is dropped: a listing that cannot be written does not stop the run.
template <class... A>
void line(const A&... a) {
  fio::Writer w(LISTING_UNIT, "*");
  (w << ... << a);
  (void)w.finish();
}

const std::string kBlank47(47, ' ');

[[noreturn]] void stop_after(std::initializer_list<std::string_view> lines) {
  for (std::string_view l : lines) line(l);
  STOP_PROGRAM(0);
}

// Ties each item name to a field of in, so what the field holds before the read is the default for
// an item the namelist leaves out. The count n is no item; it is worked out after the read.
fio::NmlGroup snapshot_group(SnapshotInput& in) {
  return {"SNAPSHOT_DATA",
          {fio::nml_var("FILE", in.FILE, 200), fio::nml_var("PREFIX", in.PREFIX, 200), fio::nml_var("TIME", in.TIME),
           fio::nml_var("SC_LEN", in.SC_LEN), fio::nml_var("SC_MAS", in.SC_MAS), fio::nml_var("TSTART", in.TSTART),
           fio::nml_var("TLAST", in.TLAST), fio::nml_var("DELT", in.DELT), fio::nml_var("NSTEP", in.NSTEP)}};
}

// The older plain list: the solver's input-file name, then one instant a line, ended by a
// negative value, the end of the file or 10000 values.
void read_plain_list(SnapshotInput& in, float key_len, float key_mas) {
  // The failed namelist read may already have filled some items, so all of them but PREFIX are set
  // again here. NSTEP = 0 also means that a plain list never leads to a grid.
  in.TSTART = in.TLAST = in.DELT = 0;
  in.NSTEP = 0;
  in.SC_LEN = key_len;
  in.SC_MAS = key_mas;
  in.TIME.fill(0.0f);
  in.n = 0;
  std::string text;
  // The namelist attempt has moved the unit forward, so the list has to be read again from its
  // first line. If that fails, the file name stays blank.
  if (fio::REWIND(INPUT_UNIT) != 0 || fio::read_line(INPUT_UNIT, text) != 0) text.clear();
  in.FILE = services::fit(text, 200);
  while (in.n < LIST_LIMIT) {
    float t = 0.0f;
    fio::Reader r(INPUT_UNIT, "*");
    r >> t;
    const int ios = r.finish();
    // The end of the file is a regular end of the list and must be tested before the general
    // check, which would treat it as an error.
    if (ios == fio::IOSTAT_END) break;
    if (ios != 0)
      // the driver is not called: the run ends here, as a failed run
      stop_after({"Error: Error while reading snapshot namelist.", "       Check the input of *_snapshot.inp."});
    if (t < 0.0f) break;
    in.TIME(++in.n) = t;
  }
}

// The regular grid TSTART + (i - 1) DELT, i = 1 .. NSTEP + 1, after its checks.
void make_grid(SnapshotInput& in) {
  // The grid must end at TLAST within about a tenth of a step. With TSTART = 0, TLAST = 10 and
  // DELT = 0.5, NSTEP = 20 leaves a difference of 0 and passes; NSTEP = 19 leaves 0.5, more than
  // 0.05, and is refused.
  if (std::fabs(in.TSTART - in.TLAST + in.NSTEP * in.DELT) > static_cast<double>(0.1f) * in.DELT) {
    line(kBlank47);
    line("** ERROR: WRONG INPUT FOR TIME DOMAIN STRUCTURE ANALYSIS.");
    line("          PLEASE CHECK THE INPUT VALUE OF NSTEP,");
    line("          TSTART,TLAST AND DELT.");
    line("          TSTART = ,", in.TSTART, "TLAST= ,", in.TLAST);
    line("          AND DELT = .", in.DELT);
    line(kBlank47);
    STOP_PROGRAM(0);
  }
  // This has to come before the fill below, which writes NSTEP + 1 places of TIME.
  if (in.NSTEP > MAX_GRID_STEPS) {
    // TIME holds 5000001 instants
    line("ERROR: Error detected in SNAPSHOTS_MAIN");
    line("       NSTEP =", in.NSTEP, "is larger than", MAX_GRID_STEPS, ", the most intervals of the time grid");
    STOP_PROGRAM(0);
  }
  // Still the number of listed instants; n takes the grid's count only at the end.
  line("** INFO: The input snapshots number is: ", in.n);
  line("          The real snapshots number is overwritten by NSTEP+1 ", in.NSTEP + 1);
  line("          The real snapshots time steps are decided by TSTART/TLAST/DELT/NSTEP");
  in.TIME.fill(0.0f);
  // Each instant is computed from its index in double precision and rounded once, so rounding does
  // not build up along the grid. TSTART = 10, DELT = 0.5 and NSTEP = 4 give the five instants 10,
  // 10.5, 11, 11.5 and 12.
  for (int i = 1; i <= in.NSTEP + 1; ++i) in.TIME(i) = static_cast<float>(in.TSTART + (i - 1) * in.DELT);
  in.n = in.NSTEP + 1;
}

}  // namespace

std::string_view status_message(int status) {
  struct Row {
    int status;
    std::string_view text;
  };
  static constexpr Row rows[] = {
      {-10, "ERROR: Could not find or read inp-file"},
      {ST_NO_LOG, "ERROR: Could not open log_nml file"},
      {-20, "ERROR: Could not find or read tvg-file"},
      {-30, "ERROR: Could not find or read par-file"},
      {ST_NO_MEMORY, "ERROR: Error in memory allocation"},
      {ST_NO_GEOMETRY, "ERROR: Error opening geometry file"},
      {ST_WRITE, "ERROR: Error writing to load output file"},
      {ST_NO_MOTION, "ERROR: Unable to open motion file"},
      {ST_NO_VELOCITY, "ERROR: Unable to open velocity file"},
      {ST_NO_ACCELERATION, "ERROR: Unable to open acceleration file"},
      {ST_NO_PRESSURE, "ERROR: Unable to open file with pressure data"},
      {ST_PANEL_COUNT, "ERROR: Inconsistent number of panels between pressure file and geometry file"},
      {ST_NO_POINT_FORCE, "ERROR: Unable to open file with point force data"},
      {ST_NO_AUX, "ERROR: Unable to open file with auxiliary force data"},
      {ST_READ_MOTION, "ERROR: Unable to read data from motion file"},
      {ST_READ_VELOCITY, "ERROR: Unable to read data from velocity file"},
      {ST_READ_ACCELERATION, "ERROR: Unable to read data from acceleration file"},
      {ST_READ_PRESSURE, "ERROR: Unable to read data from file with pressures"},
      {ST_READ_POINT_FORCE, "ERROR: Unable to read data from file with point forces"},
      {ST_READ_AUX, "ERROR: Unable to read data from file with auxiliary forces"},
      {ST_MISALIGNED, "ERROR: Misaligned time records"},
      {ST_EARLY_INSTANT, "ERROR: First snapshot is before start of time series"},
      {ST_NO_INSTANT, "ERROR: No snapshot instant is given: no result file is written"},
      {ST_END_MOTION, "ERROR: Snapshot is after end of time series for motions"},
      {ST_END_PRESSURE, "ERROR: Snapshot is after end of time series for pressures"},
      {ST_END_POINT_FORCE, "ERROR: Snapshot is after end of time series for forces"},
      {ST_NOT_FINITE, "ERROR: A value of a snapshot is not a finite number"},
      {ST_IEND, "ERROR: Error writing IEND card"},
      {ST_CLOSE, "ERROR: Error when closing load output file (clos73)"},
  };
  // A status without a row falls through to the empty view, and the caller then prints the number:
  // ST_END_AUX appears as status -4005.
  for (const Row& r : rows)
    if (r.status == status) return r.text;
  return {};
}

void read_batch_input(std::string_view input, SnapshotInput& in) {
  std::string base;
  STRIP_EXTENSION(input, base);
  CHECK_INPUT_FILE(base + ".inp", LISTING_UNIT);
  int ios = 0;
  services::OPEN_FILE(INPUT_UNIT, "", input, "", "OLD", "FORMATTED", ios);
  // The name is tried as given first; .inp is added only when that open fails.
  if (ios != 0) services::OPEN_FILE(INPUT_UNIT, "", input, ".inp", "OLD", "FORMATTED", ios);
  if (ios != 0) {
    line("ERROR: Error detected in SNAPSHOTS_MAIN");
    line("       The input file " + std::string(services::trimmed(input)) + " cannot be opened");
    STOP_PROGRAM(0);
  }
  // The count below stops at the first zero, so the places the namelist does not fill must be zero
  // beforehand.
  in.TIME.fill(0.0f);
  in.TSTART = in.TLAST = in.DELT = 0;
  in.NSTEP = 0;
  float key_len = 0, key_mas = 0;
  // A key whose text is not a number gives no scale: it stands as NaN, which the namelist may
  // replace; a scale that is still the key's is refused below (it would silently be 1).
  auto key_scale = [](const char* key, float& value, bool& unreadable) {
    int status = 0;
    services::GetArgRealValue(key, value, status);
    unreadable = status == -1;
    if (unreadable) value = std::numeric_limits<float>::quiet_NaN();
    else if (status != 0) value = 1.0f;
    return status == 0;
  };
  bool len_unreadable = false, mas_unreadable = false;
  const bool len_key = key_scale("LENGTH_SCALE", key_len, len_unreadable);
  const bool mas_key = key_scale("MASS_SCALE", key_mas, mas_unreadable);
  in.SC_LEN = key_len;
  in.SC_MAS = key_mas;
  // Must run after the input has been read: it looks at the scales as they stand then, and a NaN
  // left over shows that nothing replaced the unreadable key.
  auto refuse_unreadable_keys = [&] {
    for (const auto& [key, unreadable, value] :
         {std::tuple{"LENGTH_SCALE", len_unreadable, in.SC_LEN}, std::tuple{"MASS_SCALE", mas_unreadable, in.SC_MAS}})
      if (unreadable && std::isnan(value)) {
        line("ERROR: The key /" + std::string(key) + " is not a number: a scale must be a positive finite number");
        STOP_PROGRAM(0);
      }
  };

  // Asked while the unit is still open; the name goes into the origin texts of the scales.
  const std::string file = fio::INQUIRE_UNIT(INPUT_UNIT).name;
  if (fio::read_namelist(INPUT_UNIT, snapshot_group(in)) != 0) {
    read_plain_list(in, key_len, key_mas);
    refuse_unreadable_keys();
    in.SC_LEN_origin = "the key /LENGTH_SCALE";
    in.SC_MAS_origin = "the key /MASS_SCALE";
  } else {
    refuse_unreadable_keys();
    in.SC_LEN_origin = "item SC_LEN of " + file + (len_key ? " or the key /LENGTH_SCALE" : "");
    in.SC_MAS_origin = "item SC_MAS of " + file + (mas_key ? " or the key /MASS_SCALE" : "");
    if (in.TSTART < 0 || in.TLAST < 0 || in.DELT < 0 || in.NSTEP < 0) {
      line(kBlank47);
      line("** ERROR: THE FIRST POINT (TSTART), THE LAST ", "POINT(TLAST) IN TIME");
      line("          AND THE NUMBER OF TIME STEPS (NSTEP) ");
      line("          HAVE TO BE LARGER THAN ZERO.");
      line(kBlank47);
      STOP_PROGRAM(0);
    }
    // The bound is tested first, so TIME is not read past its last place. TIME = 1.5, 3.0 gives n
    // = 2.
    in.n = 0;
    while (in.n < MAX_INSTANTS && in.TIME(in.n + 1) != 0.0f) ++in.n;
    // With NSTEP = 0 the listed instants stay in force.
    if (in.NSTEP > 0) make_grid(in);
  }
  (void)fio::CLOSE(INPUT_UNIT);
}

void read_interactive_input(SnapshotInput& in) {
  auto ask = [](std::string_view question) { line(question); };
  auto answer_failed = [] {
    line("ERROR: Error detected in SNAPSHOTS_MAIN");
    line("       No answer could be read from the standard input");
    STOP_PROGRAM(0);
  };
  ask("Give file name of input-file (including extension):");
  std::string text;
  if (fio::read_line(kStandardInput, text) != 0) answer_failed();
  in.FILE = services::fit(text, 200);
  in.n = 0;
  while (in.n < LIST_LIMIT) {
    ask("Next snapshot (give negative value to complete input):");
    float t = 0.0f;
    fio::Reader r(kStandardInput, "*");
    r >> t;
    // Unlike in the plain list, the end of the input is a failure here; only a negative value
    // completes the list.
    if (r.finish() != 0) answer_failed();
    if (t < 0.0f) break;
    in.TIME(++in.n) = t;
  }
  in.SC_LEN_origin = "the answer to \"Length scaling\"";
  in.SC_MAS_origin = "the answer to \"Mass scaling\"";
  // The pointers let each answer go straight into its field of in; the range of the values is
  // checked later in SNAPSHOTS_MAIN.
  for (auto [question, value] : {std::pair{"Length scaling (panel unit/FEM unit)", &in.SC_LEN},
                                 std::pair{"Mass scaling (panel unit/FEM unit)", &in.SC_MAS}}) {
    ask(question);
    fio::Reader r(kStandardInput, "*");
    r >> *value;
    if (r.finish() != 0) answer_failed();
  }
}

void SNAPSHOTS_MAIN() {
  services::start_program("kelvo_snapshots");
  int in_unit = kStandardInput, lis = LISTING_UNIT;
  services::STD_UNITS(1, in_unit, lis);
  std::string mode, input;
  int st = 0;
  services::GetArgValue("MODE", mode, st, 5);
  if (services::trimmed(mode).empty()) mode = "BATCH";
  // Upper-casing lets /MODE be given in any case before it is compared with BATCH.
  services::UPCASE(mode);
  services::GetArgValue("INPUT", input, st, 200);
  if (services::trimmed(input).empty()) input = "snaps";

  SnapshotInput in;
  // Set before the input is read, because only the namelist can replace it; the plain list and the
  // prompts keep snap.
  in.PREFIX = services::fit("snap", 200);
  if (services::trimmed(mode) == "BATCH")
    read_batch_input(services::trimmed(input), in);
  else
    read_interactive_input(in);

  // Lengths, masses and every derived unit are multiplied by the scales: each must be a
  // positive finite number.
  for (const auto& [item, value, origin] : {std::tuple{"SC_LEN", in.SC_LEN, &in.SC_LEN_origin},
                                            std::tuple{"SC_MAS", in.SC_MAS, &in.SC_MAS_origin}})
    if (!(std::isfinite(value) && value > 0.0f)) {
      // The negated condition also catches NaN. SC_LEN comes first, so when both scales are bad
      // only SC_LEN is reported.
      fio::Writer w(LISTING_UNIT, "*");
      w << "ERROR: " + std::string(item) + " =" << value << "(" + *origin + "): a scale must be a positive finite number";
      (void)w.finish();
      STOP_PROGRAM(0);
    }

  // SIGTERM and SIGINT end the run with the listing's last line, the unfinished outputs gone.
  services::install_interrupt_handler(LISTING_UNIT);
  // The destructor removes the handler when the routine returns, so a caller that carries on, such
  // as a test, is not left with it.
  struct InterruptScope {
    ~InterruptScope() { services::remove_interrupt_handler(); }
  } interrupt_scope;

  // file, prefix and time refer to storage inside in, which therefore has to outlive the driver
  // call. The driver changes in through them: it blanks the extension of the file name and may
  // sort the instants.
  PickArgs a;
  a.file = &in.FILE;
  a.prefix = services::trimmed(in.PREFIX);
  a.time = &in.TIME;
  a.n = in.n;
  a.SC_LEN = in.SC_LEN;
  a.SC_MAS = in.SC_MAS;
  a.NSTEP = in.NSTEP;
  int status = 0;
  PICK_SNAPSHOTS(a, status);
  if (status == 0) {
    line("Succesful completion");
    line("FINISHED: SUCCESS");
    return;
  }
  const std::string_view message = status_message(status);
  if (!message.empty())
    line(message);
  else
    line("ERROR: The snapshots could not be taken: status " + std::to_string(status));
  // the file and the cause
  if (!snapshot_module.failure_detail.empty()) line(snapshot_module.failure_detail);
  STOP_PROGRAM(1);
}

}  // namespace kelvo::snapshots
