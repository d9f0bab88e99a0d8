// List-directed transfers: reading values separated by blanks, commas and record ends, with
// null values, repeat counts and the slash; writing values in the layout gfortran's runtime
// gives them (one leading blank, fixed widths per kind, no repeat counts, no line wrapping).
//
// Bad input: text that is no value of its item's kind (a bad integer, real, logical or complex,
// an integer out of range) gives ERR_INPUT_CONVERSION; a broken structure (a zero or too large
// repeat count, text right after a closing quote, a repeated value taken by an item of another
// kind, and in namelist input the names, subscripts and value counts) gives ERR_LIST_SYNTAX.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/fio_detail.hpp"
#include "platform/fio_list.hpp"

namespace kelvo::fio::detail {

// =============================================================================================
// Scanner.

int ListScanner::next_record() {
  const int ios = ch_->read_record(rec_);
  pos_ = 0;
  if (ios != 0) {
    rec_.clear();
    return ios;
  }
  loaded_ = true;
  return 0;
}

void ListScanner::skip_blanks_in_record() {
  if (pos_ < rec_.size()) {
    const char* const data = rec_.data();
    pos_ = static_cast<std::size_t>(skip_spaces(data + pos_, data + rec_.size()) - data);
  }
  while (pos_ < rec_.size()) {
    const char c = rec_[pos_];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++pos_;
    } else if (namelist_ && c == '!') {
      pos_ = rec_.size();
    } else {
      break;
    }
  }
}

int ListScanner::skip_blanks() {
  if (!loaded_) {
    if (const int ios = next_record(); ios != 0) return ios;
  }
  for (;;) {
    skip_blanks_in_record();
    if (pos_ < rec_.size()) return 0;
    if (const int ios = next_record(); ios != 0) return ios;
  }
}

std::size_t ListScanner::token_end() const {
  std::size_t e = pos_;
  while (e < rec_.size() && !ends_value(rec_[e])) ++e;
  return e;
}

// =============================================================================================
// Values.

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

// A real number as list-directed input writes it: optional sign, digits with an optional
// point (at least one digit), an optional exponent (letter E, D or Q with optional sign, or
// a sign alone, then digits); or Inf, Infinity, NaN, NaN(...).
bool real_syntax(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  const std::string_view rest = t.substr(i);
  if (iequals(rest, "INF") || iequals(rest, "INFINITY") || iequals(rest, "NAN")) return true;
  if (rest.size() >= 5 && iequals(rest.substr(0, 4), "NAN(") && rest.back() == ')') return true;
  std::size_t digits = 0;
  while (i < t.size() && is_digit(t[i])) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && is_digit(t[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i == t.size()) return true;
  const char c = upper(t[i]);
  if (c == 'E' || c == 'D' || c == 'Q') {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  } else if (c == '+' || c == '-') {
    ++i;
  } else {
    return false;
  }
  if (i == t.size()) return false;
  while (i < t.size() && is_digit(t[i])) ++i;
  return i == t.size();
}

bool integer_syntax(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  if (i == t.size()) return false;
  for (; i < t.size(); ++i)
    if (!is_digit(t[i])) return false;
  return true;
}

std::string item_text(long item) { return std::to_string(item); }

}  // namespace

const char* kind_name(Kind k) {
  switch (k) {
    case Kind::Integer: return "INTEGER";
    case Kind::Integer8: return "INTEGER(8)";
    case Kind::Real: return "REAL";
    case Kind::Double: return "DOUBLE PRECISION";
    case Kind::Complex: return "COMPLEX";
    case Kind::Logical: return "LOGICAL";
    case Kind::Character: return "CHARACTER";
  }
  return "?";
}

// Parses the value at the scanner's position for kind k into value_; on success the position
// is at the character after the value.
int ValueSequence::parse(Kind k, std::string& msg) {
  value_.kind = k;
  const std::size_t start = sc_.pos();
  const std::string& rec = sc_.record();
  switch (k) {
    case Kind::Integer:
    case Kind::Integer8: {
      const std::size_t e = sc_.token_end();
      const std::string_view t(rec.data() + start, e - start);
      long long v = 0;
      if (!integer_syntax(t)) {
        msg = "Bad integer for item " + item_text(item) + " in list input";
        return ERR_INPUT_CONVERSION;
      }
      if (read_integer_field(t, Edit{'I'}, v) != 0 ||
          (k == Kind::Integer && (v > 2147483647LL || v < -2147483648LL))) {
        msg = "Integer overflow while reading item " + item_text(item);
        return ERR_INPUT_CONVERSION;
      }
      value_.i = v;
      sc_.set_pos(e);
      return 0;
    }
    case Kind::Real:
    case Kind::Double: {
      const std::size_t e = sc_.token_end();
      const std::string_view t(rec.data() + start, e - start);
      void* dst = k == Kind::Real ? static_cast<void*>(&value_.f) : static_cast<void*>(&value_.d);
      if (!real_syntax(t) || read_real_field(t, Edit{'F', static_cast<int>(t.size()), 0}, k, dst) != 0) {
        msg = "Bad real number in item " + item_text(item) + " of list input";
        return ERR_INPUT_CONVERSION;
      }
      sc_.set_pos(e);
      return 0;
    }
    case Kind::Logical: {
      std::size_t i = start;
      if (sc_.peek_at(i) == '.') ++i;
      const char c = upper(sc_.peek_at(i));
      if (c != 'T' && c != 'F') {
        msg = "Bad logical value while reading item " + item_text(item);
        return ERR_INPUT_CONVERSION;
      }
      value_.l = c == 'T';
      // The rest of the word (".TRUE.", "FALSE", ...) is ignored.
      sc_.set_pos(sc_.token_end());
      return 0;
    }
    case Kind::Complex: {
      const auto bad = [&] {
        msg = "Bad complex value in item " + item_text(item) + " of list input";
        return ERR_INPUT_CONVERSION;
      };
      if (sc_.peek() != '(') return bad();
      sc_.advance();
      float part[2] = {0, 0};
      for (int p = 0; p < 2; ++p) {
        if (sc_.skip_blanks() != 0) return bad();
        std::size_t e = sc_.pos();
        const std::string& r = sc_.record();
        while (e < r.size() && r[e] != ',' && r[e] != ')' && r[e] != ' ' && r[e] != '\t' && r[e] != '/' &&
               r[e] != ';')
          ++e;
        const std::string_view t(r.data() + sc_.pos(), e - sc_.pos());
        if (!real_syntax(t) ||
            read_real_field(t, Edit{'F', static_cast<int>(t.size()), 0}, Kind::Real, &part[p]) != 0) {
          msg = "Bad complex floating point number for item " + item_text(item);
          return ERR_INPUT_CONVERSION;
        }
        sc_.set_pos(e);
        if (sc_.skip_blanks() != 0) return bad();
        if (sc_.peek() != (p == 0 ? ',' : ')')) return bad();
        sc_.advance();
      }
      if (!sc_.ends_value(sc_.peek())) return bad();
      value_.z = {part[0], part[1]};
      return 0;
    }
    case Kind::Character: {
      value_.s.clear();
      const char q = sc_.peek();
      if (q == '\'' || q == '"') {
        sc_.advance();
        for (;;) {
          if (sc_.at_end_of_record()) {
            // A string goes on in the next record; the record end adds nothing. The end of
            // the file ends the string.
            if (const int ios = sc_.next_record(); ios != 0) {
              if (ios == IOSTAT_END) return 0;
              return ios;
            }
            continue;
          }
          const char c = sc_.peek();
          sc_.advance();
          if (c == q) {
            if (sc_.peek() == q && !sc_.at_end_of_record()) {
              value_.s += q;  // a doubled delimiter stands for one
              sc_.advance();
              continue;
            }
            break;
          }
          value_.s += c;
        }
        if (!sc_.ends_value(sc_.peek())) {
          msg = "Invalid string input in item " + item_text(item);
          return ERR_LIST_SYNTAX;
        }
        return 0;
      }
      const std::size_t e = sc_.token_end();
      value_.s.assign(rec, start, e - start);
      sc_.set_pos(e);
      return 0;
    }
  }
  msg = "Unknown item kind";
  return ERR_INVALID_ARGUMENT;
}

int ValueSequence::next(Kind k, Got& got, std::string& msg) {
  if (ended_) {
    got = Got::End;
    return 0;
  }
  if (repeat_left_ > 0) {
    --repeat_left_;
    if (repeat_null_) {
      got = Got::Null;
      return 0;
    }
    if (value_.kind != k) {
      msg = std::string("Read type ") + kind_name(value_.kind) + " where " + kind_name(k) +
            " was expected for item " + item_text(item);
      return ERR_LIST_SYNTAX;
    }
    got = Got::Value;
    return 0;
  }
  // The separator after the previous value: blanks (record ends among them) and at most one
  // comma.
  if (sep_pending_) {
    if (const int ios = sc_.skip_blanks(); ios != 0) return ios;
    const char c = sc_.peek();
    if (c == ',' || c == ';') sc_.advance();
    sep_pending_ = false;
  }
  if (const int ios = sc_.skip_blanks(); ios != 0) return ios;
  const char c = sc_.peek();
  if (c == ',' || c == ';') {
    // Nothing between two separators (or before the first): a null value; the comma is its
    // separator.
    sc_.advance();
    got = Got::Null;
    return 0;
  }
  if (c == '/') {
    // List input ends here; in namelist input the slash ends the group, which the group
    // reader sees next.
    if (!sc_.namelist()) {
      sc_.advance();
      ended_ = true;
    }
    got = Got::End;
    return 0;
  }
  if (sc_.namelist()) {
    if (c == '&' || c == '$') {
      got = Got::End;
      return 0;
    }
    // An object name followed by '=' or '(' ends the values of the object before it.
    const std::string& r = sc_.record();
    std::size_t e = sc_.pos();
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') {
      while (e < r.size() && (std::isalnum(static_cast<unsigned char>(r[e])) || r[e] == '_' || r[e] == '%')) ++e;
      while (e < r.size() && (r[e] == ' ' || r[e] == '\t')) ++e;
      if (e < r.size() && (r[e] == '=' || r[e] == '(')) {
        got = Got::End;
        return 0;
      }
    }
  }
  sep_pending_ = true;
  if (k == Kind::Real || k == Kind::Double) {
    // The common case first: a plain number that ends where a value ends.
    const std::string& r = sc_.record();
    const char* p = r.data() + sc_.pos();
    void* dst = k == Kind::Real ? static_cast<void*>(&value_.f) : static_cast<void*>(&value_.d);
    const std::size_t n = read_simple_real(p, r.data() + r.size(), k, dst);
    if (n > 0 && sc_.ends_value(sc_.peek_at(sc_.pos() + n))) {
      value_.kind = k;
      repeat_left_ = 0;
      sc_.set_pos(sc_.pos() + n);
      got = Got::Value;
      return 0;
    }
  }
  // A repeat count r*: digits and an asterisk.
  std::size_t e = sc_.pos();
  const std::string& r = sc_.record();
  while (e < r.size() && is_digit(r[e])) ++e;
  if (e > sc_.pos() && e < r.size() && r[e] == '*') {
    long long count = 0;
    for (std::size_t i = sc_.pos(); i < e; ++i) {
      count = count * 10 + (r[i] - '0');
      if (count > 2147483647LL) {
        msg = "Repeat count overflow in item " + item_text(item) + " of list input";
        return ERR_LIST_SYNTAX;
      }
    }
    if (count == 0) {
      msg = "Zero repeat count in item " + item_text(item) + " of list input";
      return ERR_LIST_SYNTAX;
    }
    sc_.set_pos(e + 1);
    if (sc_.ends_value(sc_.peek()) || (sc_.namelist() && (sc_.peek() == '&' || sc_.peek() == '$'))) {
      // r*: r null values.
      repeat_null_ = true;
      repeat_left_ = count - 1;
      got = Got::Null;
      return 0;
    }
    repeat_null_ = false;
    if (const int ios = parse(k, msg); ios != 0) return ios;
    repeat_left_ = count - 1;
    got = Got::Value;
    return 0;
  }
  if (sc_.namelist() && k == Kind::Character && c != '\'' && c != '"') {
    // Character values of namelist input are delimited; anything else is taken for a name.
    msg = "Cannot match namelist object name " + std::string(r, sc_.pos(), sc_.token_end() - sc_.pos());
    return ERR_LIST_SYNTAX;
  }
  repeat_left_ = 0;
  if (const int ios = parse(k, msg); ios != 0) return ios;
  got = Got::Value;
  return 0;
}

bool ValueSequence::next_plain_real(Kind k) {
  if (ended_ || repeat_left_ > 0 || sc_.namelist() || !sc_.loaded()) return false;
  const std::string& r = sc_.record();
  const char* const begin = r.data();
  const char* const end = begin + r.size();
  const auto skip = [end](const char* q) {
    q = skip_spaces(q, end);
    while (q < end && (*q == ' ' || *q == '\t' || *q == '\r')) ++q;
    return q;
  };
  const char* q = skip(begin + std::min(sc_.pos(), r.size()));
  if (q == end) return false;
  if (sep_pending_ && (*q == ',' || *q == ';')) {
    q = skip(q + 1);
    if (q == end) return false;
  }
  const char c = *q;
  if (!is_digit(c) && c != '-' && c != '+' && c != '.') return false;
  float f = 0;
  double d = 0;
  const std::size_t n = read_simple_real(q, end, k, k == Kind::Real ? static_cast<void*>(&f) : static_cast<void*>(&d));
  if (n == 0 || !sc_.ends_value(sc_.peek_at(static_cast<std::size_t>(q - begin) + n))) return false;
  // (A repeat count "3*1.5" reads as the number 3 and stops at '*', which ends no value.)
  if (k == Kind::Real) value_.f = f;
  else value_.d = d;
  value_.kind = k;
  sep_pending_ = true;
  sc_.set_pos(static_cast<std::size_t>(q - begin) + n);
  return true;
}

int ValueSequence::end_values() {
  if (!sep_pending_) return 0;
  sep_pending_ = false;
  if (const int ios = sc_.skip_blanks(); ios != 0) return ios;
  if (sc_.peek() == ',' || sc_.peek() == ';') sc_.advance();
  return 0;
}

void store_value(const ListValue& v, const Item& it, std::size_t idx) {
  switch (it.kind) {
    case Kind::Integer: static_cast<int*>(it.p)[idx] = static_cast<int>(v.i); break;
    case Kind::Integer8: static_cast<long long*>(it.p)[idx] = v.i; break;
    case Kind::Real: static_cast<float*>(it.p)[idx] = v.f; break;
    case Kind::Double: static_cast<double*>(it.p)[idx] = v.d; break;
    case Kind::Complex: static_cast<std::complex<float>*>(it.p)[idx] = v.z; break;
    case Kind::Logical: static_cast<bool*>(it.p)[idx] = v.l; break;
    case Kind::Character: {
      std::string& s = static_cast<std::string*>(it.p)[idx];
      std::size_t len = it.len != 0 ? it.len : s.size();
      if (len == 0) len = v.s.size();
      s.assign(v.s, 0, std::min(len, v.s.size()));
      s.resize(len, ' ');
      break;
    }
  }
}

// =============================================================================================
// Output editing.

void edit_list_real(std::string& out, double v, Kind kind) {
  if (kind == Kind::Double) edit_fixed_or_1p(out, v, Kind::Double, 25, 16, 3);
  else edit_fixed_or_1p(out, v, Kind::Real, 16, 8, 2);
}

void edit_list_complex(std::string& out, std::complex<float> v) {
  std::string body = "(";
  const Edit g{'G', 16, 9, 2, 1};
  for (int p = 0; p < 2; ++p) {
    std::string part;
    edit_real(part, p == 0 ? v.real() : v.imag(), Kind::Real, g);
    const auto b = part.find_first_not_of(' ');
    const auto e = part.find_last_not_of(' ');
    if (b != std::string::npos) body.append(part, b, e - b + 1);
    body += p == 0 ? ',' : ')';
  }
  if (body.size() < 35) out.append(35 - body.size(), ' ');
  out += body;
}

// =============================================================================================
// Engines.

namespace {

class ListOut final : public OutEngine {
 public:
  explicit ListOut(ChannelRef ref) : ref_(std::move(ref)), iostat_(ref_.iostat) {
    if (iostat_ == 0 && ref_.ch == nullptr) iostat_ = set_error(ERR_OPEN_REQUIRED, "No channel for output");
  }

  void put(const Item& it) override {
    if (iostat_ != 0) return;
    // A record of many items is handed to the channel in pieces, so that it is never held
    // whole; channels with a record limit check the record as one.
    const bool stream = ref_.ch->max_record() == std::string::npos;
    if (it.kind == Kind::Real || it.kind == Kind::Double) {
      // The common array of reals in a loop of its own.
      for (std::size_t k = 0; k < it.count; ++k) {
        if (stream && rec_.size() >= kPiece && !hand_on_piece()) return;
        rec_ += ' ';
        if (it.kind == Kind::Real) edit_list_real(rec_, static_cast<const float*>(it.p)[k], Kind::Real);
        else edit_list_real(rec_, static_cast<const double*>(it.p)[k], Kind::Double);
      }
      if (it.count > 0) {
        started_ = true;
        last_char_ = false;
      }
      return;
    }
    for (std::size_t k = 0; k < it.count; ++k) {
      if (stream && rec_.size() >= kPiece && !hand_on_piece()) return;
      if (it.kind == Kind::Character) {
        // Character values follow each other without a blank; any other item before one is
        // separated by a blank, and the record begins with one.
        if (!started_ || !last_char_) rec_ += ' ';
        const std::string& s = static_cast<const std::string*>(it.p)[k];
        if (it.len == 0) {
          rec_ += s;
        } else {
          rec_.append(s, 0, std::min(s.size(), it.len));
          if (s.size() < it.len) rec_.append(it.len - s.size(), ' ');
        }
        started_ = true;
        last_char_ = true;
        continue;
      }
      rec_ += ' ';
      started_ = true;
      last_char_ = false;
      switch (it.kind) {
        case Kind::Integer:
          edit_integer(rec_, static_cast<const int*>(it.p)[k], Edit{'I', 11});
          break;
        case Kind::Integer8:
          edit_integer(rec_, static_cast<const long long*>(it.p)[k], Edit{'I', 20});
          break;
        case Kind::Real:
        case Kind::Double: break;  // edited in the loop above
        case Kind::Complex: edit_list_complex(rec_, static_cast<const std::complex<float>*>(it.p)[k]); break;
        case Kind::Logical: rec_ += static_cast<const bool*>(it.p)[k] ? 'T' : 'F'; break;
        case Kind::Character: break;
      }
    }
  }

  int finish() override {
    if (done_) return iostat_;
    done_ = true;
    if (iostat_ != 0) return iostat_;
    iostat_ = ref_.ch->write_record(rec_, true);
    return iostat_;
  }

 private:
  // Hands the record so far to the channel as a piece of the record; false on an error.
  bool hand_on_piece() {
    iostat_ = ref_.ch->write_record(rec_, false);
    rec_.clear();
    return iostat_ == 0;
  }

  static constexpr std::size_t kPiece = 1 << 16;
  ChannelRef ref_;
  int iostat_ = 0;
  std::string rec_;
  bool started_ = false;  // something of the record is written (or pending)
  bool last_char_ = false;
  bool done_ = false;
};

class ListIn final : public InEngine {
 public:
  explicit ListIn(ChannelRef ref)
      : ref_(std::move(ref)), iostat_(ref_.iostat), sc_(ref_.ch, false), seq_(sc_) {
    if (iostat_ == 0 && ref_.ch == nullptr) iostat_ = set_error(ERR_OPEN_REQUIRED, "No channel for input");
  }

  void get(const Item& it) override {
    if (iostat_ != 0) return;
    std::string msg;
    for (std::size_t k = 0; k < it.count; ++k) {
      ++seq_.item;
      if ((it.kind == Kind::Real || it.kind == Kind::Double) && seq_.next_plain_real(it.kind)) {
        store_value(seq_.value(), it, k);
        continue;
      }
      ValueSequence::Got got{};
      const int ios = seq_.next(it.kind, got, msg);
      if (ios != 0) {
        fail(ios, msg);
        return;
      }
      if (got == ValueSequence::Got::End) return;  // "/": this and the remaining items keep their values
      if (got == ValueSequence::Got::Value) store_value(seq_.value(), it, k);
    }
  }

  int finish() override {
    if (done_) return iostat_;
    done_ = true;
    // A statement without items still takes one record. The rest of the last record is
    // dropped: the next statement starts with a new one.
    if (iostat_ == 0 && !sc_.loaded()) {
      const int ios = sc_.next_record();
      if (ios != 0) fail(ios, "");
    }
    return iostat_;
  }

 private:
  void fail(int ios, const std::string& msg) {
    if (ios == IOSTAT_END) {
      iostat_ = set_error(IOSTAT_END, "End of file" + ref_.ch->where());
    } else if (msg.empty()) {
      iostat_ = ios;  // the channel's error, its message already set
    } else {
      iostat_ = set_error(ios, msg + ref_.ch->where());
    }
  }

  ChannelRef ref_;
  int iostat_ = 0;
  ListScanner sc_;
  ValueSequence seq_;
  bool done_ = false;
};

}  // namespace

std::unique_ptr<OutEngine> make_list_output(ChannelRef ch) { return std::make_unique<ListOut>(std::move(ch)); }
std::unique_ptr<InEngine> make_list_input(ChannelRef ch) { return std::make_unique<ListIn>(std::move(ch)); }

}  // namespace kelvo::fio::detail
