// The message module.
#include "services/messag.hpp"

#include <algorithm>

#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "services/auxlib.hpp"
#include "services/startup.hpp"
#include "services/stores.hpp"
#include "services/text.hpp"

namespace kelvo::services {

MessageModule message_module;

namespace {
MessageModule& mm() { return message_module; }

// The two calls belong together: "NO ABORT" spares just the next report, which then arms the abort
// again. A fatal report skips it, and MSGERR ends the run.
void report(std::string_view routine, std::string_view text, int value, bool fatal) {
  if (!fatal) MSGERR("NO ABORT", "", 0);
  MSGERR(routine, text, value);
}

// The cursor counts positions over the stored lines, so it must return to 1 whenever they go.
void clear_buffer() {
  mm().lines.clear();
  mm().cursor = 1;
}

void add_line(std::string_view text) {
  // Beyond 24 lines the text is dropped silently; callers that want a report test the count first.
  // Padding to 80 is what the position arithmetic of at relies on.
  if (static_cast<int>(mm().lines.size()) < MSG_LINES) mm().lines.push_back(fit(text, MSG_WIDTH));
}

std::string integer_text(int value) {
  const std::string s = fio::fstr("(I20)", value);
  return s.substr(s.find_first_not_of(' '));
}

// Character at buffer position p (1-based over all lines in use).
char at(int p) {
  const auto& l = mm().lines;
  // Position 80 is the last character of the first line, 81 the first of the second.
  return l[(p - 1) / MSG_WIDTH][(p - 1) % MSG_WIDTH];
}
bool real_letter(char c) { return c == '.' || c == 'E' || c == 'F' || c == 'G'; }

// Writes text into the field of width at line, column (fields do not cross a line end here).
void fill_field(int line, int column, int width, std::string_view text) {
  std::string& l = mm().lines[line - 1];
  place(l, static_cast<std::size_t>(column), fit(text, static_cast<std::size_t>(width)));
}
}  // namespace

// Flag 0, passed at the end of MESSAG, marks the module ready. Another value is the check made by
// MSGPUT, MSGTXT and MSGINT, which ends the run if MESSAG was not called.
void MSGICK(int flag) {
  if (flag == 0) {
    mm().initialised = true;
    return;
  }
  if (!mm().initialised) report("MSGICK", "MESSAG HAS NOT BEEN INITIALISED", 0, true);
}

void MESSAG(int unit, int& nstars, int& mstaru) {
  // Severities index the 11 suppression counters, 0 to 10, hence the limit. nstars must be at
  // least mstaru so that the margin in MSGUSE has no negative width. Corrected values go back to
  // the caller.
  if (mstaru > 10) {
    report("MESSAG", "MSTARU TOO LARGE. MAX VALUE USED:", 10, false);
    mstaru = 10;
  }
  if (nstars < mstaru) {
    report("MESSAG", "NSTARS AND MSTARU INCOMPATIBLE. USING NSTARS:", mstaru, false);
    nstars = mstaru;
  }
  mm().unit = unit;
  mm().nstars = nstars;
  mm().mstaru = mstaru;
  clear_buffer();
  mm().lstaru = 0;
  MSGLVL("RESET", 0);
  MSGSEV(4, 2);
  MSGICK(0);
}

void MSGDSU(int lstaru) {
  if (lstaru < 0 || lstaru > mm().mstaru) {
    // Clamped before the report, so that the report shows the value really used. This default
    // severity serves MSGUSE for isev -1 and 99.
    mm().lstaru = std::clamp(lstaru, 0, mm().mstaru);
    report("MSGDSU", "ILLEGAL VALUE OF LSTARU. USING:", mm().lstaru, false);
  } else {
    mm().lstaru = lstaru;
  }
}

void MSGSEV(int ierr, int iwar) {
  // MSGUSE tests the error limit before the warning limit, so warnings need a range below errors.
  // With 4 and 2, severities 2 and 3 are warnings and 4 upward are errors.
  if (iwar < ierr) {
    mm().ierr = ierr;
    mm().iwar = iwar;
  } else {
    report("MSGSEV", "CALL IGNORED: IWAR MUST BE < IERR. IERR:", ierr, false);
  }
}

void MSGLVL(std::string_view option, int level) {
  const int n = std::min(level, 10);
  if (option == "OFF") {
    // The levels are counters, not switches: two OFF calls need two ON calls before messages of
    // that level appear again. A negative level changes nothing.
    for (int i = 0; i <= n; ++i) ++mm().suppressed[i];
  } else if (option == "ON") {
    for (int i = 0; i <= n; ++i) {
      if (mm().suppressed[i] == 0) {
        report("MSGLVL", "ILLEGAL \"ON: CALL. LEVEL=", level, false);
        return;
      }
      --mm().suppressed[i];
    }
  } else if (option == "RESET") {
    mm().suppressed.fill(0);
  } else {
    report("MSGLVL", "ILLEGAL VALUE OF OPTION = " + std::string(option.substr(0, 79)), 0, true);
  }
}

void MSGPUT(std::string_view text) {
  MSGICK(1);
  if (static_cast<int>(mm().lines.size()) >= MSG_LINES) {
    report("MSGPUT", "CLEARING BUFFER: TOO MANY LINES IN BUFFER:", static_cast<int>(mm().lines.size()), false);
    clear_buffer();
  }
  const std::string_view t = trimmed(text);
  // Text over 80 characters is split with "&" marks at the joins: 78 characters and " &", then 76
  // between two marks, then up to 78 after "& ". A text of 200 becomes pieces of 78, 76 and 46.
  if (t.size() <= static_cast<std::size_t>(MSG_WIDTH)) {
    add_line(t);
    return;
  }
  add_line(std::string(t.substr(0, 78)) + " &");
  std::size_t p = 78;
  while (t.size() - p > 78) {
    add_line("& " + std::string(t.substr(p, 76)) + " &");
    p += 76;
  }
  add_line("& " + std::string(t.substr(p)));
}

void MSGTXT(int blanks, std::string_view text) {
  MSGICK(1);
  // An empty buffer gets a blank line to append to, even when the text then proves blank.
  if (mm().lines.empty()) mm().lines.push_back(std::string(MSG_WIDTH, ' '));
  std::string& last = mm().lines.back();
  const int e = static_cast<int>(trimmed_length(last));
  const std::string_view t = trimmed(text);
  const int tl = static_cast<int>(t.size());
  if (tl == 0) return;
  const int b = std::max(blanks, 0);
  const int f = e + b + 1;
  // Leaves room for the star margin that MSGUSE puts in front. With 4 stars the limit is column
  // 74.
  const int w = std::min(78 - mm().nstars, MSG_WIDTH);
  if (f + tl - 1 <= w) {
    place(last, static_cast<std::size_t>(f), t);
    return;
  }
  if (f > w) {
    MSGPUT(t);
    return;
  }
  // k is the number of free columns, always less than the text length here. With limit 74 and f =
  // 72, "AB CDE" has k = 3: "AB " stays on this line and "CDE" starts a new one. Without a blank
  // in that range the whole text moves on.
  const int k = w - f + 1;
  for (int j = k; j >= 1; --j) {
    if (t[j - 1] == ' ') {
      // Must precede MSGPUT, which may add a line and so move the strings that last refers to.
      place(last, static_cast<std::size_t>(f), t.substr(0, j));
      MSGPUT(t.substr(j));
      return;
    }
  }
  MSGPUT(t);
}

void MSGINT(int blanks, int value) {
  MSGICK(1);
  MSGTXT(blanks, integer_text(value));
}

// Finds the next field from the cursor on and leaves the cursor behind it, so successive calls
// fill fields in order. "$$$" gives I, width 3; "$$.$$" gives F, width 5, 2 decimals. A blank type
// means none was found, and the other results are then unchanged.
void FINDLC(int& line, int& column, int& width, int& decimals, std::string& type) {
  auto& m = mm();
  if (m.cursor < 1) m.cursor = 1;
  const int end = static_cast<int>(m.lines.size()) * MSG_WIDTH;
  type.assign(1, ' ');
  while (m.cursor <= end) {
    const int p = m.cursor;
    const char c = at(p);
    // A letter directly before the dollars belongs to the field: "SIZE$$" holds an E field of
    // width 3 that begins at the E. A blank between them avoids this.
    const bool starts = c == '$' || (real_letter(c) && p + 1 <= end && at(p + 1) == '$');
    if (!starts) {
      ++m.cursor;
      continue;
    }
    line = (p - 1) / MSG_WIDTH + 1;
    column = (p - 1) % MSG_WIDTH + 1;
    int q = p;
    while (q <= end && at(q) == '$') ++q;
    m.cursor = q;
    if (q > end || !real_letter(at(q))) {
      type.assign(1, 'I');
      width = q - p;
      decimals = 0;
      return;
    }
    type.assign(1, at(q) == '.' ? 'F' : at(q));
    int r = q + 1;
    while (r <= end && at(r) == '$') ++r;
    m.cursor = r;
    width = r - p;
    decimals = r - q - 1;
    if (r <= end && real_letter(at(r))) report("FINDLC", "$$ FIELD MAY NOT END WITH . E F G", 0, true);
    return;
  }
  report("FINDLC", "$$ FIELD NOT FOUND, J=", m.cursor, false);
}

void MSGNUM(int value) {
  int line = 0, col = 0, width = 0, dec = 0;
  std::string type;
  FINDLC(line, col, width, dec, type);
  // With no field left, the number is appended to the text after one blank, following the report
  // FINDLC has made.
  if (type == " ") {
    MSGINT(1, value);
    return;
  }
  // Iw writes w stars when the number needs more columns than the field has.
  fill_field(line, col, width, fio::fstr("(I" + std::to_string(width) + ")", value));
}

void MSGSTR(std::string_view text) {
  int line = 0, col = 0, width = 0, dec = 0;
  std::string type;
  FINDLC(line, col, width, dec, type);
  if (type == " ") {
    MSGTXT(1, text);
    return;
  }
  const std::string_view t = trimmed(text);
  // Text too long for its field is replaced by stars, not cut: "ABCD" in a field of 3 gives "***".
  fill_field(line, col, width,
             t.size() <= static_cast<std::size_t>(width) ? std::string(t) : std::string(width, '*'));
}

void MSGOPR(int status) {
  if (static_cast<int>(mm().lines.size()) >= MSG_LINES) {
    report("MSGOPR", "CLEARING BUFFER: TOO MANY LINES IN BUFFER:", static_cast<int>(mm().lines.size()), false);
    clear_buffer();
  }
  std::string t(MSG_WIDTH, ' ');
  IO_ERROR_TEXT(status, t);
  add_line(t);
}

// Takes the first line out of the buffer. length is that of the stored line even when text is
// shorter: 0 means a blank line, -1 an empty buffer.
void MSGGET(std::string& text, int& length) {
  auto& m = mm();
  if (m.lines.empty()) {
    text.assign(text.size(), ' ');
    length = -1;
    return;
  }
  text = text.empty() ? m.lines.front() : fit(m.lines.front(), text.size());
  length = static_cast<int>(trimmed_length(m.lines.front()));
  m.lines.erase(m.lines.begin());
  // The remaining lines move up by one, so the cursor goes back 80 positions to stay on the same
  // character.
  m.cursor = std::max(1, m.cursor - MSG_WIDTH);
}

void MSGCLR() { clear_buffer(); }

// Values 0 to 98 give the severity directly, and from 100 on it is isev - 100, with 100 added to
// the end code. With mstaru 5 and limits 4 and 2, isev 103 gives severity 3 and code 101; 105
// gives 102, which brings up the message box.
void MSGUSE(int isev) {
  auto& m = mm();
  int s = 0;
  if (isev == -100) {
    s = 0;
  } else if (isev == -1 || isev == 99) {
    s = m.lstaru;
  } else if (isev >= 0 && isev <= 98) {
    s = std::min(isev, m.mstaru);
  } else if (isev >= 100) {
    s = std::min(isev - 100, m.mstaru);
  } else {
    report("MSGUSE", "ILLEGAL VALUE OF ISEV=", isev, false);
    s = m.lstaru;
  }
  s = std::clamp(s, 0, 10);
  // A suppressed message is discarded, so its lines do not run into the next one.
  if (m.suppressed[s] > 0) {
    clear_buffer();
    return;
  }
  if (m.lines.empty()) return;
  for (std::size_t i = 0; i < m.lines.size(); ++i) {
    std::string_view body = trimmed(m.lines[i]);
    if (body.empty()) body = " ";
    // With nstars 4 and severity 2 the margin is two blanks, two stars and a blank. Later lines
    // get five blanks, so the texts align.
    std::string out = i == 0 ? std::string(m.nstars - s, ' ') + std::string(s, '*') + " "
                             : std::string(m.nstars + 1, ' ');
    out += body;
    MSGOUT(-1, -1, fit(out, 100));
  }
  // MSGOUT ignores 110, so a part sent with isev -100 leaves the message open and its first line
  // remains the one for the box.
  int code = 110;
  if (isev != -100) {
    code = s >= m.ierr ? 2 : s >= m.iwar ? 1 : 0;
    if (isev >= 99) code += 100;
  }
  MSGOUT(code, -1, "");
  clear_buffer();
}

void MSGERR(std::string_view routine, std::string_view text, int value) {
  auto& m = mm();
  if (routine == "NO ABORT") {
    m.abort = false;
    return;
  }
  // Reports go to the program's listing unit, not to the unit given to MESSAG. The buffer is
  // printed but kept, so a caller that carries on still has its lines.
  const int u = program_stores.listing_unit;
  auto w = [u](std::string_view line) { (void)fio::write_line(u, line); };
  w("***** ILLEGAL USE OF \"MESSAG\" MODULE *****");
  w("      SUBROUTINE: " + std::string(trimmed(routine)));
  w("      " + std::string(trimmed(text)) + " " + fio::fstr("(I8)", value));
  if (m.lines.empty()) {
    w("      MESSAGE BUFFER IS EMPTY.");
  } else {
    w("      CONTENTS OF MESSAGE BUFFER:");
    for (const auto& l : m.lines) {
      const std::string_view b = trimmed(l);
      w("      " + std::string(b.empty() ? " " : b));
    }
  }
  w(" ");
  if (m.abort) {
    WINDUP();
    WALK();
    STOP_PROGRAM(1);
  }
  m.abort = true;
}

// Writes the buffer without regard to suppression and does not return. The text must go out before
// code 102, because the box shows the first line stored by then.
void MSGSYS(std::string_view routine) {
  auto& m = mm();
  const std::string stars(m.nstars, '*');
  MSGOUT(-1, -1, fit(stars + " SYSTEM ERROR IN ROUTINE: " + std::string(trimmed(routine)) + " " + stars, 100));
  for (const auto& l : m.lines) {
    std::string_view b = trimmed(l);
    if (b.empty()) b = " ";
    MSGOUT(-1, -1, fit(std::string(m.nstars + 1, ' ') + std::string(b), 100));
  }
  MSGOUT(-1, -1, std::string(100, ' '));
  MSGOUT(102, -1, "");
  clear_buffer();
  WINDUP();
  WALK();
  STOP_PROGRAM(1);
}

// Code -1 carries a line; other accepted codes end the message, with a box from 102 on. The first
// line is held back for that box, and ending the message makes the next line a first one again.
void MSGOUT(int code, int, std::string_view text) {
  auto& m = mm();
  if (code < -1) return;
  if (code == -1) {
    MSGLIS(text);
    if (m.first_pending) {
      m.first_line = std::string(text.substr(0, MSG_WIDTH));
      m.first_pending = false;
    }
    return;
  }
  const int r = code % 100;
  if (r > 2) return;
  if (code >= 102) ShowMessageBox(102, trimmed(m.first_line));
  m.first_line.clear();
  m.first_pending = true;
}

void MSGLIS(std::string_view text) {
  auto& m = mm();
  if (m.unit <= 0) return;
  // Asked once and then remembered, so the unit must be open before the first line is sent.
  if (m.unit_open < 0) m.unit_open = fio::unit_is_open(m.unit) ? 1 : 0;
  if (m.unit_open == 0) return;
  const std::string_view t = trimmed(text);
  std::size_t b = 0;
  // Each part between line feeds becomes a record with a leading blank: "A\nB" writes " A" and "
  // B". Empty text still writes one blank record.
  while (true) {
    const std::size_t e = t.find('\n', b);
    const std::string_view piece = t.substr(b, e == std::string_view::npos ? std::string_view::npos : e - b);
    std::string rec(1, ' ');
    rec += piece;
    (void)fio::write_line(m.unit, rec);
    if (e == std::string_view::npos) break;
    b = e + 1;
  }
}

}  // namespace kelvo::services
