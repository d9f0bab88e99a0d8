#pragma once
// Whole-file transfer: every record of the selected input result file copied to the selected
// output result file, any kind to any kind (database, KTF, KTU).
//
//   int in = 20, md = 1, ierr = 0;
//   SRES73(in, "FORMATTED", md, "DAKROL", 0, ierr);  // a KTF on unit 20 into MD-file 1
//   MRES73(0, ierr);                                 // 7302: the KTF ended with IEND 1.0
//
// From a database the copy goes data group by data group in the order of the group table; the
// units digit of the option restricts it: 1 every group but HIERARCH and HSUPTRAN, 2 only those
// two. An option of 10 or more keeps the data groups of a database output (no release first).
// A KTU output starts with IRECSIZE 2.0, 1024.0; every interface-file output ends with IEND 1.0.
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::database {

inline constexpr int TRANSFER_BUFFER_WORDS = 1152;
inline constexpr int TRANSFER_SAME_FILE = 7308;

struct TransferState {
  // state of the run: the copy state survives from one call to the next
  std::string name = std::string(8, ' ');  // the current record name
  int NWREC = 0;
  std::vector<float> buffer = std::vector<float>(TRANSFER_BUFFER_WORDS);
  int LENREC = 0;                          // 0: none set yet
  int read_status = 0;
  int IFIRST = 0;
  int IND = 0, NREF = 0, IREC = 0;         // of the current data group
  int width_digit = 1;
  int code = 0;                            // the type code handed to PTAB73
  std::array<int, 3> words{};              // table sizes, then the references of a record in parts
  int units = 0;                           // units digit of the option
  int group = 0;                           // number of the data group being copied
  bool wide = false;                       // copy mode
};
extern TransferState transfer;  // a test fixture starts with transfer = {}

// Copies the selected input result file to the selected output one. IERR: 0 (or the last
// write's condition) on success; on a database output 7301 / 7302 when an interface-file input
// ended with IEND; 7308 for the same file on both sides; negative errors.
void MRES73(int IOPT, int& IERR);

// The reading and writing of the copy: as GREC73, PRES73 and GREM73, with these differences.
// PRES73_R stores no pointer-table declaration (a first word below 0 for a group with reference
// values) on a database output, writes IEND and FORMAT records of at most four words with
// fields of 8X,F8.2 on a KTF, keeps the name being written as the output's look-ahead name and
// blanks it after IEND. GREM73_R reports the end of a KTU inside a cut record as -7326 and
// clears the kept text position after the last text line of a cut text record.
void GREC73_R(std::string& NAME, int& NWREC, std::span<float> RECORD, int LENREC, int& IERR);
void PRES73_R(std::string_view NAME, int NWREC, std::span<float> RECORD, int& LENREC, int& IERR);
void GREM73_R(std::string_view NAME, int& NWREC, std::span<const int> IREF, int NREF, int IFIRST,
              std::span<float> RECORD, int LENREC, int& IERR);

}  // namespace kelvo::database
