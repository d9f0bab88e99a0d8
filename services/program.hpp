#pragma once
// Program start and stop: identification texts, the listing, the banner.
#include <string>
#include <string_view>

namespace kelvo::services {

// The six identification texts, each a field of the length its program declares.
struct ProgramTexts {
  std::string id;        // the program's upper-case name
  std::string title;     // 100: one-line purpose
  std::string version;   // 10: from PROGRAM_VERSION
  std::string update;    // 10: one blank
  std::string notes;     // 100: one blank
  std::string release;   // 11: the build date, dd-MON-yyyy
};

// The version text "1.0-01" in a field of 10 characters.
void PROGRAM_VERSION(std::string& version);
// The texts of the program named by its executable name (kelvo_solve, kelvo_setup, kelvo_stru,
// kelvo_fourier, kelvo_snapshots, kelvo_mesh).
void PROGRAM_IDENT(std::string_view program, ProgramTexts& texts);
// Reads the configuration, opens the listing (key OUTNAME) and the input file (key INPNAME),
// prints the banner; status -1 ("go on"). A listing that cannot be opened ends the run with
// status 1.
void PROGRAM_START(const ProgramTexts& texts, std::string_view style, int& status);
void PROGRAM_STOP(std::string_view program_id);
void OPEN_MESSAGE_LOG(std::string_view program_id, int unit);
void OPEN_INPUT_FILE(std::string_view program_id, int unit);

// The opening every main routine makes: identification, listing name in OUTNAME (from the INPUT
// argument or the program's fixed name), PROGRAM_START with the short banner.
void start_program(std::string_view program);
// The listing name that start_program stores for the program.
std::string listing_name(std::string_view program);
// One record on the standard listing unit.
void write_listing_line(std::string_view text);

}  // namespace kelvo::services
