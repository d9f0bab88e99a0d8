// Program identification, start and stop.
#include "services/program.hpp"

#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "services/args.hpp"
#include "services/auxlib.hpp"
#include "services/banner.hpp"
#include "services/config.hpp"
#include "services/files.hpp"
#include "services/startup.hpp"
#include "services/stores.hpp"
#include "services/text.hpp"

namespace kelvo::services {

namespace {
// Build date of every program, in the compiler's build-date layout.
constexpr std::string_view build_date = "Oct 05 2020";

struct ProgramRow {
  std::string_view program;
  std::string_view id;
  // Field length of the id, which may exceed the text: "KELVO_SNAPSHOTS" has 15 characters and is
  // padded to 20.
  std::size_t id_len;
  std::string_view title;
  std::string_view default_input;  // empty: the listing name is fixed
  std::string_view fixed_listing;
};
constexpr ProgramRow program_rows[] = {
    {"kelvo_solve", "KELVO_SOLVE", 11, "Wave loading on ships", "solve", ""},
    {"kelvo_setup", "KELVO_SETUP", 11, "Setup matrices for Kelvo_Solve", "setup", ""},
    {"kelvo_stru", "KELVO_STRU", 10, "Kelvo Load InterPolation", "stru", ""},
    {"kelvo_fourier", "KELVO_FOURIER", 13, "Transform from time domain to frequency domain", "fourier", ""},
    {"kelvo_snapshots", "KELVO_SNAPSHOTS", 20, "Pick snapshots from the time series", "", "Kelvo_snapshots.lis"},
    {"kelvo_mesh", "BENTRA_MESH", 11, "Mesh generation for Bentra", "", "kelvo_mesh.lis"},
};

const ProgramRow& row_of(std::string_view program) {
  for (const auto& r : program_rows)
    if (r.program == program) return r;
  // An unknown name falls back to the first row, so callers get a valid reference and have no null
  // case.
  return program_rows[0];
}

void fail_to_open(std::string_view name, std::size_t field, int ios) {
  std::string reason(72, ' ');
  IO_ERROR_TEXT(ios, reason);
  const std::string_view why = trimmed(reason);
  // Drops the leading blanks. For a blank reason the search returns npos; std::min turns that into
  // the size, so substr gives an empty text instead of throwing.
  const std::string why_text(why.substr(std::min(why.find_first_not_of(' '), why.size())));
  if (!RUN_MODE()) {
    // Two boxes: the file, then the reason.
    ShowMessageBox(102, "Error opening " + fit(name, field));
    ShowMessageBox(102, reason);
    STOP_PROGRAM(1);
  }
  stop_after_file_failure("Error opening ", name, why_text);
}
}  // namespace

void PROGRAM_VERSION(std::string& version) { version = fit("1.0-01", 10); }

void PROGRAM_IDENT(std::string_view program, ProgramTexts& t) {
  const ProgramRow& r = row_of(program);
  t.id = fit(r.id, r.id_len);
  t.title = fit(r.title, 100);
  PROGRAM_VERSION(t.version);
  t.update = fit(" ", 10);
  t.notes = fit(" ", 100);
  std::string month(build_date.substr(0, 3));
  UPCASE(month);
  // "Oct 05 2020" is cut at positions 0, 4 and 7 into "Oct", "05" and "2020", which gives
  // "05-OCT-2020", exactly 11 characters.
  t.release = fit(std::string(build_date.substr(4, 2)) + "-" + month + "-" + std::string(build_date.substr(7, 4)), 11);
}

void OPEN_MESSAGE_LOG(std::string_view program_id, int unit) {
  const std::string out = get_key("OUTNAME", 90);
  const std::string_view name = trimmed(out);
  int ios = 0;
  std::string file;
  // A blank OUTNAME leads to a name built from the program id, while "NOOPEN" leaves the unit as
  // it is.
  if (name.empty()) {
    file = FILE_NAME("", program_id, ".MLG");
  } else if (name == "NOOPEN") {
    return;
  } else {
    // A file that is already open is kept as it is; going on would open it a second time with
    // status "NEW".
    if (fio::INQUIRE_FILE(name).opened) return;
    file = std::string(name);
  }
  OPEN_PRINT_FILE(unit, "", file, "", "NEW", ios);
  if (ios != 0) fail_to_open(file, 90, ios);
}

void OPEN_INPUT_FILE(std::string_view, int unit) {
  const std::string in = get_key("INPNAME", 256);
  const std::string_view name = trimmed(in);
  // Without an INPNAME the input unit stays as it is, which is not an error.
  if (name.empty()) return;
  int ios = 0;
  OPEN_FILE(unit, "", name, "", "READ", "FORMATTED", ios);
  if (ios != 0) fail_to_open(name, 256, ios);
}

void PROGRAM_START(const ProgramTexts& t, std::string_view style, int& status) {
  int in = 5, lis = 6;
  // Replaces the 5 and 6 above by the stored units, which both opens and the banner then use.
  STD_UNITS(2, in, lis);
  // PROGRAM_ID_STORE takes a non-const reference because it can also return the id, so the
  // constant texts need a copy.
  std::string id = t.id;
  PROGRAM_ID_STORE("PUT", id);
  int cfg = 0;
  CONFIG_READ(99, t.id, cfg);
  OPEN_MESSAGE_LOG(trimmed(t.id), lis);
  OPEN_INPUT_FILE(trimmed(t.id), in);
  // Has to follow OPEN_MESSAGE_LOG, since the banner is written to the unit opened there.
  BANNER(lis, t, style);
  status = -1;
}

void PROGRAM_STOP(std::string_view) {
  int in = 5, lis = 6, ios = 0;
  STD_UNITS(2, in, lis);
  CLOSE_LOG_FILE(lis, ios);
  if (trimmed_length(get_key("INPFILE", 80)) > 0) CLOSE_FILE(in, ios);
}

// For kelvo_solve, a GetArgValue status of 0 with the value "hull" gives "hull.LIS", and any other
// status gives "solve.LIS". Programs without a default input return their fixed name and do not
// look at INPUT.
std::string listing_name(std::string_view program) {
  const ProgramRow& r = row_of(program);
  if (r.default_input.empty()) return std::string(r.fixed_listing);
  std::string input;
  int status = 0;
  GetArgValue("INPUT", input, status, 200);
  const std::string prefix = status == 0 ? std::string(trimmed(input)) : std::string(r.default_input);
  return prefix + ".LIS";
}

void start_program(std::string_view program) {
  ProgramTexts t;
  PROGRAM_IDENT(program, t);
  // Must come before PROGRAM_START, where OPEN_MESSAGE_LOG reads OUTNAME; with a blank key the
  // listing would get a name made from the program id.
  put_key("OUTNAME", listing_name(program));
  int status = 0;
  PROGRAM_START(t, "SHORT", status);
  // An even status means stop. The -1 from PROGRAM_START passes, because -1 % 2 is -1 in C++,
  // whereas the initial 0 would end the run.
  if (status % 2 == 0) {
    PROGRAM_STOP(t.id);
    STOP_PROGRAM(1);
  }
}

void write_listing_line(std::string_view text) { (void)fio::write_line(program_stores.listing_unit, text); }

}  // namespace kelvo::services
