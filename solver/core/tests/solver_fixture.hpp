#pragma once
// Shared by the solver's tests: a scratch folder per test case and whole-file reads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "platform/tests/scratch_files.hpp"

namespace kelvo::solver::test {

namespace fs = std::filesystem;

using fio::test_support::lines_of;
using fio::test_support::slurp;
using fio::test_support::spit;

// Opens a formatted file on the unit, replacing an old one (or an existing file for reading).
inline int open_text(int unit, const std::string& file, bool read_only = false) {
  fio::OpenSpec spec;
  spec.file = file;
  spec.status = read_only ? "OLD" : "REPLACE";
  if (read_only) spec.action = "READ";
  return fio::OPEN(unit, spec);
}

// Runs body with the listing (unit 6) on the file; the stop status, or -1 when body returned.
inline int run_with_listing(const std::string& listing, const std::function<void()>& body) {
  return fio::test_support::run_with_text_units({{6, listing.c_str()}}, body);
}

// Makes a fresh folder for the running test case the working directory, and goes back after.
class InScratchDir : public fio::test_support::InCaseDir {};

}  // namespace kelvo::solver::test
