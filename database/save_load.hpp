#pragma once
// Loading a whole save file into the database: the records selected by their identification
// marks are loaded, the others passed over; damaged records are counted and passed over, up to
// 1000 of them. Free-data records (first mark 0) carry descriptors of supermatrices, CD and
// database-file items, command tables and DHS control data; the descriptors of what was loaded
// are collected in a free-data area of a CD-array for the caller.
#include <vector>

namespace kelvo::database {

struct SaveLoadRequest {
  // in
  int IFLAG = 0;             // +- save file number; the sign (with LDSTOP) chooses the load mode
  int NPMARK = 0;            // pairs of marks to load (MPMARK), at least 1; 0 in a pair matches any mark
  std::vector<int> MPMARK;
  int NNMARK = 0;            // pairs of marks not to load (MNMARK)
  std::vector<int> MNMARK;
  int IARR = 0;              // CD-array of free CD data; negative: back to their own array and address
  int IFILE = 0;             // database file of database-file data; negative: back to their own file
  int IAF = 0;               // CD-array of the data-block triples of element-type data
  int IAFREE = 0;            // CD-array of the free-data area; negative: the caller's area from IPFREE
  // in and out
  int IPFREE = 0;            // start of the free-data area
  int LDSTOP = 0;            // in: with IFLAG < 0, mode -3 (0 or more) or -4; out: NFREE
  // out: the counts of the listing
  int loaded = 0, ignored = 0, in_error = 0;
};

// Loads the save file; dhs.IERR: 0 success, 1 success after warnings of the search, -1 a load
// routine, the CD reservation or the reading failed, -2 bad arguments, -6 more than 1000
// damaged records. Records of an element type (first mark not 0) go to LTYP04.
void ADDF04(SaveLoadRequest& a);

// Real seconds: clock, cpu and channel; option 0 stores the readings, 1 gives the time since
// them, 2 and 3 the same with a listing line, -1 nothing, below -1 prints the three values.
void DHS_TIMER(float& clock, float& cpu, float& channel, int option);

}  // namespace kelvo::database
