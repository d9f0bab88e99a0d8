#pragma once
// The data-handling system's module state: the parameter block (error flag, print unit, print
// switches and the settings reached by name through IDHS00), the control array that holds the
// header, the file control blocks, the CD-array descriptors and the buffer pool, the file
// layer's catalogue work area and byte-order settings, and the message routines.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/farray.hpp"

namespace kelvo::database {

// Words of the control array: LENGT may not be set beyond LENGT_CAPACITY.
inline constexpr long LENGT_CAPACITY = 1000000;
inline constexpr long CONTROL_SLACK = 64;

// The extended buffer area: a block of our own memory whose words are addressed by control-array
// indexes from `first` on (they continue the control array).
struct ExtendedArea {
  std::int32_t* base = nullptr;   // mapped block, or null
  long words = 0;                 // words of the block
  long first = LENGT_CAPACITY + CONTROL_SLACK;  // control-array index of its word 0
  bool looked_up = false;         // the size was looked up (first BUOP01)
};

// The block of 8-byte words of DHS_VM_ALLOCATE_WORDS, kept from its first call on.
struct ExtendedWords {
  std::int64_t* base = nullptr;   // mapped block, or null
  long long words = 0;            // 8-byte words of the block
};

// The trace of the buffer pool: the step now under way (the fields every pool routine keeps up
// to date), the counts of calls and words per step kind, and the buffers held per owner.
struct PoolTrace {
  int OP = 0;                     // operation code, 1 IBWT .. 9 ICHK
  int INDX = 0, N = 0, IP = 0, IA = 0, LAD = 0, IST = 0;
  int KIND = 0;                   // step kind of the last step announced
  long long calls[10] = {};       // calls per step kind
  long long words[10] = {};       // words moved per step kind
  int lines = 0;                  // trace lines since the last heading
  int heading = 0;                // last heading printed: 1 buffer steps, 2 page steps
  std::map<int, std::pair<long long, long long>> held;  // owner -> modified, clean buffers
};

struct DhsState {
  // parameter block (defaults at program start; set by name with IDHS00)
  int IERR = 0;                 // error flag: negative after an error until a caller resets it
  int IW = 6;                   // print unit of every report
  int MAXSUB = 36;
  int NWORK = 1000000;
  int NIWORK = 1000000;
  int IPSW[9] = {};             // IPSW01 .. IPSW09, stored only
  int IPSWCD = 0, IPSWMD = 0, IPSWAL = 0, IPSWSA = 0;
  int LENGT = 1000000;
  int NWR = 1024;
  int NWS = 64;
  int NIPRL = 1;
  int LENEXT = 0;
  double LENEXT_GB = 0.0;
  int NBYIN = 8;
  bool LMASY = false, LASY = false, LZERO = true;
  int IZERO = 0;
  int DIRTRA = 16000;
  int FSAVE = 0, MEMA = 0, MEMH = 0, MEMR = 0, MEMP = 0, MEMV = 0;
  int NMDF = 0, NSF = 0, NCDF = 0, NCDA = 0;   // set by OPEN00, read-only by name
  std::vector<int> MMDFU;       // the MD-files' units as OPEN00 was given them

  // file layer: catalogue entries at INDU = 19 x IFILE - 18 in iwork
  int DHS_ENTRY_LENGTH = 19;    // spacing of catalogue entries in the work area
  int DHS_NEXT_INDU = 1;        // position of the next catalogue entry the library places
  FArray<int, 1> iwork;         // integer work area; entry INDU is iwork(INDU+1 : INDU+7)
  FArray<int, 1> byte_order;    // byte_order(1:100): -2 detect, 2 other order, 1 forced, <0 native

  // control array and pool state of the run
  FArray<std::int32_t, 1> ctl;  // ctl(0 : LENGT_CAPACITY + CONTROL_SLACK - 1)
  ExtendedArea ext;
  ExtendedWords ext_words;
  long long use_counter = 1;    // 64 bits: the stamps keep their order for the whole run
  int master_index = 0;         // control block of the master file (0: none)
  int cdfile_index = 0;         // control block of the CD-file (0: none)
  bool restart = false;         // OPEN00 was given a negative NSF
  int buffers_in_array = 0;     // buffers laid out in the control array by BUOP01
  int buffers_extended = 0;     // buffers laid out in the extended area
  int LAD = 0;                  // the buffer of the page IWRB01 brought in last
  int cd_pages_taken = 0;       // CD-file pages taken so far
  int master_blocks_taken = 0;  // master-file blocks taken so far
  std::vector<int> cd_pages;    // cd_pages[IA]: pages created of CD-array IA
  bool cd_write_mode = false;   // NCDW01 runs NCDR01 in write mode
  int iacd03_last = 0;          // IACD03's result of its previous call
  // per MD-file (index IFILE), while it is open: the area [first, first + words) of the file
  // that holds its saved chain of free areas (booked as allocated; words 0: none)
  struct SavedChain {
    int first = 0, words = 0;
  };
  std::array<SavedChain, 26> saved_chain{};
  // the buffer holding each block of the pool, keyed by owner and block address: the lookup
  // where the hashing table has a collision (a buffer it names is checked before it is taken)
  std::unordered_map<std::uint64_t, int> pool_index;
  int cd_file_buffers = 0;  // buffers of the pool owned by the CD-file (its pages)
  // changes of each MD-file's words (writes, open, close), for readers that keep words of a
  // file; md_changes[IFILE], grown as files change
  std::vector<std::uint64_t> md_changes;
  std::uint64_t generation = 0;  // starts of the library state (reset_dhs), kept across them
  // CIO handles of direct files the catalogue opened and has not closed: a fresh start closes
  // them, as no entry can reach them after it
  std::vector<int> direct_handles;
  PoolTrace trace;
};
extern DhsState dhs;

// Counts a change of the words of MD-file IFILE; the count so far (0 for a file never changed).
void note_md_change(int IFILE);
std::uint64_t md_changes(int IFILE);

// Starts the library state afresh with room for `entries` catalogue entries (a test fixture
// calls it first); releases an extended buffer area and closes the direct files still open.
void reset_dhs(int entries = 100);
// Lays out the work areas and the control array where they are not laid out yet (a fresh
// process), keeping every setting; the start routines call it first.
void ensure_dhs_arrays();

// Word i of the control array; indexes from ext.first on address the extended buffer area.
[[nodiscard]] inline std::int32_t& W(long i) {
  if (i >= dhs.ext.first && dhs.ext.base != nullptr) {
    const long k = i - dhs.ext.first;
    if (k < dhs.ext.words) return dhs.ext.base[k];
  }
#ifdef KELVO_BOUNDS_CHECK
  return dhs.ctl(i);
#else
  return dhs.ctl.data()[i - dhs.ctl.lbound(1)];  // one dimension, stride 1: every transfer's hot path
#endif
}
// The n words from index i on, all in one of the two blocks.
[[nodiscard]] inline std::int32_t* words_at(long i) { return &W(i); }

// With a nonzero value stores it as the byte-order setting of file number ifil and returns
// it; with 0 returns the stored setting. File numbers outside 1 to 100 keep no setting: they
// read as -2 (detect at every cataloguing) and a value given for them is returned unstored.
int DHS_PARAM(int value, int ifil);

// Sets (IOP 1) or gets (IOP 2) the parameter named CPAR; reports as the parameter demands.
void IDHS00(std::string_view CPAR, int& IPAR, int IOP);

// The six identification texts, each blank-padded or cut to the length it is given.
void DHS_VERSION(std::string& ID, std::string& TITLE, std::string& VERSION, std::string& TEXT4,
                 std::string& TEXT5, std::string& DATE);
// "DAKROL 3.2-01 /13-AUG-2020/DP" in a field of TEXT's length.
void DHS_VERSION_TEXT(std::string& TEXT);

// Message routines: " ROUTINE CMSG00 CALLED:" and one blank followed by the first `length`
// characters of line (blank-padded), on IW.
void CMSG00(std::string_view line, int length);
void MSGA00(std::string_view text);
void CMSG00_WORDS(int N, const std::int32_t* words);
void MSGW00();
void DHS_WALKBACK();

// The printer of the library's message lines that a program puts in place of the print unit
// IW (kelvo_stru: PRINT_LINE, on its listing). It prints the text, a longer one with a warning
// and cut, and blanks it. Bound for the whole run: the start of the library keeps it.
using LinePrinter = void (*)(std::string& text);
struct MessageBinding {
  LinePrinter line_printer = nullptr;  // nullptr: the lines go to IW
};
extern MessageBinding dhs_messages;

// One line on the print unit IW, or through the bound printer.
void dhs_print(std::string_view line);
// The error report of a routine: three empty lines, " *** ERROR RETURN FROM <routine> ***" and
// "     ERROR FLAG =" with the code in `width` columns.
void dhs_error_report(std::string_view routine, int code, int width = 3);

}  // namespace kelvo::database
