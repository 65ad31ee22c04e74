/*
 * Builds waits out of scheduler conditions and hand-completed tasks. Time and frame waits hand the
 * scheduler a condition to test. The combinators start small forgotten coroutines that share a
 * CompletionSource, where the first outcome wins and the later ones are turned away. Giving up a
 * wait does not stop the work behind it, unless that work was given a token that gets cancelled.
 */
#include "engine/async/wait.h"

#include "engine/core/finally.h"
#include "engine/core/log.h"

namespace zembrel {
namespace {

Task<> WaitForTime(double (*now)(), double seconds, CancellationToken token) {
  // The end is fixed once, and the tolerance keeps a rounding error from costing a whole frame. A
  // wait of 0.5 s begun at 10 s ends at the first test from just under 10.5 s on.
  const double end = now() + seconds - kFrameTimeTolerance;
  return Scheduler::Current().Wait([now, end] { return now() >= end; }, std::move(token));
}

// Hands the task's outcome to `wait`. A failure that comes after the wait was given up is only a warning.
Task<> Forward(Task<> task, CompletionSource<> wait) {
  try {
    co_await task;
    wait.SetResult();
  } catch (...) {
    const auto error = std::current_exception();
    // SetError answers true if the waiter gets the error. If the wait was already over, cancelled
    // work and destroyed objects are expected and pass silently.
    if (wait.SetError(error) || IsError<Cancelled>(error) || IsError<ObjectDestroyed>(error)) co_return;
    LogWarning("Work that was no longer awaited failed: {}", ErrorMessage(error));
  }
}

Task<> Race(Task<> task, int index, CompletionSource<int> first) {
  try {
    co_await task;
    first.SetResult(index);
  } catch (...) {
    // An error that lost the race is thrown on into this forgotten task, so that it is reported
    // and not lost.
    if (!first.SetError(std::current_exception())) throw;
  }
}

Task<> Expire(CompletionSource<> wait, float seconds) {
  const double end = Time::UnscaledSeconds() + seconds - kFrameTimeTolerance;
  // Testing the wait as well ends this timer soon after the work does, not only at the time limit.
  co_await WaitUntil([wait, end] { return wait.IsDone() || Time::UnscaledSeconds() >= end; });
  if (!wait.IsDone()) wait.SetError(std::make_exception_ptr(TimedOut()));
}

}  // namespace

Task<> Delay(float seconds, CancellationToken token) { return WaitForTime(&Time::Seconds, seconds, std::move(token)); }

Task<> DelayMs(int milliseconds, CancellationToken token) {
  return WaitForTime(&Time::Seconds, milliseconds / 1000.0, std::move(token));
}

Task<> DelayUnscaled(float seconds, CancellationToken token) {
  return WaitForTime(&Time::UnscaledSeconds, seconds, std::move(token));
}

Task<> DelayFrames(int frames, CancellationToken token) {
  return WaitUntil([end = Time::Frame() + frames] { return Time::Frame() >= end; }, std::move(token));
}

Task<> NextFrame(CancellationToken token) { return DelayFrames(1, std::move(token)); }

Task<> WaitUntil(std::function<bool()> condition, CancellationToken token) {
  return Scheduler::Current().Wait(std::move(condition), std::move(token));
}

Task<> NextFixedStep(CancellationToken token) {
  const CompletionSource<> stepped;
  const Subscription watch = Scheduler::Current().On(Phase::FixedStep, [stepped] { stepped.SetResult(); });
  co_await stepped;
  // The token is looked at only here, so a cancel is raised when the step comes and not before.
  token.ThrowIfCancelled();
}

Task<> EndOfFrame() { return Scheduler::Current().WaitForEndOfFrame(); }

Task<> WhenCancelled(CancellationToken token) {
  const CompletionSource<> cancelled;
  const Subscription watch = token.Register([cancelled] { cancelled.SetResult(); });
  co_await cancelled;
}

Task<> WhenAll(std::vector<Task<>> tasks) {
  std::exception_ptr firstError;
  // The tasks are already running, so awaiting them in turn takes no longer than the slowest. The
  // error kept is the first in list order, not in time: if task 1 fails after 1 s and task 0 after
  // 3 s, task 0's is raised.
  for (const auto& task : tasks) {
    try {
      co_await task;
    } catch (...) {
      if (!firstError) firstError = std::current_exception();
    }
  }
  if (firstError) std::rethrow_exception(firstError);
}

Task<int> WhenAny(std::vector<Task<>> tasks) {
  const CompletionSource<int> first;
  // Tasks that are already done finish their race inside this loop, so the lowest index among them
  // wins. With no tasks at all, the source is dropped on return and the result fails with
  // ObjectDestroyed.
  for (std::size_t i = 0; i < tasks.size(); ++i) Race(tasks[i], static_cast<int>(i), first).Forget();
  return first.GetTask();
}

Task<> WaitAtMost(std::function<Task<>(CancellationToken)> wait, float seconds, CancellationToken token) {
  const CancellationSource decided = CancellationSource::Linked(token);
  // Runs on every way out, errors included, and cancels whichever of the wait and the delay is
  // still going.
  const Finally end([decided] { decided.Cancel(); });
  try {
    co_await WhenAny(wait(decided.Token()), DelayUnscaled(seconds, decided.Token()));
  } catch (const Cancelled&) {
    // The token was cancelled: the wait ends there.
  }
}

Task<> detail::WaitWithTimeout(Task<> task, float seconds) {
  const CompletionSource<> wait;
  Forward(std::move(task), wait).Forget();
  // Work that was already done has completed the wait by now and needs no timer.
  if (!wait.IsDone()) Expire(wait, seconds).Forget();
  return wait.GetTask();
}

Task<> detail::WaitWithCancellation(Task<> task, CancellationToken token) {
  const CompletionSource<> wait;
  const Subscription watch = token.Register([wait] { wait.SetCancelled(); });
  Forward(std::move(task), wait).Forget();
  // Awaited here instead of returning the task, because the subscription must live in this frame
  // until the wait ends.
  co_await wait;
}

}  // namespace zembrel
