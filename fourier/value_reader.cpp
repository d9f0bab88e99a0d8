#include "fourier/value_reader.hpp"

#include <bit>
#include <charconv>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/fio.hpp"

namespace kelvo::fourier {

namespace {

bool separator(char c) { return c == ' ' || c == ',' || c == '\t' || c == '\r'; }
bool digit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// The end of a number in plain decimal form at p, or nullptr: an optional sign, at most 12
// digits with at most one point among them, an optional exponent (E or e, an optional sign, one
// or two digits, at most 20), and then a separator or the end of the line. Such a number lies
// between 1e-32 and 1e32 in magnitude, or is 0, so std::from_chars converts it whole: it is a
// valid value without its conversion. The line ends at last, where *last is no digit and no
// separator (its LF or a NUL): the scan needs no other bound.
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

#if defined(__SSE2__)
// Passes over up to count numbers in plain decimal form from p on, each with the separators
// before it, 16 characters at a time: a number is passed over when it and its separators lie
// within 16 characters of the line and plain_number_end takes it (a number it may not take
// ends the scan). Returns the position after the last number passed over; count goes down by
// their number.
const char* pass_plain_numbers(const char* p, const char* last, int& count) {
  const __m128i zero = _mm_set1_epi8('0'), flip = _mm_set1_epi8(static_cast<char>(0x80));
  const __m128i ten = _mm_set1_epi8(static_cast<char>(0x80 + 10));
  while (count > 0 && last - p >= 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    auto is = [&](char c) { return _mm_cmpeq_epi8(x, _mm_set1_epi8(c)); };
    auto bits = [](__m128i m) { return static_cast<std::uint32_t>(_mm_movemask_epi8(m)); };
    const std::uint32_t sep = bits(_mm_or_si128(_mm_or_si128(is(' '), is(',')), _mm_or_si128(is('\t'), is('\r'))));
    const int start = std::countr_zero(~sep);  // 32 when all 16 are separators
    if (start >= 16) {
      p += 16;
      continue;
    }
    // x - '0' below 10 as unsigned bytes: the signed compare of both sides shifted by 128
    const std::uint32_t dig = bits(_mm_cmplt_epi8(_mm_xor_si128(_mm_sub_epi8(x, zero), flip), ten)) >> start;
    const std::uint32_t dot = bits(is('.')) >> start;
    const std::uint32_t ex = bits(_mm_or_si128(is('E'), is('e'))) >> start;
    const std::uint32_t sg = bits(_mm_or_si128(is('+'), is('-'))) >> start;
    // the number: start to the next separator, which must lie within the 16
    const int len = std::countr_zero((sep >> start) | (0x10000u >> start));
    if (start + len >= 16) break;
    const std::uint32_t number = (1u << len) - 1;
    const std::uint32_t e = ex & number;
    // the mantissa: a sign only first, at most one point, the rest digits (1 to 12 of them)
    const int mantissa_len = e == 0 ? len : std::countr_zero(e);
    const std::uint32_t mantissa = (1u << mantissa_len) - 1;
    const std::uint32_t points = dot & mantissa;
    const int digits = mantissa_len - static_cast<int>(sg & mantissa & 1u) - (points != 0 ? 1 : 0);
    const bool bad = (((dig | dot | ex | sg) & number) != number) | ((e & (e - 1)) != 0) |
                     ((sg & mantissa & ~1u) != 0) | ((points & (points - 1)) != 0) | (digits <= 0) | (digits > 12);
    if (bad) break;
    if (e != 0) {
      // the exponent: an optional sign and one or two digits, at most 20
      const int at = mantissa_len + 1;
      const int sign = static_cast<int>((sg >> at) & 1u);
      const std::uint32_t figures = number & ~((1u << (at + sign)) - 1);
      const int n = len - at - sign;
      if ((dig & figures) != figures || n == 0 || n > 2) break;
      const char* f = p + start + at + sign;
      if ((n == 1 ? f[0] - '0' : 10 * (f[0] - '0') + (f[1] - '0')) > 20) break;
    }
    p += start + len;
    --count;
  }
  return p;
}
#endif

}  // namespace

int ValueReader::to_value() {
  while (true) {
    while (pos_ < line_.size() && separator(line_[pos_])) ++pos_;
    if (pos_ < line_.size()) return 0;
    const int s = fio::read_line_view(unit_, line_, spill_);
    pos_ = 0;
    if (s != 0) {
      line_ = {};
      return s;
    }
    ++lines_;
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
  fio::Reader in(line_.substr(pos_, end - pos_), "*");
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
    const char* text = line_.data();
    const char* last = text + line_.size();
    const char* p = text + pos_;
    while (count > 0) {
#if defined(__SSE2__)
      p = pass_plain_numbers(p, last, count);
      if (count == 0) break;
#endif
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
  line_ = {};  // a record starts on a new line
  pos_ = 0;
  std::size_t i = 0;
  while (i < v.size()) {
    if (const int s = to_value(); s != 0) return s;
    // the values of this line, as next() takes them, without a call per value
    const char* text = line_.data();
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
  line_ = {};
  pos_ = 0;
  return skip(n);
}

int ValueReader::line(std::string& text) {
  line_ = {};
  pos_ = 0;
  const int s = fio::read_line(unit_, text);
  if (s == 0) ++lines_;
  return s;
}

}  // namespace kelvo::fourier
