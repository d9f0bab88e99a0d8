#pragma once
// Areas of MD-files: allocation of runs of words from a file's account (slot, chain of free
// areas, top), their release, the fill of an area with one integer, and the chunks of one
// block per data group from which the record layer takes its result records.
//
//   int f = -1;                       // file 1 with the soft limit: may spill to a later file
//   const int ip = IAMS03(f, 100);    // 100 words; f returns the file used; 0 on failure
//   REMS03(f, ip, 100);               // given back: joins the slot, the chain or the top
//
// Every area starts on the grid 1 + k g of the file's allocation unit g and its length is a
// multiple of g. The outcome is the error flag dhs.IERR: 0, negative an error, positive a
// condition (3: taken above the soft limit; 1 and 2: a release that was not booked).
#include <array>
#include <string>
#include <string_view>

namespace kelvo::database {

// Allocators: the first word address (IAMD03: item address in items of NWSI02 words) of a
// new area of NW words (items); 0 on failure.
[[nodiscard]] int IAMS03(int& IFILE, int NW);
// IAMS03's usual case in one pass: NW words at the top of file IFILE where nothing is printed,
// the file's slot cannot take them and no free area is searched; the area's first word, or 0
// with nothing changed (IAMS03 then decides).
[[nodiscard]] int top_area(int IFILE, int NW);
[[nodiscard]] int IAMD03(int& IFILE, int NW);
[[nodiscard]] int IAMI03(int& IFILE, int NW);
// Release of NW words (REMD03: items) at IP.
void REMS03(int IFILE, int IP, int NW);
void REMD03(int IFILE, int IP, int NW);
void REMI03(int IFILE, int IP, int NW);
// NW copies of the integer I into MD-file IFILE from word address IP; IP returns advanced.
void MDCI02(int IFILE, int& IP, int NW, int I);

// Chunks of result records: one block of NWR words per data group, 50 slots.
inline constexpr int CHUNK_SLOTS = 50;
struct ChunkTable {
  // state of the run
  int CS = 0;                       // chunk size (NWR)
  int owner = 0;                    // output file that owns the table; 0 free
  std::string marker = std::string(8, ' ');
  int count = 0;                    // slots made so far (the highest group seen)
  std::array<int, CHUNK_SLOTS> next{};  // next free word of each slot's chunk
  std::array<int, CHUNK_SLOTS> left{};  // words left in it
};
struct AreaState {
  // state of the run: each allocator warns at most once
  std::array<bool, 3> warned{};
  ChunkTable chunks;
};
extern AreaState areas;             // a test fixture starts with areas = {}

// IP of a new record area of NW words on output file IFILE from the chunk of group IGRP;
// IFILE = 0 gives back all chunk space not yet used. IERR: 0, -7319 or -7318.
void CHNK73(std::string_view NAME, int IGRP, int unused, int IFILE, int& IP, int NW, int& IERR);

}  // namespace kelvo::database
