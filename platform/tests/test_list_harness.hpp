#pragma once
// Differential testing against gfortran: a test writes a small Fortran program, compiles and
// runs it in its own scratch folder, and compares what it printed with what the runtime gives.
#include <gtest/gtest.h>

#include "platform/tests/halting_runs.hpp"
#include "platform/tests/scratch_root.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fio.hpp"

namespace kelvo::fio::testing {

namespace fs = std::filesystem;

// The test's scratch folder (CTest sets KELVO_TEST_WORKDIR), with a subfolder per name.
inline fs::path scratch_dir(const std::string& name) {
  fs::path d = test_support::work_root();
  d /= name;
  fs::create_directories(d);
  return d;
}

inline bool have_gfortran() {
  static const bool found = std::system("gfortran --version > /dev/null 2>&1") == 0;
  return found;
}

inline void write_text(const fs::path& p, const std::string& text) {
  std::ofstream f(p, std::ios::binary);
  f << text;
}

inline std::string read_text(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Compiles source in dir and runs it there. Returns an empty string on success, otherwise
// what went wrong.
inline std::string run_fortran(const fs::path& dir, const std::string& source) {
  write_text(dir / "prog.f90", source);
  const std::string d = dir.string();
  const std::string compile = "cd '" + d + "' && gfortran -O0 -o prog prog.f90 > compile.log 2>&1";
  if (std::system(compile.c_str()) != 0) return "gfortran failed:\n" + read_text(dir / "compile.log");
  const std::string run = "cd '" + d + "' && ./prog > run.log 2>&1";
  if (std::system(run.c_str()) != 0) return "the Fortran program failed:\n" + read_text(dir / "run.log");
  return {};
}

// The namelist echo gfortran writes for a group: declarations declare the group (named group)
// and its variables, assignments give them their values. err says what went wrong, if anything.
inline std::string gfortran_echo(const fs::path& dir, const std::string& declarations,
                                 const std::string& assignments, const std::string& group, std::string& err) {
  std::string src = "program p\n  implicit none\n  integer :: u\n" + declarations + assignments;
  src += "  open(newunit=u, file='expected.txt', delim='apostrophe')\n  write(u, nml=" + group + ")\n  close(u)\n";
  src += "end program\n";
  err = run_fortran(dir, src);
  return read_text(dir / "expected.txt");
}

// The runtime's echo of a group, written through unit into a file of dir, as a text.
inline std::string runtime_echo(const fs::path& dir, int unit, const NmlGroup& group) {
  OpenSpec spec;
  spec.file = (dir / "got.txt").string();
  spec.status = "REPLACE";
  EXPECT_EQ(OPEN(unit, spec), 0) << last_iomsg();
  EXPECT_EQ(write_namelist(unit, group), 0) << last_iomsg();
  EXPECT_EQ(CLOSE(unit), 0);
  return read_text(dir / "got.txt");
}

// Splits the text printed for a table of cases at its "case N" lines: the lines of case N.
inline std::vector<std::string> by_case(const std::string& text, std::size_t n) {
  std::vector<std::string> out(n);
  std::size_t at = std::string::npos, p = 0;
  while (p < text.size()) {
    std::size_t e = text.find('\n', p);
    if (e == std::string::npos) e = text.size();
    const std::string line = text.substr(p, e - p);
    if (line.rfind("case ", 0) == 0) at = std::stoul(line.substr(5));
    else if (at < n) out[at] += line + "\n";
    p = e + 1;
  }
  return out;
}

#define KELVO_REQUIRE_GFORTRAN()                                                  \
  do {                                                                            \
    if (!::kelvo::fio::testing::have_gfortran())                                  \
      GTEST_SKIP() << "gfortran is not on PATH: differential test skipped";       \
  } while (0)

inline std::uint32_t bits(float x) {
  std::uint32_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}
inline std::uint64_t bits(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}
inline float float_of(std::uint32_t b) {
  float x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}
inline double double_of(std::uint64_t b) {
  double x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}
inline std::string hex8(float x) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", static_cast<unsigned>(bits(x)));
  return buf;
}
inline std::string hex16(double x) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%016llX", static_cast<unsigned long long>(bits(x)));
  return buf;
}

// Fortran literals that give exactly these values.
inline std::string f_int(long long v, bool kind8 = false) {
  if (!kind8 && v == -2147483648LL) return "(-2147483647-1)";
  if (kind8 && v == INT64_MIN) return "(-9223372036854775807_8-1_8)";
  return "(" + std::to_string(v) + (kind8 ? "_8" : "") + ")";
}
inline std::string f_real(float x) {
  return "transfer(" + f_int(static_cast<std::int32_t>(bits(x))) + ", 1.0)";
}
inline std::string f_double(double x) {
  return "transfer(" + f_int(static_cast<std::int64_t>(bits(x)), true) + ", 1d0)";
}
inline std::string f_string(const std::string& s) {
  std::string r = "'";
  for (char c : s) {
    r += c;
    if (c == '\'') r += '\'';
  }
  return r + "'";
}

}  // namespace kelvo::fio::testing
