#pragma once

#include "ui/ui_stack.h"

namespace zembrel::ui {

// Until the panel is the top one and the stack takes input, as before an operation on the top panel, which would
// otherwise act on whatever has been pushed over it meanwhile. Raises `Cancelled` if the panel leaves first.
inline Task<> UntilOnTop(Ref<UIPanel> panel) {
  const Ref<UIStack> stack = panel->UiStack();
  const CancellationToken leaving = panel->ExitToken();
  // A panel that is still entering does not count as the top one yet.
  while (stack->TopPanel() != panel || !stack->IsInteractable()) co_await NextFrame(leaving);
}

// For a panel that closes by itself, or after a wait: a plain `Close` would pop whatever has been pushed over it
// meanwhile. Raises `Cancelled` if the panel leaves in another way.
inline Task<> CloseWhenOnTop(Ref<UIPanel> panel) {
  const Ref<UIStack> stack = panel->UiStack();
  co_await UntilOnTop(panel);
  co_await stack->Pop();
}

}  // namespace zembrel::ui
