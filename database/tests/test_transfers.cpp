// Word transfers: direct files by sector, sequential units by record, runtime direct units by
// record number; result codes, extents, counters and the error reports.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "database/dhs.hpp"
#include "database/file_layer.hpp"
#include "platform/fio.hpp"
#include "services/auxlib.hpp"
#include "test_support.hpp"

namespace kelvo::database {
namespace {

using testing::file_words;
using testing::fresh_dir;
using testing::logged;
using testing::PrintCapture;
using Lines = std::vector<std::string>;
using Words = std::vector<std::int32_t>;

// Joins expected line lists in the order given. A report mixes single printed lines with the lines
// logged() yields for one text, and both must be compared as one sequence.
Lines concat(std::initializer_list<Lines> parts) {
  Lines all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
// Word k holds from + k, so with the default start a value read back tells its own address: the
// word at address 992 is 993.
Words iota_words(std::size_t n, int from = 1) {
  Words w(n);
  std::iota(w.begin(), w.end(), from);
  return w;
}

// The catalogue entries and dhs are global and the fixture has no TearDown, so a test has to close
// whatever it opens. The directory is named after the running test, which keeps the files of
// different tests apart.
class Transfers : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    out = std::make_unique<PrintCapture>(dir / "iw.txt");
    // A fatal failure in SetUp keeps the test body from running, so no test compares lines against
    // a capture that did not open.
    ASSERT_TRUE(out->ok());
    dhs.IPSWMD = -1;
    dhs.IPSWSA = -1;
  }
  // Catalogues a direct file at entry 20.
  void open_direct(const std::string& name, int nws, int istat = ST_NEW) {
    int mxword = 0;
    // A fatal failure here leaves just this helper; the calling test carries on with its next
    // statement.
    ASSERT_EQ(ICAT00(20, nws, mxword, 9, name, istat, ORG_DIRECT), 0);
  }
  std::string path(const std::string& name) const { return (dir / name).string(); }
  std::filesystem::path dir;
  std::unique_ptr<PrintCapture> out;
};

TEST_F(Transfers, SectorAlignedWritesAndTheirMisuse) {
  open_direct(path("d.dat"), 256);
  Words w = iota_words(256);
  // Address 256 is the start of the second sector of 256 words. The write reaches 256 + 256 = 512,
  // which becomes the extent although the first sector was not written.
  EXPECT_EQ(IOUT00(20, 256, w, 256, 20), 256);
  EXPECT_EQ(entry(20).MXPHYS, 512);
  EXPECT_TRUE(out->lines().empty());

  struct Case {
    int indu, nwords, address, result;
    Lines lines;
  };
  const std::string misaligned = "     Transfer address not at start of sector :        100";
  const std::string zero = "     Warning: Called with zero words";
  const std::string no_entry = "     INDU equal 0          0";
  // The banner follows the direction, not the function called: IOUT00 with -20 is a read and
  // reports as IINP00. Entry 0 is not positive, so it takes the read banner as well. Zero words is
  // a warning with result 0, yet it prints the same kind of report.
  const Case cases[] = {
      {20, 256, 100, -1,
       concat({{" ** ERROR ** : Error detected in IOUT00 "}, logged(misaligned), {" *** " + misaligned.substr(5)}})},
      {-20, 256, 100, -1,
       concat({{" ** ERROR ** : Error detected in IOUT00( module IINP00) "}, logged(misaligned),
               {" *** " + misaligned.substr(5)}})},
      {20, 0, 0, 0, concat({{" ** ERROR ** : Error detected in IOUT00 "}, logged(zero), {" *** " + zero.substr(5)}})},
      {0, 8, 0, -1, concat({{" ** ERROR ** : Error detected in IOUT00( module IINP00) "}, logged(no_entry),
                            {" *** " + no_entry.substr(5)}})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IOUT00(c.indu, c.nwords, w, c.address, 20), c.result) << c.indu << " " << c.address;
    // lines() hands over what was printed since the last call, so each case sees its own report
    // alone.
    EXPECT_EQ(out->lines(), c.lines) << c.indu << " " << c.address;
  }
  EXPECT_EQ(entry(20).MXPHYS, 512) << "failed calls leave the entry as it was";
  // An entry that holds no direct file is refused instead of used.
  EXPECT_EQ(IOUT00(39, 8, w, 0, 39), -1);
  EXPECT_EQ(ICLS00(20), 0);
}

TEST_F(Transfers, PartialSectorWriteIsRoundedUpWithoutLeavingTheBuffer) {
  const std::string name = path("r.dat");
  open_direct(name, 256);
  // The caller's buffer holds exactly 300 words; the last sector is completed with zeros.
  Words w = iota_words(300);
  // The result counts the words written, not the words asked for: 300 rounds up to two sectors of
  // 256, which is 512. The buffer ends inside the second sector, so 44 words are copied from it
  // and 212 zeros follow.
  EXPECT_EQ(IOUT00(20, 300, w, 0, 20), 512);
  EXPECT_EQ(entry(20).MXPHYS, 512);
  const Words f = file_words(name);
  ASSERT_EQ(f.size(), 512u);
  EXPECT_EQ(Words(f.begin(), f.begin() + 300), w);
  EXPECT_EQ(Words(f.begin() + 300, f.end()), Words(212, 0));
  // A buffer that holds the whole last sector is written as it is.
  Words big = iota_words(512, 1000);
  // Ten words round up to one sector of 256, and the buffer holds them all, so words 10 to 255
  // come from the caller too. The last one written is 1000 + 255 = 1255.
  EXPECT_EQ(IOUT00(20, 10, big, 512, 20), 256);
  EXPECT_EQ(file_words(name).back(), 1255);
  EXPECT_EQ(entry(20).MXPHYS, 768);
  // A count the buffer does not hold is refused.
  Words small(8, 1);
  // Nine words exceed the buffer of eight, so the zero-filling path is not taken and the transfer
  // itself refuses the count. The file size checked below shows that nothing was written.
  EXPECT_EQ(IOUT00(20, 9, small, 0, 20), -1);
  EXPECT_EQ(IINP00(20, 9, small, 0, 20), -1);
  EXPECT_EQ(file_words(name).size(), 768u);
  EXPECT_EQ(ICLS00(20), 0);
}

TEST_F(Transfers, ReadsAreClippedToTheEndOfData) {
  const std::string name = path("c.dat");
  open_direct(name, 8);
  Words w = iota_words(1000);
  // 1000 is 125 sectors of 8 words, so nothing is rounded and the extent ends exactly at 1000.
  ASSERT_EQ(IOUT00(20, 1000, w, 0, 20), 1000);
  ASSERT_EQ(entry(20).MXPHYS, 1000);
  // Empties the capture, so the loop below starts with no lines left over.
  out->lines();
  struct Case {
    int address, count, result;
    Words first;  // first words read
  };
  // With an extent of 1000, the read at 992 is cut from 16 words to 8. At 1000 nothing is left,
  // which is end of data (-3). At 1008 the clipped count becomes 1000 - 1008 = -8, which the
  // transfer rejects as an invalid argument (-1).
  const Case cases[] = {{992, 16, 8, {993, 994}}, {0, 8, 8, {1, 2}}, {1000, 8, -3, {}}, {1008, 8, -1, {}}};
  for (const auto& c : cases) {
    // The value -5 does not occur in the file, so a word that was not read can be told from one
    // that was.
    Words back(16, -5);
    EXPECT_EQ(IINP00(20, c.count, back, c.address, 20), c.result) << c.address;
    for (std::size_t k = 0; k < c.first.size(); ++k) EXPECT_EQ(back[k], c.first[k]) << c.address;
    if (c.result == 8) {
      EXPECT_EQ(back[8], -5) << "nothing beyond the clipped count";
    }
    const Lines lines = out->lines();
    if (c.result == -3) {
      EXPECT_TRUE(lines.empty()) << "end of data is silent";
    }
    if (c.result == -1) {
      // Seven lines make a full failure report: the banner, two for the logged detail, the starred
      // detail, two for the logged system text and the system text itself.
      ASSERT_EQ(lines.size(), 7u);
      EXPECT_EQ(lines[0], " *** ERROR ***  Error detected in IOUT00( module IINP00) ");
      // The file handle takes five columns in the read report and ten in the write report, so the
      // expected text pads it to five here.
      const std::string detail = "     Error status from direct access CIO read:   -1 File" +
                                 std::string(5 - std::to_string(entry(20).IUIDNT).size(), ' ') +
                                 std::to_string(entry(20).IUIDNT) + " Pointer           1008 Length        -8 Errno:" +
                                 "        22";
      EXPECT_EQ(Lines(lines.begin(), lines.begin() + 4), concat({{lines[0]}, logged(detail), {" *** " + detail.substr(5)}}));
      EXPECT_EQ(Lines(lines.begin() + 4, lines.end()),
                concat({logged("     " + std::string(std::strerror(EINVAL))), {"     " + std::string(std::strerror(EINVAL))}}));
    }
  }
  // Without an enforced end (a negative extent) a read past the file's end finds no words.
  entry(20).MXPHYS = -1000;
  Words back(8);
  // The same address gave -1 under the enforced extent. Now the count is not clipped, the read
  // finds nothing at that place in the file, and zero words are reported as -3.
  EXPECT_EQ(IINP00(20, 8, back, 1008, 20), -3);
  // This read reaches word 24, less than 1000, so the magnitude of the negative extent stays as it
  // is.
  EXPECT_EQ(IINP00(20, 8, back, 16, 20), 8);
  EXPECT_EQ(entry(20).MXPHYS, -1000) << "the highest word reached is kept";
  EXPECT_EQ(back[0], 17);
  EXPECT_EQ(ICLS00(20), 0);
}

TEST_F(Transfers, SignOfTheEntryChoosesTheDirection) {
  const std::string name = path("s.dat");
  open_direct(name, 4);
  Words w = {1, 2, 3, 4}, back(4);
  EXPECT_EQ(IINP00(-20, 4, w, 4, 20), 4);   // IINP00 writes for a negative entry
  EXPECT_EQ(IOUT00(-20, 4, back, 4, 20), 4);  // IOUT00 reads for a negative entry
  EXPECT_EQ(back, w);
  // Only the second sector was written, at address 4; the gap before it reads as zeros.
  EXPECT_EQ(file_words(name), (Words{0, 0, 0, 0, 1, 2, 3, 4}));
  // A write refused on a read-only file reports as a write.
  EXPECT_EQ(ICLS00(20), 0);
  open_direct(name, 4, ST_READ);
  out->lines();
  // The write fails with a negative word count, which gives -1; a write that moved zero words
  // would give -100.
  EXPECT_EQ(IINP00(-20, 4, w, 0, 20), -1);
  const Lines lines = out->lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], " *** ERROR ***  Error detected in IOUT00 ");
  // The logged copy of a line has one blank in front, so the text starts with six blanks here
  // instead of five.
  EXPECT_EQ(lines[2].substr(0, 48), "      Error status from direct access CIO write:");
  EXPECT_EQ(ICLS00(20), 0);
}

TEST_F(Transfers, FullDiskGivesMinusSevenAndSetsTheErrorWord) {
  // On Linux every write to /dev/full fails with ENOSPC, which is 28, so a full disk can be tested
  // without filling one.
  open_direct("/dev/full", 16, ST_OLD);
  Words w(16, 4);
  EXPECT_EQ(dhs.IERR, 0);
  EXPECT_EQ(IOUT00(20, 16, w, 0, 20), -7);
  EXPECT_EQ(dhs.IERR, -7);
  const Lines lines = out->lines();
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], " *** ERROR ***  Error detected in IOUT00 ");
  EXPECT_EQ(lines[3].substr(0, 47), " *** Error status from direct access CIO write:");
  // The last 17 characters are the 7 of the errno label and a number field of 10 columns.
  EXPECT_EQ(lines[3].substr(lines[3].size() - 17), " Errno:        28");
  EXPECT_EQ(lines[6], "     " + std::string(std::strerror(ENOSPC)));
  EXPECT_EQ(entry(20).MXPHYS, -1) << "an empty file opened OLD; the failed write leaves it";
  EXPECT_EQ(ICLS00(20), 0);
}

TEST_F(Transfers, SequentialRecordsPositionAndExtent) {
  const std::string name = path("q.dat");
  int mxword = 0, istat = ST_NEW;
  ASSERT_EQ(ICAT00(20, 64, mxword, 41, name, istat, ORG_SEQUENTIAL), 0);
  ASSERT_EQ(IERC00(20), 0);
  Words a = iota_words(64), b = iota_words(64, 100), back(64);
  EXPECT_EQ(ITPO00(20, a), 64);
  // IPOS is the number, from 1, of the first word of the next record: one record of 64 words moves
  // it from 1 to 65.
  EXPECT_EQ(entry(20).IPOS, 65);
  EXPECT_EQ(entry(20).MXPHYS, 64);
  EXPECT_EQ(ITPB00(20), 0);
  EXPECT_EQ(entry(20).IPOS, 1);
  // After the backspace this write replaces the first record, so the file still holds one record
  // and the extent is again 64.
  EXPECT_EQ(ITPO00(20, a), 64);
  EXPECT_EQ(ITPI00(-20, b), 64);  // a write through the reading call
  EXPECT_EQ(entry(20).MXPHYS, 128);
  // Three writes of 64 words give 192. The backspace takes nothing off the counter, although the
  // file holds just 128 words.
  EXPECT_EQ(IERG00(20, 20), 192);
  EXPECT_EQ(ITPR00(20), 0);
  EXPECT_EQ(entry(20).IPOS, 1);
  EXPECT_EQ(ITPI00(20, back), 64);
  EXPECT_EQ(back, a);
  EXPECT_EQ(ITPO00(-20, back), 64);  // a read through the writing call
  EXPECT_EQ(back, b);
  EXPECT_EQ(entry(20).IPOS, 129);
  out->lines();
  // End of file is a negative status and is returned as it is, while positive statuses come back
  // negated.
  EXPECT_EQ(ITPI00(20, back), -1);
  const Lines lines = out->lines();
  ASSERT_EQ(lines.size(), 7u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0], " *** ERROR ***  Error detected in ITPI00");
  const std::string detail = "     Error reading on unit:        41. Status is:        -1";
  EXPECT_EQ(Lines(lines.begin() + 1, lines.begin() + 4), concat({logged(detail), {" *** " + detail.substr(5)}}));
  // The text field is 126 characters, the line width of 131 less the five leading blanks.
  std::string reason(126, ' ');
  services::IO_ERROR_TEXT(-1, reason);
  while (!reason.empty() && reason.back() == ' ') reason.pop_back();
  EXPECT_EQ(lines[6], "     " + reason) << "the I/O error text from column 6, without trailing blanks";
  EXPECT_EQ(lines[5], " " + lines[6]);
  // A failed read leaves the position after the last good record.
  EXPECT_EQ(entry(20).IPOS, 129);
  // A buffer shorter than a record is refused.
  Words small(10);
  EXPECT_LT(ITPO00(20, small), 0);
  EXPECT_EQ(ICLS00(20), 0);
  // Each unformatted record is 64 words of 4 bytes between two length markers of 4 bytes, so 264
  // bytes, and two of them make 528.
  EXPECT_EQ(std::filesystem::file_size(name), 2u * (64 * 4 + 8));

  // Read back by an independent unformatted reader of the runtime.
  fio::OpenSpec spec;
  spec.file = name;
  spec.status = "OLD";
  spec.form = "UNFORMATTED";
  ASSERT_EQ(fio::OPEN(42, spec), 0);
  Words rec(64);
  fio::UReader r(42);
  r >> std::span<std::int32_t>(rec);
  EXPECT_EQ(r.finish(), 0);
  EXPECT_EQ(rec, a);
  EXPECT_EQ(fio::CLOSE(42), 0);
}

TEST_F(Transfers, FailedBackspaceReport) {
  int mxword = 0, istat = ST_NEW;
  ASSERT_EQ(ICAT00(20, 4, mxword, 44, path("b.dat"), istat, ORG_SEQUENTIAL), 0);
  // The unit is taken over for direct access behind the catalogue's back: it cannot backspace.
  ASSERT_EQ(fio::CLOSE(44), 0);
  fio::OpenSpec spec;
  spec.file = path("other.dat");
  spec.status = "NEW";
  spec.access = "DIRECT";
  spec.recl = 16;
  ASSERT_EQ(fio::OPEN(44, spec), 0);
  // A position other than 1 lets the test tell an untouched IPOS from a reset one; a backspace
  // that worked would have set it to 9 - 4 = 5.
  entry(20).IPOS = 9;
  // The status is taken from the runtime itself, so the test does not depend on its number.
  const int ios = fio::BACKSPACE(44);
  ASSERT_GT(ios, 0);
  EXPECT_EQ(ITPB00(20), -ios);
  EXPECT_EQ(entry(20).IPOS, 9);
  std::string reason(126, ' ');
  services::IO_ERROR_TEXT(ios, reason);
  // The backspace report keeps the trailing blanks up to 131 characters, unlike the transfer
  // reports, which trim them.
  const std::string text = (std::string(5, ' ') + reason).substr(0, 131);
  const std::string detail = "     Error backspaceing unit:        44. Status is:" + std::string(10 - std::to_string(ios).size(), ' ') +
                             std::to_string(ios);
  EXPECT_EQ(out->lines(), concat({{"  ** ERROR **  Error detected in ITPB00"}, logged(detail), {detail}, logged(text), {text}}));
  EXPECT_EQ(fio::CLOSE(44), 0);
}

TEST_F(Transfers, RuntimeDirectUnitsByRecordNumber) {
  fio::OpenSpec spec;
  spec.file = path("r.dat");
  spec.status = "NEW";
  spec.access = "DIRECT";
  spec.form = "UNFORMATTED";
  // The record length is in bytes: 16 bytes hold the four words moved below.
  spec.recl = 16;
  ASSERT_EQ(fio::OPEN(43, spec), 0);
  Words w = {1, 2, 3, 4}, back(4, 0);
  EXPECT_EQ(IDIR00(1, 43, 2, w, 4), 0);
  EXPECT_EQ(IDIR00(2, 43, 2, back, 4), 0);
  EXPECT_EQ(back, w);
  // Record 7 was not written, and the runtime's status for a missing record is turned into -3.
  EXPECT_EQ(IDIR00(2, 43, 7, back, 4), -3);
  EXPECT_EQ(IDIR00(3, 43, 1, back, 4), -999);
  EXPECT_EQ(IDIR00(0, 43, 1, back, 4), -999);
  // The refusal is a positive status here, whereas ITPO00 and ITPI00 return the same error
  // negated.
  EXPECT_GT(IDIR00(1, 43, 1, w, 5), 0) << "more words than the buffer holds";
  EXPECT_TRUE(out->lines().empty());
  EXPECT_EQ(fio::CLOSE(43), 0);
}

}  // namespace
}  // namespace kelvo::database
