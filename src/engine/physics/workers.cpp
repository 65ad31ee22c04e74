#include "engine/physics/workers.h"

#include <sched.h>

#include <algorithm>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace zembrel::physics {
namespace {

// How many jobs a thread takes at a time: a pair's narrow phase is a few microseconds, against a shared counter.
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

}  // namespace

int Workers::ForThisMachine() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return 0;
  return std::clamp(CPU_COUNT(&set) - 1, 0, kMost);
}

// The generation's lowest bit tells whether a batch is open. A worker joins a batch by counting itself busy and then
// seeing the same open generation still there; `Begin` writes a batch's fields only once the last batch is closed and
// no worker is busy, so a worker reads them only while they hold.
Workers::Workers(int count) {
  const int workers = std::clamp(count, 0, kMost);
  threads.reserve(static_cast<std::size_t>(workers));
  for (int i = 0; i < workers; ++i) threads.emplace_back([this] { Serve(); });
}

Workers::~Workers() {
  stopping.store(true);
  generation.fetch_add(2);
  generation.notify_all();
  for (std::jthread& thread : threads) thread.join();
}

void Workers::Begin(std::size_t count, Job work, void* with) {
  Await([&] { return busy.load() == 0; });
  total = count;
  job = work;
  context = with;
  floatingControl = FloatingControl();
  next.store(0, std::memory_order_relaxed);
  done.store(0, std::memory_order_relaxed);
  generation.fetch_add(1);
  if (parked.load() > 0) generation.notify_all();
}

void Workers::Finish() {
  Work();
  Await([&] { return done.load(std::memory_order_acquire) == total; });
  generation.fetch_add(1);
}

void Workers::Work() {
  for (;;) {
    const std::size_t first = next.fetch_add(kChunk, std::memory_order_relaxed);
    if (first >= total) return;
    const std::size_t last = std::min(first + kChunk, total);
    for (std::size_t i = first; i < last; ++i) job(context, i);
    done.fetch_add(last - first, std::memory_order_release);
  }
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
        generation.wait(seen);
        parked.fetch_sub(1);
      }
      continue;  // look at the new generation again, with the order that joining needs
    }
    seen = now;
    if ((now & 1) == 0) continue;
    busy.fetch_add(1);
    if (generation.load() == now) {
      SetFloatingControl(floatingControl);
      Work();
    }
    busy.fetch_sub(1);
  }
}

}  // namespace zembrel::physics
