#pragma once
// Differential tests of formatted transfers against gfortran: a test builds one small Fortran
// program for a whole table of cases, compiles and runs it in its scratch folder, and compares
// the printed lines with what the runtime produces for the same cases.
#include <gtest/gtest.h>

#include "platform/tests/halting_runs.hpp"
#include "platform/tests/scratch_root.hpp"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kelvo::fio::format_testing {

namespace fs = std::filesystem;

inline fs::path scratch(const std::string& name) {
  fs::path d = test_support::work_root();
  d /= name;
  fs::create_directories(d);
  return d;
}

inline bool have_gfortran() {
  static const bool found = std::system("gfortran --version > /dev/null 2>&1") == 0;
  return found;
}

#define KELVO_NEED_GFORTRAN()                                                                       \
  do {                                                                                              \
    if (!::kelvo::fio::format_testing::have_gfortran())                                             \
      GTEST_SKIP() << "gfortran is not on PATH: the comparison with gfortran is skipped";           \
  } while (0)

inline std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Compiles and runs the program; its standard output is returned in out. Returns an empty
// string on success, else what went wrong.
inline std::string run_fortran(const std::string& name, const std::string& source, std::string& out) {
  const fs::path dir = scratch(name);
  {
    std::ofstream f(dir / "prog.f90", std::ios::binary);
    f << source;
  }
  const std::string d = dir.string();
  const std::string compile =
      "cd '" + d + "' && gfortran -O0 -ffree-line-length-none -o prog prog.f90 > compile.log 2>&1";
  if (std::system(compile.c_str()) != 0) return "gfortran failed:\n" + slurp(dir / "compile.log");
  const std::string run = "cd '" + d + "' && ./prog > out.txt 2> err.txt";
  if (std::system(run.c_str()) != 0) return "the Fortran program failed:\n" + slurp(dir / "err.txt");
  out = slurp(dir / "out.txt");
  return {};
}

inline std::vector<std::string> split_lines(const std::string& s) {
  std::vector<std::string> v;
  std::size_t b = 0;
  while (b < s.size()) {
    std::size_t e = s.find('\n', b);
    if (e == std::string::npos) e = s.size();
    v.push_back(s.substr(b, e - b));
    b = e + 1;
  }
  return v;
}

// Fortran text of a value with exactly these bits.
inline std::string f_int(long long v, bool eight) {
  const long long lo = eight ? INT64_MIN : INT32_MIN;
  std::string r = "(";
  r.append(std::to_string(v == lo ? v + 1 : v));
  if (eight) r.append("_8");
  if (v == lo) r.append(eight ? "-1_8" : "-1");
  r.append(")");
  return r;
}
inline std::string f_real(float x) {
  return "transfer(" + f_int(std::bit_cast<std::int32_t>(x), false) + ", 1.0)";
}
inline std::string f_double(double x) {
  return "transfer(" + f_int(std::bit_cast<std::int64_t>(x), true) + ", 1.0d0)";
}
// A character constant: apostrophes doubled.
inline std::string f_chars(const std::string& s) {
  std::string r = "'";
  for (char c : s) {
    r += c;
    if (c == '\'') r += '\'';
  }
  return r + "'";
}

// One comparison failure.
struct Diff {
  std::string what;
  std::string ours;
  std::string theirs;
};

inline std::string report(const std::vector<Diff>& d, std::size_t limit = 40) {
  std::ostringstream s;
  s << d.size() << " differences from gfortran\n";
  for (std::size_t i = 0; i < d.size() && i < limit; ++i)
    s << d[i].what << "\n   ours:     [" << d[i].ours << "]\n   gfortran: [" << d[i].theirs << "]\n";
  return s.str();
}

}  // namespace kelvo::fio::format_testing
