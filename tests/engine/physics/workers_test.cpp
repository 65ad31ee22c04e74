#include "engine/physics/workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace zembrel::physics {
namespace {

// Longer than a worker looks for the next batch before it sleeps. Waits without sleeping, as a step's own work does.
void PassTheTimeOfAStep() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
  while (std::chrono::steady_clock::now() < until) {
  }
}

struct Tally {
  std::vector<std::atomic<int>> runs;
  explicit Tally(std::size_t count) : runs(count) {}
  static void Count(void* self, std::size_t index) { static_cast<Tally*>(self)->runs[index].fetch_add(1); }
};

// Every job of every batch runs once, whether the workers were asleep or still looking for work, and while the calling
// thread does other work between handing a batch out and finishing it.
TEST(Workers, RunEveryJobOfEveryBatchOnce) {
  for (const int count : {0, 1, 3}) {
    Workers workers(count);
    EXPECT_EQ(workers.Count(), count);
    for (int batch = 0; batch < 300; ++batch) {
      const std::size_t jobs = std::vector<std::size_t>{0, 1, 5, 997}[batch % 4];
      if (batch % 3 == 0) PassTheTimeOfAStep();
      Tally tally(jobs);
      workers.Begin(jobs, &Tally::Count, &tally);
      int aside = 0;
      for (int i = 0; i < batch % 7 * 100; ++i) aside += i;
      workers.Finish();
      int wrong = 0;
      for (const auto& runs : tally.runs) wrong += runs.load() != 1;
      ASSERT_EQ(wrong, 0) << count << " workers, batch " << batch << ", after " << aside;
    }
  }
}

// A batch takes one worker for each `kJobsPerWorker` of its jobs, as many as there are, and no more: a smaller batch
// runs on the calling thread alone, whether the workers are asleep or still looking for work.
TEST(Workers, TakeOneWorkerForEachShareOfABatchAtMost) {
  struct Threads {
    std::mutex mutex;
    std::set<std::thread::id> seen;
    std::vector<std::atomic<int>> runs;
    explicit Threads(std::size_t count) : runs(count) {}
    static void Note(void* self, std::size_t index) {
      auto& threads = *static_cast<Threads*>(self);
      threads.runs[index].fetch_add(1);
      const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(1);  // long enough to share
      while (std::chrono::steady_clock::now() < until) {
      }
      const std::lock_guard lock(threads.mutex);
      threads.seen.insert(std::this_thread::get_id());
    }
  };
  constexpr std::size_t kPer = Workers::kJobsPerWorker;
  const struct {
    int workers;
    std::size_t jobs;
    std::size_t most;  // threads that may take part, the calling one too
  } cases[] = {
      {3, kPer - 1, 1}, {3, kPer, 2}, {3, 2 * kPer + 1, 3}, {3, 10 * kPer, 4}, {1, 10 * kPer, 2}, {0, 10 * kPer, 1},
  };
  for (const auto& c : cases) {
    Workers workers(c.workers);
    for (int batch = 0; batch < 40; ++batch) {
      if (batch % 2 == 0) PassTheTimeOfAStep();
      Threads threads(c.jobs);
      workers.Begin(c.jobs, &Threads::Note, &threads);
      workers.Finish();
      int wrong = 0;
      for (const auto& runs : threads.runs) wrong += runs.load() != 1;
      ASSERT_EQ(wrong, 0) << c.workers << " workers, " << c.jobs << " jobs";
      ASSERT_LE(threads.seen.size(), c.most) << c.workers << " workers, " << c.jobs << " jobs, batch " << batch;
      if (c.most == 1) ASSERT_TRUE(threads.seen.contains(std::this_thread::get_id()));
    }
  }
}

// Workers end with their pool, asleep or just after a batch, and touch nothing of it afterwards.
TEST(Workers, EndWithTheirPoolWhateverTheyWereDoing) {
  for (int way = 0; way < 3; ++way) {
    auto workers = std::make_unique<Workers>(Workers::kMost);
    auto tally = std::make_unique<Tally>(64);
    if (way > 0) {
      workers->Begin(tally->runs.size(), &Tally::Count, tally.get());
      workers->Finish();
    }
    if (way == 2) PassTheTimeOfAStep();
    workers.reset();
    tally.reset();
  }
  EXPECT_GE(Workers::ForThisMachine(), 0);
  EXPECT_LE(Workers::ForThisMachine(), Workers::kMost);
}

}  // namespace
}  // namespace zembrel::physics
