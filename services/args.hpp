#pragma once
// Command-line arguments: the table of known arguments, the process-wide argument store, the
// parser of the start string and of the argument file, and the queries of the main routines.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::services {

// Argument types of the known-argument table.
enum ArgType : int { ARG_SWITCH = 1, ARG_CHOICE = 2, ARG_FILE = 3, ARG_TEXT = 4, ARG_INTEGER = 5, ARG_REAL = 6 };

inline constexpr int MAX_STORED_ARGS = 100;
inline constexpr int KNOWN_ARG_COUNT = 34;

struct KnownArg {
  const char* name;
  bool negatable;
  int type;
  std::vector<std::string> values;   // allowed values of a choice, in order
};
// The 34 rows, in table order.
const std::vector<KnownArg>& known_args();

struct ArgEntry {
  std::string name;                  // row name, or the name as typed
  int type = ARG_TEXT;
  int ival = 0;
  double rval = 0.0;
  std::optional<std::string> text;   // none: given without a value
};

struct ArgStore {
  // filled once at start-up, then only read
  std::vector<ArgEntry> entries;     // at most 100, in the order their names were first stored
  bool replace = true;               // off while the argument file is read
  int report_level = 1;              // 0 none, 1 errors, 2 all (-1 reports nothing)
  std::string pending;               // the pending message
  int positional = 0;                // positional items seen over the whole process
  std::vector<int> row_position = std::vector<int>(KNOWN_ARG_COUNT, -1);
};
extern ArgStore arg_store;           // a test starts with arg_store = {}

// Name list used for matching: the 34 row names, then "NO" + name of the 15 negatable rows.
const std::vector<std::string>& known_arg_names();
// Row of name-list entry i and whether it is a negation.
int known_arg_row(int i, bool& negation);

// Start-up layer routines.
int ParseCommandLine(std::string_view program_name, const std::vector<std::string>& list);
int ParseArgs(std::string_view text);
int ReadArgFile(std::string_view program_name);
int SetArgByName(std::string_view name, const std::optional<std::string>& value);
int SetKnownArg(int row, bool negation, const std::optional<std::string>& value);
int StoreArg(std::string_view name, int type, int ival, double rval, const std::optional<std::string>& text);
int InitKnownArgs();
std::optional<std::string> GetKnownArg(std::string_view name, int& status);
int IsArgGiven(std::string_view name);
int SetArgValue(std::string_view name, int value);
int MatchArgName(std::string_view table_name, std::string_view query);
int FindArg(const std::vector<std::string>& names, int count, std::string_view query);
int ParseRealArg(const std::optional<std::string>& text, double& value);
int ParseIntArg(const std::optional<std::string>& text, int& value);

// Queries of the main routines. value is set to value_len characters (blank-padded).
void GetArgValue(std::string_view name, std::string& value, int& status, std::size_t value_len);
void GetArgIntValue(std::string_view name, int& value, int& status);
void GetArgRealValue(std::string_view name, float& value, int& status);

// Runs the command (without its trailing blanks) through /bin/sh -c and waits for it. Callers
// pass fixed command texts only, never text built from input.
void RunShellCommand(std::string_view command);
void ExecCommand(std::string_view command, bool no_wait);

}  // namespace kelvo::services
