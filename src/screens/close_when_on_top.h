#pragma once

#include "ui/ui_stack.h"

namespace zembrel::screens {

// For a panel that closes by itself: a plain `Close` would pop whatever has been pushed over it meanwhile. Raises
// `Cancelled` if the panel leaves in another way.
inline Task<> CloseWhenOnTop(Ref<ui::UIPanel> panel) {
  const Ref<ui::UIStack> stack = panel->UiStack();
  while (stack->TopPanel() != panel) co_await NextFrame(panel->ExitToken());
  co_await stack->Pop();
}

}  // namespace zembrel::screens
