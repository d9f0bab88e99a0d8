// Unformatted records: the marker layout of gfortran's sequential files, subrecords, damaged
// files, direct and stream access, and files exchanged with gfortran itself.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fio.hpp"
#include "platform/tests/scratch_files.hpp"
#include "platform/fio_unit.hpp"

namespace fs = std::filesystem;
using namespace kelvo::fio;

namespace {

using kelvo::fio::test_support::slurp;
using kelvo::fio::test_support::spit;
using kelvo::fio::test_support::test_dir;

// The file as 4-byte little-endian integers.
std::vector<std::int32_t> words(const fs::path& p) {
  // The bytes are read from disk, so a unit must be flushed or closed before its file is looked
  // at. Integer division drops an incomplete last word: 10 bytes give 2 words.
  const std::string b = slurp(p);
  std::vector<std::int32_t> w(b.size() / 4);
  std::memcpy(w.data(), b.data(), w.size() * 4);
  return w;
}

// The inverse of words(), used to build damaged files by hand. For example {8, 1} becomes 8 bytes:
// a marker that promises 8 bytes of data, and only 4 of them.
std::string bytes_of(const std::vector<std::int32_t>& w) {
  std::string b(w.size() * 4, '\0');
  std::memcpy(b.data(), w.data(), b.size());
  return b;
}

// The last two arguments matter only for direct and stream units. RECL counts bytes here, so the
// 16 passed for a direct unit gives records of four integers.
OpenSpec unformatted(const fs::path& p, std::string status = "UNKNOWN", std::string access = "SEQUENTIAL",
                     long long recl = 0) {
  OpenSpec s;
  s.file = p.string();
  s.status = std::move(status);
  s.form = "UNFORMATTED";
  s.access = std::move(access);
  s.recl = recl;
  return s;
}

// Returns from, from + 1, and so on: iota(5) is 1 to 5 and iota(20, -5) is -5 to 14. Distinct
// values let a comparison show data that was shifted or dropped, and n = 0 gives an empty vector.
std::vector<std::int32_t> iota(int n, int from = 1) {
  std::vector<std::int32_t> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = from + i;
  return v;
}

// The subrecord limit belongs to the whole process, not to a unit, so a test that lowers it would
// change the layout in later tests. TearDown therefore sets it to 0, which brings back the
// built-in limit, and closes units left open by a failed assertion.
class Unformatted : public ::testing::Test {
 protected:
  void SetUp() override { dir = test_dir(); }
  void TearDown() override {
    detail::set_max_subrecord_length(0);
    close_all_units();
  }
  fs::path dir;
};

// ---------------------------------------------------------------------------------------------
TEST_F(Unformatted, MarkersAndSubrecordsAsGfortranLaysThemOut) {
  // With subrecords of at most 8 bytes, as gfortran -fmax-subrecord-length=8 writes them.
  detail::set_max_subrecord_length(8);
  const fs::path p = dir / "sub.bin";
  ASSERT_EQ(OPEN(10, unformatted(p, "REPLACE")), 0);
  const auto a = iota(5);
  // The lengths cover a record that just fills one subrecord (8 bytes), one that fills two exactly
  // (16), one with a short tail (20 = 8 + 8 + 4) and one without data.
  for (int n : {2, 4, 5, 0}) {
    UWriter w(10);
    w << std::span<const std::int32_t>(a.data(), static_cast<std::size_t>(n));
    ASSERT_EQ(w.finish(), 0);
  }
  // The writers may leave their records in the unit's buffer, and words() sees only what is on
  // disk.
  ASSERT_EQ(FLUSH(10), 0);
  // A leading marker is negative when another subrecord follows, and a trailing marker is negative
  // when one came before. In the 16-byte record the first subrecord is thus -8 ... 8 and the
  // second 8 ... -8.
  const std::vector<std::int32_t> expect = {
      8,  1, 2, 8,                                     // 8 bytes: one subrecord
      -8, 1, 2, 8,  8,  3, 4, -8,                      // 16 bytes: two
      -8, 1, 2, 8,  -8, 3, 4, -8, 4, 5, -4,            // 20 bytes: three
      0,  0};                                          // an empty record
  EXPECT_EQ(words(p), expect);

  // Read back with any subrecord limit; remaining() counts the whole record.
  detail::set_max_subrecord_length(0);
  ASSERT_EQ(REWIND(10), 0);
  for (int n : {2, 4, 5, 0}) {
    SCOPED_TRACE(n);
    std::vector<std::int32_t> back(static_cast<std::size_t>(n));
    UReader r(10);
    // For n = 5 the first marker says only 8 bytes, yet 20 are expected, so the lengths of all the
    // subrecords must be added up before any data is read.
    EXPECT_EQ(r.remaining(), 4 * n);
    // The size of the vector sets how much is read; for n = 0 nothing is transferred and finish()
    // still has to step over the two zero markers.
    r >> back;
    EXPECT_EQ(r.remaining(), 0);
    ASSERT_EQ(r.finish(), 0);
    EXPECT_EQ(back, std::vector<std::int32_t>(a.begin(), a.begin() + n));
  }
  // The four records are used up, the empty one included, so a fifth read meets the end of the
  // file.
  EXPECT_EQ(UReader(10).finish(), IOSTAT_END);
}

TEST_F(Unformatted, SubrecordsLongerThanTheBuffer) {
  // Leading markers are filled in after their bytes have left the unit's buffer.
  const long long sub = 100000;
  detail::set_max_subrecord_length(sub);
  const fs::path p = dir / "long.bin";
  ASSERT_EQ(OPEN(18, unformatted(p, "REPLACE")), 0);
  const auto v = iota(60000);  // 240000 bytes: 100000 + 100000 + 40000
  ASSERT_EQ((UWriter(18) << v).finish(), 0);
  ASSERT_EQ((UWriter(18) << 5).finish(), 0);
  ASSERT_EQ(FLUSH(18), 0);
  const auto w = words(p);
  // 60000 data words, two markers for each of the three subrecords, and three words for the record
  // that holds 5: 60009 in all.
  ASSERT_EQ(w.size(), 60000u + 6 * 1 + 3);
  // Offsets are in bytes and must be multiples of 4, which holds because sub and the markers are.
  auto at = [&](long long byte) { return w[static_cast<std::size_t>(byte / 4)]; };
  // Each complete subrecord adds 8 bytes of markers to the offsets. The second one therefore
  // starts at 100008 and ends with its marker at 200012, and the last one runs from 200016 to the
  // marker at 240020.
  EXPECT_EQ(at(0), -sub);
  EXPECT_EQ(at(4 + sub), sub);
  EXPECT_EQ(at(8 + sub), -sub);
  EXPECT_EQ(at(12 + 2 * sub), -sub);
  EXPECT_EQ(at(16 + 2 * sub), 40000);
  EXPECT_EQ(at(20 + 2 * sub + 40000), -40000);
  detail::set_max_subrecord_length(0);
  // The first BACKSPACE goes over the record holding 5; the second must go over all three
  // subrecords as one record. With the limit already reset, it can find their bounds only from the
  // markers.
  ASSERT_EQ(BACKSPACE(18), 0);
  ASSERT_EQ(BACKSPACE(18), 0);
  std::vector<std::int32_t> back(v.size());
  {
    UReader r(18);
    EXPECT_EQ(r.remaining(), 240000);
    r >> back;
    ASSERT_EQ(r.finish(), 0);
  }
  EXPECT_EQ(back, v);
  int x = 0;
  // Getting 5 here shows that the read before it ended behind the third subrecord and not behind
  // the first or second.
  ASSERT_EQ((UReader(18) >> x).finish(), 0);
  EXPECT_EQ(x, 5);
}

// A record far larger than one transfer to the file, starting at an odd offset, is moved in
// several pieces and comes back whole.
TEST_F(Unformatted, RecordOfManyTransfersAtAnOddOffset) {
  const fs::path p = dir / "many.bin";
  ASSERT_EQ(OPEN(18, unformatted(p, "REPLACE")), 0);
  // The first record takes 3 + 8 = 11 bytes, so the next leading marker is at offset 11 and its
  // data begins at 15, off any 4-byte boundary.
  const char tag[3] = {'a', 'b', 'c'};
  ASSERT_EQ(UWriter(18).bytes(tag, sizeof tag).finish(), 0);
  const auto v = iota(700001);  // 2.8 MB, not a whole number of transfers
  ASSERT_EQ((UWriter(18) << v).finish(), 0);
  ASSERT_EQ(CLOSE(18), 0);
  // 11 bytes for the tag record plus 2800004 bytes of data and 8 of markers: 2800023.
  EXPECT_EQ(static_cast<long long>(fs::file_size(p)), 3 + 8 + 4 * 700001LL + 8);
  // Closing and opening again makes the data come from the file and not from what the unit still
  // held in memory.
  ASSERT_EQ(OPEN(18, unformatted(p, "OLD")), 0);
  char back_tag[3] = {};
  ASSERT_EQ(UReader(18).bytes(back_tag, sizeof back_tag).finish(), 0);
  std::vector<std::int32_t> back(v.size());
  ASSERT_EQ((UReader(18) >> back).finish(), 0);
  EXPECT_EQ(back, v);
  ASSERT_EQ(CLOSE(18), 0);
}

TEST_F(Unformatted, RecordsReadInPartsSkipTheirRest) {
  const fs::path p = dir / "parts.bin";
  ASSERT_EQ(OPEN(11, unformatted(p, "REPLACE")), 0);
  const std::vector<double> big(30000, 0.5);  // larger than the unit's buffer
  {
    UWriter w(11);
    // Items of different types are packed without gaps: 4 + 4 + 240000 + 8 = 240016 bytes in one
    // record.
    w << 7 << 2.5f << big << std::string("name    ");
    ASSERT_EQ(w.finish(), 0);
  }
  ASSERT_EQ((UWriter(11) << 99).finish(), 0);
  ASSERT_EQ(REWIND(11), 0);
  int n = 0;
  float x = 0;
  UReader r(11);
  r >> n >> x;
  // 8 bytes have been taken, so the doubles and the name, 240008 bytes, are still to come.
  // finish() has to skip them and check the trailing marker.
  EXPECT_EQ(r.remaining(), static_cast<long long>(big.size() * 8 + 8));
  ASSERT_EQ(r.finish(), 0);
  EXPECT_EQ(n, 7);
  EXPECT_EQ(x, 2.5f);
  int next = 0;
  // This reads 99 only if the skip ended exactly at the next leading marker.
  ASSERT_EQ((UReader(11) >> next).finish(), 0);
  EXPECT_EQ(next, 99);
  ASSERT_EQ(REWIND(11), 0);
  std::vector<double> back(big.size());
  // The string must have its length before the read, since the length decides how many characters
  // are taken from the record.
  std::string name(8, ' ');
  ASSERT_EQ((UReader(11) >> n >> x >> back >> name).finish(), 0);
  EXPECT_EQ(back, big);
  EXPECT_EQ(name, "name    ");
}

TEST_F(Unformatted, ShortRecordNamesFileAndRecordAndTheNextRecordStillReads) {
  const fs::path p = dir / "short.bin";
  ASSERT_EQ(OPEN(12, unformatted(p, "REPLACE")), 0);
  ASSERT_EQ((UWriter(12) << 1).finish(), 0);
  ASSERT_EQ((UWriter(12) << 2 << 3).finish(), 0);
  ASSERT_EQ((UWriter(12) << 4).finish(), 0);
  ASSERT_EQ(REWIND(12), 0);
  int a = 0, b = 0, c = -1;
  ASSERT_EQ((UReader(12) >> a).finish(), 0);
  // Record 2 holds 8 bytes, enough for a and b; c asks for 4 more. The operators return no status,
  // so the error shows up in finish().
  EXPECT_EQ((UReader(12) >> a >> b >> c).finish(), ERR_SHORT_RECORD);
  EXPECT_NE(last_iomsg().find("short.bin', record 2"), std::string::npos) << last_iomsg();
  // The item that found no data keeps its old value.
  EXPECT_EQ(c, -1);
  // The failed read still used up record 2, so this one gets record 3.
  ASSERT_EQ((UReader(12) >> a).finish(), 0);
  EXPECT_EQ(a, 4);
}

TEST_F(Unformatted, BackspaceOverRecordsAndWritingThereTruncates) {
  detail::set_max_subrecord_length(8);
  const fs::path p = dir / "back.bin";
  ASSERT_EQ(OPEN(13, unformatted(p, "REPLACE")), 0);
  // Seven integers are 28 bytes, which the limit of 8 splits into 8 + 8 + 8 + 4.
  const auto v = iota(7, 10);  // three subrecords
  ASSERT_EQ((UWriter(13) << 1).finish(), 0);
  ASSERT_EQ((UWriter(13) << v).finish(), 0);
  ASSERT_EQ((UWriter(13) << 3).finish(), 0);
  ASSERT_EQ(BACKSPACE(13), 0);
  ASSERT_EQ(BACKSPACE(13), 0);
  std::vector<std::int32_t> back(7);
  ASSERT_EQ((UReader(13) >> back).finish(), 0);
  EXPECT_EQ(back, v);
  // The read moved the position behind the long record. Stepping back puts the next write at its
  // first leading marker, so all of its subrecords go and not just the last.
  ASSERT_EQ(BACKSPACE(13), 0);
  ASSERT_EQ((UWriter(13) << 2).finish(), 0);  // replaces the long record, drops the last
  // Meeting the end moves the unit past the end of file, which counts as a step of its own. That
  // is why two BACKSPACE calls are needed to get in front of the record holding 2.
  EXPECT_EQ(UReader(13).finish(), IOSTAT_END);
  ASSERT_EQ(BACKSPACE(13), 0);  // back over the end of the file
  ASSERT_EQ(BACKSPACE(13), 0);
  int x = 0;
  ASSERT_EQ((UReader(13) >> x).finish(), 0);
  EXPECT_EQ(x, 2);
  ASSERT_EQ(FLUSH(13), 0);
  // Two records of one integer each remain, with no bytes left over from the long record or from
  // the one holding 3.
  EXPECT_EQ(words(p), (std::vector<std::int32_t>{4, 1, 4, 4, 2, 4}));
  ASSERT_EQ(REWIND(13), 0);
  ASSERT_EQ((UWriter(13) << 5).finish(), 0);
  ASSERT_EQ(CLOSE(13), 0);
  EXPECT_EQ(words(p), (std::vector<std::int32_t>{4, 5, 4}));
}

TEST_F(Unformatted, DamagedMarkersGiveAnErrorNeverACrash) {
  // Each case is a whole file given as bytes. The content is a std::string because it contains
  // zero bytes, at which a plain C string would end.
  struct Case {
    const char* what;
    std::string file;
    int items;      // 4-byte items the read asks for
    int iostat;
  };
  // The largest 32-bit value, whose negative also fits. A reader that reserved memory or computed
  // offsets from such a marker without looking at the file size would fail here.
  const std::int32_t huge = 0x7fffffff;
  // In "continuation missing" the marker -4 promises another subrecord where the file ends. In
  // "continuation sign wrong" the second subrecord ends with 4, though -4 is due after a
  // predecessor. "data cut, not read" asks for no items, so the damage has to be found while
  // skipping to the record's end.
  const Case cases[] = {
      {"leading marker cut", std::string("\x08\x00", 2), 1, ERR_UNFORMATTED_STRUCTURE},
      {"data cut", bytes_of({8, 1}), 2, ERR_UNFORMATTED_STRUCTURE},
      {"data cut, not read", bytes_of({8, 1}), 0, ERR_UNFORMATTED_STRUCTURE},
      {"trailing marker differs", bytes_of({4, 1, 8}), 1, ERR_UNFORMATTED_STRUCTURE},
      {"huge leading marker", bytes_of({huge, 1, 4}), 1, ERR_UNFORMATTED_STRUCTURE},
      {"huge negative marker", bytes_of({-huge, 1, 4}), 1, ERR_UNFORMATTED_STRUCTURE},
      {"continuation missing", bytes_of({-4, 1, 4}), 1, ERR_UNFORMATTED_STRUCTURE},
      {"continuation sign wrong", bytes_of({-4, 1, 4, 4, 2, 4}), 2, ERR_UNFORMATTED_STRUCTURE},
      {"record too short for items", bytes_of({4, 1, 4}), 2, ERR_SHORT_RECORD},
      {"empty file", "", 1, IOSTAT_END},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A file name for each case lets the check below tell that the message names this file and not
    // one from an earlier case.
    std::string name = std::to_string(k++);
    name += ".bin";
    const fs::path p = dir / name;
    spit(p, c.file);
    ASSERT_EQ(OPEN(14, unformatted(p, "OLD")), 0);
    std::vector<std::int32_t> items(static_cast<std::size_t>(c.items));
    EXPECT_EQ((UReader(14) >> items).finish(), c.iostat);
    // Errors have positive codes. The end of the file is a normal condition with a negative one,
    // so its message is not checked here.
    if (c.iostat > 0) {
      EXPECT_NE(last_iomsg().find(name), std::string::npos) << last_iomsg();
    }
    ASSERT_EQ(CLOSE(14), 0);
  }
}

TEST_F(Unformatted, DirectAccessRecords) {
  const fs::path p = dir / "direct.bin";
  ASSERT_EQ(OPEN(15, unformatted(p, "REPLACE", "DIRECT", 16)), 0);
  // Record 2 starts at byte 16 and is written while record 1 does not exist yet; the order of the
  // writes must not matter.
  ASSERT_EQ((UWriter(15, IoOptions{.rec = 2}) << 7).finish(), 0);
  ASSERT_EQ((UWriter(15, IoOptions{.rec = 1}) << 8 << 9).finish(), 0);
  ASSERT_EQ(FLUSH(15), 0);
  // Short records are padded with zero bytes to RECL, as gfortran does.
  EXPECT_EQ(words(p), (std::vector<std::int32_t>{8, 9, 0, 0, 7, 0, 0, 0}));

  int a = 0, b = 0;
  ASSERT_EQ((UReader(15, IoOptions{.rec = 1}) >> a >> b).finish(), 0);
  EXPECT_EQ(a + b, 17);
  std::vector<std::int32_t> five(5);
  // Five integers need 20 bytes, and a record has 16. The unit does not run on into the following
  // record.
  EXPECT_EQ((UReader(15, IoOptions{.rec = 2}) >> five).finish(), ERR_SHORT_RECORD);
  // Only two records exist, so 3 is a valid number without a record, while 0 is outside the range,
  // as numbering starts at 1.
  EXPECT_EQ((UReader(15, IoOptions{.rec = 3}) >> a).finish(), ERR_NONEXISTENT_RECORD);
  EXPECT_EQ((UReader(15, IoOptions{.rec = 0}) >> a).finish(), ERR_RECORD_RANGE);
  EXPECT_EQ((UWriter(15, IoOptions{.rec = 0}) << a).finish(), ERR_RECORD_RANGE);
  // The 20 bytes do not fit into 16. The final comparison also shows that the failed write left no
  // third record behind.
  EXPECT_EQ((UWriter(15, IoOptions{.rec = 3}) << five).finish(), ERR_RECORD_LENGTH);
  EXPECT_EQ(BACKSPACE(15), ERR_BACKSPACE);
  // Rewriting a record keeps the others.
  ASSERT_EQ((UWriter(15, IoOptions{.rec = 1}) << 5).finish(), 0);
  ASSERT_EQ(CLOSE(15), 0);
  // The new record 1 holds just one integer, so the 9 it had before is replaced by padding, while
  // record 2 still starts with 7.
  EXPECT_EQ(words(p), (std::vector<std::int32_t>{5, 0, 0, 0, 7, 0, 0, 0}));
}

TEST_F(Unformatted, StreamAccessHasNoMarkers) {
  const fs::path p = dir / "stream.bin";
  ASSERT_EQ(OPEN(16, unformatted(p, "REPLACE", "STREAM")), 0);
  ASSERT_EQ((UWriter(16) << 11 << 12).finish(), 0);
  ASSERT_EQ((UWriter(16) << 13).finish(), 0);
  ASSERT_EQ(REWIND(16), 0);
  int a = 0, b = 0;
  // One write of two items is read back by two reads of one item: without records, finish() skips
  // nothing and the position just moves by the bytes transferred.
  ASSERT_EQ((UReader(16) >> a).finish(), 0);
  ASSERT_EQ((UReader(16) >> b).finish(), 0);
  EXPECT_EQ(a, 11);
  EXPECT_EQ(b, 12);
  // After two reads the position is byte 8, so 99 replaces the 13 stored there.
  ASSERT_EQ((UWriter(16) << 99).finish(), 0);  // overwrites in place: no truncation
  // That write ended at byte 12, the end of the file, so not even the first item can be read.
  EXPECT_EQ((UReader(16) >> a >> b).finish(), IOSTAT_END);
  ASSERT_EQ(CLOSE(16), 0);
  EXPECT_EQ(words(p), (std::vector<std::int32_t>{11, 12, 99}));
}

TEST_F(Unformatted, ReadingAfterAWriteMeetsTheEndOfFile) {
  const fs::path p = dir / "rw.bin";
  ASSERT_EQ(OPEN(17, unformatted(p, "REPLACE")), 0);
  ASSERT_EQ((UWriter(17) << 1).finish(), 0);
  EXPECT_EQ(UReader(17).finish(), IOSTAT_END);
  // Reading again at the end gives the same status, not a different error.
  EXPECT_EQ(UReader(17).finish(), IOSTAT_END);
}

// A record of more than 2 GiB, in the real subrecord size, streamed in pieces of 1 MiB.
TEST_F(Unformatted, RecordOfMoreThanTwoGibibytes) {
  const long long piece = 1 << 20;
  const long long pieces = 2049;  // 2 GiB + 1 MiB
  const long long total = piece * pieces;
  // This is 2^31 - 9, so the data of a full subrecord plus its 8 bytes of markers still fits a
  // signed 32-bit integer.
  const long long max_sub = 2147483639LL;
  if (fs::space(dir).available < static_cast<std::uintmax_t>(total + (1LL << 30))) {
    GTEST_SKIP() << "less than 3 GiB free beside the build";
  }
  const fs::path p = dir / "huge.bin";
  // A failed assertion returns from the test early, and the destructor then still removes the big
  // file. The error_code form of remove keeps the destructor from throwing.
  struct RemoveAtEnd {
    fs::path p;
    ~RemoveAtEnd() {
      std::error_code ec;
      fs::remove(p, ec);
    }
  } remove_at_end{p};
  ASSERT_EQ(OPEN(19, unformatted(p, "REPLACE")), 0);
  std::vector<unsigned char> buf(static_cast<std::size_t>(piece));
  // Only one byte in each 4096 is set, which keeps the filling cheap; the rest stays zero. The
  // value depends on piece and place: piece 1 has 9 at offset 8192, piece 2 has 16 there, so
  // neighbouring pieces that are swapped or shifted do not compare equal.
  auto fill = [&](long long k) {
    for (std::size_t i = 0; i < buf.size(); i += 4096) buf[i] = static_cast<unsigned char>(k * 7 + static_cast<long long>(i / 4096));
  };
  {
    UWriter w(19);
    for (long long k = 0; k < pieces; ++k) {
      fill(k);
      // The calls all add to the same record, which ends only with finish(); the total length is
      // not announced beforehand.
      w.bytes(buf.data(), buf.size());
    }
    ASSERT_EQ(w.finish(), 0);
  }
  ASSERT_EQ((UWriter(19) << 42).finish(), 0);
  ASSERT_EQ(FLUSH(19), 0);
  // 16 bytes for the markers of two subrecords and 12 for the record holding 42.
  EXPECT_EQ(static_cast<long long>(fs::file_size(p)), total + 16 + 12);
  // Reads one marker through a stream of its own, independent of the unit, so the data must have
  // been flushed. Offsets go beyond 2 GiB and need the 64-bit type.
  auto marker_at = [&](long long off) {
    std::ifstream f(p, std::ios::binary);
    f.seekg(off);
    std::int32_t v = 0;
    f.read(reinterpret_cast<char*>(&v), 4);
    return static_cast<long long>(v);
  };
  // 2148532224 - 2147483639 = 1048585 bytes are left for the second subrecord.
  const long long rest = total - max_sub;
  EXPECT_EQ(marker_at(0), -max_sub);
  EXPECT_EQ(marker_at(4 + max_sub), max_sub);
  EXPECT_EQ(marker_at(8 + max_sub), rest);
  EXPECT_EQ(marker_at(12 + max_sub + rest), -rest);

  ASSERT_EQ(REWIND(19), 0);
  std::vector<unsigned char> back(buf.size());
  {
    UReader r(19);
    EXPECT_EQ(r.remaining(), total);
    for (long long k = 0; k < pieces; ++k) {
      r.bytes(back.data(), back.size());
      // Sets the same bytes as during writing, which turns buf back into the expected piece k
      // without keeping the whole record in memory.
      fill(k);
      ASSERT_EQ(back, buf) << "piece " << k;
    }
    ASSERT_EQ(r.finish(), 0);
  }
  int x = 0;
  ASSERT_EQ((UReader(19) >> x).finish(), 0);
  EXPECT_EQ(x, 42);
  ASSERT_EQ(CLOSE(19, "DELETE"), 0);
}

// ---------------------------------------------------------------------------------------------
// Files exchanged with gfortran: the test compiles small Fortran programs.
bool have_gfortran() { return std::system("command -v gfortran > /dev/null 2>&1") == 0; }

// Compiles prog.f90 in the current folder (with the given fixed flags) and runs it.
bool build_and_run(const char* compile) {
  // The program runs only if it compiled. All names are relative, so the caller must have changed
  // to the test's folder first.
  return std::system(compile) == 0 && std::system("./prog > prog.log 2>&1") == 0;
}

TEST_F(Unformatted, GfortranReadsWhatWeWrite) {
  if (!have_gfortran()) GTEST_SKIP() << "gfortran is not on PATH: the exchange with gfortran is not tested";
  const fs::path here = fs::current_path();
  // The Fortran sources and the shell commands use plain file names. The current folder belongs to
  // the whole process, so the old one is kept and set again at the end.
  fs::current_path(dir);
  detail::set_max_subrecord_length(12);  // forces subrecords, which gfortran must join
  ASSERT_EQ(OPEN(20, unformatted("ours.bin", "REPLACE")), 0);
  // Negative zero and a value near the largest float are compared by their bits later, where an
  // ordinary comparison would miss the sign of zero.
  const float x[3] = {1.5f, -0.0f, 3.4e38f};
  // 4 + 12 = 16 bytes, split by the limit into subrecords of 12 and 4, so the last element of x
  // lies in the second one.
  ASSERT_EQ((UWriter(20) << 3 << std::span<const float>(x)).finish(), 0);
  // An empty record, which the Fortran program passes with a read that has no items.
  ASSERT_EQ(UWriter(20).finish(), 0);
  ASSERT_EQ((UWriter(20) << 0.1).finish(), 0);
  ASSERT_EQ((UWriter(20) << iota(20, -5)).finish(), 0);
  ASSERT_EQ(CLOSE(20), 0);
  ASSERT_EQ(OPEN(21, unformatted("ours_d.bin", "REPLACE", "DIRECT", 12)), 0);
  // A single integer in a record of 12 bytes; the program reads three integers and must find 77
  // and two zeros.
  ASSERT_EQ((UWriter(21, IoOptions{.rec = 2}) << 77).finish(), 0);
  ASSERT_EQ(CLOSE(21), 0);
  // The program prints x through transfer as integers, so the result does not depend on how either
  // side writes decimal numbers.
  spit("prog.f90",
       "program r\n"
       "  integer :: n, k(20), kd(3)\n"
       "  real :: x(3)\n"
       "  double precision :: d\n"
       "  open(10, file='ours.bin', form='unformatted', status='old', action='read')\n"
       "  read(10) n, x\n"
       "  read(10)\n"
       "  read(10) d\n"
       "  read(10) k\n"
       "  close(10)\n"
       "  open(12, file='ours_d.bin', form='unformatted', access='direct', recl=12, status='old')\n"
       "  read(12, rec=2) kd\n"
       "  close(12)\n"
       "  open(11, file='read.txt', status='replace')\n"
       "  write(11, '(I0)') n\n"
       "  write(11, '(3(I0,1X))') transfer(x, n, 3)\n"
       "  write(11, '(L1)') d == 0.1d0\n"
       "  write(11, '(20(I0,1X))') k\n"
       "  write(11, '(3(I0,1X))') kd\n"
       "  close(11)\n"
       "end program\n");
  ASSERT_TRUE(build_and_run("gfortran -o prog prog.f90 > build.log 2>&1")) << slurp("build.log") << slurp("prog.log");
  // A trailing 1X of a format writes nothing.
  auto joined = [](const auto& values) {
    std::string s;
    for (auto v : values) {
      if (!s.empty()) s += ' ';
      s += std::to_string(v);
    }
    return s + "\n";
  };
  // Takes the same bits as the Fortran transfer: 1.5 becomes 1069547520 and -0.0 becomes
  // -2147483648.
  std::vector<std::int32_t> xbits;
  for (float v : x) xbits.push_back(std::bit_cast<std::int32_t>(v));
  const std::string expect = "3\n" + joined(xbits) + "T\n" + joined(iota(20, -5)) + "77 0 0\n";
  EXPECT_EQ(slurp("read.txt"), expect);
  fs::current_path(here);
}

TEST_F(Unformatted, WeReadWhatGfortranWrites) {
  if (!have_gfortran()) GTEST_SKIP() << "gfortran is not on PATH: the exchange with gfortran is not tested";
  const fs::path here = fs::current_path();
  fs::current_path(dir);
  spit("prog.f90",
       "program w\n"
       "  integer :: k(7) = [1, -2, 3, -4, 5, -6, 7]\n"
       "  open(10, file='theirs.bin', form='unformatted', status='replace')\n"
       "  write(10) k\n"
       "  write(10) 1.5, 42\n"
       "  write(10)\n"
       "  close(10)\n"
       "  open(11, file='theirs_d.bin', form='unformatted', access='direct', recl=12, status='replace')\n"
       "  write(11, rec=3) 9, 8\n"
       "  write(11, rec=1) 1.25\n"
       "  close(11)\n"
       "  open(12, file='theirs_s.bin', form='unformatted', access='stream', status='replace')\n"
       "  write(12) 11, 12\n"
       "  write(12) 13\n"
       "  close(12)\n"
       "end program\n");
  // Subrecords of 8 bytes: the 28-byte record comes in four.
  ASSERT_TRUE(build_and_run("gfortran -fmax-subrecord-length=8 -o prog prog.f90 > build.log 2>&1"))
      << slurp("build.log") << slurp("prog.log");

  ASSERT_EQ(OPEN(20, unformatted("theirs.bin", "OLD")), 0);
  std::vector<std::int32_t> k(7);
  {
    UReader r(20);
    // The first marker covers only 8 of these 28 bytes.
    EXPECT_EQ(r.remaining(), 28);
    r >> k;
    ASSERT_EQ(r.finish(), 0);
  }
  EXPECT_EQ(k, (std::vector<std::int32_t>{1, -2, 3, -4, 5, -6, 7}));
  float x = 0;
  int n = 0;
  ASSERT_EQ((UReader(20) >> x >> n).finish(), 0);
  EXPECT_EQ(x, 1.5f);
  EXPECT_EQ(n, 42);
  {
    UReader r(20);
    EXPECT_EQ(r.remaining(), 0);
    ASSERT_EQ(r.finish(), 0);
  }
  EXPECT_EQ(UReader(20).finish(), IOSTAT_END);
  // The four steps back go over the end of file, the empty record, the record with 1.5 and 42, and
  // the four subrecords of k.
  ASSERT_EQ(BACKSPACE(20), 0);
  ASSERT_EQ(BACKSPACE(20), 0);
  ASSERT_EQ(BACKSPACE(20), 0);
  ASSERT_EQ(BACKSPACE(20), 0);
  ASSERT_EQ((UReader(20) >> k).finish(), 0);
  EXPECT_EQ(k[6], 7);

  ASSERT_EQ(OPEN(21, unformatted("theirs_d.bin", "OLD", "DIRECT", 12)), 0);
  int a = 0, b = 0;
  // The last record of the file is shorter than RECL in its data; 9 and 8 are combined to 98,
  // which also checks their order.
  ASSERT_EQ((UReader(21, IoOptions{.rec = 3}) >> a >> b).finish(), 0);
  EXPECT_EQ(a * 10 + b, 98);
  ASSERT_EQ((UReader(21, IoOptions{.rec = 1}) >> x).finish(), 0);
  EXPECT_EQ(x, 1.25f);
  // The program wrote records 3 and 1 only. Record 2 lies inside the file, so it can be read, and
  // the gap holds zeros.
  ASSERT_EQ((UReader(21, IoOptions{.rec = 2}) >> a).finish(), 0);
  EXPECT_EQ(a, 0);

  ASSERT_EQ(OPEN(22, unformatted("theirs_s.bin", "OLD", "STREAM")), 0);
  int s[3] = {};
  // Two Fortran writes are read by one transfer, as a stream keeps no trace of where a write
  // ended.
  ASSERT_EQ((UReader(22) >> std::span<int>(s)).finish(), 0);
  EXPECT_EQ(s[0] + s[1] + s[2], 36);
  EXPECT_EQ((UReader(22) >> a).finish(), IOSTAT_END);
  fs::current_path(here);
}

}  // namespace
