#include "engine/host/write_queue.h"

#include "engine/core/errors.h"
#include "engine/core/log.h"

namespace zembrel {
namespace {

std::optional<std::string> Attempt(const std::function<void()>& change, bool logged) {
  try {
    change();
    return std::nullopt;
  } catch (const std::exception& error) {
    if (logged) LogError("{}", error.what());
    return error.what();
  }
}

}  // namespace

WriteQueue::WriteQueue() : worker([this] { Run(); }) {}

WriteQueue::~WriteQueue() {
  {
    const std::lock_guard lock(mutex);
    stopping = true;
  }
  changed.notify_all();
  worker.join();
}

void WriteQueue::Add(std::function<void()> change, Done done, bool logged) {
  callbacks.push_back(std::move(done));
  const std::lock_guard lock(mutex);
  waiting.push_back({std::move(change), logged});
  changed.notify_all();
}

void WriteQueue::WaitUntilIdle() {
  std::unique_lock lock(mutex);
  changed.wait(lock, [this] { return waiting.empty(); });
}

void WriteQueue::Deliver() {
  std::unique_lock lock(mutex);
  // Only the changes finished before this began: one that a callback asks for is reported at the next call, however
  // soon the worker makes it, so that the frame that reports a change does not depend on the two threads' speeds.
  for (size_t finished = outcomes.size(); finished > 0 && !outcomes.empty(); --finished) {
    const std::optional<std::string> failure = std::move(outcomes.front());
    const Done done = std::move(callbacks.front());
    outcomes.pop_front();
    callbacks.pop_front();
    if (done) {
      lock.unlock();
      RunGuarded([&] { done(failure); });
      lock.lock();
    }
  }
}

bool WriteQueue::TakeFailed() {
  const std::lock_guard lock(mutex);
  return std::exchange(failed, false);
}

void WriteQueue::Run() {
  std::unique_lock lock(mutex);
  while (true) {
    changed.wait(lock, [this] { return stopping || !waiting.empty(); });
    if (waiting.empty()) {
      return;
    }
    const Change change = std::move(waiting.front());
    lock.unlock();
    std::optional<std::string> failure = Attempt(change.run, change.logged);
    lock.lock();
    failed = failed || failure.has_value();
    outcomes.push_back(std::move(failure));
    waiting.pop_front();
    changed.notify_all();
  }
}

}  // namespace zembrel
