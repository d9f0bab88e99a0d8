// The argument store: command lines, argument files, name matching, numbers and queries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/tests/scratch_root.hpp"
#include "services/args.hpp"
#include "services/startup.hpp"

namespace ks = kelvo::services;

namespace {

// Compares the stored spelling exactly, case included, with none of the abbreviation rules of
// FindArg, so a test can prove that "KEY" is absent while "Key" is there. The pointer leads into
// the global store and may dangle once that store is refilled; null means no such entry.
const ks::ArgEntry* entry(const std::string& name) {
  for (const auto& e : ks::arg_store.entries)
    if (e.name == name) return &e;
  return nullptr;
}

// Fills a fresh store from the start string of kelvo_solve and returns what was printed.
std::string start_with(const std::string& command_line, int* errors = nullptr) {
  // The store is global, so without this reset the entries of an earlier call would count towards
  // the limit and satisfy later lookups.
  ks::arg_store = {};
  testing::internal::CaptureStdout();
  // The composed string puts /NOHEADER and /NAME=KELVO_SOLVE ahead of the given command line. That
  // is why a later /HEADER=SHORT or /NAME=OTHER replaces an entry that is already stored.
  const int n = ks::ParseCommandLine(
      "KELVO_SOLVE", {"KELVO_SOLVE", ks::compose_start_string("KELVO_SOLVE", command_line)});
  if (errors) *errors = n;
  // Ends the capture begun above. GoogleTest permits one stdout capture at a time, so this must
  // run before the next call starts another.
  return testing::internal::GetCapturedStdout();
}

// The expected state of one entry. An empty optional as text means the item came without a value,
// as in /J, which differs from the empty text stored by /X=''. ival is compared in each row, rval
// just where a row supplies it.
struct Stored {
  std::string name;
  std::optional<std::string> text;
  int ival = 0;
  std::optional<double> rval = std::nullopt;
};

// One command line with the entries it must leave, the names that must not exist afterwards and
// the exact text on stdout, where an empty string demands silence.
struct LineCase {
  std::string line;
  std::vector<Stored> stored;
  std::vector<std::string> absent;
  std::string printed;
};

std::string err(const std::string& m) { return "Cmd.Line: " + m + "\n"; }
// The closing summary that follows the single messages when one error was counted. A line with two
// errors ends in a differently worded plural, so that row spells it out.
const std::string one_error = err("1 error in parsing of command line arguments.");

}  // namespace

TEST(CommandLine, StoresItemsAndReportsFailures) {
  // Known names are stored in full: /PL-F becomes PLOT-FORMAT. Keyword values are completed as
  // well, so post turns into POSTSCRIPT with number 5, while the unknown MAYBE keeps its text and
  // gets -1. Integer options accept -2147483646 but refuse 2147483647, and a refused item leaves
  // no entry. A D exponent is read like an E: 1.5D2 gives 150.
  const std::vector<LineCase> cases = {
      {"/HEADER=SHORT", {{"HEADER", "SHORT", 1}}, {}, ""},
      {"/HEADER=SHORT /NOHEA", {{"HEADER", "NONE", 0}}, {}, ""},
      {"/NOH", {{"HEADER", "NONE", 0}}, {"NOH"}, err("Ambiguous match: /NOH has been ignored.") + one_error},
      {"/PLOT-FORMAT=post", {{"PLOT-FORMAT", "POSTSCRIPT", 5}}, {}, ""},
      {"/PL-F=HPGL-2", {{"PLOT-FORMAT", "HPGL-2", 1}}, {}, ""},
      {"/DISPLAY-DEVICE=SVGA", {}, {"DISPLAY-DEVICE"}, ""},
      {"/DISPLAY-DEVICE=SVGA-1", {{"DISPLAY-DEVICE", "SVGA-1024x768", 6}}, {}, ""},
      {"/STATUS=MAYBE", {{"STATUS", "MAYBE", -1}}, {}, ""},
      {"/STATUS", {}, {"STATUS"}, err("/STATUS must have a value.") + one_error},
      {"/INP=x", {{"INPUT-FILE", "x", 0}}, {"INP"}, ""},
      {"/I=x", {}, {"INPUT-FILE", "I"}, err("Ambiguous match: /I has been ignored.") + one_error},
      {"/ANI=vtf", {{"ANI", "vtf", 0}}, {}, ""},
      {"/J/K", {{"J", std::nullopt, 0}, {"K", std::nullopt, 0}}, {}, ""},
      {"/X = 5", {{"X", "5", 0}}, {}, ""},
      {"/X='a b' /Y=\"c/d\"", {{"X", "a b", 0}, {"Y", "c/d", 0}}, {}, ""},
      {"/X='' /Y='open", {{"X", "", 0}, {"Y", "open ", 0}}, {}, ""},  // runs to the end of the text
      {"/Y=2 /X=", {{"Y", "2", 0}}, {"X"}, err("Missing value after /X= ") + one_error},
      {"/X=/Y=1 /Z", {}, {"X", "Y", "Z"}, err("Missing value after /X= ") + one_error},
      {"/ /Q", {{"Q", std::nullopt, 0}}, {}, err("Missing command line argument after / ") + one_error},
      {"-L", {{"INTERFACE", "LINE", 0}}, {}, ""},
      {"-line", {{"INTERFACE", "LINE", 0}}, {}, ""},
      {"-Lx /Q", {{"Q", std::nullopt, 0}}, {"INTERFACE"}, err("-L must stand by itself.") + one_error},
      {"-LINEX -Line2", {}, {"INTERFACE"},
       err("-LINE must stand by itself.") + err("-Line must stand by itself.") +
           err("2 errors in parsing of command line arguments.")},
      {"p1 -x p3 p4", {{"ARG1", "p1", 0}, {"ARG2", "-x", 0}, {"ARG3", "p3", 0}}, {"ARG4"}, ""},
      {"/READ-SUPERELEMENT=12", {{"READ-SUPERELEMENT", "12", 12}}, {}, ""},
      {"/R-S=1E3", {{"READ-SUPERELEMENT", "1E3", 1000}}, {}, ""},
      {"/READ-SUPERELEMENT=1.5", {}, {"READ-SUPERELEMENT"},
       err("/READ-SUPERELEMENT(=1.5) must have an integer value.") + one_error},
      {"/WINDOW-SIZE=2147483647", {}, {"WINDOW-SIZE"},
       err("/WINDOW-SIZE(=2147483647) must have an integer value.") + one_error},
      {"/WINDOW-SIZE=-2147483646", {{"WINDOW-SIZE", "-2147483646", -2147483646}}, {}, ""},
      {"/WINDOW-SIZE", {}, {"WINDOW-SIZE"}, err("/WINDOW-SIZE must have an integer value.") + one_error},
      {"/NOREAD-SUPERELEMENT", {{"READ-SUPERELEMENT", std::nullopt, 0}}, {}, ""},
      {"/EYEDIR-X=1.5D2", {{"EYEDIR-X", "1.5D2", 0, 150.0}}, {}, ""},
      {"/EYEDIR-Y=1.5Q", {}, {"EYEDIR-Y"}, err("/EYEDIR-Y(=1.5Q) must have a numerical value.") + one_error},
      {"/FORCED-EXIT=whatever", {{"FORCED-EXIT", "ON", 1}}, {}, ""},
      {"/NOFORCED-EXIT", {{"FORCED-EXIT", "OFF", 0}}, {}, ""},
      {"/NAME=OTHER", {{"NAME", "OTHER", 0}}, {}, ""},
      {"/inp=a /INPUT-FILE=b", {{"INPUT-FILE", "b", 0}}, {}, ""},
      {"/MODE=x /mode=y", {{"MODE", "y", 0}}, {}, ""},
      {"/Key=1 /KEY=2", {{"Key", "2", 0}}, {"KEY"}, ""},
      {"/NOARGFILE", {{"ARGFILE", std::nullopt, 0}}, {}, ""},
      {"/NOSTATUS", {{"NOSTATUS", std::nullopt, 0}}, {"STATUS"}, ""},  // no negation of STATUS exists
      {"/ARGINFO=NONE /NOH -Lx", {{"ARGINFO", "NONE", 0}}, {}, ""},
      {"/ARGINFO=ALL /X=1 /Y", {{"ARGINFO", "ALL", 2}}, {},
       "     /X = 1\n     /Y = (Not specified)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("command line: " + c.line);
    const std::string printed = start_with(c.line);
    EXPECT_EQ(printed, c.printed);
    for (const auto& s : c.stored) {
      // The lookup takes the full stored name, so a row for /INP=x has to ask for INPUT-FILE. The
      // assertion leaves the whole test on null, before the pointer is used, which also skips the
      // remaining rows.
      const ks::ArgEntry* e = entry(s.name);
      ASSERT_NE(e, nullptr) << s.name;
      EXPECT_EQ(e->text, s.text) << s.name;
      EXPECT_EQ(e->ival, s.ival) << s.name;
      if (s.rval) {
        EXPECT_DOUBLE_EQ(e->rval, *s.rval) << s.name;
      }
    }
    // These are either abbreviations that must not turn into entries of their own, such as INP, or
    // options whose value was refused.
    for (const auto& a : c.absent) EXPECT_EQ(entry(a), nullptr) << a;
  }
}

TEST(CommandLine, EmptyLineStoresOnlyTheEntryItems) {
  // The trailing blank separates the entry's own items from the command line that is appended
  // after them.
  EXPECT_EQ(ks::compose_start_string("KELVO_SOLVE", ""), "/NOHEADER /NAME=KELVO_SOLVE ");
  // Starts from a value no parse returns, so the later 0 proves that the error count was really
  // handed back.
  int errors = -5;
  EXPECT_EQ(start_with("", &errors), "");
  EXPECT_EQ(errors, 0);
  // The order counts here: the name the program was run as comes first, then the two items of the
  // composed string in the order they are written there.
  ASSERT_EQ(ks::arg_store.entries.size(), 3u);
  EXPECT_EQ(ks::arg_store.entries[0].name, "EXECUTABLE");
  EXPECT_EQ(ks::arg_store.entries[0].text, "KELVO_SOLVE");
  EXPECT_EQ(ks::arg_store.entries[1].name, "HEADER");
  EXPECT_EQ(ks::arg_store.entries[1].text, "NONE");
  EXPECT_EQ(ks::arg_store.entries[2].name, "NAME");
  EXPECT_EQ(ks::arg_store.entries[2].text, "KELVO_SOLVE");
  // Text made of blanks and tabs gives -1, which keeps "nothing to parse" apart from 0, a parse
  // without errors.
  EXPECT_EQ(ks::ParseArgs(" \t "), -1);
}

TEST(CommandLine, StoreHoldsAtMostOneHundredNames) {
  std::string line;
  // Three entries exist before the loop's keys arrive, so K1 to K97 fill the store to 100 and K98
  // is the single name turned away. That gives one message and an error count of 1.
  for (int i = 1; i <= 98; ++i) line += " /K" + std::to_string(i);  // 3 entry items + 97 fit
  int errors = 0;
  const std::string printed = start_with(line, &errors);
  EXPECT_EQ(ks::arg_store.entries.size(), 100u);
  EXPECT_EQ(printed, err("Too many command line arguments. Max 100 allowed.") + one_error);
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(entry("K98"), nullptr);
  // A name already stored is still replaced in a full store.
  EXPECT_EQ(ks::SetArgByName("K1", std::string("v")), 0);
  EXPECT_EQ(entry("K1")->text, "v");
}

TEST(NameMatching, PrefixesPerHyphenPartAndExitNeverAbbreviated) {
  // expect is -1 for an exact match in either case, 0 for no match, and for an abbreviation the
  // length of the table name: R-S against READ-SUPERELEMENT gives 17.
  struct M {
    const char* table;
    const char* query;
    int expect;
  };
  // Parts are compared hyphen by hyphen. READS fails because the first part is just READ, and
  // INPUT-FILEX because it is longer than its part. R- passes since an empty second part
  // abbreviates anything, but -H fails against HEADER, which has no second part. EXIT must be
  // written out, though F-E may stand for FORCED-EXIT.
  const M cases[] = {
      {"READ-SUPERELEMENT", "R-S", 17}, {"PLOT-FORMAT", "PL-F", 11}, {"READ-SUPERELEMENT", "READS", 0},
      {"PLOT-FORMAT", "plot-format", -1}, {"INPUT-FILE", "INPUT", 10}, {"INPUT-FILE", "INPUT-FILEX", 0},
      {"EXIT", "EX", 0},  {"EXIT", "exit", -1}, {"FORCED-EXIT", "F-E", 11}, {"HEADER", "", 0},
      {"HEADER", "-H", 0}, {"ANI", "ANIM", 0}, {"READ-SUPERELEMENT", "R-", 17},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ks::MatchArgName(c.table, c.query), c.expect) << c.table << " / " << c.query;

  const std::vector<std::string> t10{"T10"}, both{"T10", "T1"}, two{"TA", "TB"}, exits{"EXIT", "EXITX"};
  // The result is a zero-based index, -1 when several names fit and -2 when none does. The second
  // argument limits how many names are searched, so with 0 even TA is not found.
  EXPECT_EQ(ks::FindArg(t10, 1, "T1"), 0);
  EXPECT_EQ(ks::FindArg(both, 2, "T1"), 1);  // the exact match wins
  EXPECT_EQ(ks::FindArg(two, 2, "T"), -1);
  EXPECT_EQ(ks::FindArg(two, 2, "X"), -2);
  EXPECT_EQ(ks::FindArg(two, 0, "TA"), -2);
  EXPECT_EQ(ks::FindArg(exits, 2, "EXI"), 1);  // EXIT itself is never a partial match
  const std::vector<std::string> dup{"A", "a"};
  // Two names that differ just in case are both exact matches, and that counts as ambiguous too.
  EXPECT_EQ(ks::FindArg(dup, 2, "A"), -1);
  // Pins the size of the table of known names; adding or removing a name means changing this
  // number.
  EXPECT_EQ(ks::known_arg_names().size(), 49u);
}

TEST(Numbers, RealAndIntegerTexts) {
  // The same text goes through both readers. The two ok fields hold the expected return values,
  // and a number is compared just where its reader succeeds.
  struct N {
    std::optional<std::string> text;
    int real_ok;
    double real;
    int int_ok;
    int integer;
  };
  // An integer may be written with an exponent as long as its value is whole: 1.5D3 is 1500, while
  // 1.5d-1 is 0.15 and succeeds as a real alone. The integer limit lies at 2147483646 in size, one
  // short of the largest int. Trailing blanks are accepted, a leading blank is not.
  const N cases[] = {
      {"12", 1, 12.0, 1, 12},
      {"1E3", 1, 1000.0, 1, 1000},
      {"1.5D3", 1, 1500.0, 1, 1500},
      {"1.5d-1", 1, 0.15, 0, 0},
      {"+.5", 1, 0.5, 0, 0},
      {"-7  ", 1, -7.0, 1, -7},
      {"2147483646", 1, 2147483646.0, 1, 2147483646},
      {"2147483647", 1, 2147483647.0, 0, 0},
      {"-2147483647", 1, -2147483647.0, 0, 0},
      {"12.5", 1, 12.5, 0, 0},
      {" 12", 0, 0, 0, 0},
      {"1.5x", 0, 0, 0, 0},
      {"1e", 0, 0, 0, 0},
      {"e5", 0, 0, 0, 0},
      {"", 0, 0, 0, 0},
      {"   ", 0, 0, 0, 0},
      {std::nullopt, 0, 0, 0, 0},
      {"1e999", 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.value_or("(none)"));
    // The start values match no row, so a reader that reports success without storing a number is
    // caught.
    double r = -99.0;
    int i = -99;
    EXPECT_EQ(ks::ParseRealArg(c.text, r), c.real_ok);
    if (c.real_ok) {
      EXPECT_DOUBLE_EQ(r, c.real);
    }
    EXPECT_EQ(ks::ParseIntArg(c.text, i), c.int_ok);
    if (c.int_ok) {
      EXPECT_EQ(i, c.integer);
    }
  }
}

TEST(Queries, ValueIntegerAndRealStatuses) {
  // One line serves all the queries below. TA and TB are there to make T ambiguous, and INPUT ends
  // up under INPUT-FILE, so asking for INPUT works by abbreviation.
  start_with("/ANIM=vtf2 /X /FORCED-EXIT /INPUT=run1 /NUM=12 /HALF=12.5 /RX=12abc /TA=1 /TB=2 /EYEDIR-Z=2.5");
  std::string v;
  int st = 99;
  // The last argument is the width of the answer. The text vtf2 does not fit in 3, so it is cut to
  // vtf and the status is -4, the negated length of the full text.
  ks::GetArgValue("ANIM", v, st, 3);
  EXPECT_EQ(v, "vtf");
  EXPECT_EQ(st, -4);
  ks::GetArgValue("ANIM   ", v, st, 6);  // trailing blanks of the name do not count
  EXPECT_EQ(v, "vtf2  ");
  EXPECT_EQ(st, 0);
  // An item given without a value answers blanks and status 1, the same status as for NOTGIVEN
  // below.
  ks::GetArgValue("X", v, st, 4);
  EXPECT_EQ(v, "    ");
  EXPECT_EQ(st, 1);
  ks::GetArgValue("NOTGIVEN", v, st, 4);
  EXPECT_EQ(st, 1);
  ks::GetArgValue("FORCED-EXIT", v, st, 4);
  EXPECT_EQ(v, "ON  ");
  ks::GetArgValue("INPUT", v, st, 200);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(v.substr(0, 5), "run1 ");
  EXPECT_EQ(v.size(), 200u);
  // An ambiguous name gives status 2 and clears the text, so nothing of the previous answer
  // remains in v.
  ks::GetArgValue("T", v, st, 4);
  EXPECT_EQ(st, 2);
  EXPECT_EQ(v, "    ");

  int n = 99;
  ks::GetArgIntValue("NUM", n, st);
  EXPECT_EQ(n, 12);
  EXPECT_EQ(st, 0);
  // A text that is no whole number gives 0 with status -1; 12.5 is not rounded or cut to 12.
  ks::GetArgIntValue("HALF", n, st);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(st, -1);
  ks::GetArgIntValue("X", n, st);
  EXPECT_EQ(st, 1);
  ks::GetArgIntValue("T", n, st);
  EXPECT_EQ(st, 2);

  float r = 99.0f;
  ks::GetArgRealValue("HALF", r, st);
  EXPECT_FLOAT_EQ(r, 12.5f);
  EXPECT_EQ(st, 0);
  ks::GetArgRealValue("RX", r, st);
  EXPECT_FLOAT_EQ(r, 12.0f);  // the number at the front of a text that is no number
  EXPECT_EQ(st, -1);
  ks::GetArgRealValue("EYEDIR-Z", r, st);
  EXPECT_FLOAT_EQ(r, 2.5f);
  // Stores a number directly, without text. Both number queries can read it, the real one by
  // converting 77 to 77.0.
  EXPECT_EQ(ks::SetArgValue("HWND", 77), 0);
  ks::GetArgRealValue("HWND", r, st);
  EXPECT_FLOAT_EQ(r, 77.0f);
  ks::GetArgIntValue("HWND", n, st);
  EXPECT_EQ(n, 77);
  ks::GetArgValue("HWND", v, st, 4);
  EXPECT_EQ(st, 1);  // an integer entry has no text

  EXPECT_EQ(ks::IsArgGiven("INPUT"), 1);
  // An ambiguous T counts as not given, and ANIMX fails because it is longer than the stored ANIM.
  EXPECT_EQ(ks::IsArgGiven("T"), 0);
  EXPECT_EQ(ks::IsArgGiven("ANIMX"), 0);
}

TEST(ArgumentFile, SectionsAddButNeverReplace) {
  const std::filesystem::path dir = kelvo::fio::test_support::work_root();
  const auto file = dir / "args.txt";
  {
    std::ofstream f(file);
    // Items under [quoma] and under the program's own header are taken, those under [OTHER] are
    // skipped. MODE, HEADER and NAME clash with items of the command line, which must win even
    // though /MODE=cmd stands after /ARGFILE.
    f << "MODE=before_any_header\n"
         "[quoma]\n"
         "INPUT=abc\n"
         "  MODE=file /HEADER=SHORT   /EXTRA=1\n"
         "\n"
         "[OTHER]\n"
         "OTHERKEY=1\n"
         "[kelvo_solve]\n"
         " /R-S=1.5 /LATE=2\n"
         "p1\n"
         "/NAME=\n";
  }
  int errors = 0;
  const std::string printed = start_with("/ARGFILE=\"" + file.string() + "\" /MODE=cmd", &errors);
  // Each failing file line is reported and then quoted whole. The quotes are not counted, so four
  // printed lines make two errors, and no summary follows.
  EXPECT_EQ(printed, err("/READ-SUPERELEMENT(=1.5) must have an integer value.") +
                         err("Cannot interpret: /R-S=1.5 /LATE=2") + err("Missing value after /NAME= ") +
                         err("Cannot interpret: /NAME="));
  EXPECT_EQ(errors, 2);
  EXPECT_EQ(entry("INPUT-FILE")->text, "abc");
  EXPECT_EQ(entry("MODE")->text, "cmd");
  EXPECT_EQ(entry("HEADER")->text, "NONE");
  EXPECT_EQ(entry("NAME")->text, "KELVO_SOLVE");
  EXPECT_EQ(entry("EXTRA")->text, "1");
  // LATE stands behind the refused /R-S=1.5 on the same line, so one bad item does not end the
  // reading of its line.
  EXPECT_EQ(entry("LATE")->text, "2");
  EXPECT_EQ(entry("ARG1"), nullptr);  // a file line gets its slash: p1 is a name
  ASSERT_NE(entry("p1"), nullptr);
  EXPECT_EQ(entry("OTHERKEY"), nullptr);
  // The file's items left existing entries alone, but the flag must be true again once parsing is
  // over.
  EXPECT_TRUE(ks::arg_store.replace);

  // A line longer than 255 characters is one line: its long value stays whole and the item
  // after it is an item of its own, not the tail of the value.
  const std::string long_path = "models/" + std::string(300, 'd') + "/hull";
  {
    std::ofstream f(file);
    // The path has 7 + 300 + 5 = 312 characters, so a cut at 255 would fall inside the quoted
    // value and lose its closing quote.
    f << "[kelvo_solve]\n/INPUT=\"" << long_path << "\" /LATE=" << std::string(240, '7') << "\n";
  }
  EXPECT_EQ(start_with("/ARGFILE=\"" + file.string() + "\"", &errors), "");
  EXPECT_EQ(errors, 0);
  ASSERT_NE(entry("INPUT-FILE"), nullptr);
  EXPECT_EQ(entry("INPUT-FILE")->text, long_path);
  ASSERT_NE(entry("LATE"), nullptr);
  EXPECT_EQ(entry("LATE")->text, std::string(240, '7'));

  // A missing file is silent at report level 1 and verbose at level 2.
  EXPECT_EQ(start_with("/ARGFILE=nowhere.txt"), "");
  EXPECT_EQ(start_with("/ARGINFO=ALL /ARGFILE=nowhere.txt"),
            "     /ARGFILE = nowhere.txt\nArg. file : nowhere.txt not found\n");
}

TEST(ShellCommand, RunsThroughTheShellAndWaits) {
  const std::filesystem::path dir = kelvo::fio::test_support::work_root();
  const auto made = dir / "made by shell";
  // A file left by an earlier run would make the check below pass without the command having run.
  std::filesystem::remove(made);
  // The quotes keep the blanks in the file name together for the shell, and the trailing blanks
  // mimic a padded text field. Looking for the file right after the call works because the call
  // waits for the shell to finish.
  ks::RunShellCommand("touch '" + made.string() + "'     ");
  EXPECT_TRUE(std::filesystem::exists(made));
  std::filesystem::remove(made);
}
