// Records read from a formatted (KTF) or unformatted (KTU) interface file, line by line: the
// first line of a record (the look-ahead line when one waits), the control records (IRECSIZE,
// FORMAT16 / FORMAT24, IEND, ENDFILE), pointer-table declarations handed to PTAB73 for the
// output, counted records (length in word 1), uncounted records (ended by the next named
// line), text records, and the rest of a cut record (GREM73).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "database/detail.hpp"
#include "database/dhs.hpp"
#include "database/records.hpp"
#include "database/records_detail.hpp"
#include "platform/fio.hpp"
#include "platform/fpe.hpp"

namespace kelvo::database {

namespace {
using detail::icol;
constexpr int kOutOfRange = 981;  // status of a number beyond single precision

// Converts one line with halting switched off: a number beyond single precision gives the
// status 981 instead of an infinity (or a trap of the conversion). An infinity that the line
// spells out is no overflow; a number below the normal range reads as its nearest value, so
// that records holding such values still read back.
template <class F>
int converted(F&& read, std::span<const float> values, std::string_view text) {
  int st = 0;
  if (fegetexcept() & FE_OVERFLOW) {  // halting is on: off for the conversion
    FpHaltingOff guard;
    st = read();
  } else {
    st = read();
  }
  if (st != 0) return st;
  for (const float v : values)
    if (std::isinf(v) && text.find_first_of("Ii") == std::string_view::npos) return kOutOfRange;
  return 0;
}

// Whether the text holds only blanks (a NUL counts as one).
bool all_blank(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\0'; });
}

// One line of the input: its name (8 columns) and four values.
struct Line {
  std::string name = std::string(8, ' ');
  std::array<float, 4> v{};
  bool blank() const { return all_blank(name); }
};

// The input slot being read and the first error met.
struct In {
  ResultSlot& slot;
  bool formatted;
  int ios = 0;       // the first failed read's status
  bool end = false;  // end of file met

  int width() const { return slot.width == 24 ? 24 : 16; }
  const char* first_format() const { return width() == 24 ? "(A8,4E24.16)" : "(A8,1P,4E16.8)"; }

  // A line with a name and four values; false at the end of the file or on an error.
  bool line(Line& l, int w = 0) {
    const int fw = w == 0 ? width() : w;
    if (formatted) {
      std::string& text = records.line_text;
      const int st = fio::read_line(slot.number, text);
      if (st == fio::IOSTAT_END) return end = true, false;
      if (st != 0) return ios = st, false;
      // control records keep fields of 16 columns whatever the width of the numbers
      const std::string_view head = group_key(std::string_view(text).substr(0, std::min<std::size_t>(text.size(), 8)));
      const bool control = head == "IEND" || head == "IRECSIZE" || head == "ENDFILE" || head.starts_with("FORMAT");
      l.name.assign(8, ' ');
      const int rs = converted([&] {
        fio::Reader rd(text, fw == 24 && !control ? "(A8,4E24.16)" : "(A8,4E16.8)");
        rd >> l.name >> l.v[0] >> l.v[1] >> l.v[2] >> l.v[3];
        return rd.finish();
      }, l.v, std::string_view(text).substr(std::min<std::size_t>(text.size(), 8)));
      if (rs != 0) return ios = rs, false;
      return true;
    }
    fio::UReader u(slot.number);
    l.name.assign(8, ' ');
    std::array<char, 24> b{};
    u.bytes(b.data(), b.size());
    const int st = u.finish();
    if (st == fio::IOSTAT_END) return end = true, false;
    if (st != 0) return ios = st, false;
    std::memcpy(l.name.data(), b.data(), 8);
    std::memcpy(l.v.data(), b.data() + 8, 16);
    return true;
  }
  // n values from continuation lines of four (formatted, fields of w columns) or from one
  // unformatted record.
  bool values(float* out, int n, int w = 0) {
    if (n <= 0) return true;
    if (formatted) {
      const int fw = w == 0 ? width() : w;
      for (int k = 0; k < n; k += 4) {
        std::string& text = records.line_text;
        const int st = fio::read_line(slot.number, text);
        if (st == fio::IOSTAT_END) return end = true, false;
        if (st != 0) return ios = st, false;
        const int rs = converted([&] {
          fio::Reader rd(text, fw == 24 ? "(8X,4E24.16)" : "(8X,4E16.8)");
          rd >> std::span<float>(out + k, static_cast<std::size_t>(std::min(4, n - k)));
          return rd.finish();
        }, std::span<const float>(out + k, static_cast<std::size_t>(std::min(4, n - k))), text);
        if (rs != 0) return ios = rs, false;
      }
      return true;
    }
    fio::UReader u(slot.number);
    u.bytes(out, 4 * static_cast<std::size_t>(n));
    const int st = u.finish();
    if (st == fio::IOSTAT_END) return end = true, false;
    if (st != 0) return ios = st, false;
    return true;
  }
  // A text line of `chars` characters (formatted: `skip` ignored columns first).
  bool text(std::string& t, int chars, int skip) {
    t.assign(static_cast<std::size_t>(std::max(chars, 0)), ' ');
    if (formatted) {
      std::string line;
      const int st = fio::read_line(slot.number, line);
      if (st == fio::IOSTAT_END) return end = true, false;
      if (st != 0) return ios = st, false;
      const std::string body = line.size() > static_cast<std::size_t>(skip) ? line.substr(static_cast<std::size_t>(skip)) : "";
      t = detail::fit(body, static_cast<std::size_t>(std::max(chars, 0)));
      return true;
    }
    fio::UReader u(slot.number);
    if (!t.empty()) u.bytes(t.data(), t.size());
    const int st = u.finish();
    if (st == fio::IOSTAT_END) return end = true, false;
    if (st != 0) return ios = st, false;
    return true;
  }
  // The status and lines of a failed read.
  int failed(const char* routine, bool full, bool with_unit = true) const {
    if (formatted) {
      dhs_print("     Error reading formatted results file.");
      dhs_print("     Fortran I/O Status value:" + icol(ios, 6) +
                (full && with_unit ? " Unit" + icol(slot.number, 4) : std::string()));
    } else {
      dhs_print("     Error reading unformatted results file.");
      dhs_print("     Status" + icol(ios, 8) + " Unit" + icol(slot.number, 4) + " Record length" + icol(slot.record_size, 8));
    }
    if (full) {
      dhs_print("     " + detail::fit(detail::io_status_text(ios), 72));
      dhs_print(std::string(" *** ERROR RETURN FROM ") + routine + ", ERROR FLAG =" +
                icol(formatted ? -7326 : -7327, 6));
    }
    return formatted ? -7326 : -7327;
  }
};

// The group type IREC of a record name; with no group table the last answer is kept.
int group_type(std::string_view key) {
  const bool cacheable = records.NGROUP == 0 && records.print_level < 4;
  if (cacheable && key == records.read_kind_name && records.read_kind_irec >= 0) return records.read_kind_irec;
  int ind = 0, nref = 0, irec = 0, st = 0;
  DB_FIND_GROUP(key, ind, nref, irec, st);
  records.read_kind_name = key;
  records.read_kind_irec = cacheable ? irec : -1;
  return irec;
}

void keep_lookahead(In& in, const Line& l) {
  in.slot.lookahead = l.name;
  in.slot.lookahead_values = l.v;
}

// Appends the text block of `line` at word p of r; the block's word count, 0 when it does not fit.
int put_block(std::span<float> r, int p, std::string line) {
  int nchar = 0, nwords = 0;
  std::array<float, 21> block{};
  DB_TEXT_WORDS(line, nchar, block, nwords, 1);
  if (p + nwords - 1 > static_cast<int>(r.size())) return 0;
  std::copy_n(block.begin(), nwords, r.begin() + (p - 1));
  return nwords;
}

// Text lines next..last of `chars` characters stored as blocks from word p on (NWREC counts
// the words); a cut before a line that might not fit leaves the position for GREM73.
void text_lines(In& in, std::span<float> R, int& NWREC, int LENREC, int next, int last, int chars, int skip,
                int& IERR) {
  int last_block = 0;
  records.text_chars = chars;
  records.text_skip = skip;
  for (int i = next; i <= last; ++i) {
    if (i > next && NWREC + last_block > LENREC) {
      IERR = REC_CUT;
      records.text_next = static_cast<float>(i);
      records.text_lines = static_cast<float>(last);
      return;
    }
    std::string t;
    if (!in.text(t, chars, skip)) return;
    if (records.print_level >= 1) dhs_print("     " + t);
    last_block = put_block(R, NWREC + 1, t);
    if (last_block == 0) {
      IERR = REC_CUT;
      records.text_next = static_cast<float>(i);
      records.text_lines = static_cast<float>(last);
      return;
    }
    NWREC += last_block;
  }
  records.text_next = static_cast<float>(last + 1);
  records.text_lines = static_cast<float>(last);
}

// Blank-named lines of four values into R from index `at` on while the next four fit below
// `limit` (cut then set) and fewer than `stop` words are there; a named line waits as the
// look-ahead (named then set), the end of the file leaves ENDFILE there. The words added.
int four_value_lines(In& in, std::span<float> R, int at, int limit, int stop, bool& cut, bool& named) {
  cut = named = false;
  int n = at;
  while (n < stop) {
    if (n + 4 > limit) {
      cut = true;
      break;
    }
    Line l;
    if (!in.line(l)) {
      if (in.end) in.slot.lookahead = detail::fit("ENDFILE", 8);
      break;
    }
    if (!l.blank()) {
      keep_lookahead(in, l);
      named = true;
      break;
    }
    for (int k = 0; k < 4 && n + k < static_cast<int>(R.size()); ++k) R[static_cast<std::size_t>(n + k)] = l.v[static_cast<std::size_t>(k)];
    n += 4;
  }
  return n - at;
}

// Words 2 to 5 from the first line, then blank-named lines of four until a named line.
void uncounted(In& in, std::span<float> R, int& NWREC, int LENREC, const Line& first, int& IERR) {
  for (int k = 0; k < 4; ++k) R[static_cast<std::size_t>(k + 1)] = first.v[static_cast<std::size_t>(k)];
  bool cut = false, named = false;
  NWREC = 5 + four_value_lines(in, R, 5, std::min(LENREC, static_cast<int>(R.size())), 1 << 30, cut, named);
  if (cut) IERR = REC_CUT;
  R[0] = static_cast<float>(NWREC);
}

// The words left of a counted record on a KTU with a record size, in records of at most that
// many words, into R from index `got` on while they fit below `room` (cut then 7304) and fewer
// than `stop` words are there. Returns the words there after the reading.
int sized_records(In& in, std::span<float> R, int got, int room, int stop, int& IERR) {
  while (in.slot.words_left > 0 && got < stop) {
    const int c = std::min(in.slot.record_size, in.slot.words_left);
    if (got + c > room) {
      IERR = REC_CUT;
      break;
    }
    if (!in.values(R.data() + got, c)) break;
    got += c;
    in.slot.words_left -= c;
  }
  return got;
}

// A counted record of NW words whose first four came with the first line.
void counted(In& in, std::span<float> R, int& NWREC, int LENREC, int NW, int& IERR) {
  const int room = std::min(LENREC, static_cast<int>(R.size()));
  const int rs = in.slot.record_size;
  if (in.formatted || rs == 0) {
    NWREC = NW;
    in.slot.words_left = 0;
    if (in.formatted && NW > room) {
      IERR = REC_CUT;
      NWREC = 4 * (room / 4);
      in.slot.words_left = NW - NWREC;
    }
    if (in.formatted) {
      if (NWREC > 4) (void)in.values(R.data() + 4, NWREC - 4);
      if (in.ios == kOutOfRange) {  // the record is returned as read
        dhs_print("     Overflow or Underflow occurred when reading formatted results file.");
        dhs_print("     Fortran I/O Status value:" + icol(in.ios, 6));
        in.ios = 0;
      }
      return;
    }
    // records of a blank name and four values, each read only when its four words fit
    bool cut = false, named = false;
    const int got = std::min(NW, 4) + four_value_lines(in, R, std::min(NW, 4), room, NW, cut, named);
    NWREC = std::min(got, NW);
    if (cut) {
      IERR = REC_CUT;
      in.slot.words_left = NW - NWREC;
    }
    return;
  }
  const int got = std::min(NW, 4);
  in.slot.words_left = NW - got;
  NWREC = sized_records(in, R, got, room, 1 << 30, IERR);
}

// A wave-load record: its length follows from words 4 and 5 (the number of values per item and
// the number of items); the values from word 6 on come in lines of 16-column fields or in one
// unformatted record. Only LENREC words are given of a longer record.
void wave_load(In& in, std::span<float> R, int& NWREC, int LENREC, const Line& first, bool nodal, int& IERR) {
  for (int k = 0; k < 4; ++k) R[static_cast<std::size_t>(k + 1)] = first.v[static_cast<std::size_t>(k)];
  const long v3 = round_word(first.v[2]), v4 = round_word(first.v[3]);
  const long length = std::max(nodal ? 5 + (v3 + 1) * v4 : 6 + (3 * v3 + 4) * v4, 5L);
  const long room = std::min<long>(LENREC, static_cast<long>(R.size()));
  long given = length;
  if (length > room) {
    IERR = REC_CUT;
    given = std::max(room, 5L);
  }
  NWREC = static_cast<int>(given);
  R[0] = static_cast<float>(length);
  if (given > 5 && !in.values(R.data() + 5, static_cast<int>(given - 5), 16)) return;
  if (in.formatted && given < length) {
    // the lines left of a cut record are passed over: read as first lines they would pose as
    // records or pointer-table declarations of their own
    auto lines = [](long values) { return (values + 3) / 4; };
    std::string skipped;
    for (long k = lines(given - 5); k < lines(length - 5); ++k) {
      const int st = fio::read_line(in.slot.number, skipped);
      if (st == fio::IOSTAT_END) break;
      if (st != 0) {
        in.ios = st;
        break;
      }
    }
  }
}

void declaration(In& in, const Line& first, std::span<float> R, int& IERR, const char* routine) {
  const float v1 = first.v[0];
  int code = 0;
  std::vector<int> ext;
  auto nint = [](float x) { return round_word(x); };
  if (v1 > -4.0F) {
    code = -nint(v1) - 1;
    ext = {nint(first.v[1]), nint(first.v[2])};
  } else {
    const int n = -nint(v1);
    code = nint(first.v[1]);
    ext = {nint(first.v[2]), nint(first.v[3])};
    std::vector<float> more(static_cast<std::size_t>(std::max(n - 4, 0)));
    if (n >= 5) {
      if (!in.values(more.data(), n - 4, 16)) return;
      ext.push_back(nint(more[0]));
      for (std::size_t k = 0; k < more.size() && k + 4 < R.size(); ++k) R[k + 4] = more[k];
    }
    // the number width of the group's records ends a declaration of width class 2
    const int nref = code % 10;
    const int at = nref + 3;  // position of the width among the values
    std::vector<float> all = {v1, first.v[1], first.v[2], first.v[3]};
    all.insert(all.end(), more.begin(), more.end());
    if (width_class(code) >= 2 && n >= at && at <= static_cast<int>(all.size())) {
      const int w = static_cast<int>(all[static_cast<std::size_t>(at - 1)]);
      if (records.output >= 1) records.slot[records.output - 1].width = w;
      if (w == 24 && code < 200) code += 200;
    } else if (records.output >= 1) {
      records.slot[records.output - 1].width = in.slot.width;
    }
  }
  int st = 0;
  PTAB73(first.name, ext, code, st);
  if (st < 0) {
    IERR = st;
    dhs_print(std::string(" *** ERROR RETURN FROM ") + routine + ", ERROR FLAG =" + icol(IERR, 6));
  }
}

}  // namespace

void grec_sequential(std::string& NAME, int& NWREC, std::span<float> R, int LENREC, int& IERR, bool transfer) {
  IERR = 0;
  const char* routine = transfer ? "GREC73_R" : "GREC73";
  NWREC = 0;
  In in{records.slot[records.input - 1], records.slot[records.input - 1].type == "FORMATTED"};
  in.slot.words_left = 0;
  if (R.size() < 5) {
    IERR = REC_CUT;
    return;
  }
  for (int guard = 0;; ++guard) {
    Line first;
    if (!all_blank(in.slot.lookahead)) {
      if (in.slot.lookahead.size() == 8) first.name.swap(in.slot.lookahead);
      else first.name = detail::fit(in.slot.lookahead, 8);
      first.v = in.slot.lookahead_values;
      in.slot.lookahead.assign(8, ' ');
    } else if (!in.line(first)) {
      if (in.end) first.name = detail::fit("ENDFILE", 8);
      else {
        IERR = in.failed(routine, true, !transfer);
        return;
      }
    }
    if (NAME.size() == 8) NAME = first.name;  // the usual case: no new string
    else NAME = detail::fit(first.name, std::max<std::size_t>(NAME.size(), 8));
    const std::string_view key = group_key(first.name);
    if (records.print_level >= 2) dhs_print("     " + std::string(routine) + ", IDGR: " + first.name);
    for (int k = 0; k < 4; ++k) R[static_cast<std::size_t>(k)] = first.v[static_cast<std::size_t>(k)];
    NWREC = round_word(first.v[0]);
    if (key == "ENDFILE") {
      IERR = -7301;
      dhs_print("     End of result file data.");
      return;
    }
    if (first.v[0] < 0.0F) {
      declaration(in, first, R, IERR, routine);
      if (IERR < 0) return;
      if (in.ios != 0) {
        IERR = in.failed(routine, true, !transfer);
        return;
      }
      continue;
    }
    if (key == "IEND") {
      if (NWREC == 0 || NWREC == 2 || NWREC == 4) {
        IERR = REC_END_OF_DATA;
        if (records.print_level >= 1) dhs_print("     End of result file data.");
      } else if (NWREC == 1) {
        IERR = REC_END_OF_SUPERELEMENT;
        if (records.print_level >= 1) dhs_print("     End of superelement results.");
      }
      return;
    }
    if (key == "IRECSIZE") {
      in.slot.record_size = round_word(first.v[1]);
      continue;
    }
    if (key.starts_with("FORMAT")) {
      const int v1 = static_cast<int>(first.v[0]), v2 = static_cast<int>(first.v[1]);
      if (key == "FORMAT16") {
        in.slot.width = 16;
        continue;
      }
      if (key == "FORMAT24" || v2 == 24) {
        in.slot.width = key == "FORMAT24" ? 24 : v1;
        IERR = 7354;
        NWREC = 0;
        return;
      }
      if (v2 <= 16) {
        in.slot.width = v1;
        continue;
      }
    }
    if (key.empty()) {
      dhs_print("     Unsupported data type ignored. " + first.name);
      continue;
    }
    if (key == "TEXT" || key == "DATE") {
      for (int k = 0; k < 4; ++k) R[static_cast<std::size_t>(k + 1)] = first.v[static_cast<std::size_t>(k)];
      NWREC = 5;
      const int n = round_word(first.v[2]);
      text_lines(in, R, NWREC, LENREC, 1, n, 72, 0, IERR);
      R[0] = static_cast<float>(NWREC);
    } else if (key == "BNWALO" || key == "BEWALO1") {
      wave_load(in, R, NWREC, LENREC, first, key == "BNWALO", IERR);
    } else {
      const int irec = group_type(key);
      if (irec == 4) {
        const int w3 = round_word(first.v[2]), w4 = round_word(first.v[3]);
        NWREC = 4;
        const int names = w3 / 100, texts = w4 / 100;
        const int skip = in.formatted ? 8 : 0;
        int all = 1 << 30;  // name lines are never cut
        text_lines(in, R, NWREC, all, 1, names, w3 % 100, skip, IERR);
        text_lines(in, R, NWREC, LENREC, 1, texts, w4 % 100, skip, IERR);
        if (IERR != REC_CUT) R[0] = static_cast<float>(NWREC);
      } else if (irec <= 1) {
        counted(in, R, NWREC, LENREC, NWREC, IERR);
      } else {
        uncounted(in, R, NWREC, LENREC, first, IERR);
      }
    }
    if (in.ios != 0) IERR = in.failed(routine, true, !transfer);
    (void)guard;
    return;
  }
}

void grem_sequential(std::string_view NAME, int& NWREC, int IFIRST, std::span<float> R, int LENREC, int& IERR,
                     bool transfer) {
  IERR = 0;
  const char* routine = transfer ? "GREM73_R" : "GREM73";
  In in{records.slot[records.input - 1], records.slot[records.input - 1].type == "FORMATTED"};
  const std::string key(group_key(NAME));
  int ind = 0, nref = 0, irec = 0, st = 0;
  DB_FIND_GROUP(key, ind, nref, irec, st);
  if (records.print_level >= 4) dhs_print("     " + std::string(routine) + ", IDGR: " + detail::fit(key, 8));
  const int room = std::min(LENREC, static_cast<int>(R.size()));
  if (irec == 4 || key == "TEXT" || key == "DATE") {
    int n = 0;
    // the lines keep the length and columns of the record's first part
    text_lines(in, R, n, room, round_word(records.text_next), round_word(records.text_lines), records.text_chars,
               records.text_skip, IERR);
    NWREC += n;
  } else if (irec <= 1) {
    const int m = in.slot.words_left;
    int n = m;
    if (m > room) {
      if (room < 4 || (!in.formatted && room < in.slot.record_size)) {
        IERR = -7304;
        dhs_print("     Record is too long to fit in record array.");
        dhs_print("     IDGR: " + detail::fit(key, 8) + " NWR: " + icol(m, 8) + " NREC:" + icol(LENREC, 8) + " LENREC:" +
                  icol(in.slot.record_size, 8));
        dhs_print(std::string(" *** ERROR RETURN FROM ") + routine + ", ERROR FLAG =" + icol(IERR, 6));
        return;
      }
      IERR = REC_CUT;
      n = 4 * (room / 4);
    }
    if (in.formatted) {
      if (!in.values(R.data(), n)) n = 0;
      in.slot.words_left = m - n;
    } else if (in.slot.record_size == 0) {  // records of a blank name and four words
      bool cut = false, named = false;
      n = std::min(n, four_value_lines(in, R, 0, 1 << 30, n, cut, named));
      in.slot.words_left = m - n;
    } else {
      n = sized_records(in, R, 0, room, n, IERR);
    }
    NWREC = n;
  } else {
    bool cut = false, named = false;
    const int got = four_value_lines(in, R, 0, room, 1 << 30, cut, named);
    if (cut) IERR = REC_CUT;
    if (named && got == 0) IERR = REC_OUTSIDE_RECORD;
    NWREC = IFIRST - 1 + got;
  }
  if (in.ios != 0) IERR = in.failed(routine, false);
}

}  // namespace kelvo::database
