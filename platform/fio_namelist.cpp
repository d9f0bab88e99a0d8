// Namelist input and output over a group description. Input follows the list-directed value
// rules (separators, nulls, repeat counts) with object names, subscripts and sections; output
// is the echo layout of gfortran's runtime, which reads back bit-identical.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fio_detail.hpp"
#include "platform/fio_list.hpp"

namespace kelvo::fio {
namespace {

using detail::ListScanner;
using detail::ValueSequence;

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
bool name_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

std::string upper_of(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = upper(c);
  return u;
}

std::size_t element_count(const NmlVar& v) {
  std::size_t n = 1;
  for (const Bounds& b : v.bounds) n *= static_cast<std::size_t>(b.extent());
  return n;
}

detail::Item item_of(const NmlVar& v) { return detail::Item{v.kind, v.data, element_count(v), v.char_len}; }

// "(i,j)" of element e (0-based, array element order); empty for a scalar.
std::string subscript_text(const NmlVar& v, std::size_t e) {
  if (v.bounds.empty()) return {};
  std::string t = "(";
  for (std::size_t d = 0; d < v.bounds.size(); ++d) {
    const auto extent = static_cast<std::size_t>(v.bounds[d].extent());
    if (d > 0) t += ',';
    t += std::to_string(v.bounds[d].lo + static_cast<long>(e % extent));
    e /= extent;
  }
  return t + ")";
}

// The elements an assignment reaches, in array element order (first index fastest): the whole
// object, a section, or an element and every element after it.
struct Walk {
  std::vector<long> lo, hi, step, at;
  std::vector<std::size_t> stride;  // element distance per dimension
  std::size_t offset = 0;           // element designator: the start
  std::size_t total = 0;            // elements of the object
  bool section = false;
  bool single = false;              // an element designator reaching only that element
  bool done = false;

  [[nodiscard]] bool next(std::size_t& off) {
    if (done) return false;
    if (!section) {
      if (offset >= total) return false;
      off = offset++;
      done = single;
      return true;
    }
    off = 0;
    for (std::size_t d = 0; d < at.size(); ++d) off += static_cast<std::size_t>(at[d] - lo0[d]) * stride[d];
    // Advance, first index fastest.
    std::size_t d = 0;
    for (; d < at.size(); ++d) {
      at[d] += step[d];
      if (step[d] > 0 ? at[d] <= hi[d] : at[d] >= hi[d]) break;
      at[d] = lo[d];
    }
    if (d == at.size()) done = true;
    return true;
  }
  std::vector<long> lo0;  // lower bounds of the object
};

// A substring of a character designator: the characters [first, first + len).
struct Substring {
  bool on = false;
  std::size_t first = 0, len = 0;
};

// What a designator reaches: elements of the object, in each a component or the whole record,
// in each character value a substring.
struct Designator {
  const NmlVar* var = nullptr;
  Walk walk;
  const NmlComponent* comp = nullptr;  // record objects: nullptr for whole records
  Substring sub;
  std::string text;                    // upper case, for messages
};

// Assigns a character value to a substring: cut or padded with blanks to the substring's
// length; the characters around it stay.
void store_substring(const detail::ListValue& v, const detail::Item& it, std::size_t idx, const Substring& sub) {
  std::string& s = static_cast<std::string*>(it.p)[idx];
  const std::size_t len = it.len != 0 ? it.len : s.size();
  s.resize(len, ' ');
  for (std::size_t i = 0; i < sub.len; ++i) s[sub.first + i] = i < v.s.size() ? v.s[i] : ' ';
}

class NamelistReader {
 public:
  NamelistReader(detail::TextChannel* ch, const NmlGroup& g, NmlError* err)
      : ch_(ch), group_(g), err_(err), sc_(ch, true), seq_(sc_) {}

  int run() {
    if (const int ios = find_group(); ios != 0) return ios;
    for (;;) {
      if (const int ios = sc_.skip_blanks(); ios != 0) return fail(ios, "End of file in namelist input");
      const char c = sc_.peek();
      if (c == ',' || c == ';') {
        sc_.advance();
        continue;
      }
      if (c == '/') return 0;
      if (c == '&' || c == '$') {
        sc_.advance();
        const std::string word = take_name();
        if (upper_of(word) == "END") return 0;
        return fail(ERR_LIST_SYNTAX, std::string("Unexpected '") + c + word + "' in namelist input");
      }
      if (const int ios = read_object(); ios != 0) return ios;
    }
  }

 private:
  std::string take_name() {
    const std::string& r = sc_.record();
    std::size_t e = sc_.pos();
    while (e < r.size() && name_char(r[e])) ++e;
    std::string n(r, sc_.pos(), e - sc_.pos());
    sc_.set_pos(e);
    return n;
  }

  int fail(int ios, const std::string& msg) {
    if (ios == IOSTAT_END) {
      if (err_) *err_ = NmlError{IOSTAT_END, 0, {}, "End of file"};
      return detail::set_error(IOSTAT_END, "End of file" + ch_->where());
    }
    if (err_) *err_ = NmlError{ios, ch_->line(), sc_.record(), msg};
    return detail::set_error(ios, msg + " in namelist group " + group_.name + ch_->where());
  }

  // Skips records up to the one that starts the group ("&NAME" or "$NAME", any case).
  int find_group() {
    for (;;) {
      if (const int ios = sc_.next_record(); ios != 0) return fail(ios, "");
      sc_.skip_blanks_in_record();
      const char c = sc_.peek();
      if (c != '&' && c != '$') continue;
      sc_.advance();
      const std::string name = take_name();
      if (!same_name(name, group_.name)) continue;
      const char after = sc_.peek();
      if (after == ' ' || after == '\t' || after == '\r' || after == '\n' || after == '/' || after == '!') return 0;
    }
  }

  // Reads an integer subscript at the position; false when there is none.
  bool take_int(long& v, int& ios, const std::string& name) {
    sc_.skip_blanks_in_record();
    const std::string& r = sc_.record();
    std::size_t e = sc_.pos();
    if (e < r.size() && (r[e] == '+' || r[e] == '-')) ++e;
    const std::size_t digits = e;
    while (e < r.size() && std::isdigit(static_cast<unsigned char>(r[e]))) ++e;
    if (e == digits) return false;
    long long x = 0;
    if (detail::read_integer_field(std::string_view(r).substr(sc_.pos(), e - sc_.pos()), detail::Edit{'I'}, x) != 0 ||
        x > 2147483647LL || x < -2147483648LL) {
      ios = fail(ERR_LIST_SYNTAX, "Bad subscript for namelist object " + name);
      return false;
    }
    sc_.set_pos(e);
    v = static_cast<long>(x);
    return true;
  }

  // "(i,j)", "(a:b)", "(a:b:s)", "(:)" and mixtures, one per dimension.
  int read_subscripts(const NmlVar& var, const std::string& name, Walk& w) {
    const std::size_t rank = var.bounds.size();
    if (rank == 0) return fail(ERR_LIST_SYNTAX, "Subscripts given for the scalar namelist object " + name);
    sc_.advance();  // '('
    bool section = false;
    for (std::size_t d = 0; d < rank; ++d) {
      const Bounds& b = var.bounds[d];
      long lo = b.lo, hi = b.hi, step = 1;
      int ios = 0;
      const bool has_lo = take_int(lo, ios, name);
      if (ios != 0) return ios;
      sc_.skip_blanks_in_record();
      if (sc_.peek() == ':') {
        section = true;
        sc_.advance();
        if (!take_int(hi, ios, name)) {
          if (ios != 0) return ios;
          hi = b.hi;
        }
        sc_.skip_blanks_in_record();
        if (sc_.peek() == ':') {
          sc_.advance();
          if (!take_int(step, ios, name)) {
            return ios != 0 ? ios : fail(ERR_LIST_SYNTAX, "Bad subscript for namelist object " + name);
          }
          if (step == 0) return fail(ERR_LIST_SYNTAX, "Zero stride for namelist object " + name);
          sc_.skip_blanks_in_record();
        }
      } else if (!has_lo) {
        return fail(ERR_LIST_SYNTAX, "Bad subscript for namelist object " + name);
      } else {
        hi = lo;
      }
      const bool empty = step > 0 ? lo > hi : lo < hi;
      if (!empty && (lo < b.lo || lo > b.hi || hi < b.lo || hi > b.hi)) {
        const long bad = (lo < b.lo || lo > b.hi) ? lo : hi;
        return fail(ERR_LIST_SYNTAX, "Subscript " + std::to_string(bad) + " of dimension " + std::to_string(d + 1) +
                                         " out of range (" + std::to_string(b.lo) + ":" + std::to_string(b.hi) +
                                         ") for namelist object " + name);
      }
      if (empty) w.done = true;
      // The last element a stride reaches.
      if (!empty && step != 1) hi = lo + (hi - lo) / step * step;
      w.lo.push_back(lo);
      w.hi.push_back(hi);
      w.step.push_back(step);
      const char sep = sc_.peek();
      if (d + 1 < rank) {
        if (sep != ',') return fail(ERR_LIST_SYNTAX, "Wrong number of subscripts for namelist object " + name);
      } else if (sep != ')') {
        return fail(ERR_LIST_SYNTAX, "Wrong number of subscripts for namelist object " + name);
      }
      sc_.advance();
    }
    w.section = section;
    if (!section) {
      // An element: the values go to it and the elements after it.
      w.offset = 0;
      for (std::size_t d = 0; d < rank; ++d) w.offset += static_cast<std::size_t>(w.lo[d] - w.lo0[d]) * w.stride[d];
    }
    w.at = w.lo;
    return 0;
  }

  // "(lo:hi)" after a character designator, either bound left out.
  int read_substring(std::size_t len, const std::string& name, Substring& sub) {
    sc_.advance();  // '('
    long lo = 1, hi = static_cast<long>(len);
    int ios = 0;
    (void)take_int(lo, ios, name);
    if (ios != 0) return ios;
    sc_.skip_blanks_in_record();
    if (sc_.peek() != ':') return fail(ERR_LIST_SYNTAX, "Bad substring for namelist object " + name);
    sc_.advance();
    if (!take_int(hi, ios, name) && ios != 0) return ios;
    sc_.skip_blanks_in_record();
    if (sc_.peek() != ')') return fail(ERR_LIST_SYNTAX, "Bad substring for namelist object " + name);
    sc_.advance();
    if (lo > hi) return fail(ERR_LIST_SYNTAX, "Empty substring for namelist object " + name);
    if (lo < 1 || hi > static_cast<long>(len))
      return fail(ERR_LIST_SYNTAX, "Substring (" + std::to_string(lo) + ":" + std::to_string(hi) +
                                       ") out of range (1:" + std::to_string(len) + ") for namelist object " + name);
    sub = Substring{true, static_cast<std::size_t>(lo - 1), static_cast<std::size_t>(hi - lo + 1)};
    return 0;
  }

  // The designator before '=': the object, its subscripts, a component and a substring.
  int read_designator(Designator& des) {
    const std::size_t name_pos = sc_.pos();
    if (!name_start(sc_.peek())) {
      const std::size_t e = sc_.token_end();
      return fail(ERR_LIST_SYNTAX, "Cannot match namelist object name " +
                                       std::string(sc_.record(), name_pos, std::max(e, name_pos + 1) - name_pos));
    }
    const std::string name = take_name();
    for (const NmlVar& v : group_.vars) {
      if (same_name(v.name, name)) {
        des.var = &v;
        break;
      }
    }
    if (des.var == nullptr) return fail(ERR_LIST_SYNTAX, "Cannot match namelist object name " + name);
    const NmlVar& var = *des.var;
    const bool record = !var.components.empty();
    des.text = upper_of(name);

    Walk& w = des.walk;
    w.total = element_count(var);
    std::size_t stride = 1;
    for (const Bounds& b : var.bounds) {
      w.lo0.push_back(b.lo);
      w.stride.push_back(stride);
      stride *= static_cast<std::size_t>(b.extent());
    }
    // Subscripts, a component and a substring follow the name directly, as gfortran's runtime
    // takes them.
    const std::size_t sub_start = sc_.pos();
    if (sc_.peek() == '(' && !var.bounds.empty()) {
      if (const int ios = read_subscripts(var, des.text, w); ios != 0) return ios;
      // An element of a record array is that record alone.
      w.single = record;
      des.text += std::string(sc_.record(), sub_start, sc_.pos() - sub_start);
    }
    if (record && sc_.peek() == '%') {
      sc_.advance();
      const std::string cname = take_name();
      for (const NmlComponent& c : var.components) {
        if (same_name(c.name, cname)) {
          des.comp = &c;
          break;
        }
      }
      des.text += '%';
      des.text += upper_of(cname);
      if (des.comp == nullptr) return fail(ERR_LIST_SYNTAX, "Cannot match namelist object name " + des.text);
    }
    if (sc_.peek() == '(') {
      const Kind k = record ? (des.comp != nullptr ? des.comp->kind : Kind::Real) : var.kind;
      if (k != Kind::Character || (record && des.comp == nullptr))
        return fail(ERR_LIST_SYNTAX, "Qualifier for a scalar or non-character namelist object " + des.text);
      std::size_t len = record ? des.comp->char_len : var.char_len;
      if (len == 0) len = static_cast<const std::string*>(var.data)->size();
      if (const int ios = read_substring(len, des.text, des.sub); ios != 0) return ios;
      if (sc_.peek() == '(')
        return fail(ERR_LIST_SYNTAX, "Qualifier for a scalar or non-character namelist object " + des.text);
    }
    return 0;
  }

  int read_object() {
    Designator des;
    if (const int ios = read_designator(des); ios != 0) return ios;
    if (const int ios = sc_.skip_blanks(); ios != 0) return fail(ios, "");
    if (sc_.peek() != '=') return fail(ERR_LIST_SYNTAX, "Missing '=' after namelist object name " + des.text);
    sc_.advance();

    const NmlVar& var = *des.var;
    seq_.restart();
    seq_.item = 0;
    // The values go to the targets in turn: each element reached, and in a record each
    // component named (or all of them).
    const std::size_t ncomp = var.components.empty() ? 1 : (des.comp != nullptr ? 1 : var.components.size());
    std::size_t off = 0;
    while (des.walk.next(off)) {
      for (std::size_t c = 0; c < ncomp; ++c) {
        detail::Item it{var.kind, var.data, 1, var.char_len};
        std::size_t idx = off;
        if (!var.components.empty()) {
          const NmlComponent& comp = des.comp != nullptr ? *des.comp : var.components[c];
          it = detail::Item{comp.kind, static_cast<char*>(var.data) + off * var.record_size + comp.offset, 1,
                            comp.char_len};
          idx = 0;
        }
        ++seq_.item;
        ValueSequence::Got got{};
        std::string msg;
        if (const int ios = seq_.next(it.kind, got, msg); ios != 0) {
          if (ios == IOSTAT_END) return fail(ios, "");
          return fail(ios, msg + " for namelist object " + des.text);
        }
        if (got == ValueSequence::Got::End) return 0;
        if (got != ValueSequence::Got::Value) continue;
        if (des.sub.on) store_substring(seq_.value(), it, idx, des.sub);
        else detail::store_value(seq_.value(), it, idx);
      }
    }
    if (seq_.repeat_left() > 0) return fail(ERR_LIST_SYNTAX, "Repeat count too large for namelist object " + des.text);
    if (const int ios = seq_.end_values(); ios != 0) return fail(ios, "");
    return 0;
  }

  detail::TextChannel* ch_;
  const NmlGroup& group_;
  NmlError* err_;
  ListScanner sc_;
  ValueSequence seq_;
};

// ---------------------------------------------------------------------------------------------
// Output.

// True when elements a and b of the object hold the same value (bit for bit for reals, so
// that -0.0 and 0.0 stay apart).
bool same(const detail::Item& v, std::size_t a, std::size_t b) {
  switch (v.kind) {
    case Kind::Integer: return static_cast<const int*>(v.p)[a] == static_cast<const int*>(v.p)[b];
    case Kind::Integer8:
      return static_cast<const long long*>(v.p)[a] == static_cast<const long long*>(v.p)[b];
    case Kind::Real: return std::memcmp(static_cast<const float*>(v.p) + a, static_cast<const float*>(v.p) + b, sizeof(float)) == 0;
    case Kind::Double:
      return std::memcmp(static_cast<const double*>(v.p) + a, static_cast<const double*>(v.p) + b, sizeof(double)) == 0;
    case Kind::Complex:
      return std::memcmp(static_cast<const std::complex<float>*>(v.p) + a,
                         static_cast<const std::complex<float>*>(v.p) + b, sizeof(std::complex<float>)) == 0;
    case Kind::Logical: return static_cast<const bool*>(v.p)[a] == static_cast<const bool*>(v.p)[b];
    case Kind::Character: {
      const std::string& x = static_cast<const std::string*>(v.p)[a];
      const std::string& y = static_cast<const std::string*>(v.p)[b];
      if (v.len == 0) return x == y;
      for (std::size_t i = 0; i < v.len; ++i)
        if ((i < x.size() ? x[i] : ' ') != (i < y.size() ? y[i] : ' ')) return false;
      return true;
    }
  }
  return false;
}

// Appends text left-justified in a field of width w.
void left_justified(std::string& out, std::size_t at, std::size_t w) {
  const std::size_t b = out.find_first_not_of(' ', at);
  if (b != std::string::npos && b > at) out.erase(at, b - at);
  if (out.size() - at < w) out.append(w - (out.size() - at), ' ');
}

// One value as the echo writes it; repeated: the value follows "r*" without leading blanks.
void edit_value(std::string& out, const detail::Item& v, std::size_t k, bool repeated) {
  const std::size_t at = out.size();
  switch (v.kind) {
    case Kind::Integer:
      detail::edit_integer(out, static_cast<const int*>(v.p)[k], detail::Edit{'I', 0});
      left_justified(out, at, 11);
      break;
    case Kind::Integer8:
      detail::edit_integer(out, static_cast<const long long*>(v.p)[k], detail::Edit{'I', 0});
      left_justified(out, at, 20);
      break;
    case Kind::Real:
      detail::edit_list_real(out, static_cast<const float*>(v.p)[k], Kind::Real);
      if (repeated) left_justified(out, at, 16);
      break;
    case Kind::Double:
      detail::edit_list_real(out, static_cast<const double*>(v.p)[k], Kind::Double);
      if (repeated) left_justified(out, at, 25);
      break;
    case Kind::Complex:
      detail::edit_list_complex(out, static_cast<const std::complex<float>*>(v.p)[k]);
      left_justified(out, at, 0);
      break;
    case Kind::Logical: out += static_cast<const bool*>(v.p)[k] ? 'T' : 'F'; break;
    case Kind::Character: {
      const std::string& s = static_cast<const std::string*>(v.p)[k];
      const std::size_t len = v.len != 0 ? v.len : s.size();
      out += '\'';
      for (std::size_t i = 0; i < len; ++i) {
        const char c = i < s.size() ? s[i] : ' ';
        out += c;
        if (c == '\'') out += '\'';  // the delimiter doubled
      }
      out += '\'';
      break;
    }
  }
}

}  // namespace

int read_namelist(int unit, const NmlGroup& group, NmlError* err) {
  const detail::QuietConversions quiet;
  if (err) *err = NmlError{};
  int ios = 0;
  detail::TextChannel* ch = detail::unit_text_channel(unit, true, {}, ios);
  if (ch == nullptr) {
    if (ios == 0) ios = detail::set_error(ERR_OPEN_REQUIRED, "Unit " + std::to_string(unit) + " cannot be read");
    if (err) *err = NmlError{ios, 0, {}, last_iomsg()};
    return ios;
  }
  NamelistReader r(ch, group, err);
  return r.run();
}

int write_namelist(int unit, const NmlGroup& group) {
  const detail::QuietConversions quiet;
  int ios = 0;
  detail::TextChannel* ch = detail::unit_text_channel(unit, false, {}, ios);
  if (ch == nullptr) {
    if (ios == 0) ios = detail::set_error(ERR_OPEN_REQUIRED, "Unit " + std::to_string(unit) + " cannot be written");
    return ios;
  }
  std::string head(1, '&');
  head += upper_of(group.name);
  if ((ios = ch->write_record(head, true)) != 0) return ios;
  std::string rec;
  for (const NmlVar& v : group.vars) {
    if (!rec.empty() && (ios = ch->write_record(rec, true)) != 0) return ios;
    rec.clear();
    if (!v.components.empty()) {
      // A record object: one line per component of every record, named in full.
      const std::size_t n = element_count(v);
      for (std::size_t e = 0; e < n; ++e) {
        const std::string element = upper_of(v.name) + subscript_text(v, e) + "%";
        for (const NmlComponent& c : v.components) {
          if (!rec.empty() && (ios = ch->write_record(rec, true)) != 0) return ios;
          rec = " " + element + upper_of(c.name) + "=";
          const detail::Item it{c.kind, static_cast<char*>(v.data) + e * v.record_size + c.offset, 1, c.char_len};
          edit_value(rec, it, 0, false);
          rec += ',';
        }
      }
      continue;
    }
    rec.assign(1, ' ');
    rec += upper_of(v.name);
    rec += '=';
    // Runs of equal values are written once with a repeat count; a record takes six values
    // (five on the object's first record) and the next begins with a blank.
    const detail::Item it = item_of(v);
    int num = 1;
    const std::size_t n = element_count(v);
    for (std::size_t i = 0; i < n;) {
      std::size_t r = 1;
      while (i + r < n && same(it, i, i + r)) ++r;
      if (r > 1) {
        rec += ' ';
        detail::edit_integer(rec, static_cast<long long>(r), detail::Edit{'I', 0});
        rec += '*';
      }
      edit_value(rec, it, i, r > 1);
      rec += ',';
      i += r;
      if (++num > 5) {
        if ((ios = ch->write_record(rec, true)) != 0) return ios;
        rec.assign(1, ' ');
        num = 0;
      }
    }
  }
  if (!rec.empty() && (ios = ch->write_record(rec, true)) != 0) return ios;
  return ch->write_record(" /", true);
}

}  // namespace kelvo::fio
