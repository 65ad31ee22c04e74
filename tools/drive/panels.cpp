#include "drive/panels.h"

#include "engine/scene/world.h"
#include "frame/ui_frame.h"
#include "ui/ui_stack.h"

namespace zembrel::drive {

Ref<ui::UIStack> FrontStack() {
  if (Ref<ui::UIStack> front = ui::UIStack::Front()) return front;
  // Before any panel: the first stack, where the first goes.
  return World::Current().Root().GetInChildren<ui::UIStack>();
}

Ref<ui::UIPanel> TopPanel() {
  const Ref<ui::UIStack> stack = FrontStack();
  return stack ? stack->TopPanel() : nullptr;
}

std::string TopPanelName() {
  if (const Ref<ui::UIPanel> panel = TopPanel()) return panel->GetObject().Name();
  // The older build alone keeps its screens on a stack of its own.
  const auto& groups = frame::UiFrame::UiStack();
  return !groups.empty() && groups.back() ? groups.back()->Name() : "";
}

}  // namespace zembrel::drive
