#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/core/clock.h"

namespace zembrel {

// Runs a chore on a thread of its own when asked, so that whoever asks does not wait for it, and lets at least
// `everySeconds` of the clock pass between the starts of two runs. Asking while a run is due or under way, or too
// soon after the last one started, does nothing. The chore must be safe to run beside the thread that asks.
//
// The thread starts with the first run. Destroying the chore waits for a run under way, and drops one that is due and
// not yet started.
//
// A chore that takes a lock leaves it held for good in a child forked by another thread during a run, and the child has
// no thread to run the chore. The game never forks; its child processes are started with posix_spawn.
class SpacedChore {
 public:
  SpacedChore(std::function<void()> chore, double everySeconds, const Clock& clock);
  ~SpacedChore();
  SpacedChore(const SpacedChore&) = delete;
  SpacedChore& operator=(const SpacedChore&) = delete;

  // Returns at once; true when a run was started.
  bool Ask();
  // Returns once no run is due or under way.
  void WaitIdle();

 private:
  void Work(std::stop_token stop);

  const std::function<void()> chore;
  const double everySeconds;
  const Clock& clock;
  std::mutex mutex;
  std::condition_variable_any wake;
  std::condition_variable_any idle;
  std::optional<double> lastStart;
  bool busy = false;  // a run is due or under way
  std::jthread thread;
};

}  // namespace zembrel
