#pragma once
// Process entry and batch start-up shared by the six programs.
#include <string>
#include <string_view>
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

// Writes the caption of the kind and the text (cut after its last non-blank) to stderr and
// returns at once.
void ShowMessageBox(int kind, std::string_view text);
// The run-time library's text of the error number, NUL-padded to len characters.
void SystemErrorText(int error_number, std::string& text, std::size_t len);

}  // namespace kelvo::services
