#pragma once
// Small helpers around input files and units.
#include <string>
#include <string_view>

namespace kelvo {

// The lowest unit number, counting upward from 130, that is not open; the count only grows,
// so no number is handed out twice in a run, even after its file was closed.
int GET_FREE_UNIT();

// Returns when a file of that name (trailing blanks ignored) exists. Otherwise writes
//   ERROR: The input file <name> does not exist!!!
// to message_unit and stops the run with status 0.
void CHECK_INPUT_FILE(std::string_view file, int message_unit);

// base: the name up to its first '.', the whole name when it has none; blank (empty) for a
// name that begins with '.'. Trailing blanks of the name are ignored.
void STRIP_EXTENSION(std::string_view name, std::string& base);

// status 0 when the working directory's path, a separator and n characters fit into 259
// characters; -1 when not, or when the working directory cannot be read into 260 characters.
void CHECK_PATH_LENGTH(int n, int& status);

namespace file_helpers_detail {
// Sets the counter of GET_FREE_UNIT back to 130, as at the start of a program (tests only).
void reset_unit_counter();
}  // namespace file_helpers_detail

}  // namespace kelvo
