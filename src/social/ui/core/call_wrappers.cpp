/*
 * Wraps the asynchronous calls of screens in layers: the time limit lies innermost, the overlay
 * around it and the toast outermost. A failure thus passes outwards, takes the overlay down and
 * ends as false. Clicks run through a guard that admits one task at a time.
 */
#include "social/ui/core/call_wrappers.h"

#include "engine/canvas/button.h"
#include "engine/canvas/canvas_group.h"
#include "engine/core/finally.h"
#include "ui/ui_stack.h"

namespace zembrel::social {
namespace {

void ShowFailure(const std::exception_ptr& error, const Ref<Object>& parent = {}) {
  // A screen that has gone is nothing to tell the player about.
  if (!IsError<ObjectDestroyed>(error)) Prompt().ShowExceptionMsg(error, parent);
}

// The flag also turns away a click that no tap made, such as a field's Enter.
Task<> RunClick(Ref<CanvasGroup> group, std::shared_ptr<bool> running, std::function<Task<>()> callback) {
  if (*running) co_return;
  *running = true;
  group->SetBlocksRaycasts(false);
  // Runs after a failure as well, so the button cannot stay blocked. The group may be gone by
  // then, while the shared flag lives as long as a copy of it.
  const Finally takeTapsAgain([group, running] {
    *running = false;
    if (group) group->SetBlocksRaycasts(true);
  });
  co_await callback();
}

}  // namespace

Task<> WithPrompt(Task<> task, Ref<Object> parent, bool promptException) {
  Prompt().ShowLoading(parent, true);
  try {
    co_await task;
  } catch (...) {
    Prompt().ShowLoading(false);
    if (promptException) ShowFailure(std::current_exception(), parent);
    throw;
  }
  Prompt().ShowLoading(false);
}

Task<bool> TryWithToast(Task<> task) {
  try {
    co_await task;
  } catch (...) {
    ShowFailure(std::current_exception());
    co_return false;
  }
  co_return true;
}

// The inner wrapper is told not to show the failure, or the player would see the toast twice.
Task<bool> TryWithPrompt(Task<> task) { return TryWithToast(WithPrompt(DefaultTimeout(std::move(task)), {}, false)); }

// Awaits the same task twice. One that failed in time raises its error again at once, without a
// second toast; one that only ran late can still give true. Cancellation goes on to the caller.
Task<bool> TryToTheEnd(Task<> task) {
  if (co_await TryWithPrompt(task)) co_return true;
  try {
    co_await task;
  } catch (const Cancelled&) {
    throw;
  } catch (const Error&) {
    co_return false;
  }
  co_return true;
}

// Only running out of time counts as true; a result that comes earlier is passed on as it is.
Task<bool> ShowsOnceTheTimeLimitIsUp(Task<bool> succeeded) {
  try {
    co_return co_await DefaultTimeout(std::move(succeeded));
  } catch (const TimedOut&) {
    co_return true;
  }
}

void AddOnClickAsyncListener(const Ref<Button>& button, std::function<Task<>()> callback) {
  const Ref<CanvasGroup> group = button->GetObject().GetOrAdd<CanvasGroup>();
  button->onClick.Subscribe(button.Get(),
                            [group, running = std::make_shared<bool>(false), callback = std::move(callback)] {
                              return RunClick(group, running, callback);
                            });
}

CancellationToken GetCancellationTokenOnExit(const ui::UIPanel& panel) { return panel.ExitToken(); }

Ref<ui::UIStack> GetMainUIStack(const Component& view) {
  return view.GetObject().GetInParents<ui::UIPanel>()->UiStack();
}

}  // namespace zembrel::social
