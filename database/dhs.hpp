#pragma once
// The least of the finite-element database library that its file layer stands on: the print
// unit, the error word, the print switches, the integer work area that holds the catalogue
// entries, the byte-order settings per file number (DHS_PARAM) and the message log (CMSG00).
#include <string>
#include <string_view>

#include "platform/farray.hpp"

namespace kelvo::database {

struct DhsState {
  // set by the library at start, read by the file layer
  int IW = 6;                   // print unit of every banner, trace and message line
  int IPSWMD = 0;               // print switch of direct-access files: traces while >= 0
  int IPSWSA = 0;               // print switch of sequential files: traces while >= 0
  int log_unit = 0;             // unit of the message log "DAKROL.MLG"; 0: no log file
  int DHS_ENTRY_LENGTH = 19;    // spacing of catalogue entries in the work area
  // state of the run
  int IERR = 0;                 // global error word; -7 after a direct write on a full disk
  int DHS_NEXT_INDU = 1;        // position of the next catalogue entry the library places
  FArray<int, 1> iwork;         // integer work area; entry INDU is iwork(INDU+1 : INDU+7)
  FArray<int, 1> byte_order;    // byte_order(1:100): -2 detect, 2 other order, 1 forced, <0 native
};
extern DhsState dhs;

// Starts the library state afresh with room for `entries` catalogue entries (a test fixture
// calls it first).
void reset_dhs(int entries = 100);

// With a nonzero value stores it as the byte-order setting of file number ifil and returns
// it; with 0 returns the stored setting. File numbers outside 1 to 100 keep no setting: they
// read as -2 (detect at every cataloguing) and a value given for them is returned unstored.
int DHS_PARAM(int value, int ifil);

// Records the first `length` characters of a message line: appended with date and time to
// the log file "DAKROL.MLG" on the log unit and written on IW; without a log unit the line
// " ROUTINE CMSG00 CALLED:" and the line itself go to IW.
void CMSG00(std::string_view line, int length);

// One line on the print unit IW.
void dhs_print(std::string_view line);

}  // namespace kelvo::database
