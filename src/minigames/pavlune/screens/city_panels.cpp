/*
 * Gives the city's pop-ups their shared lookups, their button binding and their ways of closing.
 * The closes share the flag `closing`: whichever comes first sets it, nothing here resets it, and
 * the later ones then do nothing. Only `CloseOnceAfter` waits before setting it, and it ends in
 * `CloseOnce`.
 */
#include "minigames/pavlune/screens/city_panels.h"

#include <fmt/format.h>

#include "engine/canvas/button.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "minigames/pavlune/quote_helper.h"
#include "ui/close_when_on_top.h"
#include "ui/ui_animation.h"
#include "ui/ui_stack.h"

namespace zembrel::pavlune {

GamePlay_Pavlune& CityPlay() { return RequiredService<GamePlay_Pavlune>(); }

Ref<ui::UIStack> CityStack() {
  auto* locator = Pavlune_QuoteHelper::Instance();
  auto* stack = locator ? locator->GetService<ui::UIStack>() : nullptr;
  return stack ? Ref<ui::UIStack>(stack) : nullptr;
}

PlayerDBCache_Pavlune& Cache() { return RequiredService<PlayerDBCache_Pavlune>(); }

void PlayCitySound(const std::string& name) {
  if (auto* sounds = Service<AudioCenter_Pavlune>()) sounds->PlaySfx(name);
}

void PopIn(Object& panel) { ui::UIAnimation::DoPanelEnterAnimation(Ref<Object>(&panel), 0.1f, 1.05f); }

void MoveUnderCityCanvas(Object& panel) {
  if (const Ref<Object> canvas = CityPlay().canvas) panel.SetParent(canvas, KeepPose::Local);
}

void OnClick(const Ref<Button>& button, Subscriptions& bindings, std::function<void()> handler) {
  // The handler is kept by the subscription, so what it captures must live until `bindings` is
  // cleared.
  if (button) bindings.Add(button->onClick.Subscribe([handler = std::move(handler)] { handler(); }));
}

bool CityStackHolds(std::string_view name, const ui::UIPanel* except) {
  const Ref<ui::UIStack> stack = CityStack();
  if (!stack) return false;
  for (const Ref<ui::UIPanel>& panel : stack->GetObject().GetAllInChildren<ui::UIPanel>(Inactive::Include)) {
    // The name is matched as a part, so a longer object name that contains it counts too. A panel
    // whose exit token is cancelled does not count, though it may still be a child.
    if (panel.Get() != except && panel->GetObject().Name().find(name) != std::string::npos &&
        !panel->ExitToken().IsCancelled()) {
      return true;
    }
  }
  return false;
}

void CityPanel::CloseOnce() {
  if (closing) return;
  closing = true;
  if (UiStack() && UiStack()->TopPanel().Get() == this) {
    Close();
  } else {
    Log(LogLevel::Warning,
        fmt::format("{} is no longer on top of its stack; it is left to whoever covers it", GetObject().Name()));
  }
}

Task<> CityPanel::CloseOnceOnTop() {
  if (closing) co_return;
  closing = true;
  if (UiStack()) co_await ui::CloseWhenOnTop(this);
}

Task<> CityPanel::CloseOnceAfter(std::function<Task<>()> ready, std::function<void()> then) {
  if (closing || waitingToClose) co_return;
  // Kept apart from `closing`, so that the close button still works during the wait.
  waitingToClose = true;
  co_await ready();
  waitingToClose = false;
  if (closing) co_return;
  CloseOnce();
  then();
}

}  // namespace zembrel::pavlune
