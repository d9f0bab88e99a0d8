/*
 * Forms short file names from a letter and a number, and keeps a table that binds routines to
 * names at run time. Registration and lookup build their key the same way, so padding and letter
 * case do not matter. A version query finds its routine through that table, calls it and picks one
 * of six results. Version routines registered without a name get a numbered one from a counter
 * kept beside the table.
 */
#include "services/load_names.hpp"

#include <algorithm>
#include <new>

#include "platform/fio.hpp"
#include "services/text.hpp"

namespace kelvo::services {

RoutineTableState routine_table;

namespace {

// Seven digits are the most that fit beside the prefix letter in a name of 8.
constexpr int kLargestNumber = 9999999;
constexpr std::size_t kNameField = 8;

std::string table_key(std::string_view name) { return upper(trimmed(name)); }

}  // namespace

void FILNUM(char prefix, int number, std::string& name, int& ierr) {
  if (name.empty()) name.resize(kNameField);
  name.assign(name.size(), ' ');
  if (number > kLargestNumber) {
    (void)fio::write_line(6, " *** ERROR *** INTEGER PART OF FILENAME =" + right_aligned(number, 12));
    (void)fio::write_line(6, "               MUST BE SMALLER THAN      " + right_aligned(kLargestNumber, 12));
    ierr = -1;
    return;
  }
  // Width 8 as the integer edit would give it; a negative number keeps its sign.
  std::string text = right_aligned(number, kNameField);
  // Skips the padding: 42 is edited to six blanks and "42", so first is 6 and prefix L gives
  // "L42"; -5 gives "L-5". The cap at 7 keeps the index valid if no character is found.
  const std::size_t first = std::min(text.find_first_not_of(' '), kNameField - 1);
  std::string formed(1, prefix);
  formed.append(text, first, std::string::npos);
  place(name, 1, formed);
}

void REGISTER_ROUTINE(const BoundRoutine& routine, std::string_view name, int& status) {
  const std::string key = table_key(name);
  if (key.empty()) {
    status = 1;
    return;
  }
  try {
    auto& entries = routine_table.entries;
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == key; });
    if (found != entries.end()) {
      found->second = routine;
    } else {
      entries.emplace_back(key, routine);
    }
    status = 0;
  } catch (const std::bad_alloc&) {
    status = -99;
  }
}

// The pointer leads into the table's vector. A later registration may move the entries, so use it
// before registering again.
const BoundRoutine* find_routine(std::string_view name) {
  const std::string key = table_key(name);
  for (const auto& e : routine_table.entries) {
    if (e.first == key) return &e.second;
  }
  return nullptr;
}

void GETVRS(std::string_view name, std::string_view item, std::string& value) {
  value.assign(value.size(), ' ');
  const BoundRoutine* entry = find_routine(name);
  // get_if gives null when the name is bound to a routine without arguments. An empty function is
  // refused too, since calling it would throw.
  const auto* version = entry != nullptr ? std::get_if<VersionRoutine>(entry) : nullptr;
  if (version == nullptr || !*version || item.empty()) return;
  std::string fields[6];
  (*version)(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]);
  // The letter order must match the argument order of VersionRoutine, because the position found
  // is the index into fields: "version" gives V, index 2.
  static constexpr std::string_view kLetters = "PSVIRD";
  const std::size_t pick = kLetters.find(upper_char(item[0]));
  if (pick == std::string_view::npos) return;
  if (value.empty()) {
    value = fields[pick];
  } else {
    place(value, 1, fields[pick]);
  }
}

void GETVRS_REGISTER(const VersionRoutine& routine) {
  std::string name = "VERSION_" + std::to_string(routine_table.versions_registered);
  name.resize(20, ' ');
  int status = 0;
  REGISTER_ROUTINE(BoundRoutine(routine), name, status);
  // The counter moves only on success, so a failed registration leaves its number for the next
  // one.
  if (status == 0) ++routine_table.versions_registered;
}

}  // namespace kelvo::services
