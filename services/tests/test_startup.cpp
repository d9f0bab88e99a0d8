// Process entry: the start string from an argument vector, the store it fills, exit statuses.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/stop.hpp"
#include "services/args.hpp"
#include "services/startup.hpp"

namespace ks = kelvo::services;

namespace {
// The pointers lead into the strings of args, which must outlive the result and stay unchanged.
// The closing null is the one main's argv has; it is not counted, so callers pass args.size() and
// not the size of the result.
std::vector<char*> argv_of(std::vector<std::string>& args) {
  std::vector<char*> v;
  for (auto& a : args) v.push_back(a.data());
  v.push_back(nullptr);
  return v;
}

std::string value_of(const char* name, int& status) {
  std::string v;
  ks::GetArgValue(name, v, status, 200);
  // For an all-blank value find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is
  // empty.
  return v.substr(0, v.find_last_not_of(' ') + 1);
}

// The main routine takes no arguments and returns nothing, so record_input leaves what it saw in
// these globals.
int seen_status = 0;
std::string seen_input;
void record_input() { seen_input = value_of("INPUT", seen_status); }
void stop_with_six() { kelvo::STOP_PROGRAM(6); }

TEST(NamedRoutines, EnteredByTheirTrimmedNameAndReplacedUnderTheSameName) {
  ks::named_routines = {};
  int calls = 0, status = 5;
  // Status starts at 5 so that the 0 must come from the call. The length 10 takes in the three
  // trailing blanks, which are trimmed from the stored name.
  ks::RegisterNamedRoutine([&] { calls += 1; }, "AppMain   ", status, 10);
  EXPECT_EQ(status, 0);
  ks::RegisterNamedRoutine([&] { calls += 10; }, "OtherXYZ", status, 5);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(ks::named_routines.entries.size(), 2U);
  EXPECT_EQ(ks::named_routines.entries[0].first, "AppMain");
  EXPECT_EQ(ks::named_routines.entries[1].first, "Other") << "only the given length counts";
  EXPECT_EQ(calls, 0) << "registering runs nothing";
  ks::RegisterNamedRoutine([&] { calls += 100; }, "AppMain", status, 7);
  ASSERT_EQ(ks::named_routines.entries.size(), 2U);
  // The routines add 1, 10 and 100, so the sum tells which of them ran: 100 means the new one
  // alone, 101 would mean the old one as well.
  ks::named_routines.entries[0].second();
  EXPECT_EQ(calls, 100);
  // The stored lambdas refer to the local calls, so they have to go before it does.
  ks::named_routines = {};
}
}  // namespace

TEST(StartString, EveryArgumentKeepsItsBoundaries) {
  struct C {
    std::vector<std::string> args;  // after the program's path
    std::string text;               // the command line the parser reads
    const char* query;
    std::string value;
  };
  // A value with a slash, blank or tab gets quotes, so that it stays one value: /INPUT=my run
  // becomes /INPUT="my run". If it holds double quotes itself, single ones go around it, and a
  // value already quoted is left alone. Arguments without such a value, like /J/K, pass as typed.
  const std::vector<C> cases = {
      {{"/INPUT=/data/ship/run1"}, "/INPUT=\"/data/ship/run1\"", "INPUT", "/data/ship/run1"},
      {{"/INPUT=my run"}, "/INPUT=\"my run\"", "INPUT", "my run"},
      {{"/X=say \"hi\" / bye"}, "/X='say \"hi\" / bye'", "X", "say \"hi\" / bye"},
      {{"/X='a b'"}, "/X='a b'", "X", "a b"},
      {{"/INPUT=run1", "/ANIM=vtf"}, "/INPUT=run1 /ANIM=vtf", "ANIM", "vtf"},
      {{"/X", "=", "5"}, "/X = 5", "X", "5"},
      {{"-L"}, "-L", "INTERFACE", "LINE"},
      {{"first", "/J/K"}, "first /J/K", "ARG1", "first"},
      {{"/X=a\tb"}, "/X=\"a\tb\"", "X", "a\tb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> args = c.args;
    // The path takes the place of argv[0]; the expected texts show that it is not part of the
    // command line.
    args.insert(args.begin(), "/opt/kelvo/bin/kelvo_solve");
    auto argv = argv_of(args);
    EXPECT_EQ(ks::command_line_text(static_cast<int>(args.size()), argv.data()), c.text);
    // X is asked for in several cases, so a value left from an earlier one could hide a failure.
    ks::arg_store = {};
    testing::internal::CaptureStdout();
    const int status = ks::run_program("KELVO_SOLVE", static_cast<int>(args.size()), argv.data(), [] {});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(status, 0);
    int st = 99;
    EXPECT_EQ(value_of(c.query, st), c.value);
    EXPECT_EQ(st, 0);
  }
}

TEST(ProcessEntry, FillsTheStoreRunsTheMainRoutineAndReturnsItsStatus) {
  std::vector<std::string> args{"kelvo_setup", "/INPUT=case7"};
  auto argv = argv_of(args);
  ks::arg_store = {};
  seen_input.clear();
  EXPECT_EQ(ks::run_program("KELVO_SETUP", 2, argv.data(), record_input), 0);
  EXPECT_EQ(seen_input, "case7");  // the store is filled before the main routine runs
  EXPECT_EQ(seen_status, 0);
  EXPECT_EQ(ks::startup_state.window_title, "KELVO_SETUP: Batch mode");
  // The fixed items come first and the user's arguments after them, which lets a later /NAME
  // replace the one set here.
  EXPECT_EQ(ks::startup_state.start_string, "/NOHEADER /NAME=KELVO_SETUP /INPUT=case7");
  // The entries below are taken by position, so a shorter store has to end the test here, before
  // it is indexed past its end.
  ASSERT_GE(ks::arg_store.entries.size(), 6u);
  EXPECT_EQ(ks::arg_store.entries[0].text, "KELVO_SETUP");  // EXECUTABLE
  EXPECT_EQ(ks::arg_store.entries[4].name, "HWND");
  EXPECT_EQ(ks::arg_store.entries[4].type, ks::ARG_INTEGER);
  EXPECT_FALSE(ks::arg_store.entries[4].text.has_value());
  EXPECT_EQ(ks::arg_store.entries[5].name, "HINST");

  ks::arg_store = {};
  // The count of 1 leaves /INPUT=case7 out of this run. The main routine does not return but
  // stops, and its stop status comes back as the result.
  EXPECT_EQ(ks::run_program("KELVO_SETUP", 1, argv.data(), stop_with_six), 6);

  // A NAME item replaces the stored name, not the window title.
  std::vector<std::string> named{"kelvo_setup", "/NAME=OTHER"};
  auto argv2 = argv_of(named);
  ks::arg_store = {};
  EXPECT_EQ(ks::run_program("KELVO_SETUP", 2, argv2.data(), [] {}), 0);
  int st = 99;
  EXPECT_EQ(value_of("NAME", st), "OTHER");
  EXPECT_EQ(ks::startup_state.window_title, "KELVO_SETUP: Batch mode");
}

TEST(MessageBox, CaptionAndTextOnStderrWithoutWaiting) {
  struct C {
    int kind;
    std::string text;
    std::string shown;
  };
  // The kind picks the caption, and 103 has none. Blanks, tabs and NULs at the end of the text are
  // cut, down to an empty line for a blank text. The text with NULs needs its length of 5 given,
  // as the string would otherwise end at the first NUL.
  const std::vector<C> cases = {
      {102, "Error opening run.LIS   ", "Error: Error opening run.LIS\n"},
      {100, "note", "Information: note\n"},
      {101, "careful\t ", "Warning: careful\n"},
      {110, "help", "Help: help\n"},
      {103, std::string("odd\0\0", 5), "odd\n"},
      {103, "     ", "\n"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    ks::ShowMessageBox(c.kind, c.text);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.shown) << c.kind;
  }
}

// A failed run repeats on stderr why it failed: the listing's error lines near its end, else its
// last line; without a listing (its failure went to stderr) nothing more is written.
TEST(FailedRun, RepeatsTheListingsErrorLinesOnStderr) {
  struct C {
    const char* what;
    std::string listing;  // empty: no listing file
    std::string shown;
  };
  const std::string banner = "  KELVO_SOLVE  banner\n\n \n";
  // Lines are shown two blanks in, without their own indentation, trailing blanks or CR. A
  // continuation line gets four: the MODE line, 8 deep under an error line at 1, goes with it,
  // while " Listing closed", also at 1, ends the group. Without an error line the last line that
  // is not blank is taken, so the empty line after the mass file text is passed over.
  const std::vector<C> cases = {
      {"error line", banner + "ERROR: The input file x.inp does not exist!!!\n",
       "kelvo_solve: the run failed (exit status 1); see run.LIS\n"
       "  ERROR: The input file x.inp does not exist!!!\n"},
      {"free text, no error word", banner + " Not able to open mass file: \n\n",
       "kelvo_solve: the run failed (exit status 1); see run.LIS\n  Not able to open mass file:\n"},
      {"several errors, CR-LF, no last line end",
       banner + "*** ERROR RETURN FROM GREC73\r\nmore\r\nError opening run.frc",
       "kelvo_solve: the run failed (exit status 1); see run.LIS\n  *** ERROR RETURN FROM GREC73\n"
       "  Error opening run.frc\n"},
      // the lines below an error line, indented deeper, give its file and values: they go with it
      {"error lines with their continuation lines",
       banner + " ERROR: Error detected in inslv\n        MODE = 9 selects no motion of this body\n"
                "        -1 (restrained body) or a forced mode from 1 to 6\n Listing closed\n"
                " ERROR: Unable to open rundata file\n        run.inp (the key /INPUT=run): No such file\n",
       "kelvo_solve: the run failed (exit status 1); see run.LIS\n  ERROR: Error detected in inslv\n"
       "    MODE = 9 selects no motion of this body\n    -1 (restrained body) or a forced mode from 1 to 6\n"
       "  ERROR: Unable to open rundata file\n    run.inp (the key /INPUT=run): No such file\n"},
      {"no listing", "", ""},
  };
  for (const C& c : cases) {
    // The last case needs the file to be absent, and the case before it has left one.
    std::remove("run.LIS");
    if (!c.listing.empty()) {
      std::FILE* f = std::fopen("run.LIS", "w");
      ASSERT_NE(f, nullptr);
      std::fputs(c.listing.c_str(), f);
      std::fclose(f);
    }
    testing::internal::CaptureStderr();
    // The blanks after the file name must be dropped both for opening the file and in the message;
    // the program's name is shown in lower case.
    ks::echo_listing_errors("KELVO_SOLVE", "run.LIS   ", 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.shown) << c.what;
  }
  std::remove("run.LIS");
}

TEST(SystemErrorText, NulPaddedToTheLength) {
  std::string t;
  ks::SystemErrorText(ENOENT, t, 60);
  ASSERT_EQ(t.size(), 60u);
  const std::string expect = std::strerror(ENOENT);
  EXPECT_EQ(t.substr(0, expect.size()), expect);
  EXPECT_EQ(t.find_first_not_of('\0', expect.size()), std::string::npos);
  // The same string shrinks from 60 to 4 characters: the call sets the size itself, and a text
  // that is too long is cut without a closing NUL.
  ks::SystemErrorText(ENOENT, t, 4);
  EXPECT_EQ(t, expect.substr(0, 4));
}
