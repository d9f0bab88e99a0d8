// Allocation accounts in CD-array 10: the account array built at start-up (ALOP03) or adjusted
// after a restart (ALRE03), the header records of the MD-files opened at start-up, the slot and
// chain of free areas of an MD-file, the dump, and the stack allocation of CD-array areas.
//
// Account array: word 1 NWR, word 2 BS = NWR - 3, word 10 L = NMDF x 10 + 11; the ten control
// words of MD-file IFILE at IFILE x 10 + 1 .. + 10 (state, ISAV, IPSL1, IPSL2, IPL1, IPL2, IPLU,
// IPRFI, 0, 0); the allocation pointer of CD-array n at L + n - 1; free-area blocks of BS words
// (link, count, then START/END pairs) from B0 on.
#include <algorithm>
#include <bit>
#include <string>
#include <vector>

#include "database/accounts.hpp"
#include "database/detail.hpp"
#include "database/dhs.hpp"
#include "database/dhs_system.hpp"
#include "database/records.hpp"

namespace kelvo::database {

namespace {
using detail::icol;
// Tracks free space in MD-files and CD-arrays in one integer array, which is read and written
// through get and put. ALOP03 lays the array out; later calls find their way by word 2 (block
// size), word 10 (start of the pointers) and a file's control words. DHS_ACCOUNT_FREE books a
// released MD-file area in the file's slot or chain, and DHS_ACCOUNT_REFILL moves one from the
// chain to the slot. A chain that needs another block gets it from IACD03, out of CD-array 10
// itself. Once dhs.IERR is negative the allocation and release routines return at once, so callers
// must test it after a call.
constexpr int kAccount = 10;

void put(int address, const std::vector<std::int32_t>& w) {
  int ip = address;
  NCDW01(kAccount, ip, static_cast<int>(w.size()), w.data());
}
int get(int address) { return ICDR00(kAccount, address); }
std::vector<std::int32_t> get_words(int address, int n) {
  std::vector<std::int32_t> w(static_cast<std::size_t>(n), 0);
  int ip = address;
  NCDR01(kAccount, ip, n, w.data());
  return w;
}
// Files count from 1, so file 1 has words 11 to 20 and words 1 to 10 stay with the array's own
// header. IPSL1 of file 2 is control(2, 3) = 23.
int control(int IFILE, int k) { return IFILE * 10 + k; }

void blank_lines(int n) {
  for (int k = 0; k < n; ++k) dhs_print("");
}
void error_lines(const char* routine, int code) {
  blank_lines(3);
  dhs_print(std::string(" *** ERROR RETURN FROM ") + routine + " ***");
  dhs_print("");
  dhs_print("     ERROR FLAG =" + icol(code, 3));
}
}  // namespace

int account_word(int address) { return get(address); }
void account_words(int address, std::span<std::int32_t> words) {
  int ip = address;
  NCDR01(kAccount, ip, static_cast<int>(words.size()), words.data());
}
void set_account_words(int address, std::span<const std::int32_t> words) {
  int ip = address;
  NCDW01(kAccount, ip, static_cast<int>(words.size()), words.data());
}

// DB_TEXT_WORDS delivers the words as floats, so their bits are copied; a numeric conversion would
// change both the header and the text.
std::vector<std::int32_t> name_words(std::string_view name) {
  std::string text = detail::fit(name, std::max<std::size_t>(name.size(), 8));
  int nchar = 0, nwords = 0;
  std::vector<float> f(21, 0.0F);
  DB_TEXT_WORDS(text, nchar, f, nwords, 1);
  std::vector<std::int32_t> w(static_cast<std::size_t>(nwords));
  for (int k = 0; k < nwords; ++k) w[static_cast<std::size_t>(k)] = std::bit_cast<std::int32_t>(f[static_cast<std::size_t>(k)]);
  return w;
}

void ALOP03(int NWR, std::span<const int> MMDFU, std::span<const int> LIMITS) {
  if (dhs.IERR < 0) return;
  const int NMDF = dhs.NMDF, NCDA = dhs.NCDA;
  const int BS = NWR - 3;
  const int L = NMDF * 10 + 11;
  // The pointers end at L + NCDA - 1, and B0 is the first address of the form k x BS + 1 beyond
  // them. With BS = 100, NMDF = 2 and NCDA = 10, L is 31, the pointers fill 31 to 40 and B0 is
  // 101.
  const int B0 = ((L + NCDA - 2) / BS + 1) * BS + 1;
  put(1, {NWR, BS, 0, 0, 0, 0, 0, 0, 0, L});
  int next_block = B0;
  for (int i = 1; i <= NMDF; ++i) {
    const bool allocation = MMDFU[static_cast<std::size_t>(i - 1)] > 0;
    const int size = LIMITS[static_cast<std::size_t>(i - 1)];
    // The top starts at NWR + 1, which keeps block 1 for the records of DHS_WRITE_HEADERS. The
    // limit is stored as the first word past the end, hence size + 1. The slot starts empty (0,
    // 0), and only an allocation file gets a first chain block.
    put(control(i, 1), {allocation ? 1 : 0, 0, 0, 0, NWR + 1, size + 1, NWR + 1, allocation ? next_block : 0, 0, 0});
    if (allocation) next_block += BS;
  }
  // Pointers go out in groups of at most ten, each set to 1, the first word of an empty array: 25
  // arrays take groups of 10, 10 and 5.
  for (int n = 0; n < NCDA; n += 10) put(L + n, std::vector<std::int32_t>(static_cast<std::size_t>(std::min(10, NCDA - n)), 1));
  if (next_block > B0) {
    int ip = B0;
    CDAC01(kAccount, ip, next_block - B0, 0);
  }
  // CD-array 10 holds the account itself, so its own pointer must start behind the chain blocks.
  // Left at 1, the first IACD03 on this array would hand out the header words. This has to follow
  // the loop that sets the pointers to 1.
  put(L + kAccount - 1, {next_block});
  if (dhs.IERR < 0) {
    dhs.IERR = -1;
    return error_lines("ALOP03", -1);
  }
  if (dhs.IPSWAL < 0) return;
  dhs_print("     ALLOCATION ACCOUNT OPENED FOR" + icol(NCDA, 4) + " CD-ARRAYS");
  for (int i = 1; i <= NMDF; ++i) {
    if (MMDFU[static_cast<std::size_t>(i - 1)] > 0) dhs_print("     ALLOCATION ACCOUNT OPENED FOR MD-FILE NO." + icol(i, 4));
  }
}

// Only IPL2 is rewritten, and only for allocation files with a positive limit; slot, chain and top
// keep their restored values.
void ALRE03(int NWR, std::span<const int> MMDFU, std::span<const int> LIMITS) {
  (void)NWR;
  if (dhs.IERR < 0 || dhs.NCDA < kAccount) return;
  for (int i = 1; i <= dhs.NMDF; ++i) {
    const int size = LIMITS[static_cast<std::size_t>(i - 1)];
    if (size <= 0 || MMDFU[static_cast<std::size_t>(i - 1)] <= 0) continue;
    int g = MDPR02(i);
    // A unit of 0 counts as 1, since it is the divisor below. A limit of 1000 with unit 4 stores
    // 251.
    if (g == 0) g = 1;
    put(control(i, 6), {size / g + 1});
  }
  if (dhs.IERR < 0) {
    dhs.IERR = -1;
    return error_lines("ALRE03", -1);
  }
  if (dhs.IPSWAL < 0) return;
  for (int i = 1; i <= dhs.NMDF; ++i) {
    if (MMDFU[static_cast<std::size_t>(i - 1)] > 0) dhs_print("     ALLOCATION ACCOUNT MODIFIED FOR MD-FILE NO." + icol(i, 4));
  }
}

// Each record is a name, a count and its data, where the count includes itself: 6 for SCRATCH, 11
// for ALLOCATE (ten control words) and 5 for IEND. The records are gathered in one vector and
// written with a single transfer from word 1. The first failing file ends the loop.
void DHS_WRITE_HEADERS() {
  if (dhs.IERR < 0) return;
  for (int i = 1; i <= dhs.NMDF; ++i) {
    const int J = 19 * i;
    if (W(J + CB_KMAX) == 0 || W(J + CB_SECTOR) < 0) continue;
    std::vector<std::int32_t> area = name_words("SCRATCH");
    area.insert(area.end(), {6, W(J + CB_MRC), W(J + CB_NIPREA), 1, 0, 0});
    // The first two tests must precede get, which reads CD-array 10 and needs that array to exist.
    if (dhs.NCDA >= kAccount && dhs.cdfile_index > 0 && get(control(i, 1)) > 0) {
      const std::vector<std::int32_t> alloc = name_words("ALLOCATE");
      area.insert(area.end(), alloc.begin(), alloc.end());
      area.push_back(11);
      const std::vector<std::int32_t> words = get_words(control(i, 1), 10);
      area.insert(area.end(), words.begin(), words.end());
    }
    const std::vector<std::int32_t> iend = name_words("IEND");
    area.insert(area.end(), iend.begin(), iend.end());
    area.insert(area.end(), {5, 0, 0, 0, 0});
    int ip = 1;
    MAWS02(i, ip, static_cast<int>(area.size()), area.data());
    if (dhs.IERR < 0) return;
  }
}

// Books the area START up to, but not including, END at the first place found: the empty slot, a
// hole in a chain block, the end of a block with room, or a new block. Neighbouring areas are not
// merged here.
void DHS_ACCOUNT_FREE(int IFILE, int START, int END) {
  if (dhs.IERR < 0) return;
  if (get(control(IFILE, 3)) <= 0) return put(control(IFILE, 3), {START, END});
  const int BS = get(2);
  int block = get(control(IFILE, 8));
  int last = 0;
  while (block > 0 && dhs.IERR >= 0) {
    const int count = get(block + 1);
    for (int j = 1; j <= count; ++j) {
      if (get(block + 2 * j) <= 0) return put(block + 2 * j, {START, END});
    }
    // The new pair takes words 2 x count + 2 and 2 x count + 3 of the block, counted from 0, so
    // the second must stay below BS. With BS = 10 a block holds 4 pairs: count 3 gives 9 < 10,
    // count 4 gives 11.
    if (2 * count + 3 < BS) {
      put(block + 1, {count + 1});
      return put(block + 2 * (count + 1), {START, END});
    }
    last = block;
    block = get(block);
  }
  const int fresh = IACD03(kAccount, BS);
  if (dhs.IERR < 0) return;
  // The block is complete, with link 0 as the end of the chain, before anything points to it. It
  // is then hung on the last block, or on IPRFI if the file had no chain.
  put(fresh, {0, 1, START, END});
  if (last > 0) {
    put(last, {fresh});
  } else {
    put(control(IFILE, 8), {fresh});
  }
}

// Overwrites the slot with the chain's free area of highest START, so whatever the slot still
// holds must be used up or booked elsewhere first.
void DHS_ACCOUNT_REFILL(int IFILE) {
  if (dhs.IERR < 0) return;
  int best_start = 0, best_end = 0, best_block = 0, best_j = 0;
  for (int block = get(control(IFILE, 8)); block > 0 && dhs.IERR >= 0; block = get(block)) {
    const int count = get(block + 1);
    for (int j = 1; j <= count; ++j) {
      const int s = get(block + 2 * j);
      // Starting from 0 also skips the holes, whose START is 0.
      if (s > best_start) {
        best_start = s;
        best_end = get(block + 2 * j + 1);
        best_block = block;
        best_j = j;
      }
    }
  }
  if (best_block > 0) {
    put(best_block + 2 * best_j, {0, 0});
    int count = get(best_block + 1);
    // Only a pair at the end shortens the block, together with holes directly before it: with
    // count 3, taking pair 3 when pair 2 is a hole leaves count 1. A pair in the middle stays as a
    // hole for DHS_ACCOUNT_FREE to fill.
    if (best_j == count) {
      --count;
      while (count > 0 && get(best_block + 2 * count) <= 0) --count;
      put(best_block + 1, {count});
    }
  }
  // With no free area in the chain this writes 0, 0, which marks the slot empty.
  put(control(IFILE, 3), {best_start, best_end});
}

void DHS_ACCOUNT_DUMP(int IFILE) {
  dhs_print("");
  dhs_print(" Dump of allocation account of file" + icol(IFILE, 3));
  if (dhs.IERR < 0) {
    dhs_print("");
    dhs_print("     Dump is prohibited by the error flag");
    return;
  }
  const std::vector<std::int32_t> c = get_words(control(IFILE, 1), 10);
  if (c[0] < 1) {
    dhs_print("");
    dhs_print("     This is a Non-Allocation file");
    return;
  }
  dhs_print("     Main parameters: ISAV=" + icol(c[1], 6) + " IPSL1=" + icol(c[2], 15) + " IPSL2=" + icol(c[3], 15));
  dhs_print(std::string(33, ' ') + " IPL1 =" + icol(c[4], 15) + " IPL2 =" + icol(c[5], 15));
  dhs_print(std::string(21, ' ') + " IPLU=" + icol(c[6], 6) + " IPRFI=" + icol(c[7], 12));
  dhs_print("");
  dhs_print("     Internal free areas:   START      LENGTH    DISTANCE");
  long long total = 0;
  if (c[3] - c[2] > 0) {
    dhs_print(std::string(21, ' ') + icol(c[2], 12) + icol(c[3] - c[2], 12));
    total += c[3] - c[2];
  }
  bool any = false;
  int areas = 0, empty = 0, previous_end = 0;
  const int BS = get(2);
  for (int block = c[7]; block > 0 && dhs.IERR >= 0;) {
    const std::vector<std::int32_t> head = get_words(block, 2);
    // The count is held to what a block can take, 49 pairs for BS = 100, so a damaged count cannot
    // make the dump read past the block.
    const int count = std::clamp(head[1], 0, (BS - 2) / 2);
    if (count > 0) any = true;
    const std::vector<std::int32_t> b = get_words(block + 2, 2 * count);
    for (int j = 1; j <= count; ++j) {
      const int s = b[static_cast<std::size_t>(2 * j - 2)], e = b[static_cast<std::size_t>(2 * j - 1)];
      if (e - s < 1) {
        ++empty;
        continue;
      }
      total += e - s;
      // After 999 areas the lines stop unless IPSWAL is above 2, but the totals go on. The
      // distance runs from the end of the previously listed area and may be negative, as the chain
      // is not sorted by address.
      if (areas < 999 || dhs.IPSWAL > 2) {
        dhs_print(std::string(21, ' ') + icol(s, 12) + icol(e - s, 12) + icol(areas == 0 ? 0 : s - previous_end, 12));
      }
      ++areas;
      previous_end = e;
    }
    block = head[0];
  }
  if (!any) {
    dhs_print(std::string(26, ' ') + "None");
    return;
  }
  dhs_print("");
  dhs_print("     Internal free areas total length:" + icol(total, 10) + "   Number of empty entries" + icol(empty, 6));
}

int CD_CHAIN_FREE_WORDS(int IA, int IP) {
  const int NWR = W(3);
  const int JC = dhs.cdfile_index;
  // Only whole blocks count, each giving NWR - 3 words. With NWR = 103, a difference of 250 gives
  // 2 blocks and 200 words; if the array now ends at word 300 and IP is 251, another 50 make 250.
  const long long unused = (static_cast<long long>(W(JC + CB_KMAX)) - W(JC + CB_MRC) - 1) / NWR;
  const long long free_words = unused * (NWR - 3) + (static_cast<long long>(W(JC + 4 * IA + 8)) - IP + 1);
  // The sum is formed in 64 bits and clamped, so a huge file cannot wrap round to a negative
  // count.
  return static_cast<int>(std::clamp<long long>(free_words, -2147483647LL, 2147483647LL));
}

// Takes NW words at the top of the array: with the pointer at 1, NW = 100 returns 1 and leaves
// 101. A failure returns the last successful address, not 0, so only dhs.IERR tells the two apart.
int IACD03(int IARR, int NW) {
  if (dhs.IERR < 0) return dhs.iacd03_last;
  const auto entry_line = [&] { return "     ENTERING IACD03 : IARR=" + icol(IARR, 6) + " NW=" + icol(NW, 6); };
  if (dhs.IPSWAL > 2) {
    dhs_print("");
    dhs_print(entry_line());
  }
  const auto failure = [&](int code) {
    dhs.IERR = code;
    error_lines("IACD03", code);
    dhs_print(entry_line());
    return dhs.iacd03_last;
  };
  if (IARR < 1 || IARR > dhs.NCDA || NW < 0) return failure(-2);
  const int L = get(10);
  int P = get(L + IARR - 1);
  if (dhs.IERR < 0) return failure(-1);
  // A request for 0 words reports the top without moving it.
  if (NW == 0) return dhs.iacd03_last = P;
  // A pointer below 1 is no error: the flag is 2 only while the warning is printed, then the
  // allocation goes on from word 1.
  if (P < 1) {
    dhs.IERR = 2;
    dhs_print(entry_line());
    blank_lines(3);
    dhs_print(" *** WARNING FROM IACD03 *** FLAG =" + icol(2, 3) + " ALLOCATION POINTER IS NEGATIVE. IP=" + icol(P, 6));
    P = 1;
    dhs.IERR = 0;
    dhs_print("");
    dhs_print("     LEAVING IACD03 : IP=" + icol(1, 6));
  }
  // Checked before the pointer is stored, so a request that does not fit leaves the account as it
  // was.
  if (CD_CHAIN_FREE_WORDS(IARR, P) < NW) return failure(-3);
  put(L + IARR - 1, {P + NW});
  if (dhs.IERR < 0) return failure(-1);
  if (dhs.IPSWAL > 2) {
    dhs_print("");
    dhs_print("     LEAVING IACD03 : IP=" + icol(P, 6));
  }
  return dhs.iacd03_last = P;
}

// Gives words back in stack order. With the pointer at 101, releasing 50 words at 51 lowers it to
// 51; releasing 50 words at 1 is accepted but changes nothing, because the area is not on top.
void RECD03(int IARR, int IP, int NW) {
  if (dhs.IERR < 0) return;
  const auto entry_line = [&] {
    return "     ENTERING RECD03 : IARR=" + icol(IARR, 6) + " IP=" + icol(IP, 6) + " NW=" + icol(NW, 6);
  };
  if (dhs.IPSWAL > 2) {
    dhs_print("");
    dhs_print(entry_line());
  }
  const auto failure = [&](int code, int P) {
    dhs.IERR = code;
    error_lines("RECD03", code);
    dhs_print(entry_line());
    if (code == -3) {
      dhs_print("");
      dhs_print("     FIRST FREE ELEMENT IN CD-ARRAY:" + icol(P, 6));
    }
  };
  if (IARR < 1 || IARR > dhs.NCDA || IP < 1 || NW < 1) return failure(-2, 0);
  const int L = get(10);
  const int P = get(L + IARR - 1);
  if (dhs.IERR < 0) return failure(-1, 0);
  // 64 bits, because IP + NW may exceed the range of int.
  const long long end = static_cast<long long>(IP) + NW;
  if (end > P) return failure(-3, P);
  if (end == P) put(L + IARR - 1, {IP});
  if (dhs.IERR < 0) return failure(-1, P);
  if (dhs.IPSWAL > 2) {
    dhs_print("");
    dhs_print("     LEAVING RECD03");
  }
}

namespace {
// Raises the error flag and supplies the 0 that the three queries return for a file number out of
// range.
int query_failure(const char* routine, int IFILE) {
  dhs.IERR = -1;
  error_lines(routine, -1);
  if (std::string(routine) == "NWSI02") {
    dhs_print("");
    dhs_print("      IFILE=" + icol(IFILE, 5));
  }
  return 0;
}
}  // namespace

// Words per item: the sector length divided by the unit, at least 1, or 0 where the KMAX word is
// 0. The NIPREA word packs two numbers: 2004 gives 4 from MDPR02 and 2 from MDIP02, so a sector of
// 512 has items of 128 words.
int NWSI02(int IFILE) {
  if (dhs.IERR < 0) return 0;
  if (IFILE < 1 || IFILE > dhs.NMDF) return query_failure("NWSI02", IFILE);
  const int J = 19 * IFILE;
  if (W(J + CB_KMAX) == 0) return 0;
  const int g = std::max(W(J + CB_NIPREA) % 1000, 1);
  return std::max(W(J + CB_SECTOR) / g, 1);
}

int MDPR02(int IFILE) {
  if (dhs.IERR < 0) return 0;
  if (IFILE < 1 || IFILE > dhs.NMDF) return query_failure("MDPR02", IFILE);
  return W(19 * IFILE + CB_NIPREA) % 1000;
}

int MDIP02(int IFILE) {
  if (dhs.IERR < 0) return 0;
  if (IFILE < 1 || IFILE > dhs.NMDF) return query_failure("MDIP02", IFILE);
  return W(19 * IFILE + CB_NIPREA) / 1000;
}

}  // namespace kelvo::database
