// The comparison of a run with its stored reference: record lengths of unformatted files,
// listing lines in order, summary numbers within their tolerances; every difference reported,
// a file without reference an error.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "examples/reference_compare.hpp"
#include "platform/tests/scratch_root.hpp"

namespace fs = std::filesystem;
namespace ke = kelvo::examples;

namespace {

// Deletes what an earlier run left under this name, so each test starts with an empty folder. Two
// fixtures of the same name therefore share one folder, and the later one wipes it.
fs::path scratch(const std::string& name) {
  const fs::path d = kelvo::fio::test_support::work_root() / name;
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

// An unformatted sequential file of records of the given lengths (4-byte markers).
void write_records(const fs::path& p, const std::vector<std::int32_t>& lengths) {
  // Each record is its length, that many bytes, and the length again, so {8, 8, 8, 20} makes 3 *
  // 16 + 28 = 76 bytes. Lengths must not be negative, since they also size the filler string; the
  // subrecord test writes its negative marker by hand.
  std::ofstream out(p, std::ios::binary);
  for (std::int32_t n : lengths) {
    out.write(reinterpret_cast<const char*>(&n), 4);
    out << std::string(static_cast<std::size_t>(n), 'x');
    out.write(reinterpret_cast<const char*>(&n), 4);
  }
}

// Replaces the whole file, so a case that rewrites a reference file must repeat the entries it
// wants to keep.
void write_text(const fs::path& p, const std::string& t) { std::ofstream(p) << t; }

// The reference lines repeat this text with fewer leading blanks but the same spacing inside the
// line, so changing the inner blanks here breaks the match.
const char* const kListing =
    " banner\n"
    "                  Displacement        (L^3)  :   2.603E+02\n"
    "                  LCB (from origin)     (L)  :   2.874E-08\n"
    "                Sheet#    NP1     NP2      NP      KP      MP\n"
    "                    1      39      42    1638       3       0\n"
    " FINISHED: SUCCESS\n";

// A run folder and its reference that match; each case then spoils one thing.
struct Fixture {
  // Only paths are kept; the data lives on disk, and nothing is deleted when a fixture ends.
  fs::path run, ref;
  explicit Fixture(const std::string& name) {
    const fs::path d = scratch(name);
    run = d / "run";
    ref = d / "reference";
    fs::create_directories(run);
    fs::create_directories(ref);
    write_records(run / "c.jou1", {8, 8, 8, 20});
    write_text(run / "c.LIS", kListing);
    write_text(ref / "records", "# lengths\nc.jou1: 3x8 1x20\n");
    write_text(ref / "listing_lines",
               "c.LIS: Sheet#    NP1     NP2      NP      KP      MP\n"
               "c.LIS:   1      39      42    1638       3       0\n"
               "c.LIS: FINISHED: SUCCESS\n");
    // 2.603E+02 equals 260.3 and so passes by the Displacement entry. LCB has no entry of its own
    // and falls under "*": 2.874e-8 against 0 is within the floor of 1e-4, where a relative
    // tolerance alone would allow nothing.
    write_text(ref / "summary", "c.LIS: Displacement = 260.3\nc.LIS: LCB (from origin) = 0\n");
    write_text(ref / "tolerances",
               "Displacement 1e-3 0    the sums of the panels in single precision\n"
               "* 0 1e-4              every other number: a length of 0.1 mm\n");
  }
  ke::CompareResult compare(const std::vector<std::string>& files = {"c.jou1", "c.LIS"}) const {
    return ke::compare_with_reference(run, ref, files);
  }
};

}  // namespace

TEST(ReferenceCompare, RecordLengthsOfUnformattedFiles) {
  const fs::path d = scratch("records");
  struct Case {
    std::vector<std::int32_t> lengths;
    std::string runs;
  };
  // An empty file is valid and has no records, and records of length 0 count. Only neighbours are
  // joined, so the two zero lengths around the 3s stay separate entries.
  const Case cases[] = {{{}, ""}, {{4}, "1x4"}, {{8, 8, 8, 20}, "3x8 1x20"}, {{0, 3, 3, 0}, "1x0 2x3 1x0"}};
  for (const Case& c : cases) {
    write_records(d / "f", c.lengths);
    std::vector<long long> got;
    ASSERT_TRUE(ke::record_lengths(d / "f", got)) << c.runs;
    EXPECT_EQ(ke::record_runs(got), c.runs);
  }
  // a record in two subrecords (the first with a negative leading length) counts once
  {
    std::ofstream out(d / "f", std::ios::binary);
    // The leading marker -5 says that the record goes on in the next subrecord, the trailing one
    // is plain 5. The lengths add up to 5 + 3 = 8.
    const std::int32_t a = -5, a_tail = 5, b = 3;
    out.write(reinterpret_cast<const char*>(&a), 4);
    out << "xxxxx";
    out.write(reinterpret_cast<const char*>(&a_tail), 4);
    out.write(reinterpret_cast<const char*>(&b), 4);
    out << "yyy";
    out.write(reinterpret_cast<const char*>(&b), 4);
  }
  std::vector<long long> got;
  ASSERT_TRUE(ke::record_lengths(d / "f", got));
  EXPECT_EQ(ke::record_runs(got), "1x8");
  // text and cut-off files are not unformatted files
  write_text(d / "t", " FINISHED: SUCCESS\n");
  // The first four characters, read as a length, are far larger than the 19 bytes of the file.
  EXPECT_FALSE(ke::record_lengths(d / "t", got));
  write_records(d / "f", {8, 8});
  // Takes one byte off the last trailing marker; both records still have all their data, yet the
  // file must be refused.
  fs::resize_file(d / "f", fs::file_size(d / "f") - 1);
  EXPECT_FALSE(ke::record_lengths(d / "f", got));
}

TEST(ReferenceCompare, EveryDifferenceIsReported) {
  // The message after << is evaluated only when the check fails, so front() is never called on an
  // empty list. The second fixture then rebuilds the same folder to fetch the text.
  EXPECT_TRUE(Fixture("match").compare().passed()) << Fixture("match").compare().failures.front();
  struct Case {
    const char* name;
    // The fixture is const because its paths stay fixed; the function changes the files behind
    // them.
    void (*spoil)(const Fixture&);
    const char* failure;  // a part of the one failure line
  };
  const Case cases[] = {
      {"record", [](const Fixture& f) { write_records(f.run / "c.jou1", {8, 8, 8, 24}); },
       "c.jou1: records 3x8 1x24, the reference 3x8 1x20"},
      {"record_count", [](const Fixture& f) { write_records(f.run / "c.jou1", {8, 8, 20}); }, "records 2x8 1x20"},
      {"not_unformatted", [](const Fixture& f) { write_text(f.run / "c.jou1", "text\n"); }, "not an unformatted"},
      {"missing_line",
       [](const Fixture& f) {
         std::string t = kListing;
         // 17 is the length of "FINISHED: SUCCESS"; the other lines stay intact, so only this one
         // is missed.
         t.replace(t.find("FINISHED: SUCCESS"), 17, "ERROR: stopped");
         write_text(f.run / "c.LIS", t);
       },
       "no line \"FINISHED: SUCCESS\""},
      {"lines_out_of_order",
       [](const Fixture& f) {
         // Both lines are in the listing, but the banner stands above FINISHED. The search goes on
         // from the last match, so it no longer finds the banner.
         write_text(f.ref / "listing_lines", "c.LIS: FINISHED: SUCCESS\nc.LIS: banner\n");
       },
       "no line \"banner\""},
      {"beyond_rtol",
       [](const Fixture& f) {
         // The difference 0.3 exceeds 1e-3 * 260 = 0.26.
         write_text(f.ref / "summary", "c.LIS: Displacement = 260.0\nc.LIS: LCB (from origin) = 0\n");
       },
       "Displacement = 260.3, the reference 260"},
      {"beyond_floor",
       [](const Fixture& f) {
         // The difference of about 2e-4 exceeds the floor of 1e-4, and the "*" entry has no
         // relative part to add.
         write_text(f.ref / "summary", "c.LIS: Displacement = 260.3\nc.LIS: LCB (from origin) = 2e-4\n");
       },
       "LCB (from origin) = 2.874e-08"},
      {"nan",
       [](const Fixture& f) {
         std::string t = kListing;
         // Both texts are nine characters wide, so the columns of the listing do not move.
         t.replace(t.find("2.603E+02"), 9, "      NaN");
         write_text(f.run / "c.LIS", t);
       },
       "Displacement = nan"},
      {"no_number",
       [](const Fixture& f) {
         // Displacement is kept at its matching value, so the unknown label is the only failure.
         write_text(f.ref / "summary", "c.LIS: Displacement = 260.3\nc.LIS: Wetted Surface = 156\n");
       },
       "no number for \"Wetted Surface\""},
      {"not_written", [](const Fixture& f) { fs::remove(f.run / "c.jou1"); }, "c.jou1: not written by the run"},
      {"no_reference", [](const Fixture& f) { write_text(f.ref / "records", ""); },
       "c.jou1: the reference holds nothing for it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Fixture f(c.name);
    c.spoil(f);
    const ke::CompareResult r = f.compare();
    // Exactly one failure is required, so a fault that sets off further messages fails the test
    // too. The conditional keeps front() from being called on an empty list.
    ASSERT_EQ(r.failures.size(), 1u) << (r.failures.empty() ? "" : r.failures.front());
    EXPECT_NE(r.failures.front().find(c.failure), std::string::npos) << r.failures.front();
  }
}

TEST(ReferenceCompare, RefreshWritesTheRunIntoTheReference) {
  const Fixture f("refresh");
  write_records(f.run / "c.jou1", {8, 12});
  // The records and the Displacement both differ from the run now, so the refresh has to rewrite
  // both files before the second comparison can pass.
  write_text(f.ref / "summary", "# the panel model\nc.LIS: Displacement = 100\nc.LIS: LCB (from origin) = 0\n");
  EXPECT_FALSE(f.compare().passed());
  std::string error;
  ASSERT_EQ(ke::refresh_reference(f.run, f.ref, {"c.jou1", "c.LIS"}, error), 0) << error;
  EXPECT_TRUE(f.compare().passed());
  std::ifstream in(f.ref / "summary");
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "# the panel model");
  // a label the run does not have is an error, and the reference is left as it was
  write_text(f.ref / "summary", "c.LIS: Volume = 1\n");
  // The return value is 0 on success only.
  EXPECT_NE(ke::refresh_reference(f.run, f.ref, {"c.LIS"}, error), 0);
  EXPECT_NE(error.find("Volume"), std::string::npos);
  // A new stream reads the file from its start; the earlier one has already moved past the first
  // line.
  std::ifstream again(f.ref / "summary");
  std::getline(again, first);
  EXPECT_EQ(first, "c.LIS: Volume = 1");
}
