#pragma once
// Reading series files in tests: the numbers of a fixed-layout line, their comparison with a
// reference, and the whole file read back with gfortran's runtime (the Fortran reader built
// beside the tests).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace kelvo::solver::test {

// The numbers of a fixed-layout line: a first field of `first` columns, then fields of `width`.
inline std::vector<double> fields(const std::string& line, std::size_t first = 14, std::size_t width = 14) {
  std::vector<double> v;
  v.push_back(std::strtod(line.substr(0, first).c_str(), nullptr));
  for (std::size_t p = first; p + width <= line.size(); p += width)
    v.push_back(std::strtod(line.substr(p, width).c_str(), nullptr));
  return v;
}

// Every value within rel times its size (and 1e-6 absolute) of the reference.
inline void expect_near_rel(const std::vector<double>& got, const std::vector<double>& want, double rel) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i)
    EXPECT_NEAR(got[i], want[i], std::abs(want[i]) * rel + 1e-6) << "value " << i;
}

struct FortranRead {
  int status = -1;                  // exit status of the reader
  std::vector<std::string> header;  // the header lines as read
  std::vector<double> values;       // every number of the records, in order
  int records = -1;
};

inline FortranRead fortran_read(const std::string& file, int nheader, int nvalues) {
  FortranRead r;
  const std::string cmd = std::string(SERIES_READ_F) + " " + file + " " + std::to_string(nheader) + " " +
                          std::to_string(nvalues) + " > fortran.out 2>&1";
  r.status = std::system(cmd.c_str());
  std::ifstream in("fortran.out");
  std::string line;
  for (int i = 0; i < nheader && std::getline(in, line); ++i) r.header.push_back(line);
  while (std::getline(in, line)) {
    if (line.rfind("records ", 0) == 0) {
      r.records = std::stoi(line.substr(8));
      break;
    }
    r.values.push_back(std::strtod(line.c_str(), nullptr));
  }
  return r;
}

}  // namespace kelvo::solver::test
