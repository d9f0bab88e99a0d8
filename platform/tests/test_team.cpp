// The stage team: pieces on every thread, the same work in and out of a stage, failures carried
// out of the region.
#include <gtest/gtest.h>
#include <omp.h>

#include <array>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/team.hpp"

namespace kelvo {
namespace {

// The slots and threads a share ran on, as the pieces saw them.
struct Seen {
  std::mutex lock;
  std::set<int> threads;
  std::set<int> teams;
  std::set<std::thread::id> ids;
  void add(int me, int team) {
    const std::lock_guard<std::mutex> hold(lock);
    threads.insert(me);
    teams.insert(team);
    ids.insert(std::this_thread::get_id());
  }
};

TEST(Team, APieceRunsOnceInEverySlotOfTheTeamItAsksFor) {
  struct Case {
    int stage_threads, piece_threads, expected;
  };
  // a stage of 4 serves a piece of 4 on 4 threads, of 2 on 2, of 8 on its 4, of 1 on the caller;
  // a stage of one thread is no stage: the piece opens a region of its own
  const Case cases[] = {{4, 4, 4}, {4, 2, 2}, {4, 8, 4}, {4, 1, 1}, {1, 4, 4}};
  for (const Case& c : cases) {
    std::vector<int> sizes;
    team::run_stage(c.stage_threads, [&] {
      EXPECT_EQ(team::in_stage(), c.stage_threads > 1);
      // several pieces one after the other, with a pause long enough for the team to sleep
      for (int round = 0; round < 3; ++round) {
        if (round == 2) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Seen seen;
        std::atomic<int> calls{0};
        team::share(c.piece_threads, [&](int me, int team) {
          ++calls;
          seen.add(me, team);
          EXPECT_EQ(team::available(4), 1) << "a piece shares nothing further";
          EXPECT_FALSE(team::in_stage());
        });
        EXPECT_EQ(calls.load(), c.expected) << c.stage_threads << " " << c.piece_threads << " round " << round;
        // every slot once, each on whichever thread of the team took it first
        EXPECT_EQ(seen.threads.size(), std::size_t(c.expected));
        EXPECT_LE(seen.ids.size(), std::size_t(c.expected));
        EXPECT_EQ(seen.teams, std::set<int>{c.expected});
        sizes.push_back(team::available(c.piece_threads));
      }
    });
    for (int s : sizes) EXPECT_EQ(s, c.expected);
    EXPECT_FALSE(team::in_stage());
  }
}

// Work given to a member goes to the same thread from piece to piece of a stage: each thread of
// the team keeps one member number, its own, 0 (the caller's) to the team's size - 1.
TEST(Team, EveryThreadKeepsItsMemberNumberThroughAStage) {
  std::mutex lock;
  std::map<std::thread::id, std::set<int>> members;
  int caller = -1;
  team::run_stage(4, [&] {
    caller = team::member();
    for (int round = 0; round < 50; ++round)
      team::share(4, [&](int, int) {
        const std::lock_guard<std::mutex> hold(lock);
        members[std::this_thread::get_id()].insert(team::member());
        std::this_thread::yield();
      });
  });
  EXPECT_EQ(caller, 0);
  std::set<int> all;
  for (const auto& [id, m] : members) {
    EXPECT_EQ(m.size(), 1u) << "a thread took several member numbers";
    all.insert(m.begin(), m.end());
  }
  EXPECT_EQ(all.size(), members.size()) << "two threads took one member number";
  for (int k : all) {
    EXPECT_GE(k, 0);
    EXPECT_LT(k, 4);
  }
  EXPECT_EQ(team::member(), 0) << "outside any region";
}

TEST(Team, OutsideAStageAShareOpensItsOwnRegion) {
  Seen seen;
  team::share(3, [&](int me, int team) { seen.add(me, team); });
  EXPECT_EQ(seen.threads, (std::set<int>{0, 1, 2}));
  // inside a parallel region of someone else's: the caller alone
#pragma omp parallel num_threads(2)
  {
    EXPECT_EQ(team::available(4), 1);
    int calls = 0;
    team::share(4, [&](int me, int team) {
      EXPECT_EQ(me, 0);
      EXPECT_EQ(team, 1);
      ++calls;
    });
    EXPECT_EQ(calls, 1);
  }
}

TEST(Team, ForEachTakesEveryItemOnceInAndOutOfAStage) {
  for (const bool staged : {false, true})
    for (const int threads : {4, 3})
      for (const long count : {0L, 1L, 37L, 1000L}) {
        std::vector<std::atomic<int>> hits(static_cast<std::size_t>(count));
        const auto run = [&] {
          // uneven items: the threads that finish their runs first take blocks of the others'
          team::for_each(threads, count, 2, 7, [&](long i) {
            if (i % 5 == 0) std::this_thread::sleep_for(std::chrono::microseconds(20));
            ++hits[static_cast<std::size_t>(i)];
          });
        };
        if (staged) team::run_stage(4, run);
        else run();
        for (long i = 0; i < count; ++i)
          ASSERT_EQ(hits[static_cast<std::size_t>(i)].load(), 1) << i << " of " << count << ", " << threads;
      }
}

// Runs deals every item out once, a caller's own run first, whether the team's counts fit in the
// object (up to 16 runs) or not.
TEST(Team, RunsTakeEveryItemOnceOwnRunFirst) {
  for (const int parts : {1, 16, 17, 40})
    for (const long count : {0L, 5L, 1000L}) {
      team::Runs runs(parts);
      const int own = parts / 2;
      std::vector<int> hits(static_cast<std::size_t>(count), 0);
      std::vector<long> order;
      runs.take(own, count, 3, [&](long i) {
        ++hits[static_cast<std::size_t>(i)];
        order.push_back(i);
      });
      for (long i = 0; i < count; ++i) ASSERT_EQ(hits[static_cast<std::size_t>(i)], 1) << i << ", " << parts;
      if (count > 0) {
        EXPECT_EQ(order.front(), count * own / parts) << parts;
      }
      // a second caller finds nothing left
      runs.take(0, count, 3, [&](long) { ADD_FAILURE() << "an item taken twice"; });
    }
}

// Slot k of a piece runs on member k of the stage's team when that thread comes for it, so that
// a loop shared out again gives each thread the part of the items it had before. Every slot
// here takes long enough for every member to come for its own before anyone looks for more.
TEST(Team, SlotKRunsOnMemberKOfTheTeam) {
  constexpr int kRounds = 40;
  int own = 0, slots = 0;
  team::run_stage(4, [&] {
    for (int round = 0; round < kRounds; ++round) {
      std::atomic<int> matched{0}, ran{0};
      team::share(4, [&](int slot, int) {
        if (slot == team::member()) ++matched;
        ++ran;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      });
      own += matched.load();
      slots += ran.load();
    }
  });
  EXPECT_EQ(slots, 4 * kRounds);
  // taken in the order the threads come, half the slots would go elsewhere (all but the caller's
  // first one in three); a loaded machine that keeps a thread from its slot now and then moves a
  // few
  EXPECT_GE(own, slots * 65 / 100) << own << " of " << slots << " slots on their own member";
}

// Pieces one right after the other, of 2 to 4 slots and of no work at all: a thread that still
// looks at a piece once the next is handed out takes no slot of it twice, and none of the next
// as the last one's.
TEST(Team, QuickPiecesRunEverySlotOnce) {
  constexpr int kPieces = 20000;
  std::vector<std::array<std::atomic<int>, 4>> runs(kPieces);
  std::atomic<int> wrong_team{0};
  team::run_stage(4, [&] {
    for (int p = 0; p < kPieces; ++p) {
      const int n = 2 + p % 3;
      team::share(n, [&, p, n](int slot, int team) {
        if (team != n) ++wrong_team;
        ++runs[static_cast<std::size_t>(p)][static_cast<std::size_t>(slot)];
      });
    }
  });
  EXPECT_EQ(wrong_team.load(), 0);
  for (int p = 0; p < kPieces; ++p)
    for (int k = 0; k < 4; ++k)
      ASSERT_EQ(runs[static_cast<std::size_t>(p)][static_cast<std::size_t>(k)].load(), k < 2 + p % 3 ? 1 : 0)
          << "piece " << p << " slot " << k;
}

// A stop of the run is an exception: one from a piece on any thread leaves share() once every
// thread is done, one from the stage leaves run_stage() after the region (where it would end the
// process), and the team serves the next stage as before.
TEST(Team, FailuresLeaveThePieceAndTheStageAsTheSameException) {
  for (const int failing : {0, 1, 3}) {
    std::atomic<int> finished{0};
    bool caught = false;
    team::run_stage(4, [&] {
      try {
        team::share(4, [&](int me, int) {
          if (me == failing) throw std::runtime_error("piece " + std::to_string(me));
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
          ++finished;
        });
      } catch (const std::runtime_error& e) {
        caught = std::string(e.what()) == "piece " + std::to_string(failing);
      }
      EXPECT_EQ(finished.load(), 3) << "every other piece ran to its end";
    });
    EXPECT_TRUE(caught) << failing;
  }
  EXPECT_THROW(team::run_stage(4, [] { throw std::logic_error("stop"); }), std::logic_error);
  EXPECT_THROW(team::run_stage(4, [] { team::share(4, [](int me, int) { if (me == 2) throw std::logic_error("stop"); }); }),
               std::logic_error);
  int calls = 0;
  team::run_stage(4, [&] { team::share(4, [&](int me, int) { if (me == 0) ++calls; }); });
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace kelvo
