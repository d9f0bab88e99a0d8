#pragma once
// The installation's configuration file: found through the profile or under the installation
// directory, read once at program start into a table of lines, looked up by key.
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::services {

inline constexpr int MAX_CONFIG_LINES = 2000;
inline constexpr std::size_t CONFIG_LINE_LEN = 70;

struct ConfigTable {
  // filled by CONFIG_READ, then only read
  std::vector<std::string> lines;     // each 70 characters
  // reading state
  bool echo = false, keep_all = false, previous_kept = false;
  std::size_t next_include = 0;       // next stored line to examine for includes (0-based)
  std::string home;                   // home directory, when one was determined
  std::string last_directory;         // directory (or full name) of the last candidate read
};
extern ConfigTable config_table;      // a test starts with config_table = {}

// Finds and reads the configuration file on unit (with its includes); status 0 when the last
// file tried could be opened, else minus its open status.
void CONFIG_READ(int unit, std::string_view program_id, int& status);
// "GET": the words after the key (and on the following blank-started lines), each cut or padded
// to value_len; elements the file does not give are ",".
void CONFIG_GET(std::string_view op, std::string_view key, std::vector<std::string>& values, int capacity,
                int& count, std::size_t value_len);
// Work-memory size for the variant from the MSIZE keys; 0 when none is given.
void MEMORY_SIZE(std::string_view variant, int& size);
// True when the first value of LETTER-CASE is exactly "UPPER".
bool LETTER_CASE();

// A value of an ini-style profile file (sections and keys compared without regard to case),
// or the default when the file, section or key is missing. The profile files are looked for in
// the directory named by KELVO_PROFILE_DIR, else in $HOME/.kelvo.
std::string profile_string(std::string_view section, std::string_view key, std::string_view def,
                           std::string_view file);
// The installation directory: KELVO_INSTALL when set, else the directory above the program's
// bin/ (with a trailing "/").
std::string installation_directory();

// Installation text (the first value of INSTALLATION, a blank and the computer name),
// processor and operating-system texts (50 characters each), machine number and letter case.
void INSTALLATION_INFO(std::string& installation, std::string& processor, std::string& os, int& machine,
                       bool& upper);
// Name prefix of temporary files: TMPDIR + "/" when set, the user name (or TMP) and the
// process id in 10 digits.
void TEMP_DIRECTORY(std::string& prefix);

struct InstallationCache {
  bool known = false;
  std::string installation, processor, os;
  int machine = 0;
  bool upper = false;
  std::string temp_prefix;
};
extern InstallationCache installation_cache;

}  // namespace kelvo::services
