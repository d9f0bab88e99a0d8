#pragma once
// Services the post-processing programs share: load-file names and the table of routines bound
// by name, with the version query that looks a program's version routine up in it.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kelvo::services {

// Name of a load file (prefix "L") or load-case file (prefix "S"): the prefix followed by the
// decimal digits of number, blank-padded to the size of name (8 characters at the call sites;
// name is given that size when it is empty). A number above 9999999 prints two error lines on
// unit 6, leaves name blank and sets ierr = -1; on success ierr is left as it was.
void FILNUM(char prefix, int number, std::string& name, int& ierr);

// A version routine: program name, title, version, two spare fields, release date.
using VersionRoutine = std::function<void(std::string& program, std::string& title, std::string& version,
                                          std::string& spare1, std::string& spare2, std::string& release)>;
// What the table holds: a routine without arguments (a main routine) or a version routine.
using BoundRoutine = std::variant<std::function<void()>, VersionRoutine>;

// Enters routine under name (trailing blanks removed; found without regard to letter case); a
// name already present gets the new routine. status 0, 1 for a blank name, -99 when memory
// runs out.
void REGISTER_ROUTINE(const BoundRoutine& routine, std::string_view name, int& status);
// The routine registered under name, or nullptr.
const BoundRoutine* find_routine(std::string_view name);

// Calls the version routine registered under name and returns the result chosen by the first
// letter of item: P program, S title, V version, I and R the spare fields, D release date.
// value is blank when no version routine has that name or the letter is another one.
void GETVRS(std::string_view name, std::string_view item, std::string& value);

// Registers a version routine under "VERSION_0", "VERSION_1", ... (the count of successful
// registrations of the run).
void GETVRS_REGISTER(const VersionRoutine& routine);

// The table and the count; tests reset them by assigning a fresh struct.
struct RoutineTableState {
  std::vector<std::pair<std::string, BoundRoutine>> entries;   // upper-case names
  int versions_registered = 0;
};
extern RoutineTableState routine_table;

}  // namespace kelvo::services
