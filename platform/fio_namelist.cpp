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

// The elements an assignment reaches, in array element order (first index fastest): the whole
// object, a section, or an element and every element after it.
struct Walk {
  std::vector<long> lo, hi, step, at;
  std::vector<std::size_t> stride;  // element distance per dimension
  std::size_t offset = 0;           // element designator: the start
  std::size_t total = 0;            // elements of the object
  bool section = false;
  bool done = false;

  [[nodiscard]] bool next(std::size_t& off) {
    if (done) return false;
    if (!section) {
      if (offset >= total) return false;
      off = offset++;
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

  int read_object() {
    const std::size_t name_pos = sc_.pos();
    if (!name_start(sc_.peek())) {
      const std::size_t e = sc_.token_end();
      return fail(ERR_LIST_SYNTAX,
                  "Cannot match namelist object name " + std::string(sc_.record(), name_pos, std::max(e, name_pos + 1) - name_pos));
    }
    const std::string name = take_name();
    const std::string uname = upper_of(name);
    const NmlVar* var = nullptr;
    for (const NmlVar& v : group_.vars) {
      if (same_name(v.name, name)) {
        var = &v;
        break;
      }
    }
    if (var == nullptr) return fail(ERR_LIST_SYNTAX, "Cannot match namelist object name " + name);

    Walk w;
    w.total = element_count(*var);
    std::size_t stride = 1;
    for (const Bounds& b : var->bounds) {
      w.lo0.push_back(b.lo);
      w.stride.push_back(stride);
      stride *= static_cast<std::size_t>(b.extent());
    }
    // A subscript follows the name directly, as gfortran's runtime takes it.
    if (sc_.peek() == '(') {
      if (const int ios = read_subscripts(*var, uname, w); ios != 0) return ios;
    }
    if (const int ios = sc_.skip_blanks(); ios != 0) return fail(ios, "");
    if (sc_.peek() != '=') return fail(ERR_LIST_SYNTAX, "Missing '=' after namelist object name " + name);
    sc_.advance();

    const detail::Item it = item_of(*var);
    seq_.restart();
    seq_.item = 0;
    std::size_t off = 0;
    while (w.next(off)) {
      ++seq_.item;
      ValueSequence::Got got{};
      std::string msg;
      if (const int ios = seq_.next(var->kind, got, msg); ios != 0) {
        if (ios == IOSTAT_END) return fail(ios, "");
        return fail(ios, msg + " for namelist object " + uname);
      }
      if (got == ValueSequence::Got::End) return 0;
      if (got == ValueSequence::Got::Value) detail::store_value(seq_.value(), it, off);
    }
    if (seq_.repeat_left() > 0) return fail(ERR_LIST_SYNTAX, "Repeat count too large for namelist object " + uname);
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
bool same(const NmlVar& v, std::size_t a, std::size_t b) {
  switch (v.kind) {
    case Kind::Integer: return static_cast<const int*>(v.data)[a] == static_cast<const int*>(v.data)[b];
    case Kind::Integer8:
      return static_cast<const long long*>(v.data)[a] == static_cast<const long long*>(v.data)[b];
    case Kind::Real: return std::memcmp(static_cast<const float*>(v.data) + a, static_cast<const float*>(v.data) + b, sizeof(float)) == 0;
    case Kind::Double:
      return std::memcmp(static_cast<const double*>(v.data) + a, static_cast<const double*>(v.data) + b, sizeof(double)) == 0;
    case Kind::Complex:
      return std::memcmp(static_cast<const std::complex<float>*>(v.data) + a,
                         static_cast<const std::complex<float>*>(v.data) + b, sizeof(std::complex<float>)) == 0;
    case Kind::Logical: return static_cast<const bool*>(v.data)[a] == static_cast<const bool*>(v.data)[b];
    case Kind::Character: {
      const std::string& x = static_cast<const std::string*>(v.data)[a];
      const std::string& y = static_cast<const std::string*>(v.data)[b];
      if (v.char_len == 0) return x == y;
      for (std::size_t i = 0; i < v.char_len; ++i)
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
void edit_value(std::string& out, const NmlVar& v, std::size_t k, bool repeated) {
  const std::size_t at = out.size();
  switch (v.kind) {
    case Kind::Integer:
      detail::edit_integer(out, static_cast<const int*>(v.data)[k], detail::Edit{'I', 0});
      left_justified(out, at, 11);
      break;
    case Kind::Integer8:
      detail::edit_integer(out, static_cast<const long long*>(v.data)[k], detail::Edit{'I', 0});
      left_justified(out, at, 20);
      break;
    case Kind::Real:
      detail::edit_list_real(out, static_cast<const float*>(v.data)[k], Kind::Real);
      if (repeated) left_justified(out, at, 16);
      break;
    case Kind::Double:
      detail::edit_list_real(out, static_cast<const double*>(v.data)[k], Kind::Double);
      if (repeated) left_justified(out, at, 25);
      break;
    case Kind::Complex:
      detail::edit_list_complex(out, static_cast<const std::complex<float>*>(v.data)[k]);
      left_justified(out, at, 0);
      break;
    case Kind::Logical: out += static_cast<const bool*>(v.data)[k] ? 'T' : 'F'; break;
    case Kind::Character: {
      const std::string& s = static_cast<const std::string*>(v.data)[k];
      const std::size_t len = v.char_len != 0 ? v.char_len : s.size();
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
    rec.assign(1, ' ');
    rec += upper_of(v.name);
    rec += '=';
    // Runs of equal values are written once with a repeat count; a record takes six values
    // (five on the object's first record) and the next begins with a blank.
    int num = 1;
    const std::size_t n = element_count(v);
    for (std::size_t i = 0; i < n;) {
      std::size_t r = 1;
      while (i + r < n && same(v, i, i + r)) ++r;
      if (r > 1) {
        rec += ' ';
        detail::edit_integer(rec, static_cast<long long>(r), detail::Edit{'I', 0});
        rec += '*';
      }
      edit_value(rec, v, i, r > 1);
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
