#pragma once
// Save files written word by word for the loader tests: a writer of the block layout (kind word,
// control block with its marks and control words, data blocks with sequence numbers) onto the
// save files the data-handling system opens, and the frame that opens it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "database/detail.hpp"
#include "database/dhs.hpp"
#include "database/dhs_system.hpp"
#include "database/file_layer.hpp"
#include "database/md_files.hpp"
#include "database/save_file.hpp"
#include "services/messag.hpp"
#include "test_support.hpp"

namespace kelvo::database::testing {

using Words = std::vector<std::int32_t>;

// Blocks of one save file of nwsr words each.
struct SaveFileImage {
  explicit SaveFileImage(int words) : nwsr(words) {}
  int nwsr;
  std::vector<Words> blocks;

  Words& add(Words head) {
    head.resize(static_cast<std::size_t>(nwsr), 0);
    blocks.push_back(std::move(head));
    return blocks.back();
  }
  void empty() { add({BLOCK_EMPTY}); }
  void skip() { add({BLOCK_SKIP, 99, 99}); }
  static constexpr int kCountOfWords = -2147483647;   // the count of the words given
  // A control block with nwc or the count of its words.
  void control(int m1, int m2, const Words& words, int nwc = kCountOfWords) {
    Words b = {BLOCK_CONTROL, m1, m2, nwc == kCountOfWords ? static_cast<int>(words.size()) : nwc};
    b.insert(b.end(), words.begin(), words.end());
    add(b);
  }
  // A data block with ndwr or the count of its words.
  void data(int seq, const Words& words, int ndwr = kCountOfWords) {
    Words b = {BLOCK_DATA, seq, ndwr == kCountOfWords ? static_cast<int>(words.size()) : ndwr};
    b.insert(b.end(), words.begin(), words.end());
    add(b);
  }
  // A whole record: its control block and its stream in full data blocks numbered from 1.
  void record(int m1, int m2, const Words& control_words, const Words& stream) {
    control(m1, m2, control_words);
    const std::size_t per = static_cast<std::size_t>(nwsr - SAVE_BLOCK_HEADER);
    int seq = 1;
    for (std::size_t k = 0; k < stream.size(); k += per) {
      data(seq++, Words(stream.begin() + static_cast<long>(k),
                        stream.begin() + static_cast<long>(std::min(stream.size(), k + per))));
    }
  }
  void end() {
    empty();
    empty();
  }
};

// The data-handling system with 100 CD-arrays, two database files and two save files of
// `block` words (kBlock unless a test sets it before SetUp): number 1 sequential, number 2 direct access.
class SaveFileTest : public DhsTest {
 protected:
  static constexpr int kBlock = 10;
  static constexpr int kSequential = 1, kDirect = 2;
  void SetUp() override {
    DhsTest::SetUp();
    save_reader = {};
    seen.clear();
    dhs.IPSWAL = dhs.IPSWMD = dhs.IPSWCD = -1;
    services::message_module = {};
    int nstars = 5, mstaru = 2;
    services::MESSAG(61, nstars, mstaru);
    int nwr = 0;
    std::vector<int> none, mnwsr = {block, block};
    OPEN00(100, 2, 2, nwr, mnwsr, std::vector<int>{1, 1}, std::vector<int>{7, 8}, std::vector<int>{0, 0},
           std::vector<int>{31, -32});
    ASSERT_EQ(dhs.IERR, 0);
    for (int f = 1; f <= 2; ++f) {
      std::string s = detail::fit("NEW", 8);
      int nws = md_nws[f - 1];
      MAOP02(f, nws, 20 + f, (dir / ("f" + std::to_string(f) + ".ktn")).string(), s);
      ASSERT_EQ(dhs.IERR, 0);
    }
    dhs.IPSWAL = dhs.IPSWMD = dhs.IPSWCD = dhs.IPSWSA = 0;
    (void)out->lines();
  }
  void TearDown() override {
    save_reader = {};
    DhsTest::TearDown();
  }
  int block = kBlock;   // block size of both save files
  std::array<int, 2> md_nws = {1, 1};   // sector words of the database files as MAOP02 takes them
  static int row(int isfile) { return 19 * (dhs.NMDF + isfile); }
  // Writes the image onto save file isfile and sets the reader up at its start.
  void write(int isfile, const SaveFileImage& image) {
    const int indf = W(row(isfile) + CB_INDF);
    int address = 0;
    for (Words b : image.blocks) {
      if (isfile == kSequential) {
        ASSERT_EQ(ITPO00(indf, b), block);
      } else {
        ASSERT_EQ(IOUT00(indf, block, b, address, indf), block);
        address += block;
      }
    }
    int f = isfile;
    SADM04(f);
    TPRW04(f);
    ASSERT_EQ(dhs.IERR, 0);
  }
  // n words of CD-array ia from ip on.
  static Words cd(int ia, int ip, int n) {
    Words w(static_cast<std::size_t>(n));
    NCDR01(ia, ip, n, w.data());
    return w;
  }
  bool printed(const std::string& line) {
    const auto l = out->lines();
    seen.insert(seen.end(), l.begin(), l.end());
    return std::find(seen.begin(), seen.end(), line) != seen.end();
  }
  std::vector<std::string> seen;
};

}  // namespace kelvo::database::testing
