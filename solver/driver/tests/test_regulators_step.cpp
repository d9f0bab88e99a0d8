// The regulators at the end of a time step: a run holding global fins and a controlled foil
// passes its first steps, and the foil states are committed once per step.
#include <gtest/gtest.h>

#include "solver/regulators/regulators.hpp"
#include "solver/driver/step_end.hpp"
#include "solver/driver/tests/loop_fixture.hpp"

namespace kelvo::solver::test {
namespace {

class RegsStepEnd : public LoopRun {
 protected:
  void TearDown() override {
    regulators = {};
    LoopRun::TearDown();
  }
};

TEST_F(RegsStepEnd, ARunWithAGlobalFinPassesItsFirstStepsAndCommitsTheFoil) {
  regulators = {};
  RegulatorsModule& m = regulators;
  m.NRS = 2;
  m.MODEL(1) = 441, m.MEMBER(1) = 1, m.NRP(1) = 8;
  m.MODEL(2) = 711, m.MEMBER(2) = 1, m.NRP(2) = 42;
  m.rp(2, 1, 24) = 0.5f;  // current demand angle of the step
  m.rp(2, 1, 35) = 0.25f;  // newest response
  solve_main_state.regulators.nivs = 1;
  reopen();
  RunControl rc;
  rc.it = 1;
  bool returned = false;
  const int status = run_until_stop([&] {
    end_of_step(*items_, rc, 10, 0);
    EXPECT_EQ(m.rp(2, 1, 23), 0.5f);
    EXPECT_EQ(m.rp(2, 1, 34), 0.25f);
    end_of_step(*items_, rc, 10, 0);
    returned = true;
  });
  EXPECT_TRUE(returned);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(rc.it, 3);
  EXPECT_EQ(m.rp(2, 1, 23), 0.0f);  // the second commit takes the cleared current value
  EXPECT_EQ(m.rp(2, 1, 33), 0.25f);
}

// A system of a model that the commit does not know stops the run with its member count; the
// fins of the models 441 to 453 hold no state and pass.
TEST_F(RegsStepEnd, TheCommitRefusesAModelItDoesNotKnow) {
  regulators = {};
  RegulatorsModule& m = regulators;
  m.NRS = 3;
  m.MODEL(1) = 441, m.MEMBER(1) = 1, m.NRP(1) = 8;
  m.MODEL(2) = 452, m.MEMBER(2) = 1, m.NRP(2) = 29;
  m.MODEL(3) = 999, m.MEMBER(3) = 2, m.NRP(3) = 1;
  const int status = run_with_listing("run.LIS", [] { REGS_UPDATE(); });
  EXPECT_EQ(status, 0);
  const std::string lis = slurp("run.LIS");
  EXPECT_NE(lis.find("ERROR: Error in REGS_UPDATE:"), std::string::npos) << lis;
  EXPECT_NE(lis.find("member(mm) = "), std::string::npos) << lis;
  m.MEMBER(3) = 0;  // a system without members is not looked at
  EXPECT_EQ(run_with_listing("run2.LIS", [] { REGS_UPDATE(); }), -1);
}

}  // namespace
}  // namespace kelvo::solver::test
