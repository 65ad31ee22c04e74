/*
 * Drives a frame: it advances the clocks, runs the phases in order and completes the tasks that
 * wait for a condition or for the end of the frame. Phases are callback lists, while waiting tasks
 * sit in `waiters` and `endOfFrame`. One scheduler at a time is reachable through `Current`, from
 * its construction to its destruction.
 */
#include "engine/async/scheduler.h"

#include <algorithm>

#include "engine/core/finally.h"

namespace zembrel {
namespace {

Scheduler* current = nullptr;

}  // namespace

Scheduler::Scheduler(const Clock& clock) : clock(clock), lastSeconds(clock.Seconds()) {
  for (auto& phase : phases) phase = std::make_shared<CallbackList>();
  current = this;
}

Scheduler::~Scheduler() {
  detail::PromiseBase::DestroyAll();
  // The member is emptied before the old waiters are destroyed, so whatever their destruction sets
  // off finds an empty list.
  std::exchange(waiters, {});
  std::exchange(endOfFrame, {});
  current = nullptr;
}

Scheduler& Scheduler::Current() {
  if (!current) throw InvalidOperation("No world is running");
  return *current;
}

void Scheduler::RunFrame() {
  const double seconds = clock.Seconds();
  unscaledDelta = seconds - std::exchange(lastSeconds, seconds);
  // Only game time is capped: at scale 1, a stall of one second adds 1/3 to `time` but 1 to
  // `unscaledTime`.
  delta = std::min(unscaledDelta, kLongestFrame) * scale;
  unscaledTime += unscaledDelta;
  time += delta;
  ++frame;

  Run(Phase::Input);
  RunFixedSteps();
  Run(Phase::Update);
  ResumeWaiters();
  for (const Phase phase : {Phase::Tasks, Phase::Tweens, Phase::LateUpdate, Phase::Layout, Phase::Draw}) Run(phase);
  // Taken out first, so that a task which waits again on resuming is left for the next frame.
  for (const auto& waiter : std::exchange(endOfFrame, {})) waiter.SetResult();
  Run(Phase::EndOfFrame);
  Run(Phase::Cleanup);
}

Subscription Scheduler::On(Phase phase, std::function<void()> callback) {
  return phases[static_cast<int>(phase)]->Add([callback = std::move(callback)](const void*) { callback(); });
}

Task<> Scheduler::Wait(std::function<bool()> ready, CancellationToken token) {
  // The next frame at the earliest, even when this frame's waiters have yet to be resumed.
  waiters.push_back(std::make_unique<Waiter>(std::move(ready), std::move(token), frame + 1));
  return waiters.back()->done.GetTask();
}

Task<> Scheduler::WaitForEndOfFrame() { return endOfFrame.emplace_back().GetTask(); }

void Scheduler::Run(Phase phase) { phases[static_cast<int>(phase)]->Call(nullptr); }

void Scheduler::RunFixedSteps() {
  const double frameDelta = delta;
  const Finally restore([this, frameDelta] { delta = frameDelta; });
  delta = kFixedStep;
  // The remainder carries over: a delta of 0.05 runs two steps and leaves 0.01 for the next frame.
  for (unstepped += frameDelta; unstepped >= kFixedStep; unstepped -= kFixedStep) Run(Phase::FixedStep);
}

void Scheduler::ResumeWaiters() {
  // By index, because a resumed task may add waiters.
  for (std::size_t i = 0; i < waiters.size() && waiters[i]->firstFrame <= frame; ++i) {
    // The waiter is on the heap, so this reference holds when the vector grows.
    const Waiter& waiter = *waiters[i];
    try {
      waiter.token.ThrowIfCancelled();
      if (!waiter.ready()) continue;
    } catch (...) {
      waiter.done.SetError(std::current_exception());
    }
    waiter.done.SetResult();
    waiters[i].reset();
  }
  // Finished entries stay as nulls until here, since erasing them in the loop would shift the
  // indices.
  std::erase(waiters, nullptr);
}

}  // namespace zembrel
