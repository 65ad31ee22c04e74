#pragma once

#include <functional>
#include <tuple>
#include <vector>

#include "engine/async/scheduler.h"
#include "engine/async/task.h"

namespace zembrel {

// Each of these waits lasts at least until the next frame and carries no remainder: at 60 frames a second, 1 ms is one
// frame and 20 ms are two. A cancelled wait raises `Cancelled` in the next frame.
Task<> Delay(float seconds, CancellationToken token = {});
Task<> DelayMs(int milliseconds, CancellationToken token = {});
Task<> DelayUnscaled(float seconds, CancellationToken token = {});
Task<> DelayFrames(int frames, CancellationToken token = {});
Task<> NextFrame(CancellationToken token = {});
// Tested once a frame, after the waiters before it have run.
Task<> WaitUntil(std::function<bool()> condition, CancellationToken token = {});

// Completes in the next 0.02 s step of game time.
Task<> NextFixedStep(CancellationToken token = {});
// Completes after this frame has been laid out and drawn.
Task<> EndOfFrame();

// Completes when the token is cancelled.
Task<> WhenCancelled(CancellationToken token);

// The task without its value.
template <class T>
Task<> IgnoreResult(Task<T> task) {
  if constexpr (std::is_void_v<T>) {
    return task;
  } else {
    return [](Task<T> awaited) -> Task<> { co_await awaited; }(std::move(task));
  }
}

// Completes when all have ended, then raises the first one's error if any failed.
Task<> WhenAll(std::vector<Task<>> tasks);

// Read the values with `Result()` afterwards.
template <class... T>
Task<> WhenAll(Task<T>... tasks) {
  return WhenAll(std::vector<Task<>>{IgnoreResult(std::move(tasks))...});
}

template <class T>
Task<std::vector<T>> WhenAll(std::vector<Task<T>> tasks) {
  std::vector<Task<>> waits;
  for (const auto& task : tasks) waits.push_back(IgnoreResult(task));
  co_await WhenAll(std::move(waits));
  std::vector<T> values;
  for (const auto& task : tasks) values.push_back(task.Result());
  co_return values;
}

// The index of the first to end, or its error. The others run on.
Task<int> WhenAny(std::vector<Task<>> tasks);

template <class... T>
Task<int> WhenAny(Task<T>... tasks) {
  return WhenAny(std::vector<Task<>>{IgnoreResult(std::move(tasks))...});
}

// Waits for what `wait` starts, but no longer than `seconds` unscaled, nor past the cancel of `token`, and ends
// normally in each case. Whichever ends first cancels the others, so nothing of the wait outlives it; an error of the
// wait itself is raised.
Task<> WaitAtMost(std::function<Task<>(CancellationToken)> wait, float seconds, CancellationToken token = {});

namespace detail {

Task<> WaitWithTimeout(Task<> task, float seconds);
Task<> WaitWithCancellation(Task<> task, CancellationToken token);

}  // namespace detail

// Raises `TimedOut` after that many unscaled seconds. The wait is abandoned, the work is not.
template <class T>
Task<T> Timeout(Task<T> task, float seconds) {
  co_await detail::WaitWithTimeout(IgnoreResult(task), seconds);
  co_return task.Result();
}

// Raises `Cancelled` as soon as the token is cancelled. The wait is abandoned, the work is not.
template <class T>
Task<T> WithCancellation(Task<T> task, CancellationToken token) {
  co_await detail::WaitWithCancellation(IgnoreResult(task), std::move(token));
  co_return task.Result();
}

}  // namespace zembrel
