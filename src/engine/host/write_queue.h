#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace zembrel {

// Runs changes to files one after another on a thread of its own. All methods belong to the main thread.
class WriteQueue {
 public:
  using Done = std::function<void(const std::optional<std::string>& failure)>;

  WriteQueue();
  // Runs what is still queued, but calls no more callbacks.
  ~WriteQueue();

  // `change` fails by throwing, which is logged unless `logged` is false; `done` is told either way.
  void Add(std::function<void()> change, Done done, bool logged = true);
  void WaitUntilIdle();
  // Calls the callbacks of the changes finished when it begins.
  void Deliver();
  // Whether a change has failed since this was last asked.
  bool TakeFailed();

 private:
  void Run();

  std::mutex mutex;
  std::condition_variable changed;
  struct Change {
    std::function<void()> run;
    bool logged;
  };

  std::deque<Change> waiting;  // the first stays here while it runs
  std::deque<std::optional<std::string>> outcomes;
  bool failed = false;
  bool stopping = false;

  std::deque<Done> callbacks;  // one for each outcome, then one for each waiting change
  std::thread worker;
};

}  // namespace zembrel
