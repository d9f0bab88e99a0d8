#pragma once
// The record layer of the database library: records of interface-file data groups stored by
// record name on the selected output result file and read from the selected input one.
//
//   int in = -1, out = 21, ierr = 0;
//   SRES73(in, "FORMATTED", out, "UNFORMATTED", 0, ierr);  // no input file, KTU on unit 21
//   PTAB73("WGLOBDEF", sizes, 20, ierr);                      // the declaration record
//   PRES73("WGLOBDEF", nw, record, lenrec, ierr);             // one record; 7304: cut,
//   PREM73("WGLOBDEF", rest, iref, 0, first, tail, len, ierr);  //   continued here
//   CLOS73(0, ierr);
//
// Result files are database files ("DAKROL"), formatted interface files ("FORMATTED", KTF) and
// unformatted interface files ("UNFORMATTED", KTU: gfortran's sequential records). Records are
// arrays of 32-bit words: reals, integers stored as reals, and text blocks (DB_TEXT_WORDS).
// Every routine reports through its last argument: 0 success, positive a condition the caller
// may expect, negative an error, whose lines go to the print unit IW of the library.
#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/farray.hpp"

namespace kelvo::database {

// Status codes of the record layer.
inline constexpr int REC_END_OF_DATA = 7301;        // IEND record with 0, 2 or 4
inline constexpr int REC_END_OF_SUPERELEMENT = 7302;
inline constexpr int REC_CUT = 7304;                // fewer words written or read than the record holds
inline constexpr int REC_OUTSIDE_TABLE = 7305;
inline constexpr int REC_NO_TABLE = 7309;           // no pointer table on this file (predefined name)
inline constexpr int REC_UNKNOWN_GROUP = 7331;
inline constexpr int REC_TABLE_EXISTS = 7310;
inline constexpr int REC_END_OF_GROUP = 7303;
inline constexpr int REC_TABLE_TEMPORARY = 7321;
inline constexpr int REC_CHAIN_MORE = 7351;
inline constexpr int REC_CHAIN_LAST = 7352;
inline constexpr int REC_DESTROYED = -7356;
inline constexpr int REC_TABLE_NOT_REDUCED = 7333;
inline constexpr int REC_ESTABLISHED = 7307;
inline constexpr int REC_NOT_EXISTING = 7306;
inline constexpr int REC_OUTSIDE_RECORD = 7332;
inline constexpr int REC_EMPTY_FILE = 7341;
inline constexpr int REC_SCRATCH_ARRAY = -7311;
inline constexpr int REC_IMPOSSIBLE_NREF = -7312;
inline constexpr int REC_TABLE_ALLOCATION = -7313;
inline constexpr int REC_TABLE_WRITE = -7314;
inline constexpr int REC_FILE_WRITE = -7315;
inline constexpr int REC_RECORD_ALLOCATION = -7318;
inline constexpr int REC_WRITE_PROTECTED = -7319;
inline constexpr int REC_TABLE_RELEASE = -7322;
inline constexpr int REC_TABLE_READ = -7324;
inline constexpr int REC_FILE_READ = -7325;
inline constexpr int REC_TOO_MANY_TABLES = -7334;
inline constexpr int REC_REFERENCE_TOO_LARGE = -7335;
inline constexpr int REC_REFERENCE_NOT_POSITIVE = -7336;
inline constexpr int REC_TABLE_CORRUPTED = -7337;
inline constexpr int REC_CHAIN_NOT_EXTENDED = -7353;
inline constexpr int REC_CHAIN_ERROR = -7399;
inline constexpr int WIDE_SCRATCH_WORDS = 1152;     // words of a width-class-2 record per call
inline constexpr int REC_NO_FREE_SLOT = 7399;
inline constexpr int REC_IMPOSSIBLE_FILE_TYPE = -7308;
inline constexpr int REC_FORMATTED_WRITE = -7316;
inline constexpr int REC_UNFORMATTED_WRITE = -7317;
inline constexpr int REC_IMPOSSIBLE_GROUP_TYPE = -7339;

inline constexpr int RESULT_SLOTS = 10;
inline constexpr int MAX_GROUPS = 200;
inline constexpr int GROUP_WORDS = 18;              // words of a group-table entry
inline constexpr int PREDEFINED_SLOTS = 200;
inline constexpr int TEXT_BLOCK_MAX_CHARS = 80;

// One result-file slot: a file in use as input or output, identified by (number, type).
struct ResultSlot {
  int number = 0;                   // MD-file or I/O unit; 0 = free
  std::string type;                 // "FORMATTED", "UNFORMATTED", "DAKROL"; empty = free
  int record_size = 1024;           // IRECSIZE of an unformatted output
  int width = 16;                   // number-field width of formatted output (16 or 24)
  std::string lookahead = std::string(8, ' ');  // record name being written or read ahead
  std::array<float, 4> lookahead_values{};      // the four values of the look-ahead line
  int words_left = 0;               // words of a cut counted record still to be read
  int superelement = -1;            // selected superelement reference; -1 none
  int saved_headers = 0;            // address of the superelement's saved-header list; 0 none
};

// Words of database files kept by the reading by reference value: stretches of pointer-table
// words read in one transfer, each valid while its file has not changed since.
struct TableStretch {
  std::uint64_t changes = 0;  // the file's change count when the words were read
  std::vector<std::int32_t> words;
};
struct TableWords {
  std::uint64_t generation = ~std::uint64_t{0};  // the library start the stretches belong to
  std::map<int, std::uint64_t> seen;              // MD-file -> its change count at the last lookup, plus 1
  std::unordered_map<std::uint64_t, TableStretch> stretches;  // (MD-file, first word) -> words
  long long words = 0;                            // words held in all
};

struct RecordLayer {
  // state of the run
  bool slots_started = false;       // the ten slots were emptied by the first SRES73 call
  std::array<ResultSlot, RESULT_SLOTS> slot;  // slot n is slot[n - 1]
  int input = 0;                    // current input slot, 1 to 10; 0 none
  int output = 0;                   // current output slot
  int print_level = 0;              // set by every SRES73 call
  // group table: entry n has the index IND = 18 (n - 1) + 1 into words
  bool groups_started = false;      // set up at the first database slot
  int NGROUP = 0;
  FArray<int, 1> words = FArray<int, 1>(Bounds(1, GROUP_WORDS * MAX_GROUPS));
  std::array<std::string, MAX_GROUPS> names;  // 8 characters each, blank when released
  int found_read = 0;               // IND last found by DB_FIND_GROUP; 0 none
  int found_write = 0;              // IND last found by DB_FIND_OUTPUT_GROUP
  int walk_order = 1;               // default walk order of sequential reading
  int reserved_cd = 0;              // CD-array of the record layer
  std::array<int, 5> scratch_cd{};  // scratch CD-arrays of temporary pointer tables
  // text position of a text record written or read in parts: next line, number of lines
  float text_next = 0.0F;
  float text_lines = 0.0F;
  // the characters of each further text line of a cut record read, and the columns skipped
  // before them on a formatted file
  int text_chars = 72;
  int text_skip = 0;
  // links of the current chain followed by the sequential reading, per entry
  std::array<long long, MAX_GROUPS> chain_links{};
  // scratch: the record kind of the name written last while no group exists
  std::string kind_name;
  int kind_code = -1;
  // scratch: the group type of the name read last from an interface file while no group exists
  std::string read_kind_name;
  int read_kind_irec = -1;
  // scratch: the line of a formatted interface file being read (its storage kept between lines)
  std::string line_text;
  // pointer-table words of database inputs kept for the lookups by reference value
  TableWords table_words;
};
extern RecordLayer records;       // a test fixture starts with records = {}

// ---- data groups ------------------------------------------------------------------------
// The type code of a predefined record name, or -1 when the name is not one of them (a blank
// name never is). Names are compared without trailing blanks.
int predefined_group_code(std::string_view name);
int predefined_group_count();     // names in the built-in table
// Lookup for reading and for writing: IND of the group's entry (0 none), its NREF and IREC;
// IERR 0, 7309 (no table on the file: predefined name, or a group of another file) or 7331.
void DB_FIND_GROUP(std::string_view IDGR, int& IND, int& NREF, int& IREC, int& IERR);
void DB_FIND_OUTPUT_GROUP(std::string_view IDGR, int& IND, int& NREF, int& IREC, int& IERR);

// ---- result files -----------------------------------------------------------------------
// Selects the input and the output result file. Type words: "FORMATTED", "UNFORMATTED",
// "DAKROL", "DEFAULT" (this side unchanged), "CURRENT" (the file number is returned), any
// other word empties this side's current slot. A negative number releases the slot of its
// absolute value.
void SRES73(int& IFIL_IN, std::string_view TYPE_IN, int& IFIL_OUT, std::string_view TYPE_OUT,
            int IPRINT, int& IERR);
// Opens database file IFILE (its name: prefix, name and extension joined) on the unit the
// data-handling system keeps for it, with the opening status in STATUS (NEW, OLD, READ, ...),
// and selects it: OLD and READ as the input, any other status as the output. STATUS returns
// "RESULTS" for an input, "EMPTY" for a new file, "ERROR" when the file could not be opened.
void OPEN73(int IFILE, std::string_view PREFIX, std::string_view NAME, std::string_view EXT, std::string& STATUS);
// Releases the data groups of the selected database files (and of any database file no longer
// open) and closes those files; another open database keeps its groups. Closes the selected
// formatted interface files (their units); empties the slots.
void CLOS73(int IOPT, int& IERR);

// ---- records ----------------------------------------------------------------------------
// Declares data group NAME on the output file: sizes ITAB (one per reference value), type code
// NTAB.
void PTAB73(std::string_view NAME, std::span<const int> ITAB, int NTAB, int& IERR);
// Writes a record of NWREC words; LENREC (in and out): the words that may be written, and on
// a cut (7304) the words written.
void PRES73(std::string_view NAME, int NWREC, std::span<float> RECORD, int& LENREC, int& IERR);
// Completes a temporary pointer table of NAME on the database output: the table is written to
// the file with the sizes its records reached.
void PTCL73(std::string_view NAME, int& IERR);
// Writes (or brings up to date) the header of the pointer table of group IND on the database
// output.
void PHED73(std::string_view NAME, int IND, int NREF, int& IERR);
// Continues a record that PRES73 cut: RECORD(1) is the first word still to be written, NWREC
// the number of words still to be written, LENREC (in and out) the most written now.
void PREM73(std::string_view NAME, int NWREC, std::span<const int> IREF, int NREF, int IFIRST,
            std::span<float> RECORD, int& LENREC, int& IERR);
// ---- reading from a database input ------------------------------------------------------
// The next record of NAME in the walk order of its pointer table: NWREC words (at most LENREC)
// into RECORD. 7303 at the end of the group (the next call starts again), 7351 / 7352 within
// and at the end of a chain, 7304 cut to LENREC. On a KTF or KTU input the next record of the
// file whatever its name, which NAME returns; 7301 / 7302 at IEND, -7301 at the end of the file,
// 7354 at FORMAT24.
void GREC73(std::string& NAME, int& NWREC, std::span<float> RECORD, int LENREC, int& IERR);
// The record of NAME with the reference values IREF(1..NREF); the stored references are checked.
void GRES73(std::string_view NAME, int& NWREC, std::span<const int> IREF, int NREF, std::span<float> RECORD,
            int LENREC, int& IERR);
// Words IFIRST, IFIRST + 1, ... of the record with the reference values IREF(1..NREF).
void GREM73(std::string_view NAME, int& NWREC, std::span<const int> IREF, int NREF, int IFIRST,
            std::span<float> RECORD, int LENREC, int& IERR);
// The number of records of NAME, the used extents of its table and its number of references.
void GNRC73(std::string_view NAME, int& NREC, std::span<int> NSIZE, int& NREF, int& IERR);
// Restarts the sequential reading of NAME; a nonzero IORDER becomes its walk order and the
// default one.
void DB_REWIND_GROUP(std::string_view NAME, int IORDER, int& IERR);
// Puts the text words of a text record read from MD-file IFILE back in order when the file
// has the other byte order.
void TEXT_WORD_ORDER(std::string_view NAME, int IFILE, std::span<float> RECORD, int NWREC);
// Single-precision machine constants: 1 the smallest normal number plus one unit (bits
// 0x00800001), 2 2^127, 3 2^-24, 4 2^-23, 5 log10 2 (bits 0x3E9A2099); 0 for other I.
float MACHINE_CONSTANT(int I);

// PREM73 for the whole-file transfer: on a database output it never creates a record or
// enlarges a table (7305 outside the table, 7306 no record).
void PREM73_R(std::string_view NAME, int NWREC, std::span<const int> IREF, int NREF, int IFIRST,
              std::span<float> RECORD, int& LENREC, int& IERR);
// MODE 1: TEXT to the text block WORDS (header NCHAR x 256 + NWORDS, then 4 characters a word,
// the first in the lowest byte); MODE 2: the block back to TEXT, whose length stays as given
// (blank padded or cut); an invalid header gives blanks and NCHAR 0. Other modes do nothing.
// Mode 1 fills at most the words given: a block takes (min(len, 80) - 1) / 4 + 2 of them.
void DB_TEXT_WORDS(std::string& TEXT, int& NCHAR, std::span<float> WORDS, int& NWORDS, int MODE);

}  // namespace kelvo::database
