#pragma once
// Process-wide stores of the program services: program keys, tagged text lines, the two
// standard units, the program id, and the run mode.
//
// Text arguments that a routine fills are fixed-length fields: the string's current size is
// the field's length; the routine blanks it and copies its answer in, cut or padded.
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::services {

inline constexpr int MAX_KEYS = 100;
inline constexpr std::size_t KEY_LEN = 90;
inline constexpr int MAX_TEXT_LINES = 120;
inline constexpr std::size_t TEXT_TAG_LEN = 8;
inline constexpr std::size_t TEXT_LINE_LEN = 132;

struct ProgramStores {
  // key store: keys and values of 90 characters
  std::vector<std::string> keys, values;
  // text store: tags of 8 and texts of 132 characters, in insertion order
  std::vector<std::string> tags, texts;
  // standard units
  int input_unit = 5;
  int listing_unit = 6;
  // program id, 20 characters
  std::string program_id = std::string(20, ' ');
  // run mode: 0 undecided, 1 batch, 2 not batch; decided at the first RUN_MODE
  int batch_state = 0;
};
extern ProgramStores program_stores;   // a test starts with program_stores = {}

// "PUT" or "GET"; any other operation does nothing. GET fills value as a field.
void KEY_STORE(std::string_view op, std::string_view key, std::string& value);
// Convenience forms of the two operations.
void put_key(std::string_view key, std::string_view value);
std::string get_key(std::string_view key, std::size_t len = KEY_LEN);

// "CLEAR", "APPEND", "GET" or "PRINT". APPEND takes lines[0 .. n_in-1]; GET fills at most n_in
// elements of lines (each a field) and returns their number in n_out.
void TEXT_STORE(std::string_view op, std::string_view tag, std::vector<std::string>& lines, int n_in,
                int& n_out, int& status);
// 1 sets both units, 2 returns them; any other option does nothing.
void STD_UNITS(int option, int& input_unit, int& listing_unit);
// An operation beginning with "P" or "p" stores the id (a blank id changes nothing); any other
// fills id with the stored one.
void PROGRAM_ID_STORE(std::string_view op, std::string& id);
// True when the run counts as a batch run (decided at the first call).
bool RUN_MODE();

}  // namespace kelvo::services
