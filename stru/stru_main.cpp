// The main routine of kelvo_stru and its registration.
#include "stru/stru_main.hpp"

#include <cmath>
#include <filesystem>
#include <string>
#include <type_traits>

#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "results/snapshot_layouts.hpp"
#include "services/args.hpp"
#include "services/files.hpp"
#include "services/load_names.hpp"
#include "services/messag.hpp"
#include "services/program.hpp"
#include "services/signals.hpp"
#include "services/startup.hpp"
#include "services/stores.hpp"
#include "services/text.hpp"
#include "stru/hydro_results.hpp"
#include "stru/load_case_file.hpp"
#include "stru/load_driver.hpp"
#include "stru/staged_files.hpp"
#include "stru/stru_input.hpp"
#include "stru/structural_model.hpp"
#include "stru/td_results.hpp"

namespace kelvo::stru {

// Holds what STRU_MAIN derives from the parameters, along with the error flag; the helpers below
// read it instead of taking arguments.
StruMainState stru_main_state;

namespace {

constexpr int kListing = STRU_LISTING_UNIT;
constexpr int kInput = 5;

// One list-directed record: each item preceded by a blank.
template <typename... T>
void listed(const T&... items) {
  fio::Writer w(kListing, "*");
  (w << ... << items);
  (void)w.finish();
}

void blank_line(int n) { (void)fio::write_line(kListing, std::string(static_cast<std::size_t>(n), ' ')); }

// Why the result file could not be read, from the status of the reading.
std::string result_failure(int status) {
  // Reads the counts that the failed reading left in hydro_results, so it must be called before
  // those results are reset.
  const HydroResults& h = hydro_results;
  const std::string file =
      services::FILE_NAME(services::trimmed(stru_parameters.GRIPRE), results::snapshot_layout::RESULT_NAME,
                          results::snapshot_layout::RESULT_EXTENSION);
  std::string cause;
  // The case without panels is tested first, since a multiple of zero panels would make no sense
  // in the second message. With 100 panels and 300 entries the second one applies, as 3 is not an
  // accepted multiple.
  if (status == HYDRO_PRESSURE_LAYOUT && h.NPANEL == 0)
    cause = "it holds no panels (no W1PANEL record): it comes from a run without panel pressures";
  else if (status == HYDRO_PRESSURE_LAYOUT)
    cause = "its " + std::to_string(h.entries) + " pressure records (W1PANPRE) per result set are not 1, 2 or 4 times its " +
            std::to_string(h.NPANEL) + " panels (W1PANEL)";
  else if (status == HYDRO_RECORD_NUMBER)
    cause = "a record names a number outside its table (the line above)";
  else
    cause = "the record layer's status " + std::to_string(status);
  return "ERROR: The result file " + file + " cannot be read: " + cause;
}

// The first value of the wave-load results that is not finite, as "<what> <index>", or empty.
// A NaN or Inf in the result file would reach every load it enters.
template <class T, int R>
std::string first_non_finite(const char* what, const FArray<T, R>& a) {
  // Walks the storage as one flat array, so the reported index counts from 1 in storage order and
  // not by row and column. An empty array gives an empty string.
  const T* v = a.data();
  for (std::size_t i = 0; i < a.size(); ++i) {
    bool finite = true;
    // The choice is made at compile time because a plain float has no real() or imag(). A complex
    // value counts as finite when both parts are.
    if constexpr (std::is_floating_point_v<T>) finite = std::isfinite(v[i]);
    else finite = std::isfinite(v[i].real()) && std::isfinite(v[i].imag());
    if (!finite) return std::string(what) + " (value " + std::to_string(i + 1) + " of " + std::to_string(a.size()) + ")";
  }
  return {};
}
std::string non_finite_result() {
  const HydroResults& h = hydro_results;
  const TdStore& t = td_store;
  // The whole list is built before the first entry is tested, and its order decides which array is
  // named when several are bad. Arrays that the current kind of results leaves empty add nothing.
  for (std::string w : {first_non_finite("panel areas", h.area), first_non_finite("panel centroids", h.centroid),
                        first_non_finite("panel normals", h.normal), first_non_finite("panel corners", h.corner),
                        first_non_finite("panel pressures", h.pressure), first_non_finite("point forces", h.point_force),
                        first_non_finite("motions", h.motion), first_non_finite("panel pressures", t.TD_PRESSURE),
                        first_non_finite("point forces", t.TD_POINT_FORCE), first_non_finite("gravity", t.TD_GRAVITY),
                        first_non_finite("velocities", t.TD_VELOCITY),
                        first_non_finite("accelerations", t.TD_ACCELERATION),
                        first_non_finite("element loads", t.TD_ELEM_LOAD), first_non_finite("node loads", t.TD_NODE_LOAD),
                        first_non_finite("section element loads", t.HS_ELEM_LOAD),
                        first_non_finite("section node loads", t.HS_NODE_LOAD)})
    if (!w.empty()) return w;
  return {};
}

// The model file of the top-level superelement, <FILPRE>T<ISEANA>.FEM.
std::string model_file() {
  std::string name;
  int ierr = 0;
  services::FILNUM('T', stru_parameters.ISEANA, name, ierr);
  return services::FILE_NAME(services::trimmed(stru_parameters.FILPRE), services::trimmed(name), stru_main_state.file_type);
}

// The error exit: the flag on the listing, the output files of the run removed, a failed run.
[[noreturn]] void error_exit(int flag, const std::string& cause = {}) {
  stru_main_state.error_flag = flag;
  (void)fio::write_line(kListing, "");
  (void)fio::write_line(kListing, " *** ERROR RETURN FROM TOVRE");
  {
    fio::Writer w(kListing, "(A,I10)");
    w << "     ERROR FLAG = " << flag;
    (void)w.finish();
  }
  if (!cause.empty()) listed(cause);
  discard_staged_files();
  STOP_PROGRAM(1);
}

// Ends the run with status 1, unlike time_warning, after which the run goes on.
[[noreturn]] void time_error(const std::vector<std::string>& lines) {
  blank_line(47);
  for (const std::string& l : lines) listed(l);
  blank_line(47);
  STOP_PROGRAM(1);
}

void time_warning(const std::string& which, const char* label, double value, const char* file_label, float instant) {
  blank_line(47);
  listed("*WARNING: WRONG INPUT FOR TIME DOMAIN STRUCTURE ANALYSIS.");
  listed(" PLEASE CHECK THE INPUT OF " + which + ".");
  {
    fio::Writer w(kListing, "(A,F10.3)");
    w << label << value;
    (void)w.finish();
  }
  // The record above is finished in its own block before this second writer opens on the same
  // unit.
  fio::Writer w(kListing, "(A,F10.3)");
  w << file_label << instant;
  (void)w.finish();
  blank_line(47);
}

}  // namespace

void PROGRAM_IDENT(std::string& id, std::string& title, std::string& version, std::string& update,
                   std::string& notes, std::string& release) {
  services::ProgramTexts t;
  services::PROGRAM_IDENT("kelvo_stru", t);
  // Gives the fixed-width fields the callers expect: longer text is cut, shorter text filled with
  // blanks. With len = 10, "1.2" becomes three characters and seven blanks.
  auto fill = [](std::string& field, const std::string& text, std::size_t len) {
    field = text.substr(0, std::min(text.size(), len));
    field.resize(len, ' ');
  };
  fill(id, t.id, 10);
  fill(title, t.title, 100);
  fill(version, t.version, 10);
  fill(update, " ", 10);
  fill(notes, " ", 100);
  fill(release, t.release, 11);
}

// Runs nothing itself: it registers the identification routine and puts STRU_MAIN under the name
// "AppMain".
void STRU_REGISTER() {
  services::GETVRS_REGISTER(PROGRAM_IDENT);
  int status = 0;
  services::RegisterNamedRoutine(STRU_MAIN, "AppMain", status, 7);
}

// Reads the parameters and stru_main_state, so it has to follow STRU_INPUT to show the values of
// this run and not the defaults.
void write_parameter_box() {
  const StruParameters& p = stru_parameters;
  blank_line(7);
  blank_line(7);
  listed(std::string(49, '*'));
  for (int i = 0; i < 3; ++i) blank_line(7);
  listed("                      *****************");
  listed("                      * PROGRAM TOVRE *");
  listed("                      *****************");
  listed("Prefix of KTF file containing the pressure loads:");
  listed(services::trimmed(p.GRIPRE));
  listed("Prefix of the QUOMA input interface files :");
  listed(p.FILPRE);
  listed("Top level super element number:");
  listed(p.ISEANA);
  listed("Tolerance in overlapping panel-areas:");
  listed(p.DISTOL);
  listed("Tolerance in panel-orientation:");
  listed(p.ANGTOL);
  listed("Waterline:");
  listed(stru_main_state.waterline);
  listed("Fluctuating gravity load:");
  listed(p.IFLGRA == 1 ? "Fluctuating gravity is included" : "Fluctuating gravity is NOT included");
  listed("FORMATTED/UNFORMATTED load interface file:");
  listed(p.LFORM ? "The load interface file is FORMATTED" : "The load interface file is UNFORMATTED");
  listed("Stationary loads:");
  listed("Stationary loads are not included");
  listed("Hydrostatic loads:");
  // An odd ISTATIC includes the hydrostatic load. Comparing with 0 rather than 1 covers negative
  // odd values, as -1 % 2 is -1 in C++.
  listed(p.ISTATIC % 2 != 0 ? "Include hydrostatic load (rou*g*z)" : "Hydrostatic loads (rou*g*z) are not included");
  blank_line(7);
  listed(std::string(49, '*'));
  blank_line(7);
  blank_line(7);
}

// Needs the time-domain results in td_store, so it comes after they are restored. Contradictions
// within the input stop the run, while a start or end time that differs from the results is just
// reported.
void check_time_parameters() {
  const StruParameters& p = stru_parameters;
  const TdStore& s = td_store;
  // Zero, the default of all four, passes; a negative value stops the run.
  if (p.TSTART < 0 || p.TLAST < 0 || p.DELT < 0 || p.NSTEP < 0) {
    time_error({"** ERROR: THE FIRST POINT (TSTART), THE LAST POINT(TLAST) IN TIME",
                "          AND THE NUMBER OF TIME STEPS (NSTEP) ", "          HAVE TO BE LARGER THAN ZERO."});
  }
  // Without a step count no time window was asked for, and there is nothing to compare.
  if (p.NSTEP <= 0) return;
  // NSTEP counts intervals and NSETS instants, so 100 steps need 101 sets. Passing this test also
  // means at least two sets, which makes TD_TIME(1) and TD_TIME(NSETS) valid below.
  if (p.NSTEP + 1 != s.NSETS) {
    time_error({"** ERROR: WRONG INPUT FOR TIME DOMAIN STRUCTURE ANALYSIS.",
                "          PLEASE CHECK THE INPUT VALUE OF NSTEP."});
  }
  // The end of the window may be off by a tenth of a step. TSTART = 10, DELT = 0.5 and NSTEP = 100
  // end at 60: a TLAST of 60.04 passes, 60.1 stops the run. With DELT = 0 TLAST must equal TSTART
  // exactly.
  if (std::abs(p.NSTEP * p.DELT + p.TSTART - p.TLAST) > static_cast<double>(0.1F) * p.DELT) {
    blank_line(47);
    listed("** ERROR: WRONG INPUT FOR TIME DOMAIN STRUCTURE ANALYSIS.");
    listed("          PLEASE CHECK THE INPUT VALUE OF NSTEP,");
    listed("          TSTART,TLAST AND DELT.");
    listed("          TSTART = ,", p.TSTART, "TLAST= ,", p.TLAST);
    listed("          AND DELT = .", p.DELT);
    blank_line(47);
    STOP_PROGRAM(1);
  }
  // The tolerance is absolute, in the time unit of the results, and allows for instants stored in
  // single precision.
  if (std::abs(p.TSTART - s.TD_TIME(1)) > static_cast<double>(0.001F)) {
    time_warning("TSTART", "  TSTART = ", p.TSTART, "  FIRST TIME VALUE from SNAPG1.KTF  = ", s.TD_TIME(1));
  }
  if (std::abs(p.TLAST - s.TD_TIME(s.NSETS)) > static_cast<double>(0.001F)) {
    time_warning("TLAST", "  TLAST = ", p.TLAST, "  LAST TIME VALUE from SNAPG1.KTF  = ", s.TD_TIME(s.NSETS));
  }
}

// Runs the program in a fixed order: start-up, parameters, wave-load results, structural model,
// load files through TOVRE, load-case description, and last the renaming of the outputs. Each step
// relies on state left by those before it. A failure stops the run with status 1, except in the
// start-up and input reading, where the stops carry status 0.
void STRU_MAIN() {
  StruMainState& m = stru_main_state;
  StruParameters& p = stru_parameters;
  p.FILPRE.assign(200, ' ');
  p.GRIPRE.assign(200, ' ');
  m.error_flag = 0;
  m.file_type = ".FEM";

  services::ProgramTexts texts;
  PROGRAM_IDENT(texts.id, texts.title, texts.version, texts.update, texts.notes, texts.release);
  int in_unit = kInput, lis_unit = kListing;
  services::STD_UNITS(1, in_unit, lis_unit);
  std::string value;
  int status = 0;
  services::GetArgValue("INPUT", value, status, 200);
  // A missing or blank INPUT key selects stru.inp, and the listing is then named stru.LIS.
  m.INPUT = services::trimmed(value).empty() ? "stru" : services::trimmed(value);
  services::put_key("OUTNAME", m.INPUT + ".LIS");
  int start = 0;
  services::PROGRAM_START(texts, "SHORT", start);
  // The lowest bit of start decides: an odd value goes on, an even one such as 0 or 2 ends the run
  // normally.
  if ((start & 1) == 0) {
    services::PROGRAM_STOP(texts.id);
    STOP_PROGRAM(0);
  }

  // The output files are written under working names and take their names at the end of a
  // complete run; a failed or interrupted run removes them.
  services::install_interrupt_handler(kListing);
  // Its destructor runs on a normal return and when an exception leaves through this scope. After
  // a successful commit the list is empty, so discard removes nothing; otherwise it deletes the
  // working files while the interrupt handler is still installed.
  struct Outputs {
    ~Outputs() {
      discard_staged_files();
      services::remove_interrupt_handler();
    }
  } outputs;
  // Names left from an earlier run in the same process must not be renamed or removed by this one.
  staged_files = {};

  STRU_INPUT(kInput, kListing, m.INPUT, p);
  // Just the value 1 switches the gravity on; the parameter box applies the same test.
  m.fluctuating_gravity = p.IFLGRA == 1;
  // NTNK is 1 by default, so tanks are on unless the input sets it to zero or less.
  m.tanks = p.NTNK > 0;
  write_parameter_box();
  int nstars = 5, mstaru = 5;
  services::MESSAG(kListing, nstars, mstaru);
  services::MSGDSU(2);

  STRU_DB_SETUP(status);
  if (status != 0) error_exit(FLAG_DATABASE);
  float froude = 0.0F;
  // Also fills froude, which the driver options and the forward speed need further down.
  RESTORE_HYDRO_RESULTS(services::trimmed(p.GRIPRE), p.ISTATIC, 1, froude, status);  // the result file
  if (status != 0) error_exit(FLAG_RESULTS, result_failure(status));
  // Done before the model is opened and before any load is computed, so that a bad value is traced
  // to its array in the result file and not to a load derived from it.
  if (const std::string bad = non_finite_result(); !bad.empty())
    error_exit(FLAG_RESULTS, "ERROR: The result file " +
                                 services::FILE_NAME(services::trimmed(p.GRIPRE), results::snapshot_layout::RESULT_NAME,
                                                     results::snapshot_layout::RESULT_EXTENSION) +
                                 " holds a value that is not finite (NaN or Inf) among its " + bad);
  // Waits until here because the set count and the instants come from the result file just read.
  if (hydro_results.time_domain) check_time_parameters();
  GM1472(p.FILPRE, p.ISEANA, 1, status);
  if (status != 0) {
    std::error_code ec;
    const std::string model = model_file();
    // The reason is added when exists finds no file. The ec overload keeps a failed file query
    // from throwing, so the error exit is still reached.
    error_exit(FLAG_MODEL, "ERROR: The structural model " + model + " (FILPRE and ISEANA) cannot be opened" +
                               (std::filesystem::exists(model, ec) ? std::string() : ": No such file"));
  }

  // Gathers the run's settings for TOVRE from the parameters, the derived flags and the program
  // texts. A new item of StruParameters that the driver needs has to be copied here as well.
  DriverOptions o;
  o.FILPRE = services::trimmed(p.FILPRE);
  o.file_type = m.file_type;
  o.LFORM = p.LFORM;
  o.fluctuating_gravity = m.fluctuating_gravity;
  o.tanks = m.tanks;
  o.waterline = m.waterline;
  o.pressure.wl_pres = p.WL_PRES;
  o.pressure.wl_pres_xmin = p.WL_PRES_XMIN;
  o.pressure.wl_pres_xmax = p.WL_PRES_XMAX;
  o.pressure.waveam = p.WAVEAM(1);
  o.pressure.non_complex = p.NON_COMPLEX != 0;
  o.pressure.lin_snap = p.LIN_SNAP;
  o.pressure.distol = p.DISTOL;
  o.pressure.angtol = p.ANGTOL;
  o.MOR_TOPSEL = p.MOR_TOPSEL;
  o.froude = froude;
  o.program = services::trimmed(texts.id);
  o.version = services::trimmed(texts.version);
  o.release = services::trimmed(texts.release);
  DriverResult result;
  TOVRE(o, result);
  if (result.status != 0) error_exit(FLAG_DRIVER);

  // The same speed that encounter_omega uses: froude = 0.1, g = 9.81 and L = 100 give 3.13.
  m.forward_speed = std::sqrt(hydro_results.g * hydro_results.L) * froude;
  const HydroResults& h = hydro_results;
  LoadCaseFileInput lc;
  lc.ISEANA = p.ISEANA;
  // Taking the address of element 1 needs a non-empty array, so the spans stay empty without
  // headings or wavelengths and in the time domain. They view the storage of hydro_results, which
  // must stay unchanged until the description is written.
  if (!h.time_domain && h.nheading > 0 && h.nfreq > 0) {
    lc.headings = std::span<const float>(&h.heading(1), static_cast<std::size_t>(std::max(h.nheading, 0)));
    lc.wave_lengths = std::span<const float>(&h.wave_length(1), static_cast<std::size_t>(std::max(h.nfreq, 0)));
  }
  lc.U = m.forward_speed;
  lc.g = h.g;
  lc.depth = h.depth;
  lc.time_domain = h.time_domain;
  lc.FILPRE = o.FILPRE;
  int lc_status = 0;
  WRITE_LOAD_CASE_FILE(lc, lc_status);
  if (lc_status != 0) {
    // a load-case description cut short would pass for a whole one
    std::string name;
    int ierr = 0;
    services::FILNUM('S', p.ISEANA, name, ierr);
    listed("ERROR: The load-case description " + services::FILE_NAME(o.FILPRE, services::trimmed(name), ".FEM") +
           " cannot be written: " + fio::last_iomsg());
    // The load files are complete by now, but they are removed too, so that no set of outputs
    // lacks its description.
    discard_staged_files();
    STOP_PROGRAM(1);
  }

  for (const std::string& l : {std::string("1"), std::string("     GENERATION OF LOADS INTERFACE FILES"),
                                "    " + std::string(39, '-'), std::string(), std::string()})
    (void)fio::write_line(kListing, l);
  {
    fio::Writer w(kListing, "(4X,A,A,I10)");
    w << "TOP LEVEL SUPERELEMENT FOR SHELL STRUCTURAL" << " MODEL =" << p.ISEANA;
    (void)w.finish();
  }
  (void)fio::write_line(kListing, "");
  // The run still succeeds. With 40 loaded elements, 3 unmatched give "3 of the 40" and 40
  // unmatched give "None of the 40".
  if (result.unmatched > 0) {
    // a load file without the pressures of some elements is complete but may not be meant: the
    // listing's last lines and stderr say so
    const std::string warning =
        result.unmatched == result.loaded
            ? "WARNING: None of the " + std::to_string(result.loaded) +
                  " elements with pressure loads matched a panel of the wave-load model (DISTOL, ANGTOL):"
                  " the load files hold no pressure loads"
            : "WARNING: " + std::to_string(result.unmatched) + " of the " + std::to_string(result.loaded) +
                  " elements with pressure loads matched no panel of the wave-load model (DISTOL, ANGTOL):"
                  " no pressure is transferred to them";
    listed(warning);
    (void)fio::write_line(0, warning);
  }
  std::string message;
  // Comes last, when the load files and the description have been written. No discard is needed on
  // failure, because commit_staged_files has already removed what was left under working names.
  if (commit_staged_files(message) != 0) {
    listed(message);
    STOP_PROGRAM(1);
  }
  // Listed after the renaming, so this line means that the outputs carry their final names.
  listed("FINISHED: SUCCESS");
  STRU_RELEASE();
}

// Assigning fresh objects drops the contents of the large result arrays and leaves a later run in
// the same process a clean start. Spans or references into the old arrays must not be used
// afterwards.
void STRU_RELEASE() {
  hydro_results = {};
  td_store = {};
}

}  // namespace kelvo::stru
