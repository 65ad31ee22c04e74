#include "drive/panels.h"

#include "engine/scene/world.h"
#include "ui/ui_stack.h"

namespace zembrel::drive {

Ref<ui::UIStack> FrontStack() {
  Ref<ui::UIStack> front;
  for (const Ref<ui::UIStack>& stack : World::Current().Root().GetAllInChildren<ui::UIStack>()) {
    if (!front || stack->Count() > 0) {
      front = stack;
    }
  }
  return front;
}

Ref<ui::UIPanel> TopPanel() {
  const Ref<ui::UIStack> stack = FrontStack();
  return stack ? stack->TopPanel() : nullptr;
}

std::string TopPanelName() {
  const Ref<ui::UIPanel> panel = TopPanel();
  return panel ? panel->GetObject().Name() : "";
}

}  // namespace zembrel::drive
