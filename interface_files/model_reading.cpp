// Model files of a superelement hierarchy: file kinds and names, and the opening with its check
// of the first record.
#include "interface_files/model_reading.hpp"

#include <algorithm>
#include <cmath>

#include "platform/fio.hpp"
#include "services/auxlib.hpp"
#include "services/files.hpp"
#include "services/messag.hpp"

namespace kelvo::interface_files {

// Turns file kinds, hierarchy indices and superelement numbers into extensions and file names, and
// opens a model file in whichever form its first record can be read. KTFOPN asks KTFEXT for the
// extension, tries the form it was given and, after a read error, the other one; a readable unit
// is left rewound, with FORM telling what was found. The extensions live in file_kinds, so a
// "SET-FEM" call changes the names KTFOPN builds afterwards.
FileKinds file_kinds;

namespace {

std::string trim(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return std::string(s);
}

std::string upper(std::string_view s) {
  std::string u = trim(s);
  services::UPCASE(u);
  return u;
}

constexpr int kWordsPerLine = 4;

// The first record of the open unit in the form given: its read status.
int read_first_record(int unit, bool formatted) {
  if (formatted) {
    fio::Reader rd(unit, "(A8,4E16.0)");
    std::string name(8, ' ');
    std::array<float, kWordsPerLine> v{};
    rd >> name >> std::span<float>(v);
    return rd.finish();
  }
  fio::UReader u(unit);
  // The unformatted counterpart of the format above: an 8-character name and four 4-byte words, 24
  // bytes in all.
  std::array<char, 8 + 4 * kWordsPerLine> b{};
  u.bytes(b.data(), b.size());
  return u.finish();
}

}  // namespace

void KTFEXT(std::string_view KIND, std::string& EXT) {
  static const std::array<std::string, 4> kinds = {"FEM", "KTF", "KTU", "KTN"};
  const std::string k = upper(KIND);
  const bool set = k.starts_with("SET-");
  // Only three characters count once "SET-" is taken off: "set-ktfx" gives "KTF".
  const std::string base = (set ? k.substr(4) : k).substr(0, 3);
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    if (base != kinds[i]) continue;
    if (set) {
      file_kinds.ext[i] = trim(std::string_view(EXT).substr(0, std::min<std::size_t>(EXT.size(), 20)));
    } else {
      EXT = file_kinds.ext[i];
    }
    return;
  }
  services::MSGPUT("KTFEXT called with unknown file type: $$$$$$$$$$$$$$$$$$$$");
  services::MSGSTR(KIND);
  services::MSGUSE(5);
  EXT.assign(EXT.size(), ' ');
}

void KTFRNM(int IHIER, int NUMBER, std::string& NAME, int& ISTAT) {
  if (IHIER < 1) {
    ISTAT = -2;
    return;
  }
  if (NUMBER < 1) {
    ISTAT = -3;
    return;
  }
  const std::size_t room = NAME.empty() ? 50 : NAME.size();
  std::string full = "R";
  full += std::to_string(NUMBER);
  std::string shortest = "H";
  shortest += std::to_string(IHIER);
  // Number 34 gives "R34" at index 1 and "R34H7" at index 7; with room for 4 characters the latter
  // becomes "H7" and two blanks.
  if (IHIER != 1) full += shortest;
  ISTAT = 0;
  if (full.size() <= room) {
    NAME = full;
  } else if (shortest.size() <= room) {
    NAME = shortest;
  } else {
    ISTAT = -1;
    return;
  }
  NAME.resize(room, ' ');
}

void KTFOPN(std::string_view PREFIX, std::string_view NAME, int NUMBER, std::string& FORM, int UNIT, int PRINT,
            std::string& FILE, int& IOSTAT) {
  const std::string name = NUMBER < 1 ? trim(NAME) : trim(NAME) + std::to_string(NUMBER);
  std::string ext;
  KTFEXT("FEM", ext);
  FILE = services::FILE_NAME(PREFIX, name, ext);
  std::string form = upper(FORM).starts_with("UNF") ? "UNFORMATTED" : "FORMATTED";
  for (bool switched = false;; switched = true) {
    services::IDENT_HOOK("PUT-IDENT", "FEM-FILES", FILE);
    int ios = 0;
    services::OPEN_FILE_READ(UNIT, PREFIX, name, ext, "OLD", form, ios);
    if (ios != 0) {
      IOSTAT = ios;
      return;
    }
    const int st = read_first_record(UNIT, form == "FORMATTED");
    // An empty file counts as opened, since the other form would meet the same end: the unit stays
    // open and IOSTAT tells the caller.
    if (st == 0 || st == fio::IOSTAT_END) {
      (void)fio::REWIND(UNIT);
      FORM = form;
      IOSTAT = st;
      return;
    }
    (void)fio::CLOSE(UNIT);
    // After the second failure the unit is closed, FORM keeps the caller's value and IOSTAT is the
    // status of the second read.
    if (switched) {
      IOSTAT = st;
      return;
    }
    const std::string other = form == "FORMATTED" ? "UNFORMATTED" : "FORMATTED";
    if (PRINT > 0) {
      services::MSGPUT(FILE + " is not a " + form + " file.");
      services::MSGPUT("Trying " + other + " read instead.");
      services::MSGUSE(0);
    }
    form = other;
  }
}

void report_cannot_read(int ios, const std::string& file) {
  std::string text;
  services::IO_ERROR_TEXT(ios, text);
  if (ios == fio::IOSTAT_END) text = "End of file.";
  // A blank text would print an empty line, so the number and the last I/O message stand in for
  // it.
  if (trim(text).empty()) text = "I/O error " + std::to_string(ios) + ": " + fio::last_iomsg();
  services::MSGPUT(trim(text));
  services::MSGPUT("Cannot read " + file);
  services::MSGUSE(2);
}

}  // namespace kelvo::interface_files
