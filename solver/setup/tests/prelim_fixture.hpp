#pragma once
// Journal sets for the start-up tests: rows, factors, pivots and off-body rows of distinct values,
// with one record made to deviate where a test asks for it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel_model/journals.hpp"
#include "platform/fio.hpp"

namespace kelvo::solver::test {

namespace pm = panel_model;

// Distinct values per file, row and column.
inline float value(int file, int i, int j) { return static_cast<float>(file * 100000 + i * 100 + j) * 0.5f; }

inline int open_unformatted(int unit, const std::string& file, bool write) {
  fio::OpenSpec s;
  s.file = file;
  s.form = "UNFORMATTED";
  s.status = write ? "REPLACE" : "OLD";
  s.action = write ? "WRITE" : "READ";
  return fio::OPEN(unit, s);
}

// What a journal set deviates in, for the failure cases.
struct Fault {
  const char* file = "";  // the journal that deviates ("" none)
  int row = 0;       // the row record that is short (or, for "missing", the first one left out)
  bool missing = false;
  int pivot_at = 0;  // symmetric (1) or antisymmetric (2) pivot set to pivot_value
  int pivot_value = 0;
};

struct Model {
  int isym, ntot, nev, infinvs;
};

constexpr int U1 = 31, U1A = 32, U2 = 33, U1OFF = 34, U1AOFF = 35, U2OFF = 36;

inline void write_rows(int unit, const std::string& name, int file, int nrow, int ncol, const Fault& f, int interleave = 0) {
  ASSERT_EQ(open_unformatted(unit, name, true), 0);
  for (int i = 1; i <= nrow; ++i) {
    if (f.file == name && f.missing && i >= f.row) break;
    for (int part = 0; part <= interleave; ++part) {
      std::vector<float> r(static_cast<std::size_t>(ncol));
      for (int j = 1; j <= ncol; ++j) r[j - 1] = value(file + part, i, j);
      if (f.file == name && !f.missing && i == f.row) r.pop_back();
      ASSERT_EQ(pm::write_real_record(unit, r), 0);
    }
  }
  ASSERT_EQ(fio::CLOSE(unit), 0);
}

inline void write_journals(const Model& m, const Fault& f) {
  const int n = m.ntot;
  write_rows(U1, "run.jou1", 1, n, n, f);
  write_rows(U1A, "run.jou1a", 2, m.isym ? n : 0, n, f);
  ASSERT_EQ(open_unformatted(U2, "run.jou2", true), 0);
  for (int s = 0; s <= m.isym; ++s) {
    const int nm = (std::string(f.file) == "run.jou2" && s == 0) ? n + 1 : n;
    FArray<float, 2> a(nm, nm);
    for (int j = 1; j <= nm; ++j)
      for (int i = 1; i <= nm; ++i) a(i, j) = value(3 + s, i, j);
    ASSERT_EQ(pm::write_matrix_record(U2, a), 0);
    if (m.infinvs > 0) {
      std::vector<int> p(static_cast<std::size_t>(n));
      for (int i = 1; i <= n; ++i) p[i - 1] = n + 1 - i;
      if (f.pivot_at == s + 1) p[n / 2] = f.pivot_value;
      ASSERT_EQ(pm::write_int_record(U2, p), 0);
    }
  }
  ASSERT_EQ(fio::CLOSE(U2), 0);
  write_rows(U1OFF, "run.jou1off", 5, m.nev, n, f);
  write_rows(U1AOFF, "run.jou1aoff", 6, m.isym ? m.nev : 0, n, f);
  write_rows(U2OFF, "run.jou2off", 7, m.nev, n, f, m.isym);
}

// The listing of a stop on a journal record that does not fit: the three mismatch lines, then the
// journal's name.
inline void expect_mismatch_listing(const std::vector<std::string>& lines, const std::string& file) {
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], " ERROR: Error detected in PRELIM");
  EXPECT_EQ(lines[1], " Probably mismatch between geometry in");
  EXPECT_EQ(lines[2], " setup and solve....");
  ASSERT_GE(lines[3].size(), file.size());
  EXPECT_EQ(lines[3].substr(lines[3].size() - file.size()), file) << lines[3];
}

}  // namespace kelvo::solver::test
