#pragma once
// The data-handling system: start-up of the control array (OPEN00 and its set-up steps), the
// buffer pool with its hashing table, the buffered transfer and the word transfer of MD-files.
// Every routine reports through the error flag dhs.IERR and its report lines on dhs.IW.
//
// Control-array layout: header at indexes 0 to 8 (LENGT, low-water index, IXHASH, NWR, NBUF,
// NMDF, NSF, NCDF, 19); MD-file IFILE's control block at J = 19 IFILE (J - 2 extension link,
// J NWTR, J + 1 pending write-back, J + 2 NIPREA, J + 3 sector word, J + 4 KMAX, J + 5 INDF =
// J - 18, J + 6 / J + 7 buffer chain, J + 8 MRC); SAVE-file blocks; the master file and the
// CD-file blocks and the CD-array descriptors; then the pool.
#include <cstdint>
#include <span>

namespace kelvo::database {

// Buffer node words relative to its index x.
inline constexpr int BUF_BACK = 6, BUF_FWD = 7, BUF_ADDR = 8, BUF_OWNER = 9, BUF_STAMP = 10, BUF_DATA = 11;
// Control-block words relative to J.
inline constexpr int CB_NWTR = 0, CB_PENDING = 1, CB_NIPREA = 2, CB_SECTOR = 3, CB_KMAX = 4, CB_INDF = 5,
                     CB_MRC = 8, CB_EXTENSION = -2;

// ---- start-up ---------------------------------------------------------------------------------
void OPEN00(int NCDA, int NMDF, int NSF, int& NWR, std::span<int> MNWSR, std::span<const int> MNWS,
            std::span<const int> MCDFU, std::span<const int> MMDFU, std::span<const int> MSFU);
void MDOP00(int NMDF, int& NWR, std::span<const int> MNWS, std::span<const int> MMDFU, std::span<int> LIMITS);
void SAOP00(int NSF, std::span<int> MNWSR, std::span<const int> MSFU);
void CDOP00(int NCDA, int& NWR, std::span<const int> MCDFU);
void BUOP01();

// Commits NBYTES bytes of our own memory as the extended buffer area; OFFSET receives the byte
// offset of its first word in the control array's index space (4 bytes a word), -1 when the
// memory cannot be had.
void DHS_VM_ALLOCATE(long long NBYTES, long long& OFFSET);
// Commits NWORDS words of 8 bytes of our own memory and keeps the block: OFFSET receives its
// first word's offset in 8-byte words (VM_WORDS_OFFSET, an index beyond every index of the
// control array and its extended area); a later call returns the offset of the same block
// whatever NWORDS it asks for. -1 when the memory cannot be had.
inline constexpr long long VM_WORDS_OFFSET = 1LL << 30;
void DHS_VM_ALLOCATE_WORDS(long long NWORDS, long long& OFFSET);
// The 8-byte words of the block at OFFSET (empty when OFFSET names no block).
[[nodiscard]] std::span<std::int64_t> dhs_vm_words(long long OFFSET);
// Releases the area at OFFSET bytes (the extended buffer area, or the block of 8-byte words at
// VM_WORDS_OFFSET x 8); a failure is ignored.
void DHS_VM_FREE(long long OFFSET);
// Memory of the machine in words (bytes / NBYIN): available and total physical memory, swap
// (the page file) and address space; ISTAT -1 when the query fails.
void DHS_MEMORY_STATUS(long long& PHYS_AVAIL, long long& PHYS_TOTAL, long long& PAGEFILE,
                       long long& VIRTUAL_AVAIL, int& ISTAT);

// ---- buffer pool ------------------------------------------------------------------------------
// The buffer of owner INDX holding 0-based word offset IP (> 0, moved to the front of the
// owner's chain, NWREQ = 0); 0 when no block of the next NWREQ words is buffered; minus the
// buffer of the nearest later block, NWREQ then the words up to it.
[[nodiscard]] int IBTS02(int INDX, int IP, int& NWREQ);
// A buffer for owner INDX (LAD > 0: that one), written back when modified, out of the hashing
// table, cleared and at the front of INDX's chain; negative on failure.
[[nodiscard]] int IBGT02(int INDX, int block_address, int LAD);
void CLOS02();
void HCHK02();
// Enters buffer t (its block address and owner set) in the hashing table.
void hash_enter(int t);
// Whether buffer t can be found through the hashing table: its slot h names it or marks a
// collision (the owner's chain is walked then).
[[nodiscard]] bool pool_hash_holds(int t, int& h);
// The entry of slot h of the hashing table.
[[nodiscard]] int pool_hash_slot(int h);
// The 1-based number of buffer t in the pool (control-array buffers first).
[[nodiscard]] int pool_buffer_number(int t);
// Stamps buffer t with the use counter and advances the counter.
void pool_stamp(int t);
// Moves node t to the front of the chain headed by head.
void pool_move_front(int head, int t);

// ---- trace ------------------------------------------------------------------------------------
// Operation codes of the pool's trace (dhs.trace.OP); IERR marks the step that failed.
enum TraceCode { OP_IBWT = 1, OP_IBRD, OP_IERR, OP_MAWT, OP_MARD, OP_FLSH, OP_IAWT, OP_IARD, OP_ICHK };
// Step kinds of the buffered transfer and the word transfer.
enum TraceStep {
  STEP_REQUEST = 0,  // a request begins (N its words)
  STEP_PART = 1,     // part of a block moved in a buffer
  STEP_BLOCK = 2,    // a whole block moved in a buffer
  STEP_GAP = 3,      // a cleared gap block written to the file
  STEP_FILL = 4,     // a block read from the file into a buffer
  STEP_DIRECT = 5,   // a direct transfer between the caller's array and the file
  STEP_DROP = 6,     // buffers dropped under a direct write
  STEP_WRITEBACK = 7,// a modified buffer written back (stolen or written behind)
  STEP_OVERLAY = 8,  // modified buffers laid over a direct read
  STEP_DONE = 9      // the request ends
};
// Counts the current step (dhs.trace) under its kind and prints it as the trace levels
// |IPSWMD| and |IPSWCD| ask; a step under OP_IERR is always printed with the owner's chain.
void dhs_trace(int kind);
// While IPSWMD is not 0: records a step (owner INDX, N words, 0-based offset V, position pos in
// the caller's array, buffer LAD, status IST) under operation code op and traces it.
void trace_step(int op, int kind, int INDX, long long N, long long V, long long pos, int LAD, int IST = 0);
// Prints the step now in dhs.trace as the failing one (operation code IERR, status code).
void trace_failure(int code);
// Sets the owner word of buffer t, keeping the counts of modified and clean buffers per owner
// while IPSWMD is not 0.
void pool_set_owner(int t, int owner);

// ---- buffered transfer ------------------------------------------------------------------------
// NW words between A and owner INDX from 1-based word address IP on; NW or a negative code.
[[nodiscard]] int IBWT02(int INDX, int NW, const std::int32_t* A, int& IP);
[[nodiscard]] int IBRD02(int INDX, int NW, std::int32_t* A, int& IP);
// IBWT02 for NW >= 1 words within the block of the owner's most recently used buffer (records
// written one after the other): the same steps in one pass; 0 (nothing done) for any other
// request.
[[nodiscard]] int pool_write_front(int INDX, int NW, const std::int32_t* A, int& IP);

// ---- word transfer ----------------------------------------------------------------------------
void MAWT02(int IFILE, int& IPT, int NW, const std::int32_t* A);
void MAWS02(int IFILE, int& IPT, int NW, const std::int32_t* A);
void MAWI02(int IFILE, int& IPT, int NW, const std::int32_t* A);
void MARS02(int IFILE, int& IPT, int NW, std::int32_t* A);
void MARD02(int IFILE, int& IPT, int NW, std::int32_t* A);
void MARI02(int IFILE, int& IPT, int NW, std::int32_t* A);

// ---- CD-arrays --------------------------------------------------------------------------------
// Offset of word JJ of CD-array IA in the page that holds it (read from the CD-file or created),
// linked in the array's ring; the page's buffer is dhs.LAD. Negative on failure.
[[nodiscard]] int IWRB01(int IA, int JJ, int INDI);
void NCDR01(int IA, int& IP, int NW, std::int32_t* IARRAY);
// The words IP to IP + NW - 1 of CD-array IA in place, where a page already in the pool holds
// them all and NCDR01 (write false) or NCDW01 (write true) would print no line: the page is
// used as that routine uses it (for a write: marked modified, the array's written words raised
// to IP + NW - 1), and the caller reads or sets the words right away, before any other transfer
// through the pool. nullptr otherwise: the caller goes through NCDR01 or NCDW01.
[[nodiscard]] std::int32_t* cd_words_in_place(int IA, int IP, int NW, bool write);
// After words of CD-array IA read in place (write false) were changed there, before any other
// transfer: their page is marked modified, as a write of them through NCDW01 would mark it.
void cd_page_changed(int IA);
void NCDW01(int IA, int& IP, int NW, const std::int32_t* IARRAY);
[[nodiscard]] int ICDR00(int IA, int IP);
void CDAC01(int IARR, int& IP, int NW, int ICD);

}  // namespace kelvo::database
