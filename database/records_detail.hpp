#pragma once
// Helpers of the record layer used only inside database/.
#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "database/records.hpp"

namespace kelvo::database {

// The record name as compared: its first 8 characters without trailing blanks.
std::string_view group_key(std::string_view name);
// A text-block header NCHAR x 256 + NWORDS that a block may carry.
bool text_header_valid(int nchar, int nwords);
// The bit pattern of a record word, and the word of a bit pattern.
std::int32_t word_bits(float w);
float bits_word(std::int32_t b);
// The text of the block at words(1): text keeps its length (blank padded or cut); returns
// NCHAR, 0 (and blanks) for a header no block carries.
int decode_text_block(std::span<const float> words, std::string& text);

}  // namespace kelvo::database

namespace kelvo::database {

// ---- database side of the record layer ---------------------------------------------------
// Word k (1 to 18) of the group-table entry at IND.
inline int& group_word(int IND, int k) { return records.words(IND + k - 1); }
// The MD-file of the current output slot when it is a database file, else 0.
int output_md();
// The entry of group `key` (trimmed) that DB_FIND_OUTPUT_GROUP found last, when it still
// answers for that name on the output database; else 0 (DB_FIND_OUTPUT_GROUP looks further).
int remembered_output_group(std::string_view key);
// The number-field width class of a type code (0 counts as 1).
inline int width_class(int code) { return code / 100 >= 2 ? code / 100 : 1; }
// Slots of a table with the entry's allocated sizes (NWALL, words 15 and 16).
long long table_slots(int IND, int NREF);
// The table of entry IND lies in the record layer's reserved CD-array (IATAB), laid out as a
// table on the file (NWALL not negative), until records or its completion move it to the file.
inline bool table_in_cd_array(int IND) { return group_word(IND, 1) > 0 && group_word(IND, 4) >= 0; }
// The record name in 8 columns, as the messages print it.
std::string name8(std::string_view name);
// The data group's name as text words (8 characters, blank padded).
std::vector<std::int32_t> group_name_words(std::string_view name);
// Words of MD-file md from word address ip on; false after a data-handling error.
bool read_md(int md, int ip, int n, std::int32_t* w);
bool write_md(int md, int ip, int n, const std::int32_t* w);
// The real word x rounded to the nearest integer, halves away from zero.
int round_word(float x);

// The lines of a pointer table that is empty or corrupted: the name and the entry's words 1 to 8.
void corrupted_table_lines(std::string_view name, int IND);
// After a failed write: -7319 for a write-protected file (the flag set back to 0, its line
// printed), else `code`.
int write_protected_or(int code);

// PTAB73, PRES73 and PREM73 on a database output.
void ptab_database(std::string_view NAME, std::span<const int> ITAB, int NTAB, int& IERR);
void pres_database(std::string_view NAME, int NWREC, std::span<float> RECORD, int& LENREC, int& IERR);
void prem_database(std::string_view NAME, int NWREC, std::span<const int> IREF, int NREF, int IFIRST,
                   std::span<float> RECORD, int& LENREC, int& IERR, bool transfer);
// GREC73 and GREM73 on a KTF or KTU input.
// `transfer`: read for the whole-file transfer (its lines name GREC73_R).
void grec_sequential(std::string& NAME, int& NWREC, std::span<float> RECORD, int LENREC, int& IERR,
                     bool transfer = false);
// GREC73 itself, or for the whole-file transfer.
void grec_named(std::string& NAME, int& NWREC, std::span<float> RECORD, int LENREC, int& IERR, bool transfer);
void grem_sequential(std::string_view NAME, int& NWREC, int IFIRST, std::span<float> RECORD, int LENREC, int& IERR,
                     bool transfer = false);
void grem_named(std::string_view NAME, int& NWREC, std::span<const int> IREF, int NREF, int IFIRST,
                std::span<float> RECORD, int LENREC, int& IERR, bool transfer);
// Releases the data groups of MD-files `md1` and `md2` (the files CLOS73 closes), and those of
// any MD-file no longer open (CLOS73, and OPEN73 for the file it closes and opens again); the
// groups of another open database stay readable. IERR -7311
// when a scratch array of a temporary table is not located.
void release_groups(int md1, int md2, int& IERR, std::string_view routine = "CLOS73");
// Completes every temporary pointer table of MD-file md (written to the file), so its records
// can be read back and are not lost when its groups are released.
void complete_pending(int md);
// Releases group-table entry n (a temporary table gives its scratch array back; NGROUP is
// lowered when n is the last entry); false with IERR -7311 when that array is not located.
// `routine` names the caller in the lines printed.
bool release_group(int n, std::string_view routine, int& IERR);
// The control-area scan of an input or output database at the set-up of the record layer:
// 7341 for an input without a RESULTS record, else 0.
int scan_control_area(int md, bool input);

}  // namespace kelvo::database
