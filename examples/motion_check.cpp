#include "examples/motion_check.hpp"

#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

namespace kelvo::examples {

bool largest_magnitude(const std::filesystem::path& file, int column, double from, double& largest,
                       std::string& error) {
  std::ifstream in(file);
  if (!in) {
    error = "cannot read " + file.string();
    return false;
  }
  largest = 0;
  int records = 0, line_no = 0;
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
    if (!fields.eof() || static_cast<int>(v.size()) < column) {
      error = file.string() + " line " + std::to_string(line_no) + ": not a record of " + std::to_string(column) +
              " numbers";
      return false;
    }
    if (v[0] < from) continue;
    const double a = std::fabs(v[static_cast<std::size_t>(column - 1)]);
    if (std::isnan(a)) {
      error = file.string() + " line " + std::to_string(line_no) + ": NaN";
      return false;
    }
    if (a > largest) largest = a;
    ++records;
  }
  if (records == 0) {
    error = file.string() + ": no record from t = " + std::to_string(from);
    return false;
  }
  return true;
}

}  // namespace kelvo::examples
