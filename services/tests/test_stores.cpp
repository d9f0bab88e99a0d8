// Key store, text store, standard units, program id and run mode.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/fio.hpp"
#include "platform/tests/scratch_root.hpp"
#include "services/args.hpp"
#include "services/startup.hpp"
#include "services/stores.hpp"

namespace ks = kelvo::services;
namespace fio = kelvo::fio;

// The second argument of get_key is the width of the result: again.LIS has 9 characters, so width
// 10 adds one blank and width 5 leaves "again".
TEST(KeyStore, PutGetReplaceAndFullTable) {
  ks::program_stores = {};
  EXPECT_EQ(ks::get_key("OUTNAME", 120), std::string(120, ' '));  // never stored: blank
  ks::put_key("OUTNAME", "run.LIS");
  ks::put_key("OTHER", "x");
  ks::put_key("OUTNAME  ", "again.LIS");  // trailing blanks of the key do not count
  EXPECT_EQ(ks::program_stores.keys.size(), 2u);
  EXPECT_EQ(ks::get_key("OUTNAME", 10), "again.LIS ");
  EXPECT_EQ(ks::get_key("OUTNAME", 5), "again");
  EXPECT_EQ(ks::get_key("outname", 5), "     ");  // case counts
  // A stored value is cut at 90 characters, so of the 95 put here the last 5 are lost and width
  // 100 shows 10 blanks.
  ks::put_key("LONG", std::string(95, 'v'));
  EXPECT_EQ(ks::get_key("LONG", 100), std::string(90, 'v') + std::string(10, ' '));
  std::string v = "keep";
  ks::KEY_STORE("put", "LOWER", v);  // only the upper-case words are operations
  EXPECT_EQ(ks::get_key("LOWER", 4), "    ");

  // Three keys are stored by now, so K3 to K99 fill the table to exactly 100.
  for (int i = static_cast<int>(ks::program_stores.keys.size()); i < 100; ++i)
    ks::put_key(std::string("K").append(std::to_string(i)), "v");
  // A new key that finds the table full is dropped without a report; it shows in the unchanged
  // size and the blank value.
  ks::put_key("ONE-TOO-MANY", "v");
  EXPECT_EQ(ks::program_stores.keys.size(), 100u);
  EXPECT_EQ(ks::get_key("ONE-TOO-MANY", 3), "   ");
  ks::put_key("OUTNAME", "still.LIS");  // replacing works in a full table
  EXPECT_EQ(ks::get_key("OUTNAME", 9), "still.LIS");
}

TEST(TextStore, AppendClearGetAndLimits) {
  ks::program_stores = {};
  int n_out = 0, status = 0;
  std::vector<std::string> lines(118, "filler");
  ks::TEXT_STORE("APPEND", "OTHER", lines, 118, n_out, status);
  EXPECT_EQ(status, 0);
  std::vector<std::string> five{"a", "b", "c", "d", "e"};
  // The table holds 120 lines for all tags together. After 118 fillers there is room for a and b;
  // these two stay stored although the status is -1.
  ks::TEXT_STORE("append", "CFGFIL", five, 5, n_out, status);  // case-blind operation
  EXPECT_EQ(status, -1);
  EXPECT_EQ(ks::program_stores.texts.size(), 120u);

  // The array sets the limits of GET: its 3 elements how many lines fit, their length of 4 the
  // width of a line.
  std::vector<std::string> got(3, std::string(4, ' '));
  ks::TEXT_STORE("GET", "CFGFIL", got, 3, n_out, status);
  EXPECT_EQ(n_out, 2);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(got[0], "a   ");
  EXPECT_EQ(got[1], "b   ");
  ks::TEXT_STORE("GET", "", got, 3, n_out, status);  // blank tag: every line, array too small
  EXPECT_EQ(n_out, 3);
  EXPECT_EQ(status, -1);

  std::vector<std::string> mixed{"1", "2"};
  ks::program_stores = {};
  // The count decides, not the size of the array: of mixed, the first line alone goes in under A.
  ks::TEXT_STORE("APPEND", "A", mixed, 1, n_out, status);
  ks::TEXT_STORE("APPEND", "CFGFIL", mixed, 2, n_out, status);
  ks::TEXT_STORE("APPEND", "B", mixed, 2, n_out, status);
  // The lines behind the cleared ones move up and keep their order: A 1, B 1, B 2. Tags and texts
  // must move together.
  ks::TEXT_STORE("CLEAR", "CFGFIL", mixed, 0, n_out, status);
  ASSERT_EQ(ks::program_stores.texts.size(), 3u);
  EXPECT_EQ(ks::program_stores.tags[0].substr(0, 1), "A");
  EXPECT_EQ(ks::program_stores.tags[1].substr(0, 1), "B");
  EXPECT_EQ(ks::program_stores.texts[2].substr(0, 2), "2 ");
  ks::TEXT_STORE("CLEAR", " ", mixed, 0, n_out, status);
  EXPECT_TRUE(ks::program_stores.texts.empty());
}

TEST(TextStore, PrintWritesOneBlankAndTheText) {
  ks::program_stores = {};
  const std::filesystem::path dir = kelvo::fio::test_support::work_root();
  const std::string file = (dir / "print.lis").string();
  fio::OpenSpec spec;
  spec.file = file;
  spec.status = "REPLACE";
  ASSERT_EQ(fio::OPEN(31, spec), 0);
  int in = 5, lis = 31, n_out = 0, status = 0;
  // PRINT takes no unit; it writes to the listing unit stored here.
  ks::STD_UNITS(1, in, lis);
  std::vector<std::string> lines{"first  ", "", "  indented"};
  ks::TEXT_STORE("APPEND", "T", lines, 3, n_out, status);
  ks::TEXT_STORE("PRINT", "T", lines, 0, n_out, status);
  ASSERT_EQ(fio::CLOSE(31), 0);
  std::ifstream f(file);
  std::string a, b, c;
  std::getline(f, a);
  std::getline(f, b);
  std::getline(f, c);
  EXPECT_EQ(a, " first");
  // Trailing blanks go, but an empty text keeps one, which with the leading blank makes two.
  EXPECT_EQ(b, "  ");
  EXPECT_EQ(c, "   indented");
}

TEST(StandardUnitsAndProgramId, SetGetAndBlankPut) {
  ks::program_stores = {};
  int in = 0, lis = 0;
  ks::STD_UNITS(2, in, lis);
  EXPECT_EQ(in, 5);
  EXPECT_EQ(lis, 6);
  in = 15;
  // These values would show up in the next GET if option 3 stored them.
  lis = 16;
  ks::STD_UNITS(3, in, lis);  // no such option
  ks::STD_UNITS(2, in, lis);
  EXPECT_EQ(lis, 6);

  std::string id(11, 'x');
  ks::PROGRAM_ID_STORE("GET", id);
  EXPECT_EQ(id, std::string(11, ' '));
  // Lower case works here, unlike in KEY_STORE.
  std::string put = "KELVO_SOLVE";
  ks::PROGRAM_ID_STORE("put", put);
  std::string blank(11, ' ');
  ks::PROGRAM_ID_STORE("PUT", blank);  // a blank id changes nothing
  std::string got(13, ' ');
  ks::PROGRAM_ID_STORE("GET", got);
  EXPECT_EQ(got, "KELVO_SOLVE  ");
}

TEST(RunMode, DecidedOnceFromArgumentsAndKey) {
  struct C {
    const char* line;
    const char* batch_key;
    bool batch;
  };
  // Item names may be shortened (/INTER) and values are case-blind, but a value must match as a
  // whole: BATCHX is not batch. The switch -L stands for INTERFACE=LINE.
  const C cases[] = {
      {"-L", "", true},
      {"", "", false},
      {"/RUN-MODE=batch", "", true},
      {"/BATCH=on", "", true},
      {"/INTER=line", "", true},
      {"/INTERFACE=PICK", "", false},
      {"", "On", true},
      {"/RUN-MODE=BATCHX", "OFF", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // The decision is kept once made, so without a reset the second case would get the answer of
    // the first.
    ks::program_stores = {};
    ks::arg_store = {};
    testing::internal::CaptureStdout();
    ks::ParseCommandLine("KELVO_SOLVE", {"KELVO_SOLVE", ks::compose_start_string("KELVO_SOLVE", c.line)});
    (void)testing::internal::GetCapturedStdout();
    // The key has to be stored before the first RUN_MODE call, which makes the decision.
    // Afterwards key and argument are both turned to the opposite, and the second call must still
    // give the first answer.
    ks::put_key("BATCH", c.batch_key);
    EXPECT_EQ(ks::RUN_MODE(), c.batch);
    // Later changes are not seen.
    ks::put_key("BATCH", c.batch ? "OFF" : "ON");
    (void)ks::SetArgByName("INTERFACE", std::string(c.batch ? "PICK" : "LINE"));
    EXPECT_EQ(ks::RUN_MODE(), c.batch);
  }
}
