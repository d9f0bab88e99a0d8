// Whole runs of kelvo_setup: the journals' records in their order and sizes for half and full
// models and every form of the systems, the listing, the failures and what they leave on
// disk, the file prefix, the pre-scan, the kernel count, the mirrored sizing, the filter list
// and records long enough to be split into subrecords.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <sys/resource.h>
#include <fstream>

#include "input/kelvo_inp_items.hpp"
#include "panel_model/bspline_filter.hpp"
#include "platform/fio_unit.hpp"
#include "services/signals.hpp"
#include "setup/journals.hpp"
#include "setup/offbody.hpp"
#include "setup/tests/setup_fixture.hpp"

namespace kelvo::setup::test {
namespace {

Box small_box() {
  Box b;
  b.nx = 5;
  b.ny = 5;
  b.nz = 5;
  return b;
}

struct Counts {
  int n = 0, interior = 0, body = 0;
};
Counts counts_of_grid() {
  const auto& g = panel_model::grid;
  Counts c;
  c.n = g.ntot;
  int off = 0;
  for (int p = 1; p <= g.npatch; ++p) {
    for (int k = off + 1; k <= off + g.NP(p); ++k) {
      if (g.indom(k) == 0) continue;
      ++c.interior;
      if (g.KP(p) == 2 && g.MP(p) != 0) ++c.body;
    }
    off += g.NP(p);
  }
  return c;
}

bool has_line(const std::vector<std::string>& lines, const std::string& text) {
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}
bool has_text(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// What the Fortran reader reports for the journals of prefix, and what it must report: per
// group of records the count and the sum of the values' bit patterns, and the end-of-file
// status (-1) of a read past the last record.
std::vector<std::string> fortran_report(const std::string& prefix, int n, int isym, int infinvs) {
  const std::string command = std::string(SETUP_JOURNAL_READER_F) + " " + prefix + " " + std::to_string(n) + " " +
                              std::to_string(isym) + " " + std::to_string(infinvs) + " > fortran.out 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << read_text("fortran.out");
  return lines_of("fortran.out");
}
long long bit_sum(const std::string& rec) {
  long long s = 0;
  for (int v : values_of<int>(rec)) s += v;
  return s;
}
std::vector<std::string> expected_report(const std::string& prefix, int n, int isym, int infinvs) {
  std::vector<std::string> out;
  long long t = 0;
  for (const auto& r : read_records(prefix + ".jou1").records) t += bit_sum(r);
  out.push_back("jou1 " + std::to_string(n) + " " + std::to_string(t) + " -1");
  const auto j2 = read_records(prefix + ".jou2").records;
  std::size_t r = 0;
  for (int s = 1; s <= (isym ? 2 : 1); ++s) {
    out.push_back("matrix " + std::to_string(s) + " " + std::to_string(bit_sum(j2.at(r++))));
    if (infinvs > 0) {
      const auto p = values_of<int>(j2.at(r++));
      out.push_back("pivots " + std::to_string(s) + " " + std::to_string(bit_sum(j2.at(r - 1))) + " " +
                    std::to_string(*std::min_element(p.begin(), p.end())) + " " +
                    std::to_string(*std::max_element(p.begin(), p.end())));
    }
  }
  out.push_back("end -1");
  return out;
}

const char* const journal_exts[] = {".jou1", ".jou1a", ".jou2", ".jou3", ".jou4"};
const char* const offbody_exts[] = {".jou1off", ".jou1aoff", ".jou2off", ".jou3off", ".jouxoff"};

class SetupMain : public SetupRun {};

// ---------------------------------------------------------------------------------------------
struct LayoutCase {
  const char* name;
  bool half;
  int infinvs;
};

class JournalLayout : public SetupRun, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(JournalLayout, RecordsInOrderWithTheirLengths) {
  const LayoutCase& c = GetParam();
  write_model("hull", c.half ? half_model(small_box(), 5) : full_model(small_box(), 5));
  write_input("run", "hull.tvg", "INFINVS = " + std::to_string(c.infinvs));
  ASSERT_EQ(run_prefix("run"), 0) << read_text("run.LIS");
  const Counts k = counts_of_grid();
  ASSERT_GT(k.body, 0);
  const std::size_t row = static_cast<std::size_t>(k.n) * 4, matrix = row * k.n;

  const auto lis = lines_of("run.LIS");
  ASSERT_FALSE(lis.empty());
  EXPECT_EQ(lis.back(), " FINISHED: SUCCESS");
  EXPECT_TRUE(has_line(lis, " Setup completed successfully."));
  EXPECT_TRUE(has_line(lis, " Setting up the boundary integral equation ..."));
  EXPECT_TRUE(has_text(lis, "Time spent on matrix factorization:"));
  EXPECT_TRUE(has_text(lis, "GRID INFORMATION"));
  EXPECT_FALSE(has_text(lis, "off-body"));

  const RecordFile j1 = read_records("run.jou1"), j1a = read_records("run.jou1a"), j2 = read_records("run.jou2"),
                   j3 = read_records("run.jou3"), j4 = read_records("run.jou4");
  for (const RecordFile* f : {&j1, &j1a, &j2, &j3, &j4}) ASSERT_TRUE(f->ok);
  ASSERT_EQ(j1.records.size(), static_cast<std::size_t>(k.n));
  for (const auto& r : j1.records) EXPECT_EQ(r.size(), row);
  if (c.half) {
    ASSERT_EQ(j1a.records.size(), static_cast<std::size_t>(k.n));
    for (const auto& r : j1a.records) EXPECT_EQ(r.size(), row);
  } else {
    EXPECT_TRUE(j1a.records.empty());
  }
  // .jou2: per system the matrix, and the pivots with LU factors
  std::vector<std::size_t> expected;
  for (int s = 0; s < (c.half ? 2 : 1); ++s) {
    expected.push_back(matrix);
    if (c.infinvs > 0) expected.push_back(row);
  }
  ASSERT_EQ(j2.records.size(), expected.size());
  for (std::size_t r = 0; r < expected.size(); ++r) EXPECT_EQ(j2.records[r].size(), expected[r]) << r;
  if (c.infinvs > 0) {
    for (std::size_t r = 1; r < expected.size(); r += 2)
      for (int p : values_of<int>(j2.records[r])) ASSERT_TRUE(p >= 1 && p <= k.n) << p;
  }
  for (const auto& r : j2.records)
    for (float v : values_of<float>(r)) ASSERT_TRUE(std::isfinite(v));
  // the base flow: one record of 7 values per unknown, then the model's checksum
  ASSERT_EQ(j3.records.size(), 2u);
  EXPECT_EQ(j3.records[0].size(), 7u * row);
  ASSERT_EQ(j3.records[1].size(), 8u);
  EXPECT_NE(setup_main_state.model_checksum, 0u);
  EXPECT_EQ(std::memcmp(j3.records[1].data(), &setup_main_state.model_checksum, 8), 0);
  // one velocity record per interior row and body column: 6 reals for a half model, 3 otherwise
  EXPECT_EQ(j4.records.size(), static_cast<std::size_t>(k.interior) * k.body);
  for (const auto& r : j4.records) ASSERT_EQ(r.size(), c.half ? 24u : 12u);
  for (const char* e : offbody_exts) EXPECT_FALSE(fs::exists(std::string("run") + e)) << e;
  EXPECT_FALSE(fs::exists("xoffbody.lis"));
  // gfortran's runtime reads the equation journals record by record, to their end
  EXPECT_EQ(fortran_report("run", k.n, c.half ? 1 : 0, c.infinvs), expected_report("run", k.n, c.half ? 1 : 0, c.infinvs));
}

INSTANTIATE_TEST_SUITE_P(SetupMain, JournalLayout,
                         ::testing::Values(LayoutCase{"half_lu", true, 1}, LayoutCase{"half_inverse", true, 0},
                                           LayoutCase{"half_product", true, -1}, LayoutCase{"full_lu", false, 1},
                                           LayoutCase{"full_inverse", false, 0},
                                           LayoutCase{"full_product", false, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Failures: a message on the listing, a non-zero exit status, and no journal left behind.
struct FailureCase {
  const char* name;
  const char* items;      // further input items
  const char* expected;   // a listing line begins with it
  bool bad_model = false; // the hull has a wet patch of 4 x 4 elements
  bool no_input = false;  // no <prefix>.inp
  panel_fixture::Model (*model)(const Box&) = nullptr;  // the model instead of the half box
  const char* tvg = nullptr;                // the text of hull.tvg instead of a model
};

// The free-surface ring alone, and the half box lifted out of the water.
panel_fixture::Model ring_only(const Box& b) {
  panel_fixture::Model m = half_model(b, 5);
  m.patches.erase(m.patches.begin(), m.patches.end() - 1);
  return m;
}
panel_fixture::Model hull_above_water(const Box& b) {
  panel_fixture::Model m;
  m.isym = 1;
  Box lifted = b;
  m.patches = half_hull(lifted);
  for (auto& p : m.patches) {
    auto node = p.node;
    p.node = [node](int i, int j) {
      V3 x = node(i, j);
      x[2] += 2.0;
      return x;
    };
  }
  return m;
}
// The half box whose bottom sheet has its node lines in equal pairs: every second node along the
// first grid direction a copy of the one before, so every second row of panels has no area.
panel_fixture::Model paired_node_lines(const Box& b) {
  panel_fixture::Model m = half_model(b, 5);
  auto node = m.patches.front().node;
  m.patches.front().node = [node](int i, int j) { return node(i % 2 == 0 ? i - 1 : i, j); };
  return m;
}
// A hull file whose last patch claims more elements than any machine can set up (the pre-scan
// reads the counts of the last patch, not its nodes).
constexpr const char* kHugeLastPatch =
    "Version 2.0\nhuge\n  1   'o'\n 1\n 0 0 0 0 0 0\n F\n 40000 40000 2 1\n";
constexpr const char* kCountAtTheIntegerLimit =
    "Version 2.0\nhuge\n  1   'o'\n 1\n 0 0 0 0 0 0\n F\n 2147483647 1 2 1\n";
constexpr const char* kTooManyMirrored =
    "Version 2.0\nhuge\n  1   'o'\n 1\n 0 0 0 0 0 0\n F\n 34000 34000 2 1\n";

class SetupFailure : public SetupRun, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SetupFailure, StopsWithItsMessageAndLeavesNoJournal) {
  const FailureCase& c = GetParam();
  Box b = small_box();
  if (c.bad_model) b.nx = 4;
  if (c.tvg != nullptr) {
    write_text("hull.tvg", c.tvg);
  } else {
    write_model("hull", c.model != nullptr ? c.model(b) : half_model(b, 5));
  }
  if (!c.no_input) write_input("run", "hull.tvg", c.items);
  EXPECT_NE(run_prefix("run"), 0);
  const auto lis = lines_of("run.LIS");
  EXPECT_TRUE(std::any_of(lis.begin(), lis.end(), [&](const std::string& l) { return l.rfind(c.expected, 0) == 0; }))
      << read_text("run.LIS");
  EXPECT_FALSE(has_text(lis, "FINISHED: SUCCESS"));
  for (const char* e : journal_exts) {
    EXPECT_FALSE(fs::exists(std::string("run") + e)) << e;
    EXPECT_FALSE(fs::exists(std::string("run") + e + ".part")) << e;
  }
}

INSTANTIATE_TEST_SUITE_P(
    SetupMain, SetupFailure,
    ::testing::Values(
        FailureCase{"no_input_file", "", "ERROR: The input file run.inp does not exist!!!", false, true},
        FailureCase{"no_hull_file", "FILE_TVG = 'nothing.tvg'", " ERROR: Unable to open mesh tvg file"},
        FailureCase{"no_free_surface_file", "FILE_FS = 'nothing_fs.tvg'", " ERROR: Unable to open free-surface tvg file"},
        FailureCase{"wet_patch_too_small", "", "ERROR: Too few elements on some wet patches.", true},
        FailureCase{"zero_length_scale", "ALENGTH = 0", " ERROR: Invalid length scale ALENGTH ="},
        FailureCase{"influence_method", "INFMETH = 7", " ERROR: Invalid option for INFMETH, INFMETH ="},
        FailureCase{"filter_refinement", "B_FILTER = T, H1 = 2, H2 = 11",
                    " ERROR: The B-spline filter of the free surface (B_FILTER) needs H1 and H2"},
        FailureCase{"non_finite_base_flow", "ALENGTH = 99999, INFORDER = 0",
                    " ERROR: A record of the journal run.jou"},
        FailureCase{"free_surface_only", "", " ERROR: The panel model hull.tvg has no wet hull panel:", false, false,
                    ring_only},
        FailureCase{"hull_above_water", "", " ERROR: The panel model hull.tvg has no wet hull panel:", false, false,
                    hull_above_water},
        FailureCase{"sea_bottom_above_keel", "SEA_DEPTH = 0.5",
                    " ERROR: The water depth SEA_DEPTH =   0.500000000      is less than the draft of the model,    1.00000000"},
        FailureCase{"too_many_image_pairs", "SEA_DEPTH = 4, N_KERNEL = 2000000000",
                    " ERROR: Invalid number of sea-bottom image pairs N_KERNEL =   2000000000"},
        FailureCase{"zero_area_hull_panels", "", "ERROR: Degenerate panel 1 (element 1, 1) of sheet 1", false, false,
                    paired_node_lines},
        FailureCase{"systems_beyond_memory", "", " ERROR: The panel model hull.tvg has 1600160004 unknowns:", false,
                    false, nullptr, kHugeLastPatch},
        FailureCase{"element_count_at_the_integer_limit", "",
                    "        more than 2147483647 unknowns", false, false, nullptr, kCountAtTheIntegerLimit},
        FailureCase{"mirrored_tables_beyond_int", "IFSBC = 3",
                    " ERROR: The panel model hull.tvg is too large for the tables of the set-up:", false, false,
                    nullptr, kTooManyMirrored}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SetupMain, JournalThatExistsStopsTheOpeningAndOnlyOurFilesGo) {
  write_model("hull", half_model(small_box(), 5));
  write_input("run", "hull.tvg", "");
  write_text("run.jou2", "an older journal");
  EXPECT_NE(run_prefix("run"), 0);
  const auto lis = lines_of("run.LIS");
  EXPECT_TRUE(has_line(lis, " ERROR: Could not open jou-file"));
  EXPECT_TRUE(has_text(lis, "run.jou2")) << read_text("run.LIS");  // the next line names the file
  // the two journals this run created are removed, the one it found is kept as it was
  EXPECT_FALSE(fs::exists("run.jou1"));
  EXPECT_FALSE(fs::exists("run.jou1a"));
  EXPECT_EQ(read_text("run.jou2"), "an older journal");
}

// Journals opened with status OLD are the user's existing files, opened for reading: the
// run cannot write them, stops, and leaves them as they were.
TEST_F(SetupMain, JournalsOpenedOldAreNeverRemoved) {
  write_model("hull", half_model(small_box(), 5));
  write_input("run", "hull.tvg", "FILESTATUS = 'old'");
  for (const char* e : journal_exts) write_text(std::string("run") + e, e);
  EXPECT_NE(run_prefix("run"), 0);
  EXPECT_TRUE(has_text(lines_of("run.LIS"), "ERROR: Not able to write data to unit:")) << read_text("run.LIS");
  for (const char* e : journal_exts) EXPECT_EQ(read_text(std::string("run") + e), e) << e;
}

// A stop right after the filter file is written, before the run completes.
TEST_F(SetupMain, StopAfterTheJournalsAreWrittenRemovesThemAndTheFilterFiles) {
  write_model("hull", half_model(small_box(), 5));
  write_input("run", "hull.tvg", "B_FILTER = T, H1 = 2, H2 = 2");
  static bool filter_written = false;
  filter_written = false;
  setup_probe.after_step = [](SetupStep step) {
    if (step != SetupStep::filter) return;
    filter_written = fs::exists("run.jou05.part") && fs::file_size("run.jou05.part") > 0;
    (void)(fio::Writer(jou_units.listing, "*") << "[after the filter]").finish();
    STOP_PROGRAM(0);
  };
  EXPECT_NE(run_prefix("run"), 0);
  EXPECT_TRUE(filter_written);
  EXPECT_TRUE(has_line(lines_of("run.LIS"), " [after the filter]"));
  for (const char* e : journal_exts) EXPECT_FALSE(fs::exists(std::string("run") + e)) << e;
  EXPECT_FALSE(fs::exists("run.jou05"));
  EXPECT_FALSE(fs::exists("run.jou05.part"));
}

// A journal that cannot be written (here: the file-size limit of the process) stops the run
// with the writer's name and the unit, and the journals go.
TEST_F(SetupMain, FailedJournalWriteStopsTheRunAndRemovesTheJournals) {
  write_model("hull", half_model(small_box(), 5));
  write_input("run", "hull.tvg", "");
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 256 * 1024;  // the listing fits, the 315 rows of .jou1 do not
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int status = run_prefix("run");
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_NE(status, 0);
  const auto lis = lines_of("run.LIS");
  EXPECT_TRUE(has_text(lis, "ERROR: Not able to write data to unit:")) << read_text("run.LIS");
  // the next line names the file and the system's reason
  EXPECT_TRUE(has_text(lis, "run.jou1")) << read_text("run.LIS");
  EXPECT_TRUE(has_text(lis, std::strerror(EFBIG))) << read_text("run.LIS");
  EXPECT_FALSE(has_text(lis, "FINISHED: SUCCESS"));
  for (const char* e : journal_exts) {
    EXPECT_FALSE(fs::exists(std::string("run") + e)) << e;
    EXPECT_FALSE(fs::exists(std::string("run") + e + ".part")) << e;
  }
}

// While the run works, no journal stands under its final name: each is written under its
// temporary name and renamed when the run has succeeded. A temporary file left by a killed
// run is replaced by the next one, and FILESTATUS = 'NEW' still refuses a final journal that
// exists, before any file is made.
TEST_F(SetupMain, JournalsAreWrittenUnderTemporaryNamesAndRenamedAtTheEnd) {
  write_model("hull", half_model(small_box(), 5));
  write_input("run", "hull.tvg", "FILESTATUS = 'NEW'");
  write_text("run.jou2.part", "left by a killed run");
  static std::vector<std::string> seen;
  static int steps = 0;
  seen.clear();
  steps = 0;
  setup_probe.after_step = [](SetupStep) {
    ++steps;
    for (const char* e : journal_exts) {
      if (fs::exists(std::string("run") + e)) seen.push_back(std::string("final ") + e);
      if (!fs::exists(std::string("run") + e + ".part")) seen.push_back(std::string("no temporary ") + e);
    }
  };
  ASSERT_EQ(run_prefix("run"), 0) << read_text("run.LIS");
  EXPECT_EQ(steps, 2);  // after the assembly and after the base flow
  EXPECT_TRUE(seen.empty()) << seen.front();
  for (const char* e : journal_exts) {
    EXPECT_TRUE(fs::exists(std::string("run") + e)) << e;
    EXPECT_FALSE(fs::exists(std::string("run") + e + ".part")) << e;
  }
  EXPECT_FALSE(read_records("run.jou3").records.empty());
  // a second run with status NEW finds the journals and makes nothing
  const auto before = read_text("run.jou2");
  setup_probe = {};
  EXPECT_NE(run_prefix("run"), 0);
  const auto lis = lines_of("run.LIS");
  EXPECT_TRUE(has_line(lis, " ERROR: Could not open jou-file")) << read_text("run.LIS");
  EXPECT_TRUE(has_text(lis, "run.jou1 exists")) << read_text("run.LIS");
  EXPECT_EQ(read_text("run.jou2"), before);
  for (const char* e : journal_exts) EXPECT_FALSE(fs::exists(std::string("run") + e + ".part")) << e;
}

// SIGTERM and SIGINT in the middle of the run: the journals under their temporary names are
// removed, the listing ends with the signal's line and the exit status is 128 + the signal.
struct InterruptCase {
  const char* name;
  int sig;
};
class SetupInterrupt : public SetupRun, public ::testing::WithParamInterface<InterruptCase> {};

TEST_P(SetupInterrupt, RemovesTheJournalsAndExitsWith128PlusTheSignal) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child runs in this test's folder, as it stands
  const InterruptCase& c = GetParam();
  write_model("hull", half_model(small_box(), 5));
  write_input("run", "hull.tvg", "B_FILTER = T, H1 = 2, H2 = 2, FILESTATUS = 'REPLACE'");
  write_text("run.jou3", "an older journal");
  static int sig = 0;
  sig = c.sig;
  setup_probe.after_step = [](SetupStep step) {
    if (step == SetupStep::base_flow) std::raise(sig);
  };
  EXPECT_EXIT(run_prefix("run"), ::testing::ExitedWithCode(128 + c.sig), "run interrupted by signal");
  const auto lis = lines_of("run.LIS");
  ASSERT_FALSE(lis.empty());
  EXPECT_EQ(lis.back(), " " + services::interrupt_line(c.sig)) << read_text("run.LIS");
  EXPECT_TRUE(has_line(lis, " Solving for the base-flow...")) << read_text("run.LIS");
  for (const char* e : journal_exts) EXPECT_FALSE(fs::exists(std::string("run") + e + ".part")) << e;
  // the journals of an earlier run under their final names are never touched
  EXPECT_EQ(read_text("run.jou3"), "an older journal");
  for (const char* e : {".jou1", ".jou1a", ".jou2", ".jou4"}) EXPECT_FALSE(fs::exists(std::string("run") + e)) << e;
  // a rerun completes and replaces the older journal
  setup_main_state = {};
  setup_probe = {};
  ASSERT_EQ(run_prefix("run"), 0) << read_text("run.LIS");
  EXPECT_FALSE(read_records("run.jou3").records.empty());
}

INSTANTIATE_TEST_SUITE_P(SetupMain, SetupInterrupt,
                         ::testing::Values(InterruptCase{"sigterm", SIGTERM}, InterruptCase{"sigint", SIGINT}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
struct FilterCase {
  const char* name;
  int fs_sheets;  // 0, 1 or 2 free-surface sheets in the model
};
class FilterList : public SetupRun, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(FilterList, OneFilePerFreeSurfaceSheetAndTheirNamesEndTheMatrixJournal) {
  const FilterCase& c = GetParam();
  const Box b = small_box();
  panel_fixture::Model m;
  if (c.fs_sheets == 2) {
    m = full_model(b, 5);
  } else {
    m = half_model(b, 5);
    if (c.fs_sheets == 0) m.patches.pop_back();
  }
  write_model("hull", m);
  write_input("run", "hull.tvg", "B_FILTER = T, H1 = 3, H2 = 4");
  // after each filter: the temporary names of the filter files written so far, none final
  static std::vector<std::vector<std::string>> written;
  written.clear();
  setup_probe.after_step = [](SetupStep step) {
    if (step != SetupStep::filter) return;
    std::vector<std::string> now;
    for (const char* name : {"run.jou05", "run.jou06"}) {
      if (fs::exists(std::string(name) + ".part")) now.push_back(std::string(name) + ".part");
      if (fs::exists(name)) now.push_back(name);
    }
    written.push_back(now);
  };
  ASSERT_EQ(run_prefix("run"), 0) << read_text("run.LIS");
  const auto lis = lines_of("run.LIS");
  EXPECT_EQ(lis.back(), " FINISHED: SUCCESS");
  EXPECT_TRUE(has_text(lis, "Cpu time used for creating b-spline filter"));

  std::vector<std::string> names;
  for (int j = 1; j <= c.fs_sheets; ++j) names.push_back(j == 1 ? "run.jou05" : "run.jou06");
  ASSERT_EQ(written.size(), names.size());
  for (std::size_t j = 0; j < names.size(); ++j) {
    std::vector<std::string> expected;
    for (std::size_t i = 0; i <= j; ++i) expected.push_back(names[i] + ".part");
    EXPECT_EQ(written[j], expected) << j;
  }
  // each file holds the filter of its sheet with the refinements of the input (dense, as the
  // negative threshold asks), renamed when the run succeeded
  const auto& g = panel_model::grid;
  int j = 0;
  for (int p = 1; p <= g.npatch; ++p) {
    if (g.KP(p) != 3) continue;
    const std::string& name = names.at(j);
    EXPECT_FALSE(fs::exists(name + ".part"));
    panel_model::BsplineFilter back, expected;
    ASSERT_EQ(run_until_stop([&] { panel_model::read_bspline_filter_2D(6, 41, name, back); }), 0) << name;
    ASSERT_EQ(run_until_stop([&] {
                panel_model::create_bspline_filter_2D(6, 3, 4, g.NP1(p), g.NP2(p), -0.001f, expected);
              }),
              0);
    EXPECT_EQ(back.ityp, 1) << name;
    EXPECT_EQ(back.n, g.NP(p)) << name;
    ASSERT_EQ(back.f.size(), expected.f.size()) << name;
    EXPECT_TRUE(std::equal(back.f.data(), back.f.data() + back.f.size(), expected.f.data())) << name;
    ++j;
  }
  EXPECT_EQ(j, c.fs_sheets);
  const RecordFile j2 = read_records("run.jou2");
  ASSERT_TRUE(j2.ok);
  ASSERT_GE(j2.records.size(), 2u);
  const std::string& count = j2.records[j2.records.size() - 2];
  const std::string& list = j2.records.back();
  ASSERT_EQ(count.size(), 4u);
  EXPECT_EQ(values_of<int>(count)[0], c.fs_sheets);
  ASSERT_EQ(list.size(), 200u * c.fs_sheets);
  for (int i = 0; i < c.fs_sheets; ++i) {
    std::string field = names[i];
    field.resize(200, ' ');
    EXPECT_EQ(list.substr(200 * i, 200), field);
  }
  // the systems come first: two systems of a half model, one of a full model, with pivots
  EXPECT_EQ(j2.records.size(), (c.fs_sheets == 2 ? 2u : 4u) + 2u);
}

INSTANTIATE_TEST_SUITE_P(SetupMain, FilterList,
                         ::testing::Values(FilterCase{"no_sheet", 0}, FilterCase{"one_sheet", 1},
                                           FilterCase{"two_sheets", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// The off-body stages as the main flow drives them: the user points reach them placed in the
// computation frame (a point within 0.001 input length units of the calm-water plane on it),
// the off-body journals are opened after "xoffbody.lis" exists, the rows run when there are
// evaluation points, and every off-body journal is closed and kept at the end.
TEST_F(SetupMain, OffBodyStagesGetPlacedPointsAndTheirJournals) {
  write_model("hull", half_model(small_box(), 5));
  write_input("run", "hull.tvg",
              "ALENGTH = 2, NOFFUDF = 3, XOFF = 4, 1, 0, YOFF = 2, 0, 0, ZOFF = -0.0005, -0.002, 0.0009");
  static std::vector<SetupStep> order;
  static bool point_file = false;
  order.clear();
  point_file = false;
  setup_probe.after_step = [](SetupStep step) {
    order.push_back(step);
    if (step != SetupStep::offbody_points) return;
    // the off-body journals are opened after the point file is written
    point_file = fs::exists("xoffbody.lis");
    for (const char* e : offbody_exts) EXPECT_FALSE(fs::exists(std::string("run") + e + ".part")) << e;
  };
  ASSERT_EQ(run_prefix("run"), 0) << read_text("run.LIS");
  EXPECT_TRUE(point_file);
  const OffbodyPointsModule& o = offbody_points;
  const std::vector<std::array<float, 3>> expected = {{2.0f, 1.0f, 0.0f}, {0.5f, 0.0f, -0.001f}, {0.0f, 0.0f, 0.0f}};
  ASSERT_EQ(o.NOFFUDF, 3);
  for (std::size_t i = 0; i < expected.size(); ++i)
    for (int d = 0; d < 3; ++d) EXPECT_FLOAT_EQ(o.xyzoff(d + 1, static_cast<int>(i) + 1), expected[i][d]) << i << " " << d;
  EXPECT_EQ(order, (std::vector<SetupStep>{SetupStep::offbody_points, SetupStep::assembly, SetupStep::offbody_rows,
                                           SetupStep::base_flow, SetupStep::offbody_journal}));
  const auto lis = lines_of("run.LIS");
  EXPECT_TRUE(has_line(lis, " Setting up off-body kinematics ..."));
  EXPECT_EQ(lis.back(), " FINISHED: SUCCESS");
  for (const char* e : offbody_exts) EXPECT_TRUE(fs::exists(std::string("run") + e)) << e;
  EXPECT_EQ(read_records("run.jou1off").records.size(), static_cast<std::size_t>(o.NEV));
  EXPECT_FALSE(read_records("run.jou3off").records.empty());
  EXPECT_EQ(values_of<int>(read_records("run.jouxoff").records.at(0)), (std::vector<int>{o.NOFF, 3}));
}

// The filter stage of this build: one filter file per free-surface sheet that the filter
// reader takes back, of the sheet's coefficient count.
TEST_F(SetupMain, FilterFilesOfTheBuildReadBack) {
  write_model("hull", full_model(small_box(), 5));
  write_input("run", "hull.tvg", "B_FILTER = T, H1 = 2, H2 = 2");
  ASSERT_EQ(run_prefix("run"), 0) << read_text("run.LIS");
  const auto& g = panel_model::grid;
  int j = 0;
  for (int p = 1; p <= g.npatch; ++p) {
    if (g.KP(p) != 3) continue;
    const std::string name = filter_file_name("run", ++j);
    panel_model::BsplineFilter f;
    const int status = run_until_stop([&] { panel_model::read_bspline_filter_2D(6, 41, name, f); });
    ASSERT_EQ(status, 0) << name;
    EXPECT_EQ(f.n, g.NP(p)) << name;
    EXPECT_EQ(f.ityp, 1) << name;  // dense, as the negative threshold asks
  }
  EXPECT_EQ(j, 2);
}

// ---------------------------------------------------------------------------------------------
TEST_F(SetupMain, WithoutInputArgumentThePrefixIsSetup) {
  write_model("hull", half_model(small_box(), 5));
  write_input("setup", "hull.tvg", "");
  ASSERT_EQ(run({}), 0) << read_text("setup.LIS");
  EXPECT_EQ(lines_of("setup.LIS").back(), " FINISHED: SUCCESS");
  EXPECT_TRUE(fs::exists("setup.jou2"));
  EXPECT_TRUE(fs::exists("setup_nml.log"));
}

TEST_F(SetupMain, AFileNamedLikeThePrefixIsReadBeforeThePrefixDotInp) {
  write_model("hull", half_model(small_box(), 5));
  write_input("run", "hull.tvg", "");
  // the file without extension names another journal prefix; both files must exist
  write_text("run", "&KELVO_INP\n FILE_TVG = 'hull.tvg', FILEJOU = 'other' /\n");
  ASSERT_EQ(run_prefix("run"), 0) << read_text("run.LIS");
  EXPECT_TRUE(fs::exists("other.jou2"));
  EXPECT_FALSE(fs::exists("run.jou2"));
  fs::remove("run.inp");
  EXPECT_NE(run_prefix("run"), 0);
  EXPECT_TRUE(has_line(lines_of("run.LIS"), "ERROR: The input file run.inp does not exist!!!"));
}

TEST_F(SetupMain, TooFewFreeSurfaceElementsWarnAndTheRunGoesOn) {
  write_model("hull", half_model(small_box(), 3));
  write_input("run", "hull.tvg", "");
  ASSERT_EQ(run_prefix("run"), 0) << read_text("run.LIS");
  const auto lis = lines_of("run.LIS");
  EXPECT_TRUE(has_text(lis, "WARNING: Too few elements on some free surface patches."));
  EXPECT_EQ(lis.back(), " FINISHED: SUCCESS");
}

// ---------------------------------------------------------------------------------------------
// The kernel count of the sea-bottom images: the smallest n with n depth >= 5 (waterline length).
struct KernelCase {
  const char* name;
  const char* items;
  float depth;     // nondimensional depth after the run
  int n_kernel;
  bool line;       // the listing shows " n_kernel"
};
class KernelCount : public SetupRun, public ::testing::WithParamInterface<KernelCase> {};

TEST_P(KernelCount, FollowsTheDepthAndTheWaterline) {
  const KernelCase& c = GetParam();
  // a waterline of 2 length units, 1 in the computation frame with ALENGTH = 2
  write_model("hull", half_model(small_box(), 5));
  write_input("run", "hull.tvg", std::string("ALENGTH = 2, ") + c.items);
  ASSERT_EQ(run_prefix("run"), 0) << read_text("run.LIS");
  EXPECT_FLOAT_EQ(setup_main_state.sea_depth, c.depth);
  EXPECT_EQ(setup_main_state.n_kernel, c.n_kernel);
  EXPECT_EQ(has_text(lines_of("run.LIS"), " n_kernel"), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    SetupMain, KernelCount,
    ::testing::Values(KernelCase{"deep_water", "", -0.5f, 0, false},
                      KernelCase{"zero_depth", "SEA_DEPTH = 0", 0.0f, 0, false},
                      KernelCase{"finite_depth", "SEA_DEPTH = 4", 2.0f, 3, true},
                      KernelCase{"given_count", "SEA_DEPTH = 4, N_KERNEL = 4", 2.0f, 4, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SetupMain, MirroredSizingDoublesThePatchAndUnknownTablesOnly) {
  write_model("hull", half_model(small_box(), 5));
  for (int ifsbc : {1, 3}) {
    write_input("run" + std::to_string(ifsbc), "hull.tvg", "IFSBC = " + std::to_string(ifsbc));
    ASSERT_EQ(run_prefix("run" + std::to_string(ifsbc)), 0);
    const auto& g = panel_model::grid;
    const int npatch = 5;
    const int factor = ifsbc == 3 ? 2 : 1;
    EXPECT_EQ(g.npatch, npatch);
    EXPECT_EQ(setup_main_state.maxsh, factor * npatch);
    EXPECT_EQ(g.NP1.extent(1), factor * npatch);
    EXPECT_EQ(g.nslot, factor * g.ntot);
  }
}

// ---------------------------------------------------------------------------------------------
TEST_F(SetupMain, PreScanCountsBothLayoutsAndTheFreeSurfaceFile) {
  const Box b = small_box();
  panel_fixture::Model hull;
  hull.isym = 1;
  hull.patches = half_hull(b);
  panel_fixture::Model fsm;
  fsm.isym = 0;
  fsm.current_layout = false;
  fsm.patches = {fs_ring(b, 6, 8.0)};
  panel_fixture::write("hull.tvg", hull);
  panel_fixture::write("fs.tvg", fsm);
  long hull_unknowns = 0, hull_nodes = 0;
  for (const auto& p : hull.patches) {
    hull_unknowns += (p.n1 + 2) * (p.n2 + 2);
    hull_nodes += (p.n1 + 1) * (p.n2 + 1);
  }
  const auto& f = fsm.patches[0];
  for (const char* fs_name : {"0", "fs.tvg"}) {
    fio::OpenSpec spec;
    spec.file = "hull.tvg";
    spec.status = "OLD";
    ASSERT_EQ(fio::OPEN(10, spec), 0);
    int npatch = 0, ntot = 0, isym = -1;
    long nodes = 0;
    std::string message;
    ASSERT_EQ(scan_tvg_dims(10, fs_name, npatch, ntot, isym, nodes, message), 0) << message;
    const bool pair = std::string(fs_name) != "0";
    EXPECT_EQ(npatch, pair ? 5 : 4);
    EXPECT_EQ(ntot, hull_unknowns + (pair ? (f.n1 + 2) * (f.n2 + 2) : 0));
    EXPECT_EQ(nodes, hull_nodes + (pair ? (f.n1 + 1) * (f.n2 + 1) : 0));
    EXPECT_EQ(isym, pair ? 0 : 1);  // the free-surface file's flag wins
    // the hull file is closed; the free-surface file is left open on the unit
    EXPECT_EQ(fio::unit_is_open(10), pair);
    (void)fio::CLOSE(10);
  }
  // a truncated file and a missing free-surface file end with a status and a message
  write_text("short.tvg", read_text("hull.tvg").substr(0, 200));
  fio::OpenSpec spec;
  spec.file = "short.tvg";
  spec.status = "OLD";
  ASSERT_EQ(fio::OPEN(10, spec), 0);
  int npatch = 0, ntot = 0, isym = 0;
  long nodes = 0;
  std::string message;
  EXPECT_EQ(scan_tvg_dims(10, "0", npatch, ntot, isym, nodes, message), -1);
  EXPECT_NE(message.find("short.tvg"), std::string::npos) << message;
  spec.file = "hull.tvg";
  ASSERT_EQ(fio::OPEN(10, spec), 0);
  EXPECT_EQ(scan_tvg_dims(10, "missing.tvg", npatch, ntot, isym, nodes, message), -1);
  EXPECT_NE(message.find("missing.tvg"), std::string::npos) << message;
}

TEST_F(SetupMain, HullAndFreeSurfaceFilesReadAsOneModel) {
  const Box b = small_box();
  panel_fixture::Model hull;
  hull.isym = 1;
  hull.patches = half_hull(b);
  panel_fixture::Model fsm;
  fsm.isym = 1;
  fsm.patches = {fs_ring(b, 5, 8.0)};
  panel_fixture::write("hull.tvg", hull);
  panel_fixture::write("fs.tvg", fsm);
  write_input("run", "hull.tvg", "FILE_FS = 'fs.tvg'");
  ASSERT_EQ(run_prefix("run"), 0) << read_text("run.LIS");
  EXPECT_EQ(panel_model::grid.npatch, 5);
  EXPECT_EQ(panel_model::grid.KP(5), 3);
  EXPECT_EQ(read_records("run.jou1").records.size(), static_cast<std::size_t>(panel_model::grid.ntot));
}

// ---------------------------------------------------------------------------------------------
// The N x N records of .jou2 split into subrecords when they exceed the subrecord limit (as
// records of 2 GiB and more do), and hold the same values as one subrecord does.
TEST_F(SetupMain, LongRecordsAreWrittenAsSubrecords) {
  write_model("hull", half_model(small_box(), 5));
  write_input("one", "hull.tvg", "");
  write_input("split", "hull.tvg", "");
  ASSERT_EQ(run_prefix("one"), 0);
  fio::detail::set_max_subrecord_length(4000);
  const int status = run_prefix("split");
  fio::detail::set_max_subrecord_length(0);
  ASSERT_EQ(status, 0) << read_text("split.LIS");
  const RecordFile a = read_records("one.jou2"), b = read_records("split.jou2");
  ASSERT_TRUE(a.ok);
  ASSERT_TRUE(b.ok);
  ASSERT_EQ(a.records.size(), b.records.size());
  for (std::size_t r = 0; r < a.records.size(); ++r) {
    EXPECT_EQ(a.subrecords[r], 1);
    const std::size_t bytes = a.records[r].size();
    EXPECT_EQ(b.subrecords[r], static_cast<int>((bytes + 3999) / 4000)) << r;
    EXPECT_EQ(a.records[r], b.records[r]) << r;
  }
  // gfortran reads the split records as the whole ones
  const int n = panel_model::grid.ntot;
  EXPECT_EQ(fortran_report("split", n, 1, 1), expected_report("one", n, 1, 1));
  // and so does our runtime
  fio::OpenSpec spec;
  spec.file = "split.jou2";
  spec.status = "OLD";
  spec.form = "UNFORMATTED";
  ASSERT_EQ(fio::OPEN(40, spec), 0);
  Jou2Contents back;
  std::string message;
  ASSERT_EQ(read_jou2(40, panel_model::grid.ntot, 1, 1, false, back, message), 0) << message;
  EXPECT_EQ(std::memcmp(back.sym.matrix.data(), a.records[0].data(), a.records[0].size()), 0);
}

}  // namespace
}  // namespace kelvo::setup::test
