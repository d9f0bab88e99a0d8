// File names, opening with backups, renaming and the stop after a failed backup.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "platform/tests/scratch_root.hpp"
#include "services/files.hpp"
#include "services/stores.hpp"

namespace ks = kelvo::services;
namespace fio = kelvo::fio;
namespace fs = std::filesystem;

namespace {
// Any remains of an earlier run go first, since later checks such as "no .bak yet" hold only in a
// folder that starts empty.
fs::path work_dir(const char* sub) {
  fs::path d = kelvo::fio::test_support::work_root() / sub;
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}
// The stream is a temporary, so the text is flushed and the file closed before the next statement
// runs; an existing file is overwritten.
void write_file(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }
// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string read_file(const fs::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

TEST(FileName, JoinsTrimmedPartsWithinTheLength) {
  using namespace std::string_literals;
  EXPECT_EQ(ks::FILE_NAME("   ", "run.LIS  ", " "), "run.LIS");
  // The s suffix keeps the two NUL characters in the string; as a plain literal the name would end
  // before them and the trimming of NULs would go untested.
  EXPECT_EQ(ks::FILE_NAME("dir/ ", "run\0\0"s, ".LIS"), "dir/run.LIS");
  // 250 + 10 + 4 characters are cut to 255, so five letters of the middle part remain and the
  // extension is lost whole.
  const std::string joined = ks::FILE_NAME(std::string(250, 'p'), "abcdefghij", ".ext", 255);
  EXPECT_EQ(joined, std::string(250, 'p') + "abcde");
  EXPECT_EQ(ks::FILE_NAME("a", "b", "c", 2), "ab");
}

TEST(OpenFile, NewKeepsTheOldFileAsBackup) {
  const fs::path d = work_dir("backup");
  const std::string name = (d / "out.txt").string();
  int ios = -7;
  ks::program_stores = {};
  // The status starts at -7, so the 0 below must have been set by the call.
  ks::OPEN_FILE(41, "", name, "", "NEW", "FORMATTED", ios);  // no file yet: no backup
  ASSERT_EQ(ios, 0);
  EXPECT_FALSE(fs::exists(name + ".bak"));
  ASSERT_EQ(fio::write_line(41, "first"), 0);
  ks::CLOSE_FILE(41, ios);
  write_file(name + ".bak", "older backup\n");

  // The three parts join to the same path as name. PRINT has to make a backup just as NEW does,
  // and the rename has to replace the .bak written above.
  ks::OPEN_FILE(41, d.string() + "/", "out", ".txt", "PRINT", "FORMATTED", ios);
  ASSERT_EQ(ios, 0);
  ks::CLOSE_FILE(41, ios);
  EXPECT_EQ(read_file(name + ".bak"), "first\n");  // the older backup is gone
  EXPECT_EQ(read_file(name), "");
}

TEST(OpenFile, StatusWordsAndForms) {
  const fs::path d = work_dir("status");
  const std::string name = (d / "data.txt").string();
  write_file(name, "one\ntwo\n");
  int ios = 0;
  ks::program_stores = {};

  ks::OPEN_FILE(42, "", name, "", "APPEND", "FORMATTED", ios);  // only APPEND keeps the position
  ASSERT_EQ(ios, 0);
  ASSERT_EQ(fio::write_line(42, "three"), 0);
  ks::CLOSE_FILE(42, ios);
  EXPECT_EQ(read_file(name), "one\ntwo\nthree\n");

  // The status word is OLD, yet the unit reports READ: the restriction comes from the routine. The
  // first line read is "one", so the file stands at its start.
  ks::OPEN_FILE_READ(42, "", name, "", "OLD", "FORMATTED", ios);
  ASSERT_EQ(ios, 0);
  EXPECT_EQ(fio::INQUIRE_UNIT(42).action, "READ");
  std::string line;
  ASSERT_EQ(fio::read_line(42, line), 0);
  EXPECT_EQ(line, "one");
  ks::CLOSE_FILE(42, ios);

  ks::OPEN_FILE(42, "", (d / "missing").string(), "", "READ", "FORMATTED", ios);
  EXPECT_EQ(ios, fio::ERR_FILE_NOT_FOUND);

  // a word that is no status word (lower case, misspelt, blank) is a failed open, whatever
  // the caller's status held before
  for (const char* word : {"new", "NEWW", "REPLACE", ""}) {
    ios = 0;
    ks::OPEN_FILE(42, "", name, "", word, "FORMATTED", ios);
    EXPECT_EQ(ios, fio::ERR_KEYWORD_VALUE) << "'" << word << "'";
    EXPECT_FALSE(fio::unit_is_open(42)) << word;
    // data.txt exists at this point, so a word accepted as NEW would have left a .bak behind; its
    // absence shows that the word is refused before any renaming.
    EXPECT_FALSE(fs::exists(name + ".bak")) << word;
  }

  // A recl of 0 means that the record length is not compared for that form.
  struct F {
    const char* form;
    const char* opened_form;
    long long recl;
  };
  // The number after the equals sign becomes the record length and the IEEE- prefix is dropped.
  // From 12345 the first four digits count, which gives 1234.
  const F forms[] = {{"UNFORMATTED=80", "UNFORMATTED", 80},
                     {"IEEE-UNFORMATTED", "UNFORMATTED", 0},
                     {"FORMATTED=12345", "FORMATTED", 1234}};
  for (const auto& f : forms) {
    ks::OPEN_FILE(43, "", (d / "u.bin").string(), "", "UNKNOWN", f.form, ios);
    ASSERT_EQ(ios, 0) << f.form;
    const fio::Inquiry q = fio::INQUIRE_UNIT(43);
    EXPECT_EQ(q.form, f.opened_form) << f.form;
    if (f.recl > 0) {
      EXPECT_EQ(q.recl, f.recl) << f.form;
    }
    ks::CLOSE_UNIT(43, ios);
  }
}

// Status 0 means renamed, 1 that the source does not exist, -1 that the rename itself failed and
// -2 that a name is too long.
TEST(RenameFile, Statuses) {
  const fs::path d = work_dir("rename");
  int st = 99;
  ks::RENAME_FILE((d / "none").string(), (d / "x").string(), st);
  EXPECT_EQ(st, 1);
  // The length is judged before existence: no such file exists, yet the status is -2 and not 1.
  ks::RENAME_FILE(std::string(256, 'a'), "b", st);
  EXPECT_EQ(st, -2);
  write_file(d / "a", "A");
  write_file(d / "b", "B");
  // Trailing blanks of the source name are trimmed, and the existing target is replaced.
  ks::RENAME_FILE((d / "a").string() + "   ", (d / "b").string(), st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(read_file(d / "b"), "A");
  EXPECT_FALSE(fs::exists(d / "a"));
  write_file(d / "c", "C");
  // The source exists but the target's folder does not, so the system's rename fails and its
  // reason is kept for last_rename_error().
  ks::RENAME_FILE((d / "c").string(), (d / "no-dir" / "c").string(), st);
  EXPECT_EQ(st, -1);
  EXPECT_FALSE(ks::last_rename_error().empty());
}

TEST(OpenFile, FailedBackupStopsWithStatusOneAndSaysWhy) {
  const fs::path d = work_dir("failed");
  const std::string name = (d / "run.LIS").string();
  write_file(name, "old listing\n");
  // A file cannot be renamed onto a directory, so the backup step fails.
  fs::create_directories(name + ".bak/inside");  // a backup that cannot be replaced
  for (const int batch : {1, 2}) {
    ks::program_stores = {};
    ks::program_stores.batch_state = batch;
    testing::internal::CaptureStderr();
    int ios = 0;
    // OPEN_FILE ends the run here instead of handing back ios; run_until_stop catches that stop
    // and gives its exit status.
    const int status = kelvo::run_until_stop([&] { ks::OPEN_FILE(44, "", name, "", "NEW", "FORMATTED", ios); });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    // Batch state 1 writes the bare line with the reason in brackets, state 2 puts "Error: " in
    // front. The comparison covers the start of the line, as the reason's wording depends on the
    // system.
    const std::string expect = (batch == 1 ? "" : "Error: ") + std::string("RENAME FILE as .BAK FAILED: ") + name;
    EXPECT_EQ(err.substr(0, expect.size()), expect) << err;
    EXPECT_EQ(err.back(), '\n');
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    if (batch == 1) {
      EXPECT_NE(err.find(" ("), std::string::npos) << err;  // the reason
    }
    EXPECT_EQ(read_file(name), "old listing\n");  // nothing was overwritten
  }
}
