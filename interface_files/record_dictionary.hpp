#pragma once
// The interface record dictionary: every record type of the interface files with its name,
// category, description, six attributes and the items that identify a record (key items) and
// that refer to records of other types (reference items). KTFRDI answers by name or by
// position; KTFNLC finds the highest load-case number of the current database from it.
//
//   std::string name = "GNODE", cat, desc(50, ' ');
//   ... KTFRDI(0, name, cat, desc, f1, f4, f5, k2, k1, r, kkind, kword, kcode, rkind, rword, rcode, st);
#include <array>
#include <span>
#include <string>

namespace kelvo::interface_files {

inline constexpr int RECDIC_POSITIONS = 200;
inline constexpr int RECDIC_END_POSITION = 192;  // IEND
inline constexpr int RECDIC_MAX_KEYS = 3;
inline constexpr int RECDIC_MAX_REFS = 5;

// One key or reference item: 4-character kind, word position (record name = word 1; -1 a list
// whose position varies) and code (1 plain, 2 external number or name, 3 possibly per node).
struct DictItem {
  const char* kind = "";
  int word = 0;
  int code = 0;
};
// One position of the dictionary; an empty position has a blank name.
struct DictEntry {
  const char* name = "";
  const char* category = "";
  const char* description = "";
  std::array<int, 6> attributes{};  // F1, K1, K2, F4, F5, R
  std::array<DictItem, RECDIC_MAX_KEYS> keys{};
  std::array<DictItem, RECDIC_MAX_REFS> refs{};
};
// RECDIC(p) for p = 1 .. 200, fixed at build time.
const DictEntry& RECDIC(int position);

struct RecordDictionaryState {
  // state of the run
  int next_position = 0;  // changed by options 1 and 2 only
  int last_answer = 0;    // position of the last answer
};
extern RecordDictionaryState record_dictionary;  // a test fixture starts with record_dictionary = {}

// The item arrays of a KTFRDI answer; each span must hold the items the answer fills (K1 + K2
// key items, at most 3; R reference items, at most 5).
struct DictItemsOut {
  std::span<std::string> key_kinds;
  std::span<int> key_words;
  std::span<int> key_codes;
  std::span<std::string> ref_kinds;
  std::span<int> ref_words;
  std::span<int> ref_codes;
};

// Dictionary inquiry. IOPT 0: by the name in NAME; 1: first position; 2: next position.
// Status 0 an answer, 1 the answer is IEND by position, -1 negative option, -3 empty
// position, -4 name not in the dictionary. NAME (options 1, 2) comes back in 8 characters,
// CATEGORY in 4, DESCRIPTION blank-padded or cut to its length on entry (50 when empty).
void KTFRDI(int IOPT, std::string& NAME, std::string& CATEGORY, std::string& DESCRIPTION, int& F1, int& F4, int& F5,
            int& K2, int& K1, int& R, const DictItemsOut& items, int& ISTAT);
// The same with item arrays of their full sizes.
void KTFRDI(int IOPT, std::string& NAME, std::string& CATEGORY, std::string& DESCRIPTION, int& F1, int& F4, int& F5,
            int& K2, int& K1, int& R, std::array<std::string, 3>& KKIND, std::array<int, 3>& KWORD,
            std::array<int, 3>& KCODE, std::array<std::string, 5>& RKIND, std::array<int, 5>& RWORD,
            std::array<int, 5>& RCODE, int& ISTAT);

// Highest load-case number of the current database selection: over the LOAD records the
// database holds, the extent of the load-case reference of their pointer tables. ISTAT 0, or
// the negative status of GNRC73.
void KTFNLC(int& NLC, int& ISTAT);

}  // namespace kelvo::interface_files
