#pragma once
// Small text helpers on blank-padded fixed-length fields, used inside services/.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace kelvo::services {

// Length without trailing blanks and NUL characters.
inline std::size_t trimmed_length(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
  return n;
}
inline std::string_view trimmed(std::string_view s) { return s.substr(0, trimmed_length(s)); }

// The text cut or blank-padded to exactly n characters (a fixed-length field).
inline std::string fit(std::string_view s, std::size_t n) {
  std::string r(s.substr(0, n));
  r.resize(n, ' ');
  return r;
}
// Copies s into the field f from (1-based) column col, within f's length.
inline void place(std::string& f, std::size_t col, std::string_view s) {
  if (col < 1 || col > f.size()) return;
  const std::size_t n = std::min(s.size(), f.size() - col + 1);
  f.replace(col - 1, n, s.substr(0, n));
}

inline char upper_char(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
inline std::string upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = upper_char(c);
  return r;
}
inline bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper_char(a[i]) != upper_char(b[i])) return false;
  return true;
}
// An integer right-aligned in a field of width characters, as the integer edit writes it
// (wider numbers are given whole).
inline std::string right_aligned(long long value, std::size_t width) {
  const std::string digits = std::to_string(value);
  return digits.size() >= width ? digits : std::string(width - digits.size(), ' ') + digits;
}
inline bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace kelvo::services
