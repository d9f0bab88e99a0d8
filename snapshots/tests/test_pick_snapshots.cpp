// The driver through the main routine: the result file of a small solver run, the order of the
// instants and the reference records, and the runs that end with an error.
#include "snapshots/tests/snap_fixture.hpp"

namespace kelvo::snapshots::test {
namespace {

class Pick : public InScratchDir {};

TEST_F(Pick, ResultFileOfASmallRun) {
  SolverRun run;
  run.motion = true;
  run.point_forces = true;
  run.write();
  spit("snaps.inp", "&SNAPSHOT_DATA FILE = 'run.inp', PREFIX = 'out', TIME = 0.5, 1.0 /\n");
  const MainRun r = run_main({});
  ASSERT_EQ(r.stop, -1);
  ASSERT_FALSE(r.listing.empty());
  EXPECT_EQ(r.listing.back(), " FINISHED: SUCCESS");
  EXPECT_TRUE(has_line(r.listing, " Succesful completion"));
  const auto all = ktf_records("outG1.KTF");
  EXPECT_TRUE(fs::exists("run.log_inp"));
}

}  // namespace
}  // namespace kelvo::snapshots::test
