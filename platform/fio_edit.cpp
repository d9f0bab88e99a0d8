// Number editing for formatted, list-directed and namelist transfers: integers, reals and
// logicals on output, and the conversion of one input field.
//
// Real output starts from the exact decimal value of the binary number, rounded to nearest
// with ties to even at the last digit shown: exact 64-bit, else 128-bit, integer arithmetic
// where the numbers fit, std::to_chars with a precision (which rounds the same way)
// elsewhere. The common F, E and D fields of up to 64 characters are written straight into
// the record, backwards from their end. A single precision item is widened to double first, which
// keeps its value exactly, so a float and the same value in double edit alike.
//
// Real input is correctly rounded to the item's kind: exact single operations for the common
// short fields, std::from_chars (or strtof/strtod out of range) on the normalised digits for
// the rest; single precision is never rounded through double unless that is provably exact.
// Fields of any length and any number of digits round correctly: beyond the first
// kKeptDigits significant digits only whether any of them is not zero matters.
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

#include "platform/fio_detail.hpp"

namespace kelvo::fio::detail {
namespace {

void put_stars(std::string& out, int w) { out.append(static_cast<std::size_t>(w > 0 ? w : 1), '*'); }

// Appends the pieces a, b, c right-justified in a field of width w with trailing blanks after
// them, growing out once: w == 0 leaves out the padding.
void put_pieces(std::string& out, int w, std::string_view a, std::string_view b, int trailing = 0) {
  const std::size_t len = a.size() + b.size() + static_cast<std::size_t>(trailing);
  const std::size_t width = w > 0 ? static_cast<std::size_t>(w) : len;
  const std::size_t at = out.size();
  out.append(width, ' ');
  char* p = out.data() + at + (width - len);
  if (!a.empty()) std::memcpy(p, a.data(), a.size());
  std::memcpy(p + a.size(), b.data(), b.size());
}

// Right-justifies the body (sign + text) in a field of width w, or returns false when it does
// not fit. w == 0: no padding.
bool put_field(std::string& out, int w, std::string_view body) {
  if (w != 0 && static_cast<int>(body.size()) > w) return false;
  put_pieces(out, w, {}, body);
  return true;
}

// Longest digit string an edit can ask for: the format parser bounds d by 700 and |k| by 300,
// so a fixed-point text of the largest double has at most 309 + 300 + 700 + 2 characters.
constexpr int kMaxDigits = 1400;

struct Digits {
  char d[kMaxDigits];
  int n = 0;
  int x = 0;
};

// Powers of ten 10^-60 .. 10^60 correctly rounded to T (infinity or zero beyond its range),
// computed once.
template <class T>
T power_of_ten(int n) {
  struct Table {
    T p[121];
    Table() {
      for (int i = -60; i <= 60; ++i) {
        char buf[16] = {'1', 'e'};
        auto r = std::to_chars(buf + 2, buf + sizeof buf, i);
        T x = 0;
        if (std::from_chars(buf, r.ptr, x).ec != std::errc())
          x = i > 0 ? std::numeric_limits<T>::infinity() : static_cast<T>(0);
        p[i + 60] = x;
      }
    }
  };
  static const Table table;
  return table.p[n + 60];
}

// ---------------------------------------------------------------------------------------------
// Exact rounding with integers. A finite positive double is m * 2^e with an integer m; v * 10^q
// is then m * 5^q * 2^(e+q) (q >= 0) or m * 2^(e-|q|) / 5^|q| (q < 0), and its rounding to an
// integer, to nearest with ties to even, is exact integer arithmetic as long as the numbers
// fit. 64-bit integers hold the common cases (every single precision value at the usual
// precisions), 128-bit integers every single precision value and most doubles at the
// precisions listings use; the rest goes through std::to_chars, which rounds the same way.
using u64 = unsigned long long;
using u128 = unsigned __int128;

int bit_length(u64 x) { return x == 0 ? 0 : 64 - __builtin_clzll(x); }
int bit_length(u128 x) {
  const auto hi = static_cast<u64>(x >> 64);
  if (hi != 0) return 128 - __builtin_clzll(hi);
  return bit_length(static_cast<u64>(x));
}

// Powers of 5 and of 10 that U holds below 2^(bits of U - 1).
template <class U>
struct Powers {
  static constexpr int kTop = 8 * static_cast<int>(sizeof(U)) - 1;  // numbers stay below 2^kTop
  static constexpr int kMax5 = sizeof(U) == 8 ? 27 : 55;
  static constexpr int kMax10 = sizeof(U) == 8 ? 19 : 38;
  U p5[kMax5 + 1];
  U p10[kMax10 + 1];
  constexpr Powers() : p5(), p10() {
    p5[0] = 1;
    for (int i = 1; i <= kMax5; ++i) p5[i] = p5[i - 1] * 5;
    p10[0] = 1;
    for (int i = 1; i <= kMax10; ++i) p10[i] = p10[i - 1] * 10;
  }
};
constexpr Powers<u64> powers64;
const Powers<u128> powers128;

template <class U>
const Powers<U>& powers() {
  if constexpr (sizeof(U) == 8) return powers64;
  else return powers128;
}

// A finite positive double as m * 2^e with m odd; mbits the bit length of m.
struct Binary {
  u64 m = 0;
  int e = 0;
  int mbits = 0;
};

Binary binary_of(double v) {
  const auto bits = std::bit_cast<u64>(v);
  const int be = static_cast<int>((bits >> 52) & 0x7ff);
  Binary b;
  b.m = bits & ((1ULL << 52) - 1);
  if (be == 0) {
    b.e = -1074;
  } else {
    b.m |= 1ULL << 52;
    b.e = be - 1075;
  }
  if (b.m == 0) return b;
  const int tz = __builtin_ctzll(b.m);
  b.m >>= tz;
  b.e += tz;
  b.mbits = bit_length(b.m);
  return b;
}

// round(v * 10^q) into n for v = b (b.m > 0); false when the integers would not fit in U
// (then nothing is said).
template <class U>
bool round_scaled_in(const Binary& b, int q, U& n) {
  const Powers<U>& pw = powers<U>();
  constexpr int top = Powers<U>::kTop;
  if (q >= 0) {
    if (q > Powers<U>::kMax5) return false;
    const U p5 = pw.p5[q];
    if (b.mbits + bit_length(p5) > top) return false;
    const U prod = static_cast<U>(b.m) * p5;
    const int sh = b.e + q;
    if (sh >= 0) {
      if (bit_length(prod) + sh > top) return false;
      n = prod << sh;
      return true;
    }
    const int r = -sh;
    if (r > top) {
      n = 0;  // prod < 2^top <= 2^(r-1): below one half
      return true;
    }
    const U one = static_cast<U>(1) << r;
    U i = prod >> r;
    const U rem = prod & (one - 1);
    const U half = one >> 1;
    if (rem > half || (rem == half && (i & 1) != 0)) ++i;
    n = i;
    return true;
  }
  const int aq = -q;
  if (aq > Powers<U>::kMax5) return false;
  const U p5 = pw.p5[aq];
  const int t = b.e - aq;  // v * 10^q = m * 2^t / 5^aq
  U num, den;
  if (t >= 0) {
    if (b.mbits + t > top) return false;
    num = static_cast<U>(b.m) << t;
    den = p5;
  } else {
    if (bit_length(p5) + (-t) > top - 1) return false;
    num = b.m;
    den = p5 << (-t);
  }
  U i = num / den;
  const U rem = num % den;
  const U twice = rem << 1;
  if (twice > den || (twice == den && (i & 1) != 0)) ++i;
  n = i;
  return true;
}

// Decimal digits of n (n > 0) into out; returns their count.
int put_digits(u64 n, char* out) { return static_cast<int>(std::to_chars(out, out + 24, n).ptr - out); }
int put_digits(u128 n, char* out) {
  if (n <= ~0ULL) return put_digits(static_cast<u64>(n), out);
  char tmp[48];
  int k = 48;
  while (n > ~0ULL) {
    tmp[--k] = static_cast<char>('0' + static_cast<int>(n % 10));
    n /= 10;
  }
  const int head = put_digits(static_cast<u64>(n), out);
  std::memcpy(out + head, tmp + k, static_cast<std::size_t>(48 - k));
  return head + 48 - k;
}

// The count decimal digits of n (n < 10^count, leading zeros kept) into out.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";
void put_digits_exactly(u64 n, int count, char* out) {
  if (n <= 0xFFFFFFFFULL) {
    auto m = static_cast<std::uint32_t>(n);
    while (count >= 2) {
      const std::uint32_t r = m % 100;
      m /= 100;
      count -= 2;
      std::memcpy(out + count, kDigitPairs + 2 * r, 2);
    }
    if (count == 1) out[0] = static_cast<char>('0' + m);
    return;
  }
  while (count >= 2) {
    const auto r = static_cast<unsigned>(n % 100);
    n /= 100;
    count -= 2;
    std::memcpy(out + count, kDigitPairs + 2 * r, 2);
  }
  if (count == 1) out[0] = static_cast<char>('0' + n);
}
void put_digits_exactly(u128 n, int count, char* out) {
  if (n <= ~0ULL) return put_digits_exactly(static_cast<u64>(n), count, out);
  while (n > ~0ULL) {
    out[--count] = static_cast<char>('0' + static_cast<int>(n % 10));
    n /= 10;
  }
  put_digits_exactly(static_cast<u64>(n), count, out);
}

// The digits of round(v * 10^q) (v > 0) into out, their count in len; false when out of
// reach of the integers (then nothing is said).
bool scaled_digits(const Binary& b, int q, char* out, int& len) {
  u64 n64 = 0;
  if (round_scaled_in(b, q, n64)) {
    len = n64 == 0 ? (out[0] = '0', 1) : put_digits(n64, out);
    return true;
  }
  u128 n128 = 0;
  if (!round_scaled_in(b, q, n128)) return false;
  len = n128 == 0 ? (out[0] = '0', 1) : put_digits(n128, out);
  return true;
}

// First guess of floor(log10(v)) for v = b: floor((bit length of v - 1) * log10(2)) by
// integers; may be one off either way.
int decimal_exponent_guess(const Binary& b) {
  const int l2 = b.e + b.mbits - 1;  // v in [2^l2, 2^(l2+1))
  return (l2 * 78913) >> 18;
}

// p significant digits of v = b by exact integer rounding in U into out, starting from the
// guess x of floor(log10(v)); x becomes the exponent of the first digit. False when out of
// reach.
// The same as the integer of exactly p digits.
template <class U>
bool significant_integer_in(const Binary& b, int p, int& x, U& digits) {
  const Powers<U>& pw = powers<U>();
  for (int attempt = 0; attempt < 4; ++attempt) {
    U n = 0;
    if (!round_scaled_in(b, p - 1 - x, n)) return false;
    if (n >= pw.p10[p]) {
      ++x;  // either the guess was low or the rounding carried into a new digit
      continue;
    }
    if (n < pw.p10[p - 1]) {
      --x;
      continue;
    }
    digits = n;
    return true;
  }
  return false;
}

template <class U>
bool significant_in(const Binary& b, int p, int& x, char* out) {
  U n = 0;
  if (!significant_integer_in(b, p, x, n)) return false;
  const U digits = n;  // a register copy for the digit loop
  put_digits_exactly(digits, p, out);
  return true;
}

// floor(log10(v)) for v = b > 0, or (rarely) one off: the binary guess is floor(log10(v)) or
// one below it, and the powers of ten in double settle most of those.
int decimal_exponent(double v, const Binary& b) {
  int x = decimal_exponent_guess(b);
  // 10^-22 .. 10^22 are exact in double.
  static constexpr double kPowers[] = {1e-22, 1e-21, 1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13,
                                       1e-12, 1e-11, 1e-10, 1e-9,  1e-8,  1e-7,  1e-6,  1e-5,  1e-4,  1e-3,
                                       1e-2,  1e-1,  1e0,   1e1,   1e2,   1e3,   1e4,   1e5,   1e6,   1e7,
                                       1e8,   1e9,   1e10,  1e11,  1e12,  1e13,  1e14,  1e15,  1e16,  1e17,
                                       1e18,  1e19,  1e20,  1e21,  1e22};
  if (x >= -23 && x < 22) {
    if (v >= kPowers[x + 23]) ++x;
  } else if (x >= -61 && x < 60 && v >= power_of_ten<double>(x + 1)) {
    ++x;
  }
  return x;
}

bool significant_fast(double v, int p, Digits& g) {
  if (p < 1 || p > Powers<u128>::kMax10) return false;
  const Binary b = binary_of(v);
  const int x0 = decimal_exponent(v, b);
  int x = x0;
  if (p <= Powers<u64>::kMax10 && significant_in<u64>(b, p, x, g.d)) {
    g.n = p;
    g.x = x;
    return true;
  }
  x = x0;
  if (!significant_in<u128>(b, p, x, g.d)) return false;
  g.n = p;
  g.x = x;
  return true;
}

// Significant digits of a positive finite value: digits d1..dp and the exponent x with
// value ~= d1.d2...dp * 10^x, correctly rounded to p digits (p >= 1).
void significant(double v, int p, Digits& g) {
  if (significant_fast(v, p, g)) return;
  char buf[kMaxDigits + 16];
  if (p > kMaxDigits - 8) p = kMaxDigits - 8;
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, p - 1);
  // buf: d[.ddd]e[+-]xx
  g.n = 0;
  const char* q = buf;
  for (; q < r.ptr && *q != 'e'; ++q)
    if (*q != '.') g.d[g.n++] = *q;
  ++q;  // 'e'
  int sgn = 1;
  if (*q == '-') sgn = -1;
  ++q;
  int ex = 0;
  for (; q < r.ptr; ++q) ex = ex * 10 + (*q - '0');
  g.x = sgn * ex;
}

// A text being built on the stack (no allocation per edited value).
struct Buf {
  char c[kMaxDigits + 64];
  int n = 0;
  void put(char ch) { c[n++] = ch; }
  void put(const char* p, int len) {
    std::memcpy(c + n, p, static_cast<std::size_t>(len));
    n += len;
  }
  void fill(char ch, int len) {
    std::memset(c + n, ch, static_cast<std::size_t>(len));
    n += len;
  }
};

// Appends the exponent part of an E, D, EN or ES field: "E+xx" or "+xxx" without e, "E+x..x"
// with e digits (e == 0: as many digits as needed). Returns false when it cannot be shown.
bool put_exponent(Buf& s, int x, int e, char letter) {
  const int ax = x < 0 ? -x : x;
  char dig[8];
  int nd = 0;
  int t = ax;
  do {
    dig[nd++] = static_cast<char>('0' + t % 10);
    t /= 10;
  } while (t > 0);
  const char sign = x < 0 ? '-' : '+';
  if (e == 0 && ax == 0) return true;  // minimal width: a zero exponent is left out
  if (e < 0) {
    if (ax <= 99) {
      s.put(letter);
      s.put(sign);
      if (nd < 2) s.put('0');
    } else if (ax <= 999) {
      s.put(sign);
    } else {
      return false;
    }
  } else {
    if (e > 0 && nd > e) return false;
    if (e > 64) return false;
    s.put(letter);
    s.put(sign);
    if (e > nd) s.fill('0', e - nd);
  }
  while (nd > 0) s.put(dig[--nd]);
  return true;
}

// Sign text of a real or integer: '-' for negative values (also -0.0), '+' under SP.
const char* sign_text(bool negative, SignMode m) {
  if (negative) return "-";
  return m == SignMode::Plus ? "+" : "";
}

void edit_nonfinite(std::string& out, double v, const Edit& e) {
  const int w = e.w;
  std::string body;
  if (std::isnan(v)) {
    body = "NaN";
    if (w != 0 && w < 3) return put_stars(out, w);
  } else {
    const bool neg = std::signbit(v);
    const bool sign = neg || e.sign == SignMode::Plus;
    const char* s = neg ? "-" : "+";
    if (w == 0) {
      body = std::string(sign ? s : "") + "Inf";
    } else if (sign) {
      if (w >= 9) body = std::string(s) + "Infinity";
      else if (w >= 4) body = std::string(s) + "Inf";
      else return put_stars(out, w);
    } else {
      if (w >= 8) body = "Infinity";
      else if (w >= 3) body = "Inf";
      else return put_stars(out, w);
    }
  }
  put_field(out, w, body);
}

// Fw.d with scale k: the digits of round(|v| * 10^(d+k)) as an integer text in g.d[0..n).
void fixed_digits(double a, int d, int k, Digits& g) {
  const int places = d + k;  // decimal places of a that are shown
  if (a == 0) {
    g.n = 1;
    g.d[0] = '0';
    return;
  }
  if (scaled_digits(binary_of(a), places, g.d, g.n)) return;
  if (places >= 0) {
    char buf[2 * kMaxDigits];
    auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::fixed, places);
    g.n = 0;
    bool lead = true;
    for (const char* q = buf; q < r.ptr; ++q) {
      if (*q == '.') continue;
      if (lead && *q == '0') continue;
      lead = false;
      g.d[g.n++] = *q;
    }
    if (g.n == 0) g.d[g.n++] = '0';
    return;
  }
  // Rounding at a position left of the decimal point (negative scale with few decimals).
  Digits s;
  significant(a, 17, s);
  const int p = s.x + 1 + places;  // significant digits kept
  if (p <= 0) {
    // |a| < 10^-places: rounds to 0 or 1 unit; exactly half goes to the even 0.
    const double unit = std::pow(10.0, -places);
    g.n = 1;
    g.d[0] = (p == 0 && a > 0.5 * unit) ? '1' : '0';
    return;
  }
  significant(a, p, s);
  const int len = s.x + 1 + places;  // p, or p + 1 after a carry
  g.n = 0;
  for (int i = 0; i < len; ++i) g.d[g.n++] = i < s.n ? s.d[i] : '0';
}

// The common fields, written straight into the record: Fw.d and Ew.d / Dw.d (with scale and
// exponent width) of nonzero values whose digits fit in 64-bit integers and whose text fits
// in kShort characters. The field is appended as blanks and its text written into it
// backwards. Each returns false, having written nothing, for anything else; the general
// editing below then takes the value, with the same result.
constexpr int kShort = 64;

// The last count decimal digits of n written backwards ending at p (leading zeros kept); n
// loses them. Returns the new start.
[[gnu::always_inline]] inline char* put_digits_back(char* p, u64& n, int count) {
  if (n <= 0xFFFFFFFFULL) {
    // 32-bit division by constants is cheaper
    auto m = static_cast<std::uint32_t>(n);
    // Four digits at a time: the two pairs of a block do not wait for each other.
    for (; count >= 4; count -= 4) {
      const std::uint32_t r = m % 10000;
      m /= 10000;
      p -= 4;
      std::memcpy(p, kDigitPairs + 2 * (r / 100), 2);
      std::memcpy(p + 2, kDigitPairs + 2 * (r % 100), 2);
    }
    if (count >= 2) {
      const std::uint32_t r = m % 100;
      m /= 100;
      p -= 2;
      count -= 2;
      std::memcpy(p, kDigitPairs + 2 * r, 2);
    }
    if (count == 1) {
      *--p = static_cast<char>('0' + m % 10);
      m /= 10;
    }
    n = m;
    return p;
  }
  for (; count >= 2; count -= 2) {
    const auto r = static_cast<unsigned>(n % 100);
    n /= 100;
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * r, 2);
  }
  if (count == 1) {
    *--p = static_cast<char>('0' + n % 10);
    n /= 10;
  }
  return p;
}

// Number of decimal digits of n (1 for 0).
int decimal_length(u64 n) {
  const int t = (bit_length(n) * 1233) >> 12;  // floor(log10(2^bits)), one low at most
  return t + (n >= powers64.p10[t] ? 1 : 0) + (n == 0 ? 1 : 0);
}

bool edit_f_short(std::string& out, double v, const Edit& e, int k, int trailing, bool keep_zero) {
  const int d = e.d < 0 ? 0 : e.d;
  const int room = e.w - trailing;
  if (e.w <= 0 || e.w > kShort || room <= 0 || d + k < 0 || d > 19) return false;
  const double a = std::fabs(v);
  if (a == 0) return false;
  u64 rounded = 0;
  if (!round_scaled_in(binary_of(a), d + k, rounded)) return false;
  u64 n = rounded;  // a register copy for the digit loops
  const int nd = decimal_length(n);
  const bool neg = std::signbit(v);
  const bool sign = neg || e.sign == SignMode::Plus;
  const int ni = nd > d ? nd - d : 0;  // digits before the point
  // sign, integer digits or the optional zero, the point, d decimals
  const int len_full = (sign ? 1 : 0) + (ni > 0 ? ni : 1) + 1 + d;
  bool drop_zero = false;
  if (len_full > room) {
    if (ni > 0 || d == 0 || len_full - 1 > room) return false;
    drop_zero = true;
  }
  (void)keep_zero;  // only F0.d leaves out its zero by choice; zero widths never come here
  // Built in place, backwards from the end of the text.
  const std::size_t at = out.size();
  out.append(static_cast<std::size_t>(e.w), ' ');
  char* p = put_digits_back(out.data() + at + room, n, d);
  *--p = '.';
  if (ni > 0) p = put_digits_back(p, n, ni);
  else if (!drop_zero) *--p = '0';
  if (sign) *--p = neg ? '-' : '+';
  return true;
}

bool edit_e_short(std::string& out, double v, const Edit& e, char code, int k, int exp_e) {
  const int d = e.d < 0 ? 0 : e.d;
  const int p = k > 0 ? d + 1 : d + k;
  if (e.w <= 0 || e.w > kShort || d > 40 || p <= 0 || p > Powers<u64>::kMax10 || k >= d + 2 || exp_e > 4 ||
      exp_e == 0)
    return false;
  const double a = std::fabs(v);
  if (a == 0) return false;
  const Binary b = binary_of(a);
  int x = decimal_exponent(a, b);
  u64 n = 0;
  if (!significant_integer_in<u64>(b, p, x, n)) return false;
  const int shown = x + 1 - k;
  const int ax = shown < 0 ? -shown : shown;
  if (exp_e < 0 ? ax > 999 : ax >= static_cast<int>(powers64.p10[exp_e])) return false;
  const bool neg = std::signbit(v);
  const bool sign = neg || e.sign == SignMode::Plus;
  // sign, "0." and -k zeros or k digits and the point, the rest of the digits, the exponent
  int len = (sign ? 1 : 0) + (k <= 0 ? 2 - k + p : p + 1) + (exp_e < 0 ? 4 : 2 + exp_e);
  bool zero = k <= 0;  // the optional zero before the point of 0.ddd
  if (len > e.w) {
    if (!zero || len - 1 > e.w) return false;
    zero = false;  // left out for want of room
    --len;
  }
  // Built in place, backwards from the end of the text: the exponent, the digits, the sign.
  const std::size_t at = out.size();
  out.append(static_cast<std::size_t>(e.w), ' ');
  char* q = out.data() + at + e.w;
  const int ed = exp_e < 0 ? (ax <= 99 ? 2 : 3) : exp_e;
  u64 t = static_cast<u64>(ax);
  q = put_digits_back(q, t, ed);
  *--q = shown < 0 ? '-' : '+';
  if (exp_e >= 0 || ax <= 99) *--q = code == 'D' ? 'D' : 'E';
  if (k <= 0) {
    q = put_digits_back(q, n, p);
    for (int i = 0; i < -k; ++i) *--q = '0';
    *--q = '.';
    if (zero) *--q = '0';
  } else {
    q = put_digits_back(q, n, p - k);
    *--q = '.';
    q = put_digits_back(q, n, k);
  }
  if (sign) *--q = neg ? '-' : '+';
  return true;
}

void edit_f(std::string& out, double v, const Edit& e, int k, int trailing_blanks, bool keep_zero) {
  if (edit_f_short(out, v, e, k, trailing_blanks, keep_zero)) return;
  const int d = e.d < 0 ? 0 : e.d;
  Digits g;
  fixed_digits(std::fabs(v), d, k, g);
  const char* sign = sign_text(std::signbit(v), e.sign);
  const int ns = sign[0] != '\0' ? 1 : 0;
  // The number without its sign: integer digits (or a zero), the point, d decimals.
  char body[kMaxDigits + 8];
  int len = 0;
  const int ni = g.n - d;  // digits before the point
  // A zero before the point of a value below one may be left out for want of room (and is
  // left out by F0.d); with d == 0 it is the only digit and stays.
  bool optional_zero = false;
  if (ni > 0) {
    std::memcpy(body, g.d, static_cast<std::size_t>(ni));
    len = ni;
  } else {
    optional_zero = d > 0;
    body[len++] = '0';
  }
  body[len++] = '.';
  for (int i = ni; i < 0; ++i) body[len++] = '0';
  const int nf = ni > 0 ? d : g.n;
  std::memcpy(body + len, g.d + (ni > 0 ? ni : 0), static_cast<std::size_t>(nf));
  len += nf;
  const char* text = body;
  if (e.w == 0) {
    if (optional_zero && !keep_zero) {
      ++text;
      --len;
    }
    return put_pieces(out, 0, {sign, static_cast<std::size_t>(ns)}, {text, static_cast<std::size_t>(len)},
                      trailing_blanks);
  }
  const int room = e.w - trailing_blanks;
  if (ns + len > room && optional_zero) {
    ++text;
    --len;
  }
  if (room <= 0 || ns + len > room) return put_stars(out, e.w);
  put_pieces(out, e.w, {sign, static_cast<std::size_t>(ns)}, {text, static_cast<std::size_t>(len)}, trailing_blanks);
}

// Ew.d, Dw.d, Ew.dEe with scale k; ESw.d ('S'); ENw.d ('N'). exp_e: e, -1 none, 0 minimal.
void edit_e(std::string& out, double v, const Edit& e, char code, int k, int exp_e) {
  if ((code == 'E' || code == 'D') && edit_e_short(out, v, e, code, k, exp_e)) return;
  const int d = e.d < 0 ? 0 : e.d;
  const double a = std::fabs(v);
  Digits g;
  Buf s;
  const char* sign = sign_text(std::signbit(v), e.sign);
  if (*sign != '\0') s.put(*sign);
  int zero_at = -1;  // the optional zero before the point of 0.ddd
  int shown_exp = 0;
  if (code == 'S' || code == 'N') {
    int before = 1;
    if (a == 0) {
      g.n = d + 1;
      std::memset(g.d, '0', static_cast<std::size_t>(g.n));
      g.x = 0;
    } else if (code == 'S') {
      significant(a, d + 1, g);
    } else {
      Digits t;
      significant(a, 17, t);
      int m = ((t.x % 3) + 3) % 3;
      significant(a, d + 1 + m, g);
      if (((g.x % 3) + 3) % 3 != m) {  // carried to the next power of ten
        m = ((g.x % 3) + 3) % 3;
        g.n = d + 1 + m;
        g.d[0] = '1';
        std::memset(g.d + 1, '0', static_cast<std::size_t>(g.n - 1));
      }
      before = m + 1;
    }
    shown_exp = g.x - (before - 1);
    s.put(g.d, before);
    s.put('.');
    s.put(g.d + before, g.n - before);
  } else {
    const int p = k > 0 ? d + 1 : d + k;
    if (p <= 0 || k >= d + 2) return put_stars(out, e.w);
    if (a == 0) {
      g.n = p;
      std::memset(g.d, '0', static_cast<std::size_t>(p));
      g.x = -1;
    } else {
      significant(a, p, g);
    }
    shown_exp = g.x + 1 - k;
    if (k <= 0) {
      zero_at = s.n;
      s.put('0');
      s.put('.');
      s.fill('0', -k);
      s.put(g.d, p);
    } else {
      s.put(g.d, k);
      s.put('.');
      s.put(g.d + k, p - k);
    }
  }
  if (a == 0) shown_exp = 0;
  const char letter = code == 'D' ? 'D' : 'E';
  if (!put_exponent(s, shown_exp, exp_e, letter)) return put_stars(out, e.w);
  const char* text = s.c;
  int len = s.n;
  if (e.w > 0 && len > e.w && zero_at >= 0) {
    // Leave out the zero: the sign (if any) moves up over it.
    for (int i = zero_at; i > 0; --i) s.c[i] = s.c[i - 1];
    ++text;
    --len;
  }
  if (!put_field(out, e.w, std::string_view(text, static_cast<std::size_t>(len)))) put_stars(out, e.w);
}

// The ranges of G editing. A value N goes to F editing when lower <= N < upper, with
// lower = 0.1 - 0.5*10^(-d-1) and upper = 10^d - 0.5, and then takes d-k decimals for the
// smallest k with N < (1 - 0.5*10^-d) * 10^k. The runtime evaluates these bounds in the
// arithmetic of the item's kind (powers of ten correctly rounded to it), which decides the
// values next to a bound; the same arithmetic is used here.
template <class T>
struct GRanges {
  T lower, upper;
  T bound[51];  // bound[k] = (1 - 0.5*10^-d) * 10^k
  int d;
  GRanges() = default;
  explicit GRanges(int digits) : d(digits) {
    const T half = static_cast<T>(0.5);
    lower = power_of_ten<T>(-1) - half * power_of_ten<T>(-d - 1);
    upper = power_of_ten<T>(d) - half;
    const T step_factor = static_cast<T>(1) - half * power_of_ten<T>(-d);
    for (int k = 0; k <= d; ++k) bound[k] = step_factor * power_of_ten<T>(k);
  }
  // -1: E editing; else k. The search starts from the decimal exponent that the binary one
  // gives (a >= 2^l2 >= 10^x); bound[x] is below 10^x, so k is at least x and seldom more
  // than x + 1.
  int pick(T a) const {
    if (a < lower || a >= upper) return -1;
    int l2 = 0;  // floor(log2(a)) for a >= 1
    if (a >= 1) {
      if constexpr (std::is_same_v<T, float>) l2 = static_cast<int>(std::bit_cast<std::uint32_t>(a) >> 23) - 127;
      else l2 = static_cast<int>(std::bit_cast<u64>(a) >> 52) - 1023;
    }
    int k = (l2 * 78913) >> 18;  // floor(l2 * log10(2)), or one below it
    if (k > d) k = d;
    while (k < d && a >= bound[k]) ++k;
    return k;
  }
};

// The ranges for every d up to 50, built once per kind.
template <class T>
const GRanges<T>& g_ranges(int d) {
  struct Table {
    GRanges<T> r[51];
    Table() {
      for (int i = 0; i <= 50; ++i) r[i] = GRanges<T>(i);
    }
  };
  static const Table table;
  return table.r[d];
}

int g_pick(double a, int d, Kind kind) {
  if (d > 50) d = 50;
  if (kind == Kind::Real) return g_ranges<float>(d).pick(static_cast<float>(a));
  return g_ranges<double>(d).pick(a);
}

void edit_g(std::string& out, double v, Kind kind, const Edit& e) {
  Edit f = e;
  const bool g0 = e.w == 0;
  // G0 and Gw without d: as many digits as the kind holds (one fewer after the point when a
  // positive scale puts a digit before it). G0.0 is G0: the E0.0 its table would need for
  // some values has no digit to show, and gfortran writes G0's form for every value.
  const bool no_d = e.d < 0 || (g0 && e.d == 0);
  if (no_d) f.d = kind == Kind::Real ? 9 : 17;
  int exp_e = e.e;
  if (g0) {
    f.w = 64 + f.d;
    if (exp_e < 0) exp_e = 0;
  }
  const int d = f.d;
  const int n = exp_e < 0 ? 4 : exp_e + 2;
  const double a = kind == Kind::Real ? static_cast<double>(static_cast<float>(std::fabs(v))) : std::fabs(v);
  std::string tmp;
  std::string& s = g0 ? tmp : out;  // G0 is trimmed afterwards
  const int pick = a == 0 ? 1 : g_pick(a, d, kind);
  if (pick >= 0) {
    const int k = pick;
    Edit ff = f;
    ff.d = d - k < 0 ? 0 : d - k;
    ff.w = f.w;
    edit_f(s, v, ff, 0, n, true);
  } else {
    if (no_d && e.scale > 0) --f.d;
    edit_e(s, v, f, 'E', e.scale, exp_e);
  }
  if (g0) {
    const auto b = tmp.find_first_not_of(' ');
    const auto t = tmp.find_last_not_of(' ');
    if (tmp[b] == '*') {
      // No room for the exponent: the asterisks fill the field G0 would have written, its
      // digits and a sign, never the working width.
      const bool sign = std::signbit(v) || e.sign == SignMode::Plus;
      return put_stars(out, d + 1 + (sign ? 1 : 0));
    }
    out.append(tmp, b, t - b + 1);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
void edit_integer(std::string& out, long long v, const Edit& e) {
  char dig[24];
  int nd = 0;
  unsigned long long u = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  while (u > 0) {
    dig[nd++] = static_cast<char>('0' + u % 10);
    u /= 10;
  }
  int m = e.d < 0 ? 1 : e.d;
  const int w = e.w < 0 ? 0 : e.w;
  if (w > 0 && m > w) return put_stars(out, w);
  // Zero with no minimum digits (Iw.0, I0.0): a blank field without a sign, one blank for a
  // zero width.
  if (nd == 0 && m == 0) return (void)out.append(static_cast<std::size_t>(w > 0 ? w : 1), ' ');
  if (m > kMaxDigits) m = kMaxDigits;
  char body[kMaxDigits + 24];
  int len = 0;
  const char* sg = sign_text(v < 0, e.sign);
  while (*sg) body[len++] = *sg++;
  for (int i = nd; i < m; ++i) body[len++] = '0';
  while (nd > 0) body[len++] = dig[--nd];
  if (!put_field(out, w, std::string_view(body, static_cast<std::size_t>(len)))) put_stars(out, w);
}

void edit_real(std::string& out, double v, Kind kind, const Edit& e) {
  if (!std::isfinite(v)) return edit_nonfinite(out, v, e);
  switch (e.code) {
    case 'F':
      return edit_f(out, v, e, e.scale, 0, false);
    case 'E':
    case 'D':
      return edit_e(out, v, e, e.code, e.scale, e.w == 0 && e.e < 0 ? 0 : e.e);
    case 'S':
    case 'N':
      return edit_e(out, v, e, e.code, 0, e.w == 0 && e.e < 0 ? 0 : e.e);
    default:
      return edit_g(out, v, kind, e);
  }
}

void edit_fixed_or_1p(std::string& out, double v, Kind kind, int w, int d, int e) {
  const Edit g{'G', w, d + 1, e};
  if (!std::isfinite(v)) return edit_nonfinite(out, v, g);
  // The choice edit_g makes, and its fixed form: F with d + 1 - k decimals and e + 2 blanks
  // where the exponent would stand.
  const double a = kind == Kind::Real ? static_cast<double>(static_cast<float>(std::fabs(v))) : std::fabs(v);
  const int pick = a == 0 ? 1 : g_pick(a, d + 1, kind);
  if (pick >= 0) {
    Edit f = g;
    f.d = d + 1 - pick < 0 ? 0 : d + 1 - pick;
    return edit_f(out, v, f, 0, e + 2, true);
  }
  edit_e(out, v, Edit{'E', w, d, e, 1}, 'E', 1, e);
}

void edit_logical(std::string& out, bool v, const Edit& e) {
  const int w = e.w < 1 ? 1 : e.w;
  out.append(static_cast<std::size_t>(w - 1), ' ');
  out += v ? 'T' : 'F';
}

// ---------------------------------------------------------------------------------------------
// Input fields.

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The field with leading blanks dropped, and the rest's blanks dropped (BN) or made zeros
// (BZ; trailing blanks too).
std::string_view normalise(std::string_view field, bool blank_zero, char* buf, std::size_t cap) {
  std::size_t i = 0;
  while (i < field.size() && is_blank(field[i])) ++i;
  std::size_t n = 0;
  bool after_letter = false;  // blanks right after an exponent letter are skipped even under BZ
  for (; i < field.size() && n < cap; ++i) {
    const char c = field[i];
    if (is_blank(c)) {
      if (blank_zero && !after_letter) buf[n++] = '0';
    } else {
      buf[n++] = c;
      after_letter = c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q';
    }
  }
  return {buf, n};
}

bool ieq(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != b[i]) return false;
  }
  return true;
}

template <class T>
void store(void* v, T x) {
  *static_cast<T*>(v) = x;
}

}  // namespace

int read_integer_field(std::string_view field, const Edit& e, long long& v) {
  char buf[256];
  std::string_view s = normalise(field, e.blank_zero, buf, sizeof buf);
  std::size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    neg = s[i++] == '-';
    if (i == s.size()) return ERR_INPUT_CONVERSION;  // a sign without digits
  }
  unsigned long long u = 0;
  const unsigned long long limit = neg ? 9223372036854775808ULL : 9223372036854775807ULL;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c < '0' || c > '9') return ERR_INPUT_CONVERSION;
    const unsigned dgt = static_cast<unsigned>(c - '0');
    if (u > (limit - dgt) / 10) return ERR_INPUT_CONVERSION;
    u = u * 10 + dgt;
  }
  v = neg ? static_cast<long long>(0ULL - u) : static_cast<long long>(u);
  return 0;
}

namespace {

// The common field "[blanks][sign]digits[.digits][exponent][blanks]" with at most 19 digits:
// when the digits form an integer M that the kind holds exactly and the power of ten 10^x is
// exact in it too, M * 10^x (or M / 10^-x) is one correctly rounded operation. Returns false
// for anything else, which the general path below then reads.
struct SimpleField {
  bool neg = false;
  unsigned long long m = 0;  // the digits as an integer
  int x = 0;                 // value = m * 10^x
};

// "digits[.digits]" at q, with at most 19 significant digits (their integer into m, the
// digits after the point counted in frac); q moves past them. False for more digits or none.
bool scan_mantissa_long(const char*& at, const char* end, unsigned long long& m_out, int& frac, bool& point) {
  // Locals only in the loops: the references could otherwise be stored back at every digit.
  const char* q = at;
  unsigned long long m = m_out;
  const auto digits = [&q, &m, end] {
    while (q < end && static_cast<unsigned>(*q - '0') < 10) m = m * 10 + static_cast<unsigned>(*q++ - '0');
  };
  const char* const start = q;
  while (q < end && *q == '0') ++q;  // leading zeros of the integer part
  const char* first = q;             // first significant digit, if any yet
  digits();
  long sig = q - first;
  bool any = q > start;
  if (q < end && *q == '.' && !point) {
    point = true;
    const char* const after = ++q;
    if (sig == 0)
      while (q < end && *q == '0') ++q;  // zeros after the point before the first digit
    first = q;
    digits();
    sig += q - first;
    frac += static_cast<int>(q - after);
    any = any || q > after;
  }
  at = q;
  m_out = m;
  // More than 19 significant digits may have wrapped m around; the general reader takes them.
  return any && sig <= 19;
}

// The same for the usual case of at most 19 digits in all (leading zeros included), in one
// pass; longer digit strings go to the careful scan above.
[[gnu::always_inline]] inline bool scan_mantissa(const char*& at, const char* end, unsigned long long& m_out, int& frac,
                                              bool& point) {
  const char* q = at;
  u64 m = 0;
  const char* const start = q;
  while (q < end && static_cast<unsigned>(*q - '0') < 10) m = m * 10 + static_cast<unsigned>(*q++ - '0');
  long digits = q - start;
  int after = 0;
  bool has_point = false;
  if (q < end && *q == '.') {
    has_point = true;
    const char* const first = ++q;
    while (q < end && static_cast<unsigned>(*q - '0') < 10) m = m * 10 + static_cast<unsigned>(*q++ - '0');
    after = static_cast<int>(q - first);
    digits += after;
  }
  if (digits > 19) return scan_mantissa_long(at, end, m_out, frac, point);
  if (digits == 0) return false;
  at = q;
  m_out = m;
  frac = after;
  point = has_point;
  return true;
}

// "[sign]digits" of an exponent at q, at most four digits, into ex; q moves past them.
bool scan_exponent(const char*& q, const char* end, int& ex) {
  bool eneg = false;
  if (q < end && (*q == '+' || *q == '-')) eneg = *q++ == '-';
  int nd = 0;
  ex = 0;
  for (; q < end && *q >= '0' && *q <= '9'; ++q) {
    ex = ex * 10 + (*q - '0');
    if (++nd > 4) return false;
  }
  if (eneg) ex = -ex;
  return nd > 0;
}

bool parse_simple(std::string_view f, const Edit& e, SimpleField& out) {
  const char* q = f.data();
  const char* const end = q + f.size();
  q = skip_spaces(q, end);
  bool neg = false;
  if (q < end && (*q == '-' || *q == '+')) neg = *q++ == '-';
  unsigned long long m = 0;
  int frac = 0;
  bool point = false;
  if (!scan_mantissa(q, end, m, frac, point)) return false;
  int ex = 0;
  bool has_exp = false;
  if (q < end && *q != ' ') {
    const char c = *q;
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q') ++q;
    else if (c != '+' && c != '-') return false;
    if (!scan_exponent(q, end, ex)) return false;
    has_exp = true;
  }
  if (q < end) {
    if (e.blank_zero) return false;
    for (; q < end; ++q)
      if (*q != ' ') return false;
  }
  int x = ex - frac;
  if (!point && e.d > 0) x -= e.d;
  if (!has_exp) x -= e.scale;
  while (m >= (1ULL << 53) && m % 10 == 0) {
    m /= 10;
    ++x;
  }
  out.neg = neg;
  out.m = m;
  out.x = x;
  return true;
}

// m * 10^x as one correctly rounded operation of T, when m and 10^|x| are exact in T.
template <class T>
bool exact_product(const SimpleField& sf, T& out) {
  constexpr unsigned long long mant_limit = std::is_same_v<T, float> ? (1ULL << 24) : (1ULL << 53);
  constexpr int exp_limit = std::is_same_v<T, float> ? 10 : 22;
  static constexpr T powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  unsigned long long m = sf.m;
  int x = sf.x;
  while (m >= mant_limit && m % 10 == 0) {
    m /= 10;
    ++x;
  }
  if (m >= mant_limit || x > exp_limit || x < -exp_limit) return false;
  T r = static_cast<T>(m);
  if (x > 0) r = r * powers[x];
  else if (x < 0) r = r / powers[-x];
  out = sf.neg ? -r : r;
  return true;
}

// Single precision by one double multiplication, the common case: for M < 2^53 and
// |x| <= 22, M times 10^x as a double (exact for x >= 0, within half a unit in the last
// place for x < 0) lies within two units of the last place of the exact value, so it rounds
// to the same float unless it lies within a few units of a midpoint between two floats.
// Those, and values outside the normal float range, return false for the exact paths.
bool float_by_product(const SimpleField& sf, float& out) {
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  static constexpr double kInverse[] = {1e-0,  1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                                        1e-8,  1e-9,  1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15,
                                        1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22};
  const int x = sf.x;
  if (sf.m >= (1ULL << 53) || x > 22 || x < -22) return false;
  const double a = static_cast<double>(sf.m) * (x >= 0 ? kPowers[x] : kInverse[-x]);
  if (!(a >= static_cast<double>(std::numeric_limits<float>::min()) &&
        a <= static_cast<double>(std::numeric_limits<float>::max())))
    return false;
  // The 29 bits below a float's last place: a midpoint is 2^28 there.
  const auto low = static_cast<std::int64_t>(std::bit_cast<u64>(a) & ((1ULL << 29) - 1));
  const std::int64_t off = low - (1LL << 28);
  if (off >= -4 && off <= 4) return false;
  const auto f = static_cast<float>(a);
  out = sf.neg ? -f : f;
  return true;
}

// Single precision through double: M * 10^x correctly rounded to double (M < 2^53, |x| <= 22)
// and then to float is the correct float unless the double sits exactly on a midpoint
// between two floats (the true value may then lie on either side), or outside the normal
// float range; those go to the general path.
bool float_via_double(const SimpleField& sf, float& out) {
  double d = 0;
  if (!exact_product(sf, d)) return false;
  const double a = std::fabs(d);
  if (a == 0) {
    out = static_cast<float>(d);
    return true;
  }
  if (!(a >= static_cast<double>(std::numeric_limits<float>::min()) &&
        a <= static_cast<double>(std::numeric_limits<float>::max())))
    return false;
  const auto bits = std::bit_cast<unsigned long long>(d);
  if ((bits & ((1ULL << 29) - 1)) == (1ULL << 28)) return false;
  out = static_cast<float>(d);
  return true;
}

}  // namespace

std::size_t read_simple_real(const char* p, const char* end, Kind kind, void* v) {
  const char* q = p;
  SimpleField sf;
  if (q < end && (*q == '-' || *q == '+')) sf.neg = *q++ == '-';
  unsigned long long m = 0;
  int frac = 0;
  bool point = false;
  if (!scan_mantissa(q, end, m, frac, point)) return 0;
  int ex = 0;
  if (q < end && (*q == 'E' || *q == 'e' || *q == 'D' || *q == 'd')) {
    ++q;
    if (!scan_exponent(q, end, ex)) return 0;
  }
  sf.x = ex - frac;
  while (m >= (1ULL << 53) && m % 10 == 0) {
    m /= 10;
    ++sf.x;
  }
  sf.m = m;
  if (kind == Kind::Double) {
    if (!exact_product(sf, *static_cast<double*>(v))) return 0;
  } else {
    float& f = *static_cast<float*>(v);
    if (!(sf.m < (1ULL << 24) && exact_product(sf, f)) && !float_by_product(sf, f) && !float_via_double(sf, f) &&
        !exact_product(sf, f))
      return 0;
  }
  return static_cast<std::size_t>(q - p);
}

namespace {

// Everything but the common field: signs alone, specials, long digit strings, blanks inside.
[[gnu::noinline]] int read_real_general(std::string_view field, const Edit& e, Kind kind, void* v) {
  const bool single = kind == Kind::Real || kind == Kind::Complex;
  {
    // A sign followed by blanks only (or by nothing) reads as zero, whatever BN or BZ says.
    std::size_t j = 0;
    while (j < field.size() && is_blank(field[j])) ++j;
    if (j < field.size() && (field[j] == '+' || field[j] == '-')) ++j;
    while (j < field.size() && is_blank(field[j])) ++j;
    if (j == field.size()) {
      if (single) store<float>(v, 0.0f);
      else store<double>(v, 0.0);
      return 0;
    }
  }
  char buf[512];
  std::string long_buf;
  std::string_view s;
  if (field.size() <= sizeof buf) {
    s = normalise(field, e.blank_zero, buf, sizeof buf);
  } else {
    long_buf.resize(field.size());
    s = normalise(field, e.blank_zero, long_buf.data(), long_buf.size());
  }
  auto put = [&](double x) {
    if (single) store<float>(v, static_cast<float>(x));
    else store<double>(v, x);
  };
  std::size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  if (i < s.size() && (s[i] == 'I' || s[i] == 'i' || s[i] == 'N' || s[i] == 'n')) {
    const std::string_view word = s.substr(i);
    if (ieq(word, "INF") || ieq(word, "INFINITY")) {
      put(neg ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity());
      return 0;
    }
    bool nan = ieq(word.substr(0, 3), "NAN") &&
               (word.size() == 3 || (word.size() >= 5 && word[3] == '(' && word.back() == ')'));
    if (nan) {
      put(std::numeric_limits<double>::quiet_NaN());
      return 0;
    }
    return ERR_INPUT_CONVERSION;
  }
  // Mantissa digits (without leading zeros) and the decimal exponent they carry. A decimal
  // that lies on a rounding boundary of double precision (a midpoint between two doubles)
  // has at most 767 significant digits; beyond the digits kept, a digit that is not zero
  // stands as one more digit 1, which keeps the value on the same side of every boundary.
  constexpr int kKeptDigits = 800;
  char mant[kKeptDigits + 1];
  int nm = 0;
  long exp10 = 0;
  bool point = false;
  bool sticky = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      if (nm == 0 && c == '0') {
        if (point) --exp10;
        continue;
      }
      if (nm < kKeptDigits) {
        mant[nm++] = c;
        if (point) --exp10;
      } else {
        if (!point) ++exp10;
        sticky = sticky || c != '0';
      }
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (sticky) {
    mant[nm++] = '1';
    --exp10;
  }
  bool has_exp = false;
  long ex = 0;
  if (i < s.size()) {
    const char c = s[i];
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q') {
      ++i;
    } else if (c != '+' && c != '-') {
      return ERR_INPUT_CONVERSION;
    }
    bool eneg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) eneg = s[i++] == '-';
    if (i >= s.size()) return ERR_INPUT_CONVERSION;
    for (; i < s.size(); ++i) {
      if (s[i] < '0' || s[i] > '9') return ERR_INPUT_CONVERSION;
      ex = ex * 10 + (s[i] - '0');
      if (ex > 9999) return ERR_INPUT_CONVERSION;  // exponents have at most four digits' worth
    }
    if (eneg) ex = -ex;
    has_exp = true;
  }
  if (!point && e.d > 0) exp10 -= e.d;
  if (!has_exp) exp10 -= e.scale;
  exp10 += ex;
  if (nm == 0) {
    put(neg ? -0.0 : 0.0);
    return 0;
  }
  char text[kKeptDigits + 32];
  int n = 0;
  if (neg) text[n++] = '-';
  std::memcpy(text + n, mant, static_cast<std::size_t>(nm));
  n += nm;
  text[n++] = 'e';
  auto r = std::to_chars(text + n, text + sizeof text, exp10);
  const char* end = r.ptr;
  *r.ptr = '\0';
  if (single) {
    float f = 0;
    auto res = std::from_chars(text, end, f);
    // Out of range (overflow, underflow, subnormal): strtof rounds these as well, giving an
    // infinity on overflow and a subnormal or zero on underflow, as the runtime reads them.
    if (res.ec != std::errc()) f = std::strtof(text, nullptr);
    store<float>(v, f);
  } else {
    double x = 0;
    auto res = std::from_chars(text, end, x);
    if (res.ec != std::errc()) x = std::strtod(text, nullptr);
    store<double>(v, x);
  }
  return 0;
}

}  // namespace

int read_real_field(std::string_view field, const Edit& e, Kind kind, void* v) {
  SimpleField sf;
  if (parse_simple(field, e, sf)) {
    if (kind == Kind::Real || kind == Kind::Complex) {
      // Digits beyond single precision (often trailing zeros) go through double at once.
      float& f = *static_cast<float*>(v);
      if ((sf.m < (1ULL << 24) && exact_product(sf, f)) || float_by_product(sf, f) || float_via_double(sf, f) ||
          exact_product(sf, f))
        return 0;
    } else if (exact_product(sf, *static_cast<double*>(v))) {
      return 0;
    }
  }
  return read_real_general(field, e, kind, v);
}

int read_logical_field(std::string_view field, bool& v) {
  std::size_t i = 0;
  while (i < field.size() && is_blank(field[i])) ++i;
  if (i < field.size() && field[i] == '.') ++i;
  if (i >= field.size()) return ERR_INPUT_CONVERSION;
  const char c = field[i];
  if (c == 'T' || c == 't') {
    v = true;
    return 0;
  }
  if (c == 'F' || c == 'f') {
    v = false;
    return 0;
  }
  return ERR_INPUT_CONVERSION;
}

}  // namespace kelvo::fio::detail
