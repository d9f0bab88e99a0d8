// The argument store and its parser.
#include "services/args.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "services/text.hpp"

extern char** environ;

namespace kelvo::services {

ArgStore arg_store;

namespace {

const std::vector<KnownArg>& table() {
  static const std::vector<KnownArg> t = {
      {"EXECUTABLE", false, ARG_FILE, {}},
      {"HEADER", true, ARG_CHOICE, {"NONE", "SHORT"}},
      {"PREFIX", false, ARG_FILE, {}},
      {"NAME", false, ARG_FILE, {}},
      {"STATUS", false, ARG_CHOICE, {"OLD", "NEW", "UNKNOWN"}},
      {"ARGFILE", true, ARG_FILE, {}},
      {"INTERFACE", false, ARG_CHOICE, {"LINE", "WINDOWS", "PICK", "COMMAND"}},
      {"COMPANY-NAME", true, ARG_TEXT, {}},
      {"DISPLAY-DEVICE", false, ARG_CHOICE,
       {"3279", "APOLLO", "CDC-721", "DUMMY", "EGA", "SVGA-600x800", "SVGA-1024x768", "TDV-2200",
        "TPAZ-MONO", "TPAZ-COLOUR", "TX4014-15-16-54", "TX4105", "TX4107-09-13-15", "VT125", "VT240",
        "VT340", "VGA", "WESTWARD-3219", "WESTWARD-3220", "X-WINDOW"}},
      {"DISPLAY-COLOUR", false, ARG_CHOICE, {"ON", "OFF"}},
      {"PLOT-COLOUR", false, ARG_CHOICE, {"ON", "OFF", "GREYSCALE"}},
      {"PLOT-FORMAT", false, ARG_CHOICE,
       {"CGM-BINARY", "HPGL-2", "HPGL-7470", "HPGL-7550", "LN03-PLUS", "POSTSCRIPT", "QUOMA-NEUTRAL",
        "WINDOWS-PRINTER"}},
      {"PLOT-PAGE-SIZE", false, ARG_CHOICE, {"A0", "A1", "A2", "A3", "A4", "A5"}},
      {"PLOT-ORIENTATION", false, ARG_CHOICE, {"PORTRAIT", "LANDSCAPE"}},
      {"READ-SUPERELEMENT", true, ARG_INTEGER, {}},
      {"WRITE-SUPERELEMENT", true, ARG_INTEGER, {}},
      {"COMMAND-FILE", true, ARG_FILE, {}},
      {"FORCED-EXIT", true, ARG_SWITCH, {}},
      {"MENUFILE", true, ARG_FILE, {}},
      {"HELPFILE", true, ARG_FILE, {}},
      {"ARGINFO", true, ARG_CHOICE, {"NONE", "ERROR", "ALL"}},
      {"STRUCTURE-TYPE", false, ARG_TEXT, {}},
      {"EYEDIR-X", false, ARG_REAL, {}},
      {"EYEDIR-Y", false, ARG_REAL, {}},
      {"EYEDIR-Z", false, ARG_REAL, {}},
      {"PROGRAM", true, ARG_TEXT, {}},
      {"VERSION", true, ARG_TEXT, {}},
      {"MODE", true, ARG_TEXT, {}},
      {"PARENT-NETADDR", false, ARG_INTEGER, {}},
      {"PARENT-NODE", false, ARG_TEXT, {}},
      {"NETDEBUG", true, ARG_SWITCH, {}},
      {"WINDOW-SIZE", false, ARG_INTEGER, {}},
      {"PRINT-FORMFEED", false, ARG_CHOICE, {"ASCII", "FORTRAN"}},
      {"INPUT-FILE", true, ARG_FILE, {}},
  };
  return t;
}

constexpr int ROW_ARGINFO = 20;

struct NameList {
  std::vector<std::string> names;
  std::vector<int> rows;
  std::vector<bool> negation;
};
const NameList& name_list() {
  static const NameList l = [] {
    NameList n;
    const auto& t = table();
    for (int r = 0; r < static_cast<int>(t.size()); ++r) {
      n.names.emplace_back(t[r].name);
      n.rows.push_back(r);
      n.negation.push_back(false);
    }
    for (int r = 0; r < static_cast<int>(t.size()); ++r) {
      if (!t[r].negatable) continue;
      n.names.push_back(std::string("NO") + t[r].name);
      n.rows.push_back(r);
      n.negation.push_back(true);
    }
    return n;
  }();
  return l;
}

void print_out(std::string_view s) {
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fflush(stdout);
}

// Prints the pending message behind "Cmd.Line: " at report level 1 or more, then clears it.
void emit_pending() {
  if (arg_store.pending.empty()) return;
  if (arg_store.report_level >= 1) print_out("Cmd.Line: " + arg_store.pending);
  arg_store.pending.clear();
}
void set_pending(std::string msg) { arg_store.pending = std::move(msg) + "\n"; }

std::vector<std::string> store_names() {
  std::vector<std::string> n;
  n.reserve(arg_store.entries.size());
  for (const auto& e : arg_store.entries) n.push_back(e.name);
  return n;
}

// The store entry a query names (FindArg over the store's names): its index, -1 ambiguous,
// -2 not found.
int find_entry(std::string_view name) {
  const auto names = store_names();
  return FindArg(names, static_cast<int>(names.size()), name);
}

}  // namespace

const std::vector<KnownArg>& known_args() { return table(); }
const std::vector<std::string>& known_arg_names() { return name_list().names; }
int known_arg_row(int i, bool& negation) {
  const auto& l = name_list();
  negation = l.negation.at(i);
  return l.rows.at(i);
}

int InitKnownArgs() {
  (void)name_list();
  return 1;
}

int MatchArgName(std::string_view table_name, std::string_view query) {
  if (query.empty()) return 0;
  const bool has_blank = table_name.find(' ') != std::string_view::npos;
  std::size_t i = 0, j = 0;
  while (j < query.size()) {
    if (i < table_name.size() && upper_char(table_name[i]) == upper_char(query[j])) {
      ++i;
      ++j;
      continue;
    }
    if (query[j] == '-' && j > 0 && !has_blank) {
      const std::size_t k = table_name.find('-', i);
      if (k == std::string_view::npos) break;  // the walk ends
      i = k + 1;
      ++j;
      continue;
    }
    return 0;
  }
  if (j < query.size()) return 0;
  if (query.size() == table_name.size()) return -1;
  if (iequals(table_name, "EXIT")) return 0;
  return static_cast<int>(table_name.size());
}

int FindArg(const std::vector<std::string>& names, int count, std::string_view query) {
  if (names.empty() || count <= 0 || query.empty()) return -2;
  int exact = -1, exact_count = 0, partial = -1, partial_count = 0;
  const int n = std::min(count, static_cast<int>(names.size()));
  for (int i = 0; i < n; ++i) {
    const int m = MatchArgName(names[i], query);
    if (m == -1) {
      if (exact_count++ == 0) exact = i;
    } else if (m > 0) {
      if (partial_count++ == 0) partial = i;
    }
  }
  if (exact_count == 1) return exact;
  if (exact_count > 1) return -1;
  if (partial_count == 1) return partial;
  if (partial_count > 1) return -1;
  return -2;
}

int ParseRealArg(const std::optional<std::string>& text, double& value) {
  if (!text || text->empty()) return 0;
  const std::string& t = *text;
  bool blank = true;
  for (char c : t) blank = blank && is_space(c);
  if (blank) return 0;
  const char c0 = t[0];
  if (!((c0 >= '0' && c0 <= '9') || c0 == '.' || c0 == '+' || c0 == '-')) return 0;
  std::string s = t;
  for (char& c : s)
    if (c == 'D' || c == 'd') c = 'e';
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  if (end == s.c_str()) return 0;
  for (const char* p = end; *p; ++p)
    if (!is_space(*p)) return 0;
  if (!(v > -DBL_MAX && v < DBL_MAX)) return 0;
  value = v;
  return 1;
}

int ParseIntArg(const std::optional<std::string>& text, int& value) {
  double v = 0.0;
  if (!ParseRealArg(text, v)) return 0;
  if (v != std::floor(v) || std::fabs(v) >= 2147483647.0) return 0;
  value = static_cast<int>(v);
  return 1;
}

int StoreArg(std::string_view name, int type, int ival, double rval, const std::optional<std::string>& text) {
  int pos = -1;
  for (int i = 0; i < static_cast<int>(arg_store.entries.size()); ++i)
    if (iequals(arg_store.entries[i].name, name)) {
      pos = i;
      break;
    }
  if (pos < 0) {
    if (static_cast<int>(arg_store.entries.size()) >= MAX_STORED_ARGS) {
      set_pending("Too many command line arguments. Max " + std::to_string(MAX_STORED_ARGS) + " allowed.");
      return -2;
    }
    arg_store.entries.push_back(ArgEntry{std::string(name), type, 0, 0.0, std::nullopt});
    pos = static_cast<int>(arg_store.entries.size()) - 1;
  } else if (!arg_store.replace) {
    return 0;
  }
  ArgEntry& e = arg_store.entries[pos];
  e.type = type;
  e.ival = ival;
  e.rval = rval;
  e.text = text;
  if (arg_store.report_level == 2)
    print_out("     /" + e.name + " = " + (text ? *text : std::string("(Not specified)")) + "\n");
  return pos;
}

int SetKnownArg(int row, bool negation, const std::optional<std::string>& value) {
  const auto& t = table();
  if (row < 0 || row >= static_cast<int>(t.size())) {
    set_pending("SetKnownArg called with illegal index: " + std::to_string(row));
    return -1;
  }
  const KnownArg& k = t[row];
  const std::string name = k.name;
  if (negation && !k.negatable) {
    set_pending("Negation (/NO" + name + ") of /" + name + " is not allowed.");
    return -1;
  }
  int ival = 0;
  double rval = 0.0;
  std::optional<std::string> text;
  switch (k.type) {
    case ARG_SWITCH:
      ival = negation ? 0 : 1;
      text = negation ? "OFF" : "ON";
      break;
    case ARG_CHOICE:
      if (negation) {
        text = k.values.front();
        ival = 0;
      } else {
        if (!value) {
          set_pending("/" + name + " must have a value.");
          return -1;
        }
        const int f = FindArg(k.values, static_cast<int>(k.values.size()), *value);
        if (f == -1) return -1;  // an ambiguous value is dropped without a message
        if (f >= 0) {
          text = k.values[f];
          ival = f;
        } else {
          text = *value;
          ival = -1;
        }
      }
      break;
    case ARG_FILE:
    case ARG_TEXT:
      if (!negation) text = value;
      break;
    case ARG_INTEGER:
      if (!negation) {
        if (!value) {
          set_pending("/" + name + " must have an integer value.");
          return -1;
        }
        if (!ParseIntArg(value, ival)) {
          set_pending("/" + name + "(=" + *value + ") must have an integer value.");
          return -1;
        }
        text = value;
      }
      break;
    case ARG_REAL:
      if (!negation) {
        if (!value) {
          set_pending("/" + name + " must have a numerical value.");
          return -1;
        }
        if (!ParseRealArg(value, rval)) {
          set_pending("/" + name + "(=" + *value + ") must have a numerical value.");
          return -1;
        }
        text = value;
      }
      break;
    default:
      set_pending("Illegal argument type for: /" + name);
      return -1;
  }
  const int pos = StoreArg(name, k.type, ival, rval, text);
  if (pos < 0) return pos;
  arg_store.row_position[row] = pos;
  if (row == ROW_ARGINFO) arg_store.report_level = ival;
  return 0;
}

int SetArgByName(std::string_view name, const std::optional<std::string>& value) {
  const auto& l = name_list();
  const int f = FindArg(l.names, static_cast<int>(l.names.size()), name);
  if (f == -1) {
    set_pending("Ambiguous match: /" + std::string(name) + " has been ignored.");
    return -1;
  }
  if (f >= 0) return SetKnownArg(l.rows[f], l.negation[f], value);
  const int pos = StoreArg(name, ARG_TEXT, 0, 0.0, value);
  return pos < 0 ? pos : 0;
}

int ParseArgs(std::string_view text) {
  std::size_t p = 0;
  const std::size_t n = text.size();
  auto skip_space = [&] {
    while (p < n && is_space(text[p])) ++p;
  };
  skip_space();
  if (p >= n) return -1;
  int failed = 0;
  // An item fails when storing it left a pending message; the message is printed.
  auto store = [&](std::string_view name, const std::optional<std::string>& value) {
    (void)SetArgByName(name, value);
    if (!arg_store.pending.empty()) {
      ++failed;
      emit_pending();
    }
  };
  while (true) {
    skip_space();
    if (p >= n) return failed;
    const char c = text[p];
    if (c == '-' && p + 1 < n && upper_char(text[p + 1]) == 'L') {
      const bool line_word = n - p >= 5 && iequals(text.substr(p, 5), "-LINE");
      const std::size_t w = line_word ? 5 : 2;
      if (p + w < n && !is_space(text[p + w])) {
        set_pending(std::string(text.substr(p, w)) + " must stand by itself.");
        ++failed;
        emit_pending();
      } else {
        store("INTERFACE", std::string("LINE"));
      }
      while (p < n && !is_space(text[p])) ++p;
      continue;
    }
    if (c == '/') {
      const std::size_t b = ++p;
      while (p < n && !is_space(text[p]) && text[p] != '=' && text[p] != '/') ++p;
      const std::string name(text.substr(b, p - b));
      if (name.empty()) {
        set_pending("Missing command line argument after / ");
        ++failed;
        emit_pending();
        continue;  // parsing goes on after the "/"
      }
      skip_space();
      std::optional<std::string> value;
      if (p < n && text[p] == '=') {
        ++p;
        skip_space();
        if (p < n && (text[p] == '\'' || text[p] == '"')) {
          const char q = text[p++];
          const std::size_t e = text.find(q, p);
          const std::size_t stop = e == std::string_view::npos ? n : e;
          value = std::string(text.substr(p, stop - p));
          p = e == std::string_view::npos ? n : e + 1;
        } else {
          const std::size_t vb = p;
          while (p < n && !is_space(text[p]) && text[p] != '/') ++p;
          if (p == vb) {
            set_pending("Missing value after /" + name + "= ");
            ++failed;
            emit_pending();
            return failed;
          }
          value = std::string(text.substr(vb, p - vb));
        }
      }
      store(name, value);
      continue;
    }
    const std::size_t b = p;
    while (p < n && !is_space(text[p]) && text[p] != '/') ++p;
    ++arg_store.positional;
    if (arg_store.positional <= 3)
      store("ARG" + std::to_string(arg_store.positional), std::string(text.substr(b, p - b)));
  }
}

int ReadArgFile(std::string_view program_name) {
  int status = 0;
  const auto file = GetKnownArg("ARGFILE", status);
  if (status == -99) return -99;
  if (status != 0 || !file) return -1;
  std::ifstream f(*file);
  if (!f) {
    if (arg_store.report_level == 2) print_out("Arg. file : " + *file + " not found\n");
    return -1;
  }
  if (arg_store.report_level == 2) print_out("Reading arg. file: " + *file + "\n");
  arg_store.replace = false;
  int failed = 0;
  bool taken = false;
  // Each line is taken whole, however long: a long path must not become two arguments.
  std::string line;
  while (std::getline(f, line)) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    std::size_t b = 0;
    while (b < line.size() && is_space(line[b])) ++b;
    if (b < line.size() && line[b] == '[') {
      const std::size_t e = line.find(']', b + 1);
      const std::string_view sect =
          std::string_view(line).substr(b + 1, (e == std::string::npos ? line.size() : e) - b - 1);
      taken = iequals(sect, program_name) || iequals(sect, "QUOMA");
      continue;
    }
    if (!taken || b >= line.size()) continue;
    std::string item = line.substr(b);
    if (item[0] != '/') item = "/" + item;
    const int r = ParseArgs(item);
    if (r > 0) {
      failed += r;
      if (arg_store.report_level >= 1) {
        set_pending("Cannot interpret: " + line.substr(b));
        emit_pending();
      }
    }
  }
  arg_store.replace = true;
  return failed;
}

int ParseCommandLine(std::string_view program_name, const std::vector<std::string>& list) {
  if (!InitKnownArgs()) return -99;
  if (!list.empty()) {
    (void)SetArgByName("EXECUTABLE", list[0]);
    emit_pending();
  }
  std::string joined = " ";
  for (std::size_t i = 1; i < list.size(); ++i) joined += list[i] + " ";
  int errors = ParseArgs(joined);
  if (errors < 0) errors = 0;
  if (errors == 1)
    set_pending("1 error in parsing of command line arguments.");
  else if (errors > 1)
    set_pending(std::to_string(errors) + " errors in parsing of command line arguments.");
  emit_pending();
  if (!program_name.empty()) {
    const int r = ReadArgFile(program_name);
    if (r > 0) errors += r;
  }
  return errors;
}

std::optional<std::string> GetKnownArg(std::string_view name, int& status) {
  const int f = find_entry(name);
  if (f == -1) {
    status = 2;
    return std::nullopt;
  }
  if (f < 0 || !arg_store.entries[f].text) {
    status = 1;
    return std::nullopt;
  }
  status = 0;
  return arg_store.entries[f].text;
}

int IsArgGiven(std::string_view name) { return find_entry(name) >= 0 ? 1 : 0; }

int SetArgValue(std::string_view name, int value) {
  const int pos = StoreArg(name, ARG_INTEGER, value, 0.0, std::nullopt);
  return pos < 0 ? pos : 0;
}

void GetArgValue(std::string_view name, std::string& value, int& status, std::size_t value_len) {
  value.assign(value_len, ' ');
  const auto text = GetKnownArg(trimmed(name), status);
  if (status != 0) return;
  if (text->size() > value_len) status = -4;
  place(value, 1, *text);
}

void GetArgIntValue(std::string_view name, int& value, int& status) {
  value = 0;
  const int f = find_entry(trimmed(name));
  if (f == -1) {
    status = 2;
    return;
  }
  if (f < 0) {
    status = 1;
    return;
  }
  const ArgEntry& e = arg_store.entries[f];
  if (e.type == ARG_INTEGER) {
    value = e.ival;
    status = 0;
    return;
  }
  if (!e.text) {
    status = 1;
    return;
  }
  int v = 0;
  if (ParseIntArg(e.text, v)) {
    value = v;
    status = 0;
  } else {
    status = -1;
  }
}

void GetArgRealValue(std::string_view name, float& value, int& status) {
  value = 0.0f;
  const int f = find_entry(trimmed(name));
  if (f == -1) {
    status = 2;
    return;
  }
  if (f < 0) {
    status = 1;
    return;
  }
  const ArgEntry& e = arg_store.entries[f];
  if (e.type == ARG_INTEGER) {
    value = static_cast<float>(e.ival);
    status = 0;
    return;
  }
  if (e.type == ARG_REAL) {
    value = static_cast<float>(e.rval);
    status = 0;
    return;
  }
  if (!e.text) {
    status = 1;
    return;
  }
  double v = 0.0;
  if (ParseRealArg(e.text, v)) {
    value = static_cast<float>(v);
    status = 0;
    return;
  }
  // Not a number as a whole: the number read from the front of the text, 0 when none.
  std::string s = *e.text;
  for (char& c : s)
    if (c == 'D' || c == 'd') c = 'e';
  const double front = std::strtod(s.c_str(), nullptr);
  value = std::isfinite(front) ? static_cast<float>(front) : 0.0f;
  status = -1;
}

void ExecCommand(std::string_view command, bool no_wait) {
  const std::string cmd(command);
  char sh[] = "/bin/sh";
  char dash_c[] = "-c";
  std::vector<char> body(cmd.begin(), cmd.end());
  body.push_back('\0');
  char* argv[] = {sh, dash_c, body.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ) != 0) return;
  if (no_wait) return;
  int st = 0;
  while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
}

void RunShellCommand(std::string_view command) { ExecCommand(trimmed(command), false); }

}  // namespace kelvo::services
