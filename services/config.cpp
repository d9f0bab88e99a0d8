// Configuration file, profile lookup, installation description and temporary-file prefix.
#include "services/config.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/fio.hpp"
#include "services/auxlib.hpp"
#include "services/files.hpp"
#include "services/stores.hpp"
#include "services/text.hpp"

namespace kelvo::services {

ConfigTable config_table;
InstallationCache installation_cache;

namespace fs = std::filesystem;

std::string profile_string(std::string_view section, std::string_view key, std::string_view def,
                           std::string_view file) {
  fs::path dir;
  if (const char* d = std::getenv("KELVO_PROFILE_DIR"); d && *d) {
    dir = d;
  } else if (const char* h = std::getenv("HOME"); h && *h) {
    dir = fs::path(h) / ".kelvo";
  } else {
    return std::string(def);
  }
  std::ifstream in(dir / std::string(file));
  if (!in) in.open(dir / upper(file));
  if (!in) {
    std::string lower(file);
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    in.open(dir / lower);
  }
  if (!in) return std::string(def);
  auto strip = [](std::string s) {
    const std::size_t b = s.find_first_not_of(" \t\r");
    const std::size_t e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
  };
  std::string line;
  bool in_section = false;
  while (std::getline(in, line)) {
    line = strip(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      const std::size_t e = line.find(']');
      in_section = iequals(strip(line.substr(1, e == std::string::npos ? std::string::npos : e - 1)), section);
      continue;
    }
    if (!in_section) continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (iequals(strip(line.substr(0, eq)), key)) return strip(line.substr(eq + 1));
  }
  return std::string(def);
}

std::string installation_directory() {
  std::string dir;
  if (const char* d = std::getenv("KELVO_INSTALL"); d && *d) {
    dir = d;
  } else {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) dir = exe.parent_path().parent_path().string();
  }
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

namespace {

void note(std::string_view what, std::string_view name) {
  std::vector<std::string> line{std::string(what) + std::string(name)};
  int n_out = 0, status = 0;
  TEXT_STORE("APPEND", "CFGFIL", line, 1, n_out, status);
}

bool begins(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Judges the line just appended: it stays or is removed again.
void judge_last(std::string_view pid) {
  auto& c = config_table;
  const std::string& text = c.lines.back();
  if (begins(text, "CONFIG-OPTIONS")) {
    // Each word must have a blank before and after it within columns 16 to 70.
    const std::string_view cols = std::string_view(text).substr(15);
    if (cols.find(" PRINT ") != std::string_view::npos) c.echo = true;
    if (cols.find(" NOPRINT ") != std::string_view::npos) c.echo = false;
    if (cols.find(" READALL ") != std::string_view::npos) c.keep_all = true;
    if (cols.find(" NOREADALL ") != std::string_view::npos) c.keep_all = false;
  }
  if (c.keep_all) return;
  const bool continuation = !text.empty() && text[0] == ' ';
  if (continuation && c.previous_kept) return;
  c.previous_kept = true;
  const std::string own = "MSIZE-" + std::string(trimmed(pid));
  if (begins(text, own) || begins(text, "MSIZE ")) return;
  if (continuation || begins(text, "MSIZE-")) {
    c.lines.pop_back();
    c.previous_kept = false;
  }
}

// Reads the records of the file open on unit into the table, then closes it.
void read_records(int unit, std::string_view pid) {
  auto& c = config_table;
  std::string rec;
  while (static_cast<int>(c.lines.size()) < MAX_CONFIG_LINES) {
    if (fio::read_line(unit, rec) != 0) break;  // end of file; a read error ends it too
    if (!rec.empty() && rec[0] == '.') continue;
    c.lines.push_back(fit(rec.size() > 2 ? std::string_view(rec).substr(2) : std::string_view(), CONFIG_LINE_LEN));
    judge_last(pid);
  }
  int ios = 0;
  CLOSE_FILE(unit, ios);
}

// Examines the stored lines not yet examined for includes, reading each include that opens.
void read_includes(int unit, std::string_view pid) {
  auto& c = config_table;
  while (c.next_include < c.lines.size() && static_cast<int>(c.lines.size()) < MAX_CONFIG_LINES) {
    const std::string text = c.lines[c.next_include++];
    if (text.empty() || text[0] != '@') continue;
    int ios = 0;
    OPEN_FILE(unit, "", trimmed(std::string_view(text).substr(1)), "", "READ", "FORMATTED", ios);
    if (ios == 0) read_records(unit, pid);
  }
}

// Tries one candidate; true when it opened (and was read).
bool try_candidate(int unit, std::string_view pid, const std::string& dir, const std::string& file,
                   bool local, int& status) {
  const std::string name = FILE_NAME(dir, file, "");
  int ios = 0;
  OPEN_FILE(unit, "", name, "", "READ", "FORMATTED", ios);
  status = ios == 0 ? 0 : -std::abs(ios);
  if (ios != 0) {
    if (!local) note("Configuration file failed: ", name);
    return false;
  }
  note("Configuration file opened: ", name);
  config_table.last_directory = dir;
  read_records(unit, pid);
  read_includes(unit, pid);
  return true;
}

}  // namespace

void CONFIG_READ(int unit, std::string_view program_id, int& status) {
  config_table = {};
  status = 0;
  auto& c = config_table;
  std::string named = profile_string("GENERAL", "VELDORAN_PSW", "notfound", "VELDORAN.INI");
  if (named == "notfound" || named.empty()) named = profile_string("QUOMA", "QUOMA_PSW", "notfound", "QUOMA.INI");
  if (named != "notfound" && !named.empty()) {
    if (try_candidate(unit, program_id, "", named.substr(0, 255), false, status)) c.last_directory = named;
  } else {
    std::string home = profile_string("General", "VELDORAN_HOME", "notfound", "veldoran.ini");
    if (home == "notfound" || home.empty()) home = profile_string("Quoma", "QUOMA_HOME", "notfound", "quoma.ini");
    const std::string install = installation_directory();
    if (home == "notfound" || home.empty()) home = install;
    c.home = home;
    // Directories end without their separator; the file names carry it.
    auto dir_of = [](std::string d) {
      while (d.size() > 1 && d.back() == '/') d.pop_back();
      return d;
    };
    (void)try_candidate(unit, program_id, dir_of(home), "/etc/lconfig.cfg", true, status);
    if (!try_candidate(unit, program_id, dir_of(home), "/etc/q80cnfg", false, status))
      (void)try_candidate(unit, program_id, dir_of(install), "/etc/q80cnfg", false, status);
  }
  for (auto& l : c.lines)
    for (char& ch : l)
      if (ch == '\t' || ch == '\n' || ch == '\r') ch = ' ';
  if (c.echo && status == 0) {
    int ios = 0;
    OPEN_FILE(unit, "", "config", ".dbg", "NEW", "FORMATTED", ios);
    if (ios == 0) {
      if (!c.home.empty()) (void)fio::write_line(unit, " Private directory: " + fit(c.home, std::max<std::size_t>(80, c.home.size())));
      (void)fio::write_line(unit, " Config directory : " +
                                      fit(c.last_directory, std::max<std::size_t>(80, c.last_directory.size())));
      (void)fio::write_line(unit, " No of lines      : " + fio::fstr("(I10)", static_cast<int>(c.lines.size())));
      for (const auto& l : c.lines) (void)fio::write_line(unit, " " + l);
      CLOSE_FILE(unit, ios);
    }
  }
}

void CONFIG_GET(std::string_view op, std::string_view key, std::vector<std::string>& values, int capacity,
                int& count, std::size_t value_len) {
  if (op != "GET") return;
  if (static_cast<int>(values.size()) < capacity) values.resize(capacity);
  for (int i = 0; i < capacity; ++i) values[i].assign(value_len, ' ');
  count = 0;
  const std::string k = std::string(trimmed(key)) + " ";
  const auto& lines = config_table.lines;
  std::size_t i = 0;
  while (i < lines.size() && lines[i].substr(0, k.size()) != k) ++i;
  if (i < lines.size()) {
    auto take_words = [&](std::string_view text) {
      std::size_t p = 0;
      while (count < capacity) {
        p = text.find_first_not_of(' ', p);
        if (p == std::string_view::npos) break;
        const std::size_t e = std::min(text.find(' ', p), text.size());
        values[count++] = fit(text.substr(p, e - p), value_len);
        p = e;
      }
    };
    take_words(std::string_view(lines[i]).substr(k.size()));
    for (std::size_t j = i + 1; j < lines.size() && count < capacity && lines[j][0] == ' '; ++j)
      take_words(lines[j]);
  }
  for (int v = 0; v < capacity; ++v)
    if (trimmed_length(values[v]) == 0) values[v] = fit(",", value_len);
}

void MEMORY_SIZE(std::string_view variant, int& size) {
  std::string pid(20, ' ');
  PROGRAM_ID_STORE("GET", pid);
  std::string host(20, ' ');
  COMPUTER_NAME(host);
  const std::string id(trimmed(pid)), computer = std::string(trimmed(host)) + "=";
  std::vector<std::string> keys;
  keys.push_back(trimmed(variant).empty() ? std::string() : "MSIZE-" + id + "-" + std::string(trimmed(variant)));
  keys.push_back("MSIZE-" + id);
  keys.push_back("MSIZE");
  int sizes[6] = {0, 0, 0, 0, 0, 0};  // computer size, general size per level
  for (int level = 0; level < 3; ++level) {
    if (keys[level].empty()) continue;
    std::vector<std::string> values;
    int count = 0;
    CONFIG_GET("GET", keys[level], values, 30, count, 50);
    if (count <= 0) continue;
    int st = 0;
    const int general = TEXT_TO_INT(values[0], st);
    sizes[2 * level + 1] = st == 0 ? general : 0;
    for (int v = 0; v < count; ++v) {
      if (values[v].substr(0, computer.size()) != computer) continue;
      const int s = TEXT_TO_INT(std::string_view(values[v]).substr(computer.size()), st);
      sizes[2 * level] = st == 0 ? s : 0;
    }
  }
  size = 0;
  for (int s : sizes)
    if (s != 0) {
      size = s;
      break;
    }
}

bool LETTER_CASE() {
  std::vector<std::string> values;
  int count = 0;
  CONFIG_GET("GET", "LETTER-CASE", values, 1, count, 15);
  return trimmed(values[0]) == "UPPER";
}

void INSTALLATION_INFO(std::string& installation, std::string& processor, std::string& os, int& machine,
                       bool& upper_flag) {
  auto& c = installation_cache;
  if (!c.known) {
    std::vector<std::string> values;
    int count = 0;
    CONFIG_GET("GET", "INSTALLATION", values, 1, count, 50);
    std::string host(80, ' ');
    COMPUTER_NAME(host);
    c.installation = fit(std::string(trimmed(values[0])) + " " + std::string(trimmed(host)), 50);
    c.processor = std::string(50, ' ');
    SYSTEM_TEXT(c.processor);
    c.os = std::string(50, ' ');
    OS_VERSION(c.os);
    MACHINE_ID(c.machine);
    c.upper = LETTER_CASE();
    c.known = true;
  }
  installation = fit(c.installation, installation.size());
  processor = fit(c.processor, processor.size());
  os = fit(c.os, os.size());
  machine = c.machine;
  upper_flag = c.upper;
}

void TEMP_DIRECTORY(std::string& prefix) {
  auto& c = installation_cache;
  if (c.temp_prefix.empty()) {
    std::string tmp(80, ' ');
    GET_ENV("TMPDIR", tmp);
    std::string dir(trimmed(tmp));
    if (!dir.empty()) dir += "/";
    std::string user(20, ' ');
    USER_NAME(user);
    std::string u(trimmed(user));
    if (u.empty()) u = "TMP";
    // The whole process id, so that runs at the same time never share a name.
    c.temp_prefix = FILE_NAME(dir, u, fio::fstr("(I10.10)", GET_PID()));
  }
  prefix = fit(c.temp_prefix, std::max(prefix.size(), c.temp_prefix.size()));
}

}  // namespace kelvo::services
