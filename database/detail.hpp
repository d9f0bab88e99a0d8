#pragma once
// Helpers used only inside database/.
#include <string>
#include <string_view>

namespace kelvo::database::detail {

// The text without trailing blanks; a NUL counts as a blank.
std::string trim_right(std::string_view s);
// v right-aligned in w columns through the I/O runtime's integer editing (Iw).
std::string icol(long long v, int w);
// The system's text for an error number.
std::string system_error_text(int errnum);
// The I/O runtime's text for an I/O status, as the listing shows it.
std::string io_status_text(int iostat);
// s padded with blanks or cut to n characters.
std::string fit(std::string_view s, std::size_t n);
// Name prefix of scratch files (the temporary-file prefix): unique to this process.
std::string scratch_prefix();
// Renames an existing file to new_name before a file of its name is created anew.
void backup_rename(const std::string& name, const std::string& new_name);

}  // namespace kelvo::database::detail
