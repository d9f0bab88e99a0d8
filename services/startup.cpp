// Process entry, batch start-up, message box and system error text.
#include "services/startup.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dense.hpp"
#include "platform/stop.hpp"
#include "services/args.hpp"
#include "services/stores.hpp"
#include "services/text.hpp"

namespace kelvo::services {

StartupState startup_state;

namespace {
bool has_space_or_slash(std::string_view s) {
  for (char c : s)
    if (is_space(c) || c == '/') return true;
  return false;
}

// One argument as the parser must see it. A named argument "/NAME=value" whose value would be
// split at white space or "/" gets quotes; everything else is passed as typed.
std::string keep_boundaries(std::string_view arg) {
  if (arg.empty() || arg[0] != '/') return std::string(arg);
  std::size_t e = 1;
  while (e < arg.size() && !is_space(arg[e]) && arg[e] != '=' && arg[e] != '/') ++e;
  if (e == 1 || e >= arg.size() || arg[e] != '=') return std::string(arg);
  const std::string_view value = arg.substr(e + 1);
  if (value.empty() || value[0] == '"' || value[0] == '\'' || !has_space_or_slash(value))
    return std::string(arg);
  const char q = value.find('"') == std::string_view::npos ? '"' : '\'';
  return std::string(arg.substr(0, e + 1)) + q + std::string(value) + q;
}
}  // namespace

std::string command_line_text(int argc, const char* const* argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (!line.empty()) line += ' ';
    line += keep_boundaries(argv[i]);
  }
  const std::size_t b = line.find_first_not_of(" \t");
  return b == std::string::npos ? std::string() : line.substr(b);
}

std::string compose_start_string(std::string_view name, std::string_view command_line) {
  return "/NOHEADER /NAME=" + std::string(name) + " " + std::string(command_line);
}

int Qapmain(std::string_view program_name, bool) {
  startup_state.window_title = std::string(program_name).substr(0, 27) + ": Batch mode";
  return 0;
}

int QapStart(std::string_view program_name, std::string_view start_string, bool batch) {
  startup_state.program_name = std::string(program_name);
  startup_state.start_string = std::string(start_string);
  (void)ParseCommandLine(program_name, {std::string(program_name), std::string(start_string)});
  const int hwnd = Qapmain(program_name, batch);
  // No window exists: the handles are stored as integer arguments all the same, the window
  // handle as 0 and the instance as the process id.
  (void)SetArgValue("HWND", hwnd);
  (void)SetArgValue("HINST", static_cast<int>(getpid()));
  return 0;
}

int run_program(std::string_view name, int argc, char** argv, void (*main_routine)()) {
  // The results of a run are the same on any machine: the BLAS computes on one thread, and the
  // large factorisations and products split their work in tiles of their own (platform/dense.hpp).
  dense::use_one_blas_thread();
  const std::string start = compose_start_string(name, command_line_text(argc, argv));
  (void)QapStart(name, start, true);
  const int status = run_to_exit_status([&] { main_routine(); });
  if (status != 0) echo_listing_errors(name, get_key("OUTNAME", 90), status);
  return status;
}

namespace {
// The line without its leading and trailing blanks.
std::string stripped(std::string_view line) {
  std::string_view t = trimmed(line);
  while (!t.empty() && is_space(t.front())) t.remove_prefix(1);
  return std::string(t);
}
}  // namespace

void echo_listing_errors(std::string_view program, std::string_view listing, int status) {
  // A script that runs the programs sees their terminal output only: the reason a run failed is
  // repeated there from the listing, the error lines among its last lines or else its last line.
  // An error line takes along the lines below it that are indented deeper: they name the file,
  // the item or the value of the error. Without a listing the reason is on stderr already.
  const std::string file(trimmed(listing));
  if (file.empty()) return;
  std::FILE* f = std::fopen(file.c_str(), "r");
  if (f == nullptr) return;
  struct Line {
    std::string text;          // without leading and trailing blanks
    std::size_t indent = 0;    // leading blanks
  };
  std::vector<Line> tail;
  auto keep = [&tail](const std::string& raw) {
    if (trimmed_length(raw) == 0) return;
    const std::size_t indent = std::min(raw.find_first_not_of(' '), raw.size());
    tail.push_back({stripped(raw), indent});
    if (tail.size() > 20) tail.erase(tail.begin());
  };
  char buf[512];
  std::string line;
  while (std::fgets(buf, sizeof buf, f) != nullptr) {
    line += buf;
    if (line.back() != '\n') continue;
    line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    keep(line);
    line.clear();
  }
  keep(line);
  std::fclose(f);
  auto is_error = [](const std::string& l) {
    return l.find("ERROR") != std::string::npos || l.find("Error") != std::string::npos;
  };
  // each error line with its continuation lines; the last five of them are shown
  std::vector<std::vector<std::string>> shown;
  for (std::size_t k = 0; k < tail.size(); ++k) {
    if (!is_error(tail[k].text)) continue;
    std::vector<std::string> group = {"  " + tail[k].text};
    const std::size_t base = tail[k].indent;
    for (; k + 1 < tail.size() && tail[k + 1].indent > base && !is_error(tail[k + 1].text); ++k)
      group.push_back("    " + tail[k + 1].text);
    shown.push_back(std::move(group));
  }
  if (shown.size() > 5) shown.erase(shown.begin(), shown.end() - 5);
  if (shown.empty() && !tail.empty()) shown.push_back({"  " + tail.back().text});
  std::string text;
  for (char c : program) text += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  text += ": the run failed (exit status " + std::to_string(status) + "); see " + file + "\n";
  for (const auto& group : shown)
    for (const std::string& l : group) text += l + "\n";
  std::fflush(stdout);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void ShowMessageBox(int kind, std::string_view text) {
  const char* caption = "";
  switch (kind) {
    case 100: caption = "Information"; break;
    case 101: caption = "Warning"; break;
    case 102: caption = "Error"; break;
    case 110: caption = "Help"; break;
    default: break;
  }
  std::size_t n = text.size();
  while (n > 0 && (is_space(text[n - 1]) || text[n - 1] == '\0')) --n;
  std::string line = *caption ? std::string(caption) + ": " : std::string();
  line += std::string(text.substr(0, n)) + "\n";
  std::fflush(stdout);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void SystemErrorText(int error_number, std::string& text, std::size_t len) {
  const char* msg = std::strerror(error_number);
  text.assign(len, '\0');
  const std::size_t n = std::min(len, std::strlen(msg));
  text.replace(0, n, msg, n);
}

NamedRoutineTable named_routines;

void RegisterNamedRoutine(const std::function<void()>& routine, std::string_view name, int& status, int length) {
  std::string_view key = name.substr(0, static_cast<std::size_t>(std::clamp<long>(length, 0, static_cast<long>(name.size()))));
  while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
  try {
    for (auto& [n, r] : named_routines.entries) {
      if (n == key) {
        r = routine;
        status = 0;
        return;
      }
    }
    named_routines.entries.emplace_back(std::string(key), routine);
    status = 0;
  } catch (const std::bad_alloc&) {
    status = -99;
  }
}

}  // namespace kelvo::services
