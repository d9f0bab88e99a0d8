/*
 * Reads three text files one after another on the same unit and gathers their values in the global
 * solver_setup. The order is fixed by the data: the solver's input names the panel-model and
 * particulars files, and the panel model gives NPART, which shifts the particulars' line numbers.
 * Each stage reports 0 or a negative status, and the first failure stops the chain with the fields
 * filled so far left in place. A value that cannot be parsed in the panel-model or particulars
 * file is also described on the listing, while a file that cannot be opened gives only its status.
 */
#include "results/solver_setup.hpp"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "input/program_inputs.hpp"
#include "platform/fio.hpp"
#include "services/text.hpp"

namespace kelvo::results {

// Shared by the readers and their callers. The readers assign field by field and never reset the
// whole struct, so after an early failure the later fields still hold what an earlier call put
// there.
SolverSetup solver_setup;

namespace {

constexpr int kListing = 6;

std::string trimmed(std::string_view s) { return std::string(services::trimmed(s)); }

// The result of finish is dropped, so a listing that cannot be written does not change the status
// of the read.
void line(std::string_view text) {
  fio::Writer w(kListing, "*");
  w << text;
  (void)w.finish();
}

// A line that named a value and held none: the file, the line and what was expected.
void bad_line(std::string_view what, std::string_view file, long number, std::string_view expected,
              std::string_view text) {
  line("ERROR: Error detected in READ_SOLVER_SETUP");
  std::string found = trimmed(text);
  // Drops leading blanks. For a text of blanks only, find_first_not_of gives npos, min turns that
  // into the length, and the message ends in found ''.
  found.erase(0, std::min(found.find_first_not_of(' '), found.size()));
  line("       " + std::string(what) + " " + trimmed(file) + ", line " + std::to_string(number) + ": expected " +
       std::string(expected) + ", found '" + found + "'");
}

// Opens an existing file for reading only. A name that is blank after trimming counts as a failure
// and never reaches OPEN.
[[nodiscard]] bool open_old(const std::string& name) {
  fio::OpenSpec spec;
  spec.file = trimmed(name);
  spec.status = "OLD";
  spec.action = "READ";
  spec.form = "FORMATTED";
  return !spec.file.empty() && fio::OPEN(SETUP_FILE_UNIT, spec) == 0;
}

// One line of the open file into text; false at its end or on a read error.
[[nodiscard]] bool next_line(std::string& text) { return fio::read_line(SETUP_FILE_UNIT, text) == 0; }

// The panel model's header (lines 1 to 6, or 1 to 3 in the older layout) and its part list.
[[nodiscard]] int read_panel_model(SolverSetup& s) {
  const std::string& file = s.FILE_TVG;
  if (!open_old(file)) {
    (void)fio::CLOSE(SETUP_FILE_UNIT);
    return SETUP_NO_TVG;
  }
  // Reports, closes the unit and yields the status, so each failing step below is a single return.
  // The text is empty where the line itself could not be read.
  auto fail = [&](long number, std::string_view expected, std::string_view text) {
    bad_line("Panel-model file", file, number, expected, text);
    (void)fio::CLOSE(SETUP_FILE_UNIT);
    return SETUP_NO_TVG;
  };
  std::string l1, text;
  if (!next_line(l1)) return fail(1, "a title or \"Version 2.0\"", "");
  // Padding makes compare(8, 3) valid for a short first line: "Old" has 3 characters, and position
  // 8 past its end would throw. It also cuts a longer line, so an older-layout title keeps only 11
  // characters.
  l1.resize(11, ' ');
  // Index 7, the character after "Version", is not compared, so "VersionX2.0" also selects the
  // newer layout. "Version 1.0" falls to the older one.
  const bool version2 = l1.compare(0, 7, "Version") == 0 && l1.compare(8, 3, "2.0") == 0;
  if (version2) {
    if (!next_line(text)) return fail(2, "the title", "");
    text.resize(80, ' ');
    s.TVG_TITLE = text;
    // The symmetry line must be present, but its content is overwritten by the next read and not
    // kept.
    if (!next_line(text)) return fail(3, "the symmetry flag", "");
    if (!next_line(text)) return fail(4, "the part count", "");
    {
      fio::Reader r(text, "*");
      r >> s.NPART;
      if (r.finish() != 0) return fail(4, "the part count", text);
    }
    if (!next_line(text)) return fail(5, "DX, DY, DZ, HEEL, TRIM, ROTZ", "");
    {
      fio::Reader r(text, "*");
      r >> s.DX >> s.DY >> s.DZ >> s.HEEL >> s.TRIM >> s.ROTZ;
      if (r.finish() != 0) return fail(5, "DX, DY, DZ, HEEL, TRIM, ROTZ", text);
    }
    if (!next_line(text)) return fail(6, "ROTATE_FIRST", "");
    {
      fio::Reader r(text, "*");
      r >> s.ROTATE_FIRST;
      if (r.finish() != 0) return fail(6, "ROTATE_FIRST", text);
    }
  } else {
    s.TVG_TITLE = l1 + std::string(69, ' ');
    if (!next_line(text)) return fail(2, "the symmetry flag", "");
    if (!next_line(text)) return fail(3, "the part count, DZ, TRIM and DX", "");
    // the first 76 columns, completed by " 0.0": a missing DX reads 0.0
    std::string padded = text;
    // The added zero supplies one value only: " 1 0.5 1.25" gives DX = 0.0, but " 1 0.5" would use
    // it for TRIM and fail for want of DX. With " 2 0.5 1.25 7.0" DX is 7.0 and the zero stays
    // unread.
    padded.resize(76, ' ');
    padded += " 0.0";
    fio::Reader r(padded, "*");
    r >> s.NPART >> s.DZ >> s.TRIM >> s.DX;
    if (r.finish() != 0) return fail(3, "the part count, DZ, TRIM and DX", text);
    // The older header has no such values; they are set here so that none survive from an earlier
    // call.
    s.DY = s.HEEL = s.ROTZ = 0.0f;
    s.ROTATE_FIRST = false;
  }
  // The part list: a header of four integers, then (n1 + 1)(n2 + 1) node lines. The end of the
  // file inside the list ends it (the remaining parts would only repeat the last header).
  for (int part = 1; part <= s.NPART; ++part) {
    int n1 = 0, n2 = 0, ktype = 0, flag = 0;
    fio::Reader r(SETUP_FILE_UNIT, "*");
    r >> n1 >> n2 >> ktype >> flag;
    const int ios = r.finish();
    if (ios == fio::IOSTAT_END) break;
    if (ios != 0) {
      line("ERROR: Error detected in READ_SOLVER_SETUP");
      line("       Panel-model file " + trimmed(file) + ", line " + std::to_string(fio::line_number(SETUP_FILE_UNIT)) +
           ": expected the four integers of the header of part " + std::to_string(part));
      (void)fio::CLOSE(SETUP_FILE_UNIT);
      return SETUP_NO_TVG;
    }
    // The node lines are only counted past, not parsed. For n1 = n2 = 1 that is 4 lines. The 1LL
    // keeps the product in 64 bits: n1 = n2 = 50000 gives 2500100001, more than a 32-bit int
    // holds.
    const long long nodes = (n1 + 1LL) * (n2 + 1LL);
    bool ended = false;
    for (long long k = 1; k <= nodes && !ended; ++k) ended = !next_line(text);
    if (ended) break;
  }
  (void)fio::CLOSE(SETUP_FILE_UNIT);
  return 0;
}

// The eleven particulars, each from columns 50 to 61 of its line.
[[nodiscard]] int read_particulars(SolverSetup& s) {
  const int needed = s.NPART + PARTICULAR_LINES;
  std::vector<std::string> table;
  try {
    // A part count too large to allocate for ends as SETUP_NO_MEMORY instead of an exception
    // leaving the reader.
    table.assign(static_cast<std::size_t>(s.NPART + 43), std::string(80, ' '));
  } catch (const std::bad_alloc&) {
    return SETUP_NO_MEMORY;
  } catch (const std::length_error&) {
    return SETUP_NO_MEMORY;
  }
  const std::string& file = s.SHIPPAR;
  if (!open_old(file)) return SETUP_NO_PARTICULARS;
  // All needed lines are read before any value is parsed, so a file that ends early fails even if
  // the lines with the particulars are there.
  for (int k = 1; k <= needed; ++k) {
    std::string text;
    const int ios = fio::read_line(SETUP_FILE_UNIT, text);
    if (ios != 0) {
      line("ERROR: Error detected in READ_SOLVER_SETUP");
      if (ios == fio::IOSTAT_END)
        line("       Ship-particulars file " + trimmed(file) + " ends after line " + std::to_string(k - 1) +
             "; it must hold at least " + std::to_string(needed) + " lines (NPART + 35)");
      else
        line("       Ship-particulars file " + trimmed(file) + ", line " + std::to_string(k) + " cannot be read");
      return SETUP_NO_PARTICULARS;
    }
    // Pads short lines so that substr(49, 12) below stays in range; a missing field then reads as
    // blank and is reported as such.
    text.resize(80, ' ');
    table[static_cast<std::size_t>(k - 1)] = text;
  }
  (void)fio::CLOSE(SETUP_FILE_UNIT);
  const int L = s.NPART;
  auto value = [&](int k, float& v) {
    const std::string& text = table[static_cast<std::size_t>(L + k - 1)];
    const std::string field = text.substr(49, 12);
    fio::Reader r(field, "*");
    r >> v;
    if (r.finish() == 0) return true;
    bad_line("Ship-particulars file", file, L + k, "a number in columns 50 to 61", field);
    return false;
  };
  // The && chain stops at the first bad field, so at most one is reported; the particulars before
  // it are already stored.
  const bool ok = value(12, s.PAR_LENGTH) && value(16, s.PAR_VOLUME) && value(17, s.PAR_AREA_1) &&
                  value(18, s.PAR_POINT_B[0]) && value(19, s.PAR_POINT_B[1]) && value(20, s.PAR_POINT_B[2]) &&
                  value(23, s.PAR_AREA_2) && value(27, s.PAR_MASS) && value(29, s.PAR_POINT_A[0]) &&
                  value(30, s.PAR_POINT_A[1]) && value(31, s.PAR_POINT_A[2]);
  return ok ? 0 : SETUP_NO_PARTICULARS;
}

}  // namespace

void READ_SOLVER_INPUT(int& status) {
  SolverSetup& s = solver_setup;
  status = 0;
  if (!open_old(s.input_file)) {
    (void)fio::CLOSE(SETUP_FILE_UNIT);
    status = SETUP_NO_INPUT;
    return;
  }
  input::LoadsInput in;
  input::GET_INPUT_LOADS(SETUP_FILE_UNIT, SETUP_LOG_UNIT, in);
  (void)fio::CLOSE(SETUP_FILE_UNIT);
  s.GRAV = in.GRAV;
  s.DENSITY = in.DENSITY;
  s.MODE = in.MODE;
  s.IFORM = in.IFORM;
  s.MOR_TOPSEL = in.MOR_TOPSEL;
  s.IRESTYP = in.IRESTYP;
  s.IRUD = in.IRUD;
  s.XMTN = in.XMTN;
  s.YMTN = in.YMTN;
  s.ZMTN = in.ZMTN;
  s.FILEPR = in.FILEPR;
  s.FILEMOT = in.FILEMOT;
  s.FILEPF = in.FILEPF;
  s.SHIPPAR = in.SHIPPAR;
  s.FILE_TVG = in.FILE_TVG;
  s.AUX_FORCE_FILE = in.FILE_AUX;
  s.MODE_CLASS = s.MODE == 0 ? 3 : s.MODE == 7 ? 2 : 1;
  // A negative IRUD counts as no rudders here, leaving the two origin points, while s.IRUD keeps
  // the value as read.
  const int irud = std::max(s.IRUD, 0);
  s.NFORCE_POINTS = irud + 2;
  try {
    s.FORCE_POINTS = FArray<float, 2>({1, 3}, {1, s.NFORCE_POINTS});
  } catch (const std::bad_alloc&) {
    status = SETUP_NO_MEMORY;
    return;
  }
  // The zeros are the final values of the last two columns, which the loop below never reaches.
  s.FORCE_POINTS.fill(0.0f);
  // The second condition stops at the end of the input's rudder arrays; rudders counted beyond it
  // stay at the origin.
  for (int i = 1; i <= irud && i <= in.RUD_XR.ubound(1); ++i) {
    s.FORCE_POINTS(1, i) = in.RUD_XR(i);
    s.FORCE_POINTS(2, i) = in.RUD_YR(i);
    s.FORCE_POINTS(3, i) = in.RUD_ZR(i);
  }
}

void READ_SOLVER_SETUP(int& status) {
  SolverSetup& s = solver_setup;
  READ_SOLVER_INPUT(status);
  if (status != 0) return;
  status = read_panel_model(s);
  if (status != 0) return;
  status = read_particulars(s);
}

}  // namespace kelvo::results
