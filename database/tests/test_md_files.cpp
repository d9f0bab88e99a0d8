// Database files: the control area a new file receives, open and close, a file in the other
// byte order, a damaged control area, and words that continue in an extension file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "database/accounts.hpp"
#include "database/areas.hpp"
#include "database/detail.hpp"
#include "database/dhs.hpp"
#include "database/dhs_system.hpp"
#include "database/file_layer.hpp"
#include "database/md_files.hpp"
#include "services/messag.hpp"
#include "test_support.hpp"

namespace kelvo::database {
namespace {

using Words = std::vector<std::int32_t>;
using Lines = std::vector<std::string>;
using testing::PrintCapture;
using testing::ShortTempDir;

constexpr auto tw = testing::text_word;
// Reverses the four bytes of a word, so 1 becomes 0x01000000.
std::int32_t swapped(std::int32_t w) { return static_cast<std::int32_t>(__builtin_bswap32(static_cast<std::uint32_t>(w))); }

// Prepares three file slots whose control blocks start at words 19, 38 and 57 of W. CB_KMAX in a
// block is nonzero while its file is open, and negative when the file may just be read. Errors
// stay in dhs.IERR, so a test that provokes one sets it back to 0 before it goes on.
class MdFiles : public testing::DhsTest {
 protected:
  void SetUp() override {
    DhsTest::SetUp();
    // Two tests raise IPSWMD to 0 or 1 themselves, right before a call whose printed lines they
    // read.
    dhs.IPSWAL = dhs.IPSWMD = dhs.IPSWCD = -1;
    // The message module is global and outlives a test, so it is reset before its unit and limits
    // are set.
    services::message_module = {};
    int nstars = 5, mstaru = 2;
    services::MESSAG(61, nstars, mstaru);  // the warnings of the open go through the message module
    int nwr = 0;
    std::vector<int> none;
    OPEN00(30, 3, 0, nwr, none, std::vector<int>{1, 1, 1}, std::vector<int>{7, 8}, std::vector<int>{0, 0, 0}, none);
    ASSERT_EQ(dhs.IERR, 0);
    (void)out->lines();
  }
  // MAOP02 writes its answer into the status string it was given, which is why the word is first
  // padded to eight characters and trimmed afterwards. A fresh file turns NEW into EMPTY, a
  // missing one turns OLD into ERROR, and a refused open can leave the word as it was. A negative
  // unit opens the file without a space account.
  std::string open(int ifile, const std::string& name, const std::string& status, int unit = 21, int nws = 1) {
    std::string s = detail::fit(status, 8);
    MAOP02(ifile, nws, unit, (dir / name).string(), s);
    return detail::trim_right(s);
  }
};

// The control area is a run of records: identification, file name, the saved account and IEND. A
// record starts with 2051 and a name in two words, followed by a length that counts itself and the
// words behind it, so IEND with four zeros has length 5.
TEST_F(MdFiles, ANewFileStartsWithItsControlArea) {
  const std::string name = (dir / "model.ktn").string();
  EXPECT_EQ(open(1, "model.ktn", "NEW"), "EMPTY");
  ASSERT_EQ(dhs.IERR, 0);
  // Written words can stay in the pool, so the raw file is compared after a flush.
  FLSH02(1);
  ASSERT_EQ(dhs.IERR, 0);
  const Words file = testing::file_words(name);
  ASSERT_GE(file.size(), 12u);
  const int nchar = std::min(static_cast<int>(name.size()), 80);  // a longer name is cut to 80
  // Counts the packed size word plus the text words. A name of 17 characters gives 16 / 4 + 2 = 6,
  // that is five words of text and one size word holding 17 * 256 + 6; the record length is then
  // 7.
  const int nwords = (nchar - 1) / 4 + 2;
  Words expected = {2051, tw("DAKR"), tw("OL  "), 5, W(19 + CB_MRC), 1, 1, 0, 2051, tw("FILE"), tw("NAME"), nwords + 1,
                    nchar * 256 + nwords};
  std::string padded = detail::fit(name, static_cast<std::size_t>(4 * (nwords - 1)));
  for (int k = 0; k < nwords - 1; ++k) expected.push_back(tw(padded.c_str() + 4 * k));
  const Words account_head = {2051, tw("ALLO"), tw("CATE"), 11};
  expected.insert(expected.end(), account_head.begin(), account_head.end());
  // The number of words before the ten saved control words. Words on the file are numbered from 1,
  // so index ten in the vector is word ten + 1.
  const std::size_t ten = expected.size();
  const Words iend = {2051, tw("IEND"), tw("    "), 5, 0, 0, 0, 0};
  ASSERT_GE(file.size(), ten + 10 + iend.size());
  Words head(file.begin(), file.begin() + static_cast<long>(ten));
  EXPECT_EQ(head, expected);
  const Words control(file.begin() + static_cast<long>(ten), file.begin() + static_cast<long>(ten) + 10);
  EXPECT_EQ(control[0], 2) << "the account is kept on the file";
  EXPECT_EQ(control[1], static_cast<int>(ten) + 1) << "at the word after the length word";
  // This is the account's top, still at the first data word because nothing has been allocated.
  EXPECT_EQ(control[4], 1025);
  EXPECT_EQ(Words(file.begin() + static_cast<long>(ten) + 10, file.begin() + static_cast<long>(ten) + 18), iend);
  // Ten control words and the eight words of IEND follow, which makes IEND's last word the highest
  // one written.
  EXPECT_EQ(W(19 + CB_MRC), static_cast<int>(ten) + 18);
  EXPECT_EQ(file[4], W(19 + CB_MRC)) << "the flush wrote MRC into the identification record";
}

TEST_F(MdFiles, CloseFindsABufferMissingFromTheHashingTable) {
  struct Case {
    int slot;   // what the buffer's hashing-table slot is made to hold (1: another buffer)
    int ierr;
  };
  // a slot marking a collision is walked through the owner's chain: no error
  for (const Case& c : {Case{0, -255}, Case{1, -255}, Case{-1, 0}}) {
    SCOPED_TRACE(c.slot);
    dhs.IERR = 0;
    ASSERT_EQ(open(1, "hash" + std::to_string(c.slot + 1) + ".ktn", "NEW"), "EMPTY");
    Words data(40, 9);
    int ip = 1025;
    // The write brings buffers into the pool, which gives the close something to look up in the
    // hashing table.
    MAWS02(1, ip, 40, data.data());
    ASSERT_EQ(dhs.IERR, 0);
    const int x = W(19 + BUF_FWD);
    // The buffers are linked in a ring that begins and ends at the file's block, so a link to 19
    // itself would mean that the file has none.
    ASSERT_NE(x, 19);
    int h = 0;
    ASSERT_TRUE(pool_hash_holds(x, h));
    // A reference into the pool itself: assigning to it plants the wrong slot value, and the saved
    // one can be put back later.
    std::int32_t& entry = W(W(2) + 11 + h);
    const std::int32_t kept = entry;
    entry = c.slot == 1 ? W(x + BUF_FWD) : c.slot;
    (void)out->lines();
    MACL02(1);
    EXPECT_EQ(dhs.IERR, c.ierr);
    const Lines lines = out->lines();
    const auto report = std::find(lines.begin(), lines.end(), " MACL02 Undetected error in hashing table.");
    EXPECT_EQ(report != lines.end(), c.ierr != 0);
    if (c.ierr != 0) {
      // Guards the reads up to report + 6 below.
      ASSERT_LT(report + 6, lines.end());
      EXPECT_EQ(*(report + 1), "        Hash value        " + detail::icol(h, 10));
      EXPECT_EQ(*(report + 4), "        Buffer index   LAD" + detail::icol(x, 10));
      EXPECT_EQ(*(report + 6), "        Record address" + detail::icol(W(x + BUF_ADDR), 12));
      EXPECT_NE(std::find(lines.begin(), lines.end(), " *** ERROR RETURN FROM MACL02 ***"), lines.end());
      EXPECT_NE(W(19 + CB_KMAX), 0) << "the file stays open";
      // A close that reports the error leaves the file open. The slot is repaired and the close
      // repeated, as the next case could not open file 1 otherwise.
      entry = kept;
      dhs.IERR = 0;
      MACL02(1);
      ASSERT_EQ(dhs.IERR, 0);
    }
    EXPECT_EQ(W(19 + CB_KMAX), 0);
  }
}

TEST_F(MdFiles, DataAndAccountOutliveACloseAndAnOldOpen) {
  ASSERT_EQ(open(1, "keep.ktn", "NEW"), "EMPTY");
  Words data(3000);
  for (std::size_t k = 0; k < data.size(); ++k) data[k] = static_cast<std::int32_t>(k * 7 + 1);
  int ip = 1025;
  MAWS02(1, ip, 3000, data.data());
  // Word 15 of the account is its top: 1025 + 3000 = 4025, the first word behind the data. The
  // data were written directly, without an allocation, so the top is moved by hand.
  int top = 4025, at = 15;  // the account's top, as the area allocation would move it
  NCDW01(10, at, 1, &top);
  ASSERT_EQ(dhs.IERR, 0);
  MACL02(1);
  ASSERT_EQ(dhs.IERR, 0);
  EXPECT_EQ(W(19 + CB_KMAX), 0);
  EXPECT_EQ(W(19 + CB_MRC), 0);
  EXPECT_EQ(W(19 + 7), 19) << "the buffers went back to the pool";

  EXPECT_EQ(open(1, "keep.ktn", "OLD"), "OLD");
  ASSERT_EQ(dhs.IERR, 0);
  // The highest word written, 1025 + 3000 - 1, is taken back from the identification record.
  EXPECT_EQ(W(19 + CB_MRC), 4024);
  Words back(3000, 0);
  // MAWS02 moved ip behind the words it wrote, so it is set back before the read.
  ip = 1025;
  MARS02(1, ip, 3000, back.data());
  EXPECT_EQ(back, data);
  // Words 11 to 20 of the account are the ten control words kept on the file, so account[4] is
  // word 15 and account[7] is word 18.
  Words account(10);
  at = 11;
  NCDR01(10, at, 10, account.data());
  EXPECT_EQ(account[0], 2);
  EXPECT_EQ(account[4], 4025) << "the top came back from the ALLOCATE record";
  EXPECT_GT(account[7], 0) << "with a chain block of its own";
}

// The free areas of a file's account as its dump lists them (START and LENGTH of the slot and
// of every chain entry), and the total it prints.
struct DumpedAreas {
  std::vector<std::pair<int, int>> areas;
  long long total = 0;
};
// Reads the areas back from the printed dump. Earlier output is dropped first, so that just this
// dump is parsed. Lines after the heading count as areas if they start with 21 blanks; the start
// is taken from the next 12 columns and the length from the 12 after those. An account without
// free areas gives an empty list.
DumpedAreas dumped_areas(PrintCapture& out, int ifile) {
  (void)out.lines();
  DHS_ACCOUNT_DUMP(ifile);
  DumpedAreas d;
  bool listing = false;
  for (const std::string& l : out.lines()) {
    if (l == "     Internal free areas:   START      LENGTH    DISTANCE") {
      listing = true;
    } else if (listing && l.size() >= 45 && l.compare(0, 21, std::string(21, ' ')) == 0) {
      d.areas.emplace_back(std::stoi(l.substr(21, 12)), std::stoi(l.substr(33, 12)));
    } else if (l.rfind("     Internal free areas total length:", 0) == 0) {
      // This line has text where an area line has blanks, so it reaches this branch even while the
      // listing is on.
      d.total = std::stoll(l.substr(38, 10));
    }
  }
  return d;
}

// Word `address` of the raw file at `name` set to `value`.
void patch_word(const std::string& name, int address, std::int32_t value) {
  std::fstream f(name, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(static_cast<std::streamoff>(address - 1) * 4);
  f.write(reinterpret_cast<const char*>(&value), 4);
}

TEST_F(MdFiles, FreedAreasOutliveACloseAndAreTakenAgain) {
  ASSERT_EQ(open(1, "reuse.ktn", "NEW"), "EMPTY");
  // eight areas of 100 words, each filled with its number; 2, 4 and 6 given back
  std::vector<int> at;
  for (int k = 0; k < 8; ++k) {
    int f = 1;
    at.push_back(IAMS03(f, 100));
    Words w(100, k + 1);
    int ip = at.back();
    MAWS02(1, ip, 100, w.data());
  }
  ASSERT_EQ(dhs.IERR, 0);
  // The neighbours stay in use, so the three areas cannot merge and the account keeps one in its
  // slot and two in the chain.
  for (int k : {1, 3, 5}) REMS03(1, at[static_cast<std::size_t>(k)], 100);
  ASSERT_EQ(dhs.IERR, 0);
  const DumpedAreas before = dumped_areas(*out, 1);
  ASSERT_EQ(before.areas.size(), 3u);
  EXPECT_EQ(before.total, 300);
  // Taken before the close, because saving the chain books one block here and moves the top up by
  // BS.
  const int top = account_word(15);
  MACL02(1);
  ASSERT_EQ(dhs.IERR, 0);

  EXPECT_EQ(open(1, "reuse.ktn", "OLD"), "OLD");
  ASSERT_EQ(dhs.IERR, 0);
  const DumpedAreas after = dumped_areas(*out, 1);
  EXPECT_EQ(after.areas, before.areas) << "slot and chain as they were before the close";
  EXPECT_EQ(after.total, before.total);
  // the saved blocks sit at the old top and stay booked while the file is open
  const int BS = account_word(2);
  EXPECT_EQ(account_word(15), top + BS);
  std::vector<int> again;
  for (int k = 0; k < 3; ++k) {
    int f = 1;
    again.push_back(IAMS03(f, 100));
  }
  ASSERT_EQ(dhs.IERR, 0);
  // The order of reuse is left open; what counts is that the same three areas come back.
  std::sort(again.begin(), again.end());
  EXPECT_EQ(again, (std::vector<int>{at[1], at[3], at[5]})) << "the freed areas are handed out again";
  int f = 1;
  EXPECT_EQ(IAMS03(f, 100), top + BS) << "then the top, above the saved blocks";
  for (int k : {0, 2, 4, 6, 7}) {
    Words w(100, 0);
    int ip = at[static_cast<std::size_t>(k)];
    MARS02(1, ip, 100, w.data());
    // Shows that neither the saved blocks nor the reuse wrote over an area still in use.
    EXPECT_EQ(w, Words(100, k + 1)) << "area " << k + 1 << " kept its words";
  }
  MACL02(1);
  ASSERT_EQ(dhs.IERR, 0);
  // nothing free any more: the reopened account has no areas and the saved blocks' area is
  // written over in place, so the top stays
  EXPECT_EQ(open(1, "reuse.ktn", "OLD"), "OLD");
  EXPECT_TRUE(dumped_areas(*out, 1).areas.empty());
  EXPECT_EQ(account_word(15), top + BS + 100);
}

TEST_F(MdFiles, AChainThatOutgrowsItsSavedBlocksMovesToTheTop) {
  ASSERT_EQ(open(1, "grow.ktn", "NEW"), "EMPTY");
  const int BS = account_word(2);
  // A saved block holds a link to the next block, a count and then two words per area, so a block
  // of 32 words would have room for 15 areas.
  const int per = (BS - 2) / 2;
  const auto take = [](int nw) {
    int f = 1;
    return IAMS03(f, nw);
  };
  std::vector<std::pair<int, int>> freed;
  const auto give_back = [&](int ip, int nw) {
    REMS03(1, ip, nw);
    freed.emplace_back(ip, nw);
  };
  // three areas of 3 words apart from each other: one in the slot, two in the chain
  std::vector<int> first;
  for (int k = 0; k < 6; ++k) first.push_back(take(3));
  // Areas 1, 3 and 5 are given back while 2, 4 and 6 stay in use, which keeps the freed ones
  // apart.
  for (int k : {0, 2, 4}) give_back(first[static_cast<std::size_t>(k)], 3);
  const int T0 = account_word(15);
  FLSH02(1);
  ASSERT_EQ(dhs.IERR, 0);
  ASSERT_EQ(account_word(15), T0 + BS) << "one block saved at the top";
  // areas of 4 words (too long for the freed ones) from the top; every second one given back,
  // so that the chain needs two blocks and the first block's area lies below the top
  std::vector<int> small;
  // With per = 15 this takes 41 areas and the loop below gives 20 back. Together with the three
  // short ones 23 are free: one in the slot and 22 in the chain, more than one block holds and
  // fewer than two hold. The number taken is odd, so the last area stays in use and no freed one
  // touches the top.
  for (int k = 0; k < 2 * per + 11; ++k) small.push_back(take(4));
  // The areas begin right above the saved block, which therefore cannot grow in place.
  ASSERT_EQ(small.front(), T0 + BS);
  for (std::size_t k = 1; k < small.size(); k += 2) give_back(small[k], 4);
  ASSERT_EQ(dhs.IERR, 0);
  const int top = account_word(15);
  FLSH02(1);
  ASSERT_EQ(dhs.IERR, 0);
  EXPECT_EQ(account_word(15), top + 2 * BS) << "two new blocks taken at the top";
  freed.emplace_back(T0, BS);  // the first block's area is free again
  MACL02(1);
  ASSERT_EQ(dhs.IERR, 0);

  EXPECT_EQ(open(1, "grow.ktn", "OLD"), "OLD");
  ASSERT_EQ(dhs.IERR, 0);
  DumpedAreas d = dumped_areas(*out, 1);
  // The dump follows slot and chain, while freed follows the order of the calls, so both are
  // sorted before the comparison.
  std::sort(d.areas.begin(), d.areas.end());
  std::sort(freed.begin(), freed.end());
  EXPECT_EQ(d.areas, freed);
  long long total = 0;
  for (const auto& p : freed) total += p.second;
  EXPECT_EQ(d.total, total);
  EXPECT_EQ(account_word(15), top + 2 * BS);
}

// The number of areas left shows where the reading stopped. A bad link still leaves the first
// block usable, so the slot and its two chain entries make 3. A bad count or a bad first address
// loses the whole chain, and the slot's area alone remains.
TEST_F(MdFiles, ADamagedSavedChainEndsTheReadingWithAUsableAccount) {
  const int BS = account_word(2);
  struct Case {
    const char* what;
    std::function<void(const std::string& name, int first, int isav)> damage;  // first block, saved words
    std::size_t areas;  // areas of 100 words the reopened account holds (the slot's included)
  };
  const std::vector<Case> cases = {
      {"intact", [](const std::string&, int, int) {}, 3},
      {"a link back to the block itself", [](const std::string& n, int first, int) { patch_word(n, first, first); }, 3},
      {"a link beyond the file", [](const std::string& n, int first, int) { patch_word(n, first, 2000000000); }, 3},
      {"a link into the control area", [](const std::string& n, int first, int) { patch_word(n, first, 5); }, 3},
      {"a count larger than a block holds",
       [BS](const std::string& n, int first, int) { patch_word(n, first + 1, (BS - 2) / 2 + 1); }, 1},
      {"a first block outside the file",
       // the saved IPRFI stands 7 words behind the saved control words' first word
       [](const std::string& n, int, int isav) { patch_word(n, isav + 7, -40); },
       1},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dhs.IERR = 0;
    const std::string file = "damaged" + std::to_string(++k) + ".ktn";
    ASSERT_EQ(open(1, file, "NEW"), "EMPTY");
    std::vector<int> at;
    for (int j = 0; j < 6; ++j) {
      int f = 1;
      at.push_back(IAMS03(f, 100));
    }
    Words fill(600, 3);
    int ip = at[0];
    MAWS02(1, ip, 600, fill.data());
    for (int j : {0, 2, 4}) REMS03(1, at[static_cast<std::size_t>(j)], 100);
    // The top before the close is where the close will put the chain block, so its address is
    // known in advance.
    const int first = account_word(15);  // the blocks go to the top
    // Word 12 of the account gives the address of the saved control words on the file.
    const int isav = account_word(12);
    MACL02(1);
    ASSERT_EQ(dhs.IERR, 0);
    // Confirms that the saved chain address is the expected one; otherwise the damage below would
    // hit unrelated words. The -1 turns a word number into a vector index.
    ASSERT_EQ(testing::file_words(dir / file)[static_cast<std::size_t>(isav + 7 - 1)], first);
    // The damage comes after the close, when the whole control area and the chain are on the file,
    // and before the open that has to cope with it.
    c.damage((dir / file).string(), first, isav);
    EXPECT_EQ(open(1, file, "OLD"), "OLD");
    EXPECT_EQ(dhs.IERR, 0);
    const DumpedAreas d = dumped_areas(*out, 1);
    EXPECT_EQ(d.areas.size(), c.areas);
    for (const auto& area : d.areas) EXPECT_EQ(area.second, 100);
    // the account serves: the slot's area first, then the chain or the top
    int f = 1;
    // The slot holds the area freed last, which no case damages.
    EXPECT_EQ(IAMS03(f, 100), at[4]);
    // Whether this comes from the chain or from the top depends on the case, so a valid address is
    // enough.
    EXPECT_GT(IAMS03(f, 100), 0);
    EXPECT_EQ(dhs.IERR, 0);
    MACL02(1);
    ASSERT_EQ(dhs.IERR, 0);
  }
}

TEST_F(MdFiles, ASavedChainOfMoreThanAThousandBlocksIsReadUpToTheThousandth) {
  const std::string name = (dir / "long.ktn").string();
  ASSERT_EQ(open(1, "long.ktn", "NEW"), "EMPTY");
  const int BS = account_word(2);
  constexpr int kBlocks = 1100;
  int f = 1;
  // One allocated area gives room for all the blocks, so the hand-made chain lies inside the file
  // and below the top.
  const int region = IAMS03(f, kBlocks * BS);
  int ip = region;
  MDCI02(1, ip, kBlocks * BS, 0);
  const int isav = account_word(12);
  MACL02(1);
  ASSERT_EQ(dhs.IERR, 0);
  // a chain of 1100 linked blocks in the region, each with one area of one word
  Words file = testing::file_words(name);
  // Points the saved chain address at the region, as though a close had put its first block there.
  file[static_cast<std::size_t>(isav + 7 - 1)] = region;
  for (int b = 0; b < kBlocks; ++b) {
    const std::size_t at = static_cast<std::size_t>(region + b * BS - 1);
    // The link leads to the next block, and 0 in the last one ends the chain.
    file[at] = b + 1 < kBlocks ? region + (b + 1) * BS : 0;
    file[at + 1] = 1;
    // An entry is the area's start and the word behind its end: 1025 and 1026 stand for one word.
    // The next block starts at 1027, so a word lies between neighbouring areas.
    file[at + 2] = 1025 + 2 * b;
    file[at + 3] = 1026 + 2 * b;
  }
  {
    std::ofstream o(name, std::ios::binary | std::ios::trunc);
    o.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size() * 4));
  }
  EXPECT_EQ(open(1, "long.ktn", "OLD"), "OLD");
  EXPECT_EQ(dhs.IERR, 0);
  // With one free word per block, the total equals the number of blocks read: 1000 of the 1100.
  EXPECT_EQ(dumped_areas(*out, 1).total, 1000) << "the reading stops after 1000 blocks";
  EXPECT_GT(IAMS03(f, 1), 0);
  EXPECT_EQ(dhs.IERR, 0);
}

TEST_F(MdFiles, ClosingEveryFileWritesThemBackAndEndsTheCdFiles) {
  ASSERT_EQ(open(1, "one.ktn", "NEW"), "EMPTY");
  ASSERT_EQ(open(2, "two.ktn", "NEW", -22), "EMPTY");
  const Words a = {11, 12, 13}, b = {21, 22};
  int ip = 2000;
  MAWS02(1, ip, 3, a.data());
  ip = 1500;
  MAWS02(2, ip, 2, b.data());
  ASSERT_EQ(dhs.IERR, 0);
  const std::string one = (dir / "one.ktn").string(), two = (dir / "two.ktn").string();
  // Word 2002 is the last one written to file 1, so a shorter file proves that the data have not
  // been written out yet.
  EXPECT_LT(testing::file_words(one).size(), 2002u) << "still in the pool";
  // File number 0 closes all open files, and the master file and CD-file with them.
  MACL02(0);
  ASSERT_EQ(dhs.IERR, 0);
  for (int J : {19, 38, 57}) EXPECT_EQ(W(J + CB_KMAX), 0) << J;
  EXPECT_EQ(dhs.NCDF, 0) << "the master file and CD-file are closed";
  const Words w1 = testing::file_words(one), w2 = testing::file_words(two);
  ASSERT_GE(w1.size(), 2002u);
  ASSERT_GE(w2.size(), 1501u);
  // Word 2000 is index 1999. The three words end at 2002, which is also the length recorded in the
  // file's fifth word.
  EXPECT_EQ(Words(w1.begin() + 1999, w1.begin() + 2002), a);
  EXPECT_EQ(Words(w2.begin() + 1499, w2.begin() + 1501), b);
  EXPECT_EQ(w1[4], 2002) << "MRC in the identification record";
  EXPECT_EQ(w2[4], 1501);
}

// The cases run in order and build on each other: the first leaves a.ktn open for the second, the
// close in the fifth allows the OLD open in the sixth. Opens refused with an error of -200 and
// below hand back the status word unchanged, whereas a missing file changes it to ERROR.
TEST_F(MdFiles, OpenAndCloseEdgeCases) {
  struct Case {
    const char* what;
    std::function<void()> call;
    int ierr;
    std::string status;  // the status word returned, when the case opens
  };
  std::string last;
  const Case cases[] = {
      {"NEW", [&] { last = open(1, "a.ktn", "NEW"); }, 0, "EMPTY"},
      {"NEW again while open", [&] { last = open(1, "a.ktn", "NEW"); }, -208, "NEW"},
      {"NWS 0", [&] { last = open(2, "b.ktn", "NEW", 22, 0); }, -206, "NEW"},
      {"file 4", [&] { last = open(4, "c.ktn", "NEW"); }, -202, "NEW"},
      {"close", [&] { MACL02(1); }, 0, ""},
      {"OLD of a file with only its control area", [&] { last = open(1, "a.ktn", "OLD"); }, 0, "EMPTY"},
      {"close a file never opened", [&] { MACL02(3); }, 209, ""},
      {"OLD of a missing file", [&] { last = open(2, "missing.ktn", "OLD"); }, -1, "ERROR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dhs.IERR = 0;
    last = "";
    c.call();
    EXPECT_EQ(dhs.IERR, c.ierr);
    if (!c.status.empty()) {
      EXPECT_EQ(last, c.status);
    }
    (void)out->lines();
  }
  dhs.IERR = 0;
  // File 1 is still open from the OLD case and has to be closed before it can be opened for
  // reading.
  MACL02(1);
  EXPECT_EQ(open(1, "a.ktn", "READ"), "READ");
  EXPECT_LT(W(19 + CB_KMAX), 0);
  dhs.IPSWMD = 1;
  MACL02(1);
  const Lines lines = out->lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "     LEAVING MACL02 : NW=      -1") << "a protected file keeps its length";
}

// Builds the foreign file from a native one by reversing the bytes of its numbers. Text is a
// sequence of characters and reads the same in both byte orders, so the text words must be left
// alone.
TEST_F(MdFiles, AFileInTheOtherByteOrderIsReadOnly) {
  const std::string name = (dir / "native.ktn").string();
  ASSERT_EQ(open(1, "native.ktn", "NEW", -21), "EMPTY");  // no account
  const Words data = {1, -2, 65536, 0x7f000001};
  int ip = 1025;
  MAWS02(1, ip, 4, data.data());
  MACL02(1);
  ASSERT_EQ(dhs.IERR, 0);
  Words words = testing::file_words(name);
  // the text words: the names of the three records and the file name
  const int nchar = std::min(static_cast<int>(name.size()), 80);
  const int nwords = (nchar - 1) / 4 + 2;
  std::vector<bool> text(words.size(), false);
  // These are the record names: the identification record fills indexes 0 to 7, and the file name
  // record starts at 8.
  for (int k : {1, 2, 9, 10}) text[static_cast<std::size_t>(k)] = true;
  for (int k = 0; k < nwords - 1; ++k) text[static_cast<std::size_t>(13 + k)] = true;
  // Without an account IEND follows the file name directly. With nwords = 6 the name takes indexes
  // 13 to 17, IEND starts at 18 and its own name is at 19 and 20.
  const int iend = 12 + nwords;
  text[static_cast<std::size_t>(iend + 1)] = text[static_cast<std::size_t>(iend + 2)] = true;
  for (std::size_t k = 0; k < words.size(); ++k) {
    if (!text[k]) words[k] = swapped(words[k]);
  }
  const auto other = dir / "OTHER.KTN";
  testing::write_bytes(other, words.data(), words.size() * 4);

  (void)DHS_PARAM(-2, 2);
  dhs.IPSWMD = 0;
  std::string s = "OLD     ";
  int nws = 1;
  MAOP02(2, nws, -22, other.string(), s);
  ASSERT_EQ(dhs.IERR, 0);
  const Lines lines = out->lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), " File is swapped, only read access is allowed."), lines.end());
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("Only Reading is allowed from existing file") != std::string::npos;
  }));
  EXPECT_EQ(DHS_PARAM(0, 2), 2);
  // A negative limit marks the file as protected, which is why the write further down ends with
  // -219.
  EXPECT_LT(W(38 + CB_KMAX), 0);
  // The four data words end at 1025 + 4 - 1 = 1028, so the number in the header was reversed
  // correctly.
  EXPECT_EQ(W(38 + CB_MRC), 1028);
  Words back(4);
  ip = 1025;
  MARS02(2, ip, 4, back.data());
  EXPECT_EQ(back, data);
  ip = 1025;
  MAWS02(2, ip, 1, data.data());
  EXPECT_EQ(dhs.IERR, -219);
  dhs.IERR = 0;

  // the text words of a record header: reversed behind a header 2051 of a swapped file only
  Words header = {2051, swapped(tw("DAKR")), swapped(tw("OL  "))};
  EXPECT_EQ(DHS_SWAP_TEXT_WORDS(2, header.data()), 3);
  EXPECT_EQ(header, (Words{2051, tw("DAKR"), tw("OL  ")}));
  EXPECT_EQ(DHS_SWAP_TEXT_WORDS(1, header.data()), 0) << "file 1 is native";
  EXPECT_EQ(header, (Words{2051, tw("DAKR"), tw("OL  ")}));
}

TEST_F(MdFiles, AControlAreaThatLoopsEndsTheWalk) {
  const std::string name = (dir / "loop.ktn").string();
  ASSERT_EQ(open(1, "loop.ktn", "NEW", -21), "EMPTY");
  // replace the IEND record by an IEXT record that leads back to itself
  const int iend = W(19 + CB_MRC) - 8 + 1;
  // IEXT tells the walk where the control area goes on; here both addresses name the record
  // itself.
  const Words iext = {2051, tw("IEXT"), tw("    "), 3, iend, iend};
  int ip = iend;
  MAWS02(1, ip, 6, iext.data());
  MACL02(1);
  ASSERT_EQ(dhs.IERR, 0);
  EXPECT_EQ(open(1, "loop.ktn", "OLD", -21), "EMPTY");
  EXPECT_EQ(dhs.IERR, 0) << "the open ends instead of hanging";
  MACL02(1);
  // a chain of IEXT records that never comes back stops after 1000 records
  ASSERT_EQ(open(1, "chain.ktn", "NEW", -21), "EMPTY");
  ip = 2000;
  for (int k = 0; k < 1100; ++k) {
    // A record takes six words and MAWS02 moves ip past them, so ip + 6 is where the next record
    // will be written: the one at 2000 leads to 2006.
    const Words link = {2051, tw("IEXT"), tw("    "), 3, ip + 6, ip + 6};
    MAWS02(1, ip, 6, link.data());
  }
  const Words start = {2051, tw("IEXT"), tw("    "), 3, 2000, 2000};
  ip = iend;
  MAWS02(1, ip, 6, start.data());
  MACL02(1);
  ASSERT_EQ(dhs.IERR, 0);
  EXPECT_EQ(open(1, "chain.ktn", "OLD", -21), "OLD");
  EXPECT_EQ(dhs.IERR, 0);
}

TEST_F(MdFiles, WordsPastTheLimitContinueInTheExtensionFile) {
  ASSERT_EQ(open(1, "main.ktn", "NEW", -21), "EMPTY");
  ASSERT_EQ(open(2, "ext.ktn", "NEW", -22), "EMPTY");
  const int kmax = 3000;
  // Lowers the limit by hand so that a short write is enough to cross it.
  W(19 + CB_KMAX) = kmax;
  W(19 + CB_EXTENSION) = 38;  // file 2 continues file 1
  Words data(40);
  for (int k = 0; k < 40; ++k) data[static_cast<std::size_t>(k)] = 500 + k;
  // Ten words, 2991 to 3000, still fit into file 1. The other 30 go to file 2 from word 1025 on.
  int ip = kmax - 9;
  MAWS02(1, ip, 40, data.data());
  ASSERT_EQ(dhs.IERR, 0);
  EXPECT_EQ(ip, kmax + 31);
  // The highest word of file 1 stops at its limit, although ip counts on as if the file had no
  // end.
  EXPECT_EQ(W(19 + CB_MRC), kmax);
  Words tail(30);
  ip = 1025;
  MARS02(2, ip, 30, tail.data());
  EXPECT_EQ(tail, Words(data.begin() + 10, data.end())) << "from word NWR + 1 of the extension file";
  Words back(40);
  ip = kmax - 9;
  MARS02(1, ip, 40, back.data());
  EXPECT_EQ(back, data);
  EXPECT_EQ(dhs.IERR, 0);
  // without the link the same write is refused
  W(19 + CB_EXTENSION) = 0;
  ip = kmax - 9;
  MAWS02(1, ip, 40, data.data());
  EXPECT_EQ(dhs.IERR, -4);
}

// Here the link between the two files comes from a record in the control area, where the test
// before it sets the link by hand.
TEST_F(MdFiles, AnExtendRecordOpensTheExtensionFile) {
  std::filesystem::current_path(dir);  // names of at most 80 characters
  const auto open_here = [](int ifile, const char* name, const char* status, int unit) {
    std::string s = detail::fit(status, 8);
    int nws = 1;
    MAOP02(ifile, nws, unit, name, s);
    return detail::trim_right(s);
  };
  ASSERT_EQ(open_here(2, "ext.ktn", "NEW", -22), "EMPTY");
  // The extension is closed again because the open of the main file is to open it by itself.
  MACL02(2);
  ASSERT_EQ(open_here(1, "main.ktn", "NEW", -21), "EMPTY");
  // the IEND record gives way to an EXTEND record: limit 3000, then the extension's name
  Words record = name_words("EXTEND");
  const Words name = name_words("ext.ktn ");
  // The length counts itself, the limit, the three zeros and the words of the name, hence the 5.
  record.push_back(static_cast<int>(name.size()) + 5);
  record.insert(record.end(), {3000, 0, 0, 0});
  record.insert(record.end(), name.begin(), name.end());
  // The new record starts where IEND stood and takes its place at the end of the control area.
  int ip = W(19 + CB_MRC) - 8 + 1;
  MAWS02(1, ip, static_cast<int>(record.size()), record.data());
  MACL02(1);
  ASSERT_EQ(dhs.IERR, 0);

  // without a block reserved for the extension the open fails
  EXPECT_EQ(open_here(1, "main.ktn", "OLD", -21), "ERROR");
  EXPECT_EQ(dhs.IERR, -7);
  const Lines lines = out->lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "     Unable to open Extension file:ext.ktn"), lines.end());
  dhs.IERR = 0;
  // A nonzero CB_KMAX means an open file, so what the failed open left in the block is cleared by
  // hand before the next attempt.
  W(19 + CB_KMAX) = W(19 + CB_MRC) = 0;
  (void)ICLS00(1);

  // The negative value reserves the block at 38 without an open file behind it. A successful open
  // turns it into +38, as checked below.
  W(19 + CB_EXTENSION) = -38;  // file 2 is reserved for the extension, on unit 22
  W(38 + CB_INDF) = 22;
  EXPECT_EQ(open_here(1, "main.ktn", "OLD", -21), "EMPTY");
  ASSERT_EQ(dhs.IERR, 0);
  EXPECT_EQ(W(19 + CB_KMAX), 3000);
  EXPECT_EQ(W(19 + CB_EXTENSION), 38);
  EXPECT_NE(W(38 + CB_KMAX), 0) << "the extension is open";
  EXPECT_EQ(entry(38 - 18).IUINP, 22);
  const Words data = {1, 2, 3, 4, 5, 6};
  // Words 2998 to 3000 go to the main file and the last three to the extension, so reading all six
  // back uses the link in both directions.
  ip = 2998;
  MAWS02(1, ip, 6, data.data());
  Words back(6);
  ip = 2998;
  MARS02(1, ip, 6, back.data());
  EXPECT_EQ(back, data);
  EXPECT_EQ(dhs.IERR, 0);
}

}  // namespace
}  // namespace kelvo::database
