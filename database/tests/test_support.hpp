#pragma once
// Scratch folder and small file helpers of the database tests.
#include <cstdint>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/tests/scratch_root.hpp"
#include "services/config.hpp"

namespace kelvo::database::testing {

// A fresh folder for one test inside the test program's scratch folder (never below TMPDIR,
// which the short temporary folders below move).
inline std::filesystem::path fresh_dir(const std::string& name) {
  const std::filesystem::path d = fio::test_support::work_root() / name;
  std::filesystem::remove_all(d);
  std::filesystem::create_directories(d);
  return d;
}

// A fresh folder with a short name for TMPDIR (the temporary-file prefix keeps 80 characters
// of it, so it lies in /tmp, named by the process id), removed again at the end of the test,
// also one that fails, when TMPDIR is set back to what it was. A program computes its
// temporary-file prefix once; each test starts as a new program would.
class ShortTempDir {
 public:
  explicit ShortTempDir(const std::string& tag)
      : folder_(std::filesystem::path("/tmp") / ("kdb" + std::to_string(::getpid()) + tag)) {
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    ::setenv("TMPDIR", folder_.path().c_str(), 1);
    services::installation_cache.temp_prefix.clear();
  }
  ~ShortTempDir() {
    if (old_)
      ::setenv("TMPDIR", old_->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
    services::installation_cache.temp_prefix.clear();
  }  // then the folder goes
  ShortTempDir(const ShortTempDir&) = delete;
  ShortTempDir& operator=(const ShortTempDir&) = delete;
  [[nodiscard]] const std::filesystem::path& path() const { return folder_.path(); }

 private:
  fio::test_support::ScratchFolder folder_;
  std::optional<std::string> old_;
};

inline std::vector<char> file_bytes(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::filesystem::path& p, const void* data, std::size_t n) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(static_cast<const char*>(data), static_cast<std::streamsize>(n));
}

// Words of a file in native order.
inline std::vector<std::int32_t> file_words(const std::filesystem::path& p) {
  const std::vector<char> b = file_bytes(p);
  std::vector<std::int32_t> w(b.size() / 4);
  std::copy(b.begin(), b.begin() + static_cast<long>(w.size() * 4), reinterpret_cast<char*>(w.data()));
  return w;
}

// The word that holds four characters of text, the first in the lowest byte.
inline std::int32_t text_word(const char* four) {
  std::int32_t w = 0;
  std::copy(four, four + 4, reinterpret_cast<char*>(&w));
  return w;
}

inline std::vector<std::string> file_lines(const std::filesystem::path& p) {
  std::ifstream f(p);
  std::vector<std::string> lines;
  for (std::string s; std::getline(f, s);) lines.push_back(s);
  return lines;
}

}  // namespace kelvo::database::testing

#include <gtest/gtest.h>

#include "database/areas.hpp"
#include "database/dhs.hpp"
#include "database/dhs_system.hpp"
#include "database/records.hpp"
#include "database/toolkit.hpp"
#include "platform/fio.hpp"
#include "services/messag.hpp"

namespace kelvo::database::testing {

// Starts the library afresh and sends the print unit IW to a file whose lines lines() returns.
class PrintCapture {
 public:
  explicit PrintCapture(std::filesystem::path file, int unit = 61) : file_(std::move(file)), unit_(unit) {
    reset_dhs();
    std::filesystem::remove(file_);
    fio::OpenSpec spec;
    spec.file = file_.string();
    spec.status = "REPLACE";
    ok_ = fio::OPEN(unit_, spec) == 0;
    dhs.IW = unit_;
  }
  ~PrintCapture() { (void)fio::CLOSE(unit_); }
  PrintCapture(const PrintCapture&) = delete;
  PrintCapture& operator=(const PrintCapture&) = delete;
  [[nodiscard]] bool ok() const { return ok_; }
  // Every line printed since the last call.
  std::vector<std::string> lines() {
    (void)fio::FLUSH(unit_);
    std::vector<std::string> all = file_lines(file_);
    std::vector<std::string> fresh(all.begin() + static_cast<long>(std::min(seen_, all.size())), all.end());
    seen_ = all.size();
    return fresh;
  }

 private:
  std::filesystem::path file_;
  int unit_;
  bool ok_ = false;
  std::size_t seen_ = 0;
};

// The frame of a data-handling test: a short temporary folder of its own (TMPDIR, where the
// scratch files go), the print unit on a file in a folder named for the test, and a fresh
// library state at both ends.
class DhsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp.emplace("dhs");
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = fresh_dir(std::string(info->test_suite_name()) + "_" + info->name());
    out.emplace(dir / "print.txt");
    ASSERT_TRUE(out->ok());
  }
  void TearDown() override {
    out.reset();
    reset_dhs();
    tmp.reset();
  }
  fio::test_support::KeepWorkingFolder keep_folder;  // a case that changes into dir moves no other
  std::filesystem::path dir;
  std::optional<ShortTempDir> tmp;
  std::optional<PrintCapture> out;
};

// The detail line of a report as the message routine prints it: the routine line, then one
// blank and the text.
inline std::vector<std::string> logged(const std::string& detail) {
  return {" ROUTINE CMSG00 CALLED:", " " + detail};
}


// The library's own state cleared: records, areas and the toolkit's tables.
inline void clear_database_library() {
  dhs_messages = {};
  records = {};
  areas = {};
  toolkit = {};
}

// The library started afresh as the program's start leaves it: the toolkit's unit table, the
// MD-files on the units given (no file open yet) and the message module on the print unit 61.
// After reset_dhs (the print capture of these tests does it).
inline void start_database_library(const std::vector<int>& md_units) {
  clear_database_library();
  int st = 0;
  KTFURL(1, st);
  for (int u = 1; u <= TOOLKIT_UNITS; ++u) toolkit.unit_state(u) = (u == 10 || u >= 45) ? UNIT_INTERNAL : UNIT_FREE;
  dhs.IPSWAL = dhs.IPSWMD = dhs.IPSWCD = -1;
  services::message_module = {};
  int nstars = 5, mstaru = 5;
  services::MESSAG(61, nstars, mstaru);
  int nwr = 0;
  std::vector<int> none;
  const std::vector<int> sizes(md_units.size(), 1);
  OPEN00(100, static_cast<int>(md_units.size()), 0, nwr, none, sizes, std::vector<int>{7, 8}, md_units, none);
  ASSERT_EQ(dhs.IERR, 0);
  dhs.IPSWAL = 0;
}

}  // namespace kelvo::database::testing
