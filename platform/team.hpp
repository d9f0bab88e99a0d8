// A team of threads that stays awake through a stage of work.
//
// A stage (one pass of the time loop, say) runs on the calling thread while the other threads of
// one parallel region wait for the pieces it hands out: a short piece then costs a few
// microseconds to start, where a parallel region of its own costs the wake of every thread that
// a passive runtime put to sleep at the end of the region before. The waiting threads spin, then
// yield their CPU between looks, and after a while without work sleep until the next piece.
//
// Outside a stage the same calls open a parallel region of their own, so a routine that shares
// its work runs the same way from a stage, from a loop of its own or from a test.
#pragma once

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

namespace kelvo::team {

// Runs stage() on the calling thread with a team of `threads` (the caller and threads - 1 others,
// one parallel region) that serves the pieces share() hands out meanwhile. With threads <= 1,
// inside another parallel region or inside a running stage, stage() runs on the caller alone.
// An exception of stage() (a stop of the run) ends the region and is raised again after it.
void run_stage(int threads, const std::function<void()>& stage);

// Threads a share(threads, ...) from here would run on: min(threads, the stage's team) on the
// thread that runs a stage, outside any piece; `threads` outside any parallel region; 1 inside a
// piece or inside a parallel region of someone else's.
int available(int threads);

// Whether the calling thread runs a stage (and may hand its team pieces).
bool in_stage();

// The threads a loop of the time step shares its work out to: the stage's team on the thread
// that runs a stage, else 1 (outside a stage a region of its own costs more to wake than such a
// loop takes).
int stage_threads();

// The threads a loop takes by default from here: the stage's team on the thread that runs a
// stage, the OpenMP runtime's count outside any parallel region, 1 inside a piece or a region.
int loop_threads();

// The calling thread's place in the team that runs it: its number in the stage's team or in the
// parallel region it runs in, 0 outside any. The same thread keeps its place through a stage, so
// that work given to a place goes to the same thread (and its caches) from piece to piece.
int member();

// Runs piece(slot, team) once for every slot 0 .. team - 1, team = available(threads), and returns
// when every slot is done. In a stage, slot k runs on member k of the team when that thread comes
// for it, and any slot on whichever thread of the team takes it first, the caller among them: a
// piece that gives slot k the same part of its items every time keeps each part's data in the
// caches of one thread, while a thread the system does not run holds up nothing it has not taken.
// Pieces must not wait for one another, nor use OpenMP constructs that bind to a team (barrier,
// for, single). The first exception of a piece is raised again here, once every slot is done.
void share(int threads, const std::function<void(int, int)>& piece);

// The items 0 .. count - 1 of a loop dealt out in `parts` runs of about equal length, run k
// [count k / parts, count (k + 1) / parts): take(own, ...) runs body on the blocks of run `own`
// first, then on the blocks still left of the runs after it, each block taken once by whichever
// caller comes for it. Callers that take their own run by the same number in every loop over the
// same items find each run's data in the caches of the thread that had it before.
class Runs {
 public:
  explicit Runs(int parts)
      : parts_(std::max(1, parts)),
        heap_(parts_ > kInlineParts ? new Next[static_cast<std::size_t>(parts_)] : nullptr),
        next_(heap_ ? heap_.get() : inline_) {}
  Runs(const Runs&) = delete;
  Runs& operator=(const Runs&) = delete;
  template <class Body>
  void take(int own, long count, long block, Body&& body) {
    block = std::max(1L, block);
    for (int d = 0; d < parts_; ++d) {
      const int k = (own % parts_ + d) % parts_;
      const long first = count * k / parts_, end = count * (k + 1) / parts_;
      std::atomic<long>& next = next_[static_cast<std::size_t>(k)].v;
      for (long b = first + next.fetch_add(block, std::memory_order_relaxed); b < end;
           b = first + next.fetch_add(block, std::memory_order_relaxed)) {
        const long e = std::min(end, b + block);
        for (long i = b; i < e; ++i) body(i);
      }
    }
  }

 private:
  struct alignas(64) Next {
    std::atomic<long> v{0};  // items of the run handed out
  };
  // the counts of a team of up to kInlineParts threads live in the object: a loop of a time step
  // then asks the heap for nothing
  static constexpr int kInlineParts = 16;
  int parts_;
  Next inline_[kInlineParts];
  std::unique_ptr<Next[]> heap_;
  Next* next_;
};

// body(i) for i = 0 .. count - 1 on up to `threads` threads (on the caller alone below
// `min_count` items), for items that write nothing another item reads: the results are those of
// one thread in any order. The items go in Runs of blocks of `block`, run k to slot k of a share,
// so a loop run again over the same items gives each thread of a stage's team the items it had
// the time before.
template <class Body>
void for_each(int threads, long count, long min_count, long block, Body&& body) {
  if (count <= 0) return;
  const int t = count >= min_count ? available(threads) : 1;
  if (t <= 1) {
    for (long i = 0; i < count; ++i) body(i);
    return;
  }
  Runs runs(t);
  share(t, [&](int slot, int) { runs.take(slot, count, block, body); });
}

}  // namespace kelvo::team
