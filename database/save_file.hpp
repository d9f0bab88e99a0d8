#pragma once
// Reading of save files: archives of 32-bit word blocks (control blocks that start a record,
// data blocks of the current record with their sequence numbers, empty blocks) that a
// finite-element program writes and the data-handling system loads back into its database.
//
//   int f = 1, icon = 0;
//   std::array<int, 2> mark{};
//   SADM04(f); TPRW04(f);
//   LCON04(icon, mark);                 // the next record: its two identification marks
//   LOAD04(n, 0, ip, words, 0);         // the next n data words of that record
//
// Every count of a block comes from the file: one that points past its block, the reader's
// buffers or the caller's target makes the record damaged, never a read or write outside them.
// The routines report through dhs.IERR and print on dhs.IW as the DHS does.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace kelvo::database {

inline constexpr int SAVE_MAX_CONTROL = 100;   // control words of one control block at most
inline constexpr int SAVE_BLOCK_HEADER = 3;    // header words of a data block
// Kind words of a block.
inline constexpr int BLOCK_EMPTY = 0, BLOCK_CONTROL = 1, BLOCK_DATA = 2, BLOCK_SKIP = 3;

struct SaveReaderState {
  // state of the run, set up afresh by SADM04 for one save file
  int ISFILE = 0;
  int NWREM = 0;       // words still to move in the current LOAD04 call
  int NWSR = 0;        // block size in words
  int NWBLKH = SAVE_BLOCK_HEADER;
  int IPOBUF = 1;      // buffer holding the current block
  int IPAID = 0;       // start of the staging area
  int IPBUF1 = 1, IPBUF2 = 0;
  int IPPBUF = 4;      // next unread data word of the current block
  int NDBR = 0;        // sequence number expected of the next data block
  int last_status = 0; // status of the last block read, completed by ICHK04
  long long blocks_read = 0;    // blocks read since the set-up
  long long record_block = 0;   // blocks_read when LCON04 took the current record's control block
  // work area words 1 to 2 NWSR + 2 MAXSUB^2: block buffer 1, block buffer 2, staging area
  std::vector<std::int32_t> work;
  // the last control record
  int NWC = 0;
  std::array<std::int32_t, SAVE_MAX_CONTROL> control{};

  // Word i (from 1) of the work area.
  std::int32_t& wk(int i) { return work[static_cast<std::size_t>(i - 1)]; }
  int buffer_start(int which) const { return which == 1 ? IPBUF1 : IPBUF2; }
};
extern SaveReaderState save_reader;   // a test fixture starts with save_reader = {}

// Prepares reading of save file ISFILE (1 to NSF): -2 bad file or block size, -3 work area
// NWORK too small, -4 integer work area NIWORK of 110 words or less.
void SADM04(int& ISFILE);
// Rewinds the save file (direct access: position 0); -1 for a bad file number.
void TPRW04(int& ISFILE);
// Reads the next block into buffer (1 or 2) of the work area.
void TPRD04(int& ISFILE, int buffer);
// Completes the read TPRD04 started and raises the file's high-water mark.
void ICHK04(int& ISFILE);
// Finds a control record; ICON in: below 2 search from the next block, 2 take the current block
// when it is a control block; out: 0 found, -2/-3/-4 found after that warning, 1 end of the save
// file, -1 a read error taken as its end.
void LCON04(int& ICON, std::array<int, 2>& MARK);
// Moves the next NW data words of the current record: ISTYP 0 or less into target, 1 into
// CD-array IF from word IP (advanced), 2 into MD-file IF at item address IP (items of NWSI02
// words, as IAMD03 hands them out; NW units of MDPR02 words; a file of negative sector size gets
// them staged, at most MAXSUB^2 units, in one transfer). Codes -1 transfer
// or bookkeeping, -2 staged load too large, -3 no data block where one is needed (or a block
// whose counts point past it, or a stream cut off by the end of the file), -4 out of sequence.
void LOAD04(int NW, int IF, int& IP, std::span<std::int32_t> target, int ISTYP);
// Completes the transfers under way of database file IFILE (after a staged load). For a file of
// direct transfers it walks the chain of I/O packets from the file's row (forward link at word
// 7, back link at 6, pending word count at 0, high-water mark at 8): every packet with words
// pending must have a transfer of that count recorded by the file layer, and is then cleared
// and unlinked (IARL02). -1 for a file number the database does not have, a transfer status
// that differs from the pending count, or a broken chain. The file layer completes a transfer
// before it returns, so in a run the chain holds no packet and the file's row nothing pending.
void ICHK02(int IFILE);
// The pending word count of the I/O packet at INDX, which is cleared; a packet outside the
// files' rows is also unlinked from its chain (its back neighbour takes the larger high-water
// mark). A packet linked to itself: "Pointer error in chain of I/O packets.", IERR and result -1.
[[nodiscard]] int IARL02(int INDX);
// Steps back one block.
void TPMB04(int& ISFILE);
// One trace line of the reader state when IPSWSA >= 4.
void SAVE_STATE_DUMP(int code);

}  // namespace kelvo::database
