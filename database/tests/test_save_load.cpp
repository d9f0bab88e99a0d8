// The load of a whole save file: the selection of records by their marks, free CD and
// database-file items and supermatrices with their descriptors in the free-data area,
// damaged records counted and passed over, the limit of damaged records, bad arguments, and
// the closing counts.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "database/accounts.hpp"
#include "database/areas.hpp"
#include "database/dhs.hpp"
#include "database/dhs_system.hpp"
#include "database/save_file.hpp"
#include "database/save_load.hpp"
#include "database/save_matrix.hpp"
#include "save_fixture.hpp"

namespace kelvo::database {
namespace {

using testing::SaveFileImage;
using testing::Words;
// The loader refuses a request whose IARR and IAFREE name the same CD-array (see
// FailuresEndTheLoad), so descriptors and CD data get arrays of their own.
constexpr int kFreeArray = 9, kDataArray = 20;

// A free CD item of n words: its descriptor and its stream.
struct Item {
  // The descriptor goes into the control words of a record and the stream into its data blocks, so
  // the items of one record must add both parts in the same order.
  Words descriptor, stream;
};
Item cd_item(const Words& data, int idatyp = 11) {
  // The sixth descriptor word is the data length, and the stream repeats the data type in front of
  // the data: cd_item({5, 6}) gives 11 71 72 0 0 2 and 11 5 6. The parameter idatyp changes only
  // the repeated type, so a value other than 11 makes the two disagree.
  Item it{{11, 71, 72, 0, 0, static_cast<int>(data.size())}, {idatyp}};
  it.stream.insert(it.stream.end(), data.begin(), data.end());
  return it;
}
// A diagonal supermatrix of two 1-row blocks holding a and b.
Item matrix_item(int a, int b) { return {{1, 81, 82, 0, 0}, {10, 5, 6, 2, 0, 0, 2, -1, 1, 2, 3, 0, 0, 1, 1, a, b}}; }

class SaveLoad : public testing::SaveFileTest {
 protected:
  // Tests with a table of cases call this again for each case, on top of the call the framework
  // makes, so a case must change req after SetUp and not before.
  void SetUp() override {
    block = 40;   // room for the control words of several descriptors
    SaveFileTest::SetUp();
    // Starting from an empty request keeps the counts, marks, IPFREE and LDSTOP of one case out of
    // the next.
    req = {};
    req.IFLAG = kDirect;
    req.NPMARK = 1;
    req.MPMARK = {0, 0};
    req.IARR = kDataArray;
    req.IFILE = 1;
    req.IAFREE = kFreeArray;
    dhs.IPSWSA = 1;
  }
  // A free-data record of the items.
  static void free_record(SaveFileImage& s, int m2, const std::vector<Item>& items) {
    // Joins descriptors and streams separately but in item order. The record gets the marks (0,
    // m2), which is why the tests select by the second mark only.
    Words control, stream;
    for (const Item& it : items) {
      control.insert(control.end(), it.descriptor.begin(), it.descriptor.end());
      stream.insert(stream.end(), it.stream.begin(), it.stream.end());
    }
    s.record(0, m2, control, stream);
  }
  void load(const SaveFileImage& s) {
    // The image is written as the direct save file whatever req.IFLAG says, so a test can pass a
    // wrong IFLAG without changing the file. ADDF04 puts its results back into req, where the
    // checks read them.
    write(kDirect, s);
    ADDF04(req);
  }
  // The descriptors collected in the free-data area.
  Words free_area() {
    // LDSTOP is the number of descriptor words and must not be negative here, since the cast would
    // turn it into a huge size. The restart test, which sets it to -1, does not call this
    // function.
    Words w(static_cast<std::size_t>(req.LDSTOP));
    // The read goes through a copy of the address, so req.IPFREE keeps the value ADDF04 returned
    // and can be compared later.
    int p = req.IPFREE;
    if (!w.empty()) NCDR01(kFreeArray, p, req.LDSTOP, w.data());
    return w;
  }
  // Each count is checked twice, in the request and in the closing lines of the listing, where it
  // stands right-aligned in five columns.
  void expect_counts(int loaded, int ignored, int in_error) {
    EXPECT_EQ(req.loaded, loaded);
    EXPECT_EQ(req.ignored, ignored);
    EXPECT_EQ(req.in_error, in_error);
    EXPECT_TRUE(printed("     NO. OF RECORDS LOADED   :" + detail::icol(loaded, 5)));
    EXPECT_TRUE(printed("     NO. OF RECORDS IGNORED  :" + detail::icol(ignored, 5)));
    EXPECT_TRUE(printed("     NO. OF RECORDS IN ERROR :" + detail::icol(in_error, 5)));
  }
  SaveLoadRequest req;
};

// A second mark of 0 in a selecting pair matches every record, and a pair in MNMARK takes records
// out again. With (0, 0) selected and (0, 2) excluded, records 1 and 3 remain.
TEST_F(SaveLoad, SelectionByMarks) {
  struct Case {
    const char* what;
    Words mp, mn;
    std::vector<int> loaded_values;   // first data word of each CD item loaded, in order
  };
  const Case cases[] = {
      {"(0, 0) loads every record", {0, 0}, {}, {100, 200, 300}},
      {"(0, 1) only records with second mark 1", {0, 1}, {}, {100}},
      {"(0, 0) but not (0, 2)", {0, 0}, {0, 2}, {100, 300}},
      {"two pairs", {0, 2, 0, 3}, {}, {200, 300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    SaveFileImage t{block};
    free_record(t, 1, {cd_item({100, 101})});
    free_record(t, 2, {cd_item({200})});
    free_record(t, 3, {cd_item({300, 301, 302})});
    t.end();
    // NPMARK and NNMARK count pairs while the vectors hold single words: {0, 2, 0, 3} gives NPMARK
    // 2, and an empty MNMARK gives NNMARK 0.
    req.NPMARK = static_cast<int>(c.mp.size() / 2);
    req.MPMARK = c.mp;
    req.NNMARK = static_cast<int>(c.mn.size() / 2);
    req.MNMARK = c.mn;
    load(t);
    ASSERT_EQ(dhs.IERR, 0);
    const int n = static_cast<int>(c.loaded_values.size());
    // A record not selected counts as ignored and not as in error, so the three counts add up to
    // the three records of the file.
    expect_counts(n, 3 - n, 0);
    const Words area = free_area();
    // A CD item leaves six descriptor words and an ignored record none, so two loaded records give
    // an area of 12 words.
    ASSERT_EQ(area.size(), static_cast<std::size_t>(6 * n));
    for (int k = 0; k < n; ++k) {
      const Words d(area.begin() + 6 * k, area.begin() + 6 * k + 6);
      EXPECT_EQ(d[0], 11);
      EXPECT_EQ(d[1], 71) << "words 2 and 3 passed on";
      // Words 4 and 5 were 0 in the file. The loader fills in the array it used and the address
      // there, and the next check follows that address to the data.
      EXPECT_EQ(d[3], kDataArray);
      EXPECT_EQ(cd(kDataArray, d[4], 1), Words{c.loaded_values[static_cast<std::size_t>(k)]});
    }
    TearDown();
  }
}

TEST_F(SaveLoad, FreeDataOfEveryKind) {
  SaveFileImage s{block};
  // The command item differs from the others: its stream does not repeat the data type but starts
  // with the table length 3, then the triple 21 2 0 (array, length, address) and the two data
  // words 61 62.
  const Item md = {{12, 0, 0, 0, 0, 3}, {12, 41, 42, 43}};
  const Item cmd = {{111, 0, 0, 25, 0, 0}, {3, 21, 2, 0, 61, 62}};
  free_record(s, 1, {matrix_item(7, 8), cd_item({5, 6}), md, cmd});
  s.end();
  // The lines expected below for single items are checked with this value of the switch; the other
  // tests keep the 1 from SetUp.
  dhs.IPSWSA = 3;
  load(s);
  ASSERT_EQ(dhs.IERR, 0);
  expect_counts(1, 0, 0);
  EXPECT_TRUE(printed(" LOADED FREE CD OR MD                   WITH MASK=     11     71     72     20      1"));
  // The table is the last thing put into CD-array 25 and has three words, so it starts three below
  // the free address. The listing must show that address in place of the 0 in the file.
  EXPECT_TRUE(printed(" LOADED FREE DATA TYPE 111              WITH MASK=    111      0      0     25" +
                      detail::icol(IACD03(25, 0) - 3, 7)));
  EXPECT_TRUE(printed("                                        WITH MASK=      3")) << "the sixth word";
  const Words area = free_area();
  // A supermatrix descriptor has five words, the CD and database-file descriptors six each, so the
  // three start at offsets 0, 5 and 11 of the area.
  ASSERT_EQ(area.size(), 5u + 6u + 6u) << "command tables leave no descriptor";
  // the supermatrix: its directory pointer in the descriptor
  EXPECT_EQ(area[3], CD_SUPERMATRIX_DIRECTORIES);
  // Words 4 and 5 of the directory lead on to the address table. Its first word is the database
  // file and its entries start at the third word, one for each diagonal block.
  const Words dir = cd(CD_SUPERMATRIX_DIRECTORIES, area[4], 7);
  EXPECT_EQ(dir[2], 2);
  const Words table = cd(dir[3], dir[4], 4);
  EXPECT_EQ(table[0], 1);
  Words md_words(1);
  for (int k = 0; k < 2; ++k) {
    // Addresses in the table count items from 1, while MARD02 takes a word address. Item 1 starts
    // at word 1, and item 3 at twice NWSI02(1) plus 1.
    int word = (table[2 + k] - 1) * NWSI02(1) + 1;
    MARD02(1, word, 1, md_words.data());
    EXPECT_EQ(md_words[0], k == 0 ? 7 : 8);
  }
  EXPECT_EQ(cd(kDataArray, area[5 + 4], 2), (Words{5, 6}));
  // the database-file item
  EXPECT_EQ(area[11 + 3], 1);
  Words three(3);
  int word = (area[11 + 4] - 1) * NWSI02(1) + 1;
  MARD02(1, word, 3, three.data());
  EXPECT_EQ(three, (Words{41, 42, 43}));
  // the command table went to CD-array 25 with its data in CD-array 21
  const int free25 = IACD03(25, 0);
  // The triple is stored in the table as array, address, length, so the second word gives the
  // place of the data in CD-array 21.
  const Words cmd_table = cd(25, free25 - 3, 3);
  EXPECT_EQ(cmd_table[0], 21);
  EXPECT_EQ(cd(21, cmd_table[1], 2), (Words{61, 62}));
  EXPECT_EQ(IACD03(kFreeArray, 0), req.IPFREE + req.LDSTOP) << "the area is reserved";
}

TEST_F(SaveLoad, DamagedRecordsArePassedOver) {
  struct Case {
    const char* what;
    // The damage is built from single control and data blocks, since it needs blocks that
    // contradict each other: a stream shorter than its descriptor says, a gap in the sequence
    // numbers, or a stored word count of 50 for three words.
    std::function<void(SaveFileImage&)> damaged;
  };
  // In the first case the descriptor promises 9 words, but only 1 and 2 follow the repeated type
  // 11 before the next control block.
  const Case cases[] = {
      {"a CD item's stream ends at the next control block",
       [](SaveFileImage& s) { s.control(0, 1, {11, 0, 0, 0, 0, 9}); s.data(1, {11, 1, 2}); }},
      {"a supermatrix's stream ends at the next control block",
       [](SaveFileImage& s) { s.control(0, 1, {1, 0, 0, 0, 0}); s.data(1, {10, 1, 1, 3, 0, 0, 5}); }},
      {"the repeated data type differs",
       [](SaveFileImage& s) { s.control(0, 1, {11, 0, 0, 0, 0, 1}); s.data(1, {12, 5}); }},
      {"a data block out of sequence",
       [](SaveFileImage& s) { s.control(0, 1, {11, 0, 0, 0, 0, 9}); s.data(1, {11, 1}); s.data(3, {1}); }},
      {"a word count beyond its block",
       [](SaveFileImage& s) { s.control(0, 1, {11, 0, 0, 0, 0, 2}); s.data(1, {11, 1, 2}, 50); }},
      {"a six-word descriptor with five control words left",
       [](SaveFileImage& s) { s.control(0, 1, {11, 0, 0, 0, 0}); s.data(1, {11}); }},
      {"a negative length", [](SaveFileImage& s) { s.control(0, 1, {11, 0, 0, 0, 0, -4}); s.data(1, {11}); }},
      {"a CD item in an array the database does not have",
       [](SaveFileImage& s) { s.control(0, 1, {11, 0, 0, 101, 1, 1}); s.data(1, {11, 1}); }},
      {"CD data into the free-data area",
       [](SaveFileImage& s) { s.control(0, 1, {11, 0, 0, kFreeArray, 1, 1}); s.data(1, {11, 1}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    SaveFileImage s{block};
    c.damaged(s);
    Item good = cd_item({900});
    // With IARR set to 20 the array number in a descriptor would not be used, and these two cases
    // would not show their damage. IARR -1 makes the loader follow the descriptor, so the good
    // item needs a real target too.
    if (std::string(c.what) == "CD data into the free-data area" ||
        std::string(c.what) == "a CD item in an array the database does not have") {
      // CD data go back to the array and address of their descriptor
      req.IARR = -1;
      good.descriptor[3] = kDataArray;
      // One word is reserved for the single data word 900, and its address goes into the
      // descriptor.
      good.descriptor[4] = IACD03(kDataArray, 1);
    }
    free_record(s, 1, {good});
    s.end();
    load(s);
    // Damage that can be passed over is reported by the printed flag 2 and the error count, while
    // dhs.IERR ends at 0.
    EXPECT_EQ(dhs.IERR, 0);
    expect_counts(1, 0, 1);
    EXPECT_TRUE(printed("     ERROR FLAG =  2"));
    const Words area = free_area();
    // Six words are exactly the descriptor of the good item, so the damaged record has left
    // nothing in the area.
    ASSERT_EQ(area.size(), 6u) << "the record after the damaged one is loaded";
    EXPECT_EQ(area[3], kDataArray);
    EXPECT_EQ(cd(kDataArray, area[4], 1), Words{900});
    TearDown();
  }
}

TEST_F(SaveLoad, TooManyDamagedRecords) {
  SaveFileImage s{block};
  // Each of these records repeats type 12 for a descriptor of type 11. The 1001st is still counted
  // before the load gives up, and the good record behind them is not reached.
  for (int k = 0; k < 1001; ++k) {
    s.control(0, 1, {11, 0, 0, 0, 0, 1});
    s.data(1, {12, 5});
  }
  free_record(s, 1, {cd_item({900})});
  s.end();
  load(s);
  EXPECT_EQ(dhs.IERR, -6);
  EXPECT_EQ(req.in_error, 1001);
  EXPECT_EQ(req.loaded, 0);
  EXPECT_TRUE(printed(" *** ERROR RETURN FROM ADDF04 ***"));
}

TEST_F(SaveLoad, FileWithoutControlRecords) {
  SaveFileImage s{block};
  s.end();
  // Taken before the load: without records IPFREE must be this free address and nothing may be
  // reserved in the array.
  const int free0 = IACD03(kFreeArray, 0);
  load(s);
  EXPECT_EQ(dhs.IERR, 0);
  expect_counts(0, 0, 0);
  EXPECT_EQ(req.LDSTOP, 0);
  EXPECT_EQ(req.IPFREE, free0);
  EXPECT_TRUE(printed("     FINISHED LOADING OF FILE  2"));
  EXPECT_TRUE(printed("  LEAVING ADDF04 : IPFREE=" + detail::icol(free0, 8) + " NFREE=     0"));
}

TEST_F(SaveLoad, WarningsOfTheSearchGiveFlagOne) {
  SaveFileImage s{block};
  // A data block in front of the first control block belongs to no record. It gives the warning
  // flag 1 but does not count as a record in error, and the record behind it is loaded.
  s.data(1, {1, 2});
  free_record(s, 1, {cd_item({900})});
  s.end();
  load(s);
  EXPECT_EQ(dhs.IERR, 1);
  expect_counts(1, 0, 0);
  EXPECT_TRUE(printed(" *** WARNING FROM ADDF04 ***"));
  EXPECT_TRUE(printed("     ERROR FLAG =  1"));
}

TEST_F(SaveLoad, FailuresEndTheLoad) {
  struct Case {
    const char* what;
    std::function<void(SaveLoadRequest&)> change;
    std::function<void(SaveFileImage&)> build;
    int code;
  };
  // The file holds no records, so the code -2 comes from the arguments alone.
  const auto plain = [](SaveFileImage& s) { s.end(); };
  // Two marks make one pair, so NPMARK 2 asks for four words where MPMARK has two. The last case
  // names the same file as the restart test below, where LDSTOP is -1 and the load gets as far as
  // the data.
  const Case cases[] = {
      {"IFLAG 0", [](SaveLoadRequest& r) { r.IFLAG = 0; }, plain, -2},
      {"save file 3", [](SaveLoadRequest& r) { r.IFLAG = 3; }, plain, -2},
      {"NPMARK 0", [](SaveLoadRequest& r) { r.NPMARK = 0; }, plain, -2},
      {"fewer marks than NPMARK pairs", [](SaveLoadRequest& r) { r.NPMARK = 2; }, plain, -2},
      {"NNMARK -1", [](SaveLoadRequest& r) { r.NNMARK = -1; }, plain, -2},
      {"IAFREE 0", [](SaveLoadRequest& r) { r.IAFREE = 0; }, plain, -2},
      {"IAFREE beyond the CD-arrays", [](SaveLoadRequest& r) { r.IAFREE = 101; }, plain, -2},
      {"free data and CD data in one array", [](SaveLoadRequest& r) { r.IARR = kFreeArray; }, plain, -2},
      {"free data among the supermatrix directories", [](SaveLoadRequest& r) { r.IAFREE = 41; }, plain, -2},
      {"database file beyond NMDF", [](SaveLoadRequest& r) { r.IFLAG = -kDirect; r.IFILE = 1; }, plain, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    SaveFileImage s{block};
    c.build(s);
    // The change must follow SetUp, which fills req anew.
    c.change(req);
    load(s);
    EXPECT_EQ(dhs.IERR, c.code);
    EXPECT_TRUE(printed(" *** ERROR RETURN FROM ADDF04 ***"));
    // The closing lines are printed after a failure as well, with the sign of IFLAG dropped.
    EXPECT_TRUE(printed("     FINISHED LOADING OF FILE" + detail::icol(std::abs(req.IFLAG), 3)));
    TearDown();
  }
}

TEST_F(SaveLoad, DatabaseFileDataInARestartMode) {
  SaveFileImage s{block};
  const Item md = {{12, 0, 0, 0, 0, 1}, {12, 41}};
  // The CD item stands first so that it is already loaded when the database-file item stops the
  // load.
  free_record(s, 1, {cd_item({500}), md});
  s.end();
  req.IFLAG = -kDirect;
  req.LDSTOP = -1;   // mode -4: the file itself
  load(s);
  EXPECT_LT(dhs.IERR, 0);
  EXPECT_TRUE(printed(" *** ERROR IN CODE ADDF04, SAVE FILE CONTAINS MD DATA IDATYP=    12 IFIL=   1 IFLAG=  -4"));
  dhs.IERR = 0;
  // An address above 1 shows that something was reserved in the array; only then does the free
  // address minus 1 name the single word of the item.
  EXPECT_EQ(IACD03(kDataArray, 0) > 1, true);
  EXPECT_EQ(cd(kDataArray, IACD03(kDataArray, 0) - 1, 1), Words{500}) << "the CD item before it stays loaded";
}

TEST_F(SaveLoad, ControlDataAppendToTheirArray) {
  SaveFileImage s{block};
  // The leading 7 is the number of words up to the end of the layout, 1 2 3 and 19 4 2 100. Then
  // come the length 2 and the data 55 66.
  const Item ctl = {{13, 0, 0, 0, 0, 0}, {7, 1, 2, 3, 19, 4, 2, 100, 2, 55, 66}};
  free_record(s, 1, {ctl});
  s.end();
  // The data must start at the address that was free before the load and move the free address on
  // by their length.
  const int free8 = IACD03(8, 0);
  load(s);
  ASSERT_EQ(dhs.IERR, 0);
  expect_counts(1, 0, 0);
  EXPECT_EQ(cd(8, free8, 2), (Words{55, 66}));
  EXPECT_EQ(IACD03(8, 0), free8 + 2);
}

TEST_F(SaveLoad, ControlDataOfAnotherLayoutInARestart) {
  struct Case {
    Words layout;
    int code;
  };
  // Each case changes one of the four layout words 19 4 2 100, and each position has its own code,
  // from -13 for the first to -10 for the last.
  for (const Case& c : {Case{{18, 4, 2, 100}, -13}, Case{{19, 5, 2, 100}, -12}, Case{{19, 4, 3, 100}, -11},
                        Case{{19, 4, 2, 99}, -10}}) {
    SCOPED_TRACE(c.code);
    SetUp();
    Words stream = {7, 1, 2, 3};
    stream.insert(stream.end(), c.layout.begin(), c.layout.end());
    SaveFileImage s{block};
    s.record(0, 1, {1}, stream);
    s.end();
    write(kDirect, s);
    int icon = 0;
    std::array<int, 2> mark{};
    // LCON04 has to find the control block first, because LMAC04 reads on from the place where it
    // leaves the file.
    LCON04(icon, mark);
    LMAC04(-4);
    EXPECT_EQ(dhs.IERR, c.code);
    EXPECT_TRUE(printed(" *** ERROR IN DATA FROM SAVE FILE ***"));
    // The message shows the layout of the running program, so this line is the same for all four
    // cases.
    EXPECT_TRUE(printed("        19         4         2       100"));
    TearDown();
  }
}

// A restart from the save file takes the saved allocation-unit codes of the database files into
// the running file table, also when the layout then turns out to differ.
TEST_F(SaveLoad, RestartTakesTheSavedColumnOfTheFileTable) {
  for (const bool same_layout : {true, false}) {
    SCOPED_TRACE(same_layout);
    SetUp();
    // These words are written back unchanged by the restart, so array 10 is the same afterwards.
    const Words control10 = cd(10, 1, 10);  // its head, saved as it stands
    // The leading 9 covers the two codes 1003 and 2005, the three parameters and the four layout
    // words. A 3 in place of the 2 is the difference that gives -11.
    Words stream = {9, 1003, 2005, 1, 2, 3, 19, 4, same_layout ? 2 : 3, 100};
    // Length and data follow only for the matching layout; with the other one the restart stops
    // before it would read them.
    if (same_layout) stream.insert(stream.end(), {static_cast<int>(control10.size())});
    if (same_layout) stream.insert(stream.end(), control10.begin(), control10.end());
    SaveFileImage s{block};
    s.record(0, 1, {1}, stream);
    s.end();
    write(kDirect, s);
    int icon = 0;
    std::array<int, 2> mark{};
    LCON04(icon, mark);
    LMAC04(-4);
    EXPECT_EQ(dhs.IERR, same_layout ? 0 : -11);
    // The entries of files 1 and 2 lie 19 words apart in the table. Codes and parameters arrive in
    // both cases, but MDPR02 gives the 5 only when the restart succeeds.
    EXPECT_EQ((Words{W(19 + CB_NIPREA), W(38 + CB_NIPREA)}), (Words{1003, 2005}));
    EXPECT_EQ(MDPR02(2), same_layout ? 5 : 0);
    EXPECT_EQ(save_control.parameters, (std::array<int, 3>{1, 2, 3}));
    TearDown();
  }
}

TEST(DhsTimer, ElapsedTimesAreNotNegative) {
  float c = 0, p = 0, n = 0;
  DHS_TIMER(c, p, n, 0);
  EXPECT_GE(c, 0.0f);
  EXPECT_GE(p, 0.0f);
  // The volatile variable keeps the compiler from removing the loop, so there is work between the
  // two calls.
  volatile double x = 0;
  for (int k = 0; k < 2000000; ++k) x = x + 1e-9 * k;
  DHS_TIMER(c, p, n, 1);
  EXPECT_GE(c, 0.0f);
  EXPECT_LT(c, 60.0f);
  EXPECT_GE(p, 0.0f);
  EXPECT_EQ(n, 0.0f);
}

}  // namespace
}  // namespace kelvo::database
