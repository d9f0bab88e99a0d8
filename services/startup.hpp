#pragma once
// Process entry and batch start-up shared by the six programs.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvo::services {

struct StartupState {
  // fixed once the start-up layer has run
  std::string program_name;    // the program's literal name
  std::string start_string;    // "/NOHEADER /NAME=<name> <command line>"
  std::string window_title;    // "<name>: Batch mode"
};
extern StartupState startup_state;

// The command-line text that the parser reads from the argument vector argv[1 .. argc-1]:
// arguments joined by single blanks, each keeping its boundaries (a value holding white space
// or "/" is put in quotes unless the user quoted it).
std::string command_line_text(int argc, const char* const* argv);
// "/NOHEADER /NAME=" + name + " " + command line.
std::string compose_start_string(std::string_view name, std::string_view command_line);

// Fills the argument store from the start string and stores HWND and HINST; returns 0.
int QapStart(std::string_view program_name, std::string_view start_string, bool batch);
// Records the batch window's title; returns the window handle (0: there is no window).
int Qapmain(std::string_view program_name, bool batch);

// The process entry: composes the start string, fills the argument store, runs the main
// routine and returns the exit status: 0 for a complete run, else that of the stop (1 for a
// stop with status 0, which ends a run that could not be completed).
int run_program(std::string_view name, int argc, char** argv, void (*main_routine)());
// After a failed run with a listing: writes to stderr that the run failed, with its status and
// listing, and the listing's error lines among its last twenty non-blank lines (at most five), else
// its last line. Without a listing nothing is written: the reason went to stderr already.
void echo_listing_errors(std::string_view program, std::string_view listing, int status);

// Writes the caption of the kind and the text (cut after its last non-blank) to stderr and
// returns at once.
void ShowMessageBox(int kind, std::string_view text);
// The run-time library's text of the error number, NUL-padded to len characters.
void SystemErrorText(int error_number, std::string& text, std::size_t len);

// The start-up layer's table of named routines: a program enters its main routine under a
// name before the batch start. The batch start of this build runs nothing from the table.
struct NamedRoutineTable {
  std::vector<std::pair<std::string, std::function<void()>>> entries;   // names without trailing blanks
};
extern NamedRoutineTable named_routines;  // a test starts with named_routines = {}

// Enters routine under the first `length` characters of name (trailing blanks removed); a name
// already present gets the new routine. status 0, or -99 when no memory is left for the entry.
void RegisterNamedRoutine(const std::function<void()>& routine, std::string_view name, int& status, int length);

}  // namespace kelvo::services
