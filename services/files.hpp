#pragma once
// Opening of sequential files by prefix, name and extension, with a ".bak" backup of a file
// that a new one replaces; closing and renaming.
#include <string>
#include <string_view>

namespace kelvo::services {

inline constexpr std::size_t FILE_NAME_LEN = 255;

// prefix + name + extension, each without trailing blanks and NULs, cut at len characters.
std::string FILE_NAME(std::string_view prefix, std::string_view name, std::string_view extension,
                      std::size_t len = FILE_NAME_LEN);

// status: OLD READ APPEND NEW PRINT SCRATCH UNKNOWN (upper case); form: FORMATTED, UNFORMATTED
// or IEEE-UNFORMATTED, optionally "=" and a record length. ios: 0 or the I/O error number; a
// status word outside the list opens nothing and gives fio::ERR_KEYWORD_VALUE.
// NEW and PRINT first rename an existing file to its name + ".bak"; when that fails the run
// stops with status 1 after one line on stderr naming the file and the reason.
void OPEN_FILE(int unit, std::string_view prefix, std::string_view name, std::string_view extension,
               std::string_view status, std::string_view form, int& ios);
void OPEN_FILE_READ(int unit, std::string_view prefix, std::string_view name, std::string_view extension,
                    std::string_view status, std::string_view form, int& ios);
void OPEN_FILE_OLD(int unit, std::string_view prefix, std::string_view name, std::string_view extension,
                   std::string_view status, std::string_view form, int& ios);
void OPEN_PRINT_FILE(int unit, std::string_view prefix, std::string_view name, std::string_view extension,
                     std::string_view status, int& ios);

// status: 0 renamed (or the existence test failed), 1 the old file does not exist, -1 the rename
// failed, -2 a name is longer than 255 characters.
void RENAME_FILE(std::string_view old_name, std::string_view new_name, int& status);
// The reason the last RENAME_FILE failed.
const std::string& last_rename_error();

void CLOSE_UNIT(int unit, int& ios);
void CLOSE_FILE(int unit, int& ios);
void CLOSE_LOG_FILE(int unit, int& ios);
void CLOSE_READ_FILE(int unit, int& ios);
void IDENT_HOOK(std::string_view op, std::string_view kind, std::string_view file);

// Ends the run with status 1 after a failure that makes the run impossible: outside batch mode
// the text goes to a message box of kind 102; in batch mode one line names the file and the
// reason on stderr.
[[noreturn]] void stop_after_file_failure(std::string_view text, std::string_view file, std::string_view reason);

}  // namespace kelvo::services
