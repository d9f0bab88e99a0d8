// The slender-element loads of a run with a slender-element model: the section and node records
// of the result file, and the section-load file as gfortran reads it back list-directed.
#include <cstdlib>

#include "snapshots/tests/snap_fixture.hpp"

namespace kelvo::snapshots::test {
namespace {

class SectionLoads : public InScratchDir {
 protected:
  // A grid of two instants (0 and 0.5) with s = 2, m = 3.
  MainRun run(const SolverRun& solver) {
    solver.write();
    spit("snaps.inp",
         "&SNAPSHOT_DATA FILE = 'run.inp', PREFIX = 'out', SC_LEN = 2, SC_MAS = 3, TSTART = 0, TLAST = 0.5,"
         " DELT = 0.5, NSTEP = 1 /\n");
    return run_main({});
  }
};

// The fixture's sections: beam element 7 of two sections of length 2; section 1 wetted (w = 1)
// with force triples (2, 4, 6) and (20, 40, 60), section 2 half wetted with (1, 1, 1) and
// (10, 10, 10); node 31 with (3, 3, 3) and (30, 30, 30).
TEST_F(SectionLoads, RecordsOfTheResultFile) {
  SolverRun s;
  s.slender = true;
  const MainRun r = run(s);
  ASSERT_EQ(r.stop, -1);
  const auto all = ktf_records("outG1.KTF");
  const auto be = named(all, "BELOAD1");
  const auto bn = named(all, "BNLOAD");
  ASSERT_EQ(be.size(), 4u);
  ASSERT_EQ(bn.size(), 2u);
  // The file holds these records from their word 2 on (the record layer's layout of the
  // group): words 7 and 8 the offsets * s, 11 to 16 the first triple / (h |w|) * m, twice.
  const std::vector<double> first = {2, 1, 0, 1, 7, 0, 4, 6, 0, 3, 6, 9, 3, 6, 9, 0};
  const std::vector<double> second = {2, 1, 0, 1, 7, 4, 2, 6, 0, 3, 3, 3, 3, 3, 3, 0};
  EXPECT_EQ(be[2].words, first);
  EXPECT_EQ(be[3].words, second);
  EXPECT_EQ(bn[1].words, (std::vector<double>{2, 1, 0, 0, 31, 6, 18, 18, 18, 0, 0, 0}));
  // the slender-element records follow the panel pressures of their snapshot
  std::vector<std::string> order;
  for (const KtfRecord& k : all)
    if (order.empty() || order.back() != k.name) order.push_back(k.name);
  const std::vector<std::string> tail = {"W1PANPRE", "BELOAD1", "BNLOAD", "W1PANPRE", "BELOAD1", "BNLOAD", "IEND"};
  ASSERT_GE(order.size(), tail.size());
  EXPECT_EQ(std::vector<std::string>(order.end() - static_cast<long>(tail.size()), order.end()), tail);
}

TEST_F(SectionLoads, AuxiliaryForcesAsNodeLoads) {
  SolverRun s;
  s.slender = true;
  s.aux = true;
  ASSERT_EQ(run(s).stop, -1);
  const auto bn = named(ktf_records("outG1.KTF"), "BNLOAD");
  ASSERT_EQ(bn.size(), 4u);  // per snapshot the slender-element node, then the auxiliary force
  // from word 2: forces * m s (3 * 2), moments * m s^2 (3 * 4)
  EXPECT_EQ(bn[3].words, (std::vector<double>{2, 1, 0, 0, 99, 6, 6, 12, 18, 48, 60, 72}));
  // the section-load file has no line for auxiliary forces
  EXPECT_EQ(lines_of("out_HsOutPut").size(), 8u);
}

TEST_F(SectionLoads, FileReadBackByGfortran) {
  if (std::system("gfortran --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "gfortran not found";
  SolverRun s;
  s.slender = true;
  ASSERT_EQ(run(s).stop, -1);
  ASSERT_TRUE(fs::exists("out_HsOutPut"));
  EXPECT_EQ(lines_of("out_HsOutPut").size(), 8u);  // per snapshot: its number, two sections, one node
  spit("read_back.f90", R"(program read_back
  integer :: i, n, e, node, k
  real :: a(5), f(3)
  open(10, file='out_HsOutPut', status='old')
  open(11, file='read_back.txt', status='replace')
  do n = 1, 2
    read(10, *) i
    write(11, '(I0)') i
    do k = 1, 2
      read(10, *) e, a
      write(11, '(I0,5(1X,F0.4))') e, a
    end do
    read(10, *) f, node
    write(11, '(3(F0.4,1X),I0)') f, node
  end do
end program
)");
  ASSERT_EQ(std::system("gfortran -o read_back read_back.f90 > build.log 2>&1 && ./read_back > run.log 2>&1"), 0)
      << lines_of("build.log").size();
  // the second force triples: loads (20, 40, 60) / 2 * 3 and 10 / 1 * 3, node 30 * 3 * 2
  const std::vector<std::string> expected = {"1", "7 .0000 4.0000 30.0000 60.0000 90.0000",
                                             "7 4.0000 2.0000 30.0000 30.0000 30.0000", "180.0000 180.0000 180.0000 31",
                                             "2", "7 .0000 4.0000 30.0000 60.0000 90.0000",
                                             "7 4.0000 2.0000 30.0000 30.0000 30.0000", "180.0000 180.0000 180.0000 31"};
  EXPECT_EQ(lines_of("read_back.txt"), expected);
}

TEST_F(SectionLoads, OnlyWithASlenderElementModel) {
  const struct {
    const char* what;
    bool slender;
    const char* missing;
    int stop;
    bool file;
    const char* line;
  } cases[] = {
      {"no model", false, "", -1, false, " FINISHED: SUCCESS"},
      {"model", true, "", -1, true, " FINISHED: SUCCESS"},
      {"model without its geometry", true, "press_geoMorison", 1, false, " ERROR: Error opening geometry file"},
      {"model without its series", true, "pressMorison", 1, false, " Succesful completion"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SolverRun s;
    s.slender = c.slender;
    s.write();
    if (*c.missing != 0) fs::remove(c.missing);
    fs::remove("out_HsOutPut");
    spit("snaps.inp", "&SNAPSHOT_DATA FILE = 'run.inp', PREFIX = 'out', TIME = 0.5 /\n");
    const MainRun r = run_main({});
    EXPECT_EQ(r.stop, c.stop);
    EXPECT_EQ(fs::exists("out_HsOutPut"), c.file);
    EXPECT_FALSE(fs::exists("out_HsOutPut.part"));
    if (std::string(c.what) == "model without its series")
      EXPECT_FALSE(has_line(r.listing, c.line));  // a status without a line of its own, and no success
    else
      EXPECT_TRUE(has_line(r.listing, c.line));
  }
}

}  // namespace
}  // namespace kelvo::snapshots::test
