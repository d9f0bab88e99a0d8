#pragma once
// Shared by the tests of kelvo_fourier: a scratch folder per test case, the command-line keys,
// and runs of a routine with the listing on a file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "fourier/datasets.hpp"
#include "fourier/fourier_main.hpp"
#include "fourier/groups.hpp"
#include "fourier/parameters.hpp"
#include "fourier/staged_files.hpp"
#include "input/kelvo_inp_items.hpp"
#include "input/program_inputs.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "platform/tests/scratch_files.hpp"
#include "services/tests/command_keys.hpp"
#include "services/args.hpp"
#include "services/startup.hpp"
#include "services/stores.hpp"

namespace kelvo::fourier::test {

namespace fs = std::filesystem;

using fio::test_support::lines_of;
using fio::test_support::slurp;
using fio::test_support::spit;
inline std::string trimmed_copy(const std::string& s) {
  const auto n = s.find_last_not_of(' ');
  return n == std::string::npos ? std::string() : s.substr(0, n + 1);
}
inline bool has_line(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& l : lines)
    if (l == text) return true;
  return false;
}

// The keys of a command line (without the program name), stored as the program entry does.
inline void set_keys(const std::vector<std::string>& keys) {
  services::test_support::store_command_keys("KELVO_FOURIER", keys);
}

inline void reset_modules() {
  fourier_parameters = {};
  datasets_module = {};
  groups_module = {};
  fourier_main_state = {};
  input::namelist_module = {};
  staged_files = {};
}

class InScratchDir : public fio::test_support::InCaseDir {
 protected:
  void enter() override {
    reset_modules();
    services::arg_store = {};
  }
  void leave() override {
    fio::close_all_units();
    services::arg_store = {};
    reset_modules();
  }
  // Runs body with the listing (unit 6) and the input log (unit 7) on files; the stop status,
  // or -1 when body returned.
  static int run_with_listing(const std::function<void()>& body) {
    return fio::test_support::run_with_text_units({{LISTING_UNIT, "listing.txt"}, {INPUT_LOG_UNIT, "input.log"}},
                                                  body);
  }
};

}  // namespace kelvo::fourier::test
