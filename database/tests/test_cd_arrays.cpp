// CD-arrays: page-in and creation of pages through the master-file index, reads, writes and
// fills, on a system started with the master file and CD-file and a pool of a few buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "database/detail.hpp"
#include "database/dhs.hpp"
#include "database/dhs_system.hpp"
#include "test_support.hpp"

namespace kelvo::database {
namespace {

using Words = std::vector<std::int32_t>;
using Lines = std::vector<std::string>;
using testing::PrintCapture;
using testing::ShortTempDir;

constexpr int kNwr = 16;        // 13 data words a page
constexpr int kData = kNwr - 3;
constexpr int kArrays = 10;

class CdArrays : public testing::DhsTest {
 protected:
  void SetUp() override {
    DhsTest::SetUp();
    start(5);
  }
  // A system with CD-arrays on units 7 and 8 and a pool of about `buffers` buffers.
  void start(int buffers) {
    reset_dhs();
    dhs.IW = 61;
    dhs.IPSWAL = dhs.IPSWMD = dhs.IPSWCD = -1;
    // the tables end at the last descriptor: 19 (master) + 19 (CD-file) + 4 x 10 + 10
    dhs.LENGT = 88 + 202 + 6 * buffers + buffers * (kNwr + 8) + 20;
    int nwr = kNwr;
    std::vector<int> none;
    OPEN00(kArrays, 0, 0, nwr, none, none, std::vector<int>{7, 8}, none, none);
    ASSERT_EQ(dhs.IERR, 0);
    ASSERT_GE(W(4), 3);
    ASSERT_LE(W(4), buffers + 1);
    (void)out->lines();
  }
  static int descriptor(int ia) { return dhs.cdfile_index + 4 * ia; }
  // IP0 of the pages in the ring of CD-array ia, first page first.
  static std::vector<int> ring(int ia) {
    std::vector<int> r;
    for (int x = W(descriptor(ia) + 7); x != descriptor(ia); x = W(x + 7)) r.push_back(W(x + BUF_DATA));
    return r;
  }
  // Pages 0 to 2 of CD-array ia hold base, base + 1, ...; the pool is emptied behind them.
  static void three_pages(int ia, int base) {
    Words w(3 * kData);
    for (int k = 0; k < 3 * kData; ++k) w[static_cast<std::size_t>(k)] = base + k;
    int ip = 1;
    NCDW01(ia, ip, 3 * kData, w.data());
    ASSERT_EQ(dhs.IERR, 0);
    CLOS02();
  }
  static int master_word(int address) {
    int w = -1, ip = address;
    EXPECT_EQ(IBRD02(dhs.master_index, 1, &w, ip), 1);
    return w;
  }
};

TEST_F(CdArrays, FirstAccessCreatesPageZero) {
  const int ia = 3;
  const int address = dhs.cd_pages_taken * kNwr + 1;  // the next page of the CD-file
  EXPECT_EQ(IWRB01(ia, 1, descriptor(ia)), 0);
  const int page = dhs.LAD;
  EXPECT_EQ((Words{W(page + BUF_DATA), W(page + BUF_DATA + 1), W(page + BUF_DATA + 2)}), (Words{1, 0, 0}));
  EXPECT_EQ(master_word(kNwr * (ia - 1) + 4), address) << "word 4 of master block IA holds the page's address";
  EXPECT_EQ(ring(ia), (std::vector<int>{1}));
  EXPECT_EQ(W(dhs.cdfile_index + 7), dhs.cdfile_index) << "the CD-file node is left empty";
  // a word of page 1: its page is created behind page 0 and linked both ways
  EXPECT_EQ(IWRB01(ia, kData + 2, descriptor(ia)), 1);
  const int second = dhs.LAD;
  EXPECT_EQ((Words{W(second + BUF_DATA), W(second + BUF_DATA + 1)}), (Words{kData + 1, address}));
  EXPECT_EQ(W(page + BUF_DATA + 2), address + kNwr) << "page 0's forward link";
}

TEST_F(CdArrays, NeighbouringPagesAreFoundThroughTheirLinks) {
  const int ia = 2;
  ASSERT_NO_FATAL_FAILURE(three_pages(ia, 1000));
  // poison the index entry of page 2: a lookup that used the index would now fail
  int bad = 999999, at = kNwr * (ia - 1) + 6;
  ASSERT_EQ(IBWT02(dhs.master_index, 1, &bad, at), 1);
  EXPECT_EQ(ICDR00(ia, kData + 1), 1000 + kData);  // page 1 through the index
  EXPECT_EQ(ICDR00(ia, 2 * kData + 1), 1000 + 2 * kData) << "page 2 through page 1's forward link";
  EXPECT_EQ(ICDR00(ia, 1), 1000) << "page 0 through page 1's back link";
  EXPECT_EQ(dhs.IERR, 0);
}

TEST_F(CdArrays, PageAddressPastTheWrittenDataIsLookedUpAgain) {
  const int ia = 2;
  ASSERT_NO_FATAL_FAILURE(three_pages(ia, 500));
  const int V = dhs.cdfile_index;
  const int beyond = W(V + CB_MRC) + 10 * kNwr;
  const int page1 = master_word(kNwr * (ia - 1) + 5);
  // page 1's forward link now points past the CD-file's data: the index finds page 2 instead
  int at = page1 + 2;
  ASSERT_EQ(IBWT02(V, 1, &beyond, at), 1);
  CLOS02();
  EXPECT_EQ(ICDR00(ia, kData + 1), 500 + kData);
  (void)out->lines();
  EXPECT_EQ(ICDR00(ia, 2 * kData + 1), 500 + 2 * kData);
  EXPECT_EQ(dhs.IERR, 0);
  Lines lines = out->lines();
  const auto warning = std::find(lines.begin(), lines.end(), "*** WARNING FROM IWRB01 ***");
  ASSERT_NE(warning, lines.end());
  ASSERT_LT(warning + 2, lines.end());
  EXPECT_EQ(*(warning + 1), "FLAG =   -20");
  EXPECT_EQ((warning + 2)->rfind("INPUT ARGUMENTS : IA=     2 JJ=        27", 0), 0u) << *(warning + 2);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "*** WARNING FROM IWRB01 ***"), 1);
  // the index entry of page 2 points there too: the retries end with error -2
  CLOS02();
  at = kNwr * (ia - 1) + 6;
  ASSERT_EQ(IBWT02(dhs.master_index, 1, &beyond, at), 1);
  (void)out->lines();
  EXPECT_EQ(IWRB01(ia, 2 * kData + 1, descriptor(ia)), -2);
  lines = out->lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "*** WARNING FROM IWRB01 ***"), 50);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "FLAG = -1000"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "     Error reading from CD-file. ISTUS=     -20"), lines.end());
}

TEST_F(CdArrays, AccessAndItsEdges) {
  const int ia = 1;
  const Words w = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  int ip = 5;
  NCDW01(ia, ip, 0, w.data());
  EXPECT_EQ((Words{ip, dhs.IERR}), (Words{5, 0})) << "NW 0 moves nothing";
  NCDW01(ia, ip, 20, w.data());  // words 5 to 24: pages 0 and 1
  EXPECT_EQ(ip, 25);
  EXPECT_EQ(W(descriptor(ia) + 8), 24);
  EXPECT_EQ(ring(ia), (std::vector<int>{kData + 1, 1})) << "the page of the last word is first";
  ip = 2;
  NCDW01(ia, ip, 2, w.data());
  EXPECT_EQ(W(descriptor(ia) + 8), 24) << "a write below the highest word leaves it";
  EXPECT_EQ(ring(ia), (std::vector<int>{1, kData + 1}));
  Words back(24, -1);
  ip = 1;
  NCDR01(ia, ip, 24, back.data());
  EXPECT_EQ(ip, 25);
  EXPECT_EQ(Words(back.begin() + 4, back.end()), w);
  EXPECT_EQ((Words{back[1], back[2]}), (Words{1, 2}));
  EXPECT_EQ(back[0], 0) << "an unwritten word of a page reads 0";

  struct Error {
    const char* what;
    int ia, ip, nw;
    int ierr;
    const char* line;
  };
  const Error errors[] = {
      {"above the highest word, inside a page in memory", ia, 20, 6, -3, " *** Attempt to read outside written data."},
      {"array 0", 0, 1, 1, -2, " *** Input argument in error."},
      {"array 11", 11, 1, 1, -2, " *** Input argument in error."},
      {"IP 0", ia, 0, 1, -2, " *** Input argument in error."},
      {"NW -1", ia, 1, -1, -2, " *** Input argument in error."},
  };
  for (const Error& e : errors) {
    SCOPED_TRACE(e.what);
    dhs.IERR = 0;
    int p = e.ip;
    NCDR01(e.ia, p, e.nw, back.data());
    EXPECT_EQ(dhs.IERR, e.ierr);
    EXPECT_EQ(p, e.ip);
    const Lines lines = out->lines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[1], e.line);
    EXPECT_EQ(lines[2], " *** ERROR RETURN FROM NCDR01 ***");
    EXPECT_EQ(lines[3], "     ERROR FLAG =" + detail::icol(e.ierr, 3));
  }
  dhs.IERR = 0;
  EXPECT_EQ(ICDR00(ia, 25), 0);
  EXPECT_EQ(dhs.IERR, -3);
  // a flag already set: nothing moves and ICDR00 gives 0
  dhs.IERR = -9;
  EXPECT_EQ(ICDR00(ia, 6), 0);
  ip = 1;
  NCDW01(ia, ip, 3, w.data());
  EXPECT_EQ((Words{ip, dhs.IERR}), (Words{1, -9}));
  dhs.IERR = 0;
  EXPECT_EQ(ICDR00(ia, 6), 2);
}

TEST_F(CdArrays, ListingOfTheWordsMovedBelowFiftyOnly) {
  const Words w(50, 3);
  int ip = 1;
  dhs.IPSWCD = 3;
  for (int n : {49, 50}) {
    SCOPED_TRACE(n);
    NCDW01(4, ip, n, w.data());
    const Lines lines = out->lines();
    const auto leaving = std::find(lines.begin(), lines.end(), "     LEAVING NCDR01 : IP=" + detail::icol(ip, 8));
    ASSERT_NE(leaving, lines.end());
    const auto listed = std::count_if(leaving, lines.end(), [](const std::string& l) {
      return l.size() > 25 && l.compare(0, 25, std::string(25, ' ')) == 0;
    });
    EXPECT_EQ(listed, n == 49 ? 5 : 0);
  }
}

TEST_F(CdArrays, FillsGoInPiecesOfThreeHundred) {
  dhs.IPSWCD = 2;
  int ip = 1;
  CDAC01(5, ip, 601, -4);
  EXPECT_EQ(ip, 602);
  std::vector<std::string> pieces;
  for (const std::string& l : out->lines()) {
    if (l.compare(0, 22, "     ENTERING NCDW01 :") == 0) pieces.push_back(l.substr(l.find(" NW=")));
  }
  EXPECT_EQ(pieces, (std::vector<std::string>{" NW=   300", " NW=   300", " NW=     1"}));
  dhs.IPSWCD = -1;
  EXPECT_EQ(ICDR00(5, 601), -4);
  EXPECT_EQ(ICDR00(5, 1), -4);
  // a failing fill ends in -1
  ip = 0;
  CDAC01(5, ip, 3, 1);
  EXPECT_EQ(dhs.IERR, -1);
}

TEST_F(CdArrays, PagesBeyondTheFirstIndexBlockUseALinkedBlock) {
  const int ia = 6;
  const int words = (kNwr - 3) * kData + 5;  // past the 13 pages of the first index block
  int ip = words;
  const int v = 42;
  const int master_end = dhs.master_blocks_taken * kNwr + 1;
  const int first_page = dhs.cd_pages_taken * kNwr + 1;
  NCDW01(ia, ip, 1, &v);
  ASSERT_EQ(dhs.IERR, 0);
  const int linked = master_word(kNwr * (ia - 1) + 3);
  EXPECT_EQ(master_end, kArrays * kNwr + 1);
  EXPECT_EQ(linked, master_end) << "the linked block was taken at the end of the master file";
  EXPECT_EQ(master_word(linked + 1), kNwr * (ia - 1) + 1) << "it names the block before it";
  EXPECT_EQ(master_word(linked + 3), first_page + 13 * kNwr) << "pages 0 to 13 were created in order";
  CLOS02();
  EXPECT_EQ(ICDR00(ia, words), 42);
}

// Random writes, reads and fills of several CD-arrays against copies, through a small pool.
TEST_F(CdArrays, RandomAccessAgreesWithCopies) {
  std::mt19937 rng(77);
  for (int buffers : {3, 5}) {
    SCOPED_TRACE(buffers);
    start(buffers);
    std::vector<Words> copy(kArrays + 1);
    int checked = 0;
    for (int op = 0; op < 1500; ++op) {
      const int ia = static_cast<int>(rng() % 4) + 1 + (op % 3 == 0 ? 5 : 0);
      Words& c = copy[static_cast<std::size_t>(ia)];
      const int top = ia == 6 ? 400 : 60;  // array 6 needs the linked index block
      const int ip0 = static_cast<int>(rng() % top) + 1;
      const int n = static_cast<int>(rng() % 40);
      int ip = ip0;
      switch (rng() % 4) {
        case 0: {
          Words w(static_cast<std::size_t>(n));
          for (auto& x : w) x = static_cast<std::int32_t>(rng());
          NCDW01(ia, ip, n, w.data());
          if (n > 0 && c.size() < static_cast<std::size_t>(ip0 - 1 + n)) c.resize(static_cast<std::size_t>(ip0 - 1 + n), 0);
          std::copy(w.begin(), w.end(), c.begin() + (ip0 - 1));
          break;
        }
        case 1: {
          const int value = static_cast<int>(rng());
          CDAC01(ia, ip, n, value);
          if (n > 0 && c.size() < static_cast<std::size_t>(ip0 - 1 + n)) c.resize(static_cast<std::size_t>(ip0 - 1 + n), 0);
          std::fill_n(c.begin() + (ip0 - 1), n, value);
          break;
        }
        case 2: {
          Words got(static_cast<std::size_t>(n), -1);
          NCDR01(ia, ip, n, got.data());
          if (static_cast<std::size_t>(ip0 - 1 + n) > c.size()) {
            ASSERT_EQ(dhs.IERR, n == 0 ? 0 : -3);
            dhs.IERR = 0;
            (void)out->lines();
            continue;
          }
          ASSERT_TRUE(std::equal(got.begin(), got.end(), c.begin() + (ip0 - 1))) << op;
          ++checked;
          break;
        }
        default: {
          const int got = ICDR00(ia, ip0);
          if (static_cast<std::size_t>(ip0) > c.size()) {
            ASSERT_EQ(dhs.IERR, -3);
            dhs.IERR = 0;
            (void)out->lines();
            continue;
          }
          ASSERT_EQ(got, c[static_cast<std::size_t>(ip0 - 1)]) << op;
          ++checked;
          continue;
        }
      }
      ASSERT_EQ(dhs.IERR, 0) << op;
      ASSERT_EQ(ip, ip0 + n);
      ASSERT_EQ(W(descriptor(ia) + 8), static_cast<int>(c.size()));
    }
    CLOS02();
    ASSERT_EQ(dhs.IERR, 0);
    for (int ia = 1; ia <= kArrays; ++ia) {
      const Words& c = copy[static_cast<std::size_t>(ia)];
      Words got(c.size(), -1);
      int ip = 1;
      NCDR01(ia, ip, static_cast<int>(c.size()), got.data());
      EXPECT_EQ(got, c) << "after the flush, array " << ia;
    }
    EXPECT_GT(checked, 500);
  }
}

// Words that lie in one page already in the pool are read and written in place unless the
// transfer is listed (IPSWCD above 1); the same random transfers, once listed and once not,
// leave the same control array after every step.
TEST_F(CdArrays, InPlaceTransfersLeaveThePoolAsTheListedOnes) {
  const auto run = [&](int listing) {
    start(3);
    std::mt19937 rng(31);
    std::vector<Words> states;
    for (int op = 0; op < 600; ++op) {
      const int ia = static_cast<int>(rng() % 4) + 1;
      const int ip0 = static_cast<int>(rng() % 50) + 1;
      const int n = static_cast<int>(rng() % 20) + 1;
      const bool write = rng() % 2 == 0 || op < 20;
      Words w(static_cast<std::size_t>(n), op);
      int ip = ip0;
      dhs.IPSWCD = listing;
      if (write) NCDW01(ia, ip, n, w.data());
      else NCDR01(ia, ip, n, w.data());
      dhs.IPSWCD = -1;
      if (dhs.IERR == -3) dhs.IERR = 0;  // a read past the written words
      EXPECT_EQ(dhs.IERR, 0) << op;
      states.emplace_back(words_at(0), words_at(0) + dhs.LENGT);
      states.back().push_back(static_cast<std::int32_t>(dhs.use_counter));
      states.back().insert(states.back().end(), w.begin(), w.end());
    }
    return states;
  };
  const std::vector<Words> plain = run(-1);
  const std::vector<Words> listed = run(2);
  ASSERT_EQ(plain.size(), listed.size());
  for (std::size_t k = 0; k < plain.size(); ++k) ASSERT_EQ(plain[k], listed[k]) << "step " << k;
}

// With no free buffer left, a page brought in takes the least recently used buffer among the
// least recently used ones of the master file and of each other CD-array (the first buffer of
// the pool taking part as well): random reads and writes of six arrays on a pool of three buffers.
TEST_F(CdArrays, AFullPoolGivesUpTheLeastRecentlyUsedBufferOfItsOwners) {
  start(3);
  struct Held {
    int addr, owner, stamp;
  };
  const auto pool = [] {
    std::vector<Held> h;
    for (int j = 0; j < dhs.buffers_in_array; ++j) {
      const int t = W(1) + j * (kNwr + 5);
      h.push_back({W(t + BUF_ADDR), std::abs(W(t + BUF_OWNER)), W(t + BUF_STAMP)});
    }
    return h;
  };
  // while a page of array `in` comes in, that array's pages wait on the CD-file's own chain
  const auto victim = [](int in) {
    int t = W(1);
    const auto consider = [&](int owner) {
      const int lru = W(owner + BUF_BACK);
      if (lru >= W(1) && W(lru + BUF_STAMP) < W(t + BUF_STAMP)) t = lru;
    };
    consider(dhs.master_index);
    for (int ia = 1; ia <= dhs.NCDA; ++ia)
      if (ia != in) consider(descriptor(ia));
    return static_cast<std::size_t>((t - W(1)) / (kNwr + 5));
  };
  const auto full = [] { return !(W(W(2) + BUF_FWD) > W(2) && W(W(2) + BUF_BACK) > W(2)); };
  std::mt19937 rng(9);
  int steals = 0, pages = 0;
  for (int op = 0; op < 400; ++op) {
    const int ia = static_cast<int>(rng() % 6) + 1;
    int ip = static_cast<int>(rng() % 50) + 1;
    const std::vector<Held> before = pool();
    const std::size_t v = victim(ia);
    const bool was_full = full();
    std::int32_t w = op;
    if (rng() % 2 == 0 || W(descriptor(ia) + 8) < ip) NCDW01(ia, ip, 1, &w);
    else NCDR01(ia, ip, 1, &w);
    ASSERT_EQ(dhs.IERR, 0) << op;
    const std::vector<Held> after = pool();
    bool changed = false;
    for (std::size_t k = 0; k < before.size(); ++k)
      changed = changed || before[k].addr != after[k].addr || before[k].owner != after[k].owner;
    if (!was_full || !changed) continue;
    ++steals;
    if (before[v].owner == dhs.cdfile_index) ++pages;
    // the buffer due goes, unless the call used it first (then it is no longer due)
    EXPECT_TRUE(before[v].addr != after[v].addr || before[v].owner != after[v].owner ||
                before[v].stamp != after[v].stamp)
        << "op " << op << ": buffer " << v << " was due and is kept untouched";
  }
  EXPECT_GT(steals, 50);
  EXPECT_GT(pages, 10) << "pages of CD-arrays were due";
}

}  // namespace
}  // namespace kelvo::database
