#include "engine/physics/workers.h"

#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace zembrel::physics {
namespace {

// The fewest jobs a thread takes at a time: a pair's narrow phase is a few microseconds, against a shared counter. A
// thread takes a share of what is left for each thread, halved, so that the jobs go in a few long runs of neighbours
// and the last runs are short enough to end together.
constexpr std::size_t kChunk = 4;
// How often a worker looks for the next batch before it sleeps, a few microseconds. It sleeps between the batches of a
// step as between steps, and the next batch wakes it: a wake costs some microseconds of the batch, while each worker
// that spun through the gaps of a step took as much processor time as the step itself.
constexpr int kLooksBeforeSleep = 64;

void Pause() {
#if defined(__SSE2__)
  _mm_pause();
#endif
}

// Waits for a condition that other threads will make true soon, giving way to them now and then: on a busy machine
// the thread that holds the last job may be waiting for a processor.
template <class Condition>
void Await(Condition condition) {
  for (int round = 1; !condition(); ++round) {
    Pause();
    if (round % 256 == 0) std::this_thread::yield();
  }
}

unsigned FloatingControl() {
#if defined(__SSE__)
  return _mm_getcsr();
#else
  return 0;
#endif
}

void SetFloatingControl([[maybe_unused]] unsigned value) {
#if defined(__SSE__)
  if (_mm_getcsr() != value) _mm_setcsr(value);
#endif
}

// Sleeps while `word` holds `seen`; `Wake` wakes up to `count` threads asleep on it, so that one call wakes the workers
// a batch takes and leaves the others asleep.
void Sleep(std::atomic<std::uint32_t>& word, std::uint32_t seen) {
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
}

void Wake(std::atomic<std::uint32_t>& word, int count) {
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

}  // namespace

int Workers::ForThisMachine() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return 0;
  return std::clamp(CPU_COUNT(&set) - 1, 0, kMost);
}

// The generation's lowest bit tells whether a batch is open. A worker joins a batch by counting itself busy, seeing the
// same open generation still there and taking one of the batch's places; `Begin` writes a batch's fields only once the
// last batch is closed and no worker is busy, so a worker reads them only while they hold. A batch with no places for
// workers opens no generation at all.
Workers::Workers(int count) {
  const int workers = std::clamp(count, 0, kMost);
  threads.reserve(static_cast<std::size_t>(workers));
  for (int i = 0; i < workers; ++i) threads.emplace_back([this] { Serve(); });
}

Workers::~Workers() {
  stopping.store(true);
  generation.fetch_add(2);
  Wake(generation, INT_MAX);
  for (std::jthread& thread : threads) thread.join();
}

void Workers::Begin(std::size_t count, Job work, void* with) {
  Await([&] { return busy.load() == 0; });
  total = count;
  job = work;
  context = with;
  places = std::min(Count(), static_cast<int>(count / kJobsPerWorker));
  shares = static_cast<std::size_t>(places) + 1;
  floatingControl = FloatingControl();
  next.store(0, std::memory_order_relaxed);
  done.store(0, std::memory_order_relaxed);
  joined.store(0, std::memory_order_relaxed);
  if (places == 0) return;  // the calling thread runs it all in `Finish`
  generation.fetch_add(1);
  if (parked.load() > 0) Wake(generation, places);
}

void Workers::Finish() {
  Work();
  if (places == 0) return;
  Await([&] { return done.load(std::memory_order_acquire) == total; });
  generation.fetch_add(1);
}

void Workers::Work() {
  std::size_t ran = 0;
  std::size_t first = next.load(std::memory_order_relaxed);
  for (;;) {
    if (first >= total) break;
    const std::size_t run = std::min(std::max(kChunk, (total - first) / (2 * shares)), total - first);
    if (!next.compare_exchange_weak(first, first + run, std::memory_order_relaxed)) continue;
    for (std::size_t i = first; i < first + run; ++i) job(context, i);
    ran += run;
    first = next.load(std::memory_order_relaxed);
  }
  if (ran > 0) done.fetch_add(ran, std::memory_order_release);
}

void Workers::Serve() {
  std::uint32_t seen = generation.load();
  while (!stopping.load()) {
    std::uint32_t now = generation.load();
    if (now == seen) {
      for (int look = 0; now == seen && look < kLooksBeforeSleep; ++look) {
        Pause();
        now = generation.load(std::memory_order_relaxed);
      }
      if (now == seen) {
        parked.fetch_add(1);
        Sleep(generation, seen);
        parked.fetch_sub(1);
      }
      continue;  // look at the new generation again, with the order that joining needs
    }
    seen = now;
    if ((now & 1) == 0) continue;
    busy.fetch_add(1);
    if (generation.load() == now && joined.fetch_add(1) < places) {
      SetFloatingControl(floatingControl);
      Work();
    }
    busy.fetch_sub(1);
  }
}

}  // namespace zembrel::physics
