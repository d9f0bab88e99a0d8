// Format texts: parsing (once per distinct text, kept in a cache) and the formatted transfer
// engines that walk a parsed format item by item.
//
// A parsed format is a flat list of tokens. Groups are an Open token with its repeat count
// and a Close token linked to it; the End token is the format's own closing parenthesis.
// The engines run the format lazily: control descriptors before a data descriptor are only
// carried out once the next item has arrived (or at the end of the statement), so that the
// colon and the end of the format see whether items remain.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/fio_detail.hpp"

namespace kelvo::fio::detail {
namespace {

enum class Op : unsigned char {
  Data, Lit, Skip, Tab, TabLeft, TabRight, Slash, Colon, Scale, Sign, Blank, Dollar, Open, Close, End
};

struct Tok {
  Op op = Op::End;
  char code = 0;      // Data: I F E D G A L S(ES) N(EN) B O Z
  int w = -1, d = -1, e = -1;
  int n = 1;          // repeat count (Data, Open, Slash), column or count (Skip, Tab*), k (Scale)
  int link = -1;      // Open: its Close; Close: its Open
  int lit = 0, lit_len = 0;  // Lit: text in Format::lits
  int pos = 0;        // position in the format text (1-based), for messages
};

struct Format {
  std::string text;
  std::vector<Tok> toks;
  std::string lits;
  int reversion = 0;       // token where reversion resumes
  bool has_data = false;
  bool reversion_has_data = false;  // the part run again on reversion has a data descriptor
  std::string error;       // non-empty: the format is malformed
};

// ---------------------------------------------------------------------------------------------
// Parser.

// Widths, positions and skips beyond this are refused rather than filling memory with blanks.
constexpr int kMaxWidth = 1000000;
// Steps of a format walk between two data items beyond which the statement is stopped.
constexpr long kMaxSteps = 1L << 25;
class Parser {
 public:
  explicit Parser(Format& f) : f_(f), s_(f.text) {}

  void run() {
    skip_blanks();
    if (i_ >= s_.size() || s_[i_] != '(') return fail("Missing initial left parenthesis in format");
    ++i_;
    int depth = 0;
    std::vector<int> opens;
    int last_top_open = -1;
    bool need_sep = false;  // a comma may follow (not right after '(' or another comma)
    for (;;) {
      skip_blanks();
      if (i_ >= s_.size()) return fail("Unexpected end of format string");
      const std::size_t start = i_;
      char c = up(s_[i_]);
      if (c == ',') {
        if (!need_sep) return fail("Unexpected element ',' in format");
        ++i_;
        need_sep = false;
        continue;
      }
      if (c == ')') {
        ++i_;
        Tok t;
        t.pos = static_cast<int>(start) + 1;
        if (depth == 0) {
          t.op = Op::End;
          f_.toks.push_back(t);
          skip_blanks();
          break;
        }
        t.op = Op::Close;
        t.link = opens.back();
        f_.toks[static_cast<std::size_t>(opens.back())].link = static_cast<int>(f_.toks.size());
        if (depth == 1) last_top_open = opens.back();
        opens.pop_back();
        --depth;
        f_.toks.push_back(t);
        need_sep = true;
        continue;
      }
      // Optional repeat count or scale factor.
      bool has_num = false;
      bool neg = false;
      int num = 0;
      if (c == '+' || c == '-') {
        neg = c == '-';
        ++i_;
        skip_blanks();
        if (i_ >= s_.size() || !digit(s_[i_])) return fail("Expected P edit descriptor in format", start);
      }
      if (i_ < s_.size() && digit(s_[i_])) {
        has_num = true;
        num = number();
        if (num < 0) return fail("Repeat count overflow in format", start);
        skip_blanks();
        if (i_ >= s_.size()) return fail("Unexpected end of format string");
        c = up(s_[i_]);
      }
      if (neg && c != 'P') return fail("Expected P edit descriptor in format", start);
      Tok t;
      t.pos = static_cast<int>(start) + 1;
      if (c == 'P') {
        if (!has_num) return fail("Expected P edit descriptor in format", start);
        ++i_;
        if (num > 300) return fail("Scale factor out of range in format", start);
        t.op = Op::Scale;
        t.n = neg ? -num : num;
        f_.toks.push_back(t);
        need_sep = true;  // "1PE14.6" and "1P,E14.6" are both fine
        continue;
      }
      if (has_num && num == 0 && c != 'X' && c != 'H')
        return fail("Zero repeat count in format", start);
      if (c == '(') {
        ++i_;
        t.op = Op::Open;
        t.n = has_num ? num : 1;
        opens.push_back(static_cast<int>(f_.toks.size()));
        f_.toks.push_back(t);
        ++depth;
        need_sep = false;
        continue;
      }
      if (c == '\'' || c == '"') {
        if (has_num) return fail("Unexpected element in format", start);
        if (!literal(c, t)) return fail("Unterminated character constant in format", start);
        f_.toks.push_back(t);
        need_sep = true;
        continue;
      }
      if (c == 'H') {
        if (!has_num || num == 0) return fail("Unexpected element 'H' in format", start);
        ++i_;
        if (i_ + static_cast<std::size_t>(num) > s_.size()) return fail("Unexpected end of format string", s_.size());
        t.op = Op::Lit;
        t.lit = static_cast<int>(f_.lits.size());
        t.lit_len = num;
        f_.lits.append(s_.substr(i_, static_cast<std::size_t>(num)));
        i_ += static_cast<std::size_t>(num);
        f_.toks.push_back(t);
        need_sep = true;
        continue;
      }
      if (c == '/') {
        ++i_;
        t.op = Op::Slash;
        t.n = has_num ? num : 1;
        f_.toks.push_back(t);
        need_sep = true;
        continue;
      }
      if (c == ':' || c == '$' || c == '\\') {
        if (has_num) return fail("Unexpected element in format", start);
        ++i_;
        t.op = c == ':' ? Op::Colon : Op::Dollar;
        f_.toks.push_back(t);
        need_sep = true;
        continue;
      }
      if (!descriptor(c, has_num, num, t, start)) return;
      f_.toks.push_back(t);
      need_sep = true;
    }
    // Text after the closing parenthesis is ignored, as the runtime ignores it.
    f_.reversion = last_top_open >= 0 ? last_top_open : 0;
    for (std::size_t k = 0; k < f_.toks.size(); ++k)
      if (f_.toks[k].op == Op::Data) {
        f_.has_data = true;
        if (static_cast<int>(k) >= f_.reversion) f_.reversion_has_data = true;
      }
  }

 private:
  static char up(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
  static bool digit(char c) { return c >= '0' && c <= '9'; }
  void skip_blanks() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
  }
  // Digits (blanks inside are ignored, as everywhere in a format); -1 on overflow.
  int number() {
    long long v = 0;
    while (i_ < s_.size() && (digit(s_[i_]) || s_[i_] == ' ')) {
      if (s_[i_] != ' ') {
        v = v * 10 + (s_[i_] - '0');
        if (v > 1000000000) return -1;
      }
      ++i_;
    }
    return static_cast<int>(v);
  }
  bool next_is_digit() {
    skip_blanks();
    return i_ < s_.size() && digit(s_[i_]);
  }
  bool next_is(char c) {
    skip_blanks();
    if (i_ < s_.size() && up(s_[i_]) == c) {
      ++i_;
      return true;
    }
    return false;
  }

  bool literal(char q, Tok& t) {
    ++i_;
    t.op = Op::Lit;
    t.lit = static_cast<int>(f_.lits.size());
    for (;;) {
      if (i_ >= s_.size()) return false;
      if (s_[i_] == q) {
        if (i_ + 1 < s_.size() && s_[i_ + 1] == q) {
          f_.lits += q;
          i_ += 2;
          continue;
        }
        ++i_;
        break;
      }
      f_.lits += s_[i_++];
    }
    t.lit_len = static_cast<int>(f_.lits.size()) - t.lit;
    return true;
  }

  bool descriptor(char c, bool has_num, int num, Tok& t, std::size_t start) {
    const std::size_t at = i_;
    ++i_;
    const char c2 = i_ < s_.size() ? up(s_[i_]) : '\0';
    t.n = has_num ? num : 1;
    switch (c) {
      case 'X':
        t.op = Op::Skip;
        if (t.n > kMaxWidth) return fail("Position too large in format", start), false;
        return true;
      case 'T':
        if (c2 == 'L' || c2 == 'R') {
          ++i_;
          t.op = c2 == 'L' ? Op::TabLeft : Op::TabRight;
        } else {
          t.op = Op::Tab;
        }
        if (has_num) return fail("Unexpected element in format", start), false;
        if (!next_is_digit()) return fail("Positive width required with T descriptor in format", i_), false;
        t.n = number();
        if (t.n > kMaxWidth) return fail("Position too large in format", i_), false;
        if (t.n <= 0 && t.op == Op::Tab) return fail("Positive width required with T descriptor in format", i_), false;
        return true;
      case 'S':
        if (has_num) return fail("Unexpected element in format", start), false;
        if (c2 == 'P' || c2 == 'S') ++i_;
        t.op = Op::Sign;
        t.code = c2 == 'P' ? 'P' : (c2 == 'S' ? 'S' : '0');  // SP, SS, S
        return true;
      case 'B':
        if (c2 == 'N' || c2 == 'Z') {
          if (has_num) return fail("Unexpected element in format", start), false;
          ++i_;
          t.op = Op::Blank;
          t.code = c2;
          return true;
        }
        break;
      case 'E':
        if (c2 == 'N' || c2 == 'S') {
          ++i_;
          c = c2;
        }
        break;
      default:
        break;
    }
    if (std::strchr("IFEDGALNSBOZ", c) == nullptr) {
      return fail(std::string("Unexpected element '") + s_[at] + "' in format", at), false;
    }
    t.op = Op::Data;
    t.code = c;
    if (c == 'A' || c == 'L') {
      if (next_is_digit()) t.w = number();
      else if (c == 'L') return fail("Positive width required in format", i_), false;
      if (t.w > kMaxWidth) return fail("Field width too large in format", i_), false;
      if (c == 'L' && t.w <= 0) return fail("Positive width required in format", i_), false;
      return true;
    }
    if (!next_is_digit()) {
      return fail(c == 'G' || c == 'I' || c == 'B' || c == 'O' || c == 'Z' ? "Nonnegative width required in format"
                                                                           : "Positive width required in format",
                  i_),
             false;
    }
    t.w = number();
    if (t.w > kMaxWidth) return fail("Field width too large in format", i_), false;
    if (c == 'I' || c == 'B' || c == 'O' || c == 'Z') {
      if (next_is('.')) {
        if (!next_is_digit()) return fail("Positive width required in format", i_), false;
        t.d = number();
      }
      return true;
    }
    if (c == 'G' && t.w == 0) {  // G0, G0.d or G0.dEe
      if (next_is('.')) {
        if (!next_is_digit()) return fail("Positive width required in format", i_), false;
        t.d = number();
        if (t.d > 700) return fail("Too many digits after the decimal point in format", i_), false;
        return exponent_width(t);
      }
      return true;
    }
    if (t.w == 0 && c != 'F' && c != 'E' && c != 'D' && c != 'S' && c != 'N')
      return fail("Positive width required in format", i_), false;
    if (!next_is('.')) return fail("Period required in format", i_), false;
    if (!next_is_digit()) return fail("Nonnegative width required in format", i_), false;
    t.d = number();
    if (t.d > 700) return fail("Too many digits after the decimal point in format", i_), false;
    if (c != 'F' && c != 'D') return exponent_width(t);
    return true;
  }

  // Ew.dEe: an E followed by digits is the exponent width; an E starting EN or ES is the
  // next descriptor.
  bool exponent_width(Tok& t) {
    skip_blanks();
    if (i_ < s_.size() && up(s_[i_]) == 'E') {
      const std::size_t save = i_;
      ++i_;
      if (next_is_digit()) {
        t.e = number();
        if (t.e <= 0) return fail("Positive exponent width required in format string", i_), false;
      } else {
        const char n2 = i_ < s_.size() ? up(s_[i_]) : '\0';
        if (n2 != 'N' && n2 != 'S') return fail("Positive exponent width required in format string", i_), false;
        i_ = save;
      }
    }
    return true;
  }

  void fail(const std::string& what, std::size_t at = std::string::npos) {
    if (at == std::string::npos) at = i_;
    if (f_.error.empty())
      f_.error = what + " '" + std::string(s_) + "' at position " + std::to_string(at + 1);
  }

  Format& f_;
  std::string_view s_;
  std::size_t i_ = 0;
};

// Parsed formats by text. Entries are never removed, so the pointers stay valid.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
struct FormatCache {
  std::mutex lock;
  std::unordered_map<std::string, std::unique_ptr<Format>, TextHash, std::equal_to<>> map;
};
FormatCache format_cache;

const Format& parsed_format(std::string_view text) {
  std::lock_guard<std::mutex> g(format_cache.lock);
  auto it = format_cache.map.find(text);
  if (it != format_cache.map.end()) return *it->second;
  auto f = std::make_unique<Format>();
  f->text = std::string(text);
  Parser(*f).run();
  const Format& ref = *f;
  format_cache.map.emplace(std::string(text), std::move(f));
  return ref;
}

const char* kind_name(Kind k) {
  switch (k) {
    case Kind::Integer:
    case Kind::Integer8:
      return "INTEGER";
    case Kind::Real:
    case Kind::Double:
      return "REAL";
    case Kind::Complex:
      return "COMPLEX";
    case Kind::Logical:
      return "LOGICAL";
    case Kind::Character:
      return "CHARACTER";
  }
  return "?";
}

// Kind of one scalar handed to a data descriptor (a complex element is two reals).
enum class Scalar : unsigned char { Int, Int8, Real, Double, Logical, Char };

// ---------------------------------------------------------------------------------------------
// The walk through a format shared by output and input.
class Walker {
 public:
  explicit Walker(const Format& f) : f_(f) {}
  int scale = 0;
  SignMode sign = SignMode::Processor;
  bool blank_zero = false;
  bool dollar = false;

  // The engine (Sink) carries out what the walk asks: literal(text, pos), skip(n) for nX and
  // TRn, tab(col) for Tn, tab_left(n), next_record() for '/' and reversion, failed().
  // The next data descriptor, running the control descriptors before it. have_item: an item
  // waits for it. Returns nullptr when the format stops there (no item) or on an error.
  // Repeats of the last data descriptor not yet used; next takes one of them first, with no
  // other effect, and so does take_repeat.
  [[nodiscard]] int repeats_left() const { return rep_left_; }
  void take_repeat() { --rep_left_; }

  template <class Sink>
  const Tok* next(bool have_item, Sink& sink, int& err) {
    if (rep_left_ > 0) {
      if (!have_item) return nullptr;
      --rep_left_;
      return &f_.toks[static_cast<std::size_t>(cur_)];
    }
    return walk(have_item, sink, err);
  }

 private:
  // The walk to the next data descriptor when no repeat of the last one is left.
  template <class Sink>
  const Tok* walk(bool have_item, Sink& sink, int& err) {
    // Control descriptors between two items are few; a walk this long between items comes
    // from repeat counts no listing needs, and is stopped rather than left to run for hours.
    long steps = 0;
    for (;;) {
      if (sink.failed()) return nullptr;
      if (++steps > kMaxSteps) {
        err = set_error(ERR_FORMAT_LOOP, "Format runs too long without a data item '" + f_.text + "'");
        return nullptr;
      }
      const Tok& t = f_.toks[static_cast<std::size_t>(pc_)];
      switch (t.op) {
        case Op::Data:
          if (!have_item) return nullptr;
          cur_ = pc_++;
          rep_left_ = t.n - 1;
          return &t;
        case Op::Lit:
          sink.literal(std::string_view(f_.lits).substr(static_cast<std::size_t>(t.lit),
                                                        static_cast<std::size_t>(t.lit_len)),
                       t.pos);
          break;
        case Op::Skip:
        case Op::TabRight:
          sink.skip(t.n);
          break;
        case Op::Tab:
          sink.tab(t.n);
          break;
        case Op::TabLeft:
          sink.tab_left(t.n);
          break;
        case Op::Slash:
          for (int r = 0; r < t.n; ++r) sink.next_record();
          break;
        case Op::Colon:
          if (!have_item) return nullptr;
          break;
        case Op::Scale:
          scale = t.n;
          break;
        case Op::Sign:
          sign = t.code == 'P' ? SignMode::Plus : (t.code == 'S' ? SignMode::Suppress : SignMode::Processor);
          break;
        case Op::Blank:
          blank_zero = t.code == 'Z';
          break;
        case Op::Dollar:
          dollar = true;
          break;
        case Op::Open:
          stack_.push_back({pc_, t.n});
          break;
        case Op::Close: {
          auto& top = stack_.back();
          if (--top.left > 0) {
            pc_ = top.open;
          } else {
            stack_.pop_back();
          }
          break;
        }
        case Op::End:
          if (!have_item) return nullptr;
          if (!f_.has_data) {
            err = set_error(ERR_FORMAT_LOOP, "Insufficient data descriptors in format '" + f_.text + "'");
            return nullptr;
          }
          if (!f_.reversion_has_data) {
            err = set_error(ERR_FORMAT_LOOP,
                            "Insufficient data descriptors in format after reversion '" + f_.text + "'");
            return nullptr;
          }
          sink.next_record();
          stack_.clear();
          pc_ = f_.reversion;
          dollar = false;
          continue;  // the reversion token (an Open) is run next
      }
      ++pc_;
    }
  }

  struct Level {
    int open;
    int left;
  };
  const Format& f_;
  int pc_ = 0;
  int cur_ = -1;
  int rep_left_ = 0;
  std::vector<Level> stack_;
};

Edit edit_of(const Tok& t, const Walker& w) {
  Edit e;
  e.code = t.code;
  e.w = t.w;
  e.d = t.d;
  e.e = t.e;
  e.scale = w.scale;
  e.sign = w.sign;
  e.blank_zero = w.blank_zero;
  return e;
}

bool scalar_is_int(Scalar s) { return s == Scalar::Int || s == Scalar::Int8; }
bool scalar_is_real(Scalar s) { return s == Scalar::Real || s == Scalar::Double; }

// Type check of a data descriptor against its item; empty when they go together.
bool type_fits(char code, Scalar s) {
  switch (code) {
    case 'I':
    case 'B':
    case 'O':
    case 'Z':
      return scalar_is_int(s);
    case 'F':
    case 'E':
    case 'D':
    case 'S':
    case 'N':
      return scalar_is_real(s);
    case 'L':
      return s == Scalar::Logical;
    case 'A':
      return s == Scalar::Char;
    default:
      return true;  // G
  }
}

const char* expected_name(char code) {
  switch (code) {
    case 'I':
    case 'B':
    case 'O':
    case 'Z':
      return "INTEGER";
    case 'L':
      return "LOGICAL";
    case 'A':
      return "CHARACTER";
    default:
      return "REAL";
  }
}

int type_error(const Tok& t, long item_no, Kind k, const TextChannel* ch) {
  return set_error(ERR_FORMAT_TYPE, std::string("Expected ") + expected_name(t.code) + " for item " +
                                        std::to_string(item_no) + " in formatted transfer, got " + kind_name(k) +
                                        (ch ? ch->where() : std::string()));
}

// ---------------------------------------------------------------------------------------------
// Output.
class FormatOut final : public OutEngine {
 public:
  FormatOut(ChannelRef ch, const Format& f, bool advance)
      : ref_(std::move(ch)), f_(f), walk_(f), advance_(advance) {
    if (ref_.iostat != 0) {
      err_ = ref_.iostat;
    } else if (ref_.ch == nullptr) {
      err_ = set_error(ERR_OPEN_REQUIRED, "No channel for the formatted transfer");
    } else if (!f.error.empty()) {
      err_ = set_error(ERR_FORMAT_SYNTAX, f.error + ref_.ch->where());
    } else {
      max_ = ref_.ch->max_record();
    }
    rec_.reserve(256);
  }

  void put(const Item& it) override {
    if (err_ != 0) return;
    switch (it.kind) {
      case Kind::Integer: {
        const int* p = static_cast<const int*>(it.p);
        for (std::size_t i = 0; i < it.count && err_ == 0; ++i) put_int(p[i], it.kind);
        break;
      }
      case Kind::Integer8: {
        const long long* p = static_cast<const long long*>(it.p);
        for (std::size_t i = 0; i < it.count && err_ == 0; ++i) put_int(p[i], it.kind);
        break;
      }
      case Kind::Real: {
        const float* p = static_cast<const float*>(it.p);
        for (std::size_t i = 0; i < it.count && err_ == 0;) {
          put_real(p[i++], Kind::Real, it.kind);
          i += put_repeats(p + i, it.count - i, Kind::Real);
        }
        break;
      }
      case Kind::Double: {
        const double* p = static_cast<const double*>(it.p);
        for (std::size_t i = 0; i < it.count && err_ == 0;) {
          put_real(p[i++], Kind::Double, it.kind);
          i += put_repeats(p + i, it.count - i, Kind::Double);
        }
        break;
      }
      case Kind::Complex: {
        const float* p = static_cast<const float*>(it.p);
        for (std::size_t i = 0; i < 2 * it.count && err_ == 0; ++i) put_real(p[i], Kind::Real, it.kind);
        break;
      }
      case Kind::Logical: {
        const bool* p = static_cast<const bool*>(it.p);
        for (std::size_t i = 0; i < it.count && err_ == 0; ++i) put_logical(p[i], it.kind);
        break;
      }
      case Kind::Character: {
        const std::string* p = static_cast<const std::string*>(it.p);
        for (std::size_t i = 0; i < it.count && err_ == 0; ++i) put_chars(p[i], it.len, it.kind);
        break;
      }
    }
  }

  int finish() override {
    if (finished_) return err_;
    finished_ = true;
    if (err_ != 0) return err_;
    int e = 0;
    walk_.next(false, *this, e);
    if (e != 0) return err_ = e;
    if (err_ != 0) return err_;
    emit_record(advance_ && !walk_.dollar);
    return err_;
  }

 private:
  // Where edited text goes: appended straight to the record when the position is its end.
  std::string& target() {
    if (pos_ == rec_.size()) return rec_;
    tmp_.clear();
    return tmp_;
  }
  void commit(std::string& t) {
    if (&t == &rec_) {
      pos_ = rec_.size();
    } else {
      if (pos_ > rec_.size()) rec_.append(pos_ - rec_.size(), ' ');
      rec_.replace(pos_, std::min(tmp_.size(), rec_.size() - pos_), tmp_);
      pos_ += tmp_.size();
    }
    if (rec_.size() > max_) overflow();
  }
  void overflow() {
    if (err_ == 0)
      err_ = set_error(ERR_RECORD_OVERFLOW, "End of record: output longer than the record" + ref_.ch->where());
  }

  // The data descriptor for the next item (element), after the controls before it.
  const Tok* data() {
    ++item_no_;
    int e = 0;
    const Tok* t = walk_.next(true, *this, e);
    if (e != 0 && err_ == 0) err_ = e;
    if (t == nullptr || err_ != 0) return nullptr;
    return t;
  }

  void put_int(long long v, Kind k) {
    const Tok* t = data();
    if (t == nullptr) return;
    if (!type_fits(t->code, Scalar::Int)) {
      err_ = type_error(*t, item_no_, k, ref_.ch);
      return;
    }
    Edit e = edit_of(*t, walk_);
    if (e.code == 'G') {
      e.code = 'I';
      e.d = -1;
    }
    std::string& s = target();
    if (e.code == 'I') edit_integer(s, v, e);
    else edit_based(s, k == Kind::Integer ? static_cast<long long>(static_cast<unsigned>(v)) : v, e);
    commit(s);
  }

  // B, O and Z editing of an integer's bits.
  static void edit_based(std::string& out, long long v, const Edit& e) {
    const unsigned long long u = static_cast<unsigned long long>(v);
    const int shift = e.code == 'B' ? 1 : (e.code == 'O' ? 3 : 4);
    char dig[70];
    int nd = 0;
    unsigned long long x = u;
    while (x != 0) {
      dig[nd++] = "0123456789ABCDEF"[x & ((1ULL << shift) - 1)];
      x >>= shift;
    }
    const int m = e.d < 0 ? 1 : e.d;
    std::string body;
    for (int i = nd; i < m; ++i) body += '0';
    while (nd > 0) body += dig[--nd];
    const int w = e.w;
    if (body.empty()) {
      // Zero with no minimum digits: a blank field, one blank for a zero width.
      out.append(static_cast<std::size_t>(w > 0 ? w : 1), ' ');
    } else if (w == 0) {
      out += body;
    } else if (static_cast<int>(body.size()) > w) {
      out.append(static_cast<std::size_t>(w), '*');
    } else {
      out.append(static_cast<std::size_t>(w) - body.size(), ' ');
      out += body;
    }
  }

  // E and D editing of a finite value needs a scale factor that leaves a digit to show.
  static bool scale_fits(const Edit& e) {
    if (e.code != 'E' && e.code != 'D') return true;
    const int d = e.d < 0 ? 0 : e.d;
    return e.scale > -d && e.scale < d + 2;
  }

  void put_real(double v, Kind prec, Kind k) {
    repeat_ok_ = false;
    const Tok* t = data();
    if (t == nullptr) return;
    if (!type_fits(t->code, Scalar::Real)) {
      err_ = type_error(*t, item_no_, k, ref_.ch);
      return;
    }
    const Edit e = edit_of(*t, walk_);
    const bool fits = scale_fits(e);
    if (!fits && std::isfinite(v)) {
      err_ = set_error(ERR_FORMAT_SYNTAX, "Scale factor out of range in format specifier 'E' or 'D' '" + f_.text +
                                              "'" + ref_.ch->where());
      return;
    }
    std::string& s = target();
    edit_real(s, v, prec, e);
    commit(s);
    if (err_ == 0 && fits) {
      repeat_ok_ = true;
      repeat_edit_ = e;
    }
  }

  // The next elements of a real array edited by the repeats left of the descriptor that
  // edited the element before them, while the position is the record's end: what put_real
  // does for each of them, without walking the format. Returns the number of elements taken.
  template <class T>
  std::size_t put_repeats(const T* p, std::size_t n, Kind prec) {
    if (!repeat_ok_) return 0;
    std::size_t done = 0;
    while (done < n && walk_.repeats_left() > 0 && pos_ == rec_.size()) {
      walk_.take_repeat();
      ++item_no_;
      edit_real(rec_, p[done++], prec, repeat_edit_);
      pos_ = rec_.size();
      if (pos_ > max_) {
        overflow();
        break;
      }
    }
    return done;
  }

  void put_logical(bool v, Kind k) {
    const Tok* t = data();
    if (t == nullptr) return;
    if (!type_fits(t->code, Scalar::Logical)) {
      err_ = type_error(*t, item_no_, k, ref_.ch);
      return;
    }
    Edit e = edit_of(*t, walk_);
    if (e.w == 0) e.w = 1;
    std::string& s = target();
    edit_logical(s, v, e);
    commit(s);
  }

  void put_chars(const std::string& str, std::size_t len, Kind k) {
    const Tok* t = data();
    if (t == nullptr) return;
    if (!type_fits(t->code, Scalar::Char)) {
      err_ = type_error(*t, item_no_, k, ref_.ch);
      return;
    }
    // The character value: the string cut or blank-padded to its fixed length.
    std::string_view v(str);
    std::size_t n = len == 0 ? str.size() : len;
    std::string& s = target();
    const std::size_t w = (t->w < 0 || (t->code == 'G' && t->w == 0)) ? n : static_cast<std::size_t>(t->w);
    if (w > n) s.append(w - n, ' ');
    const std::size_t take = std::min(w, n);
    const std::size_t from_str = std::min(take, v.size());
    s.append(v.substr(0, from_str));
    s.append(take - from_str, ' ');
    commit(s);
  }

  // What the walk asks of the engine.
 public:
  void literal(std::string_view lit, int) {
    std::string& s = target();
    s.append(lit);
    commit(s);
  }
  void skip(int n) { pos_ += static_cast<std::size_t>(n); }
  void tab(int col) { pos_ = static_cast<std::size_t>(col - 1); }
  void tab_left(int n) {
    pos_ = static_cast<std::size_t>(n) >= pos_ ? 0 : pos_ - static_cast<std::size_t>(n);
  }
  void next_record() { emit_record(true); }
  bool failed() const { return err_ != 0; }

 private:
  void emit_record(bool advance) {
    if (err_ != 0) return;
    if (rec_.size() > max_) return overflow();
    const int e = ref_.ch->write_record(rec_, advance);
    if (e != 0) err_ = e;
    rec_.clear();
    pos_ = 0;
  }

  ChannelRef ref_;
  const Format& f_;
  Walker walk_;
  bool advance_;
  std::string rec_;
  std::string tmp_;
  std::size_t pos_ = 0;
  std::size_t max_ = std::string::npos;
  long item_no_ = 0;
  int err_ = 0;
  bool finished_ = false;
  Edit repeat_edit_;        // the edit of the last real element, for put_repeats
  bool repeat_ok_ = false;  // it was edited without error
};

// ---------------------------------------------------------------------------------------------
// Input.

class FormatIn final : public InEngine {
 public:
  FormatIn(ChannelRef ch, const Format& f, bool advance) : ref_(std::move(ch)), f_(f), walk_(f), advance_(advance) {
    if (ref_.iostat != 0) {
      err_ = ref_.iostat;
    } else if (ref_.ch == nullptr) {
      err_ = set_error(ERR_OPEN_REQUIRED, "No channel for the formatted transfer");
    } else if (!f.error.empty()) {
      err_ = set_error(ERR_FORMAT_SYNTAX, f.error + ref_.ch->where());
    }
    if (ref_.ch != nullptr) take_pending();
  }

  void get(const Item& it) override {
    if (err_ != 0) return;
    switch (it.kind) {
      case Kind::Integer: {
        int* p = static_cast<int*>(it.p);
        for (std::size_t i = 0; i < it.count && err_ == 0; ++i) {
          long long v = 0;
          if (get_int(v, it.kind)) {
            if (v < -2147483648LL || v > 2147483647LL) {
              conversion_error("Value overflowed during integer read");
            } else {
              p[i] = static_cast<int>(v);
            }
          }
        }
        break;
      }
      case Kind::Integer8: {
        long long* p = static_cast<long long*>(it.p);
        for (std::size_t i = 0; i < it.count && err_ == 0; ++i) {
          long long v = 0;
          if (get_int(v, it.kind)) p[i] = v;
        }
        break;
      }
      case Kind::Real: {
        float* p = static_cast<float*>(it.p);
        for (std::size_t i = 0; i < it.count && err_ == 0;) {
          get_real(&p[i++], Kind::Real, it.kind);
          i += get_repeats(p + i, it.count - i, Kind::Real);
        }
        break;
      }
      case Kind::Double: {
        double* p = static_cast<double*>(it.p);
        for (std::size_t i = 0; i < it.count && err_ == 0;) {
          get_real(&p[i++], Kind::Double, it.kind);
          i += get_repeats(p + i, it.count - i, Kind::Double);
        }
        break;
      }
      case Kind::Complex: {
        float* p = static_cast<float*>(it.p);
        for (std::size_t i = 0; i < 2 * it.count && err_ == 0; ++i) get_real(&p[i], Kind::Real, it.kind);
        break;
      }
      case Kind::Logical: {
        bool* p = static_cast<bool*>(it.p);
        for (std::size_t i = 0; i < it.count && err_ == 0; ++i) get_logical(p[i], it.kind);
        break;
      }
      case Kind::Character: {
        std::string* p = static_cast<std::string*>(it.p);
        for (std::size_t i = 0; i < it.count && err_ == 0; ++i) get_chars(p[i], it.len, it.kind);
        break;
      }
    }
  }

  int finish() override {
    if (finished_) return err_;
    finished_ = true;
    if (err_ != 0) return err_;
    int e = 0;
    walk_.next(false, *this, e);
    if (e != 0 && err_ == 0) err_ = e;
    if (err_ == 0 && !have_rec_) load();  // a READ without items still passes a record
    if (err_ == 0 && !advance_ && have_rec_) ref_.ch->pending = TextChannel::PendingInput{true, ref_.ch->line(), std::move(rec_), pos_};
    return err_;
  }

 private:
  bool load() {
    const int e = ref_.ch->read_record(rec_);
    if (e != 0) {
      if (err_ == 0) err_ = e == IOSTAT_END ? set_error(IOSTAT_END, "End of file" + ref_.ch->where()) : e;
      return false;
    }
    have_rec_ = true;
    pos_ = 0;
    trim_end_ = rec_.size();
    while (trim_end_ > 0 && rec_[trim_end_ - 1] == ' ') --trim_end_;
    return true;
  }

  // The next w characters of the record (blanks beyond its end).
  void take_pending() {
    TextChannel::PendingInput& p = ref_.ch->pending;
    if (!p.held) return;
    if (p.line == ref_.ch->line()) {
      rec_ = std::move(p.rec);
      pos_ = p.pos;
      have_rec_ = true;
      trim_end_ = rec_.size();
      while (trim_end_ > 0 && rec_[trim_end_ - 1] == ' ') --trim_end_;
    }
    p = {};
  }

  // In a non-advancing read, a field that runs past the end of the record ends the record:
  // the item gets what there was (blank-padded) and the statement reports the end of record.
  void end_of_record_check(std::size_t end) {
    if (!advance_ && end > rec_.size() && err_ == 0)
      eor_pending_ = true;
  }
  void finish_item() {
    if (eor_pending_ && err_ == 0) err_ = set_error(IOSTAT_EOR, "End of record" + ref_.ch->where());
  }

  std::string_view field(int w) {
    if (!have_rec_ && !load()) return {};
    const std::size_t start = pos_;
    pos_ += static_cast<std::size_t>(w < 0 ? 0 : w);
    end_of_record_check(pos_);
    if (start >= rec_.size()) return {};
    return std::string_view(rec_).substr(start, std::min(pos_, rec_.size()) - start);
  }

  void conversion_error(const char* what) {
    if (err_ == 0)
      err_ = set_error(ERR_INPUT_CONVERSION, std::string(what) + " in item " + std::to_string(item_no_) +
                                                 ", field '" + std::string(last_field_) + "'" +
                                                 ref_.ch->where());
  }

  const Tok* data() {
    ++item_no_;
    if (!have_rec_ && !load()) return nullptr;
    int e = 0;
    const Tok* t = walk_.next(true, *this, e);
    if (e != 0 && err_ == 0) err_ = e;
    if (t == nullptr || err_ != 0) return nullptr;
    return t;
  }

  bool get_int(long long& v, Kind k) {
    const Tok* t = data();
    if (t == nullptr) return false;
    if (!type_fits(t->code, Scalar::Int)) {
      err_ = type_error(*t, item_no_, k, ref_.ch);
      return false;
    }
    const Edit e = edit_of(*t, walk_);
    last_field_ = field(t->w);
    if (err_ != 0) return false;
    if (t->code == 'B' || t->code == 'O' || t->code == 'Z') return read_based(last_field_, t->code, v);
    if (read_integer_field(last_field_, e, v) != 0) {
      conversion_error("Bad value during integer read");
      return false;
    }
    finish_item();
    return true;
  }

  bool read_based(std::string_view s, char code, long long& v) {
    const int base = code == 'B' ? 2 : (code == 'O' ? 8 : 16);
    unsigned long long u = 0;
    for (char c : s) {
      if (c == ' ') continue;
      int dgt = -1;
      if (c >= '0' && c <= '9') dgt = c - '0';
      else if (c >= 'A' && c <= 'F') dgt = c - 'A' + 10;
      else if (c >= 'a' && c <= 'f') dgt = c - 'a' + 10;
      if (dgt < 0 || dgt >= base) {
        conversion_error("Bad value during integer read");
        return false;
      }
      u = u * static_cast<unsigned>(base) + static_cast<unsigned>(dgt);
    }
    v = static_cast<long long>(u);
    return true;
  }

  void get_real(void* v, Kind prec, Kind k) {
    repeat_ok_ = false;
    const Tok* t = data();
    if (t == nullptr) return;
    if (!type_fits(t->code, Scalar::Real)) {
      err_ = type_error(*t, item_no_, k, ref_.ch);
      return;
    }
    Edit e = edit_of(*t, walk_);
    last_field_ = field(t->w);
    if (err_ != 0) return;
    if (read_real_field(last_field_, e, prec, v) != 0) conversion_error("Bad value during floating point read");
    finish_item();
    if (err_ == 0 && advance_ && t->w > 0) {
      repeat_ok_ = true;
      repeat_edit_ = e;
    }
  }

  // The next elements of a real array taken by the repeats left of the descriptor that took
  // the element before them, while the record holds their whole fields: what get_real does
  // for each of them, without walking the format. Returns the number of elements taken.
  template <class T>
  std::size_t get_repeats(T* p, std::size_t n, Kind prec) {
    if (!repeat_ok_) return 0;
    const auto w = static_cast<std::size_t>(repeat_edit_.w);
    std::size_t done = 0;
    while (done < n && walk_.repeats_left() > 0 && pos_ + w <= rec_.size()) {
      walk_.take_repeat();
      ++item_no_;
      last_field_ = std::string_view(rec_).substr(pos_, w);
      pos_ += w;
      if (read_real_field(last_field_, repeat_edit_, prec, &p[done]) != 0) {
        conversion_error("Bad value during floating point read");
        return done + 1;
      }
      ++done;
    }
    return done;
  }

  void get_logical(bool& v, Kind k) {
    const Tok* t = data();
    if (t == nullptr) return;
    if (!type_fits(t->code, Scalar::Logical)) {
      err_ = type_error(*t, item_no_, k, ref_.ch);
      return;
    }
    last_field_ = field(t->w);
    if (err_ != 0) return;
    if (read_logical_field(last_field_, v) != 0) conversion_error("Bad logical value");
    finish_item();
  }

  // Aw into a character variable of length len: w >= len keeps the rightmost len characters
  // of the field, w < len fills the variable from the left and pads with blanks. A without w
  // reads len characters; a string of no fixed length takes the whole field (A: the rest of
  // the record). A field is cut at the end of the record: in a file the record with its
  // trailing blanks ("ZZ   " read by A5 into three characters gives three blanks), in an
  // internal file the record up to its last non-blank character, as gfortran reads them.
  void get_chars(std::string& v, std::size_t len, Kind k) {
    const Tok* t = data();
    if (t == nullptr) return;
    if (!type_fits(t->code, Scalar::Char)) {
      err_ = type_error(*t, item_no_, k, ref_.ch);
      return;
    }
    std::size_t n = len == 0 ? v.size() : len;
    // A field reaching past the end is cut there (and the position moves only over what was
    // read).
    const std::size_t end = ref_.ch->internal() ? trim_end_ : rec_.size();
    const std::size_t avail = end > pos_ ? end - pos_ : 0;
    std::size_t w = t->w < 0 || (t->code == 'G' && t->w == 0) ? (n == 0 ? avail : n)
                                                               : static_cast<std::size_t>(t->w);
    end_of_record_check(pos_ + w);
    if (w > avail) w = avail;
    const std::string_view f = std::string_view(rec_).substr(std::min(pos_, rec_.size()), w);
    pos_ += w;
    if (n == 0) n = w;
    if (w >= n) {
      v.assign(f.substr(w - n));
    } else {
      v.assign(f);
      v.resize(n, ' ');
    }
    finish_item();
  }

  // What the walk asks of the engine.
 public:
  void literal(std::string_view, int pos) {
    if (err_ == 0)
      err_ = set_error(ERR_FORMAT_SYNTAX, "Constant string in input format '" + f_.text + "' at position " +
                                              std::to_string(pos) + ref_.ch->where());
  }
  void skip(int n) { pos_ += static_cast<std::size_t>(n); }
  void tab(int col) { pos_ = static_cast<std::size_t>(col - 1); }
  void tab_left(int n) {
    pos_ = static_cast<std::size_t>(n) >= pos_ ? 0 : pos_ - static_cast<std::size_t>(n);
  }
  void next_record() {
    if (err_ != 0) return;
    if (!have_rec_ && !load()) return;  // the record the statement started in
    load();
  }
  bool failed() const { return err_ != 0; }

 private:
  ChannelRef ref_;
  const Format& f_;
  Walker walk_;
  bool advance_;
  std::string rec_;
  std::string_view last_field_;
  Edit repeat_edit_;         // the edit of the last real element, for get_repeats
  bool repeat_ok_ = false;   // it was read without error from a whole field, advancing
  std::size_t pos_ = 0;
  std::size_t trim_end_ = 0;  // the record without its trailing blanks
  bool have_rec_ = false;
  bool eor_pending_ = false;
  long item_no_ = 0;
  int err_ = 0;
  bool finished_ = false;
};

}  // namespace

std::unique_ptr<OutEngine> make_format_output(ChannelRef ch, std::string_view format, bool advance) {
  return std::make_unique<FormatOut>(std::move(ch), parsed_format(format), advance);
}

std::unique_ptr<InEngine> make_format_input(ChannelRef ch, std::string_view format, bool advance) {
  return std::make_unique<FormatIn>(std::move(ch), parsed_format(format), advance);
}

}  // namespace kelvo::fio::detail
