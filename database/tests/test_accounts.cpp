// Allocation accounts: the account array's layout, the header records written at start-up, the
// free-area slot and chain, the dump, the CD-array area stack and the MD-file table queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "database/accounts.hpp"
#include "database/detail.hpp"
#include "database/dhs.hpp"
#include "database/dhs_system.hpp"
#include "database/file_layer.hpp"
#include "test_support.hpp"

namespace kelvo::database {
namespace {

using Words = std::vector<std::int32_t>;
using Lines = std::vector<std::string>;
using testing::PrintCapture;
using testing::ShortTempDir;

using testing::text_word;

// Starts the data-handling system afresh for a chosen set of units and compares the words of
// CD-array 10, which holds the accounts, with literal values. The account of file f is the ten
// words from f*10+1: words 3 and 4 are the start and end of the slot, word 8 the address of the
// first chain block. A chain block holds the address of the next block, its entry count, then
// start/end pairs. dhs.IERR carries over from call to call, so tests that provoke an error reset
// it before going on.
class Accounts : public testing::DhsTest {
 protected:
  // A test may call this again to get a fresh system. Unit 0 reserves a file without opening it or
  // giving it an account.
  void start(int ncda, int nwr, std::vector<int> units) {
    reset_dhs();
    dhs.IW = 61;
    int n = nwr;
    std::vector<int> none;
    const std::vector<int> marks(units.size(), 1);
    OPEN00(ncda, static_cast<int>(units.size()), 0, n, none, marks, std::vector<int>{7, 8}, units, none);
    ASSERT_EQ(dhs.IERR, 0);
  }
  // The buffer starts as -1, so a word that was not read can't pass for an expected 0.
  static Words account(int address, int n) {
    Words w(static_cast<std::size_t>(n), -1);
    int ip = address;
    NCDR01(10, ip, n, w.data());
    return w;
  }
};

TEST_F(Accounts, AccountArrayLayout) {
  struct Case {
    std::vector<int> units;
    int L, B0;
    std::vector<int> iprfi;
    int pointer10;
  };
  // The third number is the first free word of CD-array 10. With NWR 1024 a block has 1021 words,
  // so blocks start at 1022 and 2043, and two accounts leave 2043 + 1021 = 3064 free. The reserved
  // file in the second case takes no block but still takes ten account words, which moves L from
  // 31 to 41.
  const Case cases[] = {
      {{12, 13}, 31, 1022, {1022, 2043}, 3064},
      {{12, 0, 13}, 41, 1022, {1022, 0, 2043}, 3064},
      {{0}, 21, 1022, {0}, 1022},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.L);
    start(30, 1024, c.units);
    const Lines lines = out->lines();
    EXPECT_EQ(account(1, 10), (Words{1024, 1021, 0, 0, 0, 0, 0, 0, 0, c.L}));
    for (std::size_t i = 0; i < c.units.size(); ++i) {
      const int f = static_cast<int>(i) + 1;
      const bool alloc = c.units[i] > 0;
      const int size = alloc ? MXWORD_DIRECT : 0;
      EXPECT_EQ(account(f * 10 + 1, 10),
                (Words{alloc ? 1 : 0, 0, 0, 0, 1025, size + 1, 1025, c.iprfi[i], 0, 0})) << f;
      const std::string opened = "     ALLOCATION ACCOUNT OPENED FOR MD-FILE NO." + detail::icol(f, 4);
      EXPECT_EQ(std::count(lines.begin(), lines.end(), opened), alloc ? 1 : 0);
    }
    const Words pointers = account(c.L, 30);
    EXPECT_EQ(pointers[9], c.pointer10);
    // The pointers of the other 29 CD-arrays still stand at 1; array 10 alone is in use.
    EXPECT_EQ(std::count(pointers.begin(), pointers.end(), 1), 29);
    EXPECT_EQ(IACD03(10, 0), c.pointer10) << "NW 0 returns the pointer";
    EXPECT_EQ(IACD03(10, 0), c.pointer10) << "and leaves it";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "     ALLOCATION ACCOUNT OPENED FOR  30 CD-ARRAYS"), 1);
  }
}

TEST_F(Accounts, StartUpFilesReceiveTheirHeaderRecords) {
  start(30, 1024, {12, 0});
  Words w(28, -1);
  int ip = 1;
  MARS02(1, ip, 28, w.data());
  ASSERT_EQ(dhs.IERR, 0);
  // The fourth word of a record counts itself and what follows, so the records take 3 + 6, 3 + 11
  // and 3 + 5 words, together the 31 checked below. After its count, ALLOCATE repeats the ten
  // account words of the file. The 28 words read stop inside the last record.
  const Words expected = {2051, text_word("SCRA"), text_word("TCH "), 6, 0, 1001, 1, 0, 0,
                          2051, text_word("ALLO"), text_word("CATE"), 11, 1, 0, 0, 0, 1025, MXWORD_DIRECT + 1, 1025,
                          1022, 0, 0,
                          2051, text_word("IEND"), text_word("    "), 5, 0};
  EXPECT_EQ(w, expected);
  EXPECT_EQ(W(19 + CB_MRC), 31);
  EXPECT_EQ(W(38 + CB_MRC), 0) << "a reserved file is not open and gets nothing";
}

TEST_F(Accounts, SlotAndChainOfFreeAreas) {
  start(10, 16, {12});  // BS 13: five entries a block
  const int f = 1;
  const Words c0 = account(f * 10 + 1, 10);
  const int first_block = c0[7];
  // The slot is empty, so it takes this area; the six that follow find it occupied and go to the
  // chain.
  DHS_ACCOUNT_FREE(f, 100, 110);
  EXPECT_EQ(account(f * 10 + 3, 2), (Words{100, 110}));
  EXPECT_EQ(account(first_block, 2), (Words{0, 0})) << "the chain is not touched";
  for (int k = 1; k <= 6; ++k) DHS_ACCOUNT_FREE(f, 100 + 20 * k, 110 + 20 * k);
  const int second = account(first_block, 1)[0];
  EXPECT_GT(second, first_block) << "a full block links a new one";
  EXPECT_EQ(account(first_block, 12), (Words{second, 5, 120, 130, 140, 150, 160, 170, 180, 190, 200, 210}));
  EXPECT_EQ(account(second, 4), (Words{0, 1, 220, 230}));
  ASSERT_EQ(dhs.IERR, 0);

  // The refill overwrites the slot, so area 100 to 110 is in neither place from here on.
  DHS_ACCOUNT_REFILL(f);
  EXPECT_EQ(account(f * 10 + 3, 2), (Words{220, 230})) << "the greatest START";
  EXPECT_EQ(account(second, 4), (Words{0, 0, 0, 0})) << "its block's count drops to 0";
  // empty entries 3 and 4 of the first block, then remove the last: the count drops by three
  int ip = first_block + 6;
  // Entry j lies at block + 2j, so four zeros from offset 6 clear entries 3 and 4. Once entry 5
  // moves to the slot, entries 3 to 5 are all empty and the count falls from 5 to 2.
  CDAC01(10, ip, 4, 0);
  DHS_ACCOUNT_REFILL(f);
  EXPECT_EQ(account(f * 10 + 3, 2), (Words{200, 210}));
  EXPECT_EQ(account(first_block, 2), (Words{second, 2}));
  DHS_ACCOUNT_FREE(f, 500, 510);  // reuses the first empty entry
  EXPECT_EQ(account(first_block, 8), (Words{second, 3, 120, 130, 140, 150, 500, 510}));
  (void)out->lines();

  DHS_ACCOUNT_DUMP(f);
  const Lines dump = out->lines();
  // The slot comes first, without a distance. For chain entries the distance is the start less the
  // end of the entry before, as in 500 - 150 = 350, and 0 for the first. Four areas of 10 words
  // give the total of 40.
  const Lines expected = {
      "",
      " Dump of allocation account of file  1",
      "     Main parameters: ISAV=     0 IPSL1=            200 IPSL2=            210",
      std::string(33, ' ') + " IPL1 =             17 IPL2 =     2147483641",
      std::string(21, ' ') + " IPLU=    17 IPRFI=" + detail::icol(first_block, 12),
      "",
      "     Internal free areas:   START      LENGTH    DISTANCE",
      std::string(21, ' ') + detail::icol(200, 12) + detail::icol(10, 12),
      std::string(21, ' ') + detail::icol(120, 12) + detail::icol(10, 12) + detail::icol(0, 12),
      std::string(21, ' ') + detail::icol(140, 12) + detail::icol(10, 12) + detail::icol(10, 12),
      std::string(21, ' ') + detail::icol(500, 12) + detail::icol(10, 12) + detail::icol(350, 12),
      "",
      "     Internal free areas total length:        40   Number of empty entries     0",
  };
  EXPECT_EQ(dump, expected) << "the second block, now empty, adds nothing";

  // a chain without areas empties the slot
  start(10, 16, {12});
  DHS_ACCOUNT_FREE(f, 7, 9);
  DHS_ACCOUNT_REFILL(f);
  EXPECT_EQ(account(f * 10 + 3, 2), (Words{0, 0}));
}

TEST_F(Accounts, DumpOfAFileWithoutAccount) {
  start(10, 16, {0});
  (void)out->lines();
  DHS_ACCOUNT_DUMP(1);
  EXPECT_EQ(out->lines(), (Lines{"", " Dump of allocation account of file  1", "", "     This is a Non-Allocation file"}));
  // A negative error flag stops the dump after its heading, before the kind of file is looked at.
  dhs.IERR = -4;
  DHS_ACCOUNT_DUMP(1);
  EXPECT_EQ(out->lines(), (Lines{"", " Dump of allocation account of file  1", "", "     Dump is prohibited by the error flag"}));
}

TEST_F(Accounts, CdArrayAreasAreAStack) {
  start(10, 16, {0});
  const int p = IACD03(3, 0);
  EXPECT_EQ(p, 1);
  // The result is the pointer before it advances: 40 words from 1 move it to 41, 10 more to 51.
  EXPECT_EQ(IACD03(3, 40), 1);
  EXPECT_EQ(IACD03(3, 10), 41);
  EXPECT_EQ(IACD03(3, 0), 51);
  RECD03(3, 1, 20);  // below the pointer: accepted, nothing changes
  EXPECT_EQ(dhs.IERR, 0);
  EXPECT_EQ(IACD03(3, 0), 51);
  // 41 + 10 is exactly the pointer 51, which marks this as the last area. Below, 35 + 10 = 45 lies
  // beyond the pointer 41 and gives -3.
  RECD03(3, 41, 10);  // the last area: the pointer goes back
  EXPECT_EQ(IACD03(3, 0), 41);
  (void)out->lines();
  RECD03(3, 35, 10);  // reaches past the pointer
  EXPECT_EQ(dhs.IERR, -3);
  const Lines lines = out->lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "     FIRST FREE ELEMENT IN CD-ARRAY:    41");
  EXPECT_EQ(IACD03(3, 5), 41) << "with the flag set the previous result comes back";
  dhs.IERR = 0;
  struct Bad {
    int iarr, ip, nw;
  };
  // Array numbers run from 1 to the 10 given at the start; address and length must be at least 1.
  for (const Bad& b : {Bad{0, 1, 1}, Bad{11, 1, 1}, Bad{3, 0, 1}, Bad{3, 1, 0}}) {
    dhs.IERR = 0;
    RECD03(b.iarr, b.ip, b.nw);
    EXPECT_EQ(dhs.IERR, -2);
  }
  // A length of 0 is a plain query for IACD03, so only a negative one is refused here.
  dhs.IERR = 0;
  (void)IACD03(3, -1);
  EXPECT_EQ(dhs.IERR, -2);
}

TEST_F(Accounts, MdFileTableQueries) {
  start(10, 16, {12, 0});
  // The table row of file f starts at 19*f, so this sets file 1 directly. The expected results
  // split 2003 into 2 for MDIP02 and 3 for MDPR02, and NWSI02 gives 16 / 3 rounded down, 5.
  W(19 + CB_NIPREA) = 2003;
  W(19 + CB_SECTOR) = 16;
  struct Case {
    int (*query)(int);
    int ifile, result, ierr;
  };
  // File 2 is reserved but within the table, so it answers 0 without an error; 0 and 3 are outside
  // it and set -1.
  const Case cases[] = {{NWSI02, 1, 5, 0}, {MDPR02, 1, 3, 0}, {MDIP02, 1, 2, 0}, {NWSI02, 2, 0, 0},
                        {NWSI02, 3, 0, -1}, {MDPR02, 0, 0, -1}, {MDIP02, 3, 0, -1}};
  for (const Case& c : cases) {
    dhs.IERR = 0;
    EXPECT_EQ(c.query(c.ifile), c.result);
    EXPECT_EQ(dhs.IERR, c.ierr);
  }
  dhs.IERR = 0;
  // 1 / 3 would round down to 0.
  W(19 + CB_SECTOR) = 1;
  EXPECT_EQ(NWSI02(1), 1) << "raised to 1";
}

}  // namespace
}  // namespace kelvo::database
