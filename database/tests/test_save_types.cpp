// Element-type records of a save file: the directory entry and data block in both forms, the
// data arrays as the presence table decides, matrices stored at directory and block words, the
// retrack allocation, the superelement part with its table entry, and the record's error codes.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "database/accounts.hpp"
#include "database/dhs.hpp"
#include "database/dhs_system.hpp"
#include "database/save_file.hpp"
#include "database/save_load.hpp"
#include "database/save_matrix.hpp"
#include "database/save_types.hpp"
#include "save_fixture.hpp"

namespace kelvo::database {
namespace {

using detail::icol;
using testing::SaveFileImage;
using testing::Words;
constexpr int kNwetd = 8;
constexpr int kTriples = 5;    // CD-array of the data-block triples
constexpr int kSentinel = 424242;

void append(Words& to, const Words& from) { to.insert(to.end(), from.begin(), from.end()); }

// A diagonal supermatrix of two 1-row blocks holding a and b, stored in the database file.
Words matrix(int a, int b) { return {10, 5, 6, 2, 0, 0, 2, -1, 1, 2, 3, 0, 0, 1, 1, a, b}; }

// The stream of mask code 1 for type ielt with the 4-word head: no matrices, `extra` words, one
// triple per entry of `triples`, and `flags` further block words without matrices.
Words head_form(int ielt, const Words& extra, const std::vector<Words>& triples, int flags = 0) {
  const int size = 4 + static_cast<int>(extra.size() + 3 * triples.size()) + flags;
  Words s = {ielt, 1, kNwetd, 0, 21, 22, 23, 24, 0, size, 999};
  append(s, {0, static_cast<int>(extra.size()), static_cast<int>(triples.size()), 0});
  append(s, extra);
  for (const Words& t : triples) {
    s.push_back(static_cast<int>(t.size()));
    append(s, t);
  }
  for (int k = 0; k < flags; ++k) s.push_back(0);
  return s;
}

// The stream of mask code 1 with the 50-word block: block words `block` (50), the area of
// CD-array 13 and then one word (10 x the array number) for each present array of 14 to 30.
Words full_form(int ielt, const Words& block, int size, const Words& area13, const std::set<int>& present) {
  Words s = {ielt, 1, kNwetd, 7, 21, 22, 23, 24, 0, size, 999};
  append(s, block);
  for (int k = 50; k < size; ++k) s.push_back(0);
  s.push_back(static_cast<int>(area13.size()));
  append(s, area13);
  for (int ia : {14, 15, 16, 17, 18, 19, 20, 28, 29, 30, 21, 22, 23, 24, 25, 26, 27}) {
    if (present.count(ia)) append(s, {1, 10 * ia});
  }
  return s;
}

class SaveTypes : public testing::SaveFileTest {
 protected:
  void SetUp() override {
    block = 40;
    SaveFileTest::SetUp();
    save_control = {};
    save_types = {};
    type_entry_words() = kNwetd;
  }
  void TearDown() override {
    save_control = {};
    save_types = {};
    SaveFileTest::TearDown();
  }
  // Writes one record of type mark with its mask and stream (and a sentinel word after it),
  // finds it and loads it with LTYP04.
  void load(int mark, const Words& mask, Words stream, int iflag = 1) {
    stream.push_back(kSentinel);
    SaveFileImage s{block};
    s.record(mark, 1, mask, stream);
    s.end();
    write(kDirect, s);
    int icon = 0;
    std::array<int, 2> m{};
    LCON04(icon, m);
    ASSERT_EQ(icon, 0);
    LTYP04(mark, kTriples, 1, iflag);
  }
  static int next_word() {
    int w = 0, ip = 0;
    LOAD04(1, 0, ip, std::span<std::int32_t>(&w, 1), 0);
    return w;
  }
  // Loads the whole save file with ADDF04, every record selected.
  SaveLoadRequest whole_load(const SaveFileImage& s) {
    write(kDirect, s);
    SaveLoadRequest r;
    r.IFLAG = kDirect;
    r.NPMARK = 1;
    r.MPMARK = {0, 0};
    r.IARR = 20;
    r.IFILE = 1;
    r.IAF = kTriples;
    r.IAFREE = 9;
    ADDF04(r);
    return r;
  }
  static Words entry(int ielt) { return cd(CD_TYPE_DIRECTORY, (ielt - 1) * kNwetd + 1, kNwetd); }
  static Words data_block(int ielt, int n) { return cd(CD_TYPE_DATA, entry(ielt)[kNwetd - 1], n); }
};

TEST_F(SaveTypes, HeadFormLoadsItsExtraWordsAndTriples) {
  load(3, {1}, head_form(3, {71, 72}, {{81, 82}, {91}}, 1));
  ASSERT_EQ(dhs.IERR, 0);
  EXPECT_EQ(next_word(), kSentinel) << "the record's words are all taken, no more";
  EXPECT_EQ(highest_element_type(), 3);
  const Words e = entry(3);
  EXPECT_EQ(Words(e.begin(), e.begin() + 7), (Words{0, 21, 22, 23, 24, 0, 13}));
  EXPECT_EQ(entry(1), Words(kNwetd, 0)) << "the entries below it are created empty";
  const Words b = data_block(3, 13);
  EXPECT_EQ(Words(b.begin(), b.begin() + 6), (Words{0, 2, 2, 0, 71, 72}));
  EXPECT_EQ(b[6], kTriples);
  EXPECT_EQ(b[8], 2);
  EXPECT_EQ(cd(kTriples, b[7], 2), (Words{81, 82}));
  EXPECT_EQ((Words{b[9], b[11]}), (Words{kTriples, 1}));
  EXPECT_EQ(cd(kTriples, b[10], 1), Words{91});
  EXPECT_EQ(b[12], 0);
}

TEST_F(SaveTypes, FullBlockLoadsTheDataArraysThePresenceTableNames) {
  // words 2, 3, 4, 7, 8, 9, 16, 17, 18, 19 of the area in CD-array 13 decide
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> words;   // (word, value) of the area
    std::set<int> present;                    // arrays of 18 to 30 present
  };
  const Case cases[] = {
      {"all words zero", {}, {}},
      {"word 2", {{2, 1}}, {18}},
      {"word 3", {{3, 4}}, {19}},
      {"word 4 without word 7", {{4, 1}}, {20}},
      {"words 4 and 7", {{4, 1}, {7, 1}}, {20, 28}},
      {"word 7 alone", {{7, 1}}, {}},
      {"word 8 is 1", {{8, 1}}, {29}},
      {"word 8 is 2", {{8, 2}}, {30}},
      {"word 8 is 3", {{8, 3}}, {29, 30}},
      {"word 8 is -3", {{8, -3}}, {30}},
      {"word 9", {{9, 1}}, {21, 22, 23, 24, 25}},
      {"word 16", {{16, 2}}, {26}},
      {"words 17 to 19 summed", {{17, -1}, {18, 1}, {19, 1}}, {27}},
      {"words 17 to 19 summing to 0", {{17, -1}, {19, 1}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Words area(19, 0);
    for (const auto& [w, v] : c.words) area[static_cast<std::size_t>(w - 1)] = v;
    std::set<int> present = {14, 15, 16, 17};
    present.insert(c.present.begin(), c.present.end());
    Words blk(50, 0);
    blk[0] = 501;
    blk[49] = 550;
    load(2, {1}, full_form(2, blk, 50, area, present));
    ASSERT_EQ(dhs.IERR, 0);
    EXPECT_EQ(next_word(), kSentinel);
    const Words b = data_block(2, 50);
    EXPECT_EQ((Words{b[0], b[49]}), (Words{501, 550})) << "the 50 words are loaded whole";
    EXPECT_EQ(cd(13, b[12], 19), area);
    for (int ia = 14; ia <= 30; ++ia) {
      SCOPED_TRACE("CD-array " + std::to_string(ia));
      const int address = b[static_cast<std::size_t>(ia - 1)];
      if (present.count(ia)) {
        ASSERT_GE(address, 1);
        EXPECT_EQ(cd(ia, address, 1), Words{10 * ia});
      } else {
        EXPECT_EQ(address, 0);
      }
    }
    TearDown();
  }
}

TEST_F(SaveTypes, MatricesGoToTheDirectoryAndBlockWordsTheirFlagsAndCodesName) {
  // the entry's word 6 and block word 5 carry flagged matrices; mask codes 5 and 9 store two
  // more at entry word 2 (d = 2) and block word 3 (d = 103); the -5 pair belongs to code 1
  Words s = {4, 1, kNwetd, 0, 21, 22, 23, 24, 1};
  append(s, matrix(11, 12));
  append(s, {5, 999, 0, 0, 0, 0, 1});
  append(s, matrix(13, 14));
  append(s, matrix(15, 16));
  append(s, matrix(17, 18));
  load(4, {1, -5, 77, 5, 2, 9, 103}, s);
  ASSERT_EQ(dhs.IERR, 0);
  EXPECT_EQ(next_word(), kSentinel);
  const Words e = entry(4);
  const Words b = data_block(4, 5);
  const auto values = [](int ip) {
    const MatrixDirectory d = read_matrix_directory(CD_SUPERMATRIX_DIRECTORIES, ip);
    Words t = cd(d.MA, d.IPMA, 4);
    Words v(2);
    for (int k = 0; k < 2; ++k) {
      int word = (t[2 + k] - 1) * NWSI02(t[0]) + 1;
      MARD02(t[0], word, 1, &v[static_cast<std::size_t>(k)]);
    }
    return v;
  };
  EXPECT_EQ(values(e[5]), (Words{11, 12}));
  EXPECT_EQ(values(b[4]), (Words{13, 14}));
  EXPECT_EQ(values(e[1]), (Words{15, 16}));
  EXPECT_EQ(values(b[2]), (Words{17, 18}));
}

TEST_F(SaveTypes, ElementNumberZeroLoadsNothingAndTheRecordCountsAsLoaded) {
  SaveFileImage s{block};
  s.record(6, 1, {1, 5, 6}, {0});
  s.end();
  SaveLoadRequest r = whole_load(s);
  EXPECT_EQ(dhs.IERR, 0);
  EXPECT_EQ((std::array<int, 3>{r.loaded, r.ignored, r.in_error}), (std::array<int, 3>{1, 0, 0}));
  EXPECT_EQ(highest_element_type(), 0);
}

TEST_F(SaveTypes, ElementTypeRecordsThroughTheWholeLoad) {
  // a good record, then one whose check word is 2: an error that ends the load
  SaveFileImage s{block};
  s.record(1, 1, {1}, head_form(1, {}, {}));
  Words bad = head_form(2, {}, {});
  bad[1] = 2;
  s.record(2, 1, {1}, bad);
  s.record(3, 1, {1}, head_form(3, {31}, {}));
  s.end();
  SaveLoadRequest r = whole_load(s);
  // -8 from a check word is not one the load passes over
  EXPECT_EQ(dhs.IERR, -1);
  EXPECT_TRUE(printed(" *** ERROR RETURN FROM LTYP04 ***"));
  EXPECT_EQ(highest_element_type(), 1) << "the load ends at the damaged record";

  SetUp();
  SaveFileImage t{block};
  t.record(1, 1, {1}, head_form(1, {}, {}));
  Words broken = head_form(2, {}, {});
  broken[0] = -2;   // a negative element number: the record is damaged
  t.record(2, 1, {1}, broken);
  t.record(3, 1, {1}, head_form(3, {31}, {}));
  t.end();
  r = whole_load(t);
  EXPECT_EQ(dhs.IERR, 0);
  EXPECT_EQ((std::array<int, 3>{r.loaded, r.ignored, r.in_error}), (std::array<int, 3>{2, 0, 1}));
  EXPECT_EQ(data_block(3, 5)[4], 31);
}

TEST_F(SaveTypes, ErrorCodesOfTheRecord) {
  struct Case {
    const char* what;
    int mark;
    Words mask;
    std::function<Words()> stream;
    int code;
    int position;
  };
  const auto with = [](int index, int value) {
    return [=] {
      Words s = head_form(3, {}, {});
      s[static_cast<std::size_t>(index)] = value;
      return s;
    };
  };
  const Case cases[] = {
      {"mask code 0", 3, {1, 0}, [] { return head_form(3, {}, {}); }, -5, 2},
      {"negative element number", 3, {1}, with(0, -3), -6, 1},
      {"another element number", 3, {1}, with(0, 4), -8, 1},
      {"check word 2", 3, {1}, with(1, 2), -8, 1},
      {"entry length 9", 3, {1}, with(2, 9), -9, 1},
      {"matrix flag -1", 3, {1}, with(8, -1), -6, 1},
      {"block smaller than its head", 3, {1}, with(9, 3), -7, 1},
      {"triples beyond the block", 3, {1}, [] {
         Words s = head_form(3, {}, {});
         s[13] = 1;   // one triple in a block of four words
         return s;
       }, -7, 1},
      {"bad matrix kind", 3, {1}, [] {
         Words s = head_form(3, {}, {});
         s[8] = 1;
         s.insert(s.begin() + 9, 7);
         return s;
       }, -4, 1},
      {"directory word 0 for a matrix", 3, {1, 5, 0}, [] { return head_form(3, {}, {}); }, -7, 2},
      {"block word beyond the block", 3, {1, 5, 105}, [] { return head_form(3, {}, {}); }, -7, 2},
      {"matrix of a type not loaded", 3, {5, 6}, [] { return matrix(1, 2); }, -7, 1},
      {"retrack arrays of different lengths", 3, {2}, [] { return Words{1, 5, 1, 6, 2, 7, 8, 1, 9}; }, -7, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    load(c.mark, c.mask, c.stream());
    EXPECT_EQ(dhs.IERR, c.code);
    EXPECT_TRUE(printed(" *** ERROR RETURN FROM LTYP04 ***"));
    EXPECT_TRUE(printed("     ERROR FLAG =" + icol(c.code, 3)));
    EXPECT_TRUE(printed("     ERROR OCCURRING WHEN IMASK =" + icol(c.position, 4)));
    TearDown();
  }
}

TEST_F(SaveTypes, BrokenStreamsGiveTheReaderCodes) {
  // the stream stops at the end of the file: -2; a block out of sequence: -3
  SaveFileImage s{block};
  s.control(3, 1, {1});
  s.data(1, {3, 1, kNwetd});
  s.end();
  write(kDirect, s);
  int icon = 0;
  std::array<int, 2> m{};
  LCON04(icon, m);
  LTYP04(3, kTriples, 1, 1);
  EXPECT_EQ(dhs.IERR, -2);

  SetUp();
  SaveFileImage t{block};
  t.control(3, 1, {1});
  t.data(1, {3, 1, kNwetd});
  t.data(3, {0});
  t.end();
  write(kDirect, t);
  icon = 0;
  LCON04(icon, m);
  LTYP04(3, kTriples, 1, 1);
  EXPECT_EQ(dhs.IERR, -3);
}

TEST_F(SaveTypes, SubelementErrorsNameTheTypeTheyBelongTo) {
  load(-9, {1}, [] {
    Words s = head_form(5, {}, {});
    s[1] = 0;
    return s;
  }());
  EXPECT_EQ(dhs.IERR, -8);
  EXPECT_TRUE(printed("     LOADING OF ELEMENT TYPE NO.     5 BEING SUBELEMENT OF ELEMENT TYPE NO.     9"));
}

TEST_F(SaveTypes, RetrackAllocationCreatesTheTypeAndItsFourArrays) {
  load(4, {2}, {2, 31, 32, 2, 41, 42, 2, 51, 52, 2, 61, 62});
  ASSERT_EQ(dhs.IERR, 0);
  EXPECT_EQ(next_word(), kSentinel);
  EXPECT_TRUE(printed("     ALLOCATING MPLCD FOR IELT:     4 NELT:     0 ICODE     2"));
  EXPECT_EQ(highest_element_type(), 4);
  EXPECT_EQ(entry(4)[kNwetd - 2], 250);
  const Words b = data_block(4, 34);
  ASSERT_GE(b[32], 1);
  EXPECT_EQ(b[33], 2);
  EXPECT_EQ(cd(33, b[32], 2), (Words{31, 32}));
  EXPECT_EQ(cd(32, b[32], 2), (Words{41, 42}));
  EXPECT_EQ(cd(34, b[32], 2), (Words{51, 52}));
  EXPECT_EQ(cd(35, b[32], 2), (Words{61, 62}));

  // arrays that cannot lie at one address: -7
  SetUp();
  (void)IACD03(34, 3);
  load(4, {3}, {2, 31, 32, 2, 41, 42, 2, 51, 52, 2, 61, 62});
  EXPECT_EQ(dhs.IERR, -7);
}

// The retrack allocation of `places` MARS arrays (mask code 2).
Words retrack_allocation(int places) {
  Words s;
  for (int k = 0; k < 4; ++k) {
    s.push_back(places);
    s.insert(s.end(), static_cast<std::size_t>(places), 0);
  }
  return s;
}
// One MARS array of mask code 4 (entries of 7 words): its identification, its list in CD-array
// 39 and one matrix holding a and b.
Words mars_array(int id1, int id2, int ipl, const Words& list, int a, int b) {
  Words s = {4, id1, id2, ipl, 0, static_cast<int>(list.size())};
  append(s, list);
  s.push_back(1);
  append(s, matrix(a, b));
  return s;
}

class SaveRetrack : public SaveTypes {
 protected:
  // Type 4 with two places for MARS arrays and one array (11, 12, 1).
  void first_array() {
    Words s = retrack_allocation(2);
    s.push_back(1);
    append(s, mars_array(11, 12, 1, {391, 392}, 5, 6));
    load(4, {2, 4, 1, 0}, s);
  }
  static Words slot(int s) { return cd(38, (s - 1) * 7 + 1, 7); }
  static Words places() { return cd(33, data_block(4, 33)[32], 2); }
};

TEST_F(SaveRetrack, ArraysTakeTheNextSlotAndTheirPlaceInTheTypesList) {
  first_array();
  ASSERT_EQ(dhs.IERR, 0);
  EXPECT_EQ(next_word(), kSentinel);
  EXPECT_EQ(save_types.NMARS_TAKEN, 1);
  const Words e = slot(1);
  EXPECT_EQ((Words{e[0], e[2], e[3], e[4], e[5]}), (Words{4, 2, 11, 12, 1}));
  EXPECT_EQ(cd(39, e[1], 2), (Words{391, 392}));
  const Words cases = cd(40, e[6], 2);
  EXPECT_EQ(cases[0], 1);
  EXPECT_EQ(read_matrix_directory(CD_SUPERMATRIX_DIRECTORIES, cases[1]).id1, 5);
  EXPECT_EQ(places(), (Words{1, 0}));
}

TEST_F(SaveRetrack, AnArrayOfTheSameIdentificationIsReleasedOrMerged) {
  first_array();
  ASSERT_EQ(dhs.IERR, 0);
  const Words old = slot(1);
  load(4, {4, 1, 0}, [] {
    Words s = {1};
    append(s, mars_array(11, 12, 1, {393}, 7, 8));
    return s;
  }());
  ASSERT_EQ(dhs.IERR, 0);
  EXPECT_TRUE(printed("     RELEASED MARS ARRAY NO. =     1 NMARS=     1 ID1=      11 ID2=      12 IPL=     1 IPPMA=" +
                      icol(old[6], 8)));
  EXPECT_TRUE(printed("     RELEASED DATA OF ELEMENT TYPE NO.      4 WITH MASK=      4      1      0"));
  EXPECT_EQ(slot(1), Words(7, 0)) << "the old slot is cleared";
  EXPECT_EQ(places(), (Words{8, 0})) << "the new array takes the place given back";
  EXPECT_EQ(cd(39, slot(2)[1], 1), Words{393});

  // in a negative load mode the old array stays beside the new one
  SetUp();
  first_array();
  ASSERT_EQ(dhs.IERR, 0);
  load(4, {4, 1, 0}, [] {
    Words s = {1};
    append(s, mars_array(11, 12, 1, {393}, 7, 8));
    return s;
  }(), -3);
  ASSERT_EQ(dhs.IERR, 0);
  EXPECT_TRUE(printed("     MERGE RETRACK DATA FOR IELT=     4 IMARS=     1 NMARS=     1 ID1=      11 ID2=      12 IPL=     1"));
  EXPECT_EQ(places(), (Words{1, 8}));
  EXPECT_EQ(slot(1)[3], 11);

  // another load case is a new array
  load(4, {4, 1, 0}, [] {
    Words s = {1};
    append(s, mars_array(11, 12, 2, {}, 7, 8));
    return s;
  }());
  EXPECT_EQ(dhs.IERR, -7) << "the type's list of two places is full";
}

TEST_F(SaveRetrack, Errors) {
  struct Case {
    const char* what;
    Words mask;
    std::function<Words()> stream;
    int code;
  };
  const Case cases[] = {
      {"NMARS repeated otherwise", {2, 4, 1, 0}, [] {
         Words s = retrack_allocation(2);
         s.push_back(2);
         return s;
       }, -8},
      {"entry of another width", {2, 4, 1, 0}, [] {
         Words s = retrack_allocation(2);
         s.push_back(1);
         Words a = mars_array(11, 12, 1, {}, 5, 6);
         a[0] = 5;
         append(s, a);
         return s;
       }, -8},
      {"type without retrack areas", {1, 4, 1, 0}, [] {
         Words s = head_form(4, {}, {});
         s.push_back(1);
         append(s, mars_array(11, 12, 1, {}, 5, 6));
         return s;
       }, -7},
      {"mask shorter than NMARS", {2, 4, 3}, [] { return retrack_allocation(2); }, -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    load(4, c.mask, c.stream());
    EXPECT_EQ(dhs.IERR, c.code);
    TearDown();
  }
}

TEST_F(SaveRetrack, WideEntriesKeepAFurtherBlock) {
  save_control.parameters[2] = 9;   // entries of 9 words: 6 from the file, a CD-array-61 block
  Words s = retrack_allocation(1);
  append(s, {1, 6, 11, 12, 1, 0, 0, 77, 0, 0, 3, 611, 612, 613});
  load(4, {2, 4, 1, 0}, s);
  ASSERT_EQ(dhs.IERR, 0);
  EXPECT_EQ(next_word(), kSentinel);
  const Words e = cd(38, 1, 9);
  EXPECT_EQ(e[8], 77) << "the file's words beyond the block's address stay";
  EXPECT_EQ(cd(61, e[7], 4), (Words{3, 611, 612, 613}));
  const int top61 = IACD03(61, 0);
  RMAR03(1);
  EXPECT_EQ(dhs.IERR, 0);
  EXPECT_LT(IACD03(61, 0), top61);
}

TEST_F(SaveRetrack, ReleaseOfAnArray) {
  first_array();
  ASSERT_EQ(dhs.IERR, 0);
  const int top39 = IACD03(39, 0);
  dhs.IPSWAL = 1;
  RMAR03(1);
  dhs.IPSWAL = 0;
  EXPECT_EQ(dhs.IERR, 0);
  EXPECT_EQ(slot(1), Words(7, 0));
  EXPECT_EQ(places(), (Words{0, 0}));
  EXPECT_LT(IACD03(39, 0), top39) << "its list is given back";
  EXPECT_TRUE(printed(" LEAVING  RMAR03 NMARS =     0"));
  RMAR03(0);
  EXPECT_EQ(dhs.IERR, -2);
  EXPECT_TRUE(printed(" *** ERROR RETURN FROM RMAR03 ***"));
}

// The stream of a superelement type ielt: code 1 with a 100-word block whose words 36 to 48 give
// the lengths of the superelement arrays.
Words superelement_type(int ielt, const Words& lengths) {
  Words blk(50, 0);
  for (std::size_t k = 0; k < lengths.size(); ++k) blk[35 + k] = lengths[k];
  return full_form(ielt, blk, 100, {}, {14, 15, 16, 17});
}

class SaveSuperelements : public SaveTypes {
 protected:
  // order of the lengths: 53, 54, 55, 57, 60, 61, 67, 69, 76, 77, 82, 84, 85
  static Words lengths() { return {1, 0, 2, 0, 3, 0, 0, 2, 0, 0, 0, 0, 1}; }
  // The superelement part of mask word 101: the IAS entry, the command tables of 60, 57 and
  // 67 (60 with one triple of two words for CD-array 30), the arrays 69, 55, 77, 61, 53, 54,
  // 76, 82, 84, 85.
  static Words part(const Words& ias) {
    Words s = {static_cast<int>(ias.size())};
    append(s, ias);
    append(s, {3, 30, 2, 0, 301, 302});   // table of CD-array 60
    append(s, {0, 0});                    // tables of 57 and 67
    append(s, {2, 691, 692});             // 69
    append(s, {2, 551, 552});             // 55
    append(s, {0, 0});                    // 77, 61
    append(s, {1, 531});                  // 53
    append(s, {0, 0, 0, 0});              // 54, 76, 82, 84
    append(s, {2, 851, 852});             // 85: twice its count
    return s;
  }
  void load_superelement(int ielt, const Words& ias, int code = 101) {
    Words s = superelement_type(ielt, lengths());
    append(s, part(ias));
    load(ielt, {1, code}, s);
  }
  static Words table(int entries) { return cd(CD_IAS_TABLE, save_types.IPIAS0, entries * kIasWidth); }
};

TEST_F(SaveSuperelements, ArraysAndTableEntryLoadInTheirOrder) {
  load_superelement(2, {7, 2, 1, 1, 0});
  ASSERT_EQ(dhs.IERR, 0);
  EXPECT_EQ(next_word(), kSentinel);
  const Words b = data_block(2, 100);
  for (const auto& [ia, words] : std::vector<std::pair<int, Words>>{
           {69, {691, 692}}, {55, {551, 552}}, {53, {531}}, {85, {851, 852}}}) {
    SCOPED_TRACE(ia);
    ASSERT_GE(b[static_cast<std::size_t>(ia - 1)], 1);
    EXPECT_EQ(cd(ia, b[static_cast<std::size_t>(ia - 1)], static_cast<int>(words.size())), words);
  }
  for (int ia : {54, 61, 76, 77, 82, 84}) EXPECT_EQ(b[static_cast<std::size_t>(ia - 1)], 0) << ia;
  for (int ia : {57, 67}) EXPECT_GE(b[static_cast<std::size_t>(ia - 1)], 1) << "an empty table has its address";
  const Words t60 = cd(60, b[59], 3);
  EXPECT_EQ((Words{t60[0], t60[2]}), (Words{30, 2}));
  EXPECT_EQ(cd(30, t60[1], 2), (Words{301, 302}));
  const Words t = table(2);
  EXPECT_EQ(Words(t.begin(), t.begin() + 5), (Words{7, 2, 1, 1, 0}));
  EXPECT_EQ(t[9], kIasEmpty);
}

TEST_F(SaveSuperelements, MaskWord107StopsAfterArray69) {
  Words s = superelement_type(2, lengths());
  Words p = part({7, 2, 1, 1, 0});
  p.resize(p.size() - 14);   // up to array 69
  append(s, p);
  load(2, {1, 107}, s);
  ASSERT_EQ(dhs.IERR, 0);
  EXPECT_EQ(next_word(), kSentinel);
  EXPECT_EQ(data_block(2, 55)[54], 0);
}

TEST_F(SaveSuperelements, TableEntriesReplaceJoinOrAreIgnored) {
  load_superelement(2, {7, 2, 1, 1, 0});
  ASSERT_EQ(dhs.IERR, 0);
  // the same superelement number for another element: the old entry is replaced
  load_superelement(3, {7, 3, 1, 1, 0});
  ASSERT_EQ(dhs.IERR, 0);
  EXPECT_TRUE(printed(" *** WARNING FROM LIAS09 ***"));
  EXPECT_TRUE(printed("     SUPERELEMENT NO.     7ALREADY EXISTS. THE OLD ONE IS REPLACED BY ELEMENT WITH DAKROL NO.     3"));
  Words t = table(2);
  EXPECT_EQ(Words(t.begin(), t.begin() + 5), (Words{7, 3, 1, 1, 0}));
  EXPECT_EQ(t[9], kIasEmpty);

  // a trans-element of a parent not in the table: a warning, nothing stored, the record loads
  load_superelement(4, {-8, 4, 2, 2, -3});
  ASSERT_EQ(dhs.IERR, 0);
  EXPECT_TRUE(printed("     TRANS ELEMENT (IELT =     4) IGNORED AS THE PARENT ELEMENT (IELT=     8) HAS NOT BEEN LOADED."));
  EXPECT_EQ(table(2)[9], kIasEmpty);

  // a trans-element of superelement 7 is appended
  load_superelement(5, {-7, 5, 2, 2, -3});
  ASSERT_EQ(dhs.IERR, 0);
  t = table(2);
  EXPECT_EQ(Words(t.begin() + 5, t.end()), (Words{-7, 5, 2, 2, -3}));

  // element 3 under another superelement number: an error of the record
  load_superelement(3, {9, 3, 1, 1, 0});
  EXPECT_EQ(dhs.IERR, -3);
  EXPECT_TRUE(printed("     DAKROL ELEMENT NO.     3 IS ALREADY USED WITH SUPERELEMENT      7"));
}

TEST_F(SaveSuperelements, ErrorsOfThePart) {
  struct Case {
    const char* what;
    std::function<void(Words&)> change;   // of the stream after the superelement type's
    int code;
    std::string line;
  };
  const Case cases[] = {
      {"IAS entry of another element", [](Words& p) { p[2] = 9; }, -3, "     DAKROL ELEMENT NO.     9 IN IAS IS NOT WHAT EXPECTED."},
      {"IAS entry length 4", [](Words& p) { p[0] = 4; }, -3, "     LENGTH OF IAS ON SAVE FILE DIFFERS FROM NIAS IN COMMON/ISELTY/."},
      {"array 69 of 3 words", [](Words& p) { p[14] = 3; }, -3, "     LENGTH OF CD-ARRAY NO.  69 ON SAVE-FILE IS WRONG."},
      {"table of 60 of 6 words", [](Words& p) { p[6] = 6; }, -3, "     LENGTH OF CD-ARRAY NO.  60 ON SAVE-FILE IS WRONG."},
      {"stream cut off in array 85", [](Words& p) { p.resize(p.size() - 1); }, -2, "     A NON-DATA BLOCK ENCOUNTERED."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Words s = superelement_type(2, lengths());
    Words p = part({7, 2, 1, 1, 0});
    c.change(p);
    append(s, p);
    if (std::string(c.what) == "stream cut off in array 85") {
      SaveFileImage f{block};
      f.record(2, 1, {1, 101}, s);
      f.end();
      write(kDirect, f);
      int icon = 0;
      std::array<int, 2> m{};
      LCON04(icon, m);
      LTYP04(2, kTriples, 1, 1);
    } else {
      load(2, {1, 101}, s);
    }
    EXPECT_EQ(dhs.IERR, c.code);
    EXPECT_TRUE(printed(c.line));
    EXPECT_TRUE(printed(" *** ERROR RETURN FROM LSES09 ***"));
    TearDown();
  }
}

TEST_F(SaveSuperelements, MaskWordNotRecognizedIsFatal) {
  Words s = superelement_type(2, lengths());
  load(2, {1, 102}, s);
  EXPECT_EQ(dhs.IERR, -1);
  EXPECT_TRUE(printed("     DATA TYPE NOT RECOGNIZED, ICODE=   102"));
}

TEST_F(SaveSuperelements, TableListing) {
  load_superelement(2, {7, 2, 1, 1, 0});
  load_superelement(5, {-7, 5, 2, 2, -3});
  ASSERT_EQ(dhs.IERR, 0);
  (void)out->lines();
  seen.clear();
  PIAS05();
  EXPECT_TRUE(printed("1 TABLE OF SUPERELEMENTS AND TRANS-ELEMENTS INCLUDED IN THIS RUN"));
  EXPECT_TRUE(printed(" TYPE     SELTYP      IELT     LEVEL    NLEVEL       NSE"));
  EXPECT_TRUE(printed(" BUILT         7         2         1         1         0"));
  EXPECT_TRUE(printed(" EMPTY         0         0         0"));
  EXPECT_TRUE(printed(" LEAVING  PIAS05"));
}

}  // namespace
}  // namespace kelvo::database
