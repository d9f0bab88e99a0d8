// The stage team: one parallel region whose threads wait for the pieces of a stage.
#include "platform/team.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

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

struct Team;
// The stage the calling thread runs (its team), and whether it is inside a piece.
thread_local Team* running = nullptr;
thread_local bool in_piece = false;

// Marks the calling thread inside a piece for its lifetime (the mark it had before restored).
struct PieceScope {
  bool was = in_piece;
  PieceScope() { in_piece = true; }
  ~PieceScope() { in_piece = was; }
  PieceScope(const PieceScope&) = delete;
  PieceScope& operator=(const PieceScope&) = delete;
};

// The words the threads of a team write, each on a cache line of its own: the threads that wait
// keep reading the generation, and a claim or a finished slot written beside it would take the
// line from every one of them (measured: about 20 us less work outside the dense solves in a
// 1.7 ms Wigley step on four threads).
constexpr std::size_t kLine = 64;

struct Team {
  int size = 1;
  // pieces handed out so far; a waiting thread looks for work when the count moves past the
  // last one it served
  alignas(kLine) std::atomic<long> generation{0};
  std::atomic<bool> finished{false};
  // The current piece: its generation g and its slots n as the word g << 32 | n.
  alignas(kLine) std::atomic<std::uint64_t> current{0};
  alignas(kLine) std::atomic<int> slots_done{0};
  std::atomic<const std::function<void(int, int)>*> piece{nullptr};
  // Per slot, the generation of the last piece whose slot it was taken in: a slot is free in the
  // piece of generation g while that is below g, so that a slot is never taken in a piece it
  // does not belong to (a piece is handed out only once every slot of the one before is done).
  // Slot k goes to member k of the team when it comes for it, any other to whichever thread
  // comes first: a loop shared out again over the same items then gives each member the items
  // it had before, whose data its caches still hold, while a thread the system does not run
  // holds up no slot it has not taken.
  struct alignas(kLine) Slot {
    std::atomic<long> taken{0};
  };
  std::vector<Slot> slots;  // `size` of them, made before the first piece
  std::mutex failure_lock;
  std::exception_ptr failure;

  void keep_failure() {
    const std::lock_guard<std::mutex> hold(failure_lock);
    if (!failure) failure = std::current_exception();
  }

  // Takes and runs slots of the current piece, its own (member me) first, until none is left;
  // the generation of the piece it looked at.
  long take_slots(int me) {
    const std::uint64_t c = current.load(std::memory_order_acquire);
    const long g = static_cast<long>(c >> 32);
    const int n = static_cast<int>(c & 0xffffffffu);
    const auto take = [&](int k) {
      std::atomic<long>& t = slots[static_cast<std::size_t>(k)].taken;
      for (long seen = t.load(std::memory_order_relaxed); seen < g;)
        if (t.compare_exchange_weak(seen, g, std::memory_order_acq_rel)) return true;
      return false;
    };
    for (int d = 0; d < n; ++d) {
      const int k = (me + d) % n;
      if (!take(k)) continue;
      try {
        const PieceScope inside;
        (*piece.load(std::memory_order_acquire))(k, n);
      } catch (...) {
        keep_failure();
      }
      slots_done.fetch_add(1, std::memory_order_acq_rel);
    }
    return g;
  }
};


bool in_foreign_region() {
#ifdef _OPENMP
  return omp_in_parallel() != 0;
#else
  return false;
#endif
}

// A thread of the team other than the caller: takes slots of every piece until the stage is
// finished.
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
    seen = std::max(g, t.take_slots(me));
  }
}

void wait_for_slots(Team& t, int n) {
  for (int looks = 0; t.slots_done.load(std::memory_order_acquire) != n;) {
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

int member() {
#ifdef _OPENMP
  return omp_in_parallel() ? omp_get_thread_num() : 0;
#else
  return 0;
#endif
}

bool in_stage() { return running != nullptr && !in_piece; }

int stage_threads() { return in_stage() ? running->size : 1; }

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
    if (me == 0) {
      // the size and the slots are made before the first piece is handed out
      t.size = omp_get_num_threads();
      t.slots = std::vector<Team::Slot>(static_cast<std::size_t>(t.size));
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
    const PieceScope inside;
    piece(0, 1);
    return;
  }
  if (running != nullptr) {
    Team& t = *running;
    const long g = t.generation.load(std::memory_order_relaxed) + 1;
    t.piece.store(&piece, std::memory_order_relaxed);
    t.slots_done.store(0, std::memory_order_relaxed);
    t.current.store(static_cast<std::uint64_t>(g) << 32 | static_cast<std::uint64_t>(n), std::memory_order_release);
    t.generation.store(g, std::memory_order_release);
    t.generation.notify_all();
    (void)t.take_slots(0);
    wait_for_slots(t, n);
    if (t.failure) {
      std::exception_ptr f = t.failure;
      t.failure = nullptr;
      std::rethrow_exception(f);
    }
    return;
  }
  // no stage: a region of its own
#ifdef _OPENMP
  std::mutex lock;
  std::exception_ptr failure;
#pragma omp parallel num_threads(n)
  {
    try {
      const PieceScope inside;
      piece(omp_get_thread_num(), omp_get_num_threads());
    } catch (...) {
      const std::lock_guard<std::mutex> hold(lock);
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
#else
  const PieceScope inside;
  piece(0, 1);
#endif
}

}  // namespace kelvo::team
