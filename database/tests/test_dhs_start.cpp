// Start-up of the data-handling system: OPEN00's checks and layout, the control blocks, the
// pool's sizes, the parameters by name, the version texts, the extended area and memory status.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "database/detail.hpp"
#include "database/dhs.hpp"
#include "database/dhs_system.hpp"
#include "database/file_layer.hpp"
#include "platform/fio.hpp"
#include "test_support.hpp"

namespace kelvo::database {
namespace {

using Lines = std::vector<std::string>;
using testing::PrintCapture;
using testing::ShortTempDir;

// Gives each test a temporary folder and a captured print unit, and compares the start-up routines
// by three traces they leave: the flag in dhs.IERR, words of the control array read through W, and
// lines printed. Printed lines go from out into seen by take_lines, and printed then searches that
// snapshot, so take_lines has to run after the call under test and before the search.
class DhsStart : public testing::DhsTest {
 protected:
  // Files the run leaves in the temporary folder.
  std::size_t files_left() const {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(tmp->path())) ++n;
    return n;
  }
  // Compares whole lines, so column positions and leading blanks count; it looks only in seen, not
  // at output that arrived after the last take_lines.
  bool printed(const std::string& line) {
    for (const std::string& l : seen) {
      if (l == line) return true;
    }
    return false;
  }
  // Replaces the previous snapshot. out hands over the lines gathered since it was last asked, so
  // calling this also empties the capture for the next case of a loop.
  void take_lines() { seen = out->lines(); }
  Lines seen;
};

// One OPEN00 argument list and the error flag it must yield. The vectors stand in the order OPEN00
// takes them, after the four integers.
struct Open00Case {
  const char* what;
  int NCDA, NMDF, NSF, NWR;
  std::vector<int> MNWSR, MNWS, MCDFU, MMDFU, MSFU;
  int ierr;
};

TEST_F(DhsStart, Open00RefusesBadArgumentsWithItsReport) {
  const std::vector<int> none;
  // Cases sit just past a limit where there is one: NCDA 200 and NMDF 25 are accepted in
  // PoolSizesFollowTheirDefinitions, 201 and 26 are refused here. An MD-file on a unit raises the
  // demand on NCDA: 9 fails with -2 in the last case, while NCDA 1 without MD-files gets as far as
  // the unit check and -8.
  const Open00Case cases[] = {
      {"NCDA 201", 201, 0, 0, 0, none, none, {0, 0}, none, none, -2},
      {"NCDA -1", -1, 0, 0, 0, none, none, {0, 0}, none, none, -2},
      {"NMDF 26", 10, 26, 0, 0, none, std::vector<int>(26, 1), {0, 0}, std::vector<int>(26, 0), none, -3},
      {"NSF 26", 10, 0, 26, 0, std::vector<int>(26, 1), none, {0, 0}, none, std::vector<int>(26, 0), -4},
      {"NWR = LENGT", 10, 0, 0, 1000000, none, none, {0, 0}, none, none, -5},
      {"NWR = LENGT, a buffered MD-file and no CD-array", 0, 1, 0, 1000000, none, {1}, {0, 0}, {0}, none, -5},
      {"SAVE-file block too large", 10, 0, 1, 0, {499945}, none, {0, 0}, none, {0}, -6},
      {"negative CD-file unit", 1, 0, 0, 0, none, none, {7, -8}, none, none, -8},
      {"MD-file unit with NCDA 9", 9, 1, 0, 0, none, {1}, {0, 0}, {12}, none, -2},
  };
  for (const Open00Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_dhs();
    dhs.IW = 61;
    // MNWSR and NWR are passed as modifiable locals because the case is const; OPEN00 writes the
    // block size it settled on back through nwr.
    std::vector<int> mnwsr = c.MNWSR;
    int nwr = c.NWR;
    OPEN00(c.NCDA, c.NMDF, c.NSF, nwr, mnwsr, c.MNWS, c.MCDFU, c.MMDFU, c.MSFU);
    EXPECT_EQ(dhs.IERR, c.ierr);
    take_lines();
    // Stops this test before the fixed subscripts below, the highest being seen[10], could run
    // past a short report.
    ASSERT_GE(seen.size(), 11u);
    EXPECT_EQ(seen[0], "1    CONTROL INFORMATION FROM DAKROL DATA HANDLING SYSTEM.");
    EXPECT_EQ(seen[3], "     Subroutine library version : DAKROL 3.2-01 /13-AUG-2020/DP ");
    EXPECT_EQ(seen[8], " *** ERROR RETURN FROM OPEN00 ***");
    EXPECT_EQ(seen[9], "     ERROR FLAG =" + detail::icol(c.ierr, 3));
    EXPECT_EQ(seen[10].substr(0, 28), "     ENTERING OPEN00 : NCDA=");
    EXPECT_EQ(W(2), 0) << "no pool was built";
    EXPECT_EQ(files_left(), 0u) << "nothing was opened";
  }
}

// 0 and 1 both mean "use the default": 1024 comes back in the caller's variable and is stored in
// W(3). A size of 2 is already taken literally, as the pool-size cases show.
TEST_F(DhsStart, BufferSizeBelowTwoTakesTheDefault) {
  for (int given : {0, 1}) {
    reset_dhs();
    dhs.IW = 61;
    dhs.IPSWAL = -1;
    int nwr = given;
    std::vector<int> none;
    OPEN00(10, 0, 0, nwr, none, none, std::vector<int>{0, 0}, none, none);
    EXPECT_EQ(dhs.IERR, 0);
    EXPECT_EQ(nwr, 1024);
    EXPECT_EQ(W(3), 1024);
  }
}

TEST_F(DhsStart, MdFileBlocksLieNineteenWordsApart) {
  dhs.IPSWMD = 0;
  int nwr = 1024;
  const std::vector<int> mnws = {1, 1, 1}, units = {12, 13, 14};
  std::vector<int> limits(3, 0);
  // MDOP00 is called directly here, without OPEN00 before it, so the file count is set by hand.
  dhs.NMDF = 3;
  MDOP00(3, nwr, mnws, units, limits);
  ASSERT_EQ(dhs.IERR, 0);
  // Word after the last block: 19 * 3 + 1 = 58.
  EXPECT_EQ(W(1), 58);
  for (int i = 1; i <= 3; ++i) {
    // Blocks start at 19, 38 and 57, and their catalogue entries at J - 18, that is 1, 20 and 39.
    // Word J+5 holds that entry's index, and J+6 and J+7 point back to J itself, as links of an
    // empty chain do. An MNWS of 1 has been replaced by nwr, hence 1024 in J+3.
    const int J = 19 * i;
    SCOPED_TRACE(J);
    const std::vector<int> block = {W(J), W(J + 2), W(J + 3), W(J + 4), W(J + 5), W(J + 6), W(J + 7), W(J + 8)};
    EXPECT_EQ(block, (std::vector<int>{0, 1001, 1024, MXWORD_DIRECT, J - 18, J, J, 0}));
    EXPECT_EQ(limits[i - 1], MXWORD_DIRECT);
    EXPECT_EQ(entry(J - 18).IUINP, units[i - 1]) << "catalogue entry INDU = 19 IFILE - 18";
  }
  take_lines();
  EXPECT_TRUE(printed("     MD-FILE    2 OPENED ON UNIT  13 WITH INDEX  38 MAX LENGTH=  2147483640 WORDS AND "
                      "BLOCKSIZE=  1024"));
  EXPECT_EQ(files_left(), 0u) << "scratch files are unlinked at open";
}

TEST_F(DhsStart, MdFileBlocksByUnitAndSectorEntry) {
  struct Case {
    int mnws, unit;
    std::vector<int> block;  // J+0, J+2, J+3, J+4, J+5
    int ierr;
    const char* line;
  };
  // Unit 0 only reserves the block: J+0 is -1, the length limit and catalogue index stay 0, and
  // MNWS is stored as given, even the 1. With a unit, J+5 names the entry, and a negative MNWS
  // keeps its sign in J+3. MNWS 0 is refused with -6.
  const Case cases[] = {
      {1, 0, {-1, 1, 1, 0, 0}, 0, "     MD-FILE    1 RESERVED IO PACKET WITH INDEX   1"},
      {-64, 0, {-1, 1, -64, 0, 0}, 0, "     MD-FILE    1 RESERVED IO PACKET WITH INDEX   1"},
      {-64, 12, {0, 1001, -64, MXWORD_DIRECT, 1}, 0, nullptr},
      {256, 12, {0, 1001, 256, MXWORD_DIRECT, 1}, 0, nullptr},
      {0, 12, {}, -6, "     *** MNWS(I)=0 I=       1 ILLEGAL FOR STANDARD VERSION ***"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mnws);
    reset_dhs();
    dhs.IW = 61;
    dhs.NMDF = 1;
    int nwr = 1024;
    std::vector<int> limits(1, 0);
    MDOP00(1, nwr, std::vector<int>{c.mnws}, std::vector<int>{c.unit}, limits);
    EXPECT_EQ(dhs.IERR, c.ierr);
    take_lines();
    if (c.line != nullptr) {
      EXPECT_TRUE(printed(c.line));
    }
    if (c.ierr == 0) {
      // J is 19 for the only file, so these are words J+0, J+2, J+3, J+4 and J+5. The refused case
      // has no block to compare.
      EXPECT_EQ((std::vector<int>{W(19), W(21), W(22), W(23), W(24)}), c.block);
      EXPECT_EQ(W(1), 20);
    }
  }
}

// The pool sizes from their definitions: B buffers of NWR + 5 words with three slots each, the
// smallest prime above 3 (E + B) + 1, the buffers behind the slots.
struct PoolSizes {
  long B, nwhash, first, count;
};
// Recomputes the layout independently of OPEN00, with E the buffers in the extended area. For
// lengt 5000, nwr 100, next 62 and E 0: B = 4736 / 108 = 43, the table gets 131 entries (3 * 43 +
// 2 is already prime), first = 62 + 131 + 7 = 200 and count = 4603 / 105 = 43. The divisions
// truncate, so a partial buffer is dropped.
PoolSizes expected_pool(long lengt, long next, long nwr, long E) {
  PoolSizes p{};
  p.B = (lengt - next - 3 * E - 202) / (nwr + 8);
  // Starting one above 3 (E + B) + 1 makes the prime strictly greater than that bound.
  long n = 3 * (E + p.B) + 2;
  const auto prime = [](long v) {
    for (long d = 2; d * d <= v; ++d) {
      if (v % d == 0) return false;
    }
    return true;
  };
  while (!prime(n)) ++n;
  p.nwhash = n;
  p.first = next + n + 7;
  p.count = (lengt - (next + n + 5) - 199) / (nwr + 5);
  return p;
}

TEST_F(DhsStart, PoolSizesFollowTheirDefinitions) {
  struct Case {
    int lengt, nwr, ncda, nmdf;
  };
  const Case cases[] = {{1000000, 1024, 10, 0}, {20000, 64, 30, 3}, {5000, 100, 10, 1}, {1300, 16, 10, 2},
                        {1000000, 2, 200, 25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lengt);
    reset_dhs();
    dhs.IW = 61;
    dhs.LENGT = c.lengt;
    int nwr = c.nwr;
    std::vector<int> none, mnws(c.nmdf, 1), units(c.nmdf, 0);
    OPEN00(c.ncda, c.nmdf, 0, nwr, none, mnws, std::vector<int>{0, 0}, units, none);
    ASSERT_EQ(dhs.IERR, 0);
    // Nineteen words for each MD-file and four for each CD-array come before the pool. With 10
    // arrays and one file: 19 + 1 + 40 + 2 = 62.
    const long next = 19L * c.nmdf + 1 + 4L * c.ncda + 2;
    const PoolSizes p = expected_pool(c.lengt, next, c.nwr, 0);
    EXPECT_EQ(W(2), next + 2);
    EXPECT_EQ(W(W(2) + 9), p.nwhash);
    EXPECT_EQ(W(1), p.first);
    EXPECT_EQ(W(4), p.count);
    // The index of the last data word of the last buffer must stay at least 190 words short of the
    // end of the array.
    EXPECT_LE(W(1) + (p.count - 1) * (c.nwr + 5) + 10 + c.nwr, c.lengt - 190) << "room for control packets";
    take_lines();
    EXPECT_TRUE(printed(" HASHING TABLE WITH " + detail::icol(p.nwhash, 8) + " ENTRIES AT INDEX" +
                        detail::icol(next + 2, 8)));
    // every buffer is free, in the free chain in order
    int x = W(W(2) + 7), n = 0, misplaced = 0;
    // The free chain is a ring through the pool header at W(2): word +7 of the header gives the
    // first buffer, word +7 of each buffer the next, and arriving at the header ends the walk.
    // Buffer n must lie n * (nwr + 5) words after the first. Misplaced ones are counted so that a
    // wrong layout gives one failure, not one for each buffer.
    for (; x != W(2); x = W(x + 7), ++n) misplaced += x != p.first + n * (c.nwr + 5) ? 1 : 0;
    EXPECT_EQ(n, p.count);
    EXPECT_EQ(misplaced, 0);
  }
}

TEST_F(DhsStart, TooSmallABufferAreaIsRefused) {
  dhs.LENGT = 2200;  // (2200 - 1 - 202) / 1032 = 1 buffer
  int nwr = 1024;
  std::vector<int> none;
  OPEN00(0, 0, 0, nwr, none, none, std::vector<int>{0, 0}, none, none);
  // BUOP01's own flag, -5, appears only in the printed report; the caller sees OPEN00's -1. Unlike
  // a bad argument, this is found after the pool has been sized, so W(4) already holds the single
  // buffer.
  EXPECT_EQ(dhs.IERR, -1);
  EXPECT_EQ(W(4), 1);
  take_lines();
  EXPECT_TRUE(printed(" *** ERROR RETURN FROM BUOP01 *** ERROR FLAG =  -5"));
  EXPECT_TRUE(printed(" *** ERROR RETURN FROM OPEN00 ***"));
}

TEST_F(DhsStart, CdFileSetUpWritesClearedMasterBlocksOnAFreshStartOnly) {
  for (const bool restart : {false, true}) {
    SCOPED_TRACE(restart);
    reset_dhs();
    dhs.IW = 61;
    int nwr = 0;
    std::vector<int> mnwsr = {16};
    const std::vector<int> marks(8, 1), units(8, 0), saves = {0};
    // A negative NSF asks for a restart, and its magnitude is the number of SAVE-files: -1 gives
    // dhs.NSF 1. The MD-file units are all 0, so those eight blocks are merely reserved.
    OPEN00(100, 8, restart ? -1 : 0, nwr, mnwsr, marks, std::vector<int>{7, 8}, units, saves);
    ASSERT_EQ(dhs.IERR, 0);
    EXPECT_EQ(dhs.restart, restart);
    EXPECT_EQ(dhs.NSF, restart ? 1 : 0);
    // The master-file block follows the MD- and SAVE-file blocks: 19 * 9 = 171 on a fresh start,
    // 19 * 10 = 190 on a restart. The CD-file block is the next one.
    const int JM = 19 * (8 + dhs.NSF + 1);
    EXPECT_EQ(dhs.master_index, JM);
    EXPECT_EQ(dhs.cdfile_index, JM + 19);
    EXPECT_EQ(dhs.NCDF, 2);
    EXPECT_EQ(W(7), 2);
    EXPECT_EQ(W(JM + CB_MRC), 100 * 1024);
    // The block size defaults to 1024, so a fresh start writes 102400 words, one block for each of
    // the 100 arrays. A restart must write nothing here, or it would clear the master blocks it is
    // meant to resume from.
    EXPECT_EQ(entry(JM - 18).MXPHYS, restart ? 0 : 100 * 1024) << "words written to the master file";
    for (int ia : {1, 50, 100}) {
      // Array heads are four words apart behind the CD-file block; for a fresh start array 1 has x
      // = 171 + 19 + 4 = 194. Both links pointing at x mean an empty chain.
      const int x = JM + 19 + 4 * ia;
      EXPECT_EQ(W(x + 6), x);
      EXPECT_EQ(W(x + 7), x);
    }
    take_lines();
    EXPECT_TRUE(printed("     MASTER-FILE AND CD-FILE OPENED ON UNITS   7 AND   8 FOR  100 CD-ARRAYS WITH "
                        "BLOCKSIZE   1024"));
  }
  EXPECT_EQ(files_left(), 0u);
}

TEST_F(DhsStart, ParametersByName) {
  dhs.NMDF = 8;
  struct Case {
    const char* name;
    int value, iop;
    Lines lines;
    int get_after;  // value read back with IOP 2, or the IPAR returned
  };
  // The cases share one state and depend on their order. LMASY 5 and LZERO 2 are ignored and leave
  // the 1 set just before, the LZERO 1 line shows the 9 given to IZERO, and the last NWR case
  // reads back the 512 set earlier. LENGT is cut to 1000000, and NMDF keeps its 8.
  const Case cases[] = {
      {"IERR", -3, 1, {"     Error Flag:        IERR = -3"}, -3},
      {"MAXSUB", 40, 1, {"     Submatrix size:    MAXSUB =    40"}, 40},
      {"NWORK", 5000, 1, {"     Real work area:    NWORK  =    5000"}, 5000},
      {"NIWORK", 6000, 1, {"     Integer work area: NIWORK =    6000"}, 6000},
      {"LENGT", 2000000, 1, {"     Buffer area:       LENGT  =     1000000"}, 1000000},
      {"IPSW05", 7, 1, {}, 7},
      {"IPSWCD", 2, 1, {}, 2},
      {"NWR", 512, 1, {}, 512},
      {"NWS", 32, 1, {}, 32},
      {"LMASY", 1, 1, {}, 1},
      {"LMASY", 5, 1, {}, 1},
      {"LASY", 0, 1, {}, 0},
      {"IZERO", 9, 1, {}, 9},
      {"LZERO", 0, 1, {"     Files Not cleared: LZERO  =     0"}, 0},
      {"LZERO", 1, 1, {"     Zeroing of files:  IZERO  =     9"}, 1},
      {"LZERO", 2, 1, {}, 1},
      {"DIRTRA", 300, 1, {"     Direct transfer:   IDRTRA =   300"}, 300},
      {"NMDF", 3, 1, {"", "     Not allowed to change parameter: NMDF", "", "", " *** ERROR return from IDHS00 ***"}, 8},
      {"BOGUS", 0, 2, {"     Parameter name not recognized :BOGUS", " *** ERROR return from IDHS00 ***"}, 0},
      {"NWR", 0, 3, {"     Option value not recognized :         3"}, 512},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.value));
    int ipar = c.value;
    IDHS00(c.name, ipar, c.iop);
    // Compared before the read-back, whose own output must not mix with that of the call under
    // test.
    EXPECT_EQ(out->lines(), c.lines);
    // Option 1 sets and option 2 reads. A refused option 3 is also followed by a read, to show
    // that the stored value did not change; for an option 2 case the returned ipar is the result
    // itself.
    if (c.iop == 1 || c.iop == 3) {
      int back = -99;
      IDHS00(c.name, back, 2);
      EXPECT_EQ(back, c.get_after);
    } else {
      EXPECT_EQ(ipar, c.get_after);
    }
    (void)out->lines();
  }
  // The -3 was stored by the first case, and the refused calls since then have not overwritten it.
  EXPECT_EQ(dhs.IERR, -3) << "IDHS00 leaves the flag alone on its own errors";
  // the print unit is reported on the new unit
  const auto other = testing::fresh_dir(std::string("dhs_start_iw_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()) / "other.txt";
  fio::OpenSpec spec;
  spec.file = other.string();
  spec.status = "REPLACE";
  // Unit 62 must be open before IW is switched to it, because IDHS00 reports the change there at
  // once.
  ASSERT_EQ(fio::OPEN(62, spec), 0);
  int iw = 62;
  IDHS00("IW", iw, 1);
  (void)fio::CLOSE(62);
  EXPECT_EQ(testing::file_lines(other), (Lines{"     Print unit:        IW     =    62"}));
  EXPECT_EQ(out->lines(), Lines{});
  // Unit 62 is closed by now, so printing goes back to unit 61.
  dhs.IW = 61;
}

TEST_F(DhsStart, ByteOrderEntriesStartAtDetect) {
  // Stops at the first wrong entry and names its file number.
  for (int f = 1; f <= 100; ++f) ASSERT_EQ(DHS_PARAM(0, f), -2) << f;
}

TEST_F(DhsStart, VersionTexts) {
  // The texts are sized by the caller and filled to their full width with blanks. t4 and t5 start
  // as x so that their blanks must really have been written.
  std::string id(7, ' '), title(100, ' '), version(7, ' '), t4(50, 'x'), t5(3, 'x'), date(11, ' ');
  DHS_VERSION(id, title, version, t4, t5, date);
  EXPECT_EQ(id, "DAKROLD");
  EXPECT_EQ(title, "General Finite Element Library" + std::string(70, ' '));
  EXPECT_EQ(version, "3.2-01 ");
  EXPECT_EQ(t4, std::string(50, ' '));
  EXPECT_EQ(t5, "   ");
  EXPECT_EQ(date, "13-AUG-2020");
  std::string text(30, ' ');
  DHS_VERSION_TEXT(text);
  EXPECT_EQ(text, "DAKROL 3.2-01 /13-AUG-2020/DP ");
}

TEST_F(DhsStart, ExtendedAreaContinuesTheControlArray) {
  // Room for exactly 20 buffers of 64 data words and 5 more each, 1380 words in all; this is the E
  // of 20 given to expected_pool.
  dhs.LENEXT = 20 * (64 + 5);
  dhs.LENGT = 3000;
  int nwr = 64;
  std::vector<int> none;
  OPEN00(10, 0, 0, nwr, none, none, std::vector<int>{0, 0}, none, none);
  ASSERT_EQ(dhs.IERR, 0);
  ASSERT_NE(dhs.ext.base, nullptr);
  const long next = 1 + 4 * 10 + 2;
  const PoolSizes p = expected_pool(3000, next, 64, 20);
  EXPECT_EQ(W(W(2) + 9), p.nwhash);
  EXPECT_EQ(W(W(2) + 8), dhs.ext.first);
  EXPECT_EQ(W(4), p.count + 20);
  // Indices of the extended area begin beyond the whole capacity of the control array, not beyond
  // the smaller LENGT in use, so one index tells which storage W has to reach.
  EXPECT_EQ(dhs.ext.first, LENGT_CAPACITY + CONTROL_SLACK);
  // the last free buffer is the last one of the extended area, its words inside the block
  const int last = W(W(2) + 6);
  EXPECT_EQ(last, dhs.ext.first + 19 * 69 - 6);
  // Written through W and read through the base pointer: the last data word of buffer 20 must be
  // the block's last word, base[1379]. A shift of one in the index mapping would show here.
  W(last + BUF_DATA + 63) = 77;
  EXPECT_EQ(dhs.ext.base[20 * 69 - 1 - 0], 77);
}

TEST_F(DhsStart, AnAreaThatCannotBeHadLeavesThePoolInTheArray) {
  long long offset = 0;
  // A request that cannot be met is reported by a negative offset, with no base left behind.
  DHS_VM_ALLOCATE(1LL << 62, offset);
  EXPECT_LT(offset, 0);
  EXPECT_EQ(dhs.ext.base, nullptr);
  dhs.LENEXT = 2147483647;
  int nwr = 0;
  std::vector<int> none;
  OPEN00(10, 0, 0, nwr, none, none, std::vector<int>{0, 0}, none, none);
  // Failing to get the extended area is only a warning: the pool is built with E = 0, word +8 of
  // the header stays 0, and the count is that of the array alone.
  EXPECT_EQ(dhs.IERR, 0);
  EXPECT_EQ(W(W(2) + 8), 0);
  take_lines();
  EXPECT_TRUE(printed("   * WARNING FROM BUOP01 * EXTENDED BUFFER AREA NOT ALLOCATED."));
  EXPECT_EQ(W(4), expected_pool(1000000, 43, 1024, 0).count);
}

TEST_F(DhsStart, BlockOfEightByteWordsIsKeptAndFoundAgain) {
  long long offset = 0;
  // Zero words and an impossible size are both answered with -1, and a lookup finds an empty span
  // as long as no block exists.
  DHS_VM_ALLOCATE_WORDS(0, offset);
  EXPECT_EQ(offset, -1);
  DHS_VM_ALLOCATE_WORDS(1LL << 62, offset);
  EXPECT_EQ(offset, -1);
  EXPECT_TRUE(dhs_vm_words(VM_WORDS_OFFSET).empty());

  DHS_VM_ALLOCATE_WORDS(1000, offset);
  ASSERT_EQ(offset, VM_WORDS_OFFSET);
  std::span<std::int64_t> block = dhs_vm_words(offset);
  ASSERT_EQ(block.size(), 1000U);
  block[0] = 1LL << 40;
  block[999] = -7;
  // a second call, whatever it asks for, hands back the same block with its words
  long long again = 0;
  // The request for 50 neither shrinks nor replaces the block of 1000, so spans taken earlier stay
  // valid.
  DHS_VM_ALLOCATE_WORDS(50, again);
  EXPECT_EQ(again, offset);
  std::span<std::int64_t> same = dhs_vm_words(again);
  EXPECT_EQ(same.data(), block.data());
  EXPECT_EQ(same.size(), 1000U);
  EXPECT_EQ(same[0], 1LL << 40);
  EXPECT_EQ(same[999], -7);
  // Only the exact offset finds the block; an offset into its interior does not.
  EXPECT_TRUE(dhs_vm_words(offset + 1).empty());
  // the 4-byte extended area is a block of its own
  EXPECT_EQ(dhs.ext.base, nullptr);

  // The free call takes a byte offset, while the allocation returned one in 8-byte words, hence
  // the factor 8. Only after this can a block of another size be had.
  DHS_VM_FREE(offset * 8);
  EXPECT_TRUE(dhs_vm_words(offset).empty());
  DHS_VM_ALLOCATE_WORDS(20, offset);
  EXPECT_EQ(offset, VM_WORDS_OFFSET);
  EXPECT_EQ(dhs_vm_words(offset).size(), 20U);
}

TEST_F(DhsStart, MemoryStatusInWords) {
  // swap and istat start at values the checks reject, so the call has to set them.
  long long avail = 0, total = 0, swap = -1, space = 0;
  int istat = 5;
  DHS_MEMORY_STATUS(avail, total, swap, space, istat);
  EXPECT_EQ(istat, 0);
  EXPECT_GT(total, 0);
  EXPECT_LE(avail, total);
  EXPECT_GE(swap, 0);
  const Lines lines = out->lines();
  ASSERT_EQ(lines.size(), 4u);
  // 134217728 is 2^30 / 8, the number of 8-byte words in a gigabyte. The printed figure is worked
  // out from total + 1 in single precision, and the expected text must do the same to round alike.
  EXPECT_EQ(lines[0], "     Total physical memory     =" + detail::icol(total, 12) + " Numbers" +
                          fio::fstr("(F8.2)", static_cast<float>((total + 1) / 134217728.0)) + " GB");
  EXPECT_EQ(lines[2].substr(0, 44), "     Pagefile size             =" + detail::icol(swap, 12));
  EXPECT_EQ(lines[3].substr(0, 52), "     Address space available =" + detail::icol(space, 14) + "    \"   ");
  // A negative IPSWCD silences the report.
  dhs.IPSWCD = -1;
  DHS_MEMORY_STATUS(avail, total, swap, space, istat);
  EXPECT_EQ(out->lines(), Lines{});
}

}  // namespace
}  // namespace kelvo::database
