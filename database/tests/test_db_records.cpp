// Records on a database output: pointer tables on the file, temporary tables and their
// completion, records of every kind by name, their continuation and enlargement, the close,
// and an independent reader that walks the closed file from word 1 and finds every record.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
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
#include "database/records.hpp"
#include "database/records_detail.hpp"
#include "database/toolkit.hpp"
#include "services/messag.hpp"
#include "record_layer_fixture.hpp"
#include "test_support.hpp"

namespace kelvo::database {
namespace {

using Lines = std::vector<std::string>;
using Record = std::vector<float>;
using Ints = std::vector<std::int32_t>;
constexpr auto tw = testing::text_word;

Ints bits_of(const Record& r) {
  Ints w(r.size());
  for (std::size_t k = 0; k < r.size(); ++k) w[k] = std::bit_cast<std::int32_t>(r[k]);
  return w;
}
bool has_line_with(const Lines& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

// A record of n words: word 1 the length, the reference values from word 2 (at `at`), the
// rest numbers of the record's own.
Record numbers(int n, std::vector<int> refs, int at = 2, float seed = 0.5F) {
  Record r(static_cast<std::size_t>(n));
  r[0] = static_cast<float>(n);
  for (int k = 1; k < n; ++k) r[static_cast<std::size_t>(k)] = seed * static_cast<float>(k) - 3.25F;
  for (std::size_t k = 0; k < refs.size(); ++k) r[static_cast<std::size_t>(at - 1) + k] = static_cast<float>(refs[k]);
  return r;
}

// ---- an independent reader of the closed file --------------------------------------------
// The file's words from word 1; the control area's record names up to IEND; the pointer table
// of a data group found by its header (name words, L, IPTAB = header + 3 + L); its records by
// reference values, chains followed.
struct FileReader {
  Ints w;  // w[a - 1] is word a
  int at(long a) const { return w.at(static_cast<std::size_t>(a - 1)); }

  std::vector<std::string> control_names() const {
    std::vector<std::string> names;
    long a = 1;
    for (int n = 0; n < 50; ++n) {
      const int nwords = at(a) % 256;
      std::string s;
      for (int k = 1; k < nwords; ++k) {
        const std::int32_t x = at(a + k);
        s.append(reinterpret_cast<const char*>(&x), 4);
      }
      names.push_back(detail::trim_right(s));
      if (names.back() == "IEND") break;
      a += nwords + at(a + nwords);
    }
    return names;
  }
  struct Table {
    long header = 0;
    int L = 0, code = 0, nref = 0;
    long iptab = 0;
    int n1 = 0, n2 = 1, n3 = 1;
  };
  Table find(const std::string& name) const {
    const Ints nm = name_words(name);
    for (long a = 1; a + 8 < static_cast<long>(w.size()); ++a) {
      if (at(a) != nm[0] || at(a + 1) != nm[1] || at(a + 2) != nm[2]) continue;
      const int L = at(a + 3);
      if ((L != 5 && L != 7 && L != 9) || at(a + 5) != a + 3 + L) continue;
      Table t;
      t.header = a;
      t.L = L;
      t.code = at(a + 4);
      t.nref = t.code % 10;
      t.iptab = at(a + 5);
      const int p = at(a + 7);
      if (t.nref <= 1) {
        t.n1 = p;
      } else if (L == 5 && t.nref == 2) {
        t.n1 = p / 100000;
        t.n2 = p % 100000;
      } else if (L == 5) {
        t.n1 = p / 1000000;
        t.n2 = p / 1000 % 1000;
        t.n3 = p % 1000;
      } else {
        t.n1 = p;
        t.n2 = at(a + 9);
        if (t.nref == 3) t.n3 = at(a + 11);
      }
      return t;
    }
    return {};
  }
  // Every record of the table: slot number (1-based, in table order) -> its records (a chain
  // gives several).
  std::map<long, std::vector<Ints>> records_of(const std::string& name) const {
    std::map<long, std::vector<Ints>> out;
    const Table t = find(name);
    if (t.header == 0) return out;
    const bool chained = (t.code % 100) / 10 == 5;
    const long slots = static_cast<long>(t.n1) * t.n2 * t.n3;
    for (long s = 1; s <= slots; ++s) {
      long a = at(t.iptab + s);
      for (int guard = 0; a > 0 && guard < 10000; ++guard) {
        const int n = static_cast<int>(std::lround(std::bit_cast<float>(at(a))));
        out[s].emplace_back(w.begin() + (a - 1), w.begin() + (a - 1) + n);
        a = chained ? at(a - 1) : 0;
      }
    }
    return out;
  }
};

class DbRecords : public testing::RecordLayerTest {
 protected:
  void SetUp() override {
    RecordLayerTest::SetUp();
    open_new_model();
  }
  int put(const std::string& name, Record r, int lenrec = -1) {
    int ierr = 0;
    int len = lenrec < 0 ? static_cast<int>(r.size()) : lenrec;
    PRES73(name, static_cast<int>(r.size()), r, len, ierr);
    return ierr;
  }
  int entry(const std::string& name) {
    int ind = 0, nref = 0, irec = 0, st = 0;
    DB_FIND_OUTPUT_GROUP(name, ind, nref, irec, st);
    return ind;
  }
  static Ints md_words(int ip, int n) {
    Ints w(static_cast<std::size_t>(n), -99);
    int at = ip;
    MARS02(1, at, n, w.data());
    return w;
  }
  FileReader closed() {
    int ierr = 0;
    CLOS73(0, ierr);
    EXPECT_EQ(ierr, 0);
    return FileReader{testing::file_words(file)};
  }
};

TEST_F(DbRecords, OnePointerTableOnTheFile) {
  ASSERT_EQ(ptab("GNODE", {100}, 31), 0);
  const int ind = entry("GNODE");
  ASSERT_GT(ind, 0);
  EXPECT_EQ(group_word(ind, 7), 31);
  EXPECT_EQ(group_word(ind, 4), 100);
  const int h = group_word(ind, 10), iptab = group_word(ind, 2);
  EXPECT_EQ(iptab, h + 3 + 5);
  EXPECT_EQ(md_words(h, 8), (Ints{2051, tw("GNOD"), tw("E   "), 5, 31, iptab, 0, 100}));
  const Ints table = md_words(iptab, 101);
  EXPECT_EQ(std::count(table.begin(), table.end(), 0), 101);

  EXPECT_EQ(ptab("GNODE", {100}, 31), REC_TABLE_EXISTS);
  for (int node = 1; node <= 80; ++node) ASSERT_EQ(put("GNODE", numbers(5, {node}, 3)), 0) << node;
  const Ints before = md_words(group_word(ind, 2), 81);
  EXPECT_EQ(md_words(h + 6, 1), Ints{80}) << "NWTAB in the header";
  EXPECT_EQ(ptab("GNODE", {50}, 31), REC_TABLE_NOT_REDUCED);
  EXPECT_TRUE(has_line_with(out->lines(), "     Attempt to reduce pointer table size is ignored."));
  EXPECT_EQ(group_word(ind, 4), 100);
  EXPECT_EQ(ptab("GNODE", {200}, 31), REC_TABLE_EXISTS);
  EXPECT_EQ(group_word(ind, 4), 200);
  EXPECT_NE(group_word(ind, 10), h) << "a new area";
  EXPECT_EQ(md_words(group_word(ind, 2), 81), before) << "slots 0 to 80 copied";
  EXPECT_EQ(md_words(group_word(ind, 10) + 6, 2), (Ints{80, 200}));
  const Ints rest = md_words(group_word(ind, 2) + 81, 120);
  EXPECT_EQ(std::count(rest.begin(), rest.end(), 0), 120);
  // records still land: a node beyond the old size
  EXPECT_EQ(put("GNODE", numbers(5, {150}, 3)), 0);
  const FileReader f = closed();
  const auto recs = f.records_of("GNODE");
  EXPECT_EQ(recs.size(), 81u);
  EXPECT_EQ(recs.at(150).at(0), bits_of(numbers(5, {150}, 3)));
  EXPECT_EQ(recs.at(7).at(0), bits_of(numbers(5, {7}, 3)));
}

TEST_F(DbRecords, HeaderFormsAndSizeLimits) {
  struct Case {
    const char* name;
    std::vector<int> sizes;
    int code;
    int status;
    int L;              // 0: no table
    std::vector<int> tail;  // header words after IPTAB
    const char* line;
  };
  const Case cases[] = {
      {"WEXP2", {30000, 10}, 2, 0, 7, {0, 30000, 0, 10}, "     Pointer table for WEXP2    in expanded format on file."},
      {"WCOM2", {20000, 10}, 2, 0, 5, {0, 20000 * 100000 + 10}, "     Pointer table for WCOM2    in compatible form on file."},
      {"WEXP3", {3000, 2, 2}, 3, 0, 9, {0, 3000, 0, 2, 0, 2}, "     Pointer table for WEXP3    in expanded format on file."},
      {"WCOM3", {20, 30, 40}, 3, 0, 5, {0, 20 * 1000000 + 30 * 1000 + 40}, nullptr},
      {"WBIG3", {2200, 1000, 1000}, 3, REC_REFERENCE_TOO_LARGE, 0, {}, "     Maximum reference value exceeded. IDGR: WBIG3   "},
      {"WBADN", {5}, 4, REC_IMPOSSIBLE_NREF, 0, {}, "Failure to create pointer table. IDGR: WBADN"},
  };
  records.print_level = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ptab(c.name, c.sizes, c.code), c.status);
    const Lines lines = out->lines();
    if (c.line != nullptr) {
      EXPECT_TRUE(has_line_with(lines, c.line));
    }
    if (c.L == 0) continue;
    const int ind = entry(c.name);
    const int h = group_word(ind, 10);
    Ints expected = {c.L, c.code, group_word(ind, 2)};
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(md_words(h + 3, static_cast<int>(expected.size())), expected);
    EXPECT_EQ(group_word(ind, 2), h + 3 + c.L);
  }
  // the 201st data group
  const int before = records.NGROUP;
  for (int n = before + 1; n <= MAX_GROUPS; ++n) {
    std::string name = "G";
    name += std::to_string(n);
    ASSERT_EQ(ptab(name, {2}, 1), 0) << n;
  }
  EXPECT_EQ(ptab("GLAST", {2}, 1), REC_TOO_MANY_TABLES);
  EXPECT_EQ(records.NGROUP, MAX_GROUPS);
  EXPECT_TRUE(has_line_with(out->lines(), "     Too many pointer tables. IDGR: GLAST"));
}

TEST_F(DbRecords, RecordsByReferenceValues) {
  // (3, 7) on a (2, 5) table: the table grows to (3, 7) and the record lands in slot 2 x 7 + 7
  ASSERT_EQ(ptab("WTWO", {2, 5}, 2), 0);
  ASSERT_EQ(put("WTWO", numbers(6, {1, 1})), 0);
  ASSERT_EQ(put("WTWO", numbers(6, {2, 5})), 0);
  EXPECT_EQ(put("WTWO", numbers(6, {3, 7})), REC_OUTSIDE_TABLE);
  const int ind = entry("WTWO");
  EXPECT_EQ(group_word(ind, 4), 3);
  EXPECT_EQ(group_word(ind, 15), 7);
  const int iptab = group_word(ind, 2);
  const int a37 = md_words(iptab + 2 * 7 + 7, 1)[0];
  ASSERT_GT(a37, 0);
  EXPECT_EQ(md_words(a37, 6), bits_of(numbers(6, {3, 7})));
  const int a25 = md_words(iptab + 1 * 7 + 5, 1)[0];
  EXPECT_EQ(md_words(a25, 6), bits_of(numbers(6, {2, 5}))) << "the old slots moved with the table";

  // a second record under the same reference keeps the first
  ASSERT_EQ(put("GNODE", numbers(5, {4}, 3, 1.0F)), 0);
  out->lines();
  records.print_level = 0;
  EXPECT_EQ(put("GNODE", numbers(5, {4}, 3, 2.0F)), REC_ESTABLISHED);
  EXPECT_TRUE(has_line_with(out->lines(), "     Record is already established. IDGR:GNODE"));
  // zero and negative references
  for (const int bad : {0, -3}) {
    EXPECT_EQ(put("GNODE", numbers(5, {bad}, 3)), REC_REFERENCE_NOT_POSITIVE);
    const Lines l = out->lines();
    EXPECT_TRUE(has_line_with(l, "     Reference is zero or negative. IDGR:GNODE"));
    EXPECT_TRUE(has_line_with(l, " *** ERROR RETURN FROM PRES73, ERROR FLAG = -7336"));
  }
  // an unknown name gets a temporary one-reference table in a toolkit unit
  ASSERT_EQ(put("WNEW", numbers(4, {3})), 0);
  const int wn = entry("WNEW");
  ASSERT_GT(wn, 0);
  EXPECT_EQ(group_word(wn, 4), -1);
  EXPECT_GE(group_word(wn, 1), 1);
  EXPECT_EQ(toolkit.owner(group_word(wn, 1)), "PTAB73");
  EXPECT_EQ(detail::trim_right(toolkit.text(group_word(wn, 1))), "POINTER TABLE WNEW");
  const int unit = group_word(wn, 1);

  const FileReader f = closed();
  EXPECT_EQ(f.records_of("GNODE").at(4).at(0), bits_of(numbers(5, {4}, 3, 1.0F)));
  EXPECT_EQ(f.records_of("WNEW").at(3).at(0), bits_of(numbers(4, {3})));
  EXPECT_EQ(toolkit.unit_state(unit), UNIT_FREE) << "the close freed the unit";
  EXPECT_EQ(records.NGROUP, 0) << "every data group released";
}

TEST_F(DbRecords, ChunksKeepTheRecordsOfAGroupTogether) {
  ASSERT_EQ(ptab("WPAIR", {3, 50}, 2), 0);
  std::map<int, std::vector<int>> at;
  for (int j = 1; j <= 50; ++j)
    for (int i = 1; i <= 3; ++i) {
      ASSERT_EQ(put("WPAIR", numbers(6, {i, j})), 0);
      const int ind = entry("WPAIR");
      at[i].push_back(md_words(group_word(ind, 2) + (i - 1) * 50 + j, 1)[0]);
    }
  for (auto& [i, v] : at) {
    SCOPED_TRACE(i);
    for (std::size_t k = 1; k < v.size(); ++k) {
      if ((v[k - 1] - 1) / 1024 == (v[k] - 1) / 1024) {
        EXPECT_EQ(v[k], v[k - 1] + 6) << "one after the other in the chunk";
      }
    }
    const int blocks = (v.back() - 1) / 1024 - (v.front() - 1) / 1024;
    EXPECT_LE(blocks, 1) << "300 words of a group lie in at most two blocks";
  }
}

TEST_F(DbRecords, TemporaryTablesAreCompleted) {
  // two records under equal references: the first is placed, 7307 for the second; chained
  // groups keep both
  ASSERT_EQ(ptab("WDUP", {-1, 0}, 2), 0);
  ASSERT_EQ(ptab("BNLOAD", {-1, 0}, 52), 0);
  EXPECT_EQ(group_word(entry("WDUP"), 4), -1);
  const Record d1 = numbers(7, {2, 3}, 2, 1.0F), d2 = numbers(7, {2, 3}, 2, 2.0F), d3 = numbers(7, {1, 1}, 2, 3.0F);
  for (const Record& r : {d1, d2, d3}) ASSERT_EQ(put("WDUP", r), 0);
  Record b1 = numbers(8, {2}, 2, 1.0F), b2 = numbers(8, {2}, 2, 2.0F), b3 = numbers(8, {1}, 2, 3.0F);
  for (Record* b : {&b1, &b2, &b3}) (*b)[5] = 4.0F;  // the second reference of a chained group: word 6
  for (const Record& r : {b1, b2, b3}) ASSERT_EQ(put("BNLOAD", r), 0);
  records.print_level = 1;
  int ierr = 0;
  PTCL73("WDUP", ierr);
  EXPECT_EQ(ierr, REC_ESTABLISHED);
  EXPECT_TRUE(has_line_with(out->lines(), "     Record is already established. IDGR:WDUP"));
  PTCL73("BNLOAD", ierr);
  EXPECT_EQ(ierr, 0);
  const int ind = entry("WDUP");
  EXPECT_EQ(group_word(ind, 4), 2);
  EXPECT_EQ(group_word(ind, 15), 3);
  EXPECT_EQ(group_word(ind, 1), 0);
  const FileReader f = closed();
  const auto dup = f.records_of("WDUP");
  EXPECT_EQ(dup.at(1 * 3 + 3), (std::vector<Ints>{bits_of(d1)}));
  EXPECT_EQ(dup.at(1), (std::vector<Ints>{bits_of(d3)}));
  const auto chain = f.records_of("BNLOAD");
  EXPECT_EQ(chain.at(1 * 4 + 4), (std::vector<Ints>{bits_of(b1), bits_of(b2)}));
  EXPECT_EQ(chain.at(4), (std::vector<Ints>{bits_of(b3)}));
}

TEST_F(DbRecords, TablesOfUnknownSizeOfTypeOneGroupsStartInTheReservedCdArray) {
  const int cd = records.reserved_cd;
  ASSERT_GT(cd, 0);
  struct Case {
    const char* name;
    std::vector<int> sizes;
    int code;
    std::vector<int> refs;  // the first record's reference values (none: completed empty)
    long slot;              // its slot behind IPTAB in the re-created table
  };
  const std::vector<Case> cases = {
      {"WTWO", {0, 0}, 12, {3, 7}, 2 * 7 + 7},
      {"WTHREE", {-1, 4, 0}, 13, {2, 3, 4}, (1 * 4 + 2) * 4 + 4},
      {"WEMPTY", {6, 0}, 12, {}, 0},
  };
  std::map<std::string, Record> written;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int pointer = IACD03(cd, 0);
    // the word the table will take, made nonzero: the creation clears it
    const std::int32_t junk = 77;
    int at = pointer;
    NCDW01(cd, at, 1, &junk);
    const int mrc = W(19 + CB_MRC);
    ASSERT_EQ(ptab(c.name, c.sizes, c.code), 0);
    const int ind = entry(c.name);
    ASSERT_GT(ind, 0);
    EXPECT_EQ(group_word(ind, 1), cd);
    EXPECT_EQ(group_word(ind, 2), pointer);
    EXPECT_EQ(IACD03(cd, 0), pointer + 1) << "one word: every unknown size counts 0";
    EXPECT_EQ(ICDR00(cd, pointer), 0);
    EXPECT_EQ(group_word(ind, 4), std::max(c.sizes[0], 0));
    EXPECT_EQ(group_word(ind, 15), std::max(c.sizes[1], 0));
    EXPECT_EQ(group_word(ind, 10), 0) << "no header on the file yet";
    EXPECT_EQ(W(19 + CB_MRC), mrc) << "nothing written to the file";
    // asking again for the same sizes changes nothing
    EXPECT_EQ(ptab(c.name, c.sizes, c.code), REC_TABLE_EXISTS);
    EXPECT_EQ(group_word(ind, 1), cd);

    int ierr = 0;
    if (c.refs.empty()) {
      PTCL73(c.name, ierr);
      EXPECT_EQ(ierr, 0);
    } else {
      const Record r = numbers(9, c.refs);
      written[c.name] = r;
      EXPECT_EQ(put(c.name, r), REC_OUTSIDE_TABLE);
      // each size the larger of the record's reference value and the size asked for
      for (std::size_t k = 0; k < c.refs.size(); ++k) {
        EXPECT_EQ(group_word(ind, k == 0 ? 4 : 14 + static_cast<int>(k)), std::max(c.refs[k], c.sizes[k]));
      }
      const int a = md_words(group_word(ind, 2) + static_cast<int>(c.slot), 1)[0];
      ASSERT_GT(a, 0);
      EXPECT_EQ(md_words(a, 9), bits_of(r));
    }
    // the table is on the file now, with its header, and its CD-array area was given back
    EXPECT_EQ(group_word(ind, 1), 0);
    EXPECT_GT(group_word(ind, 10), 0);
    const Ints head = md_words(group_word(ind, 10), 6);
    EXPECT_EQ(Ints(head.begin(), head.begin() + 3), name_words(c.name));
    EXPECT_EQ(head[5], group_word(ind, 2)) << "IPTAB behind the header";
    EXPECT_EQ(IACD03(cd, 0), pointer);
  }
  // larger sizes asked for move a table to the file as well
  ASSERT_EQ(ptab("WSIZE", {0, 0}, 12), 0);
  EXPECT_EQ(ptab("WSIZE", {4, 6}, 12), REC_TABLE_EXISTS);
  const int ws = entry("WSIZE");
  EXPECT_EQ(group_word(ws, 1), 0);
  EXPECT_EQ(group_word(ws, 4), 4);
  EXPECT_EQ(group_word(ws, 15), 6);
  EXPECT_GT(group_word(ws, 10), 0);
  // other types of unknown size stay temporary tables in toolkit units
  ASSERT_EQ(ptab("WTEMP", {0, 0}, 2), 0);
  EXPECT_EQ(group_word(entry("WTEMP"), 4), -1);
  EXPECT_NE(group_word(entry("WTEMP"), 1), cd);
  // a table left in the CD-array is completed by the close
  ASSERT_EQ(ptab("WLATE", {0, 3}, 12), 0);

  const FileReader f = closed();
  EXPECT_EQ(f.records_of("WTWO").at(2 * 7 + 7), (std::vector<Ints>{bits_of(written["WTWO"])}));
  EXPECT_EQ(f.records_of("WTHREE").at((1 * 4 + 2) * 4 + 4), (std::vector<Ints>{bits_of(written["WTHREE"])}));
  for (const char* name : {"WEMPTY", "WLATE"}) {
    SCOPED_TRACE(name);
    const FileReader::Table t = f.find(name);
    EXPECT_GT(t.header, 0);
    EXPECT_EQ(t.code, 12);
  }
  EXPECT_EQ(f.find("WLATE").n2, 3);
}

TEST_F(DbRecords, ADamagedChainEndsTheCompletion) {
  ASSERT_EQ(ptab("BNLOAD", {-1, 0}, 52), 0);
  Record b = numbers(8, {1}, 2);
  b[5] = 1.0F;
  ASSERT_EQ(put("BNLOAD", b), 0);
  ASSERT_EQ(put("BNLOAD", b), 0);
  // the first record's link made to point at the record itself: a loop
  const int ind = entry("BNLOAD");
  int seq = group_word(ind, 2) + 1;
  std::int32_t first = 0;
  NCDR01(group_word(ind, 1), seq, 1, &first);
  int link = first - 1;
  MAWS02(1, link, 1, &first);
  int ierr = 0;
  PTCL73("BNLOAD", ierr);
  EXPECT_EQ(ierr, REC_CHAIN_ERROR);
  EXPECT_TRUE(has_line_with(out->lines(), "     Error in chaining of records. IDGR:BNLOAD"));
}

TEST_F(DbRecords, Prem73ContinuesAndMovesRecords) {
  ASSERT_EQ(ptab("WONE", {10}, 1), 0);
  const Record r = numbers(20, {5});
  ASSERT_EQ(put("WONE", r, 8), REC_CUT);
  const int ind = entry("WONE");
  const int a = md_words(group_word(ind, 2) + 5, 1)[0];
  const Ints all = bits_of(r);
  EXPECT_EQ(md_words(a, 8), Ints(all.begin(), all.begin() + 8));
  // the rest from word 9
  Record rest(r.begin() + 8, r.end());
  int len = 12, ierr = 0;
  const std::vector<int> ref = {5};
  PREM73("WONE", 20, ref, 1, 9, rest, len, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(md_words(a, 20), bits_of(r));
  // a longer record: moved to a new area, its first 20 words kept, word 1 the new length
  Record tail = {101.0F, 102.0F, 103.0F, 104.0F, 105.0F};
  len = 5;
  PREM73("WONE", 25, ref, 1, 21, tail, len, ierr);
  EXPECT_EQ(ierr, 0);
  const int moved = md_words(group_word(ind, 2) + 5, 1)[0];
  EXPECT_NE(moved, a);
  Ints expect = bits_of(r);
  expect[0] = std::bit_cast<std::int32_t>(25.0F);
  for (float t : tail) expect.push_back(std::bit_cast<std::int32_t>(t));
  EXPECT_EQ(md_words(moved, 25), expect);
  // a pointer past the record, an empty slot, a reference outside
  len = 2;
  PREM73("WONE", 25, ref, 1, 26, tail, len, ierr);
  EXPECT_EQ(ierr, REC_OUTSIDE_RECORD);
  const std::vector<int> far = {11};
  PREM73("WONE", 25, far, 1, 1, tail, len, ierr);
  EXPECT_EQ(ierr, REC_OUTSIDE_TABLE);
  PREM73("WNONE", 25, far, 1, 1, tail, len, ierr);
  EXPECT_EQ(ierr, REC_NO_TABLE);
  const std::vector<int> empty_ref = {3};
  PREM73_R("WONE", 4, empty_ref, 1, 1, tail, len, ierr);
  EXPECT_EQ(ierr, REC_NOT_EXISTING) << "the transfer never creates a record";
  // a chained group cannot be extended
  ASSERT_EQ(ptab("BNLOAD", {4, 4}, 52), 0);
  Record b = numbers(8, {2}, 2);
  b[5] = 3.0F;
  ASSERT_EQ(put("BNLOAD", b), 0);
  const std::vector<int> bref = {2, 3};
  len = 4;
  PREM73("BNLOAD", 12, bref, 2, 9, tail, len, ierr);
  EXPECT_EQ(ierr, REC_CHAIN_NOT_EXTENDED);
  EXPECT_TRUE(has_line_with(out->lines(), "cannot be extended by PREM73"));
  const FileReader f = closed();
  EXPECT_EQ(f.records_of("WONE").at(5).at(0), expect);
}

// Every kind of record written by name, then the closed file read word by word from word 1.
TEST_F(DbRecords, AnIndependentReaderFindsEveryRecord) {
  std::mt19937 rng(7);
  auto random_record = [&](int n, std::vector<int> refs, int at) {
    Record r = numbers(n, refs, at);
    for (int k = at + static_cast<int>(refs.size()); k <= n; ++k)
      r[static_cast<std::size_t>(k - 1)] = std::uniform_real_distribution<float>(-1e6F, 1e6F)(rng);
    return r;
  };
  struct Expect {
    std::string name;
    long slot;
    Record r;
  };
  std::vector<Expect> written;
  // no reference values: numbered in order of writing
  ASSERT_EQ(ptab("WZERO", {4}, 0), 0);
  for (int k = 1; k <= 6; ++k) {
    written.push_back({"WZERO", k, random_record(3 + k, {}, 2)});
    ASSERT_LE(put("WZERO", written.back().r), REC_OUTSIDE_TABLE);
  }
  // one reference value, predefined names on temporary tables, 1 to 3000 words
  for (int node = 1; node <= 40; ++node) {
    written.push_back({"GNODE", node, random_record(1 + node % 7 + 3, {node}, 3)});
    ASSERT_EQ(put("GNODE", written.back().r), 0);
  }
  for (const int n : {2, 1000, 3000}) {
    written.push_back({"GCOORD", n, random_record(n < 5 ? 5 : n, {n}, 2)});
    ASSERT_EQ(put("GCOORD", written.back().r), 0);
  }
  // two and three reference values
  ASSERT_EQ(ptab("WTWO", {4, 3}, 2), 0);
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 3; ++j) {
      written.push_back({"WTWO", (i - 1) * 3 + j, random_record(10, {i, j}, 2)});
      ASSERT_EQ(put("WTWO", written.back().r), 0);
    }
  ASSERT_EQ(ptab("WTHREE", {2, 2, 2}, 3), 0);
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 2; ++j)
      for (int k = 1; k <= 2; ++k) {
        written.push_back({"WTHREE", ((i - 1) * 2 + j - 1) * 2 + k, random_record(9, {i, j, k}, 2)});
        ASSERT_EQ(put("WTHREE", written.back().r), 0);
      }
  // a text record of a name group
  {
    Record t = {0.0F, 7.0F, 108.0F, 0.0F};
    std::string line = "BOW THRUSTER";
    int nchar = 0, nwords = 0;
    Record block(4);
    DB_TEXT_WORDS(line, nchar, block, nwords, 1);
    t.insert(t.end(), block.begin(), block.begin() + nwords);
    t[0] = static_cast<float>(t.size());
    written.push_back({"TDNODE", 7, t});
    ASSERT_EQ(put("TDNODE", t), 0);
  }
  // width class 2 through the 1152-word scratch array
  ASSERT_EQ(ptab("WWIDE", {3}, 201), 0);
  for (int k = 1; k <= 3; ++k) {
    written.push_back({"WWIDE", k, random_record(k == 3 ? 1152 : 50 * k, {k}, 2)});
    ASSERT_EQ(put("WWIDE", written.back().r), 0);
  }
  // chained records on a table with both sizes known
  ASSERT_EQ(ptab("BNLOAD", {2, 2}, 52), 0);
  std::map<long, std::vector<Ints>> chains;
  for (int k = 0; k < 5; ++k) {
    Record b = random_record(9, {1 + k % 2}, 2);
    b[5] = 2.0F;
    ASSERT_EQ(put("BNLOAD", b), 0);
    chains[(k % 2) * 2 + 2].push_back(bits_of(b));
  }

  const FileReader f = closed();
  EXPECT_EQ(f.control_names(), (std::vector<std::string>{"DAKROL", "FILENAME", "ALLOCATE", "IEND"}));
  for (const Expect& x : written) {
    SCOPED_TRACE(x.name + " " + std::to_string(x.slot));
    const auto recs = f.records_of(x.name);
    ASSERT_EQ(recs.count(x.slot), 1u);
    EXPECT_EQ(recs.at(x.slot), (std::vector<Ints>{bits_of(x.r)}));
  }
  EXPECT_EQ(f.records_of("BNLOAD"), chains);
  EXPECT_EQ(f.find("WTHREE").L, 5);
  EXPECT_EQ(f.find("WWIDE").code, 201);
}

TEST_F(DbRecords, Open73AndClos73) {
  int ierr = 0;
  CLOS73(0, ierr);
  EXPECT_EQ(ierr, 0);
  std::string status = "OLD";
  OPEN73(1, "", file, "", status);
  EXPECT_EQ(status, "RESULTS");
  ASSERT_GT(records.input, 0);
  EXPECT_EQ(records.slot[static_cast<std::size_t>(records.input - 1)].number, 1);
  // the first database input of a run is scanned: without a RESULTS record it is empty
  records = {};
  records.print_level = 1;
  int in = 1, none = 0, st = 0;
  (void)out->lines();
  SRES73(in, "DAKROL", none, "DEFAULT", 1, st);
  EXPECT_EQ(st, REC_EMPTY_FILE);
  EXPECT_TRUE(has_line_with(out->lines(), "     MD-file:    1 is empty."));
  int in2 = 1;
  SRES73(in2, "DAKROL", none, "DEFAULT", 1, st);
  EXPECT_EQ(st, 0) << "the same selection again changes nothing";
  status = "NEW";
  OPEN73(3, "", file, "", status);
  EXPECT_EQ(status, "ERROR");
  EXPECT_TRUE(has_line_with(out->lines(), " Illegal MD-file number=    3"));
  status = "OLD";
  OPEN73(2, "", (dir / "missing.ktn").string(), "", status);
  EXPECT_EQ(status, "ERROR");
  EXPECT_EQ(dhs.IERR, 0);
}


// Opening MD-file 1 on another database without closing the first: the groups of the first
// file go with it, so the second file gets its own tables and records, and the first file
// keeps what was written to it (its temporary tables are completed before the close).
TEST_F(DbRecords, ReopeningTheFileWithoutACloseStartsItsOwnGroups) {
  const std::string first = file, second = (dir / "other.ktn").string();
  ASSERT_EQ(put("GNODE", numbers(5, {4}, 3, 1.0F)), 0);
  ASSERT_EQ(put("WNEW", numbers(4, {3}, 2, 1.0F)), 0);  // a temporary table
  std::string status = "NEW";
  OPEN73(1, "", second, "", status);
  ASSERT_EQ(status, "EMPTY");
  EXPECT_EQ(records.NGROUP, 0) << "no group of the first file is left";
  ASSERT_EQ(put("GNODE", numbers(5, {4}, 3, 2.0F)), 0) << "not established on the new file";
  ASSERT_EQ(put("WNEW", numbers(4, {3}, 2, 2.0F)), 0);
  (void)closed();
  const FileReader b{testing::file_words(second)};
  EXPECT_EQ(b.records_of("GNODE").at(4).at(0), bits_of(numbers(5, {4}, 3, 2.0F)));
  EXPECT_EQ(b.records_of("WNEW").at(3).at(0), bits_of(numbers(4, {3}, 2, 2.0F)));
  const FileReader a{testing::file_words(first)};
  EXPECT_EQ(a.records_of("GNODE").at(4).at(0), bits_of(numbers(5, {4}, 3, 1.0F)));
  EXPECT_EQ(a.records_of("WNEW").at(3).at(0), bits_of(numbers(4, {3}, 2, 1.0F)));
}

// With nothing traced, the words of a record, its pointer-table slot and the allocation
// account are moved in place in their buffers; with every transfer traced they take the general
// paths. Records of every kind of table, on a pool small enough that buffers are taken over
// again and again, leave the same control array and the same file either way.
TEST_F(DbRecords, RecordsMovedInPlaceLeaveThePoolAndTheFileAsTheGeneralPaths) {
  struct Result {
    Ints control, file;
    long long uses = 0;
    int blocks = 0;
    std::vector<long long> steps;  // the pool's steps counted by kind
    std::map<int, std::pair<long long, long long>> held;
  };
  const auto run = [&](int trace, const std::string& name) {
    Result r;
    fresh_modules();
    reset_dhs();
    dhs.IW = 61;
    int st = 0;
    KTFURL(1, st);
    for (int u = 1; u <= TOOLKIT_UNITS; ++u) toolkit.unit_state(u) = (u == 10 || u >= 45) ? UNIT_INTERNAL : UNIT_FREE;
    dhs.IPSWAL = dhs.IPSWMD = dhs.IPSWCD = -1;
    dhs.LENGT = 40000;  // about 37 buffers of 1024 words
    int nwr = 0;
    std::vector<int> none;
    OPEN00(100, 2, 0, nwr, none, std::vector<int>{1, 1}, std::vector<int>{7, 8}, std::vector<int>{21, 22}, none);
    EXPECT_EQ(dhs.IERR, 0);
    dhs.IPSWAL = 0;
    std::string status = "NEW";
    OPEN73(1, "", (dir / name).string(), "", status);
    EXPECT_EQ(status, "EMPTY");
    EXPECT_EQ(ptab("WPAIR", {3, 50}, 2), 0);
    EXPECT_EQ(ptab("BNLOAD", {-1, 0}, 52), 0);
    EXPECT_EQ(ptab("GNODE", {100}, 31), 0);
    records.print_level = 1;
    dhs.IPSWMD = dhs.IPSWCD = trace;
    std::mt19937 rng(5);
    std::vector<int> coords(1500), nodes(400);
    for (std::size_t k = 0; k < coords.size(); ++k) coords[k] = static_cast<int>(k) + 1;
    for (std::size_t k = 0; k < nodes.size(); ++k) nodes[k] = static_cast<int>(k) + 1;
    std::shuffle(coords.begin() + 300, coords.end(), rng);
    std::shuffle(nodes.begin(), nodes.end(), rng);
    int pair = 0;
    for (std::size_t k = 0; k < coords.size(); ++k) {
      const float seed = static_cast<float>(k % 97) + 0.25F;
      if (k == 100 || k == 103) {
        // every page comes back clean from its file, the allocation account's page first:
        // the records in between change it in place
        CLOS02();
        EXPECT_EQ(ICDR00(10, 1), 1024);
      }
      // a temporary table, filled in order by the first 300 records alone
      EXPECT_EQ(put("GCOORD", numbers(80, {coords[k]}, 2, seed)), 0);
      if (k < 300) continue;
      if (k < 300 + nodes.size()) {
        // a declared table of 100 that grows; records at word 3
        const int got = put("GNODE", numbers(8, {nodes[k - 300]}, 3, seed));
        EXPECT_TRUE(got == 0 || got == REC_OUTSIDE_TABLE) << got;
      }
      if (k % 3 == 0 && pair < 150) {
        EXPECT_EQ(put("WPAIR", numbers(6, {pair % 3 + 1, pair / 3 + 1}, 2, seed)), 0);  // chunks
        ++pair;
      }
      if (k % 5 == 0) {
        Record b = numbers(9, {static_cast<int>(k % 7) + 1}, 2, seed);
        b[5] = static_cast<float>(k % 4) + 1.0F;  // the second reference of a chained group
        EXPECT_EQ(put("BNLOAD", b), 0);
      }
    }
    dhs.IPSWMD = dhs.IPSWCD = -1;
    r.steps.assign(std::begin(dhs.trace.calls), std::end(dhs.trace.calls));
    r.held = dhs.trace.held;
    r.control.assign(words_at(0), words_at(0) + dhs.LENGT);
    r.uses = dhs.use_counter;
    r.blocks = W(4);
    int ierr = 0;
    CLOS73(0, ierr);
    EXPECT_EQ(ierr, 0);
    r.file = testing::file_words(dir / name);
    return r;
  };
  const Result plain = run(-1, "plain.ktn");
  (void)out->lines();
  const Result traced = run(2, "traced.ktn");
  ASSERT_LT(plain.blocks, 40);
  EXPECT_GT(plain.file.size(), 3u * 1024u * static_cast<std::size_t>(plain.blocks)) << "buffers were taken over";
  EXPECT_EQ(plain.uses, traced.uses);
  EXPECT_EQ(plain.steps, traced.steps);
  EXPECT_EQ(plain.held, traced.held);
  EXPECT_EQ(plain.control, traced.control);
  EXPECT_EQ(plain.file, traced.file);
  // the file holds what was written
  const FileReader f{plain.file};
  EXPECT_EQ(f.records_of("GCOORD").size(), 1500u);
  EXPECT_EQ(f.records_of("GNODE").size(), 400u);
  EXPECT_EQ(f.records_of("WPAIR").size(), 150u);
}

// ---- reading back what was written --------------------------------------------------------

class DbReading : public DbRecords {
 protected:
  // The output database becomes the input too: pending tables are completed first.
  void read_back() {
    int in = 1, outf = 1, st = 0;
    SRES73(in, "DAKROL", outf, "DAKROL", records.print_level, st);
    ASSERT_EQ(st, 0);
    ASSERT_EQ(records.input, records.output);
  }
  struct Got {
    int status = 0;
    Record r;
  };
  Got grec(const std::string& name, int lenrec = 4000) {
    Got g;
    g.r.assign(static_cast<std::size_t>(lenrec), -1.0F);
    int nw = 0;
    std::string n = name;
    GREC73(n, nw, g.r, lenrec, g.status);
    g.r.resize(static_cast<std::size_t>(std::max(nw, 0)));
    return g;
  }
  Got gres(const std::string& name, std::vector<int> ref, int lenrec = 4000) {
    Got g;
    g.r.assign(static_cast<std::size_t>(lenrec), -1.0F);
    int nw = 0;
    GRES73(name, nw, ref, static_cast<int>(ref.size()), g.r, lenrec, g.status);
    g.r.resize(static_cast<std::size_t>(std::max(nw, 0)));
    return g;
  }
};

// Records of every kind, 1 to 3000 words, width classes 1 and 2 and text: by reference values
// and in walk order, bit for bit.
TEST_F(DbReading, EveryRecordReadsBackBitForBit) {
  std::mt19937 rng(11);
  auto fill = [&](Record r, int from) {
    for (std::size_t k = static_cast<std::size_t>(from); k < r.size(); ++k)
      r[k] = std::bit_cast<float>(static_cast<std::int32_t>(rng() & 0x7F7FFFFF));  // every finite pattern
    return r;
  };
  struct Case {
    std::string name;
    std::vector<int> sizes;
    int code;
    std::vector<std::vector<int>> refs;
    std::vector<int> lengths;
  };
  const std::vector<Case> cases = {
      {"GCOORD", {}, 21, {{1}, {2}, {5}}, {5, 1, 3000}},
      {"GNODE", {}, 31, {{3}, {9}}, {5, 7}},
      {"WPAIR", {3, 4}, 2, {{1, 1}, {3, 4}, {2, 2}}, {6, 300, 10}},
      {"WTRIPLE", {-1, 0, 0}, 3, {{1, 2, 3}, {2, 1, 1}}, {8, 40}},
      {"WWIDE", {4}, 221, {{1}, {4}}, {1152, 3}},
      {"WZERO", {3}, 0, {{1}, {2}, {3}}, {2, 9, 4}},
  };
  std::map<std::string, std::vector<std::pair<std::vector<int>, Record>>> written;
  for (const Case& c : cases) {
    if (!c.sizes.empty()) {
      ASSERT_EQ(ptab(c.name, c.sizes, c.code), 0) << c.name;
    }
    const int nref = c.code % 10, irec = (c.code % 100) / 10;
    for (std::size_t k = 0; k < c.refs.size(); ++k) {
      const int n = std::max(c.lengths[k], 1 + nref + (irec == 3 ? 1 : 0));
      Record r = fill(Record(static_cast<std::size_t>(n)), 1);
      r[0] = static_cast<float>(n);
      for (int j = 0; j < nref; ++j) r[static_cast<std::size_t>(j + (irec == 3 ? 2 : 1))] = static_cast<float>(c.refs[k][static_cast<std::size_t>(j)]);
      const int st = put(c.name, r);
      ASSERT_TRUE(st == 0 || st == REC_OUTSIDE_TABLE) << c.name << " " << st;
      written[c.name].emplace_back(c.refs[k], r);
    }
  }
  // a text record of a name group
  Record t = {0.0F, 7.0F, 172.0F, 0.0F};
  std::string line(72, 'x');
  for (std::size_t k = 0; k < line.size(); ++k) line[k] = static_cast<char>('A' + k % 26);
  int nchar = 0, nwords = 0;
  Record block(19);
  DB_TEXT_WORDS(line, nchar, block, nwords, 1);
  t.insert(t.end(), block.begin(), block.end());
  t[0] = static_cast<float>(t.size());
  ASSERT_EQ(put("TDNODE", t), 0);
  written["TDNODE"].emplace_back(std::vector<int>{7}, t);

  read_back();
  for (const auto& [name, recs] : written) {
    SCOPED_TRACE(name);
    const bool numbered = name == "WZERO";
    for (const auto& [ref, r] : recs) {
      const Got g = gres(name, numbered ? std::vector<int>{ref[0]} : ref);
      EXPECT_EQ(g.status, 0);
      EXPECT_EQ(bits_of(g.r), bits_of(r));
    }
    // from the start the walk meets the same records, in the table's order, then ends
    int rewind = 0;
    DB_REWIND_GROUP(name, 0, rewind);
    EXPECT_EQ(rewind, 0);
    std::vector<Ints> walk;
    for (Got g = grec(name); g.status == 0; g = grec(name)) walk.push_back(bits_of(g.r));
    EXPECT_EQ(walk.size(), recs.size());
    for (const auto& [ref, r] : recs) EXPECT_NE(std::find(walk.begin(), walk.end(), bits_of(r)), walk.end());
  }
  // a record cut to the caller's words, the rest with GREM73
  const Record& big = written["GCOORD"][2].second;
  Got cut = gres("GCOORD", {5}, 1000);
  EXPECT_EQ(cut.status, REC_CUT);
  EXPECT_EQ(cut.r.size(), 1000u);
  Record rest(2000, 0.0F);
  int nw = 0, ierr = 0;
  const std::vector<int> five = {5};
  GREM73("GCOORD", nw, five, 1, 1001, rest, 2000, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(nw, 2000);
  cut.r.insert(cut.r.end(), rest.begin(), rest.end());
  EXPECT_EQ(bits_of(cut.r), bits_of(big));
  // the comparison can fail: one bit of one word
  Record flipped = big;
  flipped[1500] = std::bit_cast<float>(std::bit_cast<std::int32_t>(flipped[1500]) ^ 1);
  EXPECT_NE(bits_of(cut.r), bits_of(flipped));
}

TEST_F(DbReading, WalksRewindsAndStatuses) {
  // slots 1 and 3 of a one-reference group: 1, 3, 7303, then 1 again
  ASSERT_EQ(ptab("WONE", {3}, 1), 0);
  const Record r1 = numbers(4, {1}), r3 = numbers(4, {3});
  ASSERT_EQ(put("WONE", r1), 0);
  ASSERT_EQ(put("WONE", r3), 0);
  // a 2 x 3 table
  ASSERT_EQ(ptab("WGRID", {2, 3}, 2), 0);
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 3; ++j) ASSERT_EQ(put("WGRID", numbers(5, {i, j})), 0);
  // a chain of two records under slot 1 and one under slot 2
  ASSERT_EQ(ptab("BNLOAD", {2, 1}, 52), 0);
  auto chained = [](int r1v, float seed) {
    Record b = numbers(7, {r1v}, 2, seed);
    b[5] = 1.0F;
    return b;
  };
  const Record c1 = chained(1, 1.0F), c2 = chained(1, 2.0F), c3 = chained(2, 3.0F);
  for (const Record& b : {c1, c2, c3}) ASSERT_EQ(put("BNLOAD", b), 0);
  ASSERT_EQ(put("GNODE", numbers(5, {4}, 3)), 0);
  read_back();

  EXPECT_EQ(bits_of(grec("WONE").r), bits_of(r1));
  EXPECT_EQ(bits_of(grec("WONE").r), bits_of(r3));
  EXPECT_EQ(grec("WONE").status, REC_END_OF_GROUP);
  EXPECT_EQ(bits_of(grec("WONE").r), bits_of(r1)) << "the walk starts again";

  auto order = [&]() {
    std::vector<std::pair<int, int>> v;
    for (Got g = grec("WGRID"); g.status == 0; g = grec("WGRID"))
      v.emplace_back(static_cast<int>(g.r[1]), static_cast<int>(g.r[2]));
    return v;
  };
  using P = std::vector<std::pair<int, int>>;
  EXPECT_EQ(order(), (P{{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}}));
  int ierr = 0;
  DB_REWIND_GROUP("WGRID", 2, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(order(), (P{{1, 1}, {2, 1}, {1, 2}, {2, 2}, {1, 3}, {2, 3}}));

  Got g = grec("BNLOAD");
  EXPECT_EQ(g.status, REC_CHAIN_MORE);
  EXPECT_EQ(bits_of(g.r), bits_of(c1));
  g = grec("BNLOAD");
  EXPECT_EQ(g.status, REC_CHAIN_LAST);
  EXPECT_EQ(bits_of(g.r), bits_of(c2));
  g = grec("BNLOAD");
  EXPECT_EQ(g.status, REC_CHAIN_LAST);
  EXPECT_EQ(bits_of(g.r), bits_of(c3)) << "the next slot";
  EXPECT_EQ(grec("BNLOAD").status, REC_END_OF_GROUP);

  // counts
  int nrec = 0, nref = 0;
  std::vector<int> nsize(3, -1);
  GNRC73("BNLOAD", nrec, nsize, nref, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(nrec, 3) << "every record of each chain";
  EXPECT_EQ(nref, 2);
  GNRC73("WONE", nrec, nsize, nref, ierr);
  EXPECT_EQ(nrec, 2);
  EXPECT_EQ(nsize[0], 3);
  nsize.assign(3, -1);
  GNRC73("GELMNT1", nrec, nsize, nref, ierr);
  EXPECT_EQ(ierr, REC_NO_TABLE);
  EXPECT_EQ(nrec, 0);
  EXPECT_EQ(nref, 1);
  EXPECT_EQ(nsize[0], 0);

  // GREM73: one past the end gives 7332 and the length; IFIRST = NW gives one word
  Record part(10, 0.0F);
  int nw = 0;
  const std::vector<int> three = {3};
  GREM73("WONE", nw, three, 1, 5, part, 10, ierr);
  EXPECT_EQ(ierr, REC_OUTSIDE_RECORD);
  EXPECT_EQ(nw, 4);
  GREM73("WONE", nw, three, 1, 4, part, 10, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(nw, 1);
  EXPECT_EQ(std::bit_cast<std::int32_t>(part[0]), std::bit_cast<std::int32_t>(r3[3]));

  // wrong number of references: read by the group's own
  records.print_level = 0;
  (void)out->lines();
  g = gres("WONE", {3, 9});
  EXPECT_EQ(g.status, 0);
  EXPECT_EQ(bits_of(g.r), bits_of(r3));
  EXPECT_TRUE(has_line_with(out->lines(), "     Wrong number of Reference values. IDGR:WONE     NIREF:   2 NREF:   1"));
  EXPECT_EQ(gres("WONE", {2}).status, REC_NOT_EXISTING);
  EXPECT_EQ(gres("WONE", {4}).status, REC_OUTSIDE_TABLE);

  // a damaged reference: -7356 with the record's first words
  const int ind = entry("GNODE");
  int slot = group_word(ind, 2) + 4;
  const Ints a = md_words(slot, 1);
  const std::int32_t wrong = std::bit_cast<std::int32_t>(5.0F);
  int at = a[0] + 2;
  MAWS02(1, at, 1, &wrong);
  g = gres("GNODE", {4});
  EXPECT_EQ(g.status, REC_DESTROYED);
  const Lines lines = out->lines();
  EXPECT_TRUE(has_line_with(lines, "     Record is empty or destroyed. IDGR:GNODE"));
  EXPECT_TRUE(has_line_with(lines, "     RECORD:"));
  EXPECT_TRUE(has_line_with(lines, " *** ERROR RETURN FROM GRES73, ERROR FLAG = -7356"));
}

// Lookups by reference value keep stretches of the pointer table once the file stays
// unchanged: what they give must follow every change of the table and of the file.
TEST_F(DbReading, LookupsByReferenceFollowEveryChangeOfTheTable) {
  // a table of several stretches: every record, in a random order, twice
  constexpr int kRecords = 40000;
  std::vector<Record> wrote;
  for (int node = 1; node <= kRecords; ++node) {
    wrote.push_back(numbers(5, {node}, 2, 0.25F + static_cast<float>(node % 7)));
    ASSERT_EQ(put("GCOORD", wrote.back()), 0);
  }
  read_back();
  std::vector<int> order(kRecords);
  for (int k = 0; k < kRecords; ++k) order[static_cast<std::size_t>(k)] = k + 1;
  std::mt19937 rng(3);
  for (int pass = 0; pass < 2; ++pass) {
    std::shuffle(order.begin(), order.end(), rng);
    for (const int node : order) {
      const Got g = gres("GCOORD", {node});
      ASSERT_EQ(g.status, 0) << node;
      ASSERT_EQ(bits_of(g.r), bits_of(wrote[static_cast<std::size_t>(node - 1)])) << node;
    }
  }
  // the slot of node 1 pointed at node 2's record: the stored reference no longer agrees
  const int slot1 = group_word(entry("GCOORD"), 2) + 1;
  const Ints own = md_words(slot1, 1), other = md_words(slot1 + 1, 1);
  int at = slot1;
  MAWS02(1, at, 1, other.data());
  EXPECT_EQ(gres("GCOORD", {1}).status, REC_DESTROYED);
  at = slot1;
  MAWS02(1, at, 1, own.data());
  EXPECT_EQ(bits_of(gres("GCOORD", {1}).r), bits_of(wrote[0]));
  EXPECT_EQ(bits_of(gres("GCOORD", {1}).r), bits_of(wrote[0]));
  // a record enlarged by PREM73 moves to a new area: the lookup finds it there
  Record tail = {7.5F, -1.0F, 2.0F, 0.125F};
  int len = 4, ierr = 0;
  const std::vector<int> three = {3};
  PREM73("GCOORD", 9, three, 1, 6, tail, len, ierr);
  ASSERT_EQ(ierr, 0);
  Record grown = wrote[2];
  grown[0] = 9.0F;
  grown.insert(grown.end(), tail.begin(), tail.end());
  EXPECT_EQ(bits_of(gres("GCOORD", {3}).r), bits_of(grown));
  EXPECT_EQ(bits_of(gres("GCOORD", {4}).r), bits_of(wrote[3]));

  // another file on the same MD-file: its own records, not the words kept of the first one
  CLOS73(0, ierr);
  ASSERT_EQ(ierr, 0);
  std::string status = "NEW";
  OPEN73(1, "", (dir / "second.ktn").string(), "", status);
  ASSERT_EQ(status, "EMPTY");
  const Record second = numbers(5, {1}, 2, 9.5F);
  ASSERT_EQ(put("GCOORD", second), 0);
  read_back();
  EXPECT_EQ(bits_of(gres("GCOORD", {1}).r), bits_of(second));
  EXPECT_EQ(gres("GCOORD", {2}).status, REC_OUTSIDE_TABLE);
}

TEST_F(DbReading, DamagedChainsEndTheWalkAndTheCount) {
  ASSERT_EQ(ptab("BNLOAD", {1, 1}, 52), 0);
  Record b = numbers(7, {1}, 2);
  b[5] = 1.0F;
  ASSERT_EQ(put("BNLOAD", b), 0);
  // the record's link made to point at itself
  const int ind = entry("BNLOAD");
  const int a = md_words(group_word(ind, 2) + 1, 1)[0];
  int link = a - 1;
  const std::int32_t self = a;
  MAWS02(1, link, 1, &self);
  read_back();
  int status = 0;
  long calls = 0;
  for (; calls < 100000; ++calls) {
    status = grec("BNLOAD").status;
    if (status != REC_CHAIN_MORE) break;
  }
  EXPECT_EQ(status, REC_DESTROYED);
  EXPECT_LT(calls, 100000);
  int nrec = 0, nref = 0, ierr = 0;
  std::vector<int> nsize(2);
  GNRC73("BNLOAD", nrec, nsize, nref, ierr);
  EXPECT_EQ(ierr, REC_DESTROYED);
}

TEST(RecordReading, TextWordsOfASwappedFile) {
  reset_dhs();
  std::string line(72, ' ');
  for (std::size_t k = 0; k < line.size(); ++k) line[k] = static_cast<char>('a' + k % 26);
  int nchar = 0, nwords = 0;
  Record rec = {0.0F, 1.0F, 172.0F, 0.0F};
  Record block(19);
  DB_TEXT_WORDS(line, nchar, block, nwords, 1);
  ASSERT_EQ(nwords, 19);
  rec.insert(rec.end(), block.begin(), block.end());
  rec[0] = static_cast<float>(rec.size());
  const Ints native = bits_of(rec);
  Record r = rec;
  TEXT_WORD_ORDER("TDNODE", 3, r, static_cast<int>(r.size()));
  EXPECT_EQ(bits_of(r), native) << "a native file is left alone";
  (void)DHS_PARAM(2, 3);
  TEXT_WORD_ORDER("TDNODE", 3, r, static_cast<int>(r.size()));
  const Ints swapped = bits_of(r);
  for (std::size_t k = 0; k < native.size(); ++k) {
    const bool text = k >= 5;
    const std::int32_t want = text ? static_cast<std::int32_t>(__builtin_bswap32(static_cast<std::uint32_t>(native[k]))) : native[k];
    EXPECT_EQ(swapped[k], want) << k;
  }
  r = rec;
  TEXT_WORD_ORDER("GNODE", 3, r, static_cast<int>(r.size()));
  EXPECT_EQ(bits_of(r), native) << "not a text record";
  reset_dhs();
}

TEST(RecordReading, MachineConstants) {
  const std::pair<int, float> cases[] = {
      {1, std::nextafter(std::numeric_limits<float>::min(), 1.0F)},
      {2, std::ldexp(1.0F, 127)},
      {3, std::ldexp(1.0F, -24)},
      {4, std::numeric_limits<float>::epsilon()},
      {5, std::bit_cast<float>(0x3E9A2099U)},
  };
  for (const auto& [i, v] : cases) EXPECT_EQ(std::bit_cast<std::uint32_t>(MACHINE_CONSTANT(i)), std::bit_cast<std::uint32_t>(v)) << i;
  EXPECT_NEAR(MACHINE_CONSTANT(5), std::log10(2.0), 1e-7);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(MACHINE_CONSTANT(1)), 0x00800001U);
}

}  // namespace
}  // namespace kelvo::database
