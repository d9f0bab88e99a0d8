// The buffer pool, the buffered transfer and the word transfer of MD-files, on scratch files
// of a data-handling system started with a pool of a few small buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "database/dhs.hpp"
#include "database/dhs_system.hpp"
#include "database/file_layer.hpp"
#include "test_support.hpp"

namespace kelvo::database {
namespace {

using Words = std::vector<std::int32_t>;
using testing::PrintCapture;
using testing::ShortTempDir;

constexpr int kNwr = 16;
// MD-files of the fixture: 1 buffered, 2 direct with sectors of 64 words, 3 reserved only.
constexpr int kBuffered = 1, kDirect = 2, kClosed = 3;
constexpr int J1 = 19;

struct PoolSetup {
  int buffers = 3;
  int nwr = kNwr;
  int niprl = 1;
};

// The control-array length that gives the pool exactly `buffers` buffers behind tables that
// end at `next`; 0 when none below 100000 does.
int lengt_for(int buffers, int nwr, int next) {
  const auto prime = [](int v) {
    for (int d = 3; d * d <= v; d += 2) {
      if (v % d == 0) return false;
    }
    return true;
  };
  for (int l = 300; l < 100000; ++l) {
    const int b = (l - next - 202) / (nwr + 8);
    int n = 3 * b + 2;
    if (n % 2 == 0) ++n;
    while (!prime(n)) n += 2;
    if (b > 2 && (l - (next + n + 5) - 199) / (nwr + 5) == buffers) return l;
  }
  return 0;
}

class Pool : public testing::DhsTest {
 protected:
  void SetUp() override {
    DhsTest::SetUp();
    start({});
  }
  // Starts the system afresh with exactly s.buffers buffers.
  void start(const PoolSetup& s) {
    const int iw = dhs.IW;
    reset_dhs();
    dhs.IW = iw;
    dhs.IPSWAL = dhs.IPSWMD = -1;
    dhs.NIPRL = s.niprl;
    const int lengt = lengt_for(s.buffers, s.nwr, 4 * 19 + 1 + 4 * 10 + 2);
    ASSERT_GT(lengt, 0);
    dhs.LENGT = lengt;
    int nwr = s.nwr;
    std::vector<int> none;
    // the restart path (one reserved SAVE-file) writes no header records: the files start empty
    std::vector<int> save_block = {kNwr};
    OPEN00(10, 3, -1, nwr, save_block, std::vector<int>{1, -64, 1}, std::vector<int>{0, 0},
           std::vector<int>{12, 13, 0}, std::vector<int>{0});
    ASSERT_EQ(dhs.IERR, 0);
    ASSERT_EQ(W(4), s.buffers);
    (void)out->lines();
  }
  // Block address -> owner word of the buffers in the chain of owner J.
  std::map<int, int> resident(int J = J1) {
    std::map<int, int> m;
    for (int x = W(J + 7); x != J; x = W(x + 7)) m[W(x + BUF_ADDR)] = W(x + BUF_OWNER);
    return m;
  }
  int buffer_of(int address, int J = J1) {
    for (int x = W(J + 7); x != J; x = W(x + 7)) {
      if (W(x + BUF_ADDR) == address) return x;
    }
    return 0;
  }
  // The file's words from word 1 on, read by the file layer past the pool.
  Words raw(int n, int J = J1) {
    Words w(static_cast<std::size_t>(n), -12345);
    const int got = IINP00(J - 18, n, w, 0, J - 18);
    w.resize(static_cast<std::size_t>(std::max(got, 0)));
    return w;
  }
  static Words ramp(int n, int from) {
    Words w(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) w[static_cast<std::size_t>(k)] = from + k;
    return w;
  }
  void write(int file, int address, const Words& w) {
    int ip = address;
    MAWS02(file, ip, static_cast<int>(w.size()), w.data());
    ASSERT_EQ(dhs.IERR, 0);
  }
  Words read(int file, int address, int n) {
    Words w(static_cast<std::size_t>(n), -1);
    int ip = address;
    MARS02(file, ip, n, w.data());
    EXPECT_EQ(dhs.IERR, 0);
    return w;
  }
};

TEST_F(Pool, LeastRecentlyUsedBufferIsStolen) {
  write(kBuffered, 1, ramp(4 * kNwr, 1));
  CLOS02();
  for (int block : {0, 1, 2}) (void)read(kBuffered, block * kNwr + 1, 1);
  EXPECT_EQ(resident(), (std::map<int, int>{{0, -J1}, {16, -J1}, {32, -J1}}));
  (void)read(kBuffered, 3 * kNwr + 1, 1);
  EXPECT_EQ(resident(), (std::map<int, int>{{16, -J1}, {32, -J1}, {48, -J1}})) << "block 1 had the smallest stamp";
  EXPECT_EQ(read(kBuffered, 1, 3), ramp(3, 1));
  EXPECT_EQ(resident(), (std::map<int, int>{{0, -J1}, {32, -J1}, {48, -J1}})) << "then block 2's buffer";
  // the chain runs from the most recently used buffer
  EXPECT_EQ(W(W(J1 + 7) + BUF_ADDR), 0);
  EXPECT_EQ(W(W(J1 + 6) + BUF_ADDR), 32);
}

TEST_F(Pool, StolenModifiedBufferIsWrittenAndACleanOneIsNot) {
  write(kBuffered, 1, ramp(3 * kNwr, 100));
  CLOS02();
  write(kBuffered, 5, Words{-5});            // block 0 modified again in its buffer
  (void)read(kBuffered, kNwr + 1, 1);        // block 1 clean
  const int clean = buffer_of(16);
  ASSERT_GT(clean, 0);
  W(clean + BUF_DATA + 2) = 999;             // seen in memory only: never written back
  EXPECT_EQ(raw(2 * kNwr)[4], 104) << "the modified word is still only in its buffer";
  (void)read(kBuffered, 2 * kNwr + 1, 1);    // third buffer: free
  write(kBuffered, 3 * kNwr + 1, Words{7});  // steals block 0 (modified): written
  EXPECT_EQ(raw(2 * kNwr)[4], -5);
  write(kBuffered, 4 * kNwr + 1, Words{8});  // steals block 1 (clean): not written
  EXPECT_EQ(raw(2 * kNwr)[kNwr + 2], 100 + kNwr + 2);
  EXPECT_EQ(resident().count(16), 0u);
}

TEST_F(Pool, CollidingBlocksShareASlotAndTheCheckRepairsIt) {
  const int nwhash = W(W(2) + 9);
  const int far = nwhash * kNwr;  // (far + 19) mod NWHASH = (0 + 19) mod NWHASH
  write(kBuffered, 1, Words{11});
  write(kBuffered, far + 1, Words{22});
  CLOS02();
  EXPECT_EQ(read(kBuffered, 1, 1), Words{11});
  EXPECT_EQ(read(kBuffered, far + 1, 1), Words{22});
  const long slot = W(2) + 11 + J1 % nwhash;
  EXPECT_EQ(W(slot), -2);
  EXPECT_EQ(read(kBuffered, 1, 1), Words{11}) << "found through the owner's chain";
  EXPECT_EQ(read(kBuffered, far + 1, 1), Words{22});
  // two more blocks: the third buffer is free, the fourth steals block 0's buffer
  (void)read(kBuffered, kNwr + 1, 1);
  (void)read(kBuffered, 2 * kNwr + 1, 1);
  EXPECT_EQ(resident().count(0), 0u);
  EXPECT_EQ(W(slot), -1);
  HCHK02();
  EXPECT_EQ(dhs.IERR, 0);
  EXPECT_EQ(W(slot), buffer_of(far));
  EXPECT_EQ(read(kBuffered, far + 1, 1), Words{22});
}

TEST_F(Pool, ChainSearchRepairsALoneMinusOne) {
  const int nwhash = W(W(2) + 9);
  const int far = nwhash * kNwr;
  write(kBuffered, 1, Words{1});
  write(kBuffered, far + 1, Words{2});
  (void)read(kBuffered, kNwr + 1, 1);
  (void)read(kBuffered, 2 * kNwr + 1, 1);  // steals block 0
  const long slot = W(2) + 11 + J1 % nwhash;
  ASSERT_EQ(W(slot), -1);
  EXPECT_EQ(read(kBuffered, far + 1, 1), Words{2});
  EXPECT_EQ(W(slot), buffer_of(far)) << "the lookup sets the slot to the buffer it found";
}

TEST_F(Pool, FlushEmptiesThePool) {
  write(kBuffered, 1, ramp(3 * kNwr, 1));
  CLOS02();
  EXPECT_EQ(dhs.IERR, 0);
  EXPECT_EQ(raw(3 * kNwr), ramp(3 * kNwr, 1));
  EXPECT_EQ(W(J1 + 7), J1);
  int free_count = 0;
  for (int x = W(W(2) + 7); x != W(2); x = W(x + 7)) {
    ++free_count;
    EXPECT_EQ((Words{W(x + BUF_ADDR), W(x + BUF_OWNER), W(x + BUF_STAMP), W(x + BUF_DATA)}), (Words{0, 0, 0, 0}));
  }
  EXPECT_EQ(free_count, 3);
  for (int h = 0; h < W(W(2) + 9); ++h) ASSERT_EQ(W(W(2) + 11 + h), 0) << h;
  (void)read(kBuffered, 1, 1);
  EXPECT_EQ(W(W(J1 + 7) + BUF_STAMP), 1) << "the next stamp is 1";
}

// Random writes and reads of words and of items against an in-memory copy.
TEST(PoolModel, RandomTransfersAgreeWithACopy) {
  ShortTempDir tmp("model");
  PrintCapture out(testing::fresh_dir(std::string("dhs_pool_model_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()) / "print.txt");
  std::mt19937 rng(20270101);
  int checked = 0;
  for (int buffers : {3, 4, 5}) {
    for (int g : {1, 2}) {
      SCOPED_TRACE("buffers " + std::to_string(buffers) + " g " + std::to_string(g));
      reset_dhs();
      dhs.IW = 61;
      dhs.IPSWAL = dhs.IPSWMD = -1;
      dhs.NIPRL = g;
      dhs.LENGT = lengt_for(buffers, kNwr, 2 * 19 + 1 + 4 * 10 + 2);
      int nwr = kNwr;
      std::vector<int> save_block = {kNwr};
      OPEN00(10, 1, -1, nwr, save_block, std::vector<int>{1}, std::vector<int>{0, 0}, std::vector<int>{12},
             std::vector<int>{0});
      ASSERT_EQ(dhs.IERR, 0);
      ASSERT_EQ(W(4), buffers);
      dhs.DIRTRA = 3 * kNwr;  // requests around it take both ways
      Words copy;
      for (int op = 0; op < 400; ++op) {
        const bool items = rng() % 2 == 0;
        const int unit = items ? g : 1;
        const int sizes[] = {1, 5, kNwr - 1, kNwr, kNwr + 1, 3 * kNwr - 1, 3 * kNwr, 3 * kNwr + 7, 5 * kNwr};
        const int n = sizes[rng() % 9] / unit + 1;
        const int limit_words = 40 * kNwr;
        const bool aligned = rng() % 3 == 0;
        int first = static_cast<int>(rng() % (limit_words / unit)) + 1;
        if (aligned) first = (first - 1) / (kNwr / unit) * (kNwr / unit) + 1;
        const std::size_t w0 = static_cast<std::size_t>(first - 1) * unit;
        const std::size_t nw = static_cast<std::size_t>(n) * unit;
        int ip = first;
        if (rng() % 2 == 0 || copy.empty()) {
          Words data(nw);
          for (auto& v : data) v = static_cast<std::int32_t>(rng());
          if (items) {
            MAWT02(1, ip, n, data.data());
          } else {
            MAWS02(1, ip, n, data.data());
          }
          ASSERT_EQ(dhs.IERR, 0);
          ASSERT_EQ(ip, first + n);
          if (copy.size() < w0 + nw) copy.resize(w0 + nw, 0);
          std::copy(data.begin(), data.end(), copy.begin() + static_cast<long>(w0));
        } else {
          Words got(nw, -7);
          if (items) {
            MARD02(1, ip, n, got.data());
          } else {
            MARS02(1, ip, n, got.data());
          }
          if (w0 + nw > copy.size()) {
            EXPECT_EQ(dhs.IERR, -3);
            dhs.IERR = 0;
            (void)out.lines();
            continue;
          }
          ASSERT_EQ(dhs.IERR, 0);
          ASSERT_TRUE(std::equal(got.begin(), got.end(), copy.begin() + static_cast<long>(w0))) << op;
          ++checked;
        }
        ASSERT_EQ(W(J1 + CB_MRC), static_cast<int>(copy.size()));
      }
      CLOS02();
      ASSERT_EQ(dhs.IERR, 0);
      Words file(copy.size(), -1);
      ASSERT_EQ(IINP00(1, static_cast<int>(copy.size()), file, 0, 1), static_cast<int>(copy.size()));
      EXPECT_EQ(file, copy);
    }
  }
  EXPECT_GT(checked, 300);
}

struct EdgeCase {
  const char* what;
  void (*call)(int& ipt, Words& a);
  int ipt_in;
  int ierr;
  int ipt_out;
};

TEST_F(Pool, WordTransferEdgeCases) {
  // a short file limit on the buffered file
  W(J1 + CB_KMAX) = 100;
  const EdgeCase cases[] = {
      {"NW 0", [](int& p, Words& a) { MAWS02(kBuffered, p, 0, a.data()); }, 5, 0, 5},
      {"NW -1", [](int& p, Words& a) { MAWT02(kBuffered, p, -1, a.data()); }, 5, -2, 5},
      {"IPT 0", [](int& p, Words& a) { MARS02(kBuffered, p, 1, a.data()); }, 0, -2, 0},
      {"file 4", [](int& p, Words& a) { MAWT02(4, p, 1, a.data()); }, 1, -2, 1},
      {"ends at KMAX", [](int& p, Words& a) { MAWT02(kBuffered, p, 10, a.data()); }, 91, 0, 101},
      {"one past KMAX", [](int& p, Words& a) { MAWT02(kBuffered, p, 10, a.data()); }, 92, -4, 92},
      {"MAWS02 past KMAX, no extension", [](int& p, Words& a) { MAWS02(kBuffered, p, 10, a.data()); }, 92, -4, 92},
      {"MAWT02 on a closed file", [](int& p, Words& a) { MAWT02(kClosed, p, 1, a.data()); }, 1, -218, 1},
      {"MAWI02 on a closed file", [](int& p, Words& a) { MAWI02(kClosed, p, 1, a.data()); }, 1, -4, 1},
      {"MARS02 on a closed file", [](int& p, Words& a) { MARS02(kClosed, p, 1, a.data()); }, 1, -3, 1},
      {"MARD02 on a closed file", [](int& p, Words& a) { MARD02(kClosed, p, 1, a.data()); }, 1, -3, 1},
      {"MARI02 on a closed file", [](int& p, Words& a) { MARI02(kClosed, p, 1, a.data()); }, 1, -3, 1},
      {"direct: 10 words at 1", [](int& p, Words& a) { MAWT02(kDirect, p, 10, a.data()); }, 1, 0, 65},
      {"direct: read them", [](int& p, Words& a) { MARS02(kDirect, p, 10, a.data()); }, 1, 0, 65},
      {"direct: off a sector", [](int& p, Words& a) { MAWS02(kDirect, p, 10, a.data()); }, 2, -5, 2},
      {"direct: past its data", [](int& p, Words& a) { MARD02(kDirect, p, 11, a.data()); }, 1, -3, 1},
  };
  Words a = ramp(64, 1);
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.what);
    dhs.IERR = 0;
    int ipt = c.ipt_in;
    c.call(ipt, a);
    EXPECT_EQ(dhs.IERR, c.ierr);
    EXPECT_EQ(ipt, c.ipt_out);
    const std::vector<std::string> lines = out->lines();
    if (c.ierr < 0) {
      ASSERT_GE(lines.size(), 5u);
      EXPECT_EQ(lines[3].substr(0, 23), " *** ERROR RETURN FROM ");
    } else {
      EXPECT_TRUE(lines.empty());
    }
  }
  EXPECT_EQ(W(19 * kDirect + CB_MRC), 10);
  // protected against writing
  dhs.IERR = 0;
  W(J1 + CB_KMAX) = -100;
  int ipt = 1;
  MAWS02(kBuffered, ipt, 1, a.data());
  EXPECT_EQ(dhs.IERR, -219);
  // a flag already set blocks every transfer and stays as it was
  dhs.IERR = -33;
  W(J1 + CB_KMAX) = 100;
  ipt = 1;
  MAWS02(kBuffered, ipt, 1, a.data());
  EXPECT_EQ(dhs.IERR, -33);
  EXPECT_EQ(ipt, 1);
  EXPECT_EQ(W(J1 + CB_MRC), 100) << "nothing was written";
}

TEST_F(Pool, BufferedDataEndsAtTheHighestWordWritten) {
  write(kBuffered, 1, ramp(5, 1));
  write(kBuffered, 6, ramp(5, 6));
  EXPECT_EQ(W(J1 + CB_MRC), 10);
  EXPECT_EQ(read(kBuffered, 1, 10), ramp(10, 1));
  Words a(11);
  int ipt = 1;
  MARS02(kBuffered, ipt, 11, a.data());
  EXPECT_EQ(dhs.IERR, -3);
  dhs.IERR = 0;
  // the buffered read itself takes one word beyond the data, not two
  ipt = 2;
  EXPECT_EQ(IBRD02(J1, 10, a.data(), ipt), 10);
  EXPECT_EQ(ipt, 12);
  ipt = 2;
  EXPECT_EQ(IBRD02(J1, 11, a.data(), ipt), -20);
}

TEST_F(Pool, ItemsOfTwoWords) {
  start({3, kNwr, 2});
  EXPECT_EQ(W(J1 + CB_NIPREA), 1002);
  const Words a = ramp(8, 1);
  int ipt = 3;
  MAWT02(kBuffered, ipt, 4, a.data());
  EXPECT_EQ(dhs.IERR, 0);
  EXPECT_EQ(ipt, 7);
  EXPECT_EQ(W(J1 + CB_MRC), 12);
  CLOS02();
  const Words file = raw(12);
  EXPECT_EQ(Words(file.begin() + 4, file.end()), a) << "words 5 to 12";
}

// An item address whose first word lies past the largest word address is refused: the product
// (IPT - 1) x g does not wrap round to a small address.
TEST_F(Pool, ItemAddressesPastTheWordRangeAreRefused) {
  start({3, kNwr, 2});
  using Call = void (*)(int&, Words&);
  struct Case {
    const char* what;
    Call call;
    int ipt;
    int ierr;
  };
  const Call wt = [](int& p, Words& a) { MAWT02(kBuffered, p, 1, a.data()); };
  const Call wi = [](int& p, Words& a) { MAWI02(kBuffered, p, 1, a.data()); };
  const Call rd = [](int& p, Words& a) { MARD02(kBuffered, p, 1, a.data()); };
  const Call ri = [](int& p, Words& a) { MARI02(kBuffered, p, 1, a.data()); };
  const int wrap = 1073741825;  // (IPT - 1) x 2 = 2^31: in 32 bits the word address -2^31 + 1
  const int below = 1073741824; // first word 2^31 - 1: beyond the limit and the data
  const Case cases[] = {{"MAWT02", wt, wrap, -2}, {"MAWI02", wi, wrap, -2}, {"MARD02", rd, wrap, -2},
                        {"MARI02", ri, wrap, -2}, {"MAWT02", wt, below, -4}, {"MAWI02", wi, below, -4},
                        {"MARD02", rd, below, -3},  {"MARI02", ri, below, -3}, {"MAWT02", wt, 2147483647, -2}};
  Words a = {5, 6};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.ipt));
    dhs.IERR = 0;
    int ipt = c.ipt;
    c.call(ipt, a);
    EXPECT_EQ(dhs.IERR, c.ierr);
    EXPECT_EQ(ipt, c.ipt);
    EXPECT_EQ(W(J1 + CB_MRC), 0) << "nothing written";
    (void)out->lines();
  }
}

TEST_F(Pool, GapBlocksAreClearedAndANewBlockHoldsIzero) {
  int izero = 7;
  IDHS00("IZERO", izero, 1);
  write(kBuffered, 1, ramp(3, 1));                // data in block 0 only
  write(kBuffered, 5 * kNwr + 11, ramp(5, 100));  // offset 10 of block 5
  // blocks 1 to 4 are on the file already, cleared to IZERO
  const Words file = raw(5 * kNwr);
  ASSERT_EQ(file.size(), static_cast<std::size_t>(5 * kNwr));
  EXPECT_TRUE(std::all_of(file.begin() + kNwr, file.end(), [](int v) { return v == 7; }));
  const int t = buffer_of(5 * kNwr);
  ASSERT_GT(t, 0);
  Words block(words_at(t + BUF_DATA), words_at(t + BUF_DATA) + kNwr);
  Words expected(kNwr, 7);
  std::copy_n(ramp(5, 100).begin(), 5, expected.begin() + 10);
  EXPECT_EQ(block, expected);
  EXPECT_EQ(W(J1 + CB_MRC), 5 * kNwr + 15);
  // with LZERO off no gap is filled
  int off = 0;
  IDHS00("LZERO", off, 1);
  write(kBuffered, 20 * kNwr + 1, Words{1});
  EXPECT_EQ(raw(20 * kNwr).size(), static_cast<std::size_t>(5 * kNwr))
      << "blocks 5 and 20 wait in their buffers and nothing was written between them";
}

TEST_F(Pool, DirectTransfersAroundTheThreshold) {
  int dirtra = 3 * kNwr;
  IDHS00("DIRTRA", dirtra, 1);
  (void)out->lines();
  write(kBuffered, 1, ramp(4 * kNwr, 1));  // 64 words at a block boundary: direct
  EXPECT_TRUE(resident().empty()) << "a direct write leaves no buffers";
  EXPECT_EQ(raw(4 * kNwr), ramp(4 * kNwr, 1));
  write(kBuffered, kNwr + 3, Words{-1, -2});  // block 1 modified in its buffer
  EXPECT_EQ(raw(4 * kNwr)[kNwr + 2], kNwr + 3);
  Words expected = ramp(4 * kNwr, 1);
  expected[kNwr + 2] = -1;
  expected[kNwr + 3] = -2;
  EXPECT_EQ(read(kBuffered, 1, 4 * kNwr), expected) << "the buffered block overlays the direct read";
  EXPECT_EQ(resident().size(), 1u) << "the direct read brought no block into the pool";
  CLOS02();
  (void)read(kBuffered, 1, 3 * kNwr - 1);
  EXPECT_EQ(resident().size(), 3u) << "DIRTRA - 1 words go through buffers";
  // a direct write drops the buffers it covers without writing them (its first block is not
  // buffered: a buffered first block takes the words itself)
  CLOS02();
  (void)read(kBuffered, kNwr + 1, 2 * kNwr);
  ASSERT_EQ(resident().size(), 2u);
  W(buffer_of(kNwr) + BUF_OWNER) = J1;  // as if modified
  W(buffer_of(kNwr) + BUF_DATA) = 555;
  write(kBuffered, 1, ramp(3 * kNwr, 1000));
  EXPECT_TRUE(resident().empty());
  CLOS02();
  EXPECT_EQ(raw(3 * kNwr), ramp(3 * kNwr, 1000));
}

TEST_F(Pool, WriteBehindWritesTheLeastRecentlyUsedModifiedBuffer) {
  int on = 1;
  IDHS00("LASY", on, 1);
  write(kBuffered, 1, Words{41});
  EXPECT_EQ(resident(), (std::map<int, int>{{0, J1}})) << "one buffer: nothing written behind";
  write(kBuffered, kNwr + 1, Words{42});
  EXPECT_EQ(resident(), (std::map<int, int>{{0, -J1}, {16, J1}})) << "block 0 was written and is clean";
  EXPECT_EQ(raw(1), Words{41});
  EXPECT_EQ(W(J1 + CB_PENDING), 0) << "the file layer finished the write at once";
}

// Small writes one after the other go into the buffer at the front of the file's chain, also
// when that buffer is clean (it was only read): it turns modified and the flush writes it.
TEST_F(Pool, WritesIntoTheMostRecentlyUsedBufferKeepOneBufferPerBlock) {
  write(kBuffered, 1, ramp(2 * kNwr, 1));
  CLOS02();
  (void)read(kBuffered, 1, 1);
  ASSERT_EQ(resident(), (std::map<int, int>{{0, -J1}}));
  write(kBuffered, 3, Words{-3});
  write(kBuffered, 4, Words{-4});
  EXPECT_EQ(resident(), (std::map<int, int>{{0, J1}})) << "one buffer for the block, now modified";
  HCHK02();
  EXPECT_EQ(dhs.IERR, 0);
  CLOS02();
  Words want = ramp(2 * kNwr, 1);
  want[2] = -3;
  want[3] = -4;
  EXPECT_EQ(raw(2 * kNwr), want);
}

TEST_F(Pool, AWholeBlockWriteInsideTheDataReadsNothing) {
  write(kBuffered, 1, ramp(3 * kNwr, 1));
  CLOS02();
  ASSERT_EQ(IERC00(J1 - 18), 0);  // the file layer counts the words it moves from here on
  int ip = kNwr + 1;
  const Words whole = ramp(kNwr, 50);
  ASSERT_EQ(IBWT02(J1, kNwr, whole.data(), ip), kNwr);
  EXPECT_EQ(entry(J1 - 18).NWTRAN, 0);
  ip = 2 * kNwr + 2;
  ASSERT_EQ(IBWT02(J1, 3, whole.data(), ip), 3);
  EXPECT_EQ(entry(J1 - 18).NWTRAN, kNwr) << "a partial write reads its block first";
}

// ---- trace ------------------------------------------------------------------------------------

const std::string kStepHeading = std::string(" TEXT OP UNIT INDX    N      IP   IA    LAD     IST ") + "      " +
                                 "MRC     L       IRD    ISKR    IBUF NBUF" + "   IACCL LADASY";
const std::string kPageHeading = std::string(" TEXT OP UNIT INDX    N      IP   IA    INDI    IST ") + "      " +
                                 "MRC     INDE    IPF    IPB     IPOS NWTR      NWSI";

long count_starting(const std::vector<std::string>& lines, const std::string& head) {
  return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(head, 0) == 0; });
}

// A part-block write (5 words) and a whole-block write, straight through the buffered transfer.
void two_writes() {
  const Words a(kNwr, 7);
  int ip = 1;
  ASSERT_EQ(IBWT02(J1, 5, a.data(), ip), 5);
  ip = kNwr + 1;
  ASSERT_EQ(IBWT02(J1, kNwr, a.data(), ip), kNwr);
}

struct TraceLevel {
  int IPSWMD, IPSWCD;
  bool counted;        // calls counted
  bool words;          // words counted
  long step_lines;     // lines of the steps (heading excluded)
  bool chain;          // owner's chain listed
};

TEST_F(Pool, TraceCountsAndPrintsByLevel) {
  // each write: request, one block step, end
  const TraceLevel levels[] = {
      {0, 0, false, false, 0, false}, {1, 0, true, false, 0, false}, {-2, 0, true, true, 0, false},
      {2, 0, true, true, 0, false},   {3, 0, true, true, 6, false},  {1, 3, true, true, 6, false},
      {-4, 0, true, true, 6, true},
  };
  for (const TraceLevel& c : levels) {
    SCOPED_TRACE("IPSWMD " + std::to_string(c.IPSWMD) + " IPSWCD " + std::to_string(c.IPSWCD));
    start({});
    dhs.IPSWMD = c.IPSWMD;
    dhs.IPSWCD = c.IPSWCD;
    two_writes();
    const PoolTrace& t = dhs.trace;
    EXPECT_EQ(t.calls[STEP_REQUEST], c.counted ? 2 : 0);
    EXPECT_EQ(t.calls[STEP_PART], c.counted ? 1 : 0);
    EXPECT_EQ(t.calls[STEP_BLOCK], c.counted ? 1 : 0);
    EXPECT_EQ(t.calls[STEP_DONE], c.counted ? 2 : 0);
    // part block: its 5 words; whole block: NWR; request and end: N
    EXPECT_EQ(t.words[STEP_PART], c.words ? 5 : 0);
    EXPECT_EQ(t.words[STEP_BLOCK], c.words ? kNwr : 0);
    EXPECT_EQ(t.words[STEP_REQUEST], c.words ? 5 + kNwr : 0);
    const std::vector<std::string> lines = out->lines();
    EXPECT_EQ(count_starting(lines, kStepHeading), c.step_lines > 0 ? 1 : 0);
    EXPECT_EQ(count_starting(lines, " IBWT"), c.step_lines);
    EXPECT_EQ(count_starting(lines, "      CHAIN") > 0, c.chain);
    if (c.step_lines > 0) {
      // the line of the whole block: name, step kind, file identifier, owner, words left, offset
      const auto it = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind(" IBWT  2", 0) == 0; });
      ASSERT_NE(it, lines.end());
      std::istringstream in(it->substr(5));
      int kind = 0, unit = 0, owner = 0, n = 0, ip = 0, ia = 0, lad = 0;
      in >> kind >> unit >> owner >> n >> ip >> ia >> lad;
      EXPECT_EQ(std::vector<int>({kind, unit, owner, n, ip, ia}), std::vector<int>({2, J1 - 18, J1, kNwr, kNwr, 1}));
      EXPECT_EQ(lad, buffer_of(kNwr));
    }
  }
}

TEST_F(Pool, TraceHeadingComesBackEvery25Lines) {
  dhs.IPSWMD = 3;
  const Words a(1, 3);
  for (int k = 0; k < 30; ++k) {
    int ip = k + 1;
    ASSERT_EQ(IBWT02(J1, 1, a.data(), ip), 1);
  }
  // three steps a write: 90 lines, headings before lines 1, 26, 51 and 76
  const std::vector<std::string> lines = out->lines();
  EXPECT_EQ(count_starting(lines, " IBWT"), 90);
  ASSERT_EQ(count_starting(lines, kStepHeading), 4);
  std::vector<long> at;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == kStepHeading) at.push_back(static_cast<long>(i));
  }
  EXPECT_EQ(at, (std::vector<long>{0, 26, 52, 78}));
}

TEST_F(Pool, TraceWordsByStepKind) {
  dhs.IPSWMD = 2;
  struct Case {
    int kind, N, IP;
    long long words;
  };
  // partial block: up to the end of IP's block; buffer steps: NWR; the others: N
  const Case cases[] = {
      {STEP_PART, 40, 3, kNwr - 3}, {STEP_PART, 2, 3, 2},      {STEP_BLOCK, 40, 0, kNwr}, {STEP_GAP, 1, 0, kNwr},
      {STEP_FILL, 3, 0, kNwr},     {STEP_WRITEBACK, 0, 0, kNwr}, {STEP_DIRECT, 40, 0, 40}, {STEP_OVERLAY, 9, 0, 9},
      {STEP_REQUEST, 123, 0, 123},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + " N " + std::to_string(c.N) + " IP " + std::to_string(c.IP));
    const long long before = dhs.trace.words[c.kind], calls = dhs.trace.calls[c.kind];
    trace_step(OP_IBRD, c.kind, J1, c.N, c.IP, 0, 0);
    EXPECT_EQ(dhs.trace.words[c.kind] - before, c.words);
    EXPECT_EQ(dhs.trace.calls[c.kind] - calls, 1);
  }
  // a failing step is printed, not counted
  const long long calls = dhs.trace.calls[STEP_DIRECT], words = dhs.trace.words[STEP_DIRECT];
  trace_step(OP_IBRD, STEP_DIRECT, J1, 40, 0, 0, 0);
  (void)out->lines();
  trace_failure(-6);
  EXPECT_EQ(dhs.trace.calls[STEP_DIRECT], calls + 1);
  EXPECT_EQ(dhs.trace.words[STEP_DIRECT], words + 40);
  EXPECT_EQ(count_starting(out->lines(), " IERR  5"), 1);
}

TEST_F(Pool, PageStepsPrintOnlyFromLevel3WithTheirHeading) {
  for (int level : {2, 3, 4}) {
    SCOPED_TRACE(level);
    start({});
    dhs.IPSWMD = level;
    write(kBuffered, 1, ramp(3, 1));
    (void)out->lines();
    for (int op : {OP_IAWT, OP_IARD, OP_ICHK}) trace_step(op, 1, J1, 3, 0, 0, buffer_of(0));
    EXPECT_EQ(dhs.trace.calls[1], 1 + 3) << "the write's part block and the three page steps";
    EXPECT_EQ(dhs.trace.words[1], 3) << "page steps move no words of the count";
    const std::vector<std::string> lines = out->lines();
    EXPECT_EQ(count_starting(lines, kPageHeading), level >= 3 ? 1 : 0);
    for (const char* name : {" IAWT  1", " IARD  1", " ICHK  1"}) EXPECT_EQ(count_starting(lines, name), level >= 3 ? 1 : 0);
    EXPECT_EQ(count_starting(lines, "      CHAIN"), level >= 4 ? 3 : 0) << "one buffer in the chain";
  }
}

TEST_F(Pool, FailingStepIsTracedUnderIerr) {
  W(J1 + CB_KMAX) = 100;
  const Words a(10, 1);
  struct Case {
    const char* what;
    int IPSWMD;
    bool maws;
    bool traced;
  };
  // MAWS02 always, the other writers only with a positive IPSWMD
  const Case cases[] = {
      {"MAWS02 silent", -1, true, true}, {"MAWT02 silent", -1, false, false}, {"MAWT02 level 1", 1, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dhs.IPSWMD = c.IPSWMD;
    dhs.IERR = 0;
    int ip = 95;
    if (c.maws) {
      MAWS02(kBuffered, ip, 10, a.data());
    } else {
      MAWT02(kBuffered, ip, 10, a.data());
    }
    EXPECT_EQ(dhs.IERR, -4);
    const std::vector<std::string> lines = out->lines();
    const auto ierr = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind(" IERR", 0) == 0; });
    EXPECT_EQ(ierr != lines.end(), c.traced);
    if (ierr != lines.end()) {
      // behind the error report's argument line, before the walk-back
      const auto args = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("IFILE=") != std::string::npos && l.find("MRC=") != std::string::npos;
      });
      EXPECT_LT(args, ierr);
      EXPECT_NE(ierr->find("    -4"), std::string::npos) << *ierr;
    }
  }
}

TEST_F(Pool, TraceCountsModifiedAndCleanBuffersPerOwner) {
  dhs.IPSWMD = 1;
  const auto held = [] { return dhs.trace.held[J1]; };
  using Held = std::pair<long long, long long>;
  write(kBuffered, 1, ramp(2 * kNwr + 1, 1));
  EXPECT_EQ(held(), Held(3, 0)) << "three blocks written";
  CLOS02();
  EXPECT_EQ(held(), Held(0, 0));
  (void)read(kBuffered, 1, 1);
  (void)read(kBuffered, kNwr + 1, 1);
  EXPECT_EQ(held(), Held(0, 2));
  write(kBuffered, 2, ramp(1, 50));
  EXPECT_EQ(held(), Held(1, 1)) << "the clean block 0 became modified";
  (void)read(kBuffered, 2 * kNwr + 1, 1);
  (void)read(kBuffered, 3, 1);
  EXPECT_EQ(held(), Held(1, 2)) << "pool full";
  // the least recently used buffer (block 1, clean) is stolen for a write of block 3
  write(kBuffered, 3 * kNwr + 1, ramp(1, 60));
  EXPECT_EQ(resident().count(kNwr), 0u);
  EXPECT_EQ(held(), Held(2, 1));
}

}  // namespace
}  // namespace kelvo::database
