/*
 * Hands runs to one worker thread through the `busy` flag: Ask sets it, Work clears it after the
 * chore, and WaitIdle waits for that. The mutex guards the flag and the last start time.
 */
#include "engine/core/spaced_chore.h"

namespace zembrel {

SpacedChore::SpacedChore(std::function<void()> chore, double everySeconds, const Clock& clock)
    : chore(std::move(chore)), everySeconds(everySeconds), clock(clock) {}

SpacedChore::~SpacedChore() {
  if (!thread.joinable()) return;
  thread.request_stop();
  thread.join();
}

bool SpacedChore::Ask() {
  const std::scoped_lock lock(mutex);
  const double now = clock.Seconds();
  if (busy || (lastStart && now - *lastStart < everySeconds)) return false;
  lastStart = now;
  busy = true;
  if (thread.joinable()) {
    wake.notify_one();
  } else {
    // The new thread finds `busy` already set, so it needs no notification for its first run.
    thread = std::jthread([this](std::stop_token stop) { Work(stop); });
  }
  return true;
}

void SpacedChore::WaitIdle() {
  std::unique_lock lock(mutex);
  idle.wait(lock, [this] { return !busy; });
}

void SpacedChore::Work(std::stop_token stop) {
  std::unique_lock lock(mutex);
  // Once stopping, a run that is due is dropped: only one under way is waited for.
  while (wake.wait(lock, stop, [this] { return busy; }) && !stop.stop_requested()) {
    // Unlocked during the chore, so that Ask can return false at once instead of waiting for the
    // run to end.
    lock.unlock();
    chore();
    lock.lock();
    busy = false;
    idle.notify_all();
  }
}

}  // namespace zembrel
