// The animation file writer: every file a test writes goes through the block walker.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/tests/scratch_root.hpp"
#include "services/tests/vtf_walker.hpp"
#include "services/vtf.hpp"

namespace ks = kelvo::services;
namespace fs = std::filesystem;
using kelvo::vtf_test::VtfFile;
using kelvo::vtf_test::walk_vtf;

namespace {

// Starts from an empty folder each time, so that a file left by an earlier run can't satisfy or
// break a check such as the one that b.vtf does not exist. Each test passes its own sub and stays
// apart from the others.
fs::path work_dir(const char* sub) {
  fs::path d = kelvo::fio::test_support::work_root() / sub;
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

struct CreateCase {
  const char* label;
  // One kind per block: 0 carries no results, 1 scalars, 2 vectors, 3 both. The number of kinds is
  // the nb handed to vtf_create.
  std::vector<int> kinds;
  int first, interval, s_count, slamming;
  std::string geometry;
  std::vector<int> definitions;  // types in file order
  std::size_t blocks;            // blocks of the file
};

std::string letters(int n) {
  std::string s;
  for (int k = 0; k < n; ++k) s += static_cast<char>('a' + k % 26);
  return s;
}

// Closes the file before walking it, so the walker sees what a finished run leaves. With s_count 0
// the computed last lies one interval before first; the writer ignores last, so this does no harm.
VtfFile create_and_walk(const fs::path& file, const CreateCase& c, float dt = 0.1f) {
  const int nb = static_cast<int>(c.kinds.size());
  const int last = c.first + c.interval * (c.s_count - 1);
  ks::vtf_create(file.c_str(), c.geometry.c_str(), nb, c.kinds.data(), dt, c.first, c.interval, last, c.s_count,
                 c.slamming);
  ks::vtf_close();
  return walk_vtf(file);
}

}  // namespace

TEST(VtfCreate, DefinitionsFollowStepsKindsAndSlamming) {
  const fs::path dir = work_dir("create");
  // The expected 10 blocks are the string, the geometry, four scalar definitions, three vector
  // definitions and one transformation definition. Slamming 1 adds scalar type 9 and gives 11;
  // without steps only the first two remain.
  const std::vector<CreateCase> cases = {
      {"no steps: header, string and geometry only", {3, 3}, 1, 1, 0, 1, "g", {}, 2},
      {"slamming 0", {3, 0}, 1, 2, 3, 0, "g", {1, 3, 5, 7, 2, 4, 6}, 10},
      {"slamming 1", {3}, 5, 5, 2, 1, "g", {1, 3, 5, 7, 9, 2, 4, 6}, 11},
      {"kinds 0, 1, 2", {0, 1, 2}, 1, 1, 1, 0, letters(79), {1, 3, 5, 7, 2, 4, 6}, 10},
      {"geometry name of 80 characters", {2}, 1, 1, 1, 0, letters(80), {1, 3, 5, 7, 2, 4, 6}, 10},
  };
  for (const CreateCase& c : cases) {
    SCOPED_TRACE(c.label);
    const VtfFile f = create_and_walk(dir / "c.vtf", c);
    // The streamed operand is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(f.faults.empty()) << f.faults.front();
    // An assertion and not an expectation, since the lines below index the blocks directly.
    ASSERT_EQ(f.blocks.size(), c.blocks);
    EXPECT_EQ(f.blocks[0].kind, ks::VTF_INTERNALSTRING);
    EXPECT_EQ(f.blocks[0].id, 30001);
    EXPECT_EQ(f.blocks[0].text(f.blocks[0].data, 0), "KELVO");
    const auto& g = f.blocks[1];
    EXPECT_EQ(g.kind, ks::VTF_GEOMETRY);
    // A text field has 80 bytes and its last is kept for a NUL: the name of 79 letters comes back
    // whole, the one of 80 loses its last letter.
    EXPECT_EQ(g.text(g.header, 0), c.geometry.substr(0, 79));
    EXPECT_EQ(g.header[79], 0);
    const int nb = static_cast<int>(c.kinds.size());
    // The fixed geometry fields take 104 bytes and the block numbers 1 to nb follow, 4 bytes each,
    // so number k lies at 100 + 4k.
    ASSERT_EQ(g.data_length, 104 + 4 * nb);
    EXPECT_EQ(g.di(88), nb);
    EXPECT_EQ(g.di(96), -1);
    for (int k = 1; k <= nb; ++k) EXPECT_EQ(g.di(100 + 4 * k), k);
    EXPECT_EQ(f.definition_order, c.definitions);
    // The ids of each definition: the blocks that carry the result, at every step.
    for (const auto* d : f.all(ks::VTF_SCALAR_DEF)) {
      // p is the start of the current step's group in the data. A group is 92 bytes (counter,
      // 80-byte name, time at 84, id count at 88) and then its ids, so its size depends on the ids
      // just read.
      std::size_t p = 0;
      for (int k = 1; k <= c.s_count; ++k) {
        const int s = c.first + (k - 1) * c.interval;
        std::vector<int> want, got;
        // Blocks count from 1 while kinds is indexed from 0. For kinds {3, 0}, step 3 and type 1,
        // only block 1 qualifies, with id 10 * ((3 - 1) * 2 + 1) + 1 = 51.
        for (int b = 1; b <= nb; ++b)
          if (c.kinds[b - 1] == 1 || c.kinds[b - 1] == 3) want.push_back(10 * ((s - 1) * nb + b) + d->id);
        for (int j = 0; j < d->di(p + 88); ++j) got.push_back(d->di(p + 92 + 4 * j));
        EXPECT_EQ(got, want);
        EXPECT_FLOAT_EQ(d->df(p + 84), static_cast<float>(s) * 0.1f);
        p += 92 + 4 * got.size();
      }
    }
    for (const auto* d : f.all(ks::VTF_VECTOR_DEF)) {
      int m = 0;
      for (int kd : c.kinds) m += kd == 2 || kd == 3;
      EXPECT_EQ(d->di(88), m);
    }
    const auto tr = f.all(ks::VTF_TRANSFORM_DEF);
    // One definition covers all steps, and there is none when the file has no steps.
    ASSERT_EQ(tr.size(), c.s_count >= 1 ? 1u : 0u);
    if (!tr.empty()) {
      EXPECT_EQ(tr[0]->text(tr[0]->header, 0), "Transformation matrix for external geometry");
      // Unlike the result definitions these groups have a fixed size of 96 bytes, with the step
      // number as the last word.
      for (int k = 1; k <= c.s_count; ++k) EXPECT_EQ(tr[0]->di(96 * (k - 1) + 92), c.first + (k - 1) * c.interval);
    }
  }
}

TEST(VtfCreate, StepNamesCarryTheTimeWithThreeDecimals) {
  const fs::path dir = work_dir("names");
  // Steps 3 and 7 at 0.25 s each give the times 0.75 and 1.75. The empty definitions and the block
  // count 0 are not compared in this test.
  const VtfFile f = create_and_walk(dir / "n.vtf", {"", {3}, 3, 4, 2, 0, "g", {}, 0}, 0.25f);
  const auto* d = f.find(ks::VTF_SCALAR_DEF, 1);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->text(d->header, 0), "Total Pressure");
  EXPECT_EQ(d->text(d->data, 4), "Time = 0.750(sec)   Step:");
  // The single block carries scalars, so the first group is 92 + 4 bytes long and the second
  // starts at 96.
  EXPECT_EQ(d->text(d->data, 96 + 4), "Time = 1.750(sec)   Step:");
}

TEST(VtfResults, IdsBindBlockStepAndType) {
  const fs::path dir = work_dir("ids");
  const int kinds[2] = {0, 3};
  // Two blocks and the steps 1 and 3 (first 1, interval 2). Block 1 has kind 0 and gets nodes and
  // elements but no results.
  ks::vtf_create((dir / "r.vtf").c_str(), "g", 2, kinds, 1.0f, 1, 2, 3, 2, 0);
  const float xyz[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  const int quad[4] = {1, 2, 3, 4};
  const float line_xyz[6] = {0, 0, 0, 0, 0, 1};
  const int line[2] = {1, 2};
  ks::vtf_write_nodes_elements("Hull  1", 1, 2, line_xyz, 1, line, ks::VTF_LINE);
  // Four nodes and one element here must agree with the four vectors and the one scalar written
  // below, because the walker compares these counts.
  ks::vtf_write_nodes_elements("Dry part", 2, 4, xyz, 1, quad, ks::VTF_QUAD);
  // Writes each result the definitions announce for block 2: ids 21 to 27 at step 1 and 61 to 67
  // at step 3. Leaving one out, or adding type 9, would make the two id sets differ.
  for (int s : {1, 3}) {
    const float p[1] = {2.5f};
    for (int t : {1, 3, 5, 7}) ks::vtf_write_scalar(p, 1, 2, s, t);
    for (int t : {2, 4, 6}) ks::vtf_write_vector(xyz, 4, 2, s, t);
    const float m[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    ks::vtf_write_transformations(-99, s, m);
  }
  ks::vtf_close();
  const VtfFile f = walk_vtf(dir / "r.vtf");
  EXPECT_TRUE(f.faults.empty()) << f.faults.front();
  EXPECT_EQ(f.defined_ids, f.result_ids);
  ASSERT_NE(f.find(ks::VTF_RESULTS, 67), nullptr);  // step 3, block 2, type 7
  const auto* r = f.find(ks::VTF_RESULTS, 67);
  EXPECT_EQ(r->hi(0), 1);
  EXPECT_EQ(r->hi(4), 2);
  EXPECT_FLOAT_EQ(r->df(0), 2.5f);
  const auto* e = f.find(ks::VTF_ELEMENTS, 1);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->text(e->header, 4), "Hull  1");
  EXPECT_EQ(e->di(0), ks::VTF_LINE);
  // A transformation block is found by its step number, which the definition stores in its group
  // for that step.
  const auto* t = f.find(ks::VTF_TRANSFORM_VALUES, 3);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->hi(0), -1);
  EXPECT_EQ(t->hi(4), -99);
  for (int k = 0; k < 12; ++k) EXPECT_FLOAT_EQ(t->df(4 * k), static_cast<float>(k + 1));
  EXPECT_EQ(ks::VTF_STATE.NB, 0);
}

TEST(VtfCreate, AnOpenFileIsRefusedAndKeepsItsBlockCount) {
  const fs::path dir = work_dir("twice");
  const int kinds[2] = {3, 3};
  ks::vtf_create((dir / "a.vtf").c_str(), "g", 2, kinds, 1.0f, 1, 1, 1, 1, 0);
  // Can be measured while the file is open because the writer flushes after each block.
  const auto size_before = fs::file_size(dir / "a.vtf");
  testing::internal::CaptureStderr();
  const int one[1] = {3};
  // Asks for one block instead of two, so a refused call that still stored its count would show in
  // the checks below.
  ks::vtf_create((dir / "b.vtf").c_str(), "g", 1, one, 1.0f, 1, 1, 1, 1, 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "File already open!\nError creating VTF file:\n" + (dir / "b.vtf").string() + "\n");
  EXPECT_FALSE(fs::exists(dir / "b.vtf"));
  EXPECT_EQ(ks::VTF_STATE.NB, 2);
  EXPECT_EQ(fs::file_size(dir / "a.vtf"), size_before);
  const float p[1] = {1};
  // Written after the refusal to prove that file a still accepts blocks and that ids still use its
  // own count: with a count of 1 the id would be the same at step 1, so the check of the count
  // above is the one that tells them apart.
  ks::vtf_write_scalar(p, 1, 2, 1, 1);
  ks::vtf_close();
  const VtfFile f = walk_vtf(dir / "a.vtf");
  EXPECT_TRUE(f.faults.empty());
  EXPECT_NE(f.find(ks::VTF_RESULTS, 10 * 2 + 1), nullptr);  // id of block 2 with NB = 2
}

TEST(VtfPlot, SeriesEndWithOneMarkerAfterTheLast) {
  const fs::path dir = work_dir("plot");
  const int kinds[1] = {3};
  // With s_count 0 the file holds only the string and geometry blocks, and the plot becomes the
  // third block.
  ks::vtf_create((dir / "p.vtf").c_str(), "g", 1, kinds, 1.0f, 1, 1, 1, 0, 0);
  ks::vtf_write_2dplot_header(3, 2, "Global loads");
  const float v[4] = {0.5f, 1.0f, -2.0f, 3.0f};
  // The header promised three series, so exactly three calls follow with i counting up; the call
  // with i equal to 3 closes the block.
  for (int i = 1; i <= 3; ++i) ks::vtf_write_2dplot(i, v, 2, 3, ("L1 1" + std::to_string(i)).c_str());
  ks::vtf_close();
  const VtfFile f = walk_vtf(dir / "p.vtf");
  EXPECT_TRUE(f.faults.empty()) << f.faults.front();
  ASSERT_EQ(f.blocks.size(), 3u);
  const auto& b = f.blocks[2];
  EXPECT_EQ(b.kind, ks::VTF_PLOT);
  EXPECT_EQ(b.text(b.header, 0), "Job name: Global loads");
  EXPECT_EQ(b.text(b.header, 80), "Time (s)");
  EXPECT_EQ(b.text(b.header, 160), "Value");
  EXPECT_FLOAT_EQ(b.f32(b.header, 240), 3.0e38f);
  EXPECT_EQ(b.hi(264), 3);
  // A series of two points takes 96 + 2 * 8 = 112 bytes, so the third starts at 224.
  EXPECT_EQ(b.text(b.data, 2 * 112), "L1 13");
  // pairs (x, y)
  EXPECT_FLOAT_EQ(b.df(96), 0.5f);
  // v holds both x values first and then both y values, while the file alternates them: (0.5, -2)
  // and (1, 3).
  EXPECT_FLOAT_EQ(b.df(100), -2.0f);
  EXPECT_FLOAT_EQ(b.df(104), 1.0f);
  EXPECT_FLOAT_EQ(b.df(108), 3.0f);
}

TEST(VtfFailures, MessagesOnStderrAndTheRunGoesOn) {
  const fs::path dir = work_dir("fail");
  const int kinds[1] = {3};
  struct Case {
    const char* label;
    std::string file;
    std::string messages;
  };
  const std::string missing = (dir / "no" / "such" / "x.vtf").string();
  // The first case fails on opening the file, the second opens the device and fails when the first
  // bytes are flushed. Both end in the same two messages.
  const Case cases[] = {
      {"no such folder", missing, "Error creating VTF file:\n" + missing + "\n"},
      {"full disk", "/dev/full", "Error creating VTF file:\n/dev/full\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    testing::internal::CaptureStderr();
    ks::vtf_create(c.file.c_str(), "g", 1, kinds, 1.0f, 1, 1, 1, 1, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.messages);
    // Needed between the cases: after the failed write the device is still open and would make the
    // next vtf_create refuse. After the failed open it does nothing.
    ks::vtf_close();
  }
  // Every later block on a full disk reports its own message.
  ks::VTF_STATE.file = std::fopen("/dev/full", "wb");
  ASSERT_NE(ks::VTF_STATE.file, nullptr);
  testing::internal::CaptureStderr();
  const float v[12] = {};
  const int q[4] = {1, 2, 3, 4};
  // Gives one message and not two, since the elements are not tried once the nodes have failed.
  ks::vtf_write_nodes_elements("b", 1, 4, v, 1, q, ks::VTF_QUAD);
  ks::vtf_write_scalar(v, 1, 1, 1, 1);
  ks::vtf_write_vector(v, 1, 1, 1, 2);
  ks::vtf_write_2dplot_header(1, 1, "j");
  ks::vtf_write_2dplot(1, v, 1, 1, "s");
  ks::vtf_write_transformations(-99, 1, v);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error writing nodes\nError writing scalar result\nError writing vector result\n"
            "Error writing 2dplotseries\nError writing 2dplotseries\nError writing transformation matrices\n");
  ks::vtf_close();
}
