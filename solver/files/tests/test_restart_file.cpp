// The restart file: layout, round trip, the checks of a file that does not fit the run, a failed
// write that keeps the last good file, and a restarted run that continues bit for bit.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "solver/setup/tests/motion_fixture.hpp"
#include "platform/fio.hpp"
#include "solver/files/restart_file.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver {
namespace {

namespace fs = std::filesystem;
using test::Oscillator;

// The saves and the reads share this one unit, so READ_RESTART has to leave it closed; the round
// trip checks that it does.
constexpr int kUnit = 77;

// The sizes that decide which records a file has and how long they are. The tests fill it by
// position, so Counts{5, 1, 7, 14, 2, 3} means ntot 5, isym 1, nmot 7, n_points 14, IRUD 2,
// N_window 3, and a field moved or inserted here changes their meaning without a compile error.
// isym 1 adds a second set of seven problem histories; IRUD of 1 or more adds the two auto-pilot
// records.
struct Counts {
  int ntot = 5, isym = 0, nmot = 7, n_points = 9, IRUD = 0, N_window = 3;
};

// The arrays of one run, with every value distinct.
struct Saved {
  Counts c;
  // The first index is the problem, symmetric (0) or antisymmetric (1), the second the history.
  // Both sets are allocated whatever isym is, so state() can hand out both.
  FArray<float, 2> prob[2][7];
  MotionHistories mh;
  FArray<float, 2> stiff{4, 3}, damp{4, 3};
  FArray<float, 1> pressure;
  AutopilotState ap;

  explicit Saved(Counts counts) : c(counts) {
    // Lowest level of each history; the highest is 5 in all seven. As the file leaves level 5 out,
    // the first history stores levels 1 to 4 (16 bytes an unknown), the next five store levels 3
    // and 4 (8 bytes), and the last stores level 4 alone (4 bytes).
    const int lo[7] = {1, 3, 3, 3, 3, 3, 4};
    for (auto& p : prob)
      for (int i = 0; i < 7; ++i) p[i].resize({lo[i], 5}, c.ntot);
    mh.allocate(c.nmot);
    pressure.resize(c.n_points);
  }
  // One running value goes through all arrays, so a record read into the wrong array, or shifted
  // by an element, gives a wrong number. Another seed gives other contents, which the failed-write
  // test relies on.
  void fill(float seed) {
    float v = seed;
    auto next = [&] { return v += 0.001f; };
    for (auto& p : prob)
      for (auto& a : p)
        for (float& x : a) x = next();
    for (auto* a : {&mh.sdis, &mh.svel, &mh.sdisint, &mh.sforce, &mh.sdisdot, &mh.sacc, &mh.sdisddot})
      for (float& x : *a) x = next();
    for (auto* a : {&mh.x0tvg, &mh.y0tvg, &mh.surge_integral})
      for (float& x : *a) x = next();
    for (auto* a : {&stiff, &damp})
      for (float& x : *a) x = next();
    for (float& x : pressure) x = next();
    ap.samples = 2;
    // The constructor does not size the auto-pilot vectors, so they get their lengths here. With
    // IRUD 0 rudder_angle is empty, while the windows still hold values that the file does not
    // keep.
    ap.rudder_angle.assign(c.IRUD, 0.0f);
    for (float& x : ap.rudder_angle) x = next();
    for (auto& w : ap.window) {
      w.assign(c.N_window, 0.0f);
      for (float& x : w) x = next();
    }
  }
  // Builds a view, not a copy: the state points at this object's arrays, so a read through it
  // fills this Saved, which must outlive it. The checksum, memory-flow and level-history fields
  // are left for the tests that need them.
  RestartState state() {
    RestartState s;
    s.ntot = c.ntot, s.isym = c.isym, s.nmot = c.nmot, s.n_points = c.n_points, s.IRUD = c.IRUD;
    s.N_window = c.N_window;
    ProblemHistories* ph[2] = {&s.sym, &s.asym};
    for (int q = 0; q < 2; ++q) {
      auto& p = prob[q];
      *ph[q] = {&p[0], &p[1], &p[2], &p[3], &p[4], &p[5], &p[6]};
    }
    s.motion = &mh, s.spring_stiffness = &stiff, s.spring_damping = &damp, s.total_pressure = &pressure;
    s.autopilot = &ap;
    return s;
  }
};

// Returns the status of OPEN, 0 on success. Status OLD asks for an existing file, so a save that
// left none shows up here.
int open_restart(const std::string& name) {
  fio::OpenSpec spec;
  spec.file = name;
  spec.status = "OLD";
  spec.action = "READ";
  spec.form = "UNFORMATTED";
  return fio::OPEN(kUnit, spec);
}

// Lengths of the records of a sequential unformatted file, from its markers.
std::vector<std::int32_t> record_lengths(const std::string& bytes) {
  std::vector<std::int32_t> v;
  std::size_t at = 0;
  while (at + 4 <= bytes.size()) {
    std::int32_t n = 0;
    std::memcpy(&n, bytes.data() + at, 4);
    v.push_back(n);
    at += 8 + static_cast<std::size_t>(n);
  }
  EXPECT_EQ(at, bytes.size());
  return v;
}

using RestartFile = test::InScratchDir;

// Runs the save, then the read into `into`; returns the stop status (-1 when both returned).
int save_and_read(Saved& from, Saved& into, float t_written, float tstep, int step = 200) {
  return test::run_with_listing("listing", [&] {
    RestartState w = from.state();
    WRITE_SAVE(step, t_written, w, kUnit, "ship.restar");
    ASSERT_EQ(open_restart("ship.restar"), 0);
    // The first record is read on its own and its contents handed to READ_RESTART, which goes on
    // from there on the same unit, so the two calls must keep this order.
    const RestartStep first = read_restart_step(kUnit);
    EXPECT_EQ(first.step, step);
    RestartState r = into.state();
    READ_RESTART(r, kUnit, first, tstep);
  });
}

TEST_F(RestartFile, RecordsInTheirLayout) {
  // The two cases take both sides of each optional block: no antisymmetric histories and no
  // rudders, then both.
  for (const Counts c : {Counts{}, Counts{5, 1, 7, 14, 2, 3}}) {
    SCOPED_TRACE(c.isym * 10 + c.IRUD);
    Saved s(c);
    s.fill(1.0f);
    ASSERT_EQ(test::run_with_listing("listing", [&] { WRITE_SAVE(100, 10.0f, s.state(), kUnit, "ship.restar"); }),
              -1);
    // Record 1 holds the step and the time, 4 bytes each.
    std::vector<std::int32_t> want{8};
    const int n = c.ntot, m = c.nmot;
    // Seven lengths a problem, once for isym 0 and twice for isym 1. With 5 unknowns they are 80
    // bytes, five times 40, and 20.
    for (int q = 0; q <= c.isym; ++q) want.insert(want.end(), {16 * n, 8 * n, 8 * n, 8 * n, 8 * n, 8 * n, 4 * n});
    // Four levels of m modes at 4 bytes each, 112 bytes for 7 modes.
    for (int k = 0; k < 7; ++k) want.push_back(16 * m);
    // Three histories of four levels without a mode index, the two 4 by 3 spring arrays, and one
    // float for each pressure point.
    want.insert(want.end(), {16, 16, 16, 48, 48, 4 * c.n_points});
    // The auto-pilot pair: the sample count together with the rudder angles, 12 bytes for 2
    // rudders, then four windows of N_window floats, 48 bytes for 3.
    if (c.IRUD >= 1) want.insert(want.end(), {4 + 4 * c.IRUD, 16 * c.N_window});
    EXPECT_EQ(record_lengths(test::slurp("ship.restar")), want);
    // the stored levels of sdis, mode 1 first, oldest first
    const std::string b = test::slurp("ship.restar");
    std::size_t at = 0;
    // Skips the records ahead of sdis with their markers: record 1 and seven histories, or
    // fourteen when isym is 1. The 4 added in the copy below passes the leading marker of sdis
    // itself.
    for (std::size_t r = 0; r < (c.isym ? 15u : 8u); ++r) at += 8 + want[r];
    float first[4];
    std::memcpy(first, b.data() + at + 4, 16);
    for (int l = 1; l <= 4; ++l) EXPECT_EQ(first[l - 1], s.mh.sdis(l, 1));
    // A save goes through this temporary name, the one the failed-write test blocks, and a good
    // save must not leave it behind.
    EXPECT_FALSE(fs::exists("ship.restar.tmp"));
  }
}

TEST_F(RestartFile, RoundTripRestoresEveryStoredLevel) {
  for (const Counts c : {Counts{}, Counts{4, 1, 8, 12, 3, 5}}) {
    SCOPED_TRACE(c.isym * 10 + c.IRUD);
    // Only from is filled, so a value in into that matches it has come through the file.
    Saved from(c), into(c);
    from.fill(2.0f);
    ASSERT_EQ(save_and_read(from, into, 20.0f, 0.1f), -1) << test::slurp("listing");
    for (int q = 0; q <= c.isym; ++q)
      for (int i = 0; i < 7; ++i) {
        const FArray<float, 2>& a = from.prob[q][i];
        const FArray<float, 2>& b = into.prob[q][i];
        // Level 5 is not stored; the reader fills it with the level below. The last history has
        // levels 4 and 5 only, so there the inner loop checks level 4 and both restored levels
        // equal the saved level 4.
        const long hi = a.ubound(1);
        for (int p = 1; p <= c.ntot; ++p) {
          for (long l = a.lbound(1); l < hi; ++l) EXPECT_EQ(b(l, p), a(l, p));
          EXPECT_EQ(b(hi, p), a(hi - 1, p));
        }
      }
    // Three arrays stand for the seven motion histories: levels 1 to 4 come from the file and
    // level 5 repeats level 4.
    for (const auto& [x, y] : {std::pair{&from.mh.sdis, &into.mh.sdis}, std::pair{&from.mh.sforce, &into.mh.sforce},
                               std::pair{&from.mh.sdisddot, &into.mh.sdisddot}})
      for (int k = 1; k <= c.nmot; ++k) {
        for (int l = 1; l <= 4; ++l) EXPECT_EQ((*y)(l, k), (*x)(l, k));
        EXPECT_EQ((*y)(5, k), (*x)(4, k));
      }
    EXPECT_EQ(into.mh.surge_integral(5), from.mh.surge_integral(4));
    EXPECT_EQ(into.mh.y0tvg(2), from.mh.y0tvg(2));
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(into.damp(i, 3), from.damp(i, 3));
    for (int i = 1; i <= c.n_points; ++i) EXPECT_EQ(into.pressure(i), from.pressure(i));
    // With IRUD 0 the file has no auto-pilot records, so the count stays 0 although fill set it to
    // 2 in from.
    EXPECT_EQ(into.ap.samples, c.IRUD ? 2 : 0);
    // Comparing whole vectors also checks the length, which the constructor of Saved does not set
    // in into.
    EXPECT_EQ(into.ap.rudder_angle, from.ap.rudder_angle);
    if (c.IRUD) {
      EXPECT_EQ(into.ap.window[3], from.ap.window[3]);
    }
    EXPECT_FALSE(fio::unit_is_open(kUnit));
  }
}

// One refusal: the counts the file is written with, those of the run that reads it, and a piece of
// text the listing must contain.
struct MismatchCase {
  const char* what;
  Counts written, run;
  const char* message;
};

TEST_F(RestartFile, FileOfAnotherModelIsRefusedNamingTheRecord) {
  const Counts base{5, 0, 7, 9, 0, 3};
  // Starting from a copy of base, file and run differ in a single count. The window case turns a
  // rudder on in both, because without one the window is not stored.
  auto with = [&](auto f) {
    Counts c = base;
    f(c);
    return c;
  };
  // The record numbers in the messages go by content, not by position: 2 to 8 and 9 to 15 are the
  // two problems' histories, 16 is sdis in either case. An unmirrored run skips 9 to 15, so in a
  // mirrored file it meets an antisymmetric potential of 16 * 5 = 80 bytes where it expects sdis
  // with 16 * 7 = 112, and reports record 16.
  const MismatchCase cases[] = {
      {"mirrored file, unmirrored run", with([](Counts& c) { c.isym = 1; }), base,
       "record 16 (sdis) holds 80 bytes, this run needs 112"},
      {"unmirrored file, mirrored run", base, with([](Counts& c) { c.isym = 1; }),
       "record 9 (potential (antisymmetric)) holds 112 bytes, this run needs 80"},
      {"other unknowns", with([](Counts& c) { c.ntot = 6; }), base, "record 2 (potential) holds 96 bytes"},
      {"other modes", with([](Counts& c) { c.nmot = 8; }), base, "record 16 (sdis) holds 128 bytes"},
      {"other points", with([](Counts& c) { c.n_points = 10; }), base, "record 28 (total pressure) holds 40 bytes"},
      {"rudders added", base, with([](Counts& c) { c.IRUD = 2; }), "ends before record 29"},
      {"rudders removed", with([](Counts& c) { c.IRUD = 2; }), base, "holds more records than this run needs (after record 28)"},
      {"other rudder count", with([](Counts& c) { c.IRUD = 3; }), with([](Counts& c) { c.IRUD = 2; }),
       "record 29 (auto-pilot rudder angles) holds 16 bytes, this run needs 12"},
      {"other window", with([](Counts& c) { c.IRUD = 1, c.N_window = 4; }), with([](Counts& c) { c.IRUD = 1; }),
       "record 30 (auto-pilot sample window) holds 64 bytes, this run needs 48"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Saved from(c.written), into(c.run);
    from.fill(3.0f);
    // Time and time step agree here, so the refusal has to come from the records. A status of 0 or
    // more means that the run was stopped.
    EXPECT_GE(save_and_read(from, into, 20.0f, 0.1f), 0);
    const std::string listing = test::slurp("listing");
    EXPECT_NE(listing.find(c.message), std::string::npos) << listing;
    EXPECT_NE(listing.find("ship.restar"), std::string::npos) << listing;
  }
}

// Record 31 keeps the panel model's checksum: a run of another model is refused naming its model
// file, a run of the same model reads the file, and a file without the record (an earlier
// build) or a run without a checksum skips the comparison.
TEST_F(RestartFile, FileOfAnotherPanelModelIsRefused) {
  // A checksum of 0 stands for none, on the writing as on the reading side.
  struct Case {
    std::uint64_t written, run;
    bool refused;
  };
  for (const Case c : {Case{7, 8, true}, Case{7, 7, false}, Case{0, 8, false}, Case{7, 0, false}}) {
    SCOPED_TRACE(std::to_string(c.written) + " read by " + std::to_string(c.run));
    Saved from(Counts{}), into(Counts{});
    from.fill(2.0f);
    const int st = test::run_with_listing("listing", [&] {
      RestartState w = from.state();
      w.model_checksum = c.written;
      WRITE_SAVE(200, 20.0f, w, kUnit, "ship.restar");
      // Without a checksum the file ends in the total pressure, 4 * 9 = 36 bytes, so a last length
      // of 8 can only be the checksum record.
      EXPECT_EQ(record_lengths(test::slurp("ship.restar")).back() == 8, c.written != 0);
      ASSERT_EQ(open_restart("ship.restar"), 0);
      const RestartStep s = read_restart_step(kUnit);
      RestartState r = into.state();
      r.model_checksum = c.run;
      r.model_file = "hull.tvg";
      READ_RESTART(r, kUnit, s, 0.1f);
    });
    const std::string listing = test::slurp("listing");
    if (c.refused) {
      EXPECT_GE(st, 0) << listing;
    } else {
      EXPECT_EQ(st, -1) << listing;
    }
    EXPECT_EQ(listing.find("ERROR: The restart file ship.restar was written for another panel model than hull.tvg") !=
                  std::string::npos,
              c.refused)
        << listing;
    if (!c.refused) {
      EXPECT_EQ(into.mh.sdis(2, 3), from.mh.sdis(2, 3));
    }
  }
}

// The constant-memory flow sums of a run that builds that solution.
struct Memflow {
  int nmemflow = 0;
  FArray<float, 1> sums[6];
  FArray<float, 2> vel;
  FArray<float, 3> POT_HISTORY;
  // The arrays start at zero, so sums that a read did not touch can be checked against 0 later.
  explicit Memflow(int ntot) : vel(3, ntot), POT_HISTORY({1, 5}, 3, ntot) {
    for (auto& a : sums) a.resize(ntot);
    for (auto& a : sums) a.fill(0.0f);
    vel.fill(0.0f);
    POT_HISTORY.fill(0.0f);
  }
  void fill(float seed) {
    nmemflow = 17;
    float v = seed;
    for (auto& a : sums)
      for (float& x : a) x = v += 0.5f;
    for (float& x : vel) x = v += 0.5f;
    for (float& x : POT_HISTORY) x = v += 0.5f;
  }
  // The pointers are bound whether or not the run builds the solution, so the cases differ in the
  // flag alone. The state refers to this object, which must outlive it.
  void bind(RestartState& s, bool building) {
    s.memflow_building = building;
    s.memflow = {&nmemflow, &sums[0], &sums[1], &sums[2], &sums[3], &sums[4], &sums[5], &vel, &POT_HISTORY};
  }
};

// Record 32 follows record 31 (or record 30 without it) only in a building run's file; a
// building run takes the sums and levels 1-4 of the velocity history from it, another run passes
// it over, and a building run reading a file without it starts from zero sums.
TEST_F(RestartFile, MemoryFlowSumsOfABuildingRunAreKept) {
  struct Case {
    bool written_building;
    std::uint64_t checksum;
    bool read_building;
  };
  for (const Case c : {Case{true, 7, true}, Case{true, 0, true}, Case{true, 7, false}, Case{false, 7, true},
                       Case{false, 0, false}}) {
    SCOPED_TRACE(std::to_string(c.written_building) + " " + std::to_string(c.checksum) + " " +
                 std::to_string(c.read_building));
    const Counts counts;
    Saved from(counts), into(counts);
    from.fill(2.0f);
    Memflow mf(counts.ntot), got(counts.ntot);
    mf.fill(1.0f);
    const int st = test::run_with_listing("listing", [&] {
      RestartState w = from.state();
      w.model_checksum = c.checksum;
      mf.bind(w, c.written_building);
      WRITE_SAVE(300, 30.0f, w, kUnit, "ship.restar");
      const std::vector<std::int32_t> len = record_lengths(test::slurp("ship.restar"));
      // The count plus 21 floats an unknown: six sums, three velocity components, and four history
      // levels of three components. For 5 unknowns that is 4 + 420 = 424 bytes, a length that
      // neither the checksum record (8) nor the pressure record (36) has.
      EXPECT_EQ(len.back() == 4 + 21 * 4 * counts.ntot, c.written_building);
      ASSERT_EQ(open_restart("ship.restar"), 0);
      const RestartStep s = read_restart_step(kUnit);
      RestartState r = into.state();
      r.model_checksum = c.checksum;
      got.bind(r, c.read_building);
      READ_RESTART(r, kUnit, s, 0.1f);
    });
    EXPECT_EQ(st, -1) << test::slurp("listing");
    const bool taken = c.written_building && c.read_building;
    EXPECT_EQ(got.nmemflow, taken ? 17 : 0);
    for (int i = 0; i < 6; ++i)
      for (int j = 1; j <= counts.ntot; ++j) EXPECT_EQ(got.sums[i](j), taken ? mf.sums[i](j) : 0.0f);
    EXPECT_EQ(got.vel(3, counts.ntot), taken ? mf.vel(3, counts.ntot) : 0.0f);
    for (int l = 1; l <= 4; ++l) EXPECT_EQ(got.POT_HISTORY(l, 2, 4), taken ? mf.POT_HISTORY(l, 2, 4) : 0.0f);
    EXPECT_EQ(got.POT_HISTORY(5, 2, 4), 0.0f);  // the newest level is the step's own
    EXPECT_EQ(into.mh.sdis(2, 3), from.mh.sdis(2, 3));
  }
}

// Level histories as the off-body and free-surface records hold them: one shifted at the end of
// a step (its newest level left out), one kept whole (three levels), each over several columns.
struct Levels {
  FArray<float, 3> shifted;
  FArray<float, 2> whole;
  // The value -1, which fill does not give with the seeds used here, marks a history that the read
  // left alone.
  Levels() : shifted({1, 5}, 3, 4), whole({3, 5}, 6) {
    shifted.fill(-1.0f);
    whole.fill(-1.0f);
  }
  void fill(float seed) {
    float v = seed;
    for (float& x : shifted) x = v += 0.25f;
    for (float& x : whole) x = v += 0.25f;
  }
  // The entries refer to this object's arrays, so reading through the list of got_off fills
  // got_off. The argument true marks the history whose newest level is stored too.
  std::vector<LevelHistory> list() { return {level_history(shifted), level_history(whole, true)}; }
};

// Records 33 (off-body histories) and 34 (free-surface velocity) follow record 32 in the files of
// the runs that have them; a run that has them takes them back (the newest level of a shifted
// history from the level below), and a file without them (an earlier build) is read as before,
// the histories left as they were. The two records here have the same length: each is known by
// its tag, and neither is taken for the memory-flow record.
TEST_F(RestartFile, OffBodyAndFreeSurfaceHistoriesAreKept) {
  struct Case {
    bool offbody_written, surface_written, building;
  };
  for (const Case c : {Case{true, true, false}, Case{true, false, false}, Case{false, true, true},
                       Case{false, false, false}, Case{true, true, true}}) {
    SCOPED_TRACE(std::to_string(c.offbody_written) + " " + std::to_string(c.surface_written) + " " +
                 std::to_string(c.building));
    const Counts counts;
    Saved from(counts), into(counts);
    from.fill(2.0f);
    Memflow mf(counts.ntot), got_mf(counts.ntot);
    mf.fill(1.0f);
    Levels off, surf, got_off, got_surf;
    // The seeds keep the two sets apart: 78 steps of 0.25 end at 119.5 and at 219.5, so records
    // taken for each other would show in the values.
    off.fill(100.0f);
    surf.fill(200.0f);
    const int st = test::run_with_listing("listing", [&] {
      RestartState w = from.state();
      mf.bind(w, c.building);
      if (c.offbody_written) w.offbody = off.list();
      if (c.surface_written) w.surface_velocity = surf.list();
      WRITE_SAVE(300, 30.0f, w, kUnit, "ship.restar");
      std::vector<std::int32_t> len = record_lengths(test::slurp("ship.restar"));
      // the record's tag, 4 of 5 levels of 12 columns, 3 levels of 6
      const std::int32_t bytes = 4 + 4 * (4 * 12 + 3 * 6);
      // Lengths are taken off from the end, so the free-surface record, written last, comes first.
      // What remains must end in the memory-flow record or, with neither checksum nor rudders, in
      // the total pressure.
      for (const bool written : {c.surface_written, c.offbody_written})
        if (written) {
          EXPECT_EQ(len.back(), bytes);
          len.pop_back();
        }
      EXPECT_EQ(len.back(), c.building ? 4 + 21 * 4 * counts.ntot : 4 * counts.n_points);
      ASSERT_EQ(open_restart("ship.restar"), 0);
      const RestartStep s = read_restart_step(kUnit);
      RestartState r = into.state();
      got_mf.bind(r, c.building);
      // The reading run offers both lists in each case, so a record absent from the file meets a
      // run that has the histories for it.
      r.offbody = got_off.list();
      r.surface_velocity = got_surf.list();
      READ_RESTART(r, kUnit, s, 0.1f);
    });
    EXPECT_EQ(st, -1) << test::slurp("listing");
    for (const auto& [written, saved, got] :
         {std::tuple{c.offbody_written, &off, &got_off}, std::tuple{c.surface_written, &surf, &got_surf}}) {
      // With the record in the file, level 5 of shifted repeats the saved level 4, while whole
      // gets back its own level 5.
      for (int j = 1; j <= 4; ++j)
        for (int k = 1; k <= 3; ++k) {
          for (int l = 1; l <= 4; ++l) EXPECT_EQ(got->shifted(l, k, j), written ? saved->shifted(l, k, j) : -1.0f);
          EXPECT_EQ(got->shifted(5, k, j), written ? saved->shifted(4, k, j) : -1.0f);
        }
      for (int j = 1; j <= 6; ++j)
        for (int l = 3; l <= 5; ++l) EXPECT_EQ(got->whole(l, j), written ? saved->whole(l, j) : -1.0f);
    }
    EXPECT_EQ(got_mf.nmemflow, c.building ? 17 : 0);
    EXPECT_EQ(into.mh.sdis(2, 3), from.mh.sdis(2, 3));
  }
}

TEST_F(RestartFile, AnotherTimeStepIsRefused) {
  Saved from(Counts{}), into(Counts{});
  from.fill(4.0f);
  EXPECT_EQ(save_and_read(from, into, 200 * 0.1f, 0.1f), -1);
  // At step 200 a time step of 0.05 puts the run at time 10, the file says 20, and the message has
  // to name both.
  EXPECT_GE(save_and_read(from, into, 200 * 0.1f, 0.05f), 0);
  const std::string listing = test::slurp("listing");
  EXPECT_NE(listing.find("another time step"), std::string::npos) << listing;
  EXPECT_NE(listing.find("step 200 at time 20"), std::string::npos) << listing;
  EXPECT_NE(listing.find("at time 10"), std::string::npos) << listing;
  // a file whose first record holds the step alone cannot be checked and is read
  Saved old(Counts{});
  const int st = test::run_with_listing("listing", [&] {
    WRITE_SAVE(200, 0.0f, from.state(), kUnit, "ship.restar");
    std::string b = test::slurp("ship.restar");
    const std::int32_t four = 4;
    // The first record takes 16 bytes: marker, step, time, marker. The rebuilt one is marker,
    // step, marker in 12 bytes, both markers set to 4, and the old file follows from byte 16 on.
    std::string first(12, '\0');
    std::memcpy(first.data(), &four, 4);
    std::memcpy(first.data() + 4, b.data() + 4, 4);
    std::memcpy(first.data() + 8, &four, 4);
    test::spit("ship.restar", first + b.substr(16));
    ASSERT_EQ(open_restart("ship.restar"), 0);
    const RestartStep s = read_restart_step(kUnit);
    EXPECT_FALSE(s.has_time);
    EXPECT_EQ(s.step, 200);
    RestartState r = old.state();
    READ_RESTART(r, kUnit, s, 0.05f);
  });
  EXPECT_EQ(st, -1) << test::slurp("listing");
  EXPECT_EQ(old.mh.sdis(3, 2), from.mh.sdis(3, 2));
}

TEST_F(RestartFile, FailedWriteKeepsTheLastGoodFile) {
  Saved s(Counts{});
  s.fill(5.0f);
  ASSERT_EQ(test::run_with_listing("listing", [&] { WRITE_SAVE(100, 10.0f, s.state(), kUnit, "ship.restar"); }), -1);
  const std::string good = test::slurp("ship.restar");
  // A directory under the temporary name makes the open fail; a link to /dev/full can be opened,
  // but data written to it fails for lack of space. The two cases thus stop the save at different
  // stages.
  for (const bool full_disk : {false, true}) {
    SCOPED_TRACE(full_disk ? "full disk" : "temporary file cannot be made");
    if (full_disk)
      fs::create_symlink("/dev/full", "ship.restar.tmp");
    else
      fs::create_directory("ship.restar.tmp");
    // New contents, so that a file replaced by the failed save would no longer equal good.
    s.fill(6.0f);
    const int status = test::run_with_listing("listing", [&] {
      WRITE_SAVE(200, 20.0f, s.state(), kUnit, "ship.restar");
    });
    EXPECT_GE(status, 0);
    EXPECT_NE(test::slurp("listing").find("ERROR: Not able to write into SAVE file."), std::string::npos);
    EXPECT_EQ(test::slurp("ship.restar"), good);
    // The name has to be free for the next case. The result is not checked, since the save may
    // have removed the entry itself.
    std::error_code ec;
    fs::remove("ship.restar.tmp", ec);
  }
}

TEST_F(RestartFile, ResultSeriesAreOnDiskBeforeTheSave) {
  Saved s(Counts{});
  s.fill(7.0f);
  const int status = test::run_with_listing("listing", [&] {
    ASSERT_EQ(test::open_text(41, "series.txt"), 0);
    ASSERT_EQ(fio::write_line(41, " 1.0 2.0 3.0"), 0);
    WRITE_SAVE(100, 10.0f, s.state(), kUnit, "ship.restar");
    // The series is read back while unit 41 is still open, so no close has flushed it: its lines
    // must have reached the file by the time WRITE_SAVE returns.
    EXPECT_EQ(test::slurp("series.txt"), " 1.0 2.0 3.0\n");
  });
  EXPECT_EQ(status, -1);
}

// gfortran's runtime reads the file into arrays of the run's shapes and writes the same bytes;
// a file with the panel model's checksum holds the same records 1 to 30 and that one after them.
TEST_F(RestartFile, GfortranReadsAndWritesTheSameRecords) {
  for (const std::uint64_t checksum : {std::uint64_t{0}, std::uint64_t{0x0123456789abcdefULL}}) {
    for (const Counts c : {Counts{}, Counts{4, 1, 8, 12, 3, 5}}) {
      SCOPED_TRACE(c.isym * 10 + c.IRUD + (checksum != 0 ? 100 : 0));
      Saved s(c);
      s.fill(8.0f);
      RestartState st = s.state();
      st.model_checksum = checksum;
      ASSERT_EQ(test::run_with_listing("listing", [&] { WRITE_SAVE(300, 15.0f, st, kUnit, "ship.restar"); }), -1);
      // The helper program gets our file, the name for its own copy, and the six counts that give
      // its arrays their shapes. It prints the step, the time, and the status of a read after its
      // last record.
      const std::string cmd = std::string(RESTART_FILE_F) + " ship.restar theirs.restar " + std::to_string(c.ntot) +
                              " " + std::to_string(c.isym) + " " + std::to_string(c.nmot) + " " +
                              std::to_string(c.n_points) + " " + std::to_string(c.IRUD) + " " +
                              std::to_string(c.N_window) + " > fortran.out 2>&1";
      ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd << test::slurp("fortran.out");
      std::ifstream out("fortran.out");
      int step = 0, ios = 0;
      double t = 0;
      out >> step >> t >> ios;
      EXPECT_EQ(step, 300);
      EXPECT_EQ(t, 15.0);
      const std::string ours = test::slurp("ship.restar");
      if (checksum == 0) {
        EXPECT_LT(ios, 0);  // end of file after the last record
        EXPECT_EQ(test::slurp("theirs.restar"), ours);
      } else {
        EXPECT_EQ(ios, 0);  // the checksum record follows record 30
        // The checksum record is 8 bytes of data and two 4-byte markers; without these 16 bytes at
        // the end the files must be equal.
        EXPECT_EQ(test::slurp("theirs.restar"), ours.substr(0, ours.size() - 16));
      }
    }
  }
}

// The oscillator saved at step 200 and restarted to step 300 ends exactly where the
// uninterrupted run does.
TEST_F(RestartFile, RestartedRunContinuesBitForBit) {
  const float h = 0.05f;
  Oscillator whole(h);
  whole.start(1.0f, 0.5f);
  for (int it = 1; it <= 300; ++it) whole.step(it);

  Oscillator first(h);
  first.start(1.0f, 0.5f);
  for (int it = 1; it <= 200; ++it) first.step(it);
  // nmot 6 matches the six modes of the oscillator; the other counts just give the file its
  // remaining records.
  Counts c{3, 0, 6, 3, 0, 1};
  Saved bvp(c), bvp_back(c);
  bvp.fill(1.0f);
  Oscillator second(h);
  const int status = test::run_with_listing("listing", [&] {
    RestartState w = bvp.state();
    // The oscillator's histories take the place of those in bvp, so the file carries the motion at
    // step 200. On the reading side second.h is bound the same way and receives them.
    w.motion = &first.h;
    WRITE_SAVE(200, 200 * h, w, kUnit, "ship.restar");
    ASSERT_EQ(open_restart("ship.restar"), 0);
    const RestartStep s = read_restart_step(kUnit);
    RestartState r = bvp_back.state();
    r.motion = &second.h;
    READ_RESTART(r, kUnit, s, h);
    // second is never started: its histories come from the file, and SETEUL is called with them
    // and second.att before the first step, which is 201.
    SETEUL(6, second.model.ILIN, 3, second.h, second.att, 0.0f, 0);
    for (int it = s.step + 1; it <= 300; ++it) second.step(it);
  });
  ASSERT_EQ(status, -1) << test::slurp("listing");
  // All five levels are compared without a tolerance, so a difference in a single stored or
  // rebuilt level that reaches the result fails the test.
  for (const auto& [a, b] : {std::pair{&whole.h.sdis, &second.h.sdis}, std::pair{&whole.h.sdisdot, &second.h.sdisdot},
                             std::pair{&whole.h.sacc, &second.h.sacc}, std::pair{&whole.h.sdisint, &second.h.sdisint}})
    for (int l = 1; l <= 5; ++l)
      for (int k = 1; k <= 6; ++k) EXPECT_EQ((*a)(l, k), (*b)(l, k)) << l << " " << k;
  // Rules out a pass in which both runs merely stayed at zero.
  EXPECT_NE(whole.h.sdis(4, 3), 0.0f);
}

}  // namespace
}  // namespace kelvo::solver
