#pragma once
// Small routines of the auxiliary library: text lengths and case, keyword matching, number
// texts, dates and times, facts about the computer and the user, I/O error texts, and the
// walk-back and wind-up reports.
//
// A text that a routine fills is a fixed-length field: the string's current size is its length;
// the routine blanks it and copies its answer in, cut or padded. Positions are 1-based.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::services {

// Length without trailing blanks and NUL characters (0 for an all-blank text).
int TRIM_LENGTH(std::string_view text);
int TRIM_LENGTH2(std::string_view text);
// Position of the first character that is neither blank nor NUL: -1 (FIRST_NONBLANK) or
// length + 1 (FIRST_NONBLANK_POS) when there is none.
int FIRST_NONBLANK(std::string_view text);
int FIRST_NONBLANK_POS(std::string_view text);
// a to z become A to Z in place.
void UPCASE(std::string& text);
// Option beginning with "U" or "u": upper case like UPCASE.
void ADJUST_TEXT(std::string& text, std::string_view option);

// Index (1-based) of the entry of table[0 .. count-1] that word names; 0 when none, minus the
// number of candidates when the word abbreviates several. Each hyphen-separated part of the
// word may abbreviate the corresponding part of an entry.
int KEY_MATCH(std::string_view word, const std::vector<std::string>& table, int count);

// The integer in a field of width: option "C" centred, "R" right-justified, "Z" right-justified
// with leading zeros, otherwise left-justified (count = its characters).
void INT_TO_TEXT(int value, std::string_view option, std::string& text, int width, int& count);
// A number read from the text as one real field of its own width. status 0, -3 without any
// digit, else the I/O error number of the read.
float TEXT_TO_REAL(std::string_view text, int& status);
// The text read as TEXT_TO_REAL reads it, but in double precision, then its integer part, exact
// for every value of int: status -2 when a fraction was cut, -1 (and +-2147483647) when the
// magnitude is above 2147483647.
int TEXT_TO_INT(std::string_view text, int& status);

void DATE_DIGITS(std::string& text);     // yyyymmdd
void DATE_TEXT(std::string& text);       // dd-MON-yyyy
void TIME_TEXT(std::string& text);       // hh:mm:ss
void DATE_CONVERT(std::string_view digits, std::string& text);
// value in: a reference in hundredths of a second; out: the process CPU time minus it.
void CPU_TIME(int& value);

void COMPUTER_NAME(std::string& text);
void SYSTEM_TEXT(std::string& text);     // processor type
void OS_VERSION(std::string& text);
void USER_NAME(std::string& text);
void ACCOUNT_TEXT(std::string& text);    // always blank
void USER_ACCOUNT(std::string& user, std::string& account, bool& batch);
void GET_ENV(std::string_view name, std::string& value);
int GET_PID();
std::optional<std::string> CURRENT_DIRECTORY();
void MACHINE_ID(int& number);

// Text of an I/O error number (table of the I/O runtime's IOSTAT numbers).
void IO_ERROR_TEXT(int number, std::string& text);
void WALK();
void WINDUP();

// The cached platform facts; a test may reset them with platform_facts = {}.
struct PlatformFacts {
  std::optional<std::string> computer, processor, os, user;
  std::optional<int> machine;
};
extern PlatformFacts platform_facts;

}  // namespace kelvo::services
