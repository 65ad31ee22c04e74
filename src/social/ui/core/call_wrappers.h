#pragma once

#include <functional>
#include <optional>

#include "engine/async/wait.h"
#include "social/ui/core/container.h"

namespace zembrel {
class Button;
}
namespace zembrel::ui {
class UIPanel;
}

// How a social screen calls the backend:
//
//   AddOnClickAsyncListener(joinBtn, [this] { return JoinAsync(); });
//   ...
//   if (!co_await TryWithPrompt(User::JoinClanAsync(clan))) co_return;
namespace zembrel::social {

// Raises `TimedOut` after the container's network timeout. The call itself goes on.
template <class T>
Task<T> DefaultTimeout(Task<T> task) {
  return Timeout(std::move(task), Container::Instance()->NetworkTimeout());
}

// Shows the loading overlay while the task runs, over `parent` or else over the main stack. A failure is shown as a
// toast, if `promptException`, and is raised again either way.
Task<> WithPrompt(Task<> task, Ref<Object> parent = {}, bool promptException = true);

template <class T>
Task<T> WithPrompt(Task<T> task, Ref<Object> parent = {}, bool promptException = true) {
  co_await WithPrompt(IgnoreResult(task), std::move(parent), promptException);
  co_return task.Result();
}

// Neither an overlay nor a time limit: false after a failure, which is shown as a toast.
Task<bool> TryWithToast(Task<> task);

// The time limit, the overlay and the toast: false, or no value, after a failure.
Task<bool> TryWithPrompt(Task<> task);

template <class T>
Task<std::optional<T>> TryWithPrompt(Task<T> task) {
  if (!co_await TryWithPrompt(IgnoreResult(task))) co_return std::nullopt;
  co_return task.Result();
}

// As `TryWithPrompt`, and then waits for the call itself, which outlasts the time limit: whether it succeeded in the
// end. What the player is told is the prompt's; a later end shows nothing more.
Task<bool> TryToTheEnd(Task<> task);

template <class T>
Task<std::optional<T>> TryToTheEnd(Task<T> task) {
  if (!co_await TryToTheEnd(IgnoreResult(task))) co_return std::nullopt;
  co_return task.Result();
}

// For a write that shows on this device before the service has answered, as `TryToTheEnd` tells its end: whether it
// is done as far as the player can see once the time limit is up. It has succeeded, or it still waits, offline, for the
// link; false when it failed in time.
Task<bool> ShowsOnceTheTimeLimitIsUp(Task<bool> succeeded);

// The button takes no taps while the task of its last one runs.
void AddOnClickAsyncListener(const Ref<Button>& button, std::function<Task<>()> callback);

CancellationToken GetCancellationTokenOnExit(const ui::UIPanel& panel);

// The stack of the panel that the view is part of.
Ref<ui::UIStack> GetMainUIStack(const Component& view);

// Keeps the subscription until the first value of `signal`.
template <class T>
void DisposeWhen(Subscription subscription, const Observable<T>& signal) {
  [](Subscription, Task<T> first) -> Task<> { co_await first; }(std::move(subscription), signal.Next()).Forget();
}

}  // namespace zembrel::social
