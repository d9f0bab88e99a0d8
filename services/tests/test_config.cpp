// The configuration file: where it is found, includes, options, kept lines, key lookups and
// the installation description.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/tests/scratch_root.hpp"
#include "services/auxlib.hpp"
#include "services/config.hpp"
#include "services/stores.hpp"

namespace ks = kelvo::services;
namespace fs = std::filesystem;

namespace {

// An installation directory and an empty profile directory of the test's own.
class Config : public testing::Test {
 protected:
  // Each test gets a directory named after itself, wiped first so that files of an earlier run
  // cannot be found. It also becomes the current directory, because included files and config.dbg
  // are looked for there. The global stores and cached facts are cleared before the program
  // identity is put in.
  void SetUp() override {
    root_ = kelvo::fio::test_support::work_root() / testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(root_);
    fs::create_directories(root_ / "install" / "etc");
    fs::create_directories(root_ / "profile");
    setenv("KELVO_INSTALL", (root_ / "install").c_str(), 1);
    setenv("KELVO_PROFILE_DIR", (root_ / "profile").c_str(), 1);
    old_cwd_ = fs::current_path();
    fs::current_path(root_);
    ks::program_stores = {};
    ks::config_table = {};
    ks::installation_cache = {};
    ks::platform_facts = {};
    std::string id = "KELVO_SOLVE";
    ks::PROGRAM_ID_STORE("PUT", id);
  }
  // The current directory belongs to the whole process, so a later test would otherwise start
  // inside this one's directory.
  void TearDown() override { fs::current_path(old_cwd_); }

  // Records of a configuration file: every text gets the two leading columns.
  void write(const fs::path& p, const std::vector<std::string>& lines) {
    std::ofstream f(p);
    // Lines are written exactly as given, so the callers' texts already carry the two leading
    // columns.
    for (const auto& l : lines) f << l << "\n";
  }
  fs::path local() const { return root_ / "install" / "etc" / "lconfig.cfg"; }
  fs::path base() const { return root_ / "install" / "etc" / "q80cnfg"; }
  int read() {
    // Starts from 99 so that a status of 0 must have been set by the call.
    int status = 99;
    ks::CONFIG_READ(99, "KELVO_SOLVE", status);
    return status;
  }
  static std::vector<std::string> get(const char* key, int capacity, int& count) {
    std::vector<std::string> v;
    ks::CONFIG_GET("GET", key, v, capacity, count, 12);
    // Values come back padded to 12 characters. For a blank value find_last_not_of gives npos, and
    // npos + 1 wraps to 0, which leaves an empty text.
    for (auto& s : v) s = s.substr(0, s.find_last_not_of(' ') + 1);
    return v;
  }
  static std::vector<std::string> notes() {
    // Offers room for ten notes of 132 characters; n then tells how many were filled and the list
    // is shortened to that.
    std::vector<std::string> lines(10, std::string(132, ' '));
    int n = 0, st = 0;
    ks::TEXT_STORE("GET", "CFGFIL", lines, 10, n, st);
    lines.resize(n);
    for (auto& s : lines) s = s.substr(0, s.find_last_not_of(' ') + 1);
    return lines;
  }
  static std::string host(std::size_t len = 20) {
    // The length passed in decides where the name is cut, so callers choose it to suit the field
    // they compare with.
    std::string h(len, ' ');
    ks::COMPUTER_NAME(h);
    return h.substr(0, h.find_last_not_of(' ') + 1);
  }
  fs::path root_, old_cwd_;
};

}  // namespace

TEST_F(Config, NoFileAnywhereAnswersCommas) {
  EXPECT_NE(read(), 0);
  EXPECT_TRUE(ks::config_table.lines.empty());
  int count = -1;
  // A key that is not found fills the requested places with commas, while count stays 0. The comma
  // is therefore a filler and not a value from a file.
  EXPECT_EQ(get("INSTALLATION", 3, count), (std::vector<std::string>{",", ",", ","}));
  EXPECT_EQ(count, 0);
  // The absent local file leaves no note; both base files do.
  const std::string base_name = (root_ / "install").string() + "/etc/q80cnfg";
  const std::string failed = ("Configuration file failed: " + base_name).substr(0, 132);  // a text-store line
  EXPECT_EQ(notes(), (std::vector<std::string>{failed, failed}));
}

TEST_F(Config, IncludesNestInTableOrderAndMissingOnesAreSkipped) {
  // An include is not expanded in place. Its lines go behind those already in the table, so AFTER
  // comes before FROM-INC1, and the lines of inc2.cfg follow those of inc1.cfg. The @ lines
  // themselves stay in the table.
  write(local(), {"  INSTALLATION  Yard-7", "  @inc1.cfg", "  @missing.cfg", "  AFTER one"});
  write(root_ / "inc1.cfg", {"  FROM-INC1 a b", "  @inc2.cfg"});
  // Text starts in the third column: a dot in the first makes the line a comment, but another mark
  // such as x does not, and LOCAL-ADDRESSES is kept.
  write(root_ / "inc2.cfg", {"  FROM-INC2 c", ". a comment", "x LOCAL-ADDRESSES  first second"});
  // No base file is written in this test, so the status is -29, yet the lines of the local file
  // remain usable.
  EXPECT_EQ(read(), fs::exists(base()) ? 0 : -29);
  std::vector<std::string> keys;
  for (const auto& l : ks::config_table.lines) keys.push_back(l.substr(0, l.find(' ')));
  EXPECT_EQ(keys, (std::vector<std::string>{"INSTALLATION", "@inc1.cfg", "@missing.cfg", "AFTER", "FROM-INC1",
                                             "@inc2.cfg", "FROM-INC2", "LOCAL-ADDRESSES"}));
  int count = 0;
  // The third place was asked for but has no value, so it holds the comma and count says 2.
  EXPECT_EQ(get("FROM-INC1", 3, count), (std::vector<std::string>{"a", "b", ","}));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(get("LOCAL-ADDRESSES", 2, count), (std::vector<std::string>{"first", "second"}));
  std::string inst(50, ' '), proc(50, ' '), os(50, ' ');
  int machine = 0;
  bool upper = true;
  ks::INSTALLATION_INFO(inst, proc, os, machine, upper);
  // The field has 50 characters: "Yard-7 " takes 7 and leaves 43 for the computer name.
  EXPECT_EQ(inst.substr(0, inst.find_last_not_of(' ') + 1), "Yard-7 " + host(49).substr(0, 43));
  EXPECT_FALSE(upper);
}

TEST_F(Config, LocalFileFirstThenTheBaseFile) {
  write(local(), {"  SHARED local", "  ONLY-LOCAL 1"});
  write(base(), {"  SHARED base", "  ONLY-BASE 2", "  LETTER-CASE upper"});
  EXPECT_EQ(read(), 0);
  int count = 0;
  // SHARED is in both files. The local lines come first in the table and the lookup takes the
  // first hit.
  EXPECT_EQ(get("SHARED", 1, count)[0], "local");
  EXPECT_EQ(get("ONLY-BASE", 1, count)[0], "2");
  EXPECT_FALSE(ks::LETTER_CASE());  // only the exact upper-case word counts
  EXPECT_EQ(notes().size(), 2u);
}

TEST_F(Config, ProfileNamesTheOnlyFile) {
  const fs::path named = root_ / "named.cfg";
  write(named, {"  FROM-NAMED yes"});
  write(base(), {"  FROM-BASE no"});
  // The key counts just inside [General], so the value wrong is passed over. Its case and the
  // blanks around it and the equals sign do not matter. The temporary stream closes at the end of
  // this statement, so the file is complete before it is read.
  std::ofstream(root_ / "profile" / "VELDORAN.INI") << "[other]\nVELDORAN_PSW=wrong\n[General]\n veldoran_psw = "
                                                     << named.string() << "\n";
  EXPECT_EQ(read(), 0);
  int count = 0;
  EXPECT_EQ(get("FROM-NAMED", 1, count)[0], "yes");
  // Once the profile names a file, the base file is not read, although it exists here.
  EXPECT_EQ(get("FROM-BASE", 1, count)[0], ",");
  EXPECT_EQ(ks::config_table.last_directory, named.string());
}

TEST_F(Config, OptionsMemoryKeysAndContinuations) {
  // The computer's real name goes into the file, because memory sizes can be given per computer as
  // name=value.
  const std::string h = host();
  write(local(), {
                     "  CONFIG-OPTIONS PRINT",           // one blank: no echo
                     "  MSIZE-KELVO_SOLVE 400000 " + h + "=800000",
                     "    " + h + "X=5",                // continuation of a kept line
                     "  MSIZE-OTHER_PROG 7",             // another program's key: dropped
                     "    and its continuation",         // dropped with it
                     "  MSIZE 123",
                     "  MSIZE-KELVO_SOLVE-DHSBUF 1.5E5",
                     "  LETTER-CASE UPPER",
                     "  A\tTAB",
                 });
  EXPECT_EQ(read(), fs::exists(base()) ? 0 : -29);
  EXPECT_FALSE(fs::exists(root_ / "config.dbg"));
  for (const auto& l : ks::config_table.lines) {
    EXPECT_EQ(l.find("OTHER_PROG"), std::string::npos);
    EXPECT_EQ(l.find("continuation"), std::string::npos);
    EXPECT_EQ(l.find('\t'), std::string::npos);
  }
  // Ten lines were written; the key of the other program, its continuation and nothing else would
  // leave eight minus the blankless rest, so the expected count is seven kept lines.
  EXPECT_EQ(ks::config_table.lines.size(), 7u);
  EXPECT_EQ(ks::config_table.lines[6].substr(0, 6), "A TAB ");
  int size = 0;
  // The most specific key wins: the one with both program and DHSBUF gives 1.5E5, read as 150000.
  ks::MEMORY_SIZE("DHSBUF", size);
  EXPECT_EQ(size, 150000);
  ks::MEMORY_SIZE("", size);
  EXPECT_EQ(size, 800000);  // the computer's own value wins over the general one
  EXPECT_TRUE(ks::LETTER_CASE());
  std::string other = "KELVO_SETUP";
  ks::PROGRAM_ID_STORE("PUT", other);
  ks::MEMORY_SIZE("DHSBUF", size);
  // KELVO_SETUP has no key of its own in the table, so the plain MSIZE line answers with 123.
  EXPECT_EQ(size, 123);
}

TEST_F(Config, EchoWithTwoBlanksAndReadAllKeepsEverything) {
  write(local(), {"  CONFIG-OPTIONS  PRINT READALL", "  MSIZE-OTHER_PROG 7", "    continued", "  MSIZE 2.5"});
  write(base(), {"  BASE 1"});
  EXPECT_EQ(read(), 0);
  // READALL keeps the other program's key and its continuation: four local lines and one base line
  // make five.
  EXPECT_EQ(ks::config_table.lines.size(), 5u);
  int size = -1;
  ks::MEMORY_SIZE("DHSBUF", size);
  EXPECT_EQ(size, 0);  // 2.5 is no whole number
  std::ifstream echo(root_ / "config.dbg");
  ASSERT_TRUE(echo.good());
  std::vector<std::string> lines;
  for (std::string l; std::getline(echo, l);) lines.push_back(l);
  // Three heading lines come before the table, which is echoed with one blank in front of each
  // line.
  ASSERT_EQ(lines.size(), 3u + 5u);
  EXPECT_EQ(lines[0].substr(0, 20), " Private directory: ");
  EXPECT_EQ(lines[1].substr(0, 20), " Config directory : ");
  EXPECT_EQ(lines[2], " No of lines      :          5");
  EXPECT_EQ(lines[3].substr(0, 32), " CONFIG-OPTIONS  PRINT READALL  ");
}

TEST_F(Config, ReadingStopsAtTwoThousandLines) {
  std::vector<std::string> many;
  // The 2100 keys overrun the table, so the @ line behind them is not stored and never.cfg is not
  // opened. The overflow is cut off at 2000 lines.
  for (int i = 0; i < 2100; ++i) many.push_back("  K" + std::to_string(i) + " v");
  many.push_back("  @never.cfg");
  write(local(), many);
  write(root_ / "never.cfg", {"  NEVER 1"});
  (void)read();
  EXPECT_EQ(ks::config_table.lines.size(), 2000u);
  int count = 0;
  EXPECT_EQ(get("NEVER", 1, count)[0], ",");
}

TEST_F(Config, TemporaryPrefixUsesTheWholeProcessId) {
  setenv("TMPDIR", "/scratch/tmp", 1);
  std::string prefix(80, ' ');
  ks::TEMP_DIRECTORY(prefix);
  // Removed at once, so that later tests in this process do not pick up the directory.
  unsetenv("TMPDIR");
  std::string user(20, ' ');
  ks::USER_NAME(user);
  char pid[16];
  // The process number is filled with zeros to ten digits, so 4321 becomes 0000004321 behind the
  // user name.
  std::snprintf(pid, sizeof pid, "%010d", static_cast<int>(getpid()));
  EXPECT_EQ(prefix.substr(0, prefix.find_last_not_of(' ') + 1),
            "/scratch/tmp/" + user.substr(0, user.find_last_not_of(' ') + 1) + pid);
}
