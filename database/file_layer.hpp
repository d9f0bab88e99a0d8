#pragma once
// The database library's file layer: a catalogue of numbered files (entries in the library's
// integer work area, named by their position INDU), opened either for sequential access
// through the I/O runtime (organisation 1) or for direct access through CIO, a small layer of
// positioned reads and writes with 64-bit byte offsets (organisation 2); and the word and
// record transfers on them. No operation stops the run: results are 0 or a positive word
// count for success and negative codes for failure, reported on the print unit IW.
//
// A word is 4 bytes; direct files are addressed by word address from 0 (byte offset 4 a).
// Buffers are spans of words: no transfer touches a word outside the span it is given.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kelvo::database {

// Status codes ISTAT on input.
inline constexpr int ST_NEW = 1, ST_OLD = 2, ST_UNKNOWN = 3, ST_SCRATCH = 5, ST_READ = 6;
// Organisations IORG.
inline constexpr int ORG_SEQUENTIAL = 1, ORG_DIRECT = 2;
// Largest word address returned as MXWORD.
inline constexpr int MXWORD_DIRECT = 2147483640, MXWORD_SEQUENTIAL = 1000000000;
// Largest word count of one system read or write (1 GiB).
inline constexpr int CIO_MAX_WORDS = 268431360;

// The seven words of the catalogue entry at INDU (iwork(INDU+1) to iwork(INDU+7)).
struct Entry {
  int& MXPHYS;   // >= 0: end of data in words (reads are clipped); < 0: -(highest word reached)
  int& IPOS;     // next word number of a sequential unit, from 1
  int& IUINP;    // the caller's unit number
  int& NWS;      // words per sector (direct) or per record (sequential)
  int& IORG;     // 1 sequential, 2 direct
  int& NWTRAN;   // transfer counter; -1 counting off
  int& IUIDNT;   // CIO handle (direct) or unit (sequential)
};
// The entry at INDU; INDU must lie inside the work area (entry_in_work_area).
Entry entry(int INDU);
[[nodiscard]] bool entry_in_work_area(int INDU);

// ---- CIO: positioned system I/O ----------------------------------------------------------
// Opens the file with the flags of the mode (an ISTAT code): NEW create exclusively, OLD
// must exist, UNKNOWN create when missing, SCRATCH create exclusively and remove when
// closed, READ read only. Handle negative on failure with the system error number set;
// size: the file's length in words.
void CIO_OPEN(int mode, int& errnum, int& handle, long long& size_words, std::string_view name);
void CIO_CLOSE(int handle, int& errnum, int& status);
void CIO_COMMIT(int handle, int& errnum, int& status);
// Status: 0 renamed; 1 no old file; -17 name too long; -18 old file not writable; -16 a file
// of the new name cannot be removed; -1 the rename failed.
void CIO_RENAME(std::string_view old_name, std::string_view new_name, int& errnum, int& status);
// Direction 1 writes, any other reads, count words at word address. words: the words
// transferred, or -1 with errnum. A count larger than the buffer, a negative count and a
// write on a handle whose swap flag is set (a file in the other byte order) are refused.
void CIO_TRANSFER(int handle, int direction, long long word_address, int count,
                  std::span<std::int32_t> buffer, int& errnum, int& words);
void CIO_SET_SWAP(int handle, int flag);
[[nodiscard]] bool cio_swap_flag(int handle);

// ---- Catalogue --------------------------------------------------------------------------
// Validates, names, opens and catalogues the file at entry INDU. ISTAT on output: direct 3
// (held data), 4 (new or empty), 5 (scratch), 0 (OLD or READ of an empty file), 6 (database
// file in the other byte order opened OLD: read only); sequential 0, or 5 for SCRATCH.
[[nodiscard]] int ICAT00(int INDU, int NWS, int& MXWORD, int IUINP, std::string_view CNAME,
                         int& ISTAT, int IORG);
// A SCRATCH unit with a generated name at entry DHS_NEXT_INDU; unit < 0: organisation 1 on
// unit -unit, else organisation 2. On success unit receives the INDU used.
[[nodiscard]] int ISCR00(int& unit, int NWS, int& MXWORD);
// As ISCR00 with status UNKNOWN and the given name; unit receives the INDU on every return.
[[nodiscard]] int INAM00(int& unit, int NWS, int& MXWORD, std::string_view name);
// For ISTAT 1 renames an existing file to its name followed by ".bak"; 0 or -205.
[[nodiscard]] int DAOP00(std::string_view name, int ISTAT);

[[nodiscard]] int ICLS00(int INDU);
[[nodiscard]] int ICOM00(int INDU);
[[nodiscard]] int IERC00(int INDU);
[[nodiscard]] int IERC01(int INDU);
[[nodiscard]] int IERS00(int INDU);
[[nodiscard]] int IERG00(int INDU_check, int INDU_read);
[[nodiscard]] int INWS00(int INDU);

// Prints the first `length` characters of line on IW (at most 131, with a warning above 132)
// and blanks the line; with a printer bound in dhs_messages, the printer takes the line.
void IMSG00(std::string& line, int length);

// ---- Transfers --------------------------------------------------------------------------
// Direct transfers of nwords at word address (a multiple of NWS). IOUT00 writes for a
// positive INDU and reads for a negative one; IINP00 the other way round. counter_indu: the
// entry whose NWTRAN counts the words. Result: words transferred; 0 for zero words; -1 bad
// entry, misaligned address or failed transfer; -3 end of data; -7 disk full; -100 nothing
// written.
[[nodiscard]] int IOUT00(int INDU, int nwords, std::span<std::int32_t> buffer, int address,
                         int counter_indu);
[[nodiscard]] int IINP00(int INDU, int nwords, std::span<std::int32_t> buffer, int address,
                         int counter_indu);
// One sequential record of NWS words: ITPO00 writes for a positive INDU, ITPI00 reads.
// Result NWS, or the I/O status made negative.
[[nodiscard]] int ITPO00(int INDU, std::span<std::int32_t> buffer);
[[nodiscard]] int ITPI00(int INDU, std::span<std::int32_t> buffer);
[[nodiscard]] int ITPR00(int INDU);   // rewind
[[nodiscard]] int ITPB00(int INDU);   // backspace one record
// Record irec of a unit opened for direct access by the I/O runtime: option 1 writes, 2
// reads. The I/O status; -3 end of file or missing record on reading; -999 other options.
[[nodiscard]] int IDIR00(int option, int unit, int irec, std::span<std::int32_t> buffer, int nwords);

}  // namespace kelvo::database
