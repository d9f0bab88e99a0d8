// Journal file names and the record writers and readers of the equation journals.
#include "panel_model/journals.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "platform/fio.hpp"

namespace kelvo::panel_model {

namespace {
// Records pass through the runtime's UWriter and UReader on a unit that the caller has already
// opened; the code here forms the file names and turns a failed or malformed record into a status
// and a message. The writers of reals scan their data first, so a refused record leaves the file
// as it was. The .jou2 reader takes its records through one exact-length helper and stops at the
// first non-zero status. As the files are sequential, its reads must keep the order in which the
// records were written.
std::string_view trim_right(std::string_view s) {
  // The length 2 is given because the set holds a NUL, which would otherwise end the literal;
  // trailing blanks and NULs both go, and a string of nothing else gives an empty view.
  const auto n = s.find_last_not_of(" \0", std::string_view::npos, 2);
  return n == std::string_view::npos ? std::string_view{} : s.substr(0, n + 1);
}

// A record of a known length: reads it and says whether it held exactly `bytes` bytes.
int read_exact(int unit, void* p, std::size_t bytes, std::string& message, std::string_view what) {
  fio::UReader r(unit);
  r.bytes(p, bytes);
  // Asked before finish() ends the record. A surplus is reported only after a good status, so a
  // runtime error takes precedence over -3.
  const long long rest = r.remaining();
  const int ios = r.finish();
  if (ios != 0) {
    message = std::string(what) + ": " + fio::last_iomsg();
    return ios;
  }
  if (rest != 0) {
    message = std::string(what) + ": the record holds " + std::to_string(rest) + " bytes more than expected";
    return -3;
  }
  return 0;
}
}  // namespace

double physical_memory() {
  // sysconf gives -1 for a value it cannot tell, hence the test of both factors; the product is
  // formed in double so that it cannot overflow a long.
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  return pages > 0 && page > 0 ? static_cast<double>(pages) * static_cast<double>(page) : 0.0;
}

std::string journal_name(std::string_view prefix, std::string_view extension) {
  return std::string(trim_right(prefix)) + std::string(extension);
}

std::string filter_file_name(std::string_view prefix, int j) {
  // j = 1 gives 05 and j = 95 gives 99; j = 96 would need three digits and gives an empty name.
  const int number = j + 4;
  if (j < 1 || number > 99) return {};
  return journal_name(prefix, ".jou") + fio::fstr("(I2.2)", number);
}

// A float is NaN or infinite when all its exponent bits are set. The test runs over chunks
// without an early exit inside a chunk (so that it vectorises), and over the chunks of a long
// record (a system of the set-up) on the OpenMP threads.
bool all_finite(std::span<const float> values) {
  constexpr std::size_t kChunk = 4096;
  constexpr std::uint32_t kExponent = 0x7f800000u;
  const std::size_t n = values.size();
  // Rounded up to count a partial last chunk: 10000 values make 3 chunks, the last of 1808. An
  // empty record has none and passes as finite.
  const std::size_t chunks = (n + kChunk - 1) / kChunk;
  auto chunk_finite = [&](std::size_t c) {
    const float* p = values.data() + c * kChunk;
    const std::size_t m = std::min(kChunk, n - c * kChunk);
    std::uint32_t bad = 0;
    for (std::size_t k = 0; k < m; ++k) {
      std::uint32_t bits;
      std::memcpy(&bits, p + k, sizeof bits);
      bad |= static_cast<std::uint32_t>((bits & kExponent) == kExponent);
    }
    return bad == 0;
  };
  // Most records are short (a velocity record holds three or six values): they never enter the
  // OpenMP runtime.
  if (n < (std::size_t{1} << 22)) {
    for (std::size_t c = 0; c < chunks; ++c)
      if (!chunk_finite(c)) return false;
    return true;
  }
  bool finite = true;
#pragma omp parallel for schedule(static) reduction(&& : finite)
  // An OpenMP loop cannot be left by return; instead the short circuit skips the scan of a
  // thread's remaining chunks once its own copy of finite is false.
  for (std::size_t c = 0; c < chunks; ++c) finite = finite && chunk_finite(c);
  return finite;
}

int write_real_record(int unit, std::span<const float> values) {
  if (!all_finite(values)) return JOU_NOT_FINITE;
  fio::UWriter w(unit);
  w << values;
  return w.finish();
}

int write_int_record(int unit, std::span<const int> values) {
  fio::UWriter w(unit);
  w << values;
  return w.finish();
}

int write_matrix_record(int unit, const FArray<float, 2>& a) {
  if (!all_finite(std::span<const float>(a.data(), a.size()))) return JOU_NOT_FINITE;
  fio::UWriter w(unit);
  w << a;
  return w.finish();
}

int write_filter_list(int unit, const std::vector<std::string>& names) {
  {
    fio::UWriter w(unit);
    // The count has a record of its own so that the reader can size the name record; the block
    // ends this writer before the next one starts on the unit.
    w << static_cast<int>(names.size());
    if (const int ios = w.finish(); ios != 0) return ios;
  }
  fio::UWriter w(unit);
  for (const auto& name : names) {
    // Longer names are cut and shorter ones padded, so name j (from 0) starts at byte j *
    // JOU_NAME_LEN, which read_jou2 relies on when it slices the record.
    std::string field(trim_right(name).substr(0, JOU_NAME_LEN));
    field.resize(JOU_NAME_LEN, ' ');
    w << field;
  }
  return w.finish();
}

int read_real_record(int unit, std::span<float> values) {
  std::string message;
  return read_exact(unit, values.data(), values.size_bytes(), message, "row");
}

int read_jou2(int unit, int n, int isym, int infinvs, bool with_filters, Jou2Contents& out, std::string& message) {
  out = Jou2Contents{};
  if (n < 1 || n > MAX_JOU2_UNKNOWNS) {
    message = "unknown count " + std::to_string(n) + " outside 1.." + std::to_string(MAX_JOU2_UNKNOWNS);
    return -3;
  }
  // Widened before multiplying, as n * n overflows an int from n = 46341 on.
  const auto nn = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
  // A half model holds two systems at once: n = 50000 needs 2.5e9 * 4 * 2 bytes, or 20 GB.
  const double bytes = static_cast<double>(nn) * sizeof(float) * (isym != 0 ? 2.0 : 1.0);
  if (const double memory = physical_memory(); memory > 0 && bytes > memory) {
    message = "the systems of " + std::to_string(n) + " unknowns need " + std::to_string(bytes / 1e9) +
              " GB, more than the " + std::to_string(memory / 1e9) + " GB of memory of this machine";
    return -3;
  }
  auto read_system = [&](Jou2System& s, const char* what) {
    try {
      s.matrix.resize(n, n);
    } catch (const std::bad_alloc&) {
      message = std::string(what) + ": not enough memory for " + std::to_string(n) + " x " + std::to_string(n) +
                " reals";
      return fio::ERR_NO_MEMORY;
    }
    if (int ios = read_exact(unit, s.matrix.data(), nn * sizeof(float), message, what); ios != 0) return ios;
    // Only LU factors come with a pivot record; reading one for an inverse would consume the next
    // system or the filter count.
    if (infinvs <= 0) return 0;
    s.pivots.assign(static_cast<std::size_t>(n), 0);
    if (int ios = read_exact(unit, s.pivots.data(), s.pivots.size() * sizeof(int), message, "pivots"); ios != 0)
      return ios;
    for (int p : s.pivots) {
      if (p < 1 || p > n) {
        message = "pivots: entry " + std::to_string(p) + " outside 1.." + std::to_string(n);
        return -3;
      }
    }
    return 0;
  };
  if (int ios = read_system(out.sym, "symmetric system"); ios != 0) return ios;
  if (isym != 0) {
    if (int ios = read_system(out.anti, "antisymmetric system"); ios != 0) return ios;
  }
  if (!with_filters) return 0;
  int nf = 0;
  if (int ios = read_exact(unit, &nf, sizeof nf, message, "filter count"); ios != 0) return ios;
  // Tested before the count sizes the string, since a negative one would turn into a huge size_t.
  if (nf < 0 || nf > MAX_FILTER_FILES) {
    message = "filter count: " + std::to_string(nf) + " outside 0.." + std::to_string(MAX_FILTER_FILES);
    return -3;
  }
  // With nf = 0 the empty name record is still read, matching write_filter_list.
  std::string names(static_cast<std::size_t>(nf) * JOU_NAME_LEN, ' ');
  if (int ios = read_exact(unit, names.data(), names.size(), message, "filter names"); ios != 0) return ios;
  // Set only after both filter records were read, so true with an empty list means that the file
  // named no filters.
  out.has_filters = true;
  for (int j = 0; j < nf; ++j)
    out.filters.emplace_back(trim_right(std::string_view(names).substr(j * JOU_NAME_LEN, JOU_NAME_LEN)));
  return 0;
}

}  // namespace kelvo::panel_model
