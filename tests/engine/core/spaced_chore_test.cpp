#include "engine/core/spaced_chore.h"

#include <gmock/gmock.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace zembrel {
namespace {

// A chore that tells of each run, and may be held inside one until released.
class Runs {
 public:
  void Run() {
    std::unique_lock lock(mutex);
    threads.push_back(std::this_thread::get_id());
    changed.notify_all();
    changed.wait(lock, [this] { return !holding; });
  }
  void WaitStarted(size_t count) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return threads.size() >= count; });
  }
  void Release() {
    const std::scoped_lock lock(mutex);
    holding = false;
    changed.notify_all();
  }
  std::vector<std::thread::id> Threads() {
    const std::scoped_lock lock(mutex);
    return threads;
  }

  bool holding = false;

 private:
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::thread::id> threads;
};

// The asker returns while the chore is still held inside its run, and the run is on another thread; asking again
// while it runs starts nothing, however long ago it began.
TEST(SpacedChore, RunsBesideTheAskerAndNeverTwiceAtOnce) {
  VirtualClock clock;
  Runs runs;
  runs.holding = true;
  SpacedChore chore([&] { runs.Run(); }, 10, clock);

  ASSERT_TRUE(chore.Ask());
  runs.WaitStarted(1);
  clock.Advance(60);
  EXPECT_FALSE(chore.Ask());
  runs.Release();
  chore.WaitIdle();
  EXPECT_TRUE(chore.Ask());
  chore.WaitIdle();

  EXPECT_THAT(runs.Threads(), testing::Each(testing::Ne(std::this_thread::get_id())));
  EXPECT_EQ(runs.Threads().size(), 2u);
}

// Runs are spaced by the clock from the start of the last one, not from the last ask.
TEST(SpacedChore, StartsARunOnlyOnceTheSpacingHasPassedSinceTheLastStart) {
  struct Case {
    double at;
    bool runs;
  };
  const Case cases[] = {{0, true},   {5, false},    {9.99, false}, {10, true},
                        {15, false}, {19.9, false}, {20.5, true},  {21, false}};
  VirtualClock clock;
  Runs runs;
  SpacedChore chore([&] { runs.Run(); }, 10, clock);
  for (const auto& [at, expected] : cases) {
    clock.Advance(at - clock.Seconds());
    EXPECT_EQ(chore.Ask(), expected) << "at " << at;
    chore.WaitIdle();
  }
  EXPECT_EQ(runs.Threads().size(), 3u);
}

// A chore destroyed at once after it was asked has its thread barely started: the run that is due is dropped rather
// than started while stopping, and one already under way is waited for. Of many such chores, some never run, and every
// run that starts ends before its chore is gone.
TEST(SpacedChore, StoppingDropsADueRunAndWaitsForOneUnderWay) {
  constexpr int kChores = 100;
  VirtualClock clock;
  std::atomic<int> started = 0;
  std::atomic<int> ended = 0;
  for (int i = 0; i < kChores; ++i) {
    SpacedChore chore(
        [&] {
          ++started;
          std::this_thread::yield();
          ++ended;
        },
        10, clock);
    ASSERT_TRUE(chore.Ask());
  }
  EXPECT_LT(started, kChores);
  EXPECT_EQ(ended, started);
}

}  // namespace
}  // namespace zembrel
