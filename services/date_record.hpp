#pragma once
// The DATE record of an interface file: when, by which program and version, on which computer
// and by which user the file was written; a header of four numbers and four lines of 72
// characters, on formatted and unformatted interface files.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::services {

// Four lines of 72 characters: "DATE:" / "TIME:", "PROGRAM:" / "VERSION:", "COMPUTER:" /
// "INSTALLATION:", "USER:" / "ACCOUNT:", labels in columns 9 and 39, values in columns 19 to
// 38 and 53 to 72, upper case. lines: nlines lines of one length, first blanked; fewer than 4
// lines or lines shorter than 72 stay blank.
void DATE_LINES(std::string_view program, std::string_view version, std::string_view release, int nlines,
                std::vector<std::string>& lines);

// A record of a name, four header words (nwords = 4) and text lines (as many as words[2]
// rounded; the last one words[3] rounded characters, every line written as 72) on the open
// interface file `unit`: formatted when the lowest bit of `formatted` is set. nrec counts the
// records (lines) written; ierr: the status of the last write, the first failure ends the
// record, and output that cannot reach the file is reported too (the unit is flushed).
void PUT_TEXT_RECORD(int unit, int formatted, std::string_view name, std::span<const float> words, int nwords,
                     const std::vector<std::string>& lines, int& nrec, int& ierr);

// The DATE record (header 1, 0, 4, 72) with the lines of DATE_LINES.
void PUT_DATE_RECORD(int unit, int formatted, std::string_view program, std::string_view version,
                     std::string_view release, int& nrec, int& ierr);

}  // namespace kelvo::services
