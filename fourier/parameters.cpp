/*
 * Collects the settings of a run in fourier_parameters from defaults, argument keys and, when RUNS
 * is given, a parameter file, each replacing values of the one before. With RUNS, the input names
 * the parameter file and RUNS the run data; without it, the input names the run data itself.
 * get_fourier_args checks the values, echoes the main ones on the listing and returns with the run
 * data file open on input_unit for the caller to read. Input it cannot use ends in a message and
 * STOP_PROGRAM.
 */
#include "fourier/parameters.hpp"

#include <algorithm>
#include <cctype>
#include <string>

#include "fourier/listing_lines.hpp"
#include "platform/file_helpers.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "services/args.hpp"
#include "services/auxlib.hpp"
#include "services/files.hpp"

namespace kelvo::fourier {

FourierParameters fourier_parameters;

namespace {

using listing_text::trimmed;

void listing(int unit, std::string_view text) {
  fio::Writer w(unit, "*");
  w << text;
  (void)w.finish();
}

// A key that is absent or cannot be read gives a nonzero status and leaves value alone, so the
// default survives.
void key_int(std::string_view key, int& value) {
  int v = 0, status = 0;
  services::GetArgIntValue(key, v, status);
  if (status == 0) value = v;
}

void key_real(std::string_view key, float& value) {
  float v = 0;
  int status = 0;
  services::GetArgRealValue(key, v, status);
  if (status == 0) value = v;
}

// Opens the file named exactly, or the name with ".inp" through the common opener: 0 when one
// opened.
int open_exact_or_inp(int unit, const std::string& name) {
  fio::OpenSpec spec;
  spec.file = name;
  spec.status = "OLD";
  spec.form = "FORMATTED";
  // The exact name wins over the one with ".inp" when both exist; an empty name goes straight to
  // the common opener.
  if (!name.empty() && fio::OPEN(unit, spec) == 0) return 0;
  int ios = 0;
  services::OPEN_FILE(unit, name, "", ".inp", "OLD", "FORMATTED", ios);
  return ios;
}

// Fixes the length at three characters, so that the comparisons with "DIS", "VEL" and "ACC" work
// for any letter case.
void upcase3(std::string& s) {
  s.resize(3, ' ');
  services::UPCASE(s);
}

}  // namespace

namespace {
// A key given under exactly this name: T1 is not an abbreviation of T10.
bool given_exactly(std::string_view key) {
  for (const services::ArgEntry& e : services::arg_store.entries) {
    if (e.name.size() != key.size()) continue;
    bool same = true;
    // Compares without regard to case; the cast keeps toupper defined for characters with negative
    // values.
    for (std::size_t i = 0; i < key.size() && same; ++i)
      same = std::toupper(static_cast<unsigned char>(e.name[i])) == std::toupper(static_cast<unsigned char>(key[i]));
    if (same) return true;
  }
  return false;
}
}  // namespace

// Turns the periods T1 to T10 into frequencies, packed from the front: with only T1 and T3 given,
// they fill EXTRA[0] and EXTRA[1] and NEXTRA is 2. Entries beyond NEXTRA are not cleared here;
// get_fourier_args resets the whole structure before the call.
void get_extra_periods() {
  FourierParameters& p = fourier_parameters;
  p.NEXTRA = 0;
  static constexpr const char* keys[10] = {"T1", "T2", "T3", "T4", "T5", "T6", "T7", "T8", "T9", "T10"};
  for (const char* key : keys) {
    float t = 0;
    int status = 0;
    if (!given_exactly(key)) continue;
    services::GetArgRealValue(key, t, status);
    if (status != 0) continue;
    p.EXTRA[static_cast<std::size_t>(p.NEXTRA)] = TWO_PI_EXTRA / t;
    ++p.NEXTRA;
  }
}

void get_fourier_args(int input_unit, int listing_unit, std::string_view input) {
  FourierParameters& p = fourier_parameters;
  p = FourierParameters{};

  std::string runs;
  int status = 0;
  services::GetArgValue("RUNS", runs, status, 200);
  runs.resize(200, ' ');
  p.runs_file = runs;
  // From here on the flag decides what the input names, and when CYCLES is checked.
  if (trimmed(runs).empty()) p.parameter_file_layout = false;

  int mirror = 0;
  services::GetArgIntValue("MIRROR", mirror, status);
  // Unlike the keys read through key_int, a missing MIRROR sets 0 whatever the default is.
  p.IMIRR = status == 0 ? mirror : 0;
  key_real("LENGTH_SCALE", p.LENGTH_SCALE);
  key_real("MASS_SCALE", p.MASS_SCALE);
  key_int("NFREQS", p.NFREQS);
  if (p.NFREQS > 201) {
    p.NFREQS = 201;
    listing(listing_unit, "WARNING: NFREQS reduced to 201 - maximum allowed value");
  }
  key_int("LOAD_NFREQS", p.NFREQS_LOAD);
  key_int("HARMONICS", p.NW2);
  // Kept to tell later whether a bad count came from the key or from the file. With CYCLES=0, a
  // file without NCYC2 gives the message about the key, a file with -2 the one about the item, and
  // a file with 5 is accepted.
  key_int("CYCLES", p.NCYC2);
  // the record must cover whole periods: 0 would fit two samples, a negative count none. The
  // items of a parameter file replace the keys, so there the count is checked once it is read.
  const int cycles_key = p.NCYC2;
  auto refuse_cycles_key = [&] {
    listing(listing_unit, "ERROR: The argument CYCLES must be a count of periods of at least 1; given: " +
                              std::to_string(p.NCYC2));
    STOP_PROGRAM(1);
  };
  if (!p.parameter_file_layout && p.NCYC2 < 1) refuse_cycles_key();
  key_int("INTER", p.INTER);
  get_extra_periods();
  key_int("FILTER", p.NFILTER);
  std::string use;
  services::GetArgValue("USE", use, status, 3);
  use.resize(3, ' ');
  p.RAO_USE = trimmed(use).empty() ? std::string("ACC") : use;
  upcase3(p.RAO_USE);

  const std::string prefix = trimmed(input);
  if (p.parameter_file_layout) {
    CHECK_INPUT_FILE(prefix + ".inp", listing_unit);
    if (open_exact_or_inp(input_unit, prefix) != 0) {
      {
        fio::Writer w(listing_unit, "*");
        w << "ERROR: Unable to open input file" << input;
        (void)w.finish();
      }
      STOP_PROGRAM(0);
    }
    // The items are bound to the fields that the keys have already set, so an item the file leaves
    // out keeps its value from the key or the default.
    fio::NmlGroup g{"FOURIER_PARAMETERS",
                    {fio::nml_var("IMIRR", p.IMIRR), fio::nml_var("LENGTH_SCALE", p.LENGTH_SCALE),
                     fio::nml_var("MASS_SCALE", p.MASS_SCALE), fio::nml_var("NFREQS", p.NFREQS),
                     fio::nml_var("NFREQS_LOAD", p.NFREQS_LOAD), fio::nml_var("INTER", p.INTER),
                     fio::nml_var("NW2", p.NW2), fio::nml_var("NCYC2", p.NCYC2),
                     fio::nml_var("RAO_USE", p.RAO_USE, 3), fio::nml_var("NFILTER", p.NFILTER),
                     fio::nml_var("NEXTRA", p.NEXTRA)}};
    // EXTRA goes through a list numbered from 1 and is copied back after the read. The file gives
    // frequencies here, while the keys T1 to T10 give periods.
    FArray<float, 1> extra(10);
    for (int i = 1; i <= 10; ++i) extra(i) = p.EXTRA[static_cast<std::size_t>(i - 1)];
    g.vars.push_back(fio::nml_var("EXTRA", extra));
    if (fio::read_namelist(input_unit, g) != 0) {
      listing(listing_unit, "ERROR: Error in namelist");
      (void)fio::CLOSE(input_unit);
      STOP_PROGRAM(0);
    }
    for (int i = 1; i <= 10; ++i) p.EXTRA[static_cast<std::size_t>(i - 1)] = extra(i);
    // a count the file leaves as the key gave it is the key's
    if (p.NCYC2 < 1 && p.NCYC2 == cycles_key) {
      (void)fio::CLOSE(input_unit);
      refuse_cycles_key();
    }
    if (p.NCYC2 < 1) {
      listing(listing_unit, "ERROR: The item NCYC2 of FOURIER_PARAMETERS in the parameter file of input " + prefix +
                                " must be a count of periods of at least 1; given: " + std::to_string(p.NCYC2));
      (void)fio::CLOSE(input_unit);
      STOP_PROGRAM(1);
    }
    // The file may have replaced RAO_USE, in lower case for instance, so it is normalised again.
    upcase3(p.RAO_USE);
    // The count comes from the list and replaces any NEXTRA read from the file. A positive tenth
    // entry means all ten; otherwise the first zero ends the list, so 0.5, 0.7, 0 gives 2 and
    // entries after that zero are not used.
    if (p.EXTRA[9] > 0.0f) {
      p.NEXTRA = 10;
    } else {
      p.NEXTRA = static_cast<int>(std::find(p.EXTRA.begin(), p.EXTRA.end(), 0.0f) - p.EXTRA.begin());
    }
    (void)fio::CLOSE(input_unit);
  } else {
    // Without RUNS the input takes its place, so the opening of the run data below serves both
    // layouts.
    p.runs_file = std::string(input);
    p.runs_file.resize(200, ' ');
  }

  std::string in96(input);
  in96.resize(96, ' ');
  listing(listing_unit, "===== ARGUMENTS =====");
  {
    fio::Writer w(listing_unit, "*");
    w << "input=" << in96;
    (void)w.finish();
  }
  {
    fio::Writer w(listing_unit, "*");
    w << "runs=" << p.runs_file;
    (void)w.finish();
  }
  listing(listing_unit, " ");
  if (p.RAO_USE == "DIS") listing(listing_unit, "Rigid body motions from displacement time records");
  if (p.RAO_USE == "VEL") listing(listing_unit, "Rigid body motions from velocity time records");
  if (p.RAO_USE == "ACC") listing(listing_unit, "Rigid body motions from acceleration time records");
  {
    fio::Writer w(listing_unit, "*");
    (void)w.finish();
  }

  const std::string runs_name = trimmed(p.runs_file);
  CHECK_INPUT_FILE(runs_name + ".inp", listing_unit);
  // Uses the same unit as the parameter file, which is why that file is closed above first.
  if (open_exact_or_inp(input_unit, runs_name) != 0) {
    listing(listing_unit, "ERROR: Unable to open rundata file");
    STOP_PROGRAM(0);
  }
}

}  // namespace kelvo::fourier
