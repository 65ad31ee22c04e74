#include "social/ui/core/call_wrappers.h"

#include "engine/canvas/button.h"
#include "engine/canvas/canvas_group.h"
#include "engine/core/finally.h"
#include "social/backend/clan.h"
#include "ui/ui_stack.h"

namespace zembrel::social {
namespace {

// The error that the task ends in, if any.
Task<std::exception_ptr> OutcomeOf(Task<> task) {
  try {
    co_await task;
  } catch (...) {
    co_return std::current_exception();
  }
  co_return nullptr;
}

Task<> RunClick(Ref<CanvasGroup> group, std::function<Task<>()> callback) {
  group->SetBlocksRaycasts(false);
  const Finally takeTapsAgain([group] {
    if (group) group->SetBlocksRaycasts(true);
  });
  co_await callback();
}

}  // namespace

Task<> WithPrompt(Task<> task, Ref<Object> parent, bool promptException) {
  const Ref<Container> root = Container::Instance();
  root->GetGlobalPrompt().ShowLoading(parent, true);
  const std::exception_ptr error = co_await OutcomeOf(task);
  root->GetGlobalPrompt().ShowLoading(parent, false);
  if (!error) co_return;
  // A screen that has gone is nothing to tell the player about.
  if (promptException && !IsError<ObjectDestroyed>(error)) root->GetGlobalPrompt().ShowExceptionMsg(error, parent);
  std::rethrow_exception(error);
}

Task<bool> TryWithPrompt(Task<> task) { co_return !co_await OutcomeOf(WithPrompt(DefaultTimeout(task))); }

void AddOnClickAsyncListener(const Ref<Button>& button, std::function<Task<>()> callback) {
  const Ref<CanvasGroup> group = button->GetObject().GetOrAdd<CanvasGroup>();
  button->onClick.Subscribe(button.Get(),
                            [group, callback = std::move(callback)] { return RunClick(group, callback); });
}

CancellationToken GetCancellationTokenOnExit(const ui::UIPanel& panel) { return panel.ExitToken(); }

Ref<ui::UIStack> GetMainUIStack(const Component& view) {
  return view.GetObject().GetInParents<ui::UIPanel>()->UiStack();
}

Task<> ToClanInfoPanelAsync(Ref<ui::UIStack> uiStack, std::string clanId, CancellationToken token) {
  try {
    const ClanInfo clan = co_await DefaultTimeout(WithCancellation(Clan::GetInfoAsync(clanId), token));
    co_await uiStack->PushAsync<ClanInfo>("ClanInfoPanel", clan, false, token);
  } catch (...) {
    if (const auto cover = uiStack->TopPanel().As<ILoadingCover>()) cover->GiveUp();
    throw;
  }
}

}  // namespace zembrel::social
