// Whole-file transfer: a KTF copied into a database and out again gives back its lines, a
// database copied through a KTU into another database gives back its records (chains too),
// the option's units digit chooses the groups, the same file on both sides is refused; and
// the hierarchy transformation composed from the records of a database.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "database/detail.hpp"
#include "database/records_detail.hpp"
#include "platform/fio.hpp"
#include "record_layer_fixture.hpp"

namespace kelvo::database {
namespace {

using Record = std::vector<float>;
using Ints = std::vector<std::int32_t>;
using Lines = std::vector<std::string>;

Ints bits_of(const Record& r) {
  Ints w(r.size());
  for (std::size_t k = 0; k < r.size(); ++k) w[k] = std::bit_cast<std::int32_t>(r[k]);
  return w;
}

// The text block of `text` (as DB_TEXT_WORDS makes it).
Record block_of(std::string text) {
  Record b(21);
  int nchar = 0, nwords = 0;
  DB_TEXT_WORDS(text, nchar, b, nwords, 1);
  b.resize(static_cast<std::size_t>(nwords));
  return b;
}

// A record of n words: word 1 the length, word `at` the reference, the rest its own numbers
// (above 0: a first value below 0 would read as a declaration on an interface file).
Record numbers(int n, int ref, int at, float seed) {
  Record r(static_cast<std::size_t>(n));
  r[0] = static_cast<float>(n);
  for (int k = 1; k < n; ++k) r[static_cast<std::size_t>(k)] = seed + 0.125F * static_cast<float>(k);
  r[static_cast<std::size_t>(at - 1)] = static_cast<float>(ref);
  return r;
}

// A control line as a formatted file holds it: the name in 8 columns, values in 16 (F16.2).
std::string control_line(const char* name, std::vector<double> values) {
  char buf[128];
  int n = std::snprintf(buf, sizeof buf, "%-8s", name);
  for (const double v : values) n += std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n), "%16.2f", v);
  return buf;
}

// A formatted line that declares a pointer table: a name and a negative first value.
bool declaration_line(const std::string& l) {
  if (l.size() < 24 || detail::trim_right(l.substr(0, 8)).empty()) return false;
  const std::string field = l.substr(8, 16);
  char* end = nullptr;
  const double v = std::strtod(field.c_str(), &end);
  return end != field.c_str() && v < 0.0;
}

class Transfer : public testing::RecordLayerTest {
 protected:
  void TearDown() override {
    for (const int u : {31, 32, 33}) (void)fio::CLOSE(u);
    RecordLayerTest::TearDown();
  }
  // Closes an interface file and empties the result-file slots that held its unit.
  static void close_unit(int unit) {
    ASSERT_EQ(fio::CLOSE(unit), 0);
    for (ResultSlot& r : records.slot)
      if (r.number == unit && r.type != "DAKROL") r = ResultSlot{};
  }
  std::string path(const std::string& name) const { return (dir / name).string(); }
  void open_unit(int unit, const std::string& name, const char* form, const char* status) {
    fio::OpenSpec spec;
    spec.file = path(name);
    spec.status = status;
    spec.form = form;
    ASSERT_EQ(fio::OPEN(unit, spec), 0);
  }
  void open_db(int md, const std::string& name, const char* status) {
    std::string st = status;
    OPEN73(md, "", path(name), "", st);
    ASSERT_NE(st, "ERROR");
  }
  static void select(int in, const char* in_type, int out, const char* out_type) {
    int st = 0;
    SRES73(in, in_type, out, out_type, 0, st);
    ASSERT_GE(st, 0);
  }
  static int mres(int iopt) {
    int ierr = 0;
    MRES73(iopt, ierr);
    return ierr;
  }
  // Every record of a group on the input database, in walk order (chains followed).
  static std::vector<Ints> walk(const std::string& name) {
    std::vector<Ints> out;
    int st = 0;
    DB_REWIND_GROUP(name, 0, st);
    for (int guard = 0; guard < 10000; ++guard) {
      Record r(4000, -1.0F);
      std::string n = name;
      int nw = 0;
      GREC73(n, nw, r, 4000, st);
      if (st != 0 && st != REC_CHAIN_MORE && st != REC_CHAIN_LAST) break;
      r.resize(static_cast<std::size_t>(nw));
      out.push_back(bits_of(r));
    }
    return out;
  }
  // The record names of a KTF or KTU on the input, in file order, up to its end.
  static std::vector<std::string> names_read(int& end) {
    std::vector<std::string> names;
    for (int guard = 0; guard < 10000; ++guard) {
      Record r(4000);
      std::string n(8, ' ');
      int nw = 0;
      GREC73(n, nw, r, 4000, end);
      if (end != 0 && end != REC_CUT) break;
      names.emplace_back(group_key(n));
    }
    return names;
  }
  // The records of a KTU file: (first 8 bytes as a name, the words after them).
  std::vector<std::pair<std::string, Record>> ktu_records(const std::string& name) const {
    const std::vector<char> b = testing::file_bytes(dir / name);
    std::vector<std::pair<std::string, Record>> out;
    for (std::size_t at = 0; at + 4 <= b.size();) {
      std::int32_t n = 0;
      std::memcpy(&n, b.data() + at, 4);
      if (n < 0 || at + 8 + static_cast<std::size_t>(n) > b.size()) break;
      const char* p = b.data() + at + 4;
      const std::size_t name_bytes = n >= 8 ? 8 : 0;  // a name leads the records looked at
      Record r((static_cast<std::size_t>(n) - name_bytes) / 4);
      std::memcpy(r.data(), p + name_bytes, r.size() * 4);
      out.emplace_back(std::string(p, name_bytes), r);
      at += 8 + static_cast<std::size_t>(n);
    }
    return out;
  }
};

// A KTF with GNODE, GCOORD, DATE, TDNODE, a counted record of 3000 words and a group of
// 24-character fields goes into a database and out again: the same lines but declarations.
TEST_F(Transfer, KtfThroughADatabaseGivesBackItsLines) {
  open_unit(31, "in.ktf", "FORMATTED", "REPLACE");
  select(0, "NONE", 31, "FORMATTED");
  for (int n = 1; n <= 3; ++n) ASSERT_EQ(put("GNODE", {5.0F, static_cast<float>(10 + n), static_cast<float>(n), 6.0F, 0.0F}), 0);
  for (int n = 1; n <= 3; ++n) ASSERT_EQ(put("GCOORD", numbers(5, n, 2, 0.3F * static_cast<float>(n))), 0);
  Record date = {0.0F, 5.0F, 0.0F, 2.0F, 72.0F};
  for (const char* t : {"Model written for the transfer test", "second line of the date record"}) {
    const Record b = block_of(detail::fit(t, 72));
    date.insert(date.end(), b.begin(), b.end());
  }
  date[0] = static_cast<float>(date.size());
  ASSERT_EQ(put("DATE", date), 0);
  Record names = {0.0F, 4.0F, 130.0F, 0.0F};
  const Record nb = block_of(detail::fit("NODE SET OF THE DECK", 30));
  names.insert(names.end(), nb.begin(), nb.end());
  names[0] = static_cast<float>(names.size());
  ASSERT_EQ(put("TDNODE", names), 0);
  ASSERT_EQ(ptab("WLONG", {2}, 1), 0);
  const Record long_record = numbers(3000, 1, 2, 1.5F);
  ASSERT_EQ(put("WLONG", long_record), 0);
  ASSERT_EQ(ptab("WWIDE", {2}, 201), 0);
  ASSERT_EQ(put("WWIDE", {6.0F, 1.0F, 1.0F / 3.0F, 2.0F / 7.0F, 1.0e-20F, -123456.789F}), 0);
  ASSERT_EQ(put("WWIDE", {6.0F, 2.0F, 0.1F, 0.2F, 0.3F, 0.4F}), 0);
  ASSERT_EQ(put("FORMAT16", {2.0F, 16.8F}), 0);
  ASSERT_EQ(put("IEND", {1.0F, 0.0F, 0.0F, 0.0F}), 0);
  close_unit(31);

  open_db(1, "copy.ktn", "NEW");
  open_unit(31, "in.ktf", "FORMATTED", "OLD");
  select(31, "FORMATTED", 1, "DAKROL");
  EXPECT_EQ(mres(0), REC_END_OF_SUPERELEMENT);
  // the long record stands whole in the database
  select(1, "DAKROL", 1, "DAKROL");
  Record got(4000);
  int nw = 0, st = 0;
  const std::vector<int> one = {1};
  GRES73("WLONG", nw, one, 1, got, 4000, st);
  EXPECT_EQ(st, 0);
  got.resize(static_cast<std::size_t>(nw));
  EXPECT_EQ(bits_of(got), bits_of(long_record));

  open_unit(32, "out.ktf", "FORMATTED", "REPLACE");
  select(1, "DAKROL", 32, "FORMATTED");
  EXPECT_EQ(mres(0), 0);
  close_unit(32);
  auto without_declarations = [](Lines l) {
    l.erase(std::remove_if(l.begin(), l.end(), declaration_line), l.end());
    return l;
  };
  const Lines in = without_declarations(testing::file_lines(dir / "in.ktf"));
  const Lines outl = without_declarations(testing::file_lines(dir / "out.ktf"));
  EXPECT_EQ(outl, in);
  ASSERT_FALSE(outl.empty());
  EXPECT_EQ(outl.back(), control_line("IEND", {1.0, 0.0, 0.0, 0.0}));
  // the wide group: its declaration, FORMAT24, the records in 24 columns, then FORMAT16
  const Lines all = testing::file_lines(dir / "out.ktf");
  const auto f24 = std::find_if(all.begin(), all.end(), [](const std::string& l) { return l.starts_with("FORMAT24"); });
  ASSERT_NE(f24, all.end());
  EXPECT_TRUE((f24 - 1)->starts_with("WWIDE") && declaration_line(*(f24 - 1)));
  EXPECT_EQ((f24 + 1)->size(), 8u + 4u * 24u);
  EXPECT_EQ(*(all.end() - 2), control_line("FORMAT16", {2.0, 16.8}));
}

// A database of several kinds of groups, a chained one among them, through a KTU into a second
// database: every record of every group comes back bit for bit, in the same order.
TEST_F(Transfer, DatabaseThroughAKtuGivesBackItsRecords) {
  open_db(1, "first.ktn", "NEW");
  for (int n = 1; n <= 4; ++n) ASSERT_EQ(put("GNODE", numbers(5, n, 3, static_cast<float>(n))), 0);
  ASSERT_EQ(ptab("WPAIR", {2, 3}, 2), 0);
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 3; j += 2) {
      Record r = numbers(6 + i + j, i, 2, 0.5F * static_cast<float>(j));
      r[2] = static_cast<float>(j);
      ASSERT_EQ(put("WPAIR", r), 0);
    }
  ASSERT_EQ(ptab("BNLOAD", {3, 1}, 52), 0);
  for (int node = 1; node <= 3; ++node)
    for (int link = 0; link < node; ++link) {
      Record r = numbers(9, 1, 2, static_cast<float>(10 * node + link));
      r[1] = static_cast<float>(node);
      r[5] = 1.0F;  // the second reference value sits in word 6
      ASSERT_TRUE(put("BNLOAD", r) == 0) << node << " " << link;
    }
  ASSERT_EQ(put("AMATRIX", numbers(3000, 2, 2, 4.0F)), 0);
  ASSERT_EQ(put("AMATRIX", numbers(20, 3, 2, 5.0F)), 0);
  ASSERT_EQ(ptab("WWIDE", {2}, 201), 0);
  ASSERT_EQ(put("WWIDE", numbers(9, 1, 2, 6.0F)), 0);

  open_unit(33, "copy.ktu", "UNFORMATTED", "REPLACE");
  select(1, "DAKROL", 33, "UNFORMATTED");
  EXPECT_EQ(mres(0), 0);
  close_unit(33);
  const auto ktu = ktu_records("copy.ktu");
  ASSERT_GE(ktu.size(), 2u);
  EXPECT_EQ(ktu.front().first, "IRECSIZE");
  EXPECT_EQ(ktu.front().second, (Record{2.0F, 1024.0F, 0.0F, 0.0F}));
  EXPECT_EQ(ktu.back().first, "IEND    ");
  EXPECT_EQ(ktu.back().second, (Record{1.0F, 0.0F, 0.0F, 0.0F}));

  open_db(2, "second.ktn", "NEW");
  open_unit(33, "copy.ktu", "UNFORMATTED", "OLD");
  select(33, "UNFORMATTED", 2, "DAKROL");
  EXPECT_EQ(mres(0), REC_END_OF_SUPERELEMENT);
  for (const char* g : {"GNODE", "WPAIR", "BNLOAD", "AMATRIX", "WWIDE"}) {
    SCOPED_TRACE(g);
    select(1, "DAKROL", 1, "DAKROL");
    const std::vector<Ints> a = walk(g);
    select(2, "DAKROL", 2, "DAKROL");
    const std::vector<Ints> b = walk(g);
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(b, a);
  }
  select(1, "DAKROL", 1, "DAKROL");
  EXPECT_EQ(walk("BNLOAD").size(), 6u) << "three chains of 1, 2 and 3 records";
}

// Between two databases (option 0: the output's groups are released first, the input's stay
// to be copied) a chained group of 24-character fields keeps every record of each chain: a
// record for an occupied slot joins the slot's chain as it does when written.
TEST_F(Transfer, DatabaseToDatabaseKeepsWholeChains) {
  open_db(1, "chains.ktn", "NEW");
  struct Group {
    const char* name;
    int code;
  };
  for (const Group& g : {Group{"BNLOAD", 252}, Group{"BNDISPL", 52}}) {
    ASSERT_EQ(ptab(g.name, {2, 1}, g.code), 0) << g.name;
    for (int node = 1; node <= 2; ++node)
      for (int link = 0; link < 3; ++link) {
        Record r = numbers(7, node, 2, static_cast<float>(10 * node + link));
        r[5] = 1.0F;
        ASSERT_EQ(put(g.name, r), 0) << g.name;
      }
  }
  open_db(2, "chains2.ktn", "NEW");
  select(1, "DAKROL", 2, "DAKROL");
  EXPECT_EQ(mres(0), 0);
  for (const char* g : {"BNLOAD", "BNDISPL"}) {
    SCOPED_TRACE(g);
    select(1, "DAKROL", 1, "DAKROL");
    const std::vector<Ints> a = walk(g);
    select(2, "DAKROL", 2, "DAKROL");
    EXPECT_EQ(a.size(), 6u);
    EXPECT_EQ(walk(g), a);
  }
}

// The units digit of the option on a database input, and an option of 10 or more on a database
// output; an interface-file input is copied whole whatever the option.
TEST_F(Transfer, OptionChoosesTheGroups) {
  open_db(1, "model.ktn", "NEW");
  ASSERT_EQ(put("HIERARCH", {7.0F, 1.0F, 0.0F, 0.0F, 0.0F, 1.0F, 0.0F}), 0);
  ASSERT_EQ(put("HSUPTRAN", numbers(18, 1, 2, 1.0F)), 0);
  ASSERT_EQ(put("GNODE", numbers(5, 1, 3, 2.0F)), 0);
  ASSERT_EQ(ptab("WEMPTY", {2, 2}, 2), 0);  // a table without a record
  struct Case {
    int iopt;
    std::vector<std::string> names;
  };
  const std::vector<std::string> all = {"HIERARCH", "HSUPTRAN", "GNODE"};
  const std::vector<std::string> hierarchy = {"HIERARCH", "HSUPTRAN"};
  const Case cases[] = {{0, all}, {1, {"GNODE"}}, {2, hierarchy}, {3, all}, {12, hierarchy}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.iopt);
    const std::string name = "opt" + std::to_string(c.iopt) + ".ktf";
    open_unit(32, name, "FORMATTED", "REPLACE");
    select(1, "DAKROL", 32, "FORMATTED");
    EXPECT_EQ(mres(c.iopt), 0);
    close_unit(32);
    const Lines lines = testing::file_lines(dir / name);
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("WEMPTY"); }));
    open_unit(32, name, "FORMATTED", "OLD");
    select(32, "FORMATTED", 0, "DEFAULT");
    int end = 0;
    EXPECT_EQ(names_read(end), c.names);
    EXPECT_EQ(end, REC_END_OF_SUPERELEMENT);
    close_unit(32);
  }
  // into a second database: option 11 keeps the group the output held, option 2 releases it
  // and copies only the hierarchy, 12 keeps what is there (the hierarchy met again: 7307); a
  // KTF input goes whole whatever the option
  open_db(2, "target.ktn", "NEW");
  ASSERT_EQ(ptab("WKEEP", {2}, 1), 0);
  ASSERT_EQ(put("WKEEP", {4.0F, 1.0F, 2.0F, 3.0F}), 0);
  auto output_groups = [] {
    std::set<std::string> n;
    for (int k = 1; k <= records.NGROUP; ++k)
      if (group_word(GROUP_WORDS * (k - 1) + 1, 6) == 2) n.emplace(group_key(records.names[static_cast<std::size_t>(k - 1)]));
    return n;
  };
  select(1, "DAKROL", 2, "DAKROL");
  EXPECT_EQ(mres(11), 0);
  EXPECT_EQ(output_groups(), (std::set<std::string>{"WKEEP", "GNODE"}));
  EXPECT_EQ(mres(2), 0);
  EXPECT_EQ(output_groups(), (std::set<std::string>{"HIERARCH", "HSUPTRAN"}));
  open_unit(32, "opt1.ktf", "FORMATTED", "OLD");
  select(32, "FORMATTED", 2, "DAKROL");
  EXPECT_EQ(mres(2), REC_END_OF_SUPERELEMENT);
  EXPECT_EQ(output_groups(), (std::set<std::string>{"GNODE", "HIERARCH", "HSUPTRAN"}));
  select(1, "DAKROL", 2, "DAKROL");
  EXPECT_EQ(mres(12), REC_ESTABLISHED);
  EXPECT_EQ(output_groups(), (std::set<std::string>{"GNODE", "HIERARCH", "HSUPTRAN"}));
  close_unit(32);
  select(2, "DAKROL", 2, "DAKROL");
  int nrec = 0, nref = 0, st = 0;
  std::vector<int> sizes(3);
  GNRC73("GNODE", nrec, sizes, nref, st);
  EXPECT_EQ(nrec, 1) << "the GNODE record of the KTF";
}

// Models loaded as the toolkit loads them, superelement by superelement, into database file 1,
// which is then closed and opened anew as a new file in the same run: each round reads back the
// IDENT and node records of every superelement it saved.
TEST_F(Transfer, ModelsLoadedIntoAFileOpenedAnew) {
  for (int se = 1; se <= 2; ++se) {
    open_unit(31, "se" + std::to_string(se) + ".ktf", "FORMATTED", "REPLACE");
    select(0, "NONE", 31, "FORMATTED");
    const float n = static_cast<float>(se);
    ASSERT_EQ(put("IDENT", {5.0F, 1.0F, n, 3.0F, 0.0F}), 0);
    for (int k = 1; k <= 2; ++k) ASSERT_EQ(put("GNODE", {5.0F, 10.0F * n + static_cast<float>(k), static_cast<float>(k), 6.0F, 0.0F}), 0);
    ASSERT_EQ(put("IEND", {1.0F, 0.0F, 0.0F, 0.0F}), 0);
    close_unit(31);
  }
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    open_db(1, "model.ktn", "NEW");
    for (int se = 1; se <= 2; ++se) {
      SCOPED_TRACE(se);
      open_unit(31, "se" + std::to_string(se) + ".ktf", "FORMATTED", "OLD");
      select(31, "FORMATTED", 1, "DAKROL");
      EXPECT_EQ(mres(11), REC_END_OF_SUPERELEMENT);
      int st = 0;
      PSEL73(se, st);
      ASSERT_GE(st, 0);
      RSEL73(st);
      ASSERT_EQ(st, 0);
      select(-31, "FORMATTED", 0, "DEFAULT");
      close_unit(31);
      select(1, "DAKROL", 1, "DAKROL");
    }
    for (int se = 1; se <= 2; ++se) {
      SCOPED_TRACE(se);
      int ref = se, st = 0;
      CSEL73(ref, st);
      ASSERT_EQ(st, 0);
      const Record id = first_record("IDENT", 5, st);
      EXPECT_EQ(st, 0);
      EXPECT_EQ(id, (Record{5.0F, 1.0F, static_cast<float>(se), 3.0F, 0.0F}));
      Record node(5, -1.0F);
      const std::vector<int> two = {2};
      int nw = 0;
      GRES73("GNODE", nw, two, 1, node, 5, st);
      EXPECT_EQ(st, 0);
      EXPECT_EQ(node[1], 10.0F * static_cast<float>(se) + 2.0F);
    }
    int ierr = 0;
    CLOS73(0, ierr);
    ASSERT_EQ(ierr, 0);
  }
}

// The same file on both sides is refused (a KTU after its IRECSIZE record); a database and an
// interface file of the same number are different files; an empty group table gives IEND only.
TEST_F(Transfer, SameFileAndEmptyInput) {
  open_unit(31, "same.ktf", "FORMATTED", "REPLACE");
  select(31, "FORMATTED", 31, "FORMATTED");
  records.print_level = 0;
  (void)out->lines();
  EXPECT_EQ(mres(0), TRANSFER_SAME_FILE);
  const Lines said = out->lines();
  EXPECT_NE(std::find(said.begin(), said.end(), " *** Impossible file type for operation."), said.end());
  EXPECT_NE(std::find(said.begin(), said.end(), "     Input  file:FORMATTED   Unit  31"), said.end());
  close_unit(31);
  EXPECT_TRUE(testing::file_lines(dir / "same.ktf").empty()) << "no record written";

  open_unit(33, "same.ktu", "UNFORMATTED", "REPLACE");
  select(33, "UNFORMATTED", 33, "UNFORMATTED");
  EXPECT_EQ(mres(0), TRANSFER_SAME_FILE);
  close_unit(33);
  const auto same = ktu_records("same.ktu");
  ASSERT_EQ(same.size(), 1u);
  EXPECT_EQ(same[0].first, "IRECSIZE");

  // MD-file 2 with no group, out to unit 2 and to a KTU
  open_db(2, "empty.ktn", "NEW");
  fio::OpenSpec spec;
  spec.file = path("two.ktf");
  spec.status = "REPLACE";
  ASSERT_EQ(fio::OPEN(2, spec), 0);
  select(2, "DAKROL", 2, "FORMATTED");
  EXPECT_EQ(mres(0), 0);
  close_unit(2);
  EXPECT_EQ(testing::file_lines(dir / "two.ktf"), (Lines{control_line("IEND", {1.0, 0.0, 0.0, 0.0})}));
  open_unit(33, "empty.ktu", "UNFORMATTED", "REPLACE");
  select(2, "DAKROL", 33, "UNFORMATTED");
  EXPECT_EQ(mres(0), 0);
  close_unit(33);
  const auto empty = ktu_records("empty.ktu");
  ASSERT_EQ(empty.size(), 2u);
  EXPECT_EQ(empty[0].first, "IRECSIZE");
  EXPECT_EQ(empty[1].first, "IEND    ");
}

// An interface file that ends without IEND: the records before the end are copied and the
// copy ends with the read's error, the output getting no IEND; a KTU that ends inside a record
// copied in parts gives -7326.
TEST_F(Transfer, InputWithoutEnd) {
  struct Case {
    const char* form;
    int words;  // of the last GCOORD record
    int status;
  };
  const Case cases[] = {{"FORMATTED", 9, -7301}, {"UNFORMATTED", 9, -7301}, {"UNFORMATTED", 2001, -7326}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.form) + " " + std::to_string(c.words));
    const std::string name = std::string("open_end_") + std::to_string(c.words) + c.form;
    open_unit(31, name, c.form, "REPLACE");
    select(0, "NONE", 31, c.form);
    ASSERT_EQ(put("GNODE", numbers(5, 1, 3, 1.0F)), 0);
    ASSERT_EQ(put("GCOORD", numbers(c.words, 1, 2, 2.0F)), 0);
    close_unit(31);
    open_unit(31, name, c.form, "OLD");
    open_unit(33, name + ".ktu", "UNFORMATTED", "REPLACE");
    select(31, c.form, 33, "UNFORMATTED");
    records.print_level = 0;
    (void)out->lines();
    EXPECT_EQ(mres(0), c.status);
    const Lines said = out->lines();
    EXPECT_NE(std::find(said.begin(), said.end(), " *** ERROR RETURN FROM MRES73, ERROR FLAG =" + detail::icol(c.status, 6)),
              said.end());
    close_unit(31);
    close_unit(33);
    const auto written = ktu_records(name + ".ktu");
    ASSERT_GE(written.size(), 2u);
    EXPECT_EQ(written[0].first, "IRECSIZE");
    EXPECT_EQ(written[1].first, "GNODE   ");
    EXPECT_TRUE(std::none_of(written.begin(), written.end(), [](const auto& r) { return r.first == "IEND    "; }));
  }
}

// The copy's own reading names itself in its lines; its echo of a record stands 2 columns
// further right than that of GREC73.
TEST_F(Transfer, CopyReadingNamesItself) {
  open_db(1, "model.ktn", "NEW");
  ASSERT_EQ(put("GNODE", numbers(5, 1, 3, 2.0F)), 0);
  select(1, "DAKROL", 1, "DAKROL");
  records.print_level = 4;
  struct Row {
    bool transfer;
    const char* trace;
    std::size_t indent;
  };
  for (const Row& r : {Row{false, "     GREC73, IDGR: GNODE   ", 19}, Row{true, "     GREC73_R, IDGR: GNODE   ", 21}}) {
    SCOPED_TRACE(r.trace);
    int st = 0;
    DB_REWIND_GROUP("GNODE", 0, st);
    (void)out->lines();
    Record rec(10);
    std::string n = "GNODE";
    int nw = 0;
    if (r.transfer) GREC73_R(n, nw, rec, 10, st);
    else GREC73(n, nw, rec, 10, st);
    EXPECT_EQ(st, 0);
    const Lines lines = out->lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), r.trace), lines.end());
    const std::string echo = std::string(r.indent, ' ') + "GNODE   ";
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(echo); }));
  }
}

// A KTF that declares groups of its own, one of four-value lines (type 2): the declarations
// are read as declarations, so a database gets the tables and another KTF the declarations.
TEST_F(Transfer, DeclaredGroupsArriveWithTheirTables) {
  auto line = [](const char* name, std::vector<double> v) {
    char buf[128];
    int n = std::snprintf(buf, sizeof buf, "%-8s", name);
    for (const double x : v) n += std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n), "%16.8E", x);
    return std::string(buf);
  };
  std::vector<std::string> text = {line("WFOUR", {-4.0, 21.0, 3.0, 0.0})};
  for (int n = 1; n <= 3; ++n) {
    text.push_back(line("WFOUR", {static_cast<double>(n), 0.5, 0.25, 0.125}));
    text.push_back(line("", {1.0 * n, 2.0, 3.0, 4.0}));
  }
  text.push_back(line("WPAIRS", {-4.0, 2.0, 2.0, 2.0}));
  text.push_back(line("WPAIRS", {5.0, 1.0, 2.0, 0.5}));
  text.push_back(line("", {0.25}));
  text.push_back(control_line("IEND", {1.0, 0.0, 0.0, 0.0}));
  {
    std::ofstream f(dir / "typed.ktf");
    for (const std::string& l : text) f << l << "\n";
  }
  open_db(1, "typed.ktn", "NEW");
  open_unit(31, "typed.ktf", "FORMATTED", "OLD");
  select(31, "FORMATTED", 1, "DAKROL");
  EXPECT_EQ(mres(0), REC_END_OF_SUPERELEMENT);
  close_unit(31);
  select(1, "DAKROL", 1, "DAKROL");
  struct Row {
    const char* name;
    std::vector<int> ref;
    Record expected;
  };
  const Row rows[] = {
      {"WFOUR", {2}, {9.0F, 2.0F, 0.5F, 0.25F, 0.125F, 2.0F, 2.0F, 3.0F, 4.0F}},
      {"WPAIRS", {1, 2}, {5.0F, 1.0F, 2.0F, 0.5F, 0.25F}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Record r(20);
    int nw = 0, st = 0;
    GRES73(row.name, nw, row.ref, static_cast<int>(row.ref.size()), r, 20, st);
    EXPECT_EQ(st, 0);
    r.resize(static_cast<std::size_t>(std::max(nw, 0)));
    EXPECT_EQ(r, row.expected);
  }
  EXPECT_EQ(walk("WFOUR").size(), 3u);
  // KTF to KTF: the declarations go out again
  open_unit(31, "typed.ktf", "FORMATTED", "OLD");
  open_unit(32, "again.ktf", "FORMATTED", "REPLACE");
  select(31, "FORMATTED", 32, "FORMATTED");
  EXPECT_EQ(mres(0), 0);
  close_unit(31);
  close_unit(32);
  const Lines again = testing::file_lines(dir / "again.ktf");
  for (const std::string& l : {text[0], text[7]}) EXPECT_NE(std::find(again.begin(), again.end(), l), again.end()) << l;

  // a declared group of a built-in name (here of 24-character fields) keeps its declaration
  // from KTF to KTF instead of turning into a record of its own
  open_unit(31, "wide.ktf", "FORMATTED", "REPLACE");
  select(0, "NONE", 31, "FORMATTED");
  ASSERT_EQ(ptab("GCOORD", {2}, 221), 0);
  ASSERT_EQ(put("GCOORD", {5.0F, 1.0F, 1.0F / 3.0F, 2.0F / 3.0F, 0.1F}), 0);
  ASSERT_EQ(put("IEND", {1.0F, 0.0F, 0.0F, 0.0F}), 0);
  close_unit(31);
  open_unit(31, "wide.ktf", "FORMATTED", "OLD");
  open_unit(32, "wide2.ktf", "FORMATTED", "REPLACE");
  select(31, "FORMATTED", 32, "FORMATTED");
  EXPECT_EQ(mres(0), 0);
  close_unit(31);
  close_unit(32);
  EXPECT_EQ(testing::file_lines(dir / "wide2.ktf"), testing::file_lines(dir / "wide.ktf"));
}

// ---- hierarchy transformation -------------------------------------------------------------

using Matrix = std::array<double, 16>;  // 4 x 4 by columns

Matrix product(const Matrix& a, const Matrix& b) {
  Matrix p{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) p[static_cast<std::size_t>(i + 4 * j)] += a[static_cast<std::size_t>(i + 4 * k)] * b[static_cast<std::size_t>(k + 4 * j)];
  return p;
}

// A rotation by `angle` about axis (0 x, 1 y, 2 z) with a translation.
Matrix transform(int axis, double angle, double tx, double ty, double tz) {
  Matrix m{};
  const int a = (axis + 1) % 3, b = (axis + 2) % 3;
  m[static_cast<std::size_t>(axis + 4 * axis)] = 1.0;
  m[static_cast<std::size_t>(a + 4 * a)] = std::cos(angle);
  m[static_cast<std::size_t>(b + 4 * b)] = std::cos(angle);
  m[static_cast<std::size_t>(b + 4 * a)] = std::sin(angle);
  m[static_cast<std::size_t>(a + 4 * b)] = -std::sin(angle);
  m[12] = tx;
  m[13] = ty;
  m[14] = tz;
  m[15] = 1.0;
  return m;
}

TEST_F(Transfer, HierarchyTransformComposesUpTheHierarchy) {
  // superelement s has transformation record 10 + s; 4 -> 3 -> 2 -> 1
  const std::map<int, Matrix> H = {
      {2, transform(2, 0.3, 1.0, 2.0, 3.0)},
      {3, transform(0, -0.7, -4.0, 0.5, 2.5)},
      {4, transform(1, 1.1, 0.25, -1.5, 6.0)},
  };
  open_db(1, "hierarchy.ktn", "NEW");
  ASSERT_EQ(ptab("HIERARCH", {5}, 1), 0);
  ASSERT_EQ(ptab("HSUPTRAN", {20}, 1), 0);
  ASSERT_EQ(put("HIERARCH", {7.0F, 1.0F, 0.0F, 0.0F, 0.0F, 11.0F, 0.0F}), 0);
  for (const auto& [s, m] : H) {
    ASSERT_EQ(put("HIERARCH", {7.0F, static_cast<float>(s), 0.0F, 0.0F, 0.0F, static_cast<float>(10 + s), static_cast<float>(s - 1)}), 0);
    Record t = {18.0F, static_cast<float>(10 + s)};
    for (const double v : m) t.push_back(static_cast<float>(v));
    ASSERT_EQ(put("HSUPTRAN", t), 0);
  }
  ASSERT_EQ(psel(1), 0);
  select(1, "DAKROL", 1, "DAKROL");
  const Matrix h43 = product(H.at(4), H.at(3));
  const Matrix h432 = product(h43, H.at(2));
  struct Case {
    int ise, ianc, status;
    const Matrix* expected;
  };
  const Case cases[] = {
      {4, 3, 0, &H.at(4)},   // the parent is the ancestor: its own matrix
      {4, 2, 0, &h43},       // two levels: H(4) H(3)
      {4, 1, 0, &h432},
      {3, 1, 0, nullptr},    // checked below against H(3) H(2)
      {4, 7, -2, nullptr},   // 7 is not on the path
      {3, 3, -2, nullptr},   // the walk goes on past ISE itself
      {6, 1, -1, nullptr},   // no HIERARCH record
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.ise) + " to " + std::to_string(c.ianc));
    std::array<float, 16> T{};
    int ierr = 99;
    HIERARCHY_TRANSFORM(c.ise, c.ianc, T, ierr);
    EXPECT_EQ(ierr, c.status);
    const Matrix* e = c.expected;
    const Matrix h32 = product(H.at(3), H.at(2));
    if (c.ise == 3 && c.ianc == 1) e = &h32;
    if (e == nullptr) continue;
    for (std::size_t k = 0; k < 16; ++k) EXPECT_NEAR(T[k], (*e)[k], 2.0e-5) << k;
  }
  // the order matters: H(3) H(4) differs from the result
  std::array<float, 16> T{};
  int ierr = 0;
  HIERARCHY_TRANSFORM(4, 2, T, ierr);
  const Matrix wrong = product(H.at(3), H.at(4));
  double diff = 0.0;
  for (std::size_t k = 0; k < 16; ++k) diff = std::max(diff, std::fabs(T[k] - wrong[k]));
  EXPECT_GT(diff, 0.1);
}

}  // namespace
}  // namespace kelvo::database
