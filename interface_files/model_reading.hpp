#pragma once
// The model files of a superelement hierarchy: "T<n>.FEM" interface files, formatted or
// unformatted, their kinds, extensions and result-file names, and their opening with a check of
// the first record. The files are read into a model database by model_database.hpp.
#include <array>
#include <string>
#include <string_view>

namespace kelvo::interface_files {

// Limits of the hierarchy a model may have: beyond them a model is refused with a message.
inline constexpr int MAX_OCCURRENCES = 1024;      // superelement occurrences (hierarchy indices)
inline constexpr int MAX_PENDING_CHILDREN = 385;  // children waiting to be read at one time
inline constexpr int MAX_SUPERELEMENT_NUMBERS = 1000;

struct FileKinds {
  // state of the run: the extensions of the kinds FEM, KTF, KTU and KTN
  std::array<std::string, 4> ext = {".FEM", ".KTF", ".KTU", ".KTN"};
};
extern FileKinds file_kinds;  // a test fixture starts with file_kinds = {}

// KIND "FEM", "KTF", "KTU", "KTN" (first three characters compared) returns that kind's
// extension in EXT; "SET-FEM", ... stores EXT (20 characters) as the extension. Any other kind
// prints a message at severity 5 and returns a blank extension.
void KTFEXT(std::string_view KIND, std::string& EXT);
// Result-file name: "R<number>" for hierarchy index 1, else "R<number>H<index>", or "H<index>"
// when that does not fit into NAME's length (50 when NAME is empty). ISTAT 0; -1 not even the
// short form fits; -2 index not positive; -3 number not positive.
void KTFRNM(int IHIER, int NUMBER, std::string& NAME, int& ISTAT);
// Opens PREFIX + NAME [+ NUMBER when it is 1 or more] + the FEM extension on UNIT, read-only,
// in FORM (in/out: "FORMATTED" or "UNFORMATTED") and checks its first record; a read error
// switches to the other form once (with PRINT above 0 both lines are printed). FILE returns the
// full name; IOSTAT 0, the open's or the read's status (the end of the file when empty).
void KTFOPN(std::string_view PREFIX, std::string_view NAME, int NUMBER, std::string& FORM, int UNIT, int PRINT,
            std::string& FILE, int& IOSTAT);

// The I/O error text of IOS and "Cannot read" FILE, at severity 2.
void report_cannot_read(int ios, const std::string& file);

}  // namespace kelvo::interface_files
