/*
 * Prepares the solver's input: get_namelist fills the group, non-finite values are refused,
 * dependent values are set, and four groups of checks follow. The mass file is read before the
 * shear centres are derived and ILOUT is cleared, because it can replace the counts, cuts and
 * output switches these steps work on. Most checks only read the group, but
 * check_prescribed_motion also corrects the time window in it. The first rule broken prints its
 * message on the listing and ends the run, so later ones go unreported. Results go to the caller's
 * arguments, to inslv and, through the mass file, to mass_module.
 */
#include "input/solve_input.hpp"

#include "input/detail.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <initializer_list>
#include <string_view>

#include "input/get_namelist.hpp"
#include "input/inslv.hpp"
#include "input/mass_inp.hpp"
#include "input/program_inputs.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"

namespace kelvo::input {

using detail::free_line;

using detail::trim_right;
using detail::given;

namespace {
constexpr int kListing = 6;
constexpr float kMaxHeading = 720.0f;  // degrees

void line(std::string_view text) { (void)(fio::Writer(kListing, "(A)") << text).finish(); }
void blank() { line(""); }
// For messages of fixed text; checks that print an offending value write their lines themselves.
// The attribute holds only as long as STOP_PROGRAM does not return.
[[noreturn]] void fail(std::initializer_list<std::string_view> lines) {
  for (auto l : lines) line(l);
  STOP_PROGRAM(0);
}

// Tests whether the wave model, the analysis options and the wave files go together. The sign of
// the model number matters in some rules and not in others, so iw and its absolute value are both
// used.
void check_wave_options(const KelvoInp& in) {
  const int iw = in.IWAVE_MODEL;
  const bool stream = iw == 7 || iw == -7;
  const char* option = "       The current wave option is: iwave_model=";
  // A negative SEA_DEPTH means infinite depth. It is taken from namelist_module, not from the
  // group passed in.
  if (stream && namelist_module.SEA_DEPTH < 0.0f) {
    line("ERROR: Stream function not allowed in infinite water depth.");
    line("       Please modify the water depth for example through Extra Parameter.");
    line("       Airy wave or Stokes 5 wave is suggested for deep water.");
    free_line(kListing, option, iw);
    STOP_PROGRAM(0);
  }
  // Zero components pass here; only two or more are refused.
  if (stream && in.NOMEGA > 1) {
    line("ERROR: Only a single wave for this wave model (Stream Function) is allowed.");
    free_line(kListing, option, iw);
    STOP_PROGRAM(0);
  }
  if (stream && in.ILIN == 0) {
    line("ERROR: Only nonlinear option is allowed for this wave model (Stream Function).");
    free_line(kListing, option, iw);
    STOP_PROGRAM(0);
  }
  // Condition 6 needs model 7 or -7. Condition 5 is refused for the models -5 to 5, so it passes
  // with model 8 and stops with -5.
  if ((in.ILIN_SURF == 6 && !stream) || (in.ILIN_SURF == 5 && std::abs(iw) <= 5)) {
    line("ERROR: Only Stream Function is allowed for this free surface condition.");
    free_line(kListing, "       The current wave model is: iwave_model=", iw);
    free_line(kListing, "       The current fs condition is: ilin_surf=", in.ILIN_SURF);
    STOP_PROGRAM(0);
  }
  // INFWADD = 1 has three demands, tested one by one so that each gets its own message: ILIN 0,
  // exactly one wave component, and a model from -3 to 3.
  if (in.INFWADD == 1 && in.ILIN != 0) {
    blank();
    fail({"ERROR: nonlinear option cannot run", "       with drift force calculation!"});
  }
  if (in.INFWADD == 1 && in.NOMEGA != 1) {
    blank();
    fail({"ERROR: only single wave component is allowed", "       for drift force calculation!"});
  }
  if (in.INFWADD == 1 && std::abs(iw) > 3) {
    blank();
    fail({"ERROR: drift force computation only can be", "       applied with airy wave model!"});
  }
  // A memory-flow file is accepted with IFSBC 1 or 4 only.
  if (given(in.FILE_CSTMF) && in.IFSBC != 1 && in.IFSBC != 4) {
    blank();
    fail({"ERROR: Considering the constant memory flow", "       is only relevant when basis flow is",
          "       double body solution!"});
  }
  if (in.TZ < 0.0f || in.HS < 0.0f) fail({"ERROR: Seastate information such as Hs or Tp should be larger than zero."});
  // Both ends are allowed. A NaN would slip through comparisons like these, so they rely on the
  // finite check having run before.
  if (in.R_TUKEY_WINDOW < 0.0f || in.R_TUKEY_WINDOW > 1.0f) {
    blank();
    fail({"ERROR: Parameter of r_tukey_window needs to be within [0,1]"});
  }
  if (in.N_ZEROPADDING < 0) {
    blank();
    fail({"ERROR: NUmber od zero padding should not be less than zero"});
  }
  if (given(in.IVANTORSEA_FILE)) {
    const std::string_view name = trim_right(in.IVANTORSEA_FILE);
    // a name of fewer than three characters has no extension "SEA"
    if (name.size() < 3 || name.substr(name.size() - 3) != "SEA")
      fail({"ERROR: Vantor wave component file should have a file extension of SEA."});
  }
  const int a = std::abs(iw);
  // Models 8, 3, 7 and 9 skip the file test, the last three with either sign; -8 does not. For the
  // remaining models a given wave file is an error unless the exception below applies.
  if (iw != 8 && a != 3 && a != 7 && a != 9) {
    const struct {
      const std::string& file;
      const char* what;
    } files[] = {{in.IWAVE_FILE, "       if user specified wave components."},
                 {in.IWAVELEV_FILE, "       if user specified wave elevation."},
                 {in.IWAVELEVTAVI_FILE, "       if user specified wave elevation."},
                 {in.IVANTORSEA_FILE, "       if user specified Vantor wave component."}};
    // the linear components and the directional systems, the third- and fifth-order Stokes
    // waves and the extreme wave read their own wave file
    const bool own_wave_file = iw == 1 || iw == 2 || iw == 4 || a == 5 || iw == 6;
    for (const auto& f : files) {
      // The exception is recognised by address, which works because the table holds references to
      // the strings of the group. With copies in the table it would never match, and model 1 with
      // its own IWAVE_FILE would be stopped.
      if (!given(f.file) || (own_wave_file && &f.file == &in.IWAVE_FILE)) continue;
      line("ERROR: Only airy wave, iwave_model=3, is allowed ");
      line(f.what);
      free_line(kListing, option, iw);
      STOP_PROGRAM(0);
    }
  }
}

// Refuses two sources for the same quantity. Motions and auxiliary forces have three possible
// sources each, so three pairs cover every combination of them.
void check_file_pairs(const KelvoInp& in) {
  struct Pair {
    const std::string& a;
    const std::string& b;
    const char* l1;
    const char* l2;
  };
  const Pair pairs[] = {
      {in.IWAVE_FILE, in.IWAVELEV_FILE, "ERROR: User specified wave components can not be used ",
       "       at the same time with user specified wave elevation."},
      {in.IWAVE_FILE, in.IVANTORSEA_FILE, "ERROR: User specified wave components can not be used ",
       "       at the same time with user specified wave components from Vantor."},
      {in.IWAVE_FILE, in.IWAVELEVTAVI_FILE, "ERROR: User specified wave components can not be used ",
       "       at the same time with user specified wave elevation from Tavi."},
      {in.IVANTORSEA_FILE, in.IWAVELEV_FILE, "ERROR: User specified Vantor wave components can not be used ",
       "       at the same time with user specified wave elevation."},
      {in.IVANTORSEA_FILE, in.IWAVELEVTAVI_FILE, "ERROR: User specified Vantor wave components can not be used ",
       "       at the same time with user specified wave elevation from Tavi."},
      {in.FILEPMOT, in.FILEPMOT_TAVI, "ERROR: User specified Tavi motions can not be prescribed ",
       "       at the same time with other prescribed motions."},
      {in.FILEPMOT, in.FILEPMOT_VANTOR, "ERROR: User specified Vantor motions can not be prescribed ",
       "       at the same time with other prescribed motions."},
      {in.FILEPMOT_VANTOR, in.FILEPMOT_TAVI, "ERROR: User specified Tavi motions can not be prescribed ",
       "       at the same time with Vantor prescribed motions."},
      {in.FILE_FAUX, in.FILE_FAUX_TAVI, "ERROR: User specified Tavi auxiliary forces can not be prescribed ",
       "       at the same time with other prescribed auxiliary forces."},
      {in.FILE_FAUX, in.FILE_FAUX_VANTOR, "ERROR: User specified Vantor auxiliary forces can not be prescribed ",
       "       at the same time with other prescribed auxiliary forces."},
      {in.FILE_FAUX_VANTOR, in.FILE_FAUX_TAVI, "ERROR: User specified Tavi auxiliary forces can not be prescribed ",
       "       at the same time with Vantor prescribed auxiliary forces."},
  };
  // The table order decides which message appears when several pairs clash.
  for (const Pair& p : pairs)
    if (given(p.a) && given(p.b)) fail({p.l1, p.l2});
}

// Checks the window from TPRESCRIBE_START to TPRESCRIBE against the motion files and the run
// length. TP and TS refer to the items themselves, so the two resets below change the caller's
// input.
void check_prescribed_motion(KelvoInp& in) {
  float& TP = in.TPRESCRIBE;
  float& TS = in.TPRESCRIBE_START;
  const bool motion = given(in.FILEPMOT) || given(in.FILEPMOT_TAVI) || given(in.FILEPMOT_VANTOR);
  if (motion) {
    // A negative end counts as not given. A start of 5 with an end of -1 stops here, a start of 0
    // with the same end at the next test.
    if (TP < 0.0f && TS > 0.0f)
      fail({"ERROR: User has specified the starting time of prescribed motion but ",
            "       not the ending time. Please check the input parameter of", "       tprescribe_start and tprescribe."});
    if (TS == 0.0f && TP < 0.0f)
      fail({"ERROR: Neither the starting time nor the ending time of prescribed motion",
            "       time has been specified, although the prescribed motion file name",
            "       has been given. Please check the input parameter of", "       tprescribe_start and tprescribe."});
    if (TP > 0.0f && TS > 0.0f && TS > TP)
      fail({"ERROR: The specified starting time is larger than the ending time of",
            "       prescribed motion. Please check the input parameter of", "       tprescribe_start and tprescribe."});
    // A negative start is forgiven only when the end is positive: -1 and 20 become 0 and 20.
    if (TS < 0.0f && TP > 0.0f) {
      line("WARNING: The specified starting time of prescribed motiont is smaller ");
      line("         than 0 but the ending time of prescribed motion has been specified.");
      line("         Program will reset tprescribe_start as 0.0.");
      TS = 0.0f;
    }
    // The first step of the run is the one nearest to the start of the window: a start
    // before time 0 has no step to begin with.
    if (TS < 0.0f) {
      // Reached only when the end is zero or negative, since a positive end had the start reset
      // above: a start of -2 with an end of -1 stops here.
      line("ERROR: Error detected in GET_INPUT_SOLVE");
      free_line(kListing, "       TPRESCRIBE_START must not be negative with a prescribed-motion file; it is", TS);
      STOP_PROGRAM(0);
    }
    // A start equal to TMAX passes. This test has to precede the reset of the end below, which
    // could otherwise leave an end before the start.
    if (TS > in.TMAX)
      fail({"ERROR: The specified starting time of prescribed motion is longer than the ",
            "       simulation length. Please check the input parameter of", "       tprescribe_start."});
    if (TP > in.TMAX) {
      line("WARNING: The specified ending time of prescribed motion is longer than the ");
      line("         simulation length. Program will reset tprescribe the same as tmax.");
      // With a start of 10, an end of 500 and TMAX 100 the window becomes 10 to 100, still in
      // order because the start is known not to exceed TMAX.
      TP = in.TMAX;
    }
  }
  // The reverse case: a positive time without a motion file is refused, while zero or negative
  // times count as no window.
  if ((TP > 0.0f || TS > 0.0f) && !motion)
    fail({"ERROR: The name of prescribed motion files has not been given yet.",
          "       Please specify through parameter of filepmot or filepmot_Vantor or filepmot_Tavi."});
}

// Items without a default that the solver divides by, and the restart switch: refused here
// with the item named, rather than failing later in arithmetic.
void check_required(const KelvoInp& in) {
  struct Positive {
    const char* name;
    float value;
  };
  for (const Positive& p : {Positive{"GRAV", in.GRAV}, Positive{"DENSITY", in.DENSITY}, Positive{"TSTEP", in.TSTEP},
                            Positive{"ALENGTH", in.ALENGTH}}) {
    // Written as a negation so that a NaN would fail as well as zero and negative values.
    if (!(p.value > 0.0f)) {
      line("ERROR: Error detected in GET_INPUT_SOLVE");
      free_line(kListing, std::string("       ") + p.name + " must be given and positive; it is", p.value);
      STOP_PROGRAM(0);
    }
  }
  if (in.NOMEGA < 0) {
    line("ERROR: Error detected in GET_INPUT_SOLVE");
    free_line(kListing, "       NOMEGA, the number of wave components, must be 0 or more; it is", in.NOMEGA);
    STOP_PROGRAM(0);
  }
  // The limit keeps the index inside PERIOD when NOMEGA is larger than the array. BETA is read
  // with the same index, so it must be at least as long. With NOMEGA = 0 the loop does not run.
  const int ncomp = std::min(in.NOMEGA, static_cast<int>(in.PERIOD.size()));  // more: refused with the wave set-up
  for (int i = 1; i <= ncomp; ++i) {
    // a heading in degrees; beyond a few turns its cosine in single precision means nothing
    if (std::fabs(in.BETA(i)) > kMaxHeading) {
      line("ERROR: Error detected in GET_INPUT_SOLVE");
      free_line(kListing,
                "       BETA(" + std::to_string(i) +
                    "), a wave heading in degrees, must lie between -720 and 720; it is",
                in.BETA(i));
      STOP_PROGRAM(0);
    }
    // Only an exact zero is refused; a negative period passes this test.
    if (in.PERIOD(i) == 0.0f) {
      line("ERROR: Error detected in GET_INPUT_SOLVE");
      free_line(kListing, "       PERIOD must be given and non-zero for wave component", i);
      STOP_PROGRAM(0);
    }
  }
  // the output interval: results are written on the steps that are multiples of it
  if (in.NSTEP_OUTPUT < 1) {
    line("ERROR: Error detected in GET_INPUT_SOLVE");
    free_line(kListing, "       NSTEP_OUTPUT must be 1 or more; it is", in.NSTEP_OUTPUT);
    STOP_PROGRAM(0);
  }
  // An exact test of both values, so that a mistyped switch is not taken for a restart.
  if (in.ISTART != 0 && in.ISTART != 1) {
    line("ERROR: Error detected in GET_INPUT_SOLVE");
    free_line(kListing, "       ISTART must be 0 (new run) or 1 (restart); it is", in.ISTART);
    STOP_PROGRAM(0);
  }
  // the base-flow models are 0 or less (none) and 1 to 4; the arrays of a larger value's
  // per-mode path are never provided
  if (in.IFSBC > 4) {
    line("ERROR: Error detected in GET_INPUT_SOLVE");
    free_line(kListing, "       IFSBC must be 4 or less (0 or less: no base flow); it is", in.IFSBC);
    STOP_PROGRAM(0);
  }
}

}  // namespace

// gyration needs at least six entries, indexed from 1. The group is changed in place, so on return
// inp holds the values after the mass file and the resets, not just those of the namelist.
void GET_INPUT_SOLVE(int inp_unit, int log_unit, KelvoInp& inp, FArray<float, 1>& gyration,
                     FArray<float, 1>& extra) {
  get_namelist(inp_unit, log_unit, inp, extra);
  // Has to come before the values are copied or compared, since the checks below are plain
  // comparisons.
  refuse_non_finite_inputs(inp, "GET_INPUT_SOLVE");
  // the additional linear damping and restoring, kept for the input processing
  for (int j = 1; j <= 6; ++j)
    for (int i = 1; i <= 6; ++i) {
      inslv.LINEAR_DAMPING(i, j) = inp.ADD_DAMP(i, j);
      inslv.LINEAR_RESTORING(i, j) = inp.ADD_REST(i, j);
    }

  // Entries 5 and 6 stay zero: the group gives three radii and MOM_XZ only.
  gyration.fill(0.0f);
  gyration(1) = inp.RGYR_X;
  gyration(2) = inp.RGYR_Y;
  gyration(3) = inp.RGYR_Z;
  gyration(4) = inp.MOM_XZ;

  if (inp.LOUTGLO) {
    // MassInpArgs wants a plain array of six floats, so the values go out and come back through a
    // copy.
    float g[6] = {gyration(1), gyration(2), gyration(3), gyration(4), gyration(5), gyration(6)};
    int status = 0;
    // The references point into inp itself, so items present in the mass file replace those read
    // from KELVO_INP.
    MassInpArgs a{inp.NLOAD1,   inp.NLOAD2,   inp.NLOAD3, inp.ILOUT, inp.XLOAD1, inp.XLOAD2, inp.XLOAD3, inp.BOXLOAD1,
                  inp.BOXLOAD2, inp.BOXLOAD3, inp.MASS,   inp.XCG,   inp.YCG,    inp.ZCG,    g};
    READ_MASS_INP(a, inp.DENSITY, status, inp.FILE_MASS);
    // READ_MASS_INP clears the six values before it returns, so with LOUTGLO set gyration is zero
    // from here on.
    for (int i = 0; i < 6; ++i) gyration(i + 1) = g[i];
  }

  // Without SHEARCENTER each cut takes its own third coordinate: XLOAD1(3,2) = 4.5 gives
  // ZSHEAR1(2) = 4.5. The counts must be taken after the mass file, which may have changed them.
  if (!inp.SHEARCENTER) {
    const int counts[3] = {inp.NLOAD1, inp.NLOAD2, inp.NLOAD3};
    FArray<float, 1>* z[3] = {&inp.ZSHEAR1, &inp.ZSHEAR2, &inp.ZSHEAR3};
    const FArray<float, 2>* cuts[3] = {&inp.XLOAD1, &inp.XLOAD2, &inp.XLOAD3};
    for (int k = 0; k < 3; ++k)
      for (int i = 1; i <= counts[k]; ++i) (*z[k])(i) = (*cuts[k])(3, i);
  }
  // A FILLD of "0" switches off all entries of ILOUT. Done before the mass file is read, this
  // could be undone by an ILOUT given there.
  if (trim_right(inp.FILLD) == "0") inp.ILOUT.fill(0);

  check_wave_options(inp);
  check_file_pairs(inp);
  check_prescribed_motion(inp);
  check_required(inp);
  // Set whatever the group gave, so no value of this item survives the read.
  inp.USE_DLL = false;
}

}  // namespace kelvo::input
