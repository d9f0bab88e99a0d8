// Supermatrices and command data loaded from a save-file record: the directory, partitions
// and address table in their CD-arrays, the submatrices in table order in the database file,
// a database file that fills up during the allocation, broken streams and bad directories,
// the release of a loaded supermatrix, and command-data tables.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <functional>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "database/accounts.hpp"
#include "database/areas.hpp"
#include "database/dhs.hpp"
#include "database/dhs_system.hpp"
#include "database/save_file.hpp"
#include "database/save_matrix.hpp"
#include "save_fixture.hpp"

namespace kelvo::database {
namespace {

using testing::SaveFileImage;
using testing::Words;
// If a loader reads one word too few or too many, the next word of the stream is not this value.
constexpr int kMarker = 777777;   // the stream word after the data under test

class SaveMatrix : public testing::SaveFileTest {
 protected:
  // One record whose stream is the given words and the marker; the reader at its start.
  void record(const Words& stream, int isfile = kDirect) {
    // The second control block closes the record, so a loader that reads beyond the marker meets
    // the end of the stream and not the end of the file.
    SaveFileImage s{kBlock};
    Words w = stream;
    w.push_back(kMarker);
    s.record(0, 1, {1}, w);
    s.control(5, 5, {1});
    s.end();
    write(isfile, s);
    int icon = 0;
    std::array<int, 2> mark{};
    LCON04(icon, mark);
    // A failed ASSERT here leaves only this helper; the test that called it runs on.
    ASSERT_EQ(icon, 0);
  }
  static int next_word() {
    int w = 0, ip = 0;
    // Reads one word from where the loader stopped and moves the reader on, so it can be asked
    // only once after each load.
    LOAD04(1, 0, ip, std::span<std::int32_t>(&w, 1), 0);
    return w;
  }
  static Words md(int file, int item, int n) {
    Words w(static_cast<std::size_t>(n));
    // Table entries are item numbers counted from 1, and MARD02 wants the first word: item 1 of
    // any file is word 1.
    int word = (item - 1) * NWSI02(file) + 1;
    MARD02(file, word, n, w.data());
    return w;
  }
  // Each file has ten account words. The fifth is the end of its used part, 15 for file 1; the
  // sixth is the limit that the test of a full file lowers.
  static int top(int file) { return account_word(file * 10 + 5); }
  static int cd_free(int ia) { return IACD03(ia, 0); }
};

// The words of submatrix (i, j): 1000 i + 100 j + k.
Words block_words(int i, int j, int n) {
  Words w(static_cast<std::size_t>(n));
  // Word 2 of submatrix (1, 3) is 1302. The values of different submatrices do not overlap, so a
  // submatrix stored at the wrong address shows up.
  for (int k = 0; k < n; ++k) w[static_cast<std::size_t>(k)] = 1000 * i + 100 * j + k;
  return w;
}

TEST_F(SaveMatrix, SymmetricSupermatrixInTableOrder) {
  // row blocks of 2, 1 and 2 rows; submatrix (2,2) is zero
  const Words rows = {1, 3, 4, 6};
  // Block numbers start at 1, so entry 0 is only a filler. The sizes are the differences of the
  // partitions: 3 - 1, 4 - 3 and 6 - 4.
  const int R[] = {0, 2, 1, 2};
  // The upper triangle column by column, which is the order of the address table and also of the
  // data in the stream.
  const std::vector<std::pair<int, int>> order = {{1, 1}, {1, 2}, {2, 2}, {1, 3}, {2, 3}, {3, 3}};
  // KTYP 10, two identification words, type 4, two words that the loader replaces by the place of
  // the table, three row blocks, and -1 because there are no column blocks of their own.
  Words stream = {10, 31, 32, 4, 0, 0, 3, -1};
  stream.insert(stream.end(), rows.begin(), rows.end());
  Words table = {0, 0};
  // In the stream an entry says only whether the submatrix is stored, 1 or 0. The loader puts an
  // address in place of each 1.
  for (const auto& [i, j] : order) table.push_back(i == 2 && j == 2 ? 0 : 1);
  ASSERT_EQ(table.size(), 8u);
  stream.insert(stream.end(), table.begin(), table.end());
  for (const auto& [i, j] : order) {
    // A zero submatrix has no words in the stream. The other five bring 4 + 2 + 4 + 2 + 4 = 16.
    if (i == 2 && j == 2) continue;
    const Words b = block_words(i, j, R[i] * R[j]);
    stream.insert(stream.end(), b.begin(), b.end());
  }
  for (const int isfile : {kSequential, kDirect}) {
    SCOPED_TRACE(isfile);
    SetUp();
    record(stream, isfile);
    const int top0 = top(1);
    int iarr = 0, ip = 0, ifile = 1;
    LSPM04(iarr, ip, ifile);
    ASSERT_EQ(dhs.IERR, 0);
    EXPECT_EQ(iarr, CD_SUPERMATRIX_DIRECTORIES);
    // Seven head words and the four partitions. KTYP belongs to the stream only and is not kept in
    // the directory.
    const Words dir = cd(iarr, ip, 11);
    EXPECT_EQ(Words(dir.begin(), dir.begin() + 3), (Words{31, 32, 4}));
    EXPECT_EQ(dir[3], CD_SUPERMATRIX_TABLES);
    EXPECT_EQ(Words(dir.begin() + 5, dir.end()), (Words{3, -1, 1, 3, 4, 6}));
    const Words t = cd(CD_SUPERMATRIX_TABLES, dir[4], 8);
    EXPECT_EQ(t[0], 1) << "the database file";
    EXPECT_EQ(t[1], 0);
    for (std::size_t k = 0; k < order.size(); ++k) {
      const auto [i, j] = order[k];
      SCOPED_TRACE(std::to_string(i) + "," + std::to_string(j));
      if (i == 2 && j == 2) {
        EXPECT_EQ(t[k + 2], 0) << "a zero submatrix has no area";
        continue;
      }
      ASSERT_GT(t[k + 2], 0);
      EXPECT_EQ(md(1, t[k + 2], R[i] * R[j]), block_words(i, j, R[i] * R[j]));
    }
    EXPECT_GT(top(1), top0);
    EXPECT_EQ(next_word(), kMarker) << "the whole matrix was consumed";

    // releasing it gives its areas and CD words back
    RESM03(iarr, ip);
    EXPECT_EQ(dhs.IERR, 0);
    EXPECT_EQ(top(1), top0);
    EXPECT_EQ(cd_free(CD_SUPERMATRIX_DIRECTORIES), ip);
    EXPECT_EQ(cd_free(CD_SUPERMATRIX_TABLES), dir[4]);
    TearDown();
  }
}

TEST_F(SaveMatrix, DirectoryOnlyRestoresPartitionsAndTable) {
  // KTYP 20, block diagonal with blocks of 1 and 2 rows
  record({20, 7, 8, 3, 0, 0, 2, -1, 1, 2, 4, 0, 0, 1, 1});
  const int top0 = top(1);
  int iarr = 0, ip = 0, ifile = 2;
  LSPM04(iarr, ip, ifile);
  ASSERT_EQ(dhs.IERR, 0);
  const Words dir = cd(iarr, ip, 10);
  EXPECT_EQ(Words(dir.begin(), dir.begin() + 4), (Words{7, 8, 3, CD_SUPERMATRIX_TABLES}));
  EXPECT_EQ(Words(dir.begin() + 5, dir.end()), (Words{2, -1, 1, 2, 4}));
  // The file number 2 is entered although nothing is reserved there, and the entries stay the
  // flags of the stream. They must not be taken for addresses.
  EXPECT_EQ(cd(CD_SUPERMATRIX_TABLES, dir[4], 4), (Words{2, 0, 1, 1})) << "entries as stored, no areas";
  EXPECT_EQ(top(1), top0);
  EXPECT_EQ(top(2), top0);
  EXPECT_EQ(next_word(), kMarker) << "no submatrix data read";
}

TEST_F(SaveMatrix, RectangularAndFullMatrices) {
  // type 5: 2 row blocks (1, 1 rows) and 1 column block of 2 columns
  record({10, 1, 2, 5, 0, 0, 2, 1, 1, 2, 3, 1, 3, 0, 0, 1, 1, 11, 12, 21, 22});
  int iarr = 0, ip = 0, ifile = 1;
  LSPM04(iarr, ip, ifile);
  ASSERT_EQ(dhs.IERR, 0);
  const Words dir = cd(iarr, ip, 7);
  const Words t = cd(CD_SUPERMATRIX_TABLES, dir[4], 4);
  EXPECT_EQ(md(1, t[2], 2), (Words{11, 12}));
  EXPECT_EQ(md(1, t[3], 2), (Words{21, 22}));
  EXPECT_EQ(next_word(), kMarker);

  // a full 2 x 3 matrix goes to the file its directory names
  SetUp();
  // A full matrix has no partitions and no table. Words 4 and 5 of its directory give the file and
  // the address of the data, words 6 and 7 the 2 rows and 3 columns, and the six values follow at
  // once.
  record({10, 4, 4, MATRIX_FULL, 2, 0, 2, 3, 1, 2, 3, 4, 5, 6});
  // The caller's file number is replaced by the one in the directory: 1 goes in and 2 comes back.
  ifile = 1;
  LSPM04(iarr, ip, ifile);
  ASSERT_EQ(dhs.IERR, 0);
  EXPECT_EQ(ifile, 2);
  const Words full = cd(iarr, ip, 7);
  EXPECT_EQ(full[3], 2);
  EXPECT_EQ(md(2, full[4], 6), (Words{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(next_word(), kMarker);
  const int top2 = top(2);
  RESM03(iarr, ip);
  EXPECT_EQ(dhs.IERR, 0);
  EXPECT_LT(top(2), top2);
}

TEST_F(SaveMatrix, DamagedSupermatrices) {
  struct Case {
    const char* what;
    Words stream;
    int code;
  };
  // Contradictions in the head or the partitions give -5, a stream that ends too early -3. The
  // partitions 1 1 3 make the first block empty, since it would run from row 1 to row 0. In the
  // last case 40 row blocks are announced, but after one partition only the marker is left.
  const Case cases[] = {
      {"KTYP 11", {11, 1, 1, 3}, -5},
      {"type 5 without column blocks", {20, 1, 1, 5, 0, 0, 1, 0, 1, 2}, -5},
      {"type 7", {10, 1, 1, 7, 0, 0, 1, -1}, -5},
      {"no row partitions", {10, 1, 1, 3, 0, 0, 0, -1}, -5},
      {"first row partition not 1", {10, 1, 1, 3, 0, 0, 1, -1, 2, 3, 0, 0, 1}, -5},
      {"empty row block", {10, 1, 1, 3, 0, 0, 2, -1, 1, 1, 3, 0, 0, 1, 1}, -5},
      {"the stream ends inside the partitions", {10, 1, 1, 3, 0, 0, 40, -1, 1}, -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    record(c.stream);
    const int top0 = top(1);
    int iarr = 0, ip = 0, ifile = 1;
    LSPM04(iarr, ip, ifile);
    EXPECT_EQ(dhs.IERR, c.code);
    EXPECT_TRUE(printed(" *** ERROR RETURN FROM LSPM04 ***"));
    // Cleared before the account is read, so that the flag of the expected failure is not carried
    // on.
    dhs.IERR = 0;
    EXPECT_EQ(top(1), top0) << "nothing left reserved in the file";
    TearDown();
  }
}

TEST_F(SaveMatrix, FileFullDuringAllocationReleasesTheAreas) {
  // three diagonal blocks of 1 row; the file has room for two items only
  record({10, 1, 1, 3, 0, 0, 3, -1, 1, 2, 3, 4, 0, 0, 1, 1, 1, 5, 6, 7});
  const int top0 = top(1);
  // Each 1 by 1 block takes one item, so this limit lets two allocations through and the third
  // fails, when there are areas to give back.
  set_account_words(1 * 10 + 6, {top0 + 2 * NWSI02(1)});
  int iarr = 0, ip = 0, ifile = 1;
  LSPM04(iarr, ip, ifile);
  // The flag printed by ALSM03 is -4, but the caller of LSPM04 sees -1.
  EXPECT_EQ(dhs.IERR, -1);
  EXPECT_TRUE(printed(" *** ERROR RETURN FROM ALSM03 ***"));
  EXPECT_TRUE(printed("     ERROR FLAG = -4"));
  dhs.IERR = 0;
  EXPECT_EQ(top(1), top0) << "the areas of the call are given back";
  const Words dir = cd(iarr, ip, 5);
  // The directory and table stay in their CD-arrays after the failure, so the entries must return
  // to 1 1 1. An address left there would point into an area that a later allocation can take.
  EXPECT_EQ(cd(CD_SUPERMATRIX_TABLES, dir[4] + 2, 3), (Words{1, 1, 1})) << "no addresses of released areas";
}

TEST_F(SaveMatrix, AllocationArgumentsAndBadDirectory) {
  struct Case {
    int mdi, ipmdi, ifile, code;
  };
  // The valid combination would be array 41, a positive address and file 1 or 2; each case breaks
  // one of the three.
  for (const Case& c : {Case{0, 1, 1, -1}, Case{41, 0, 1, -1}, Case{41, 1, 0, -1}, Case{41, 1, 3, -1}}) {
    dhs.IERR = 0;
    ALSM03(c.mdi, c.ipmdi, c.ifile);
    EXPECT_EQ(dhs.IERR, c.code) << c.mdi << " " << c.ipmdi << " " << c.ifile;
  }
  EXPECT_TRUE(printed("     ERROR FLAG = -2"));
  // a directory whose table array is not a CD-array
  dhs.IERR = 0;
  int ip = IACD03(41, 9);
  // The fourth word, the array of the address table, is 0, while the type, the one row block and
  // the partitions 1 2 are consistent.
  const Words bad = {1, 1, 3, 0, 1, 1, -1, 1, 2};
  // The write uses a copy of the address, because ip must still name the start of the directory
  // for ALSM03 and RESM03.
  int p = ip;
  NCDW01(41, p, 9, bad.data());
  ALSM03(41, ip, 1);
  EXPECT_EQ(dhs.IERR, -3);
  EXPECT_TRUE(printed("     DUMP OF MDI OF THE SUPERMATRIX IS ATTEMPTED"));
  dhs.IERR = 0;
  // The release needs the table as much as the allocation does and refuses the same directory with
  // the same code.
  RESM03(41, ip);
  EXPECT_EQ(dhs.IERR, -3);
}

TEST_F(SaveMatrix, CommandDataTables) {
  // two triples of CD data, the second without data
  record({6, 20, 3, 0, 901, 902, 903, 21, 0, 5});
  int ipa = 0, nwa = 0;
  LCMD09(25, 1, ipa, nwa, 1);
  ASSERT_EQ(dhs.IERR, 0);
  EXPECT_EQ(nwa, 6);
  const Words t = cd(25, ipa, 6);
  EXPECT_EQ(t[0], 20);
  EXPECT_EQ(t[2], 3);
  EXPECT_EQ(cd(20, t[1], 3), (Words{901, 902, 903}));
  // The address 5 in the stream is dropped, since there are no data it could point to.
  EXPECT_EQ(Words(t.begin() + 3, t.end()), (Words{21, 0, 0})) << "length 0: address 0";
  EXPECT_EQ(next_word(), kMarker);

  // database-file data in a negative mode keep their stored address and carry no data
  SetUp();
  // File 1, length 4, address 55. No data words follow in this mode, so the marker must come next;
  // the file becomes 1 + 4 = 5 and the address is kept.
  record({3, 1, 4, 55});
  LCMD09(25, 2, ipa, nwa, -3);
  ASSERT_EQ(dhs.IERR, 0);
  EXPECT_EQ(cd(25, ipa, 3), (Words{5, 55, 4})) << "mode -3 shifts the file by 4";
  EXPECT_EQ(next_word(), kMarker);

  // an empty table
  SetUp();
  record({0});
  LCMD09(25, 1, ipa, nwa, 1);
  ASSERT_EQ(dhs.IERR, 0);
  EXPECT_EQ(nwa, 0);
  EXPECT_EQ(next_word(), kMarker);
}

TEST_F(SaveMatrix, DamagedCommandData) {
  struct Case {
    const char* what;
    int ia, istyp;
    Words stream;
    int code;
  };
  // Wrong arguments give -2, wrong contents -3. Whether the first word of a triple is valid
  // depends on ISTYP: 3 is refused as a database file with ISTYP 2, and 101 as a CD-array with
  // ISTYP 1.
  const Case cases[] = {
      {"IA 0", 0, 1, {3, 20, 1, 0, 5}, -2},
      {"ISTYP 3", 25, 3, {3, 20, 1, 0, 5}, -2},
      {"negative table length", 25, 1, {-3}, -3},
      {"negative data length", 25, 1, {3, 20, -1, 0}, -3},
      {"data without a target", 25, 1, {3, 0, 2, 0, 1, 2}, -3},
      {"a CD-array the database does not have", 25, 1, {3, 101, 1, 0, 1}, -3},
      {"a database file it does not have", 25, 2, {3, 3, 1, 0, 1}, -3},
      {"the stream ends inside the data", 25, 1, {3, 20, 40, 0, 1, 2}, -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    record(c.stream);
    int ipa = 0, nwa = 0;
    LCMD09(c.ia, c.istyp, ipa, nwa, 1);
    EXPECT_EQ(dhs.IERR, c.code);
    EXPECT_TRUE(printed(" *** ERROR RETURN FROM LCMD09"));
    TearDown();
  }
}

TEST_F(SaveMatrix, SetOneCdWord) {
  int ip = IACD03(30, 2);
  const int start = ip;
  SCDW00(30, ip, 42);
  EXPECT_EQ(dhs.IERR, 0);
  // SCDW00 moves the address on by one word, so consecutive calls fill consecutive words.
  EXPECT_EQ(ip, start + 1);
  EXPECT_EQ(cd(30, start, 1), Words{42});
  for (const auto& [ia, p] : {std::pair{0, 1}, std::pair{101, 1}, std::pair{30, 0}}) {
    dhs.IERR = 0;
    // The address is passed by reference, so it needs a variable of its own.
    int q = p;
    SCDW00(ia, q, 1);
    EXPECT_EQ(dhs.IERR, -2);
  }
}

}  // namespace
}  // namespace kelvo::database

namespace kelvo::database {
namespace {

// The table position of every stored submatrix, against the order in which the loader reads
// them: column by column, the upper triangle for the symmetric type.
TEST(SubmatrixPosition, FollowsTheTableOrder) {
  // This test has no fixture, so it resets the shared state itself, before and after, and failures
  // expected here do not reach other tests.
  reset_dhs();
  dhs.IW = 6;
  const int M = 4, N = 3;
  int pos = 0;
  // The row index runs fastest: with 4 rows, submatrix (2, 3) has position 2 * 4 + 2 = 10. Counted
  // row by row, as in the next loop, it is 1 * 3 + 3 = 6.
  for (int k = 1; k <= N; ++k)
    for (int i = 1; i <= M; ++i) EXPECT_EQ(INDX29(i, k, M, N, 5), ++pos) << i << "," << k;
  for (int i = 1; i <= M; ++i)
    for (int k = 1; k <= N; ++k) EXPECT_EQ(INDX29(i, k, M, N, 5, true), (i - 1) * N + k);
  pos = 0;
  // Column k follows the k(k - 1)/2 entries of the columns before it: (2, 3) has position 3 + 2 =
  // 5, as has (3, 2).
  for (int k = 1; k <= M; ++k) {
    for (int i = 1; i <= k; ++i) {
      ++pos;
      EXPECT_EQ(INDX29(i, k, M, M, 4), pos);
      EXPECT_EQ(INDX29(k, i, M, M, 4), pos) << "the lower triangle names the same submatrix";
    }
  }
  // Types 2 and 3 store only diagonal blocks, so the position is the block number.
  for (const int t : {2, 3}) EXPECT_EQ(INDX29(3, 3, M, M, t), 3);
  EXPECT_EQ(dhs.IERR, 0);
  struct Bad {
    int i, k, m, n, t;
  };
  // A row beyond 4, a column beyond 3, a row 0, and a block off the diagonal of type 3. The result
  // 0 cannot be mistaken for a position, as these start at 1.
  for (const Bad& b : {Bad{5, 1, 4, 3, 5}, Bad{1, 4, 4, 3, 5}, Bad{0, 1, 4, 3, 5}, Bad{1, 2, 4, 4, 3}}) {
    dhs.IERR = 0;
    EXPECT_EQ(INDX29(b.i, b.k, b.m, b.n, b.t), 0);
    EXPECT_EQ(dhs.IERR, -1);
  }
  reset_dhs();
}

TEST_F(SaveMatrix, DirectoryCopiedToAWorkAreaAndListed) {
  // a symmetric matrix of 2 row blocks (1 and 2 rows) whose submatrix (1,2) is zero
  record({20, 7, 8, 4, 0, 0, 2, -1, 1, 2, 4, 0, 0, 1, 0, 1});
  int iarr = 0, ip = 0, ifile = 2;
  LSPM04(iarr, ip, ifile);
  ASSERT_EQ(dhs.IERR, 0);
  const int ipma = cd(iarr, ip + 4, 1)[0];
  // The value -9 does not occur in the directory, so a word written before or behind the copy is
  // noticed.
  std::vector<int> work(20, -9);
  // Positions count from 1. The directory has 7 head words and 3 partitions, so from position 3 it
  // fills 3 to 12, and the result 13 is the next free position.
  EXPECT_EQ(MDIR29(iarr, ip, 3, work), 3 + 10);
  EXPECT_EQ(std::vector<int>(work.begin() + 2, work.begin() + 12),
            (std::vector<int>{7, 8, 4, CD_SUPERMATRIX_TABLES, ipma, 2, -1, 1, 2, 4}));
  EXPECT_EQ((std::vector<int>{work[1], work[12]}), (std::vector<int>{-9, -9})) << "nothing written outside the copy";
  // Address 0 means there is no directory: three zeros are written and the position moves on by
  // three.
  EXPECT_EQ(MDIR29(iarr, 0, 1, work), 4);
  EXPECT_EQ(std::vector<int>(work.begin(), work.begin() + 3), (std::vector<int>{0, 0, 0}));
  // In 20 words a copy of 10 can start at 11 at the latest; from 13 it would reach 22.
  for (const int pos : {0, 13}) {
    SCOPED_TRACE(pos);
    dhs.IERR = 0;
    (void)MDIR29(iarr, ip, pos, work);
    EXPECT_EQ(dhs.IERR, -2);
    EXPECT_TRUE(printed("     Array pointer outside IWORK. Error flag =  -2"));
  }
  // the copy of a directory must fit as a whole
  dhs.IERR = 0;
  // From position 4 the copy would end at 13, one word beyond this area.
  std::vector<int> small(12, 0);
  (void)MDIR29(iarr, ip, 4, small);
  EXPECT_EQ(dhs.IERR, -2);

  dhs.IERR = 0;
  // Earlier lines are dropped, so the checks below can be met only by the listing that follows.
  seen.clear();
  SUPERMATRIX_HEADER_PRINT(iarr, ip);
  EXPECT_EQ(dhs.IERR, 0);
  // The table stores three entries, 1 0 1, for the upper triangle. The listing shows all four
  // blocks, and because of the symmetry the rowwise and columnwise lines agree.
  for (const std::string line : {"     IDENTIFICATION             :     7     8",
                                 "     SUPERMATRIX TYPE           :     4",
                                 "     FILE NUMBER                :     2",
                                 "     CD ARRAY NO. CONTAINING MA :    42",
                                 "     ROW PARTITIONS             :     1     2     4",
                                 "     ROWWISE POINTERS           :     1     0     0     1",
                                 "     COLUMNWISE POINTERS        :     1     0     0     1"}) {
    EXPECT_TRUE(printed(line)) << line;
  }
  EXPECT_TRUE(printed("     POINTER WITHIN CD ARRAY    :" + detail::icol(ipma, 6)));
}

TEST_F(SaveMatrix, SupermatrixListingWithValues) {
  // blocks of 1 and 2 rows; (1,1) holds 1.5, (1,2) is zero, (2,2) is diag(1, 2)
  const auto f = [](float v) { return std::bit_cast<std::int32_t>(v); };
  // The data are one word for (1,1) and four for (2,2). The zero submatrix (1,2) would need two
  // more, which makes the 5 and 7 words in the listing.
  record({10, 3, 4, 4, 0, 0, 2, -1, 1, 2, 4, 0, 0, 1, 0, 1, f(1.5f), f(1.0f), 0, 0, f(2.0f)});
  int iarr = 0, ip = 0, ifile = 1;
  LSPM04(iarr, ip, ifile);
  ASSERT_EQ(dhs.IERR, 0);
  const Words dir = cd(iarr, ip, 5);
  const Words table = cd(dir[3], dir[4], 5);
  seen.clear();
  PSMS05(iarr, ip, 1);
  EXPECT_EQ(dhs.IERR, 0);
  // Four words count as zero: the two of submatrix (1,2) and the two off the diagonal of (2,2).
  for (const std::string& line : std::vector<std::string>{
           "     CD ARRAY CONTAINING MDI    :    41",
        "     SUBMATRIX :     1    ROW:     1   COLUMN:     1    ADDRESS IN FILE:" + detail::icol(table[2], 10) +
            "    SIZE:       1",
        std::string("     SUBMATRIX :     2    ROW:     1   COLUMN:     2    IS EQUAL TO ZERO"),
        "     SUBMATRIX :     3    ROW:     2   COLUMN:     2    ADDRESS IN FILE:" + detail::icol(table[4], 10) +
            "    SIZE:       4",
        std::string("     1   0.15000E+01"),
        std::string("                   1             2"),
        std::string("     1   0.10000E+01   0.00000E+00"),
        std::string("     2   0.00000E+00   0.20000E+01"),
        std::string("     MATRIX          5 WORDS STORED,         7 WORDS ALLOCATED"),
        std::string("     MATRIX          4 ZERO WORDS,         3 Values different from zero."),
        std::string("          57.14 PERCENT ZEROES.")}) {   // 4 of 7 words
    EXPECT_TRUE(printed(line)) << line;
  }
  // without values: the zero submatrix alone counts
  seen.clear();
  // The values are not looked at, so the zeros inside (2,2) do not count and 2 of 7 words remain.
  PSMS05(iarr, ip, 0);
  EXPECT_FALSE(printed("     1   0.15000E+01"));
  EXPECT_TRUE(printed("          28.57 PERCENT ZEROES."));   // 2 of 7 words
  PSMS05(0, ip, 0);
  EXPECT_EQ(dhs.IERR, -2);
  EXPECT_TRUE(printed(" *** ERROR RETURN FROM PSMS05 ***"));
}

}  // namespace
}  // namespace kelvo::database
