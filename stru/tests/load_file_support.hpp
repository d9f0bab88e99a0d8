#pragma once
// Opening the load file of a test: a new formatted or unformatted file in a fresh folder, or an
// existing file for reading only, on which every write fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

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

}  // namespace kelvo::stru::testing
