// The positioned system I/O layer under the direct-access files.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "database/file_layer.hpp"
#include "test_support.hpp"

namespace kelvo::database {
namespace {

using testing::file_bytes;
using testing::fresh_dir;
using testing::write_bytes;

// The -99 presets match no value the tests expect, so an error number or size that CIO_OPEN left
// unset fails the comparison.
struct Opened {
  int errnum = -99, handle = -99;
  long long size = -99;
};
Opened cio_open(int mode, const std::string& name) {
  Opened o;
  CIO_OPEN(mode, o.errnum, o.handle, o.size, name);
  return o;
}
// ASSERT_EQ needs a void function and its failure leaves only this helper, so the calling test
// carries on after a bad close.
void cio_close(int handle) {
  int errnum = 0, status = 0;
  CIO_CLOSE(handle, errnum, status);
  ASSERT_EQ(status, 0);
}

TEST(CioOpen, ModesOnExistingAndMissingFiles) {
  const auto dir = fresh_dir("cio_modes");
  const std::string have = (dir / "have.dat").string(), none = (dir / "none.dat").string();
  // 4100 bytes make 1025 words of four bytes, so the expected size tells words from bytes.
  const char bytes[4100] = {};
  write_bytes(have, bytes, sizeof bytes);
  struct Case {
    int mode;
    const std::string* name;
    bool opens;
    int errnum;          // when it fails
    long long size;      // words, when it opens
  };
  // ST_NEW and ST_SCRATCH insist on creating the file and give EEXIST when the name is taken; the
  // other three modes open what is there.
  const Case cases[] = {{ST_NEW, &have, false, EEXIST, 0},    {ST_NEW, &none, true, 0, 0},
                        {ST_OLD, &have, true, 0, 1025},       {ST_UNKNOWN, &have, true, 0, 1025},
                        {ST_READ, &have, true, 0, 1025},      {ST_SCRATCH, &have, false, EEXIST, 0}};
  for (const auto& c : cases) {
    // The ST_NEW case creates this file. Removing it before each case lets that case start without
    // it, and leaves it missing for the ST_OLD open after the loop.
    std::filesystem::remove(none);
    const Opened o = cio_open(c.mode, *c.name + "   ");  // trailing blanks are not part of the name
    if (c.opens) {
      ASSERT_GE(o.handle, 0) << "mode " << c.mode;
      EXPECT_EQ(o.size, c.size) << "mode " << c.mode;
      cio_close(o.handle);
    } else {
      EXPECT_LT(o.handle, 0) << "mode " << c.mode;
      EXPECT_EQ(o.errnum, c.errnum) << "mode " << c.mode;
    }
  }
  EXPECT_EQ(std::filesystem::file_size(have), 4100u) << "no mode may truncate an existing file";
  const Opened missing = cio_open(ST_OLD, (dir / "none.dat").string());
  EXPECT_LT(missing.handle, 0);
  EXPECT_EQ(missing.errnum, ENOENT);
  // A 513-character name is refused with errnum 0, so a failed open shows in the negative handle
  // and not always in errnum.
  const Opened long_name = cio_open(ST_UNKNOWN, std::string(513, 'x'));
  EXPECT_EQ(long_name.handle, -1);
  EXPECT_EQ(long_name.errnum, 0);
}

TEST(CioOpen, ScratchFileIsGoneWhileOpenAndAfterClose) {
  const auto dir = fresh_dir("cio_scratch");
  const std::string name = (dir / "SCR0001").string();
  const Opened o = cio_open(ST_SCRATCH, name);
  ASSERT_GE(o.handle, 0);
  // The name has already left the directory, yet the transfers below work: the system keeps a file
  // without a name alive while a descriptor to it is open.
  EXPECT_FALSE(std::filesystem::exists(name));
  std::vector<std::int32_t> w = {1, 2, 3, 4}, back(4);
  int errnum = 0, words = 0;
  // Direction 1 writes and 2 reads; the address counts words from 0.
  CIO_TRANSFER(o.handle, 1, 0, 4, w, errnum, words);
  EXPECT_EQ(words, 4);
  CIO_TRANSFER(o.handle, 2, 0, 4, back, errnum, words);
  EXPECT_EQ(back, w);
  cio_close(o.handle);
  EXPECT_FALSE(std::filesystem::exists(name));
}

TEST(CioTransfer, PositionedWordsWith64BitOffsets) {
  const auto dir = fresh_dir("cio_transfer");
  const Opened o = cio_open(ST_NEW, (dir / "d.dat").string());
  ASSERT_GE(o.handle, 0);
  int errnum = 0, words = 0;
  std::vector<std::int32_t> a = {11, 12, 13}, b = {21, 22};
  CIO_TRANSFER(o.handle, 1, 5, 3, a, errnum, words);
  EXPECT_EQ(words, 3);
  // Word 2^30 lies at byte 2^32: the offset must not wrap to 32 bits (the file is sparse).
  const long long far = 1LL << 30;
  CIO_TRANSFER(o.handle, 1, far, 2, b, errnum, words);
  ASSERT_EQ(words, 2);
  std::vector<std::int32_t> back(3, 0);
  CIO_TRANSFER(o.handle, 2, 5, 3, back, errnum, words);
  EXPECT_EQ(back, a);
  CIO_TRANSFER(o.handle, 2, far, 2, back, errnum, words);
  EXPECT_EQ(words, 2);
  EXPECT_EQ(back[0], 21);
  EXPECT_EQ(back[1], 22);
  // Words 0 to 4 were never written and read as zero. A wrapped offset would show here too: 2^32
  // cut to 32 bits is 0, which would have put 21 and 22 in the first two words.
  CIO_TRANSFER(o.handle, 2, 0, 3, back, errnum, words);
  EXPECT_EQ(back, (std::vector<std::int32_t>{0, 0, 0}));
  // A read across the end gives the words that are there; past the end none.
  CIO_TRANSFER(o.handle, 2, far + 1, 3, back, errnum, words);
  // The last write filled words far and far + 1, so of the three words asked for just one exists.
  EXPECT_EQ(words, 1);
  CIO_TRANSFER(o.handle, 2, far + 10, 3, back, errnum, words);
  // Reading past the end counts as 0 words, which keeps it apart from the -1 of a refused or
  // failed transfer.
  EXPECT_EQ(words, 0);
  cio_close(o.handle);
}

TEST(CioTransfer, RefusesWhatWouldLeaveTheBuffer) {
  const auto dir = fresh_dir("cio_refuse");
  const Opened o = cio_open(ST_NEW, (dir / "d.dat").string());
  ASSERT_GE(o.handle, 0);
  std::vector<std::int32_t> w(4, 7);
  struct Case {
    int direction, count;
    long long address;
  };
  // Counts of 5 overrun the four-word buffer in either direction; the others have a negative count
  // or a negative address.
  const Case cases[] = {{1, 5, 0}, {2, 5, 0}, {1, -1, 0}, {2, -4, 0}, {1, 2, -8}};
  for (const auto& c : cases) {
    int errnum = 0, words = 99;
    CIO_TRANSFER(o.handle, c.direction, c.address, c.count, w, errnum, words);
    EXPECT_EQ(words, -1) << c.direction << " " << c.count;
    EXPECT_EQ(errnum, EINVAL) << c.direction << " " << c.count;
  }
  // The size is still 0, so the refused writes put nothing in the file, not even the four words
  // that would have fitted.
  EXPECT_EQ(std::filesystem::file_size(dir / "d.dat"), 0u);
  cio_close(o.handle);
}

TEST(CioTransfer, SwappedHandleReadsReversedWordsAndRefusesWrites) {
  const auto dir = fresh_dir("cio_swap");
  const std::string name = (dir / "s.dat").string();
  // Both words are stored high byte first. A little-endian machine would read them unswapped as
  // 0x04030201 and 0x01000000.
  const unsigned char raw[8] = {0x01, 0x02, 0x03, 0x04, 0x00, 0x00, 0x00, 0x01};
  write_bytes(name, raw, sizeof raw);
  const Opened o = cio_open(ST_OLD, name);
  ASSERT_GE(o.handle, 0);
  CIO_SET_SWAP(o.handle, 1);
  EXPECT_TRUE(cio_swap_flag(o.handle));
  std::vector<std::int32_t> w(2);
  int errnum = 0, words = 0;
  CIO_TRANSFER(o.handle, 2, 0, 2, w, errnum, words);
  ASSERT_EQ(words, 2);
  EXPECT_EQ(static_cast<std::uint32_t>(w[0]), 0x01020304u);
  EXPECT_EQ(w[1], 1);
  CIO_TRANSFER(o.handle, 1, 0, 2, w, errnum, words);
  EXPECT_EQ(words, -1);
  EXPECT_EQ(errnum, EPERM);
  EXPECT_EQ(file_bytes(name), std::vector<char>(raw, raw + 8));
  cio_close(o.handle);
  // The next open on the same handle starts unswapped.
  const Opened again = cio_open(ST_OLD, name);
  ASSERT_GE(again.handle, 0);
  // A flag that outlived the close would make the next file on a reused handle read reversed and
  // refuse writes.
  EXPECT_FALSE(cio_swap_flag(again.handle));
  cio_close(again.handle);
}

TEST(CioTransfer, FullDiskGivesTheSystemErrorNumber) {
  // On Linux this device opens normally but fails each write with ENOSPC, so no real disk has to
  // be filled.
  const Opened o = cio_open(ST_OLD, "/dev/full");
  ASSERT_GE(o.handle, 0);
  std::vector<std::int32_t> w(16, 3);
  int errnum = 0, words = 0;
  CIO_TRANSFER(o.handle, 1, 0, 16, w, errnum, words);
  EXPECT_EQ(words, -1);
  EXPECT_EQ(errnum, ENOSPC);
  int status = 99;
  CIO_COMMIT(o.handle, errnum, status);
  cio_close(o.handle);
}

TEST(CioRename, StatusOfEachCase) {
  const auto dir = fresh_dir("cio_rename");
  const std::string a = (dir / "a").string(), b = (dir / "b").string();
  int errnum = 0, status = 99;
  CIO_RENAME(a, b, errnum, status);
  EXPECT_EQ(status, 1) << "no old file";
  write_bytes(a, "new", 3);
  write_bytes(b, "old backup", 10);
  // The target exists and is replaced whole: its ten bytes give way to the three of the old file.
  // Trailing blanks are dropped from both names.
  CIO_RENAME(a + "  ", b + " ", errnum, status);
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(std::filesystem::exists(a));
  EXPECT_EQ(file_bytes(b), (std::vector<char>{'n', 'e', 'w'}));
  CIO_RENAME(std::string(513, 'q'), b, errnum, status);
  // An overlong name has its own status, distinct from the 1 for a missing old file.
  EXPECT_EQ(status, -17);
}

}  // namespace
}  // namespace kelvo::database
