/*
 * Reads a time series into rows of numbers and finds the largest magnitude in one column of it.
 * read_series does the file handling and guarantees a minimum row length, on which the column
 * index in largest_magnitude relies.
 */
#include "examples/motion_check.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>

namespace kelvo::examples {

bool read_series(const std::filesystem::path& file, int columns, std::vector<std::vector<double>>& rows,
                 std::string& error) {
  std::ifstream in(file);
  if (!in) {
    error = "cannot read " + file.string();
    return false;
  }
  rows.clear();
  int line_no = 0;
  std::string line;
  while (std::getline(in, line)) {
    ++line_no;
    const auto first = line.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    // the header lines: title=..., variables=..., zone
    if (!(std::isdigit(static_cast<unsigned char>(line[first])) || line[first] == '-' || line[first] == '.')) continue;
    std::istringstream fields(line);
    std::vector<double> v;
    double x = 0;
    while (fields >> x) v.push_back(x);
    // Not reaching the end means a field was not a number. Extra numbers are accepted and kept.
    if (!fields.eof() || static_cast<int>(v.size()) < columns) {
      error = file.string() + " line " + std::to_string(line_no) + ": not a record of " + std::to_string(columns) +
              " numbers";
      return false;
    }
    for (double y : v)
      if (std::isnan(y)) {
        error = file.string() + " line " + std::to_string(line_no) + ": NaN";
        return false;
      }
    rows.push_back(std::move(v));
  }
  return true;
}

bool largest_magnitude(const std::filesystem::path& file, int column, double from, double& largest,
                       std::string& error) {
  std::vector<std::vector<double>> rows;
  if (!read_series(file, column, rows, error)) return false;
  largest = 0;
  int records = 0;
  for (const auto& v : rows) {
    if (v[0] < from) continue;
    largest = std::max(largest, std::fabs(v[static_cast<std::size_t>(column - 1)]));
    ++records;
  }
  // An empty range is an error, so that it cannot pass for a largest value of 0.
  if (records == 0) {
    error = file.string() + ": no record from t = " + std::to_string(from);
    return false;
  }
  return true;
}

}  // namespace kelvo::examples
