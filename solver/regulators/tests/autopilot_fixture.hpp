#pragma once
// Shared by the auto-pilot tests: a scratch folder with debug.log open on its unit, input items
// in the solver's units with one rudder, and motion histories for the pilot's context.
#include <string>
#include <vector>

#include "input/kelvo_inp_items.hpp"
#include "platform/file_helpers.hpp"
#include "solver/regulators/autopilot.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver::test {

class PilotTest : public InScratchDir {
 protected:
  void SetUp() override {
    InScratchDir::SetUp();
    file_helpers_detail::reset_unit_counter();
    autopilot = {};
    ASSERT_EQ(open_text(123, "debug.log"), 0);
    items.GRAV = 9.81f;
    items.DENSITY = 1025.0f;
    items.TSTEP = 0.5f;
    items.TMAX = 50.0f;
    items.TPILOT = 0.5f;
    for (int j = 1; j <= 100; ++j) items.MFFB(j) = 1;
  }
  void TearDown() override {
    (void)fio::close_all_units();
    InScratchDir::TearDown();
  }
  // Starts debug.log afresh.
  void fresh_debug_log() {
    (void)fio::CLOSE(123);
    ASSERT_EQ(open_text(123, "debug.log"), 0);
  }
  // The lines of debug.log so far (the unit is closed and reopened for appending).
  std::vector<std::string> debug_lines() {
    (void)fio::CLOSE(123);
    auto l = lines_of("debug.log");
    fio::OpenSpec spec;
    spec.file = "debug.log";
    spec.position = "APPEND";
    (void)fio::OPEN(123, spec);
    return l;
  }
  bool debug_has(const std::string& text) {
    for (const auto& l : debug_lines())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  input::KelvoInp items;
};

// Motion histories (1:5, nmot) and the track, all zero, for a PilotContext.
struct PilotMotion {
  FArray<float, 2> sdis{{1, 5}, 6}, svel{{1, 5}, 6}, srate{{1, 5}, 6}, ssum{{1, 5}, 6};
  FArray<float, 1> x0tvg{{1, 5}}, y0tvg{{1, 5}};
  FArray<float, 2> rot{3, 3};
  PilotMotion() {
    for (int i = 1; i <= 3; ++i) rot(i, i) = 1.0f;
  }
  void bind(PilotContext& c) const {
    c.sdis = &sdis, c.svel = &svel, c.srate = &srate, c.ssum = &ssum;
    c.x0tvg = &x0tvg, c.y0tvg = &y0tvg, c.rotation = &rot;
  }
};

}  // namespace kelvo::solver::test
