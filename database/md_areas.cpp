// Areas of MD-files taken from and given back to the file's account (control words at
// IFILE x 10 + k of the account array: 1 state, 3/4 the slot [IPSL1, IPSL2), 5 the top IPL1,
// 6 the limit IPL2, 7 the lowest allocatable word IPLU, 8 the first free-area block IPRFI), the
// fill of an area with one integer, and the chunk table of result records.
#include <algorithm>
#include <array>
#include <initializer_list>
#include <cstdlib>
#include <string>
#include <vector>

#include "database/accounts.hpp"
#include "database/areas.hpp"
#include "database/detail.hpp"
#include "database/dhs.hpp"
#include "database/dhs_system.hpp"
#include "database/file_layer.hpp"

namespace kelvo::database {

// Shared by the allocation and chunk code: warned keeps one flag per AllocKind index, so the
// low-space warning is printed once for each kind, and chunks is the table CHNK73 works on.
AreaState areas;

namespace {
using detail::icol;

int control(int IFILE, int k) { return IFILE * 10 + k; }
int get(int address) { return account_word(address); }
void put(int address, std::initializer_list<std::int32_t> w) { set_account_words(address, w); }

void blank_lines(int n) {
  for (int k = 0; k < n; ++k) dhs_print("");
}
void message_line(std::string text) { IMSG00(text, static_cast<int>(text.size())); }

// n raised to the next multiple of g (g >= 1).
long long raised(long long n, long long g) { return g == 1 ? n : ((n - 1) / g + 1) * g; }

// Clears entry j of a free-area block; the block's count shrinks when the entry was its last,
// and by one more for every empty entry that then ends the block.
void clear_entry(int block, int j) {
  // A block holds the link to the next block in word 0, its count in word 1 and entry j in words
  // 2j and 2j + 1. A cleared entry inside the block stays as 0, 0. With count 3 and entry 2
  // already empty, clearing entry 3 brings the count down to 1.
  put(block + 2 * j, {0, 0});
  int count = get(block + 1);
  if (j != count) return;
  --count;
  while (count > 0 && get(block + 2 * count) <= 0) --count;
  put(block + 1, {count});
}

// ---- allocation ---------------------------------------------------------------------------

struct AllocKind {
  const char* name;
  int index;         // of the warning memory
  bool items;        // NW and the result in items of NWSI02 words
  const char* warning;
  const char* size_end;
  const char* pointer_end;
};
constexpr AllocKind kIAMS{"IAMS03", 0, false, "   * WARNING from IAMS03 *", "GByte file size.", " on the current version."};
constexpr AllocKind kIAMD{"IAMD03", 1, true, "   * WARNING from IAMD03 * ", "GB file size.", " on the current processor."};
constexpr AllocKind kIAMI{"IAMI03", 2, false, "   * WARNING from IAMI03 * ", "GB file size.", " on the current processor."};

// The outcome of one file tried: the area's first word (0 none) and what the report needs.
struct Attempt {
  long long address = 0;
  bool protect = false;
  long long lim = 0, iplu = 0, ipl1 = 0;
};

// The placement of NWA words in the free area [a, b): the new area's start, and the free area
// left, or false when the area is passed over.
bool place(long long a, long long b, long long nwa, long long iplu, long long& at, long long& fa, long long& fb) {
  // The new area takes the low end when a is at or above iplu, otherwise the high end, provided
  // that it then starts at or above iplu. For [100, 200) and 30 words: iplu 1 gives 100 and leaves
  // [130, 200); iplu 150 gives 170 and leaves [100, 170); iplu 180 fails, as 170 is below it.
  if (b - nwa < a) return false;
  if (a >= iplu) {
    at = a;
    fa = a + nwa;
    fb = b;
    return true;
  }
  if (b - nwa >= iplu) {
    at = b - nwa;
    fa = a;
    fb = b - nwa;
    return true;
  }
  return false;
}

// The top of file K: [IPL1, IPL1 + NWA) when it stays within lim (IPL1 as read: `top`).
bool take_top(int K, long long nwa, Attempt& t, long long top, long long s1, long long s2) {
  if (dhs.IERR < 0) return false;
  t.ipl1 = top;
  if (top + nwa > t.lim) return false;
  if (top < t.iplu) {
    if (t.lim - nwa < t.iplu) return false;
    // The words between the top and iplu cannot hold this area and become the new slot. An account
    // has one slot, so a non-empty old one goes to the free areas first. With top 50, iplu 101 and
    // 20 words, the slot becomes [50, 101), the area starts at 101 and the top moves to 121.
    if (s2 - s1 >= 1 && s1 > 0) DHS_ACCOUNT_FREE(K, static_cast<int>(s1), static_cast<int>(s2));
    put(control(K, 3), {static_cast<int>(top), static_cast<int>(t.iplu)});
    top = t.iplu;
  }
  t.address = top;
  put(control(K, 5), {static_cast<int>(top + nwa)});
  return dhs.IERR >= 0;
}

// Slot, chain and top of file K (top_only: the top alone, with the full limit).
Attempt try_file(int K, long long nwa, bool soft, bool top_only) {
  Attempt t;
  // the control words 1 to 8 of the file in one read: this runs for every record written
  std::array<std::int32_t, 8> c{};
  account_words(control(K, 1), c);
  auto word = [&](int k) -> long long { return c[static_cast<std::size_t>(k - 1)]; };
  const long long state = word(1);
  if (dhs.IERR < 0) return t;
  if (state < 1 || state == 3) {
    t.protect = state == 3;
    return t;
  }
  if (dhs.IPSWAL > 3) DHS_ACCOUNT_DUMP(K);
  t.iplu = word(7);
  t.lim = word(6);
  // Dividing before multiplying drops the remainder: 1005 gives 100 * 8 = 800. The part held back
  // is open to the last attempt in allocate, which sets top_only.
  if (soft && !top_only) t.lim = (t.lim / 10) * 8;
  const long long s1 = word(3), s2 = word(4);
  if (dhs.IERR < 0) return t;
  t.protect = t.lim < 0;
  if (!top_only) {
    long long at = 0, fa = 0, fb = 0;
    if (place(s1, s2, nwa, t.iplu, at, fa, fb)) {
      put(control(K, 3), {static_cast<int>(fa), static_cast<int>(fb)});
      if (fb - fa < 1) DHS_ACCOUNT_REFILL(K);
      t.address = at;
      return t;
    }
    // The chain is walked only when the slot is too short and starts above iplu; otherwise the top
    // is tried at once. top_area repeats this condition and has to change with it.
    if (s2 - nwa < s1 && s1 > t.iplu) {
      for (int block = static_cast<int>(word(8)); block > 0 && dhs.IERR >= 0; block = get(block)) {
        const int count = get(block + 1);
        for (int j = 1; j <= count && dhs.IERR >= 0; ++j) {
          const long long a = get(block + 2 * j), b = get(block + 2 * j + 1);
          if (a <= 0 || !place(a, b, nwa, t.iplu, at, fa, fb)) continue;
          if (fb - fa < 1) {
            clear_entry(block, j);
          } else {
            put(block + 2 * j, {static_cast<int>(fa), static_cast<int>(fb)});
          }
          t.address = at;
          return t;
        }
      }
      if (dhs.IERR < 0) return t;
    }
  }
  // take_top sets address before its last put, so an error there would leave the address of an
  // area that was not booked; hence the reset.
  if (!take_top(K, nwa, t, word(5), s1, s2)) t.address = 0;
  return t;
}

// Looks only at files numbered above K, so the search in allocate moves upward and comes to an
// end. A file whose MDPR02 is 0 is not chosen.
int next_compatible(int K, int g, int u) {
  for (int j = K + 1; j <= dhs.NMDF; ++j) {
    const int gj = MDPR02(j);
    if (gj != 0 && gj == g && NWSI02(j) == u) return j;
  }
  return 0;
}

std::string flag_line(int code, int caller, int NW) {
  return "     ERROR FLAG =" + icol(code, 3) + "  IFILE=" + icol(caller, 5) + "  NW=" + icol(NW, 8);
}

void report_failure(const AllocKind& k, int caller, int NW, int K, const Attempt& t, long long nwa) {
  const int code = dhs.IERR;
  const std::string error_return = std::string(" *** ERROR RETURN FROM ") + k.name + " ***";
  if (code == -2 || code == -1) {
    blank_lines(2);
    dhs_print(error_return);
    dhs_print(flag_line(code, caller, NW));
  } else if (code == -319) {
    blank_lines(2);
    dhs_print(error_return);
    const std::string l = "     File is protected against writing. IFILE=" + icol(caller, 5);
    dhs_print(l);
    message_line(l);
  } else if (dhs.IPSWAL >= 0) {
    blank_lines(2);
    dhs_print(error_return);
    dhs_print(flag_line(code, caller, NW));
    const std::string l = "     Allocation not possible or space not available in file" + icol(caller, 5);
    dhs_print(l);
    message_line("");
    message_line(" *** Error in DHS file area allocation.");
    message_line(l);
    if (t.lim - nwa < t.iplu || t.lim - nwa < t.ipl1)
      message_line("     Previous allocation plus the present request will exceed");
    int nbyin = 0;
    IDHS00("NBYIN", nbyin, 2);
    // The 1 added before the later divisions makes up for the truncation: a limit of 2147483647
    // gives 2097151 + 1 = 2097152, then 2048, then 2, and with nbyin 4 the message shows 8.
    const long long gb = (((t.lim / 1024) + 1) / 1024 / 1024) * nbyin;
    message_line("     allocation limit" + icol(t.lim, 20) + " corresponding to" + icol(gb, 10) + k.size_end);
    message_line("     Largest integer pointer is" + icol(2147483647LL, 20) + k.pointer_end);
  }
  if ((code == -1 || code == -3) && !(code == -3 && dhs.IPSWAL < 0)) {
    dhs.IERR = 0;
    dhs_print("     Dump of allocation account of file" + icol(K, 5) + " is attempted");
    DHS_ACCOUNT_DUMP(K);
    dhs.IERR = code;
  }
}

int allocate(const AllocKind& k, int& IFILE, int NW) {
  if (dhs.IERR < 0) return 0;
  if (dhs.IERR > 0) dhs.IERR = 0;
  const int caller = IFILE;
  if (dhs.IPSWAL >= 3) {
    dhs_print("");
    dhs_print(std::string("     ENTERING ") + k.name + " : IFILE=" + icol(IFILE, 5) + " NW=" + icol(NW, 8));
  }
  const int K0 = std::abs(IFILE);
  int K = K0;
  Attempt t;
  long long nwa = 0;
  int u = 1;
  auto leave = [&](int result) {
    if (dhs.IPSWAL > 2) {
      dhs_print("");
      dhs_print(std::string("     LEAVING ") + k.name + " : " + k.name + "=" + icol(result, 15) + " IFILE=" + icol(IFILE, 4));
    }
    return result;
  };
  auto fail = [&](int code) {
    dhs.IERR = code;
    IFILE = K;
    report_failure(k, caller, NW, K, t, nwa);
    return leave(0);
  };
  if (K > dhs.NMDF || IFILE == 0 || NW < 1) return fail(-2);
  const int g0 = MDPR02(K0);
  const int g = std::max(std::abs(g0), 1);
  if (k.items) u = std::max(NWSI02(K0), 1);  // the item size matters only to counts in items
  // Areas are booked in whole multiples of g words: 5 items of 4 words with g = 16 are 20 words,
  // raised to 32. release rounds in the same way, so the same NW covers the same words there.
  nwa = raised(k.items ? static_cast<long long>(NW) * u : NW, g);
  if (dhs.IERR < 0) return fail(-1);
  if (dhs.NCDA < 10) return fail(-3);
  const bool soft = caller < 0;
  for (;;) {
    t = try_file(K, nwa, soft, false);
    if (t.address > 0) break;
    if (dhs.IERR < 0) return fail(-1);
    if (dhs.IERR == 3 || caller > 0) return fail(t.protect ? -319 : -3);
    const int j = next_compatible(K, g0, NWSI02(K0));
    if (j > 0) {
      K = j;
      continue;
    }
    // No file tried had room under the soft limit. Nothing in this function resets the flag 3 when
    // the last attempt succeeds, so it marks an allocation made from the space held back.
    dhs.IERR = 3;
    if (!areas.warned[static_cast<std::size_t>(k.index)]) {
      blank_lines(2);
      dhs_print(k.warning);
      dhs_print("     Remaining space in MD-file" + icol(caller, 5) + " is small.");
      dhs_print("");
      areas.warned[static_cast<std::size_t>(k.index)] = true;
    }
    K = K0;
    t = try_file(K, nwa, soft, true);
    if (t.address > 0) break;
    if (dhs.IERR < 0) return fail(-1);
    return fail(t.protect ? -319 : -3);
  }
  if (dhs.IPSWAL > 3) DHS_ACCOUNT_DUMP(K);
  if (dhs.IERR < 0) return fail(-1);
  IFILE = K;
  // Word addresses turn into 1-based item numbers: word 33 with 4 words per item is item 9.
  // release does the reverse, (9 - 1) * 4 + 1 = 33.
  const long long result = k.items ? (t.address - 1) / u + 1 : t.address;
  return leave(static_cast<int>(result));
}

// ---- release ------------------------------------------------------------------------------

struct ReleaseKind {
  const char* name;
  bool items;
  int width_ip, width_nw;
};
constexpr ReleaseKind kREMS{"REMS03", false, 15, 10};
constexpr ReleaseKind kREMD{"REMD03", true, 15, 10};
constexpr ReleaseKind kREMI{"REMI03", false, 5, 5};

// Where a released area below the slot goes: Free to the free areas, Slot into the slot, Top back
// to the unused space by lowering the top.
enum class Join { Free, Slot, Top };

void release(const ReleaseKind& k, int IFILE, int IP, int NW) {
  if (dhs.IERR < 0) return;
  dhs.IERR = 0;
  const bool d = k.items;
  auto args = [&](long long ip) {
    return " IFILE=" + icol(IFILE, 5) + " IP=" + icol(ip, k.width_ip) + " NW=" + icol(NW, k.width_nw);
  };
  if (dhs.IPSWAL > 2) {
    dhs_print("");
    dhs_print(std::string("     ENTERING ") + k.name + " :" + args(IP));
  }
  auto leave = [&] {
    if (dhs.IPSWAL > 2) {
      dhs_print("");
      dhs_print(std::string("     LEAVING ") + k.name);
    }
  };
  long long word_ip = IP;
  auto error = [&](int code) {
    dhs.IERR = code;
    blank_lines(d ? 2 : 3);
    dhs_print(std::string(" *** ERROR RETURN FROM ") + k.name + " ***");
    dhs_print("     ERROR FLAG =" + icol(code, 3) + args(word_ip));
    dhs.IERR = 0;
    if (!d) dhs_print("");
    dhs_print("     DUMP OF ALLOCATION ACCOUNT OF FILE" + icol(IFILE, 5) + " IS ATTEMPTED");
    if (IFILE >= 1 && IFILE <= dhs.NMDF) DHS_ACCOUNT_DUMP(IFILE);
    dhs.IERR = code;
    leave();
  };
  auto warning = [&](int code, const char* text) {
    dhs.IERR = code;
    blank_lines(2);
    dhs_print(" *** WARNING FROM REMD03 ***");
    dhs_print(std::string("     ") + text);
    dhs_print("     STATUS FLAG =" + icol(code, 3) + args(word_ip));
    leave();
  };
  if (IFILE < 1 || IFILE > dhs.NMDF) return error(-2);
  const int g0 = MDPR02(IFILE);
  if (d && g0 == 0) return warning(0, "Attempt to release area on file that was not open.");
  const long long g = std::abs(g0);
  if (g < 1) return error(-2);
  long long nw = NW;
  if (d) {
    const long long u = std::max(NWSI02(IFILE), 1);
    word_ip = (static_cast<long long>(IP) - 1) * u + 1;
    nw = static_cast<long long>(NW) * u;
  }
  // An area can only start on a g boundary: with g = 16 the words 1, 17 and 33 pass and 18 does
  // not.
  if (word_ip < 1 || NW < 1 || (word_ip - 1) % g != 0) return error(-2);
  long long start = word_ip;
  long long end = start + raised(nw, g);
  if (dhs.IPSWAL > 3) DHS_ACCOUNT_DUMP(IFILE);
  const int state = get(control(IFILE, 1));
  if (dhs.IERR < 0) return error(-1);
  if (d && state == 0) return warning(2, "Attempt to release area on file without allocation.");
  if (state < 1) return error(-2);
  const long long s1 = get(control(IFILE, 3)), s2 = get(control(IFILE, 4)), top = get(control(IFILE, 5));
  if (dhs.IERR < 0) return error(-1);
  bool booked = true;
  auto not_allocated = [&] { booked = false; };
  auto as_int = [](long long v) { return static_cast<int>(v); };
  if (start == s1 || (s1 < start && start < s2)) {
    not_allocated();
  } else if (start == s2) {
    // The area follows the slot directly, so both form one free area. With slot [100, 120) and a
    // release of [120, 150), the slot grows to [100, 150) while the top is above 150; with the top
    // at 150 it drops to 100 and DHS_ACCOUNT_REFILL is called.
    if (end < top) {
      put(control(IFILE, 4), {as_int(end)});
    } else if (end == top) {
      put(control(IFILE, 5), {as_int(s1)});
      DHS_ACCOUNT_REFILL(IFILE);
    } else {
      not_allocated();
    }
  } else if (start > s2) {
    if (start >= top || end > top) {
      not_allocated();
    } else if (end < top) {
      // The released area becomes the slot, and the old one goes to the free areas. An account
      // without a slot has s1 = s2 = 0: start is then above s2, and this test keeps the empty slot
      // out of the chain.
      if (s2 - s1 >= 1 && s1 > 0) DHS_ACCOUNT_FREE(IFILE, as_int(s1), as_int(s2));
      put(control(IFILE, 3), {as_int(start), as_int(end)});
    } else {
      put(control(IFILE, 5), {as_int(start)});
    }
  } else if (end > s1) {
    not_allocated();
  } else {
    Join join = Join::Free;
    if (end == s1) {
      join = Join::Slot;
      // Released words that end where the slot starts join it: [80, 100) and slot [100, 120)
      // become [80, 120), and the walk below may extend them further down.
      if (s2 >= s1) end = s2;
      else if (end >= top) join = Join::Top;
    }
    int below = 0;
    // The walk goes on after a match, as neighbours on both sides may be free and the entries are
    // not taken to be in order. Releasing [60, 80) next to [50, 60) and [80, 90) clears both
    // entries and gives [50, 90).
    for (int block = get(control(IFILE, 8)); block > 0 && booked && dhs.IERR >= 0; block = get(block)) {
      const int count = get(block + 1);
      for (int j = 1; j <= count && booked && dhs.IERR >= 0; ++j) {
        const long long a = get(block + 2 * j), b = get(block + 2 * j + 1);
        if (start < a) {
          if (end == a) {
            end = b;
            clear_entry(block, j);
          } else if (end > a) {
            not_allocated();
          }
        } else if (start == a || start < b) {
          not_allocated();
        } else if (start == b) {
          start = a;
          clear_entry(block, j);
        } else {
          ++below;
        }
      }
    }
    if (booked && dhs.IERR >= 0) {
      if (join == Join::Free) {
        DHS_ACCOUNT_FREE(IFILE, as_int(start), as_int(end));
      } else if (join == Join::Slot) {
        put(control(IFILE, 3), {as_int(start), as_int(end)});
      } else {
        put(control(IFILE, 5), {as_int(start)});
        put(control(IFILE, 3), {0, 0});
        if (below > 0) DHS_ACCOUNT_REFILL(IFILE);
      }
    }
  }
  if (dhs.IERR < 0) return error(-1);
  if (!booked) {
    // An area that is not fully allocated counts as a warning: flag 1 is set, and with a negative
    // IPSWAL nothing is printed.
    dhs.IERR = 1;
    if (dhs.IPSWAL >= 0) {
      blank_lines(d ? 2 : 3);
      dhs_print(std::string(" *** WARNING FROM ") + k.name + " ***");
      dhs_print("     Attempt to release area that was not allocated.");
      if (!d) dhs_print("");
      dhs_print("     ERROR FLAG =" + icol(1, 3) + args(word_ip));
      if (dhs.IPSWAL > 3) {
        DHS_ACCOUNT_DUMP(IFILE);
        DHS_WALKBACK();
      }
    }
  }
  leave();
}

}  // namespace

// Short way to take words from the top. It acts only when the tests of try_file rule out the slot
// and the free areas, the top can move without a new slot, no flag is set and tracing is off.
// Otherwise it returns 0 and leaves the account as it was.
int top_area(int IFILE, int NW) {
  if (dhs.IERR != 0 || dhs.IPSWAL > 2 || IFILE < 1 || IFILE > dhs.NMDF || NW < 1 || dhs.NCDA < 10) return 0;
  const int g = std::max(std::abs(W(19 * IFILE + CB_NIPREA) % 1000), 1);
  const long long nwa = raised(NW, g);
  // control words 1 to 8 of the file read as try_file reads them, the top moved in place
  std::int32_t* c = cd_words_in_place(10, control(IFILE, 1), 8, false);
  if (c == nullptr || c[0] < 1 || c[0] == 3) return 0;
  const long long s1 = c[2], s2 = c[3], top = c[4], lim = c[5], iplu = c[6];
  long long at = 0, fa = 0, fb = 0;
  if (place(s1, s2, nwa, iplu, at, fa, fb) || (s2 - nwa < s1 && s1 > iplu)) return 0;
  if (top < iplu || top + nwa > lim) return 0;
  c[4] = static_cast<std::int32_t>(top + nwa);
  // The top was changed through the pointer and not by put, so the page has to be reported as
  // changed here.
  cd_page_changed(10);
  return static_cast<int>(top);
}

int IAMS03(int& IFILE, int NW) { return allocate(kIAMS, IFILE, NW); }
int IAMD03(int& IFILE, int NW) { return allocate(kIAMD, IFILE, NW); }
int IAMI03(int& IFILE, int NW) { return allocate(kIAMI, IFILE, NW); }
void REMS03(int IFILE, int IP, int NW) { release(kREMS, IFILE, IP, NW); }
void REMD03(int IFILE, int IP, int NW) { release(kREMD, IFILE, IP, NW); }
void REMI03(int IFILE, int IP, int NW) { release(kREMI, IFILE, IP, NW); }

void MDCI02(int IFILE, int& IP, int NW, int I) {
  if (dhs.IERR < 0) return;
  const std::string entry = " IFILE=" + icol(IFILE, 6) + " IP=" + icol(IP, 6) + " NW=" + icol(NW, 6) + " I =" + icol(I, 10);
  if (dhs.IPSWMD >= 3) {
    dhs_print("");
    dhs_print("     ENTERING MDCI02 :" + entry);
  }
  const int g = IFILE >= 1 && IFILE <= dhs.NMDF ? MDPR02(IFILE) : 0;
  if (g < 1 && dhs.IERR >= 0) dhs.IERR = -1;
  if (dhs.IERR >= 0 && NW > 0) {
    // large fills go in pieces of the work-array size, the others in pieces of 1024 words
    const int piece = NW > 10 * dhs.NWORK ? std::max(dhs.NWORK, 1) : 1024;
    // Full pieces are whole multiples of g where possible: piece 1024 and g = 100 give 1000, so
    // 2500 words go out as 1000, 1000 and 500. A g above piece leaves piece as it is, since the
    // division would give 0.
    const int q = piece < g ? piece : (piece / g) * g;
    const std::vector<std::int32_t> buffer(static_cast<std::size_t>(q), I);
    for (int left = NW; left > 0 && dhs.IERR >= 0;) {
      const int n = std::min(left, q);
      MAWI02(IFILE, IP, n, buffer.data());
      left -= n;
    }
  }
  if (dhs.IERR < 0) {
    dhs.IERR = -1;
    blank_lines(3);
    dhs_print(" *** ERROR RETURN FROM MDCI02 ***");
    dhs_print("");
    dhs_print("     ERROR FLAG =" + icol(-1, 3));
    dhs_print("     ENTERING MDCI02 :" + entry);
  }
  if (dhs.IPSWMD >= 3) {
    dhs_print("");
    dhs_print("     LEAVING MDCI02 : IP=" + icol(IP, 6));
  }
}

// ---- chunks of result records ---------------------------------------------------------------

namespace {
void reset_chunks() {
  ChunkTable& c = areas.chunks;
  // Eight blanks and owner 0 are the state in which CHNK73 adopts a file again; CS keeps its value
  // until then.
  c.marker.assign(8, ' ');
  c.owner = 0;
  c.count = 0;
  c.next.fill(0);
  c.left.fill(0);
}

// A fresh chunk for slot k (0-based), cut to end with the block that holds its start.
void make_chunk(int k) {
  ChunkTable& c = areas.chunks;
  int f = c.owner;
  const int p = IAMS03(f, c.CS);
  if (dhs.IERR < 0) return;
  // The remainder decides how much is cut off so that the next chunk can start on a new block.
  // With CS = 100 and p = 251, r is 51, the 50 words from 301 go back and [251, 301) remains. For
  // r of 0 or 1 the chunk stays whole.
  const int r = p % c.CS;
  c.next[static_cast<std::size_t>(k)] = p;
  c.left[static_cast<std::size_t>(k)] = c.CS;
  if (r >= 2) {
    REMS03(c.owner, p + c.CS - (r - 1), r - 1);
    c.left[static_cast<std::size_t>(k)] = c.CS - (r - 1);
  }
}
}  // namespace

// IFILE selects the action: 0 gives back what is left in the slots and resets the table, a
// negative number does nothing, and the first positive one after a reset becomes the owner. Only
// records of the owner that are shorter than CS are cut from chunks; others are allocated singly.
void CHNK73(std::string_view NAME, int IGRP, int unused, int IFILE, int& IP, int NW, int& IERR) {
  (void)unused;
  IERR = 0;
  ChunkTable& c = areas.chunks;
  auto check = [&] {
    if (dhs.IERR >= 0) return true;
    if (dhs.IERR == -319) {
      IERR = -7319;
      // A protected file is reported through IERR alone, so the shared flag is cleared. For other
      // errors it stays set, and later allocations return at once.
      dhs.IERR = 0;
      dhs_print("     Writing is not allowed on this file.");
    } else {
      IERR = -7318;
      dhs_print(" *** ERROR CHNK73, FLAG=" + icol(IERR, 6) + " DHS ERROR FLAG=" + icol(dhs.IERR, 6));
      dhs_print("     Error in allocation of result file record. " + detail::fit(NAME, 8) + icol(IFILE, 8) + icol(NW, 8));
    }
    return false;
  };
  if (IFILE < 0) return;
  if (IFILE == 0) {
    if (c.owner > 0) {
      for (int k = 0; k < CHUNK_SLOTS; ++k) {
        const auto s = static_cast<std::size_t>(k);
        if (c.left[s] > 0) REMS03(c.owner, c.next[s], c.left[s]);
        c.next[s] = c.left[s] = 0;
        if (!check()) return;
      }
    }
    if (dhs.IERR >= 0) reset_chunks();
    return;
  }
  if (c.owner == 0 && detail::trim_right(c.marker).empty()) {
    reset_chunks();
    c.marker = detail::fit(NAME, 8);
    c.owner = IFILE;
    int nwr = 0;
    IDHS00("NWR", nwr, 2);
    c.CS = std::max(nwr, 1);
  }
  if (IFILE != c.owner) {
    if (NW >= 1) {
      int f = IFILE;
      IP = IAMS03(f, NW);
      (void)check();
    }
    return;
  }
  // count is raised only after the chunks exist, so after a failed call the next one starts again
  // from the same slot. It may exceed CHUNK_SLOTS, and groups then share slots.
  if (IGRP > c.count) {
    const int last = std::min(IGRP, CHUNK_SLOTS);
    for (int k = c.count; k < last; ++k) {
      make_chunk(k);
      if (!check()) return;
    }
    c.count = IGRP;
  }
  if (NW < 1) return;
  if (NW >= c.CS) {
    int f = IFILE;
    IP = IAMS03(f, NW);
    (void)check();
    return;
  }
  // With more groups than slots, neighbouring groups share one. If there were 10 slots and 20
  // groups, groups 1 and 2 would get (10 - 10) / 20 and (20 - 10) / 20, both 0, and group 20 would
  // get 190 / 20 = 9.
  const int k = c.count > CHUNK_SLOTS ? (IGRP * CHUNK_SLOTS - CHUNK_SLOTS) / c.count : std::max(IGRP, 1) - 1;
  const auto s = static_cast<std::size_t>(std::clamp(k, 0, CHUNK_SLOTS - 1));
  // A loop is needed because a cut chunk can be too short: with CS = 100, 80 words do not fit the
  // 50 of [251, 301), while a chunk from 301 has all 100.
  while (c.left[s] < NW) {
    make_chunk(static_cast<int>(s));
    if (!check()) return;
  }
  IP = c.next[s];
  c.next[s] += NW;
  c.left[s] -= NW;
}

}  // namespace kelvo::database
