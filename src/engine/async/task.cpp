/*
 * Holds the outcome of tasks, resumes their waiters and links the live coroutine frames into a
 * list. When a coroutine ends, Retire destroys its frame and Finish then runs the waiters in the
 * order they were added, on the same call stack. The list and flags are plain globals without
 * locks, so tasks must stay on one thread.
 */
#include "engine/async/task.h"

namespace zembrel::detail {
namespace {

PromiseBase* newest = nullptr;
int liveCount = 0;
bool destroyingAll = false;

}  // namespace

TaskStateBase::~TaskStateBase() {
  if (error && !observed) ReportUnhandled(error);
}

void TaskStateBase::Finish() {
  done = true;
  ownerWatch.Dispose();
  while (!waiters.empty() && !destroyingAll) {
    // Taken off the list before it runs, because the resumed code can add waiters or destroy
    // awaiters that remove themselves.
    const auto resume = std::move(waiters.front().second);
    waiters.erase(waiters.begin());
    RunGuarded(resume);
  }
}

void TaskStateBase::RemoveWaiter(const void* key) {
  std::erase_if(waiters, [key](const auto& waiter) { return waiter.first == key; });
}

void TaskStateBase::ThrowIfFailed() {
  if (!done) throw InvalidOperation("The task has not finished");
  observed = true;
  if (error) std::rethrow_exception(error);
}

PromiseBase::PromiseBase() : next(std::exchange(newest, this)) {
  if (next) next->previous = this;
  ++liveCount;
}

PromiseBase::~PromiseBase() {
  (previous ? previous->next : newest) = next;
  if (next) next->previous = previous;
  --liveCount;
}

void PromiseBase::Retire() {
  // The frame goes first, so that its locals are cleaned up before any waiter runs.
  const auto finished = state;
  const auto keptOwner = owner;
  // This also destroys the promise, so from here on the local copies stand in for its members.
  handle.destroy();
  finished->Finish();
}

void PromiseBase::DestroyAll() {
  // Destroying a frame can drop a CompletionSource and so finish another task, whose waiters must
  // not be resumed now.
  destroyingAll = true;
  while (newest) newest->handle.destroy();
  destroyingAll = false;
}

int PromiseBase::LiveCount() { return liveCount; }

AwaiterBase::~AwaiterBase() {
  if (state) state->RemoveWaiter(this);
}

void AwaiterBase::await_suspend(std::coroutine_handle<> waiter) {
  state->waiters.emplace_back(this, [waiter] { waiter.resume(); });
}

}  // namespace zembrel::detail
