#pragma once
// Superelements on database files: the data groups written for one superelement are saved
// under its reference on the output database and selected again on the input one.
//
//   PSEL73(3, ierr);     // the output's groups saved under reference 3 (7342: saved again)
//   int ref = 0;
//   CSEL73(ref, ierr);   // the first reference of the input (ref returns it); 7345: absent
//   RSEL73(ierr);        // the groups of the selected files released
//
// The saved headers form a list (a data group PTAB: slot 0 the reference, slot n the header
// address of group-table entry n), recorded in the file's control area by a RESULTS record
// (reference, list address, 0, 0); IEXT records continue the control area in blocks of 512
// words. The superelement hierarchy groups HIERARCH and HSUPTRAN survive a release unless the
// split mode says otherwise; CSEL73 also keeps HSUPSTAT while it holds records.
#include <span>
#include <string_view>

namespace kelvo::database {

inline constexpr int SEL_NOT_FOUND = 7345;          // CSEL73: reference not on the file
inline constexpr int SEL_SAVED_AGAIN = 7342;        // PSEL73: reference saved before
inline constexpr int SEL_EMPTY_HEADER = 7337;       // CSEL73: a saved header is empty
inline constexpr int SEL_NO_RESULTS = -7346;        // CSEL73: the control area holds no end
inline constexpr int SEL_KEY_TABLE_FULL = -7344;    // PSEL73: no end in the control area
inline constexpr int CONTROL_BLOCK_WORDS = 512;

struct SuperelementState {
  // state of the run
  int split_mode = 0;  // 1 SPLIT, 2 SPLIT+SUPER, 3 MATRIX, 4 SPLIT+MATRIX, 5 SPLIT+SUPER+MATRIX
};
extern SuperelementState superelements;  // a test fixture starts with superelements = {}

// Selects superelement IREF on the input database (0: the first one on the file, returned).
void CSEL73(int& IREF, int& IERR);
// Saves the headers of the output database's data groups under reference IREF.
void PSEL73(int IREF, int& IERR);
// Releases the data groups of the selected files before a new selection.
void RSEL73(int& IERR);
// RSEL73, but with keep_input a database input other than the output keeps its data groups
// (a copy between two databases then still finds them).
void release_selection(bool keep_input, int& IERR);
// OPER "PUT" stores VALUE as the split mode (false); "GET" returns it in VALUE and answers
// whether it includes MODE ("SPLIT", "SPLIT+SUPER", "SPLIT+SUPER+MATRIX", "MATRIX",
// "SPLIT+MATRIX"; any other gives false and VALUE 0). Other operations answer false.
bool SPLIT_MODE(std::string_view OPER, std::string_view MODE, int& VALUE);

// The transformation T (4 x 4 by columns) from superelement ISE up the hierarchy of the input
// database to the ancestor IANC: H(ISE) H(parent) ... H(child of IANC). IERR 0, -1 a selection
// or read failed, -2 superelement 1 reached as a parent before IANC.
void HIERARCHY_TRANSFORM(int ISE, int IANC, std::span<float> T, int& IERR);

}  // namespace kelvo::database
