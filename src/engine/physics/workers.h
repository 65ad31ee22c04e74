#pragma once

// A few threads that share a batch of independent jobs with the thread that hands it out. Only the module's own .cpp
// files and its tests include this.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

namespace zembrel::physics {

class Workers {
 public:
  // The most workers any world keeps, whatever the machine holds.
  static constexpr int kMost = 3;
  // How many jobs of a batch are worth one worker: each worker taken moves the batch's data to another processor's
  // cache and costs a wake and a sleep, which a few hundred microseconds of work on the calling thread alone outweigh.
  static constexpr std::size_t kJobsPerWorker = 160;

  // One fewer than the processors this process may run on, so that the calling thread keeps one; at most `kMost`.
  static int ForThisMachine();

  // With no workers every batch runs on the calling thread.
  explicit Workers(int count);
  ~Workers();
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  int Count() const { return static_cast<int>(threads.size()); }

  // Hands out `count` jobs, `job(context, i)` for each i below `count`, in runs of neighbouring jobs. Only as many
  // workers as the batch is worth are woken, one for each `kJobsPerWorker` jobs; a smaller batch runs on the calling
  // thread alone. The calling thread may do other work meanwhile; the batch is done only once `Finish` returns.
  using Job = void (*)(void* context, std::size_t index);
  void Begin(std::size_t count, Job job, void* context);
  // Takes part in the batch begun, and returns once every job of it has run.
  void Finish();

 private:
  void Serve();
  void Work();

  std::atomic<std::uint32_t> generation{0};  // odd while a batch is open; bumped by two to stop
  std::atomic<std::size_t> next{0};          // the first job not yet taken
  std::atomic<std::size_t> done{0};          // how many jobs have run
  std::atomic<int> busy{0};                  // workers inside a batch
  std::atomic<int> parked{0};                // workers asleep
  std::atomic<int> joined{0};                // workers that took a place in the open batch
  int places = 0;                            // workers the open batch takes
  std::size_t shares = 1;                    // threads among which the open batch is shared, the calling one too
  std::atomic<bool> stopping{false};
  std::size_t total = 0;
  Job job = nullptr;
  void* context = nullptr;
  unsigned floatingControl = 0;  // the calling thread's rounding and flushing, which workers take for a batch
  std::vector<std::jthread> threads;
};

}  // namespace zembrel::physics
