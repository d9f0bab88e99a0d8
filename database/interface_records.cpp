// Records on interface files: the lines of a formatted file (KTF) and the sequential records
// of an unformatted file (KTU) that PTAB73, PRES73 and PREM73 write for each kind of record,
// and the cutting of a record too long for one call into parts.
#include <algorithm>
#include <array>
#include <cstring>
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "database/detail.hpp"
#include "database/dhs.hpp"
#include "database/records.hpp"
#include "database/records_detail.hpp"
#include "platform/fio.hpp"

namespace kelvo::database {

namespace {

constexpr const char* FIRST_16 = "(A8,1P,4E16.8)";
constexpr const char* NEXT_16 = "(8X,1P,4E16.8)";
constexpr const char* FIRST_24 = "(A8,1P,4E24.16)";
constexpr const char* NEXT_24 = "(8X,1P,4E24.16)";
constexpr const char* CONTROL_LINE = "(A8,4F16.2)";
constexpr const char* FORMAT24_LINE = "(A8,2(8X,F8.2))";
constexpr const char* TEXT_LINE = "(A72)";
constexpr const char* NAME_LINE = "(8X,A)";
constexpr float WIDTH_24_MARK = 24.16F;  // "FORMAT24" word and the last declaration value of class 2
constexpr int TEXT_RECORD_CHARS = 72;
constexpr int NAME_LINE_MAX_CHARS = 64;

int nint(float x) { return round_word(x); }

// Word k (from 1) of the caller's record; words past its array read as 0.
float word(std::span<const float> r, long k) { return k >= 1 && k <= static_cast<long>(r.size()) ? r[k - 1] : 0.0F; }

// The record kinds of an interface file.
enum class Kind { Counted, Uncounted, Text, Names };

Kind group_kind(std::string_view key) {
  // with no group table the kind follows from the name alone: the last one is remembered
  const bool cacheable = records.NGROUP == 0 && records.print_level < 4;
  if (cacheable && records.kind_name == key && records.kind_code >= 0) return static_cast<Kind>(records.kind_code);
  int ind = 0, nref = 0, irec = 0, ierr = 0;
  DB_FIND_GROUP(key, ind, nref, irec, ierr);  // 7309 and 7331 are what interface files expect
  Kind k = Kind::Counted;
  if (irec == 4) k = nref == 1 ? Kind::Names : Kind::Text;
  else if (irec == 2 || irec == 3 || irec == 5) k = Kind::Uncounted;
  if (cacheable) {
    records.kind_name = key;
    records.kind_code = static_cast<int>(k);
  }
  return k;
}

bool is_control(std::string_view key) { return key == "IEND" || key.starts_with("FORMAT"); }

// The values of a wave-load record after its first line keep 16-column fields and, on an
// unformatted file, all come in one record: the layout their reader expects.
bool is_wave_load(std::string_view key) { return key == "BNWALO" || key == "BEWALO1"; }

// One call's writing on the output slot: lines or records, their first I/O error, traces.
struct Out {
  ResultSlot& slot;
  std::array<char, 8> name_columns;  // the record name in 8 columns
  const char* routine;               // "PRES73" or "PREM73"
  bool is_formatted;
  int ios = 0;

  std::string_view name8() const { return {name_columns.data(), name_columns.size()}; }
  bool formatted() const { return is_formatted; }
  void take(int s) {
    if (ios == 0 && s != 0) ios = s;
  }
  // Number fields of width 16 or 24; 0 for a width the formatted lines do not know.
  int width() const { return slot.width <= 16 ? 16 : (slot.width == 24 ? 24 : 0); }

  // A formatted line: the name (first) or 8 blanks and up to four words r(from..to).
  void line(bool first, std::span<const float> r, long from, long to, int w = 16) {
    const bool wide = w == 24;
    fio::Writer wr(slot.number, first ? (wide ? FIRST_24 : FIRST_16) : (wide ? NEXT_24 : NEXT_16));
    if (first) wr << name8();
    if (from >= 1 && to <= static_cast<long>(r.size()) && from <= to) {
      wr << r.subspan(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from + 1));
    } else {
      for (long k = from; k <= to; ++k) wr << word(r, k);
    }
    take(wr.finish());
  }
  // Words from..to: a first line of up to `head` words, then continuation lines of four.
  // The first line's fields are w wide, the continuation lines' w_next (0: w as well).
  void lines(bool first, std::span<const float> r, long from, long to, long head, int w, int w_next = 0) {
    long k = from;
    if (first) {
      const long e = std::min(to, from + head - 1);
      line(true, r, k, e, w);
      k = e + 1;
    }
    const int wn = w_next == 0 ? w : w_next;
    for (; k <= to && ios == 0; k += 4) line(false, r, k, std::min(to, k + 3), wn);
  }
  // An unformatted record: `lead` (a name or the look-ahead blanks) and words r(from..to).
  void record(std::string_view lead, std::span<const float> r, long from, long to) {
    fio::UWriter u(slot.number);
    const long n = to - from + 1;
    if (lead.size() <= 8 && n >= 0 && n <= 4) {  // a first record or a group: one piece of bytes
      std::array<char, 8 + 16> b{};
      std::memcpy(b.data(), lead.data(), lead.size());
      for (long k = 0; k < n; ++k) {
        const float w = word(r, from + k);
        std::memcpy(b.data() + lead.size() + 4 * k, &w, 4);
      }
      u.bytes(b.data(), lead.size() + 4 * static_cast<std::size_t>(n));
    } else {
      u << lead;
      if (from >= 1 && to <= static_cast<long>(r.size())) {
        u << r.subspan(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(n));
      } else {
        for (long k = from; k <= to; ++k) u << word(r, k);
      }
    }
    take(u.finish());
  }
  // Words from..to of a counted record after its first file record: one record of them, or
  // with a record size of 0 a record of 8 blanks and four words (the last group completed
  // with 0.0), as the reader takes them.
  void counted_part(std::span<const float> r, long from, long to) {
    if (slot.record_size >= 1) return record("", r, from, to);
    std::array<float, 4> group{};
    for (long k = from; k <= to && k < from + 4; ++k) group[static_cast<std::size_t>(k - from)] = word(r, k);
    record(std::string(8, ' '), group, 1, 4);
  }
  void text(std::string_view chars) {
    if (formatted()) {
      fio::Writer wr(slot.number, TEXT_LINE);
      wr << chars;
      take(wr.finish());
    } else {
      fio::UWriter u(slot.number);
      u << chars;
      take(u.finish());
    }
    if (records.print_level >= 3) dhs_print(std::string(chars));
  }
  void trace(long first, long last) const {
    if (records.print_level >= 3)
      dhs_print("     " + std::string(routine) + ", IDGR: " + std::string(name8()) + detail::icol(first, 8) + detail::icol(last, 8) +
                detail::icol(last - first + 1, 8));
  }
  // The status of a failed write, with its lines on the print unit.
  int failed(int value) const {
    const bool f = formatted();
    dhs_print(f ? "     Error writing to formatted results file." : "     Error writing to unformatted results file.");
    dhs_print("     Fortran I/O Status value:" + detail::icol(value, 6));
    return f ? REC_FORMATTED_WRITE : REC_UNFORMATTED_WRITE;
  }
};

void error_exit(const char* routine, int IERR) {
  dhs_print(std::string(" *** ERROR RETURN FROM ") + routine + ", ERROR FLAG =" + detail::icol(IERR, 6) +
            detail::icol(dhs.IERR, 6));
}

// A width other than 16 and 24 would leave the record out of the file: refused.
int refuse_width(Out& o) {
  const int st = o.failed(0);
  dhs_print("     Number-field width:" + detail::icol(o.slot.width, 6) + " (16 or 24 expected)");
  return st;
}

// The text blocks of lines first..count from word p of r: each decoded to `chars` characters
// and written. A block whose word count is below 1 or that passes word `bound` ends the walk.
// cut: before each line but the last, the record stops when the words used and this block's
// word count exceed LENREC (the next line would not fit if it were as long); the position is
// kept for PREM73. Returns the word after the last block written.
struct TextWalk {
  std::span<const float> r;
  long bound;
  int first;
  int count;
  bool cut;
  bool indented = false;  // the lines of a name record on a formatted file
};
long walk_text(Out& o, const TextWalk& t, long p, int chars, int& LENREC, int& IERR) {
  std::string line(static_cast<std::size_t>(chars), ' ');
  for (int i = t.first; i <= t.count && o.ios == 0; ++i) {
    if (p < 1 || p > t.bound) break;
    const int nw = word_bits(word(t.r, p)) % 256;
    if (nw < 1 || p + nw - 1 > t.bound) break;
    const int nchar = decode_text_block(t.r.subspan(static_cast<std::size_t>(p - 1), static_cast<std::size_t>(nw)), line);
    if (t.indented) {
      fio::Writer wr(o.slot.number, NAME_LINE);  // a name record's line: 8 blanks and its characters
      wr << std::string_view(line).substr(0, static_cast<std::size_t>(std::min(nchar, NAME_LINE_MAX_CHARS)));
      o.take(wr.finish());
      if (records.print_level >= 3) dhs_print(line);
    } else {
      o.text(line);
    }
    p += nw;
    records.text_next = static_cast<float>(i + 1);
    if (t.cut && i < t.count && (p - 1) + nw > LENREC) {
      LENREC = static_cast<int>(p - 1);
      IERR = REC_CUT;
      records.text_lines = static_cast<float>(t.count);
      return p;
    }
  }
  return p;
}

long text_bound(int NWREC, std::span<const float> r) { return std::min<long>(NWREC, static_cast<long>(r.size())); }

void pres_text(Out& o, Kind kind, int NWREC, std::span<float> R, int& LENREC, int& IERR) {
  const long bound = text_bound(NWREC, R);
  if (kind == Kind::Text) {
    if (o.formatted()) o.line(true, R, 2, 5);
    else o.record(o.name8(), R, 2, 5);
    const int n = nint(word(R, 4));
    records.text_next = 1.0F;
    records.text_lines = static_cast<float>(std::max(n, 0));
    if (o.ios == 0) walk_text(o, {R, bound, 1, n, true}, 6, TEXT_RECORD_CHARS, LENREC, IERR);
    return;
  }
  // a name record: the reference value, then name lines and text lines
  if (o.formatted() && !R.empty()) R[0] = 4.0F;
  if (o.formatted()) o.line(true, R, 1, 4);
  else o.record(o.name8(), R, 1, 4);
  const int w3 = nint(word(R, 3)), w4 = nint(word(R, 4));
  const int names = w3 / 100, texts = w4 / 100;
  const int name_chars = o.formatted() ? NAME_LINE_MAX_CHARS : w3 % 100;
  const int text_chars = o.formatted() ? NAME_LINE_MAX_CHARS : w4 % 100;
  long p = 5;
  int all = LENREC;  // name lines are never cut
  if (o.ios == 0) p = walk_text(o, {R, bound, 1, names, false, o.formatted()}, p, name_chars, all, IERR);
  records.text_next = 1.0F;
  records.text_lines = static_cast<float>(std::max(texts, 0));
  if (o.ios == 0) walk_text(o, {R, bound, 1, texts, !o.formatted(), o.formatted()}, p, text_chars, LENREC, IERR);
}

void pres_formatted(Out& o, Kind kind, std::string_view key, int NWREC, std::span<float> R, int& LENREC, int& IERR) {
  const int nw = nint(word(R, 1));
  long y = std::min(NWREC, LENREC);
  if (kind == Kind::Uncounted) {
    if (LENREC < nw) {
      y = 4 * ((y - 1) / 4) + 1;  // whole lines, never a word past LENREC
      LENREC = static_cast<int>(y);
      IERR = REC_CUT;
    }
    if (o.width() == 0) {
      IERR = refuse_width(o);
      return;
    }
    // a wave-load record's values after its first line keep 16 columns whatever the width
    o.lines(true, R, 2, y, 4, o.width(), is_wave_load(key) ? 16 : 0);
    return;
  }
  if (LENREC < nw) {
    y = 4 * (y / 4);
    LENREC = static_cast<int>(y);
    IERR = REC_CUT;
  }
  if (o.width() == 0) {
    IERR = refuse_width(o);
    return;
  }
  if (y <= 4 && is_control(key)) {
    fio::Writer wr(o.slot.number, CONTROL_LINE);
    wr << o.name8();
    for (long k = 1; k <= y; ++k) wr << word(R, k);
    o.take(wr.finish());
    return;
  }
  o.lines(true, R, 1, y, 4, o.width());
}

void pres_unformatted(Out& o, Kind kind, int NWREC, std::span<float> R, int& LENREC, int& IERR) {
  const int nw = nint(word(R, 1));
  const int rs = o.slot.record_size >= 1 ? o.slot.record_size : 4;
  if (records.print_level >= 4) {
    std::string echo;
    fio::Writer wr(echo, FIRST_16);
    wr << o.name8();
    for (long k = kind == Kind::Uncounted ? 2 : 1, e = k + 3; k <= e; ++k) wr << word(R, k);
    (void)wr.finish();
    dhs_print(echo);
  }
  if (kind == Kind::Uncounted) {
    long y = std::min(NWREC, LENREC);
    if (LENREC < nw) {
      y = 4 * ((y - 1) / 4) + 1;
      LENREC = static_cast<int>(y);
      IERR = REC_CUT;
    }
    o.record(o.name8(), R, 2, 5);
    o.slot.lookahead.assign(8, ' ');
    if (is_wave_load(group_key(o.name8()))) {
      if (y > 5) o.record("", R, 6, y);
      return;
    }
    for (long s = 6; s <= y && o.ios == 0; s += 4) {
      if (s + 3 > LENREC || s + 3 > static_cast<long>(R.size())) {
        LENREC = static_cast<int>(s - 1);  // the group would pass the caller's words
        break;
      }
      for (long k = std::max(s, y + 1); k <= s + 3; ++k) R[k - 1] = 0.0F;
      o.record(o.slot.lookahead, R, s, s + 3);
      o.trace(s, s + 3);
    }
    return;
  }
  o.record(o.name8(), R, 1, 4);
  long pos = 5;
  long left = static_cast<long>(std::min(LENREC, nw)) - 4;
  if (left <= 0 && LENREC < NWREC && LENREC < nw) {
    LENREC = 4;  // only the first file record fits: the rest comes with PREM73
    IERR = REC_CUT;
  }
  while (left > 0 && o.ios == 0) {
    const long c = std::min<long>(rs, left);
    o.counted_part(R, pos, pos + c - 1);
    o.trace(pos, pos + c - 1);
    pos += c;
    left -= c;
    if (left < rs && LENREC < NWREC) {
      LENREC = static_cast<int>(pos - 1);
      IERR = REC_CUT;
      break;
    }
  }
}

Out output_of(std::string_view key, const char* routine) {
  std::array<char, 8> name;
  name.fill(' ');
  std::memcpy(name.data(), key.data(), std::min<std::size_t>(key.size(), 8));
  ResultSlot& slot = records.slot[records.output - 1];
  return Out{slot, name, routine, slot.type == "FORMATTED"};
}

bool interface_output() {
  if (records.output < 1) return false;
  const std::string& t = records.slot[records.output - 1].type;
  return t == "FORMATTED" || t == "UNFORMATTED";
}

// The type word of the current output slot (empty: none); valid until the slot changes.
std::string_view output_type() {
  return records.output >= 1 ? std::string_view(records.slot[records.output - 1].type) : std::string_view();
}

}  // namespace

void PRES73(std::string_view NAME, int NWREC, std::span<float> RECORD, int& LENREC, int& IERR) {
  IERR = 0;
  if (output_type() == "DAKROL") return pres_database(NAME, NWREC, RECORD, LENREC, IERR);
  if (!interface_output()) {
    IERR = REC_IMPOSSIBLE_FILE_TYPE;
    dhs_print("     Impossible file type.");
    error_exit("PRES73", IERR);
    return;
  }
  const std::string_view key = group_key(NAME);
  Out o = output_of(key, "PRES73");
  o.slot.lookahead.assign(o.name8());
  if (o.formatted()) {
    const Kind kind = is_control(key) ? Kind::Counted : group_kind(key);
    if (kind == Kind::Text || kind == Kind::Names) pres_text(o, kind, NWREC, RECORD, LENREC, IERR);
    else pres_formatted(o, kind, key, NWREC, RECORD, LENREC, IERR);
  } else if (key == "IRECSIZE" || is_control(key)) {
    o.record(o.name8(), RECORD, 1, 4);
    if (key == "IRECSIZE") o.slot.record_size = nint(word(RECORD, 2));
    else o.slot.width = nint(word(RECORD, 2));
  } else {
    const Kind kind = group_kind(key);
    if (kind == Kind::Text || kind == Kind::Names) pres_text(o, kind, NWREC, RECORD, LENREC, IERR);
    else pres_unformatted(o, kind, NWREC, RECORD, LENREC, IERR);
  }
  if (o.ios != 0) IERR = o.failed(o.ios);
  if (IERR < 0) error_exit("PRES73", IERR);
}

void PREM73(std::string_view NAME, int NWREC, std::span<const int> IREF, int NREF, int IFIRST,
            std::span<float> RECORD, int& LENREC, int& IERR) {
  if (output_type() == "DAKROL") return prem_database(NAME, NWREC, IREF, NREF, IFIRST, RECORD, LENREC, IERR, false);
  // an interface file is written in order: the part follows the record's last one
  IERR = 0;
  if (!interface_output()) {
    IERR = REC_IMPOSSIBLE_FILE_TYPE;
    dhs_print("     Impossible file type for operation. " + std::string(output_type()));
    error_exit("PREM73", IERR);
    return;
  }
  const std::string_view key = group_key(NAME);
  Out o = output_of(key, "PREM73");
  const Kind kind = group_kind(key);
  if (!o.formatted()) {
    if (key == "IRECSIZE") {
      IERR = REC_IMPOSSIBLE_GROUP_TYPE;
      dhs_print("     Impossible data group type. IDGR: " + std::string(o.name8()));
      error_exit("PREM73", IERR);
      return;
    }
    o.slot.lookahead = std::string(8, ' ');
  }
  if (kind == Kind::Text || kind == Kind::Names) {
    const int next = nint(records.text_next), last = nint(records.text_lines);
    walk_text(o, {RECORD, text_bound(NWREC, RECORD), next, last, true}, 1, TEXT_RECORD_CHARS, LENREC, IERR);
  } else if (o.formatted()) {
    long n = NWREC;
    if (NWREC > LENREC) {  // words left over: whole lines now, the rest in the next part
      n = 4 * (LENREC / 4);
      LENREC = static_cast<int>(n);
      IERR = REC_CUT;
    }
    if (o.width() == 0) {
      IERR = refuse_width(o);
    } else {
      const int w = is_wave_load(key) ? 16 : o.width();  // as the lines of the first part
      for (long k = 1; k <= n && o.ios == 0; k += 4) {
        o.line(false, RECORD, k, std::min(n, k + 3), w);
        o.trace(k, std::min(n, k + 3));
      }
    }
  } else if (kind == Kind::Uncounted) {
    long n = NWREC;
    if (LENREC < NWREC) {
      n = 4 * (LENREC / 4);
      LENREC = static_cast<int>(n);
      IERR = REC_CUT;
    }
    for (long s = 1; s <= n && o.ios == 0; s += 4) {
      for (long k = n + 1; k <= s + 3 && k <= static_cast<long>(RECORD.size()); ++k) RECORD[k - 1] = 0.0F;
      o.record(o.slot.lookahead, RECORD, s, s + 3);
      o.trace(s, s + 3);
    }
  } else {
    const int rs = o.slot.record_size >= 1 ? o.slot.record_size : 4;
    long n = NWREC;
    if (LENREC < NWREC) {
      n = static_cast<long>(rs) * (LENREC / rs);
      LENREC = static_cast<int>(n);
      IERR = REC_CUT;
    }
    for (long s = 1; s <= n && o.ios == 0; s += rs) {
      const long e = std::min(n, s + rs - 1);
      o.counted_part(RECORD, s, e);
      o.trace(s, e);
    }
  }
  if (o.ios != 0) IERR = o.failed(o.ios);
  if (IERR < 0) error_exit("PREM73", IERR);
}

void PTAB73(std::string_view NAME, std::span<const int> ITAB, int NTAB, int& IERR) {
  IERR = 0;
  if (output_type() == "DAKROL") return ptab_database(NAME, ITAB, NTAB, IERR);
  if (!interface_output()) return;
  Out o = output_of(group_key(NAME), "PTAB73");
  const int cls = std::max(NTAB / 100, 1);
  const int nref = NTAB % 10;
  auto size = [&](int k) { return k <= static_cast<int>(ITAB.size()) ? static_cast<float>(ITAB[k - 1]) : 0.0F; };
  const bool skip = o.formatted() && cls == 1 && predefined_group_code(NAME) >= 0;
  if (!skip) {
    std::vector<float> v;
    if (nref < 0) {
      v = {static_cast<float>(-nref - 1), size(1), 0.0F, 0.0F};
    } else {
      v.push_back(static_cast<float>(cls == 1 ? NTAB % 100 : NTAB));
      const int sizes = std::min(cls == 1 ? std::max(nref, 1) : nref, 3);
      for (int k = 1; k <= sizes; ++k) v.push_back(size(k));
      if (cls >= 2) v.push_back(WIDTH_24_MARK);
      while (v.size() < 3) v.push_back(0.0F);
      v.insert(v.begin(), -static_cast<float>(v.size() + 1));
    }
    const long nv = static_cast<long>(v.size());
    if (o.formatted()) {
      o.lines(true, v, 1, nv, 4, 16);
    } else {
      o.record(o.name8(), v, 1, 4);
      if (nv > 4 && o.ios == 0) o.record("", v, 5, nv);
    }
    if (cls >= 2 && (o.slot.width <= 16 || o.slot.width == 24) && o.ios == 0) {
      const std::vector<float> f24 = {2.0F, WIDTH_24_MARK, 0.0F, 0.0F};
      if (o.formatted()) {
        fio::Writer wr(o.slot.number, FORMAT24_LINE);
        wr << std::string_view("FORMAT24") << f24[0] << f24[1];
        o.take(wr.finish());
      } else {
        o.record("FORMAT24", f24, 1, 4);
      }
      o.slot.width = 24;
    }
  }
  if (o.ios != 0) {
    IERR = o.failed(o.ios);
    error_exit("PTAB73", IERR);
    return;
  }
  if (records.print_level >= 2) {
    std::string l = "     Pointer table information stored. IDGR: " + std::string(o.name8()) + detail::icol(NTAB, 8);
    for (int s : ITAB) l += detail::icol(s, 8);
    dhs_print(l);
  }
}

}  // namespace kelvo::database
