#pragma once
// Reads a series file back with gfortran's runtime (the Fortran reader built beside the tests).
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace kelvo::solver::test {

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
