#pragma once
// Opening the load file of a test: a new formatted or unformatted file in a fresh folder, or an
// existing file for reading only, on which every write fails; and the records of a formatted
// load file read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "database/tests/test_support.hpp"
#include "platform/fio.hpp"

namespace kelvo::stru::testing {

// Opens `file` (replaced) on unit; false when the open fails.
inline bool open_new(int unit, const std::filesystem::path& file, const std::string& form = "FORMATTED") {
  fio::OpenSpec spec;
  spec.file = file.string();
  spec.status = "REPLACE";
  spec.form = form;
  return fio::OPEN(unit, spec) == 0;
}

// A one-line file in the fresh folder `name`, opened with ACTION='READ'.
inline bool open_read_only(int unit, const std::string& name) {
  const std::filesystem::path file = database::testing::fresh_dir(name) / "read_only.fem";
  { std::ofstream(file) << "x\n"; }
  fio::OpenSpec spec;
  spec.file = file.string();
  spec.status = "OLD";
  spec.action = "READ";
  return fio::OPEN(unit, spec) == 0;
}

struct FemRecord {
  std::string name;
  std::vector<double> values;
};

// The records of a formatted interface file, continuation lines appended (the text lines of
// DATE left out).
inline std::vector<FemRecord> fem_records(const std::filesystem::path& file) {
  std::vector<FemRecord> out;
  for (const std::string& line : database::testing::file_lines(file)) {
    std::string name = line.substr(0, 8);
    if (name != "        ") {
      name.erase(name.find_last_not_of(' ') + 1);
      out.push_back({name, {}});
    } else if (out.empty() || out.back().name == "DATE") {
      continue;
    }
    for (std::size_t at = 8; at + 16 <= line.size(); at += 16) out.back().values.push_back(std::stod(line.substr(at, 16)));
  }
  return out;
}

}  // namespace kelvo::stru::testing
