// Data groups of the record layer: the built-in record names with their type codes, the
// lookups by name for reading and writing, and the text blocks of text records.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "database/detail.hpp"
#include "database/dhs.hpp"
#include "database/records.hpp"
#include "database/records_detail.hpp"

namespace kelvo::database {

// Answers what type code a record name has and where its entry stands, and packs text into 32-bit
// words and back. A lookup trims the name, tries the entry it remembered, scans the entries of the
// file's MD number, and falls back on the built-in table when no entry matches. Reading and
// writing remember their entries separately, and both memories live in this shared object with the
// slots, the names and the entry words. The text functions use none of that state: the first word
// of a block carries its sizes, and decoding checks them before it touches the other words.
RecordLayer records;

namespace {

// One built-in name and its packed code, so BNLOAD with 52 gives NREF 2 and IREC 5. Names must be
// at most 8 characters without trailing blanks, because lookups compare them with a key cut by
// group_key.
struct Predefined {
  const char* name;
  int code;
};

// The record names of the interface files with their type codes (units: NREF, tens: IREC).
constexpr Predefined kPredefined[] = {
    {"CPDATA", 0}, {"GGELDES", 0}, {"CADATA", 0}, {"ASTR", 0}, {"UNITS", 0}, {"RSUMMASS", 0},
    {"AMATRIX", 1}, {"HIERARCH", 1}, {"HSUPTRAN", 1}, {"HSUPSTAT", 1}, {"GPGDOW", 1}, {"GPGBOX", 1},
    {"AMDFREQ", 1}, {"SCONCEPT", 1}, {"SCONMESH", 1}, {"SCONPLIS", 1}, {"SPROSELE", 1}, {"SPROSECT", 1},
    {"SPROMATR", 1}, {"SPROSEGM", 1}, {"SPROHYDR", 1}, {"SPROCODE", 1}, {"SPROORIE", 1}, {"SPROECCE", 1},
    {"SPROPILE", 1}, {"SPROSOIL", 1}, {"RSUMLOAD", 1}, {"RSUMREAC", 1}, {"WDRESREF", 1}, {"RDSOIPRF", 1},
    {"RDSOIDSP", 1},
    {"W1PANEL", 2}, {"W1MOTION", 2}, {"W1VELOCI", 2}, {"W1ACCELE", 2}, {"RVFATDAM", 2}, {"RDSOILDI", 2},
    {"RVSOILAY", 2},
    {"AMDSTIFF", 3}, {"AMDMASS", 3}, {"AMDDAMP", 3}, {"AMDLOAD", 3}, {"GSETMEMB", 3}, {"AMDDISP", 3},
    {"AMDACCL", 3}, {"AMDVELO", 3}, {"W1PANPRE", 3}, {"RVSOILPY", 3}, {"RVSOILQZ", 3}, {"RVSOILTZ", 3},
    {"RVSOILBM", 3}, {"RVSOILDM", 3}, {"RVSOILBS", 3},
    {"IDENT", 20}, {"GBEAMG", 20}, {"GIORH", 20}, {"GUSYI", 20}, {"GCHAN", 20}, {"GBOX", 20},
    {"GPIPE", 20}, {"GBARM", 20}, {"GTONP", 20}, {"MISOSEL", 20}, {"MISOPL", 20}, {"MISOHL", 20},
    {"MISOHNL", 20}, {"MISOEML", 20}, {"MISOAL", 20}, {"MORSMEL", 20}, {"MORSSEL", 20}, {"MAXSPR", 20},
    {"MAXDMP", 20}, {"MGSPRNG", 20}, {"MGDAMP", 20}, {"GLMASS", 20}, {"BROT", 20}, {"MORSSOL", 20},
    {"ACFD", 20}, {"GDOBO", 20}, {"GLSEC", 20}, {"GIORHR", 20}, {"GCHANR", 20}, {"GLSECR", 20},
    {"MSHGLSP", 20}, {"MGLMASS", 20}, {"MGLDAMP", 20}, {"MGMASS", 20}, {"MCNT", 20},
    {"GCOORD", 21}, {"GELREF1", 21}, {"GELTH", 21}, {"ADDATA", 21}, {"BNBCD", 21}, {"BQDP", 21},
    {"BNDOF", 21}, {"BNTRCOS", 21}, {"GELMNT2", 21}, {"GELINT", 21}, {"GCROINT", 21}, {"GECCEN", 21},
    {"GUNIVEC", 21}, {"GELSTRP", 21}, {"BELFIX", 21}, {"MTRSOL", 21}, {"MTRMEL", 21}, {"MTRSEL", 21},
    {"GSLAYER", 21}, {"GSLPLATE", 21}, {"GSLSTIFF", 21}, {"GSEPSPEC", 21}, {"GECC", 21}, {"GSLSOLID", 21},
    {"BRIGDI", 21}, {"BRIGVE", 21},
    {"AME", 22}, {"BSELL", 22}, {"BNWALO", 22}, {"BEWALO1", 22},
    {"GNODE", 31}, {"GELMNT1", 31}, {"BEMASS1", 31}, {"BEDRAG1", 31},
    {"DATE", 40}, {"TEXT", 40},
    {"TDNODE", 41}, {"TDELEM", 41}, {"TDRESREF", 41}, {"TDSERIES", 41}, {"TDSUPNAM", 41}, {"TDSETNAM", 41},
    {"TDLOAD", 41}, {"TDSECT", 41}, {"TDMATER", 41}, {"TSLAYER", 41}, {"TDSCONC", 41}, {"TDFATDAM", 41},
    {"TSOILPRF", 41},
    {"BLDEP", 51}, {"BNMASS", 51}, {"BGRAV", 51}, {"BRIGAC", 51}, {"BNIEQ", 51},
    {"BNDISPL", 52}, {"BNLOAD", 52}, {"BEUSLO", 52}, {"BEUVLO", 52}, {"BELLO2", 52}, {"BELOAD1", 52},
    {"BEISTE", 52}, {"BNTEMP", 52}, {"BNINCO", 52}, {"BNACCLO", 52}, {"BELLAX", 52}, {"BNLOAX", 52},
};
// Adding names beyond PREDEFINED_SLOTS stops the build here.
static_assert(std::size(kPredefined) <= PREDEFINED_SLOTS);

// IND and k both count from 1, so k = 1 addresses the word at IND itself. The lookups here use
// word 6, the MD-file number, and word 7, the type code.
int& entry_word(int IND, int k) { return records.words(IND + k - 1); }

// Slots count from 1. The result -1 covers both a slot out of range and one whose type is not
// DAKROL; callers take it as nothing to search.
int md_file_of(int slot) {
  if (slot < 1 || slot > RESULT_SLOTS) return -1;
  const ResultSlot& s = records.slot[slot - 1];
  return s.type == "DAKROL" ? s.number : -1;  // interface files own no group
}

// IND of the first entry of `name` on MD-file md, 0 when none.
int scan_groups(std::string_view name, int md) {
  for (int n = 1; n <= records.NGROUP; ++n) {
    // Entry n starts at GROUP_WORDS * (n - 1) + 1, so the first entry has IND 1 and 0 stays free
    // to mean not found.
    const int ind = GROUP_WORDS * (n - 1) + 1;
    if (group_key(records.names[n - 1]) == name && entry_word(ind, 6) == md) return ind;
  }
  return 0;
}

// Checks a remembered IND against both name and MD-file, since the last lookup may have been for
// another of either. The division turns IND back into the index of its name, the reverse of the
// formula in scan_groups.
bool remembered(int ind, std::string_view name, int md) {
  return ind > 0 && group_key(records.names[(ind - 1) / GROUP_WORDS]) == name && entry_word(ind, 6) == md;
}

// The entry of key on MD-file md_first, else on md_second: the remembered one when it still
// answers; memory keeps the entry found.
int find_entry(std::string_view key, int& memory, int md_first, int md_second) {
  if (key.empty()) return 0;
  // no entry belongs to an interface file (-1): that side is not scanned
  int ind = 0;
  if (md_first >= 0) ind = remembered(memory, key, md_first) ? memory : scan_groups(key, md_first);
  // Reached only when the first file has no such entry, so the first file wins even if the
  // remembered entry lies on the second.
  if (ind == 0 && md_second >= 0) ind = remembered(memory, key, md_second) ? memory : scan_groups(key, md_second);
  // A miss leaves the memory as it was, and the older entry can still answer a later call.
  if (ind > 0) memory = ind;
  return ind;
}

// IERR is not touched: it keeps the 0 its caller set, which marks an entry as found.
void answer_entry(int ind, std::string_view key, int& IND, int& NREF, int& IREC) {
  IND = ind;
  const int code = entry_word(ind, 7);
  NREF = code % 10;
  IREC = (code % 100) / 10;
  if (records.print_level >= 4)
    dhs_print("     Pointer table, IDGR: " + detail::fit(key, 8) + "  IND:" + detail::icol(IND, 4) +
              "  NREF:" + detail::icol(NREF, 2) + "  IREC:" + detail::icol(IREC, 2));
}

// The type is known but no entry exists on the searched files, so IND stays 0 and IERR tells the
// caller why.
void answer_code(int code, std::string_view key, int& NREF, int& IREC, int& IERR) {
  NREF = code % 10;
  IREC = (code % 100) / 10;
  IERR = REC_NO_TABLE;
  if (records.print_level >= 4)
    dhs_print("     Predefined data group, IDGR: " + detail::fit(key, 8) + "  NREF:" + detail::icol(NREF, 2) +
              "  IREC:" + detail::icol(IREC, 2));
}

void answer_unknown(std::string_view key, int& IERR) {
  IERR = REC_UNKNOWN_GROUP;
  if (records.print_level >= 4) dhs_print("     Unknown data group type, IDGR: " + detail::fit(key, 8));
}

}  // namespace

// Blanks and NULs are cut only at the end and after the limit of 8 characters, so names that
// differ from the ninth character on are the same group. A blank name gives an empty key. The
// result views the caller's characters and must not outlive them.
std::string_view group_key(std::string_view name) {
  name = name.substr(0, std::min<std::size_t>(name.size(), 8));
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.remove_suffix(1);
  return name;
}

int predefined_group_code(std::string_view name) {
  // Built once, on the first call. The views used as keys stay valid because they point to string
  // literals.
  static const std::unordered_map<std::string_view, int> table = [] {
    std::unordered_map<std::string_view, int> t;
    for (const Predefined& p : kPredefined) t.emplace(p.name, p.code);
    return t;
  }();
  const std::string_view key = group_key(name);
  if (key.empty()) return -1;
  const auto it = table.find(key);
  return it == table.end() ? -1 : it->second;
}

int predefined_group_count() { return static_cast<int>(std::size(kPredefined)); }

void DB_FIND_GROUP(std::string_view IDGR, int& IND, int& NREF, int& IREC, int& IERR) {
  IND = NREF = IREC = IERR = 0;
  const std::string_view key = group_key(IDGR);
  // the input file's groups, then the output's: records just written can be read back
  const int ind = find_entry(key, records.found_read, md_file_of(records.input), md_file_of(records.output));
  if (ind > 0) return answer_entry(ind, key, IND, NREF, IREC);
  const int code = predefined_group_code(key);
  // Zero is a real code, as for CPDATA; only -1 means the name is not built in.
  if (code >= 0) return answer_code(code, key, NREF, IREC, IERR);
  answer_unknown(key, IERR);
}

// Checks the memory without scanning, so 0 does not prove that the output file lacks the group.
int remembered_output_group(std::string_view key) {
  const int md = md_file_of(records.output);
  return md >= 0 && !key.empty() && remembered(records.found_write, key, md) ? records.found_write : 0;
}

void DB_FIND_OUTPUT_GROUP(std::string_view IDGR, int& IND, int& NREF, int& IREC, int& IERR) {
  IND = NREF = IREC = IERR = 0;
  const std::string_view key = group_key(IDGR);
  // The -1 leaves out a second file: an entry on the input must not pass for one on the output.
  const int ind = find_entry(key, records.found_write, md_file_of(records.output), -1);
  if (ind > 0) return answer_entry(ind, key, IND, NREF, IREC);
  const int code = predefined_group_code(key);
  if (code >= 0) return answer_code(code, key, NREF, IREC, IERR);
  // The loop has no early exit, so later entries replace earlier ones. Only the type code is taken
  // from the entry found; IND stays 0, as the entry belongs to another file.
  int other = 0;  // the last entry of that name on another file
  for (int n = 1; n <= records.NGROUP && !key.empty(); ++n)
    if (group_key(records.names[n - 1]) == key) other = GROUP_WORDS * (n - 1) + 1;
  if (other > 0) return answer_code(entry_word(other, 7), key, NREF, IREC, IERR);
  if (key.empty()) dhs_print("     Data group name is blank, IDGR: " + detail::fit(IDGR, 8));
  answer_unknown(key, IERR);
}

// ---- text blocks ------------------------------------------------------------------------

bool text_header_valid(int nchar, int nwords) {
  return nwords > 1 && nchar > 0 && nchar >= nwords - 1 && 4 * nwords - 4 >= nchar;
}

int round_word(float x) {
  // The negated comparison also catches NaN, which becomes 0. Larger values are held at 2000000000
  // with their sign, which fits an int; below that, halves round away from zero, 2.5 to 3.
  if (!(std::fabs(x) < 2.0e9F)) return std::isnan(x) ? 0 : (x > 0 ? 2000000000 : -2000000000);
  return static_cast<int>(std::lround(x));
}

// Copies the bit pattern unchanged; a numeric conversion would destroy packed characters and
// headers.
std::int32_t word_bits(float w) { return std::bit_cast<std::int32_t>(w); }
float bits_word(std::int32_t b) { return std::bit_cast<float>(b); }

void DB_TEXT_WORDS(std::string& TEXT, int& NCHAR, std::span<float> WORDS, int& NWORDS, int MODE) {
  if (MODE == 1) {
    NCHAR = static_cast<int>(std::min<std::size_t>(TEXT.size(), TEXT_BLOCK_MAX_CHARS));
    // One header word plus the text words rounded up: 4 characters need 2 words, 5 need 3. Empty
    // text still gets 2, because -1 / 4 is 0.
    NWORDS = (NCHAR - 1) / 4 + 2;  // C++ division truncates toward zero as Fortran's does
    const std::string buffer = detail::fit(TEXT, 132);
    const int room = static_cast<int>(std::min<std::size_t>(WORDS.size(), static_cast<std::size_t>(NWORDS)));
    // The header holds both counts, 5 characters in 3 words giving 5 * 256 + 3 = 1283. NWORDS is
    // what the text needs, even when WORDS has room for less.
    if (room >= 1) WORDS[0] = bits_word(NCHAR * 256 + NWORDS);
    for (int k = 1; k < room; ++k) {  // never past the caller's words
      std::uint32_t w = 0;  // the first character in the lowest byte
      for (int c = 3; c >= 0; --c) w = (w << 8) | static_cast<unsigned char>(buffer[4 * (k - 1) + c]);
      WORDS[k] = bits_word(static_cast<std::int32_t>(w));
    }
    return;
  }
  if (MODE != 2) return;
  if (WORDS.empty()) {
    // TEXT keeps its length and is only blanked, so the caller sets the wanted length beforehand.
    TEXT.assign(TEXT.size(), ' ');
    NCHAR = NWORDS = 0;
    return;
  }
  // Taken straight from the header, so it is set even where decode_text_block rejects the block
  // and returns 0 characters.
  NWORDS = word_bits(WORDS[0]) % 256;
  NCHAR = decode_text_block(WORDS, TEXT);
}

int decode_text_block(std::span<const float> words, std::string& text) {
  if (words.empty()) {
    text.assign(text.size(), ' ');
    return 0;
  }
  const std::int32_t header = word_bits(words[0]);
  // A negative header gives a remainder of zero or below, which text_header_valid refuses.
  const int nwords = header % 256;
  const int nchar = header / 256;
  // the words go out through 20A4 into one 132-character record: more than 20 fail
  if (!text_header_valid(nchar, nwords) || nwords - 1 > 20 || static_cast<std::size_t>(nwords) > words.size()) {
    text.assign(text.size(), ' ');
    return 0;
  }
  std::string buffer(132, ' ');
  for (int k = 1; k < nwords; ++k) {
    const auto w = static_cast<std::uint32_t>(word_bits(words[k]));
    // Lowest byte first, mirroring the packing in DB_TEXT_WORDS; another order would reverse the
    // characters within each word.
    for (int c = 0; c < 4; ++c) buffer[4 * (k - 1) + c] = static_cast<char>((w >> (8 * c)) & 0xFF);
  }
  text = detail::fit(buffer, text.size());
  // The header's count is returned even when text is shorter and could not take all the
  // characters.
  return nchar;
}

}  // namespace kelvo::database
