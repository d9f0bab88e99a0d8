// The stage team: one parallel region whose threads wait for the pieces of a stage.
#include "platform/team.hpp"

#include <chrono>
#include <exception>
#include <mutex>
#include <thread>

#ifdef _OPENMP
#include <omp.h>
#endif

namespace kelvo::team {

namespace {

inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Looks of a waiting thread that only spin before it yields its CPU between looks, and the time
// without work after which it sleeps until the next piece (longer than the serial stretches of
// a stage, shorter than the pauses between stages).
constexpr int kSpinLooks = 1 << 10;
constexpr auto kSleepAfter = std::chrono::microseconds(2000);

struct Team {
  int size = 1;
  // pieces handed out so far; a waiting thread takes a piece when the count moves past the last
  // one it took
  std::atomic<long> generation{0};
  std::atomic<bool> finished{false};
  // threads of the team still in the current piece, the caller not counted
  std::atomic<int> busy{0};
  const std::function<void(int, int)>* piece = nullptr;
  int piece_team = 1;
  std::mutex failure_lock;
  std::exception_ptr failure;

  void keep_failure() {
    const std::lock_guard<std::mutex> hold(failure_lock);
    if (!failure) failure = std::current_exception();
  }
};

// The stage the calling thread runs (its team), and whether it is inside a piece.
thread_local Team* running = nullptr;
thread_local bool in_piece = false;

bool in_foreign_region() {
#ifdef _OPENMP
  return omp_in_parallel() != 0;
#else
  return false;
#endif
}

// A thread of the team other than the caller: takes every piece until the stage is finished.
void serve(Team& t, int me) {
  long seen = 0;
  for (;;) {
    int looks = 0;
    auto idle_since = std::chrono::steady_clock::now();
    long g = t.generation.load(std::memory_order_acquire);
    while (g == seen && !t.finished.load(std::memory_order_acquire)) {
      if (++looks < kSpinLooks) {
        cpu_relax();
      } else if (std::chrono::steady_clock::now() - idle_since < kSleepAfter) {
        std::this_thread::yield();
      } else {
        t.generation.wait(seen, std::memory_order_acquire);
      }
      g = t.generation.load(std::memory_order_acquire);
    }
    if (t.finished.load(std::memory_order_acquire)) return;
    seen = g;
    if (me < t.piece_team) {
      in_piece = true;
      try {
        (*t.piece)(me, t.piece_team);
      } catch (...) {
        t.keep_failure();
      }
      in_piece = false;
    }
    t.busy.fetch_sub(1, std::memory_order_acq_rel);
  }
}

void wait_for_team(Team& t) {
  for (int looks = 0; t.busy.load(std::memory_order_acquire) != 0;) {
    if (++looks < kSpinLooks) cpu_relax();
    else std::this_thread::yield();
  }
}

}  // namespace

int available(int threads) {
  if (threads <= 1 || in_piece) return 1;
  if (running != nullptr) return std::min(threads, running->size);
  return in_foreign_region() ? 1 : threads;
}

bool in_stage() { return running != nullptr && !in_piece; }

int loop_threads() {
  if (in_piece) return 1;
  if (running != nullptr) return running->size;
#ifdef _OPENMP
  return omp_in_parallel() ? 1 : std::max(1, omp_get_max_threads());
#else
  return 1;
#endif
}

void run_stage(int threads, const std::function<void()>& stage) {
  if (threads <= 1 || running != nullptr || in_piece || in_foreign_region()) {
    stage();
    return;
  }
  Team t;
  std::exception_ptr stopped;
#ifdef _OPENMP
#pragma omp parallel num_threads(threads)
  {
    const int me = omp_get_thread_num();
#pragma omp master
    t.size = omp_get_num_threads();
    if (me == 0) {
      running = &t;
      try {
        stage();
      } catch (...) {
        stopped = std::current_exception();
      }
      running = nullptr;
      // the count moves once more, so that a sleeping thread wakes and finds the stage finished
      t.finished.store(true, std::memory_order_release);
      t.generation.fetch_add(1, std::memory_order_acq_rel);
      t.generation.notify_all();
    } else {
      // the size is written by thread 0 before it hands out a piece; a thread that starts
      // after the stage finished leaves at once
      serve(t, me);
    }
  }
#else
  (void)t;
  try {
    stage();
  } catch (...) {
    stopped = std::current_exception();
  }
#endif
  if (stopped) std::rethrow_exception(stopped);
}

void share(int threads, const std::function<void(int, int)>& piece) {
  const int n = available(threads);
  if (n <= 1) {
    const bool was = in_piece;
    in_piece = true;
    try {
      piece(0, 1);
    } catch (...) {
      in_piece = was;
      throw;
    }
    in_piece = was;
    return;
  }
  if (running != nullptr) {
    Team& t = *running;
    t.piece = &piece;
    t.piece_team = n;
    t.busy.store(t.size - 1, std::memory_order_relaxed);
    t.generation.fetch_add(1, std::memory_order_acq_rel);
    t.generation.notify_all();
    in_piece = true;
    try {
      piece(0, n);
    } catch (...) {
      t.keep_failure();
    }
    in_piece = false;
    wait_for_team(t);
    t.piece = nullptr;
    if (t.failure) {
      std::exception_ptr f = t.failure;
      t.failure = nullptr;
      std::rethrow_exception(f);
    }
    return;
  }
  // no stage: a region of its own
  std::mutex lock;
  std::exception_ptr failure;
#ifdef _OPENMP
#pragma omp parallel num_threads(n)
  {
    in_piece = true;
    try {
      piece(omp_get_thread_num(), omp_get_num_threads());
    } catch (...) {
      const std::lock_guard<std::mutex> hold(lock);
      if (!failure) failure = std::current_exception();
    }
    in_piece = false;
  }
#else
  in_piece = true;
  try {
    piece(0, 1);
  } catch (...) {
    failure = std::current_exception();
  }
  in_piece = false;
#endif
  if (failure) std::rethrow_exception(failure);
}

}  // namespace kelvo::team
