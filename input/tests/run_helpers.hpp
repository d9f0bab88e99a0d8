#pragma once
// Shared by the input tests: a scratch folder per case, a run that may stop, and the listing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "input/get_namelist.hpp"
#include "input/inslv.hpp"
#include "input/mass_inp.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "platform/tests/scratch_root.hpp"

namespace kelvo::input::testing {

inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

struct CaseRun {
  int status = -1;        // -1: the body returned; otherwise the stop status
  std::string listing;    // unit 6
  std::string debug;      // unit 123
};

// Runs body in a fresh folder <workdir>/<name> with the listing on unit 6 and debug.log on
// unit 123; files holds the inputs to write there first.
inline CaseRun run_case(const std::string& name, const std::function<void()>& body,
                        const std::vector<std::pair<std::string, std::string>>& files = {}) {
  namespace fs = std::filesystem;
  const fs::path dir = kelvo::fio::test_support::work_root() / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  for (const auto& [f, text] : files) std::ofstream(f) << text;
  CaseRun r;
  bool returned = false;
  const int s = kelvo::run_until_stop([&] {
    fio::OpenSpec lis;
    lis.file = "case.LIS";
    lis.status = "REPLACE";
    ASSERT_EQ(fio::OPEN(6, lis), 0);
    fio::OpenSpec dbg;
    dbg.file = "debug.log";
    dbg.status = "REPLACE";
    ASSERT_EQ(fio::OPEN(123, dbg), 0);
    body();
    returned = true;
  });
  r.status = returned ? -1 : s;
  r.listing = slurp("case.LIS");
  r.debug = slurp("debug.log");
  fs::current_path(old);
  return r;
}

// The items of a solver input at their defaults, with g, rho and a simulation span, and the
// modules of the input processing fresh: a rigid body (nmot 6) without load cuts.
inline std::unique_ptr<KelvoInp> solver_items() {
  auto in = std::make_unique<KelvoInp>();
  set_kelvo_inp_defaults(*in);
  in->GRAV = 9.81f;
  in->DENSITY = 1025.0f;
  in->TSTEP = 0.1f;
  in->TMAX = 100.0f;
  in->LOUTGLO = false;
  namelist_module = {};
  namelist_module.SEA_DEPTH = -1.0f;
  inslv = {};
  mass_module = {};
  allocate_body_matrices(inslv.body, 6, 0, 0, 0);
  return in;
}

}  // namespace kelvo::input::testing
