/*
 * Polls once a frame until the panel is uncovered; a panel that already is finishes the wait
 * without a frame's delay.
 */
#include "puzzle/play/uncovered.h"

#include "ui/ui_stack.h"

namespace zembrel::puzzle {

bool IsUncovered(const Ref<ui::UIPanel>& panel) {
  const Ref<ui::UIStack> stack = panel->UiStack();
  return stack->TopPanel() == panel && stack->IsInteractable();
}

Task<> WaitUntilUncovered(Ref<ui::UIPanel> panel, CancellationToken token) {
  while (!IsUncovered(panel)) co_await NextFrame(token);
}

}  // namespace zembrel::puzzle
