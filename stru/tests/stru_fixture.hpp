#pragma once
// Shared by the tests of kelvo_stru's input and result readers: a scratch folder per case, the
// listing (unit 6) on listing.txt, the command-line keys, and fresh module data.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "input/kelvo_inp_items.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "platform/tests/scratch_files.hpp"
#include "services/args.hpp"
#include "services/stores.hpp"
#include "services/tests/command_keys.hpp"
#include "services/text.hpp"
#include "stru/hydro_results.hpp"
#include "stru/pick_pressure.hpp"
#include "stru/staged_files.hpp"
#include "stru/stru_input.hpp"
#include "stru/td_results.hpp"

namespace kelvo::stru::test {

using fio::test_support::lines_of;
using fio::test_support::spit;

inline bool has_line(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& l : lines)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

// The module data of the load transfer, fresh.
inline void reset_stru_modules() {
  discard_staged_files();
  stru_parameters = {};
  snapshot_scales = {};
  pressure_history = {};
  td_store = {};
  hydro_results = {};
}

// Runs body with the listing on listing.txt: the stop status, or -1 when body returned.
inline int run_with_listing(const std::function<void()>& body) {
  return fio::test_support::run_with_text_units({{STRU_LISTING_UNIT, "listing.txt"}}, body);
}
inline std::vector<std::string> listing() { return lines_of("listing.txt"); }

class StruCase : public fio::test_support::InCaseDir {
 protected:
  void enter() override { reset(); }
  void leave() override {
    fio::close_all_units();
    reset();
  }
  static void reset() {
    services::arg_store = {};
    input::namelist_module = {};
    reset_stru_modules();
  }
  static void set_keys(const std::vector<std::string>& keys) {
    services::test_support::store_command_keys("KELVO_STRU", keys);
  }
};

}  // namespace kelvo::stru::test
