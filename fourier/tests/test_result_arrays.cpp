// The result arrays of the speed and heading groups, and the text result files.
#include "fourier/output_files.hpp"
#include "fourier/result_arrays.hpp"
#include "fourier/result_kinds.hpp"
#include "fourier/tests/fourier_fixture.hpp"

namespace kelvo::fourier::test {
namespace {

// One speed group of one dataset of the run kind, with the load flags of the dataset.
void one_group(int run_kind, std::array<int, 5> flags = {}) {
  // These are global modules, so whatever a test sets here stays until it is set again; the
  // callers run this before alloc_results or open_outfiles.
  datasets_module.NDATASETS = 1;
  datasets_module.datasets.resize(1);
  Dataset& d = datasets_module.datasets(1);
  d.run_kind = run_kind;
  d.npatch = 2;
  // ILOUT counts from 1 and the array from 0, so flags[3] lands in ILOUT(4).
  for (int k = 1; k <= 5; ++k) d.ILOUT(k) = flags[static_cast<std::size_t>(k - 1)];
  groups_module.NSPEEDS = 1;
  // Three headings make heading 3 the last of the speed, the one whose deallocation also releases
  // the means.
  groups_module.NHEADINGS = 3;
  groups_module.speed_groups.resize(1);
  SpeedGroup& g = groups_module.speed_groups(1);
  g.nsets = 1;
  g.sets.resize(1);
  // The group refers to its datasets by their 1-based index in datasets_module.datasets.
  g.sets(1) = 1;
}

// The tests share global state, so each one sets the datasets, the groups and result_kinds it
// depends on.
class ResultArraysTest : public InScratchDir {};

// The calm flag given to alloc_results at a later heading decides whether the means stored at the
// first one survive. The transfer functions belong to one heading and are cleared either way.
TEST_F(ResultArraysTest, MeansOfTheSpeedGroupAcrossItsHeadings) {
  for (bool calm : {true, false}) {
    SCOPED_TRACE(calm ? "with a calm-sea run" : "without");
    result_arrays = {};
    one_group(3);
    result_kinds = {};
    result_kinds.NRM = 2;
    alloc_results(1, 1, 4, false, 0);
    ResultArrays& r = result_arrays;
    ASSERT_EQ(r.mean_force.size(), 6u);
    // Two relative-motion points at four frequencies give 2 x 4 = 8 values.
    ASSERT_EQ(r.tf_relmot.size(), 8u);
    // Nonzero markers, so that a kept value can be told from a freshly zeroed one after the second
    // allocation.
    r.mean_force(3) = 7.0f;
    r.mean_relmot(2) = 1.5f;
    r.tf_relmot(1, 1) = {1.0f, 2.0f};
    // Heading 1 is not the last, so this frees the transfer functions and leaves the means to the
    // next allocation.
    dealloc_results(1, 1);
    EXPECT_EQ(r.tf_relmot.size(), 0u);
    alloc_results(1, 2, 4, calm, 0);
    EXPECT_EQ(r.mean_force(3), calm ? 7.0f : 0.0f);
    EXPECT_EQ(r.mean_relmot(2), calm ? 1.5f : 0.0f);
    EXPECT_EQ(r.tf_relmot(1, 1), cfloat{});
    dealloc_results(1, 3);  // the last heading takes the means too
    EXPECT_EQ(r.mean_force.size(), 0u);
    EXPECT_EQ(r.mean_relmot.size(), 0u);
  }
}

// Each case starts from default kinds and changes only what it names; the expected sizes are the
// products of the array dimensions.
TEST_F(ResultArraysTest, ArraysFollowTheKindsAndTheRunKind) {
  struct Case {
    std::string name;
    int run_kind;
    std::function<void(ResultKinds&)> kinds;
    std::array<int, 5> flags;
    int nfreq;
    std::function<void(const ResultArrays&)> check;
  };
  const std::vector<Case> cases = {
      {"forced motion", 1, [](ResultKinds&) {}, {}, 3,
       [](const ResultArrays& r) {
         // Added mass holds a 6 x 6 matrix for each of the 3 frequencies, 108 values, while the
         // damping below has 6 per frequency.
         EXPECT_EQ(r.added_mass.size(), 6u * 3u * 6u);
         EXPECT_EQ(r.fm_damping.size(), 18u);
         EXPECT_EQ(r.tf_exforce.size(), 0u);
         EXPECT_EQ(r.rao_motion.size(), 18u);
       }},
      {"restrained body", 2, [](ResultKinds&) {}, {}, 3,
       [](const ResultArrays& r) {
         EXPECT_EQ(r.tf_exforce.size(), 18u);
         EXPECT_EQ(r.added_mass.size(), 0u);
       }},
      {"no frequencies", 3, [](ResultKinds& k) { k.NWE = 2; }, {}, 0,
       [](const ResultArrays& r) {
         // Zero frequencies leave the transfer functions empty, but the means do not depend on
         // frequency: two values for each of 2 points give 4.
         EXPECT_EQ(r.tf_wel.size(), 0u);
         EXPECT_EQ(r.mean_wel.size(), 4u);
       }},
      {"no points", 3, [](ResultKinds&) {}, {}, 3,
       [](const ResultArrays& r) {
         EXPECT_EQ(r.mean_relmot.size(), 0u);
         EXPECT_EQ(r.tf_kin.size(), 0u);
       }},
      {"sections without load kinds", 3, [](ResultKinds& k) { k.NSEC = 4; }, {}, 2,
       [](const ResultArrays& r) {
         EXPECT_TRUE(r.gl_total.exists);
         // 3 cut directions x 6 components x 4 sections x 2 frequencies = 144 values; the means
         // lack the frequency dimension and take 72.
         EXPECT_EQ(r.gl_total.tf.size(), 3u * 6u * 4u * 2u);
         for (const GlobalLoadPair& g : r.gl_kinds) EXPECT_FALSE(g.exists);
       }},
      {"sections with two load kinds", 3, [](ResultKinds& k) { k.NSEC = 4; }, {1, 0, 0, 1, 0}, 2,
       [](const ResultArrays& r) {
         // Flags 1 and 4 are set, which are the 0-based entries 0 and 3 of gl_kinds.
         EXPECT_TRUE(r.gl_kinds[0].exists);
         EXPECT_FALSE(r.gl_kinds[1].exists);
         EXPECT_TRUE(r.gl_kinds[3].exists);
         EXPECT_EQ(r.gl_kinds[3].mean.size(), 72u);
       }},
      {"point forces and off-body points", 3, [](ResultKinds& k) { k.NPF = 3; k.NOFF = 5; }, {}, 2,
       [](const ResultArrays& r) {
         // Three force components for each of 3 points give 9 rows, and the 5 off-body points take
         // four means each, 20 in all.
         EXPECT_EQ(r.tf_ptfor.size(), 9u * 2u);
         EXPECT_EQ(r.mean_kin.size(), 20u);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    result_arrays = {};
    result_kinds = {};
    // Kinds and load flags must be in place before alloc_results, which sizes the arrays from
    // them.
    one_group(c.run_kind, c.flags);
    c.kinds(result_kinds);
    alloc_results(1, 1, c.nfreq, false, 0);
    c.check(result_arrays);
  }
}

TEST_F(ResultArraysTest, TextFilesByKindWithTheirHeaders) {
  struct Case {
    std::string name;
    std::function<void(ResultKinds&)> kinds;
    std::array<int, 5> flags;
    std::vector<std::string> files;
  };
  const std::vector<Case> cases = {
      {"forces and motions only", [](ResultKinds&) {}, {}, {"run.fmout", "run.mean"}},
      {"all thirteen",
       [](ResultKinds& k) {
         k.NSEC = 2;
         k.NRM = k.NWE = k.NOFF = k.NSEL = k.NPF = 1;
       },
       {1, 1, 1, 1, 1},
       {"run.fmout", "run.mean", "run.ldout", "run.ld_inertia", "run.ld_gravity", "run.ld_hydsta", "run.ld_fk",
        "run.ld_rad", "run.relout", "run.welout", "run.offout", "run.prout", "run.ptfor"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The directory content is compared as a whole further down, so files and backups of the
    // previous case must not remain.
    for (const auto& f : fs::directory_iterator(dir_)) fs::remove_all(f.path());
    one_group(3, c.flags);
    result_kinds = {};
    c.kinds(result_kinds);
    datasets_module.shippar_lines.clear();
    // T80 puts the bar in column 80, so a header line that lost its tail would show in the length
    // check. The 42 lines are more than the 37 that the header takes.
    for (int i = 1; i <= 2 + 40; ++i) datasets_module.shippar_lines.push_back(fio::fstr("(A,I3,T80,A)", " line", i, "|"));
    // Each pass opens and commits, so the second one meets finished files under the final names
    // and has to move them to .bak.
    for (int pass = 0; pass < 2; ++pass) {
      ASSERT_EQ(run_with_listing([] {
                  open_outfiles("run");
                  std::string message;
                  EXPECT_EQ(commit_result_files(message), 0) << message;
                }),
                -1);
    }
    std::vector<std::string> found;
    for (const auto& f : fs::directory_iterator(dir_)) {
      const std::string n = f.path().filename().string();
      if (n.rfind("run.", 0) == 0 && n.find(".bak") == std::string::npos) found.push_back(n);
    }
    // Directory iteration has no defined order, so both lists are sorted before they are compared.
    std::sort(found.begin(), found.end());
    std::vector<std::string> want = c.files;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(found, want);
    for (const std::string& f : c.files) EXPECT_TRUE(fs::exists(f + ".bak")) << f;  // the second run kept the first
    const auto fm = lines_of("run.fmout");
    // 37 copied lines and one blank line: index 36 is the last copied one and index 37 the blank.
    ASSERT_EQ(fm.size(), 2u + 35u + 1u);
    EXPECT_EQ(fm[0].size(), 80u);
    EXPECT_EQ(fm[36], datasets_module.shippar_lines[36]);
    EXPECT_EQ(fm[37], "");
    EXPECT_EQ(lines_of("run.mean").size(), 0u);
    // Only the case with all thirteen files has run.prout; its header has the 37 lines without the
    // closing blank.
    if (c.files.size() > 2) {
      EXPECT_EQ(lines_of("run.prout").size(), 37u);
    }
  }
}

TEST_F(ResultArraysTest, DriftForcesServeTheLargestHeadingGroupOfTheSpeed) {
  // heading 180 with one frequency first, heading 90 with three: the drift forces of the speed
  // take three columns at the first heading group
  datasets_module.NDATASETS = 2;
  datasets_module.datasets.resize(2);
  const float deg = 3.1415925f / 180.0f;
  for (int i = 1; i <= 2; ++i) {
    Dataset& d = datasets_module.datasets(i);
    d.run_kind = 3;
    d.NOMEGA = i == 1 ? 1 : 3;
    d.BETA.resize(d.NOMEGA);
    // The angles are formed from the same float factors as the group headings below, so both sides
    // hold identical values.
    d.BETA.fill((i == 1 ? 180.0f : 90.0f) * deg);
  }
  datasets_module.INFWADD = 1;
  groups_module.NSPEEDS = 1;
  groups_module.NHEADINGS = 2;
  groups_module.headings.resize(2);
  groups_module.headings(1) = 180.0f * deg;
  groups_module.headings(2) = 90.0f * deg;
  groups_module.speed_groups.resize(1);
  SpeedGroup& g = groups_module.speed_groups(1);
  g.nsets = 2;
  g.sets.resize(2);
  g.sets(1) = 1;
  g.sets(2) = 2;
  result_kinds = {};
  result_arrays = {};
  // The frequency count passed is 1, that of heading 180 alone; the size of 3 has to come from the
  // datasets of the whole speed group.
  alloc_results(1, 1, 1, false, 0);
  EXPECT_EQ(result_arrays.drift_force.extent(1), 3);
}

TEST_F(ResultArraysTest, ATextFileThatCannotBeCreatedStopsTheRun) {
  one_group(3);
  result_kinds = {};
  fs::create_directory("run.mean");  // neither it nor its backup can take the file
  fs::create_directory("run.mean.bak");
  // An entry inside keeps the backup directory from being removed or replaced as an empty one
  // could be.
  fs::create_directory("run.mean.bak/keep");
  // run_with_listing gives -1 when its body runs to the end, so 1 shows that the run was stopped.
  EXPECT_EQ(run_with_listing([] { open_outfiles("run"); }), 1);
}

}  // namespace
}  // namespace kelvo::fourier::test
