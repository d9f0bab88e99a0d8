// The save-file reader: the search for control records over empty, passed-over and broken
// blocks, the data stream of a record across its data blocks, and damaged counts and streams,
// on a sequential and a direct-access save file alike.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "database/accounts.hpp"
#include "database/areas.hpp"
#include "database/dhs.hpp"
#include "database/dhs_system.hpp"
#include "database/save_file.hpp"
#include "save_fixture.hpp"

namespace kelvo::database {
namespace {

using testing::SaveFileImage;
using testing::Words;

// Consecutive numbers make a word's value give its place in the stream: counting(100, 17) holds
// 100 to 116, so a lost, repeated or shifted word shows in a comparison.
Words counting(int from, int n) {
  Words w(static_cast<std::size_t>(n));
  std::iota(w.begin(), w.end(), from);
  return w;
}

// Wraps the two calls that the tests alternate: a search that stops at a control record, then
// loads from the data blocks behind it. The reader's position lives in globals, so each call goes
// on where the previous one stopped.
class SaveReader : public testing::SaveFileTest {
 protected:
  // ICON goes in as the search mode and comes back, through the same variable, as the result: 0
  // found, 1 or -1 end, other negative values a warning. The mark of the record found goes to the
  // member `mark`.
  int lcon(int icon) {
    LCON04(icon, mark);
    return icon;
  }
  // The target is filled with -7, a value that no test stream contains, so words that LOAD04 left
  // alone can be told from words it delivered. The status is not returned; callers look at
  // dhs.IERR.
  Words load(int nw) {
    Words w(static_cast<std::size_t>(std::max(nw, 0)), -7);
    int ip = 0;
    LOAD04(nw, 0, ip, w, 0);
    return w;
  }
  std::array<int, 2> mark{};
};

// Blocks have 10 words here. A control block spends 4 on its header, so a stated count of 7 needs
// 11 words and is refused, although 7 alone would fit the block. The optional last argument of
// control() puts such a count into the header in place of the real one.
TEST_F(SaveReader, SearchForControlRecords) {
  struct Case {
    const char* what;
    std::function<void(SaveFileImage&)> build;
    int icon_in;
    int icon;                   // returned
    std::array<int, 2> mark;    // of the record found (ICON 0 or a warning)
    const char* warning_code;   // "ERROR FLAG =" line of the warning, or null
  };
  // Only two empty blocks in a row mean the end. In the third case there are two as well, but a
  // passed-over block stands between them, so the search must go on and find 7, 8.
  const Case cases[] = {
      {"two empty blocks end the file at once", [](SaveFileImage& s) { s.end(); s.control(5, 6, {1}); }, 0, 1,
       {0, 0}, nullptr},
      {"an empty block, then a control block",
       [](SaveFileImage& s) { s.empty(); s.control(5, 6, {1}); s.end(); }, 0, 0, {5, 6}, nullptr},
      {"the empty count starts again after a passed-over block",
       [](SaveFileImage& s) { s.empty(); s.skip(); s.empty(); s.control(7, 8, {1}); }, 0, 0, {7, 8}, nullptr},
      {"NWC 0: its data passed over silently, the next record with -4",
       [](SaveFileImage& s) { s.control(1, 1, {}, 0); s.data(1, {4, 4}); s.control(2, 3, {1}); }, 0, -4, {2, 3},
       "     ERROR FLAG = -4"},
      {"NWC 101", [](SaveFileImage& s) { s.control(1, 1, {}, 101); s.data(1, {4}); s.control(2, 3, {1}); }, 0, -4,
       {2, 3}, "     ERROR FLAG = -4"},
      {"control words beyond the block", [](SaveFileImage& s) { s.control(1, 1, {1}, 7); s.control(2, 3, {1}); },
       0, -4, {2, 3}, "     ERROR FLAG = -4"},
      {"a data block met with ICON 0", [](SaveFileImage& s) { s.data(1, {4}); s.control(2, 3, {1}); }, 0, -2,
       {2, 3}, "     ERROR FLAG = -2"},
      {"a data block met with ICON 1", [](SaveFileImage& s) { s.data(1, {4}); s.control(2, 3, {1}); }, 1, 0, {2, 3},
       nullptr},
      {"an empty data block raises no warning", [](SaveFileImage& s) { s.data(1, {}); s.control(2, 3, {1}); }, 0, 0,
       {2, 3}, nullptr},
      {"an unknown kind", [](SaveFileImage& s) { s.add({7}); s.control(2, 3, {1}); }, 0, -3, {2, 3},
       "     ERROR FLAG = -3"},
  };
  for (const int isfile : {kSequential, kDirect}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (isfile == kSequential ? " (sequential)" : " (direct)"));
      // GoogleTest has already called SetUp once and calls TearDown once more after the loop, so
      // the fixture must bear repeated calls. The extra pair here gives each case a fresh
      // environment.
      SetUp();
      SaveFileImage s{kBlock};
      c.build(s);
      write(isfile, s);
      // Cleared so that a mark left by the previous case cannot pass for this one's; the
      // end-of-file case expects it to be still 0, 0.
      mark = {0, 0};
      EXPECT_EQ(lcon(c.icon_in), c.icon);
      // Odd blocks are reported through ICON alone. The error flag stays 0 because the search did
      // reach a usable record or the end.
      EXPECT_EQ(dhs.IERR, 0);
      // Whatever data blocks were passed over, the next one expected is number 1 of a new record.
      EXPECT_EQ(save_reader.NDBR, 1);
      EXPECT_EQ(mark, c.mark);
      // Each record that should be found was built with one control word, so NWC 1 also shows that
      // the bad count of a rejected block (0, 101 or 7) was not kept. At the end of the file there
      // is no record to check.
      if (c.icon <= 0) {
        EXPECT_EQ(save_reader.NWC, 1);
      }
      // Compared as a truth value, so the quiet cases also fail if a warning is printed.
      EXPECT_EQ(printed(" *** WARNING FROM LCON04 ***"), c.warning_code != nullptr);
      if (c.warning_code != nullptr) {
        EXPECT_TRUE(printed(c.warning_code));
      }
      TearDown();
    }
  }
}

TEST_F(SaveReader, ControlWordsOfTheRecordFound) {
  SaveFileImage s{kBlock};
  s.control(3, 4, {11, 12, 13, 14, 15, 16});  // a full block: 4 header words and 6 control words
  s.end();
  write(kDirect, s);
  EXPECT_EQ(lcon(0), 0);
  EXPECT_EQ(save_reader.NWC, 6);
  EXPECT_EQ(Words(save_reader.control.begin(), save_reader.control.begin() + 6), (Words{11, 12, 13, 14, 15, 16}));
  // Searching on from the record found meets the end blocks, which gives 1 and no error.
  EXPECT_EQ(lcon(1), 1);
}

// The loads of 7, 1 and 9 words use up the 17 exactly. The last takes 108 to 113 from the second
// block and 114 to 116 from the third, so the following search starts with no data left over.
TEST_F(SaveReader, StreamAcrossDataBlocks) {
  for (const int isfile : {kSequential, kDirect}) {
    SCOPED_TRACE(isfile);
    SetUp();
    SaveFileImage s{kBlock};
    s.record(1, 2, {1}, counting(100, 17));   // data blocks of 7, 7 and 3 words
    s.record(3, 4, {1}, counting(200, 2));
    s.end();
    write(isfile, s);
    ASSERT_EQ(lcon(0), 0);
    EXPECT_EQ(load(0), Words{}) << "NW 0 moves nothing";
    EXPECT_EQ(dhs.IERR, 0);
    EXPECT_EQ(load(7), counting(100, 7)) << "exactly the words of the first block";
    // NDBR is the sequence number that the next data block must carry, so it moves to 2 once block
    // 1 has been taken in.
    EXPECT_EQ(save_reader.NDBR, 2);
    EXPECT_EQ(save_reader.wk(save_reader.IPBUF2 + 0), 2) << "the data block in buffer 2 is current";
    EXPECT_EQ(save_reader.wk(save_reader.IPBUF1 + 0), BLOCK_CONTROL) << "no read ahead past it yet";
    EXPECT_EQ(load(1), Words{107}) << "the next call reads the following block first";
    EXPECT_EQ(load(9), counting(108, 9)) << "a piece across a block boundary";
    EXPECT_EQ(dhs.IERR, 0);
    EXPECT_EQ(lcon(1), 0) << "the next record";
    EXPECT_EQ(mark, (std::array<int, 2>{3, 4}));
    EXPECT_EQ(load(2), counting(200, 2));
    EXPECT_EQ(lcon(1), 1);
    EXPECT_EQ(dhs.IERR, 0);
    TearDown();
  }
}

// A data block has 3 header words, leaving room for 7 data words; a count of 8 would need 11 of
// the block's 10. A wrong sequence number gives -4, while a wrong kind of block or an impossible
// count gives -3.
TEST_F(SaveReader, DamagedDataBlocks) {
  struct Case {
    const char* what;
    std::function<void(SaveFileImage&)> build;
    int nw;
    int code;
  };
  const Case cases[] = {
      {"sequence 3 after 1", [](SaveFileImage& s) { s.data(1, counting(1, 7)); s.data(3, counting(8, 7)); }, 10, -4},
      {"the stream runs into the next control block",
       [](SaveFileImage& s) { s.data(1, counting(1, 2)); s.control(9, 9, {1}); }, 5, -3},
      {"a kind-3 block where data are needed", [](SaveFileImage& s) { s.skip(); }, 1, -3},
      {"a word count beyond the block", [](SaveFileImage& s) { s.data(1, counting(1, 7), 8); }, 3, -3},
      {"a negative word count", [](SaveFileImage& s) { s.data(1, counting(1, 7), -5); }, 3, -3},
      {"a huge word count", [](SaveFileImage& s) { s.data(1, counting(1, 7), 2000000000); }, 3, -3},
  };
  for (const int isfile : {kSequential, kDirect}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (isfile == kSequential ? " (sequential)" : " (direct)"));
      SetUp();
      SaveFileImage s{kBlock};
      s.control(1, 1, {1});
      c.build(s);
      s.control(9, 9, {1});
      s.end();
      write(isfile, s);
      ASSERT_EQ(lcon(0), 0);
      const Words got = load(c.nw);
      EXPECT_EQ(dhs.IERR, c.code);
      EXPECT_TRUE(printed(" *** ERROR RETURN FROM LOAD04 ***"));
      // The flag is printed right-aligned in 3 columns, so -4 appears as a blank followed by -4.
      EXPECT_TRUE(printed("     ERROR FLAG =" + detail::icol(c.code, 3)));
      EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const std::string& l) { return l.starts_with(" -1 ISFILE:"); }))
          << "the state line is forced after an error";
      // The first data block of a case numbers its words from 1 to at most 7, and the block with
      // the wrong sequence number holds 8 to 14. Any of the latter in the target would mean that a
      // rejected block had been copied.
      for (const std::int32_t w : got) EXPECT_TRUE(w == -7 || (w >= 1 && w <= 7)) << "only words of the stream";
      // the caller passes the record over and finds the next one
      dhs.IERR = 0;
      // After -3 the block that stopped the stream may itself be a control block, as in the second
      // case, and the search is then made with ICON 2. After a sequence error ICON 1 is used.
      EXPECT_EQ(lcon(c.code == -3 ? 2 : 1), 0);
      EXPECT_EQ(mark, (std::array<int, 2>{9, 9}));
      TearDown();
    }
  }
}

// Five words are asked for with room for three. The request is refused as a whole: not even the
// three words that would fit are moved.
TEST_F(SaveReader, TargetSmallerThanTheCountIsRefused) {
  SaveFileImage s{kBlock};
  s.record(1, 1, {1}, counting(1, 7));
  s.end();
  write(kDirect, s);
  ASSERT_EQ(lcon(0), 0);
  Words small(3, -7);
  int ip = 0;
  LOAD04(5, 0, ip, small, 0);
  EXPECT_EQ(dhs.IERR, -1);
  EXPECT_EQ(small, Words(3, -7));
}

TEST_F(SaveReader, TruncatedSequentialFile) {
  // no empty blocks at the end: the stream stops at the end of the file
  SaveFileImage s{kBlock};
  s.record(1, 1, {1}, counting(1, 7));
  write(kSequential, s);
  ASSERT_EQ(lcon(0), 0);
  (void)load(10);
  EXPECT_EQ(dhs.IERR, -3) << "a record cut short is damaged, not a fatal error";
  dhs.IERR = 0;
  // The physical end of the file gives -1, which keeps it apart from the 1 of two empty blocks;
  // both leave the error flag at 0.
  EXPECT_EQ(lcon(2), -1);
  EXPECT_EQ(dhs.IERR, 0);
  EXPECT_TRUE(printed("     ERROR INTERPRETED AS END OF SAVE FILE"));
}

TEST_F(SaveReader, FileWithoutEndMarks) {
  for (const int isfile : {kSequential, kDirect}) {
    SCOPED_TRACE(isfile);
    SetUp();
    SaveFileImage s{kBlock};
    // One empty block is not enough for an end mark, and the second is missing, so the search runs
    // off the file.
    s.empty();
    write(isfile, s);
    EXPECT_EQ(lcon(0), -1);
    EXPECT_EQ(dhs.IERR, 0);
    EXPECT_TRUE(printed("     ERROR INTERPRETED AS END OF SAVE FILE"));
    TearDown();
  }
}

// One stream of 500 to 511 is split over two kinds of target: the first 5 words go to a CD array
// (ISTYP 1), the remaining 7 to a database file (ISTYP 2). The second load must start at 505.
TEST_F(SaveReader, LoadIntoCdArrayAndDatabaseFile) {
  SaveFileImage s{kBlock};
  s.record(1, 1, {1}, counting(500, 12));
  s.end();
  write(kSequential, s);
  ASSERT_EQ(lcon(0), 0);
  int ip = IACD03(15, 5);
  ASSERT_EQ(dhs.IERR, 0);
  // LOAD04 advances `ip`, so the start is kept for reading the words back.
  const int start = ip;
  LOAD04(5, 15, ip, {}, 1);
  ASSERT_EQ(dhs.IERR, 0);
  EXPECT_EQ(ip, start + 5) << "the CD address advances";
  Words back(5);
  int rp = start;
  NCDR01(15, rp, 5, back.data());
  EXPECT_EQ(back, counting(500, 5));
  // item address 2 of a database file is its word 1 + the item width
  int f = 1;
  int item = IAMD03(f, 2);
  ASSERT_GT(item, 0);
  LOAD04(7, 1, item, {}, 2);
  ASSERT_EQ(dhs.IERR, 0);
  Words md(7);
  // Item addresses count from 1 in units of NWSI02 words. With a width of 2, item 3 would begin at
  // word (3 - 1) * 2 + 1 = 5.
  int word = (item - 1) * NWSI02(1) + 1;
  MARD02(1, word, 7, md.data());
  ASSERT_EQ(dhs.IERR, 0);
  EXPECT_EQ(md, counting(505, 7));
}

TEST_F(SaveReader, StagedLoadIntoADatabaseFileOfNegativeSector) {
  // The sector sizes take effect when the fixture is set up, hence the second SetUp after changing
  // them. The row of file f starts at 19 * f, so file 2 is checked at word 38.
  md_nws = {1, -64};   // file 2 takes its words staged, in one transfer
  SetUp();
  ASSERT_LT(W(19 * 2 + CB_SECTOR), 0);
  SaveFileImage s{kBlock};
  s.record(1, 1, {1}, counting(700, 30));
  s.end();
  write(kDirect, s);
  ASSERT_EQ(lcon(0), 0);
  int item = 1;   // the first sector
  dhs.IPSWMD = 1;
  // The 20 words come from three data blocks (7, 7 and 6) but reach the file in one transfer. The
  // trace switch is on just for this call, so the ICHK02 lines belong to it.
  LOAD04(20, 2, item, {}, 2);
  ASSERT_EQ(dhs.IERR, 0);
  dhs.IPSWMD = 0;
  EXPECT_TRUE(printed("     ENTERING ICHK02 : IFILE=   2")) << "the one transfer is checked complete";
  EXPECT_TRUE(printed("     LEAVING ICHK02"));
  Words back(20);
  int word = 1;
  MARD02(2, word, 20, back.data());
  ASSERT_EQ(dhs.IERR, 0);
  EXPECT_EQ(back, counting(700, 20));
  // more than MAXSUB^2 units cannot be staged
  dhs.MAXSUB = 3;
  // With MAXSUB 3 at most 3 * 3 = 9 units can be staged, so 10 are refused.
  LOAD04(10, 2, item, {}, 2);
  EXPECT_EQ(dhs.IERR, -2);
  dhs.MAXSUB = 36;
  // a file the database does not have
  dhs.IERR = 0;
  ICHK02(3);
  EXPECT_EQ(dhs.IERR, -1);
  EXPECT_TRUE(printed(" *** ERROR RETURN FROM ICHK02 ***"));
}

// A hand-made chain of I/O packets after the row of a file of direct transfers: row J, packets
// x1 and x2 from the top of the control array (forward link word 7, back link 6, pending count
// 0, high-water mark 8).
TEST_F(SaveReader, PacketChainOfADirectTransferFile) {
  md_nws = {1, -64};
  SetUp();
  // Rows and packets are both 19 words long. W(0) gives the top of the control array, from which
  // the packet slots are counted downwards.
  const int J = 19 * 2, x1 = W(0) - 19, x2 = W(0) - 38;
  for (int x : {x1, x2}) ASSERT_EQ(W(x) | W(x + 6) | W(x + 7), 0) << "free packet slots";
  ASSERT_EQ(W(J + 7), J) << "an empty chain";
  // The chain is a ring that starts and ends at the row: forward J, x1, x2, J and backward J, x2,
  // x1, J. Both directions must agree, since unlinking a packet joins its neighbours through both
  // links.
  auto link = [&] {
    W(J + 7) = x1, W(x1 + 6) = J, W(x1 + 7) = x2, W(x2 + 6) = x1, W(x2 + 7) = J, W(J + 6) = x2;
    // A packet carries the same CB_INDF as its row, the value the file layer is called with below.
    W(x1 + CB_INDF) = W(x2 + CB_INDF) = W(J + CB_INDF);
  };
  link();
  // unlinking x1: its neighbours meet, the row keeps the larger high-water mark
  W(x1) = 7, W(x1 + 8) = 500, W(J + 8) = 100;
  EXPECT_EQ(IARL02(x1), 7);
  // The row had 100 and the packet 500, so 500 survives; it would be lost with the packet's words,
  // which are cleared.
  EXPECT_EQ((Words{W(J + 7), W(x2 + 6), W(J + 8)}), (Words{x2, J, 500}));
  EXPECT_EQ((Words{W(x1), W(x1 + 6), W(x1 + 7), W(x1 + 8)}), (Words{0, 0, 0, 0}));
  // a file's own row: the count is taken and cleared, the chain stays
  W(J) = 3;
  EXPECT_EQ(IARL02(J), 3);
  EXPECT_EQ((Words{W(J), W(J + 7), W(x2 + 6)}), (Words{0, x2, J}));
  // a packet linked to itself
  const int x3 = W(0) - 57;
  W(x3 + 7) = x3, W(x3 + 6) = J;
  EXPECT_EQ(IARL02(x3), -1);
  EXPECT_EQ(dhs.IERR, -1);
  EXPECT_TRUE(printed(" *** ERROR RETURN FROM IARL02 *** ERROR FLAG: -1"));
  EXPECT_TRUE(printed("     Pointer error in chain of I/O packets." + detail::icol(x3, 10) + detail::icol(x3, 10) +
                      detail::icol(J, 10)));
  dhs.IERR = 0;
  // Puts the slot back to its free state, with both links zero, before the chain is built again.
  W(x3 + 7) = W(x3 + 6) = 0;

  // ICHK02: x2's transfer of 64 words is recorded by the file layer: complete, x2 leaves the chain;
  // x1, with nothing pending, stays
  link();
  Words words(64, 9);
  ASSERT_EQ(IERC00(W(J + CB_INDF)), 0);  // the unit counts the words of its transfers from 0
  ASSERT_EQ(IOUT00(W(J + CB_INDF), 64, words, 0, W(J + CB_INDF)), 64);
  // The pending count of x2 equals the 64 words just written, which is what lets the check count
  // its transfer as complete.
  W(x1) = 0, W(x2) = 64;
  ICHK02(2);
  ASSERT_EQ(dhs.IERR, 0);
  EXPECT_EQ((Words{W(J + 7), W(x1 + 7), W(J + 6), W(x2)}), (Words{x1, J, x1, 0}));
  // a pending count the file layer has not recorded: the error, the packet stays linked
  W(x1) = 10;
  ICHK02(2);
  EXPECT_EQ(dhs.IERR, -1);
  EXPECT_TRUE(printed(" *** ERROR RETURN FROM ICHK02 ***"));
  EXPECT_TRUE(printed("     Error status from chek of asynchronous transfer." + detail::icol(2, 6) + detail::icol(0, 10) +
                      detail::icol(x1, 10) + detail::icol(10, 10)));
  EXPECT_EQ(W(J + 7), x1);
  dhs.IERR = 0;
  // a buffered file has no transfers under way: its chain is not walked
  W(x1) = 0, W(J + 7) = J, W(J + 6) = J, W(x1 + 6) = W(x1 + 7) = 0;
  const int K = 19;
  ASSERT_GE(W(K + CB_SECTOR), 0);
  const int first = W(K + 7);
  ICHK02(1);
  EXPECT_EQ(dhs.IERR, 0);
  EXPECT_EQ(W(K + 7), first);
}

TEST_F(SaveReader, ArgumentErrors) {
  SaveFileImage s{kBlock};
  s.end();
  write(kDirect, s);
  struct Case {
    const char* what;
    std::function<void()> run;
    int code;
    const char* routine;
  };
  const Case cases[] = {
      {"save file 0", [] { int f = 0; SADM04(f); }, -2, "SADM04"},
      {"save file 3", [] { int f = 3; SADM04(f); }, -2, "SADM04"},
      {"work area too small", [] { dhs.NWORK = 2 * kBlock + 2 * 36 * 36; int f = 1; SADM04(f); }, -3, "SADM04"},
      {"integer work area of 110 words", [] { dhs.NIWORK = 110; int f = 1; SADM04(f); }, -4, "SADM04"},
      {"ICON 3", [this] { (void)lcon(3); }, -1, "LCON04"},
      {"ISTYP 3", [] { int ip = 1; LOAD04(1, 1, ip, {}, 3); }, -3, "LOAD04"},
      {"rewind of save file 5", [] { int f = 5; TPRW04(f); }, -1, "TPRW04"},
      {"step back on save file 0", [] { int f = 0; TPMB04(f); }, -1, "TPMB04"},
  };
  // The first two cases expect the same code from the same routine, so the flag is cleared before
  // each run; otherwise the first result could stand in for the second.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Two cases shrink the global work areas, for instance to 2 * 10 + 2 * 36 * 36 = 2612 words,
    // and the later cases need the former sizes back.
    const int nwork = dhs.NWORK, niwork = dhs.NIWORK;
    dhs.IERR = 0;
    c.run();
    EXPECT_EQ(dhs.IERR, c.code);
    EXPECT_TRUE(printed(std::string(" *** ERROR RETURN FROM ") + c.routine + " ***"));
    dhs.NWORK = nwork;
    dhs.NIWORK = niwork;
  }
}

TEST_F(SaveReader, StepBackAndTraces) {
  SaveFileImage s{kBlock};
  s.record(1, 1, {1}, counting(1, 3));
  s.end();
  write(kDirect, s);
  dhs.IPSWSA = 4;
  ASSERT_EQ(lcon(0), 0);
  // The word before the row holds the position in words: 10 after one block has been read, and 0
  // again once TPMB04 has stepped back over it.
  EXPECT_EQ(W(row(kDirect) - 1), kBlock);
  EXPECT_GE(W(row(kDirect) + CB_MRC), kBlock) << "high-water mark";
  int f = kDirect;
  TPMB04(f);
  EXPECT_EQ(dhs.IERR, 0);
  EXPECT_EQ(W(row(kDirect) - 1), 0);
  EXPECT_EQ(lcon(0), 0) << "the control block again";
  EXPECT_TRUE(printed("     ENTERING LCON04 : ICON =  0"));
  EXPECT_TRUE(printed("     LEAVING LCON04 : ICON =  0 MARK =         1         1"));
  // The buffers lie one behind the other in the work area: buffer 1 at 1, buffer 2 at 1 + 10 = 11,
  // and IPAID at 11 + 10 = 21.
  EXPECT_TRUE(printed("  2 ISFILE:  2 NWSR:   10 NWBLKH: 3 IPAID:   21 NDBR:   1 IPOBUF: 1 IPPBUF:    4 IPBUF1:"
                      "     1 NDWR1:    1 IPBUF2:    11 NDWR2:    0"));
}

}  // namespace
}  // namespace kelvo::database
