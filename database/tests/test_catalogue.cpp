// Cataloguing of database files: checks, names, open statuses, byte-order detection, the
// backup rename, the transfer counter and the message lines.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "database/dhs.hpp"
#include "database/file_layer.hpp"
#include "services/auxlib.hpp"
#include "test_support.hpp"

namespace kelvo::database {
namespace {

using testing::file_bytes;
using testing::file_lines;
using testing::fresh_dir;
using testing::logged;
using testing::PrintCapture;
using testing::ShortTempDir;
using testing::write_bytes;
using Lines = std::vector<std::string>;

// Joins the pieces in order. A message in the tests below shows up as the two lines of logged()
// followed by the plain line, so expected output is put together from such groups of three.
Lines concat(std::initializer_list<Lines> parts) {
  Lines all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

class Catalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    out = std::make_unique<PrintCapture>(dir / "iw.txt");
    ASSERT_TRUE(out->ok());
  }
  std::string path(const std::string& name) const { return (dir / name).string(); }
  // Declared first and so destroyed last, after the capture and the path.
  fio::test_support::KeepWorkingFolder keep_folder;  // a case that changes into dir moves no other
  std::filesystem::path dir;
  std::unique_ptr<PrintCapture> out;
};

TEST_F(Catalogue, ChecksRefuseBeforeAnythingIsOpened) {
  // Each row breaks one argument and keeps the others valid, so the code names the argument: -1
  // INDU, -2 NWS, -3 ISTAT, -4 IORG, -5 the unit. ISTAT 4 is also what a successful ST_NEW direct
  // open hands back, so a caller that reuses the variable without setting it again is refused.
  // This is why the cases here assign istat before the next ICAT00.
  struct Case {
    int indu, nws, istat, iorg, unit, code;
    std::string detail;
  };
  const Case cases[] = {
      {0, 8, 1, 2, 7, -1, "     INDU less equal 0          0"},
      {-20, 8, 1, 2, 7, -1, "     INDU less equal 0        -20"},
      {20, 0, 1, 2, 7, -2, "     NWS less equal 0          0"},
      {20, 8, 4, 2, 7, -3, "     Illegal ISTAT :         4"},
      {20, 8, 7, 2, 7, -3, "     Illegal ISTAT :         7"},
      {20, 8, 0, 2, 7, -3, "     Illegal ISTAT :         0"},
      {20, 8, 1, 0, 7, -4, "     Illegal IORG :          0"},
      {20, 8, 1, 3, 7, -4, "     Illegal IORG :          3"},
      {20, 8, 1, 2, -1, -5, "     Negative unit number :        -1"},
  };
  for (const auto& c : cases) {
    // Both are passed by reference. 123 is a marker that shows a refused call leaves the maximum
    // word count alone, and istat is a copy so that the table row stays as the reference.
    int mxword = 123, istat = c.istat;
    EXPECT_EQ(ICAT00(c.indu, c.nws, mxword, c.unit, path("x.dat"), istat, c.iorg), c.code) << c.detail;
    EXPECT_EQ(istat, c.istat);
    EXPECT_EQ(mxword, 123);
    EXPECT_EQ(out->lines(), concat({{"  ** ERROR **, ICAT00 has detected an error "}, logged(c.detail), {c.detail}}));
  }
  EXPECT_FALSE(std::filesystem::exists(path("x.dat")));
  // An entry takes 19 words, so 1 to 40 covers the entries at 1 and 20 and runs into the one at
  // 39.
  for (int k = 1; k <= 40; ++k) EXPECT_EQ(dhs.iwork(k), 0) << "entry words are untouched";
}

TEST_F(Catalogue, EntryBeyondTheWorkAreaIsRefused) {
  reset_dhs(2);  // room for entries at 1 and 20
  dhs.IW = 61;
  int mxword = 0, istat = ST_NEW;
  EXPECT_EQ(ICAT00(20, 8, mxword, 7, path("a.dat"), istat, ORG_DIRECT), 0);
  istat = ST_NEW;
  // The entry at 39 would need words 39 to 57, while two entries end at word 38. The refusal
  // shares code -1 with a non-positive INDU and comes before the file is created.
  EXPECT_EQ(ICAT00(39, 8, mxword, 7, path("b.dat"), istat, ORG_DIRECT), -1);
  EXPECT_FALSE(std::filesystem::exists(path("b.dat")));
  EXPECT_EQ(ICLS00(20), 0);
}

// A fresh start of the library closes the direct files the catalogue still holds open (no entry
// can reach them after it; the cases of one test program would run out of descriptors), and
// only those: the number of a handle ICLS00 closed may belong to another file by then.
TEST_F(Catalogue, AFreshStartClosesTheDirectFilesLeftOpen) {
  // F_GETFD only queries the descriptor and fails when the number is not open, so the probe
  // changes nothing.
  const auto is_open = [](int fd) { return ::fcntl(fd, F_GETFD) != -1; };
  int mxword = 0, istat = ST_NEW;
  ASSERT_EQ(ICAT00(20, 8, mxword, 7, path("open.dat"), istat, ORG_DIRECT), 0);
  istat = ST_NEW;
  ASSERT_EQ(ICAT00(39, 8, mxword, 8, path("closed.dat"), istat, ORG_DIRECT), 0);
  // The numbers are taken while both entries are live; after ICLS00 and reset_dhs the entries are
  // no longer a source for them.
  const int left_open = entry(20).IUIDNT, closed = entry(39).IUIDNT;
  ASSERT_TRUE(is_open(left_open));
  EXPECT_EQ(ICLS00(39), 0);
  // POSIX open returns the lowest free number, which is the one ICLS00 just released. Opening
  // anything else between these two lines would take that number, and the last check would then
  // prove nothing.
  const int other = ::open(path("other.dat").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_EQ(other, closed) << "the system hands out the lowest free number again";
  reset_dhs();
  EXPECT_FALSE(is_open(left_open));
  EXPECT_TRUE(is_open(other)) << "a handle closed before is not closed again";
  ::close(other);
}

TEST_F(Catalogue, BlankNamesAreGeneratedFromTheUnit) {
  // The generated name has no folder part, so the file lands in the working folder; without this
  // change it would be created outside the case's own folder.
  std::filesystem::current_path(dir);
  int mxword = 0, istat = ST_NEW;
  // Eight blanks count as no name. Unit 12 is written with four digits, which gives DHS0012.
  ASSERT_EQ(ICAT00(20, 256, mxword, 12, "        ", istat, ORG_DIRECT), 0);
  EXPECT_TRUE(std::filesystem::exists(dir / "DHS0012"));
  EXPECT_EQ(istat, 4);
  EXPECT_EQ(mxword, MXWORD_DIRECT);
  const Entry e = entry(20);
  // A new file has an extent of 0 words; NWTRAN -1 further down means that transfers are not being
  // counted.
  EXPECT_EQ(e.MXPHYS, 0);
  EXPECT_EQ(e.IPOS, 1);
  EXPECT_EQ(e.IUINP, 12);
  EXPECT_EQ(e.NWS, 256);
  EXPECT_EQ(e.IORG, ORG_DIRECT);
  EXPECT_EQ(e.NWTRAN, -1);
  EXPECT_GE(e.IUIDNT, 0);
  const Lines traces = out->lines();
  ASSERT_EQ(traces.size(), 3u);
  EXPECT_EQ(traces[0], " Direct file opened: DHS0012");
  // The first 57 characters are the 36 of the label, a blank and two fields of 10. The next 6 hold
  // the descriptor, which can differ between runs and is therefore left out. The last 31 are the
  // extent in 20, three blanks and the status in 8.
  EXPECT_EQ(traces[1].substr(0, 57), " (IUINP,NWS,IUIDNT,MXPHYS,STATUS) :          12       256");
  EXPECT_EQ(traces[1].size(), 36u + 1 + 10 + 10 + 6 + 20 + 3 + 8);
  EXPECT_EQ(traces[1].substr(traces[1].size() - 31), "                   0   NEW     ");
  EXPECT_EQ(traces[2], " File is native");
  EXPECT_EQ(ICLS00(20), 0);

  dhs.IPSWMD = -1;  // no traces
  istat = ST_SCRATCH;
  // Must exist before the scratch open, because the generated scratch name is placed in the
  // temporary folder in force at that moment.
  const ShortTempDir tmp("blank");
  ASSERT_EQ(ICAT00(39, 8, mxword, 12, "", istat, ORG_DIRECT), 0);
  EXPECT_EQ(istat, 5);
  EXPECT_TRUE(out->lines().empty());
  EXPECT_EQ(ICLS00(39), 0);
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path())) << "no scratch file is left";
}

TEST_F(Catalogue, ScratchNamesLieInTheTemporaryPrefix) {
  const ShortTempDir tmp("prefix");
  int mxword = 0, istat = ST_SCRATCH;
  ASSERT_EQ(ICAT00(20, 8, mxword, 12, "", istat, ORG_DIRECT), 0);
  const Lines traces = out->lines();
  ASSERT_FALSE(traces.empty());
  // ICAT00 makes up the name itself and does not return it, so the trace line is the place to
  // learn it. Traces must therefore stay switched on in this case.
  const std::string shown = traces[0].substr(std::string(" Direct file opened: ").size());
  EXPECT_EQ(shown.substr(0, tmp.path().string().size() + 1), tmp.path().string() + "/");
  EXPECT_EQ(shown.substr(shown.size() - 7), "SCR0012");
  EXPECT_NE(shown.find(std::to_string(::getpid())), std::string::npos) << "the whole process id names the run";
  std::vector<std::int32_t> w(8, 5);
  // A transfer returns the number of words moved, so 8 means the whole block was written.
  EXPECT_EQ(IOUT00(20, 8, w, 0, 20), 8);
  EXPECT_EQ(ICLS00(20), 0);
  EXPECT_FALSE(std::filesystem::exists(shown));

  // A name that holds a '/' is used as it is; an existing file blocks a scratch open.
  const std::string given = path("mine.scr");
  write_bytes(given, "x", 1);
  istat = ST_SCRATCH;
  EXPECT_EQ(ICAT00(20, 8, mxword, 12, given, istat, ORG_DIRECT), -1);
  const std::string failed = "     Direct access CIO OPEN failed, IOSTAT =         -1";
  // The reason is built from strerror at run time because its wording depends on the C library and
  // the locale.
  const std::string reason = "     " + std::string(std::strerror(EEXIST));
  EXPECT_EQ(out->lines(), concat({{" *** ERROR ***, ICAT00 has detected CIO I/O  error:"}, logged(failed), {failed},
                                  logged(reason), {reason}}));
  // Once the blocking file is gone the same call succeeds, which shows that the file and not the
  // name caused the refusal. Closing deletes a scratch file with a given name too.
  std::filesystem::remove(given);
  istat = ST_SCRATCH;
  ASSERT_EQ(ICAT00(20, 8, mxword, 12, given, istat, ORG_DIRECT), 0);
  EXPECT_EQ(out->lines()[0], " Direct file opened: " + given);
  EXPECT_EQ(ICLS00(20), 0);
  EXPECT_FALSE(std::filesystem::exists(given));
}

TEST_F(Catalogue, StatusAndExtentOfExistingFiles) {
  const std::string empty = path("empty.dat"), full = path("full.dat");
  write_bytes(empty, "", 0);
  // 4100 bytes are 1025 words of 4 bytes. That is no multiple of the 8 words in NWS, so the
  // expected extent of 1025 shows that MXPHYS counts words and not records.
  const std::vector<char> bytes(4100, 'a');
  write_bytes(full, bytes.data(), bytes.size());
  struct Case {
    const std::string* name;
    int istat_in, istat_out, mxphys;
  };
  // An empty file opened OLD or READ gives status 0 and extent -1, while UNKNOWN treats it like a
  // new file: status 4, extent 0. A file with data gives 3 and its extent whichever of the three
  // statuses was asked for.
  const Case cases[] = {{&empty, ST_OLD, 0, -1},   {&empty, ST_READ, 0, -1}, {&empty, ST_UNKNOWN, 4, 0},
                        {&full, ST_OLD, 3, 1025},  {&full, ST_READ, 3, 1025}, {&full, ST_UNKNOWN, 3, 1025}};
  for (const auto& c : cases) {
    int mxword = 0, istat = c.istat_in;
    ASSERT_EQ(ICAT00(20, 8, mxword, 9, *c.name, istat, ORG_DIRECT), 0);
    EXPECT_EQ(istat, c.istat_out) << *c.name << " " << c.istat_in;
    EXPECT_EQ(entry(20).MXPHYS, c.mxphys) << *c.name << " " << c.istat_in;
    // Entry 20 is used again in the next round, so it is closed each time.
    EXPECT_EQ(ICLS00(20), 0);
  }
  EXPECT_EQ(std::filesystem::file_size(full), 4100u);
}

// A database file written on a machine of the other byte order: first word 1 there, which
// reads 16777216 here, and the tag "DAKR" as characters in the second word.
void write_foreign_database(const std::string& name, std::uint32_t first) {
  // Starts as zeros, so the bytes not set below read 0 in either order. The tag is copied as
  // characters and looks the same on both kinds of machine; only the numbers are reversed. On a
  // little-endian host 16777216 is stored as 00 00 00 01, which is 1 after the swap.
  unsigned char raw[16] = {};
  std::memcpy(raw, &first, 4);
  std::memcpy(raw + 4, "DAKR", 4);
  raw[11] = 7;  // word 3 is 7 in the other order
  write_bytes(name, raw, sizeof raw);
}

TEST_F(Catalogue, DatabaseFileInTheOtherByteOrderIsReadOnly) {
  const std::string name = path("model.ktn");
  write_foreign_database(name, 16777216u);
  const std::vector<char> before = file_bytes(name);
  int mxword = 0, istat = ST_OLD;
  // NWS 4 makes the 16-byte file exactly one block, so a single read returns all of it.
  ASSERT_EQ(ICAT00(20, 4, mxword, 9, name, istat, ORG_DIRECT), 0);
  // 6 reports that a file asked for as OLD was opened for reading only because its bytes are
  // swapped. Opened READ, the same file gives the ordinary 3, since nothing was taken away from
  // the caller.
  EXPECT_EQ(istat, 6);
  const Lines lines = out->lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2], " File is swapped, only read access is allowed.");
  EXPECT_EQ(lines[3], " File is swapped (autodetect)");
  // A first argument of 0 only asks for the setting. Detection has stored 2 here; -2 is the value
  // when no swap was detected.
  EXPECT_EQ(DHS_PARAM(0, 2), 2);
  // Filled with -1 so that words the read failed to deliver would show.
  std::vector<std::int32_t> w(4, -1);
  EXPECT_EQ(IINP00(20, 4, w, 0, 20), 4);
  EXPECT_EQ(w[0], 1);
  EXPECT_EQ(w[2], 7);
  // Writes are refused, in either direction of call, and the file keeps its bytes.
  EXPECT_EQ(IOUT00(20, 4, w, 0, 20), -1);
  // A negative index reverses the call: IINP00 with -20 is a write and has to be refused just as
  // IOUT00 with 20 is.
  EXPECT_EQ(IINP00(-20, 4, w, 0, 20), -1);
  EXPECT_EQ(file_bytes(name), before);
  EXPECT_EQ(ICLS00(20), 0);

  // Opened READ it is swapped without the message; the setting is detected afresh.
  out->lines();
  istat = ST_READ;
  ASSERT_EQ(ICAT00(20, 4, mxword, 9, name, istat, ORG_DIRECT), 0);
  EXPECT_EQ(istat, 3);
  const Lines read_lines = out->lines();
  ASSERT_EQ(read_lines.size(), 3u);
  EXPECT_EQ(read_lines[2], " File is swapped (autodetect)");
  EXPECT_EQ(IINP00(20, 4, w, 0, 20), 4);
  EXPECT_EQ(w[0], 1);
  EXPECT_EQ(ICLS00(20), 0);
}

TEST_F(Catalogue, ByteOrderDetectionNeedsTheTagTheSizeAndTheName) {
  struct Case {
    std::string name;
    std::uint32_t first;
    int istat_in, istat_out;
    bool swapped;
  };
  // 65535 and 65536 lie on either side of the limit: the first word must be above 65535 to count
  // as swapped. The extension may be in capitals. The last three rows have a large enough first
  // word but fail through the extension, the bare name or the status UNKNOWN.
  const Case cases[] = {{"a.ktn", 65535u, ST_OLD, 3, false},     {"b.KTN", 65536u, ST_OLD, 6, true},
                        {"c.dat", 16777216u, ST_OLD, 3, false},  {".ktn", 16777216u, ST_OLD, 3, false},
                        {"d.ktn", 16777216u, ST_UNKNOWN, 3, false}};
  std::filesystem::current_path(dir);  // names as given: ".ktn" alone is too short to be one
  for (const auto& c : cases) {
    write_foreign_database(c.name, c.first);
    int mxword = 0, istat = c.istat_in;
    ASSERT_EQ(ICAT00(20, 4, mxword, 9, c.name, istat, ORG_DIRECT), 0) << c.name;
    EXPECT_EQ(istat, c.istat_out) << c.name;
    EXPECT_EQ(cio_swap_flag(entry(20).IUIDNT), c.swapped) << c.name;
    // The row after b.KTN expects -2 again, so a swap found in one file must not carry over to the
    // next open.
    EXPECT_EQ(DHS_PARAM(0, 2), c.swapped ? 2 : -2) << c.name;
    EXPECT_EQ(ICLS00(20), 0);
  }
  // A forced setting is only reported.
  EXPECT_EQ(DHS_PARAM(1, 2), 1);
  out->lines();
  int mxword = 0, istat = ST_OLD;
  // The file still begins with 65536 from the loop and would be detected as swapped under the
  // default setting. With 1 stored, the trace says forced and the swap flag of the handle stays
  // off.
  ASSERT_EQ(ICAT00(20, 4, mxword, 9, path("b.KTN"), istat, ORG_DIRECT), 0);
  EXPECT_EQ(out->lines().back(), " File is swapped (forced)");
  EXPECT_FALSE(cio_swap_flag(entry(20).IUIDNT));
  EXPECT_EQ(ICLS00(20), 0);
}

TEST(ByteOrderSettings, StoredPerFileNumber) {
  // The settings outlive a single case, and this one has no fixture, so it starts from a fresh
  // state itself.
  reset_dhs();
  EXPECT_EQ(DHS_PARAM(0, 1), -2);
  EXPECT_EQ(DHS_PARAM(0, 100), -2);
  // A non-zero first argument is stored and returned. File number 6 keeps its default, which shows
  // that the settings do not share a slot; the numbers 0 and 101 lie outside the table and read as
  // the default -2.
  EXPECT_EQ(DHS_PARAM(2, 5), 2);
  EXPECT_EQ(DHS_PARAM(0, 5), 2);
  EXPECT_EQ(DHS_PARAM(0, 6), -2);
  EXPECT_EQ(DHS_PARAM(3, 101), 3);   // beyond the table: returned, not kept
  EXPECT_EQ(DHS_PARAM(0, 101), -2);
  EXPECT_EQ(DHS_PARAM(0, 0), -2);
}

TEST_F(Catalogue, SequentialFilesOpenThroughTheRuntime) {
  const std::string name = path("seq.dat");
  // Opening with ST_NEW moves an existing file to the .bak name instead of overwriting it, so
  // these five bytes must turn up there.
  write_bytes(name, "older", 5);
  int mxword = 0, istat = ST_NEW;
  ASSERT_EQ(ICAT00(20, 64, mxword, 31, name, istat, ORG_SEQUENTIAL), 0);
  EXPECT_EQ(istat, 0);
  EXPECT_EQ(mxword, MXWORD_SEQUENTIAL);
  EXPECT_EQ(file_bytes(name + ".bak"), (std::vector<char>{'o', 'l', 'd', 'e', 'r'}));
  EXPECT_EQ(entry(20).MXPHYS, 0);
  // For a sequential file IUIDNT holds the unit number itself; for a direct file it holds the
  // descriptor.
  EXPECT_EQ(entry(20).IUIDNT, 31);
  EXPECT_EQ(out->lines(), (Lines{" Sequential file opened (CNAME,IU,NWS,STATUS) : " + name + "     31        64   NEW     ",
                                 " File is native"}));
  EXPECT_EQ(ICLS00(20), 0);

  istat = ST_READ;
  ASSERT_EQ(ICAT00(20, 64, mxword, 31, name, istat, ORG_SEQUENTIAL), 0);
  EXPECT_EQ(istat, 0);
  // -1 stands in for the extent of an existing sequential file, where a new one has 0.
  EXPECT_EQ(entry(20).MXPHYS, -1);
  const Lines read_trace = out->lines();
  ASSERT_FALSE(read_trace.empty());
  EXPECT_EQ(read_trace[0].substr(read_trace[0].size() - 11), "   OLD     ") << "READ opens with status OLD";
  EXPECT_EQ(ICLS00(20), 0);

  // Both switches are turned off so that the captured lines hold nothing but the error report.
  dhs.IPSWSA = -1;
  dhs.IPSWMD = -1;
  istat = ST_OLD;
  // The return value is the negative of the runtime's IOSTAT: 29 becomes -29.
  ASSERT_EQ(ICAT00(20, 64, mxword, 31, path("missing.dat"), istat, ORG_SEQUENTIAL), -29);
  const Lines fail = out->lines();
  ASSERT_EQ(fail.size(), 7u);
  EXPECT_EQ(fail[0], " *** ERROR *** ICAT00 has detected Fortran I/O  error:");
  EXPECT_EQ(fail[2], "     Seq. FORTRAN OPEN failed, IOSTAT =         29");
  // IO_ERROR_TEXT fills the string it is given, so it is made 72 characters long beforehand. The
  // expected line is 5 blanks plus this text, padded and then cut to 131.
  std::string reason(72, ' ');
  services::IO_ERROR_TEXT(29, reason);
  EXPECT_EQ(fail[6], (std::string(5, ' ') + reason + std::string(131, ' ')).substr(0, 131))
      << "the I/O error text from column 6, over the whole line";
  EXPECT_EQ(fail[5], " " + fail[6]) << "the message routine prints one blank and the line";
}

TEST_F(Catalogue, ScratchAndNamedUnitsTakeTheNextEntry) {
  const ShortTempDir tmp("next");
  // ISCR00 and INAM00 take their entry from this field. The unit argument goes in as a unit number
  // and comes back as the entry index, so it has to be set again before every call.
  dhs.DHS_NEXT_INDU = 39;
  int unit = 14, mxword = 0;
  ASSERT_EQ(ISCR00(unit, 16, mxword), 0);
  EXPECT_EQ(unit, 39);
  EXPECT_EQ(entry(39).IORG, ORG_DIRECT);
  EXPECT_EQ(entry(39).IUINP, 14);
  EXPECT_EQ(ICLS00(39), 0);

  // The sign selects the organisation: a negative unit asks for a sequential file on unit 33, a
  // positive one for a direct file.
  unit = -33;
  ASSERT_EQ(ISCR00(unit, 16, mxword), 0);
  EXPECT_EQ(unit, 39);
  EXPECT_EQ(entry(39).IORG, ORG_SEQUENTIAL);
  EXPECT_EQ(entry(39).IUIDNT, 33);
  EXPECT_EQ(mxword, MXWORD_SEQUENTIAL);
  EXPECT_EQ(ICLS00(39), 0);

  unit = 14;
  EXPECT_EQ(ISCR00(unit, 0, mxword), -2);
  EXPECT_EQ(unit, 14) << "ISCR00 gives the entry back only on success";
  dhs.DHS_NEXT_INDU = 58;
  unit = 15;
  EXPECT_EQ(INAM00(unit, 0, mxword, path("named.dat")), -2);
  EXPECT_EQ(unit, 58) << "INAM00 gives the entry back on every return";
  unit = 15;
  ASSERT_EQ(INAM00(unit, 8, mxword, path("named.dat")), 0);
  EXPECT_EQ(unit, 58);
  EXPECT_TRUE(std::filesystem::exists(path("named.dat")));
  EXPECT_EQ(ICLS00(58), 0);
  // An entry index of 0 reaches the same refusal as INDU 0 in ICAT00, hence -1.
  dhs.DHS_NEXT_INDU = 0;
  unit = 15;
  EXPECT_EQ(INAM00(unit, 8, mxword, path("named.dat")), -1);
}

TEST(ScratchNames, ConcurrentRunsNeverCollide) {
  // Two runs at once, each cataloguing the same scratch unit and holding it open while the
  // other one does the same.
  const ShortTempDir tmp("runs");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  std::vector<pid_t> kids;
  for (int k = 0; k < 2; ++k) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // Failed expectations in a child would not reach the parent's test result, so the outcome
    // travels in the exit status: 0 for success, otherwise 10 plus the size of rc, for example 13
    // when the words read back differ. Leaving through _exit also keeps the child from running the
    // destructor of tmp, which belongs to the parent.
    if (pid == 0) {
      reset_dhs();
      dhs.IPSWMD = -1;
      int unit = 12, mxword = 0;
      int rc = ISCR00(unit, 4, mxword);
      // Each run writes its own process id, so a file shared by the two runs would show as foreign
      // words in the read below.
      std::vector<std::int32_t> mine(4, static_cast<std::int32_t>(::getpid())), back(4);
      if (rc == 0) rc = IOUT00(unit, 4, mine, 0, unit) == 4 ? 0 : 1;
      char c = 'x';
      if (::write(ready[1], &c, 1) != 1) rc = 2;
      ::usleep(200000);  // both scratch units are open now
      if (rc == 0) rc = IINP00(unit, 4, back, 0, unit) == 4 && back == mine ? 0 : 3;
      if (rc == 0 && k == 0) (void)ICLS00(unit);  // the second run ends without closing it
      ::_exit(rc == 0 ? 0 : 10 + (rc < 0 ? -rc : rc));
    }
    kids.push_back(pid);
  }
  for (const pid_t pid : kids) {
    int st = 0;
    ASSERT_EQ(::waitpid(pid, &st, 0), pid);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0) << "a run failed on its scratch unit";
  }
  // The second child leaves through _exit without ICLS00, and no clean-up code runs there. The
  // folder can be empty only if the name of a scratch file is already gone while the file is still
  // in use.
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path())) << "no scratch file outlives its run";
}

TEST_F(Catalogue, BackupRenameOfDatabaseFiles) {
  const std::string name = path("db.ktn");
  write_bytes(name, "v2", 2);
  // An older backup is put in place to show that the rename replaces it: afterwards .bak must hold
  // v2.
  write_bytes(name + ".bak", "v1", 2);
  EXPECT_EQ(DAOP00(name, ST_OLD), 0);
  EXPECT_TRUE(std::filesystem::exists(name));
  // The trailing blanks must be dropped, or the file would not be found and the call would return
  // 0 without renaming anything.
  EXPECT_EQ(DAOP00(name + "   ", ST_NEW), 0);
  EXPECT_FALSE(std::filesystem::exists(name));
  EXPECT_EQ(file_bytes(name + ".bak"), (std::vector<char>{'v', '2'}));
  // A file that does not exist and a blank name are no errors: both return 0 and print nothing.
  EXPECT_EQ(DAOP00(path("nothing.ktn"), ST_NEW), 0);
  EXPECT_EQ(DAOP00("    ", ST_NEW), 0);
  EXPECT_TRUE(out->lines().empty());

  // A backup name held by a folder that is not empty cannot be removed.
  write_bytes(name, "v3", 2);
  std::filesystem::remove(name + ".bak");
  std::filesystem::create_directories(name + ".bak/inner");
  EXPECT_EQ(DAOP00(name, ST_NEW), -205);
  const std::string first = " *** ERROR ***, DAOP00 has detected CIO Rename  error:";
  const Lines lines = out->lines();
  // The heading goes through the message routine as well, so two messages of three lines each make
  // 6. Of the system's reason only its presence is checked, not its wording.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(Lines(lines.begin(), lines.begin() + 3), concat({logged(first), {first}}));
  EXPECT_EQ(lines[5].substr(0, 5), "     ");
  EXPECT_GT(lines[5].size(), 6u);
  EXPECT_TRUE(std::filesystem::exists(name));
}

TEST_F(Catalogue, TransferCounterOperations) {
  int mxword = 0, istat = ST_NEW;
  ASSERT_EQ(ICAT00(20, 256, mxword, 9, path("c.dat"), istat, ORG_DIRECT), 0);
  std::vector<std::int32_t> w(256, 1);
  // With counting off IERG00 gives 0. IERC00 switches it on; after that IERG00 returns the words
  // moved, and a second call gives 0 because the first one took the count.
  EXPECT_EQ(IERG00(20, 20), 0) << "counting is off after cataloguing";
  EXPECT_EQ(IERC00(20), 0);
  EXPECT_EQ(IOUT00(20, 256, w, 0, 20), 256);
  EXPECT_EQ(IERG00(20, 20), 256);
  EXPECT_EQ(IERG00(20, 20), 0);
  EXPECT_EQ(IERC01(20), 0);
  EXPECT_EQ(IOUT00(20, 256, w, 256, 20), 256);
  // The negative index makes this a read of the block at 0. Reads and writes share one counter, so
  // the total is 256 + 256 = 512.
  EXPECT_EQ(IOUT00(-20, 256, w, 0, 20), 256);
  EXPECT_EQ(IERG00(-20, 20), 512);
  EXPECT_EQ(IERS00(20), 0);
  EXPECT_EQ(IOUT00(20, 256, w, 0, 20), 256);
  EXPECT_EQ(entry(20).NWTRAN, -1);
  // INWS00 gives 512, the extent after the blocks written at 0 and 256, and not a transfer count:
  // this call gets it while counting is off and leaves it off.
  EXPECT_EQ(INWS00(-20), 512);
  EXPECT_EQ(entry(20).NWTRAN, -1);
  EXPECT_EQ(IERC00(20), 0);
  EXPECT_EQ(IOUT00(20, 256, w, 0, 20), 256);
  // Only 256 words have moved since IERC00, yet the result is again the extent of 512. With the
  // positive index the call also sets the running count back to 0.
  EXPECT_EQ(INWS00(20), 512);
  EXPECT_EQ(entry(20).NWTRAN, 0);
  EXPECT_EQ(ICOM00(20), 0);
  EXPECT_EQ(ICLS00(20), 0);
}

TEST_F(Catalogue, PrintRoutineCutsLongLines) {
  // Above 132 characters the routine prints three empty lines, a warning and the cut line. At
  // exactly 132 there is no warning, but still only 131 characters come out.
  std::string line(140, 'x');
  IMSG00(line, 140);
  EXPECT_EQ(out->lines(), (Lines{"", "", "", " ** WARNING ** From print routine. ",
                                 " Next line has  140 characters - truncated to 132", std::string(131, 'x')}));
  // The caller's string is blanked over its whole length, even when the length passed is 0, so it
  // must be filled again before the next message.
  EXPECT_EQ(line, std::string(140, ' '));
  line.assign(132, 'y');
  IMSG00(line, 132);
  EXPECT_EQ(out->lines(), (Lines{std::string(131, 'y')}));
  line = "abc";
  IMSG00(line, 0);
  EXPECT_EQ(out->lines(), (Lines{""}));
  EXPECT_EQ(line, "   ");
}

TEST_F(Catalogue, MessageRoutinesPrintOnTheUnitAndKeepNoLogFile) {
  // A log file opened by its bare name would appear in the working folder, so the check at the end
  // looks in the right place.
  std::filesystem::current_path(dir);
  struct Case {
    std::function<void()> call;
    Lines expected;
  };
  // Stored little-endian, 0x44434241 lies in memory as 41 42 43 44, the characters ABCD.
  const std::int32_t words[2] = {0x44434241, 0x20204645};  // "ABCD", "EF  " in memory order
  // The count passed to CMSG00 fixes the width: 10 cuts the text to "first line", 5 pads "abc" to
  // five characters and 0 leaves just the leading blank. CMSG00_WORDS counts characters and not
  // words, so 6 ends inside the second word; its text, like that of MSGA00, is padded to 120.
  // MSGW00 appears twice because it prints on every call, not just the first.
  const Case cases[] = {
      {[] { CMSG00("first line and more", 10); }, {" ROUTINE CMSG00 CALLED:", " first line"}},
      {[] { CMSG00("abc", 5); }, {" ROUTINE CMSG00 CALLED:", " abc  "}},
      {[] { CMSG00("anything", 0); }, {" ROUTINE CMSG00 CALLED:", " "}},
      {[] { MSGA00("note"); }, {" note" + std::string(116, ' '), " ROUTINE MSGA00 CALLED:"}},
      {[&] { CMSG00_WORDS(6, words); }, {" ROUTINE CMSG00 CALLED:", " ABCDEF" + std::string(114, ' ')}},
      {[] { MSGW00(); }, {" DUMMY ROUTINE MSGW00 CALLED:"}},
      {[] { MSGW00(); }, {" DUMMY ROUTINE MSGW00 CALLED:"}},
  };
  for (const Case& c : cases) {
    c.call();
    EXPECT_EQ(out->lines(), c.expected);
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "DAKROL.MLG"));
  EXPECT_EQ(dhs.IERR, 0);
}

}  // namespace
}  // namespace kelvo::database
