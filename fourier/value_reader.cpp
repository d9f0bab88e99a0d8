#include "fourier/value_reader.hpp"

#include <charconv>
#include <string_view>

#include "platform/fio.hpp"

namespace kelvo::fourier {

namespace {

bool separator(char c) { return c == ' ' || c == ',' || c == '\t' || c == '\r'; }
bool digit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// The end of a number in plain decimal form at p, or nullptr: an optional sign, at most 12
// digits with at most one point among them, an optional exponent (E or e, an optional sign, one
// or two digits, at most 20), and then a separator or the end of the line. Such a number lies
// between 1e-32 and 1e32 in magnitude, or is 0, so std::from_chars converts it whole: it is a
// valid value without its conversion. The line ends at last, where *last is its terminating
// NUL: the scan needs no other bound.
const char* plain_number_end(const char* p, const char* last) {
  p += static_cast<int>(*p == '-') | static_cast<int>(*p == '+');
  const char* start = p;
  while (digit(*p)) ++p;
  long digits = p - start;
  if (*p == '.') {
    const char* fraction = ++p;
    while (digit(*p)) ++p;
    digits += p - fraction;
  }
  if (digits == 0 || digits > 12) return nullptr;
  if (*p == 'E' || *p == 'e') {
    ++p;
    p += static_cast<int>(*p == '-') | static_cast<int>(*p == '+');
    if (!digit(*p)) return nullptr;
    int exponent = *p++ - '0';
    if (digit(*p)) exponent = 10 * exponent + (*p++ - '0');
    if (exponent > 20 || digit(*p)) return nullptr;
  }
  return p == last || separator(*p) ? p : nullptr;
}

}  // namespace

int ValueReader::to_value() {
  while (true) {
    while (pos_ < line_.size() && separator(line_[pos_])) ++pos_;
    if (pos_ < line_.size()) return 0;
    const int s = fio::read_line(unit_, line_);
    pos_ = 0;
    if (s != 0) {
      line_.clear();
      return s;
    }
  }
}

int ValueReader::convert(float& v) {
  const char* first = line_.data() + pos_;
  const char* last = line_.data() + line_.size();
  const auto r = std::from_chars(*first == '+' ? first + 1 : first, last, v);
  if (r.ec == std::errc() && (r.ptr == last || separator(*r.ptr))) {
    pos_ = static_cast<std::size_t>(r.ptr - line_.data());
    return 0;
  }
  std::size_t end = pos_;
  while (end < line_.size() && !separator(line_[end])) ++end;
  fio::Reader in(std::string_view(line_).substr(pos_, end - pos_), "*");
  in >> v;
  const int s = in.finish();
  pos_ = end;
  return s == 0 ? 0 : (s == fio::IOSTAT_END ? 1 : s);  // a token that is no number is an error
}

int ValueReader::next(float& v) {
  const int s = to_value();
  return s != 0 ? s : convert(v);
}

int ValueReader::skip(int count) {
  while (count > 0) {
    if (const int s = to_value(); s != 0) return s;
    // the values of this line, without a call per value
    const char* text = line_.c_str();
    const char* last = text + line_.size();
    const char* p = text + pos_;
    while (count > 0) {
      while (separator(*p)) ++p;
      if (p == last) break;
      const char* end = plain_number_end(p, last);
      if (end == nullptr) {
        pos_ = static_cast<std::size_t>(p - text);
        float unused = 0;
        if (const int s = convert(unused); s != 0) return s;
        p = text + pos_;
      } else {
        p = end;
      }
      --count;
    }
    pos_ = static_cast<std::size_t>(p - text);
  }
  return 0;
}

int ValueReader::record(std::span<float> v) {
  line_.clear();  // a record starts on a new line
  pos_ = 0;
  std::size_t i = 0;
  while (i < v.size()) {
    if (const int s = to_value(); s != 0) return s;
    // the values of this line, as next() takes them, without a call per value
    const char* text = line_.c_str();
    const char* last = text + line_.size();
    const char* p = text + pos_;
    while (i < v.size()) {
      while (separator(*p)) ++p;
      if (p == last) break;
      const auto r = std::from_chars(*p == '+' ? p + 1 : p, last, v[i]);
      if (r.ec != std::errc() || (r.ptr != last && !separator(*r.ptr))) {
        pos_ = static_cast<std::size_t>(p - text);
        if (const int s = convert(v[i]); s != 0) return s;
        p = text + pos_;
      } else {
        p = r.ptr;
      }
      ++i;
    }
    pos_ = static_cast<std::size_t>(p - text);
  }
  return 0;
}

int ValueReader::skip_record(int n) {
  line_.clear();
  pos_ = 0;
  return skip(n);
}

int ValueReader::line(std::string& text) {
  line_.clear();
  pos_ = 0;
  return fio::read_line(unit_, text);
}

}  // namespace kelvo::fourier
