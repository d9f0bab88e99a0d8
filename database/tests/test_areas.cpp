// Areas of MD-files: random allocations and releases against a model of the file, the grid of
// the allocation unit, joins and conflicts of releases, the spill-over to compatible files, the
// protected file, item addresses, the fill of an area and the chunks of result records.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "database/accounts.hpp"
#include "database/areas.hpp"
#include "database/detail.hpp"
#include "database/dhs.hpp"
#include "database/dhs_system.hpp"
#include "database/md_files.hpp"
#include "services/messag.hpp"
#include "test_support.hpp"

namespace kelvo::database {
namespace {

using Lines = std::vector<std::string>;

int count_lines(const Lines& lines, const std::string& l) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), l));
}
bool has_line_with(const Lines& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

// Three database files opened with accounts; g is the allocation unit (item width).
class Areas : public testing::DhsTest {
 protected:
  void start(int g, int files = 3) {
    reset_dhs();
    dhs.IW = 61;
    areas = {};
    dhs.IPSWAL = dhs.IPSWMD = dhs.IPSWCD = -1;
    dhs.NIPRL = g;
    services::message_module = {};
    int nstars = 5, mstaru = 2;
    services::MESSAG(61, nstars, mstaru);
    int nwr = 0;
    std::vector<int> none;
    const std::vector<int> zeros(static_cast<std::size_t>(files), 0), ones(static_cast<std::size_t>(files), 1);
    OPEN00(30, files, 0, nwr, none, ones, std::vector<int>{7, 8}, zeros, none);
    ASSERT_EQ(dhs.IERR, 0);
    for (int f = 1; f <= files; ++f) {
      std::string s = detail::fit("NEW", 8);
      int nws = 1;
      std::string file = "f";
      file += std::to_string(f);
      file += ".ktn";
      MAOP02(f, nws, 20 + f, (dir / file).string(), s);
      ASSERT_EQ(dhs.IERR, 0);
    }
    dhs.IPSWAL = 0;
    (void)out->lines();
  }
  static int cw(int f, int k) { return account_word(f * 10 + k); }
  static void set_cw(int f, int k, int v) { set_account_words(f * 10 + k, {v}); }
  // The free areas of the account: slot and chain entries.
  static std::vector<std::pair<int, int>> free_areas(int f) {
    std::vector<std::pair<int, int>> v;
    if (cw(f, 4) - cw(f, 3) >= 1 && cw(f, 3) > 0) v.emplace_back(cw(f, 3), cw(f, 4));
    for (int b = cw(f, 8); b > 0; b = account_word(b)) {
      const int n = account_word(b + 1);
      for (int j = 1; j <= n; ++j) {
        const int s = account_word(b + 2 * j), e = account_word(b + 2 * j + 1);
        if (s > 0 && e > s) v.emplace_back(s, e);
      }
    }
    return v;
  }
};

// Random allocations and releases on file 1: the live areas and the free areas of the account
// never overlap and together fill [IPLU, IPL1) exactly; every area lies on the grid, within the
// file and above IPLU; releasing the area at the top lowers the top.
TEST_F(Areas, RandomSequencesKeepTheAccountExact) {
  for (const int g : {1, 2}) {
    SCOPED_TRACE(g);
    start(g);
    std::mt19937 rng(1234 + static_cast<unsigned>(g));
    std::map<int, int> live;  // start -> end (booked words)
    const int iplu = cw(1, 7), ipl2 = cw(1, 6);
    std::size_t most_free = 0;
    for (int step = 0; step < 3000; ++step) {
      const bool take = live.empty() || rng() % 100 < 55;
      if (take) {
        const int nw = 1 + static_cast<int>(rng() % 300);
        int f = 1;
        const int ip = IAMS03(f, nw);
        ASSERT_EQ(dhs.IERR, 0);
        ASSERT_EQ(f, 1);
        ASSERT_GE(ip, iplu);
        ASSERT_EQ((ip - 1) % g, 0) << "on the grid";
        const int booked = ((nw - 1) / g + 1) * g;
        ASSERT_LE(ip + booked, ipl2);
        auto next = live.lower_bound(ip);
        if (next != live.end()) {
          ASSERT_LE(ip + booked, next->first) << "overlaps the next area";
        }
        if (next != live.begin()) {
          ASSERT_LE(std::prev(next)->second, ip) << "overlaps the area before";
        }
        live[ip] = ip + booked;
      } else {
        auto it = live.begin();
        std::advance(it, static_cast<long>(rng() % live.size()));
        const int top_before = cw(1, 5);
        const bool at_top = it->second == top_before;
        // the length given need not be booked exactly: it is raised to the grid
        REMS03(1, it->first, it->second - it->first - (g == 2 ? 1 : 0));
        ASSERT_EQ(dhs.IERR, 0) << it->first;
        if (at_top) {
          ASSERT_LE(cw(1, 5), it->first) << "the top comes down";
        }
        live.erase(it);
      }
      // tiling of [IPLU, IPL1) by live and free areas
      std::vector<std::pair<int, int>> all(live.begin(), live.end());
      const auto fr = free_areas(1);
      most_free = std::max(most_free, fr.size());
      all.insert(all.end(), fr.begin(), fr.end());
      std::sort(all.begin(), all.end());
      int at = iplu;
      for (const auto& [s, e] : all) {
        ASSERT_EQ(s, at) << "gap or overlap at step " << step;
        at = e;
      }
      ASSERT_EQ(at, cw(1, 5)) << "step " << step;
    }
    EXPECT_GT(most_free, 20u) << "the sequence reaches deep into the chain";
    // everything given back: the free space found again fills the file below the top
    while (!live.empty()) {
      REMS03(1, live.begin()->first, live.begin()->second - live.begin()->first);
      ASSERT_EQ(dhs.IERR, 0);
      live.erase(live.begin());
    }
    long long free_words = 0;
    for (const auto& [s, e] : free_areas(1)) free_words += e - s;
    EXPECT_EQ(free_words, cw(1, 5) - iplu);
  }
}

TEST_F(Areas, GridJoinsAndConflicts) {
  start(2);
  int f = 1;
  const int a = IAMS03(f, 5);
  EXPECT_EQ(a, 1025);
  const int b = IAMS03(f, 5);
  EXPECT_EQ(b, a + 6) << "5 words are booked as 6";
  const int c = IAMS03(f, 10);
  const int d = IAMS03(f, 4);
  EXPECT_EQ(cw(1, 5), d + 4);
  ASSERT_EQ(dhs.IERR, 0);

  REMS03(1, b + 1, 4);
  EXPECT_EQ(dhs.IERR, -2) << "an even address is off the grid";
  dhs.IERR = 0;

  REMS03(1, d, 3);  // the area below the top: 3 words raised to 4
  EXPECT_EQ(dhs.IERR, 0);
  EXPECT_EQ(cw(1, 5), d) << "the top comes down to its start";

  REMS03(1, b, 5);  // becomes the slot
  EXPECT_EQ(dhs.IERR, 0);
  EXPECT_EQ(cw(1, 3), b);
  EXPECT_EQ(cw(1, 4), b + 6);
  REMS03(1, a, 5);  // ends where the slot starts: joins it
  EXPECT_EQ(cw(1, 3), a);
  EXPECT_EQ(cw(1, 4), b + 6);

  struct Conflict {
    const char* what;
    int ip, nw;
  };
  const Conflict conflicts[] = {
      {"the slot's start", a, 2},
      {"inside the slot", a + 2, 2},
      {"at the top", cw(1, 5), 2},
      {"above the top", cw(1, 5) + 100, 2},
      {"across the top", c + 8, 6},
  };
  for (const Conflict& k : conflicts) {
    SCOPED_TRACE(k.what);
    const int s1 = cw(1, 3), s2 = cw(1, 4), top = cw(1, 5);
    const auto chain = free_areas(1);
    REMS03(1, k.ip, k.nw);
    EXPECT_EQ(dhs.IERR, 1);
    const Lines lines = out->lines();
    EXPECT_EQ(count_lines(lines, " *** WARNING FROM REMS03 ***"), 1);
    EXPECT_EQ(count_lines(lines, "     Attempt to release area that was not allocated."), 1);
    EXPECT_EQ(cw(1, 3), s1);
    EXPECT_EQ(cw(1, 4), s2);
    EXPECT_EQ(cw(1, 5), top);
    EXPECT_EQ(free_areas(1), chain) << "the area is not booked as free";
  }
  dhs.IERR = 0;
  REMS03(1, c, 10);  // joins the slot below and the top above: top falls to the slot's start
  EXPECT_EQ(dhs.IERR, 0);
  EXPECT_EQ(cw(1, 5), a);
}

TEST_F(Areas, TheSoftLimitSpillsToCompatibleFiles) {
  start(1);
  // file 1 filled to 80 % of its limit, files 2 and 3 with room
  set_cw(1, 6, 100001);
  set_cw(1, 5, 80000);
  int f = -1;
  const int ip = IAMS03(f, 100);
  EXPECT_EQ(dhs.IERR, 0);
  EXPECT_EQ(f, 2) << "the next compatible file";
  EXPECT_EQ(ip, 1025);

  // no compatible file with room: once per run a warning, IERR 3, the area above 80 % on file 1
  set_cw(2, 6, 2000);
  set_cw(2, 5, 1990);
  set_cw(3, 6, 2000);
  set_cw(3, 5, 1990);
  (void)out->lines();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    f = -1;
    const int top = cw(1, 5);
    const int at = IAMS03(f, 100);
    EXPECT_EQ(dhs.IERR, 3);
    EXPECT_EQ(f, 1);
    EXPECT_EQ(at, top);
    const Lines lines = out->lines();
    EXPECT_EQ(count_lines(lines, "   * WARNING from IAMS03 *"), round == 0 ? 1 : 0);
    EXPECT_EQ(count_lines(lines, "     Remaining space in MD-file   -1 is small."), round == 0 ? 1 : 0);
  }
  // the bound file alone, full: -3 with the report, no other file tried
  set_cw(1, 5, 100000);
  dhs.IERR = 0;
  f = 1;
  EXPECT_EQ(IAMS03(f, 100), 0);
  EXPECT_EQ(dhs.IERR, -3);
  EXPECT_EQ(f, 1);
  Lines lines = out->lines();
  EXPECT_EQ(count_lines(lines, "     Allocation not possible or space not available in file    1"), 2);
  EXPECT_EQ(count_lines(lines, "     Previous allocation plus the present request will exceed"), 1);
  EXPECT_TRUE(has_line_with(lines, "Dump of allocation account of file    1 is attempted"));
  EXPECT_EQ(count_lines(lines, "     Largest integer pointer is          2147483647 on the current version."), 1);

  // a protected file: -319 without a dump
  dhs.IERR = 0;
  set_cw(2, 1, 3);
  f = 2;
  EXPECT_EQ(IAMS03(f, 10), 0);
  EXPECT_EQ(dhs.IERR, -319);
  lines = out->lines();
  EXPECT_EQ(count_lines(lines, "     File is protected against writing. IFILE=    2"), 2);
  EXPECT_FALSE(has_line_with(lines, "Dump of allocation account"));
  dhs.IERR = 0;
  set_cw(2, 1, 2);
  set_cw(2, 6, -2000);
  f = 2;
  EXPECT_EQ(IAMS03(f, 10), 0);
  EXPECT_EQ(dhs.IERR, -319) << "a negative limit protects too";

  struct Bad {
    int file, nw;
  };
  for (const Bad& b : {Bad{0, 10}, Bad{4, 10}, Bad{1, 0}}) {
    dhs.IERR = 0;
    f = b.file;
    EXPECT_EQ(IAMS03(f, b.nw), 0);
    EXPECT_EQ(dhs.IERR, -2) << b.file << " " << b.nw;
  }
}

TEST_F(Areas, ItemAddressesOfIamd03) {
  start(1);
  ASSERT_EQ(NWSI02(1), 1024);
  set_cw(1, 5, 2049);
  int f = 1;
  EXPECT_EQ(IAMD03(f, 2), 3) << "word 2049 is item 3";
  EXPECT_EQ(dhs.IERR, 0);
  EXPECT_EQ(cw(1, 5), 2049 + 2048) << "2 items of 1024 words";
  REMD03(1, 3, 2);
  EXPECT_EQ(dhs.IERR, 0);
  EXPECT_EQ(cw(1, 5), 2049);
  // file without account: a warning with status 2
  set_cw(1, 1, 0);
  REMD03(1, 3, 1);
  EXPECT_EQ(dhs.IERR, 2);
  EXPECT_TRUE(has_line_with(out->lines(), "Attempt to release area on file without allocation."));
}

TEST_F(Areas, Mdci02FillsTheArea) {
  start(1);
  for (const int nw : {1, 1023, 1024, 3000}) {
    SCOPED_TRACE(nw);
    int f = 1;
    const int ip0 = IAMS03(f, nw + 2);
    std::vector<std::int32_t> guard = {-5};
    int p = ip0;
    MAWS02(1, p, 1, guard.data());
    p = ip0 + nw + 1;
    MAWS02(1, p, 1, guard.data());
    int ip = ip0 + 1;
    MDCI02(1, ip, nw, 77);
    EXPECT_EQ(dhs.IERR, 0);
    EXPECT_EQ(ip, ip0 + 1 + nw);
    std::vector<std::int32_t> back(static_cast<std::size_t>(nw + 2));
    p = ip0;
    MARS02(1, p, nw + 2, back.data());
    EXPECT_EQ(back.front(), -5);
    EXPECT_EQ(back.back(), -5);
    EXPECT_EQ(std::count(back.begin(), back.end(), 77), nw);
  }
}

TEST_F(Areas, ChunksKeepAGroupInOneBlock) {
  start(1);
  int ierr = 0, ip = 0;
  const int top0 = cw(1, 5);
  CHNK73("GCOORD", 5, 0, 1, ip, 10, ierr);  // five chunks at once
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(areas.chunks.count, 5);
  EXPECT_EQ(cw(1, 5), top0 + 5 * 1024);
  EXPECT_EQ(ip, top0 + 4 * 1024) << "group 5 takes the fifth chunk";
  int ip2 = 0;
  CHNK73("GCOORD", 5, 0, 1, ip2, 20, ierr);
  EXPECT_EQ(ip2, ip + 10) << "records of a group lie together";
  int ip3 = 0;
  CHNK73("GCOORD", 2, 0, 1, ip3, 20, ierr);
  EXPECT_EQ(ip3, top0 + 1024);

  int big = 0;
  const int top1 = cw(1, 5);
  CHNK73("GCOORD", 3, 0, 1, big, 1024, ierr);
  EXPECT_EQ(big, top1) << "a record of a block or more bypasses the chunks";

  // a chunk whose start P has P mod NWR = 3 is cut by 2 words
  set_cw(1, 5, 10 * 1024 + 3);
  int ip6 = 0;
  CHNK73("GCOORD", 6, 0, 1, ip6, 8, ierr);
  EXPECT_EQ(ip6, 10 * 1024 + 3);
  EXPECT_EQ(areas.chunks.left[5], 1022 - 8);
  EXPECT_EQ(cw(1, 5), 11 * 1024 + 1) << "the cut words came back at the top";

  // another file allocates directly
  int other = 0;
  CHNK73("GCOORD", 1, 0, 2, other, 10, ierr);
  EXPECT_EQ(other, 1025);
  EXPECT_EQ(cw(2, 5), 1035);

  // IFILE 0 gives back every slot's rest: the top of file 1 comes down to the last used word
  CHNK73(" ", 0, 0, 0, ip, 0, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(areas.chunks.owner, 0);
  EXPECT_EQ(cw(1, 5), ip6 + 8);
  long long free_words = 0;
  for (const auto& [s, e] : free_areas(1)) free_words += e - s;
  EXPECT_EQ(free_words, 5 * 1024 - (10 + 20 + 20)) << "every unused word of the five lower chunks is free again";
}

TEST_F(Areas, ChunkErrors) {
  start(1);
  set_cw(1, 1, 3);  // protected
  int ierr = 0, ip = 0;
  CHNK73("GCOORD", 1, 0, 1, ip, 10, ierr);
  EXPECT_EQ(ierr, -7319);
  EXPECT_EQ(dhs.IERR, 0);
  set_cw(1, 1, 2);
  set_cw(1, 6, 1100);
  CHNK73("GCOORD", 2, 0, 1, ip, 10, ierr);
  EXPECT_EQ(ierr, -7318);
  EXPECT_LT(dhs.IERR, 0);
  EXPECT_TRUE(has_line_with(out->lines(), "     Error in allocation of result file record."));
}

}  // namespace
}  // namespace kelvo::database
