#pragma once
// Element-type records of a save file loaded into the database: the type's entry in the
// element-type directory (CD-array 11), its data block (CD-array 12) with the matrices and data
// arrays it names, the retrack allocation of CD-arrays 32 to 35, supermatrices stored at a word
// of the entry or block, and the superelement part with its entry in the table of superelements
// and trans-elements. Codes through dhs.IERR as the DHS reports them.
//
// Layout choices of this build (the writer's description gives no more):
// - the DHS parameters NWETD (words of a directory entry) and the highest element-type number
//   loaded are the first two of the three parameters LMAC04 restores (save_control.parameters);
// - a mask code 5 to 100 with directory word d from 101 stores the pointer at word d - 100 of the
//   type's data block;
// - words 36 to 48 of a superelement's data block hold the lengths its arrays 53, 54, 55, 57,
//   60, 61, 67, 69, 76, 77, 82, 84 and 85 must have, in this order (for array 85 the count of
//   its pairs: the array has twice that many words); a superelement's block has at least 100 words;
// - the table of superelements and trans-elements lies in CD-array 86 from its first word:
//   kIasEntries entries of kIasWidth words (SELTYP, IELT, LEVEL, NLEVEL, NSE);
// - retrack (MARS) arrays: the entry width NWMARS is the third parameter LMAC04 restores (at
//   least 7; 7 when it is not set), the running count of slots taken is save_types.NMARS_TAKEN;
//   slot s of CD-array 38 is words (s - 1) NWMARS + 1 on. Entry words: 1 the element number, 2
//   and 3 the address and length of its list in CD-array 39, 4 to NWMARS from the file (ID1,
//   ID2, IPL, IPPMA, ...), IPPMA (word 7) replaced by the address of its load-case entry in
//   CD-array 40 (the count of its matrices, then their directory pointers in CD-array 41); an
//   entry wider than 7 words has in word 8 the address of its CD-array-61 block (its length,
//   then its words). The element's area in CD-array 33 lists the CD-array-38 pointers of its
//   MARS arrays (0: a free place).
#include <array>

namespace kelvo::database {

inline constexpr int CD_TYPE_DIRECTORY = 11;
inline constexpr int CD_TYPE_DATA = 12;
inline constexpr int CD_IAS_TABLE = 86;
inline constexpr int kIasWidth = 5;
inline constexpr int kIasEntries = 100;
inline constexpr int kIasEmpty = -2;   // fifth word of an empty entry

struct SaveTypeState {
  // state of the run
  int IPIAS0 = 0;        // start of the table in CD-array 86 (0: not yet laid out)
  int NWIAS = kIasWidth;
  int NIAS = kIasEntries;
  int NMARS_TAKEN = 0;   // slots of the MARS table taken
};
extern SaveTypeState save_types;   // a test fixture starts with save_types = {}

// NWETD and the highest element-type number loaded.
[[nodiscard]] int& type_entry_words();
[[nodiscard]] int& highest_element_type();

// Loads the element-type record whose control words (the mask) the reader holds: IELT the
// record's first mark (negative: a subelement, the element number in the data decides), IAF the
// CD-array of the data-block triples, IFILE the database file of the type's matrices, IFLAG
// the load mode. Codes -1 fatal, -2 a non-data block met, -3 out of sequence or a broken
// supermatrix, -4 a bad supermatrix, -5 a bad mask code, -6 a negative element number or matrix
// flag, -7 an inconsistent directory or allocation, -8 a check word, -9 an entry length.
void LTYP04(int IELT, int IAF, int IFILE, int IFLAG);
// The superelement part of type IELT for mask word ICODE (101 all, 107 up to array 69);
// consumed: control words used. Codes -1, -2 a non-data block met, -3 out of sequence or a
// wrong array length.
void LSES09(int IELT, int ICODE, int& consumed, int IFLAG);
// The entry of IELT in the table of superelements and trans-elements: IER 0 loaded, 1 an
// ignored trans-element, -2 failure, -4 another element number than IELT.
void LIAS09(int IELT, int& IPIAS, int& IER);
// Releases the MARS array at pointer IP38 of CD-array 38: its matrices (a failing release only
// warns), its areas in CD-arrays 39, 40 and 61, its place in its element's list and its slot.
// -2 for a pointer below 1.
void RMAR03(int IP38);
// Width of a MARS entry.
[[nodiscard]] int mars_entry_words();
// Lists the table of superelements and trans-elements.
void PIAS05();

}  // namespace kelvo::database
