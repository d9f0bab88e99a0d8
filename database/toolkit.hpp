#pragma once
// The interface-file toolkit's start (KTFTOL), which starts the data-handling system, and its
// small services: the start counter, the option word, the identification and the unit table of
// 99 units held by owner tags.
#include <string>
#include <string_view>
#include <vector>

#include "platform/farray.hpp"

namespace kelvo::database {

inline constexpr int TOOLKIT_UNITS = 99;
// Unit states.
inline constexpr int UNIT_NOT_OPENED = -2, UNIT_FREE = 0, UNIT_ALLOCATED = 1, UNIT_INTERNAL = 2;

struct Toolkit {
  // state of the run
  int start_counter = 0;
  int option_word = 0;             // bit 0: every KTFTOL starts again
  FArray<int, 1> unit_state;       // unit_state(1:99)
  FArray<std::string, 1> owner;    // owner(1:99), 6 characters
  FArray<std::string, 1> text;     // text(1:99), 50 characters
  int last_found = 0;              // slot KTFUFN found last
  int NMD = 0;                     // MD-file table: count and the value of each file
  std::vector<int> md_value;       // md_value[i - 1] for database file i
};
extern Toolkit toolkit;            // a test fixture starts with toolkit = {}

// Starts the toolkit and the data-handling system; ISTAT: the check value in, the status out.
void KTFTOL(int IPRINT, int IDHSPR, int& NUNITS, const int ICDPAR[2], int NMD, const int* MDVAL, int& ISTAT);
[[nodiscard]] int KTFCNT();
void KTFSOP(int IOPT);
[[nodiscard]] int KTFOPT();
void KTFVRS(std::string& PROGID, std::string& TITLE, std::string& VERSION, std::string& UPDTXT, std::string& NOTES,
            std::string& RELDAT);
void KTFUAL(std::string_view OWNER, std::string_view TEXT, int& IUNIT, int& ISTAT);
void KTFURL(int IUNIT, int& ISTAT);
void KTFUFN(std::string_view OWNER, std::string& TEXT, int& IUNIT, int& ISTAT);
// Writes the numeric model of the real and integer kinds to unit IUNIT, one value a line.
void KTFMCR(int IUNIT);

}  // namespace kelvo::database
