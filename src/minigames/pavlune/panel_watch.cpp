/*
 * Mirrors a panel stack's push and pop announcements in a list and answers questions by name from
 * that list alone, so no query touches the stack itself.
 */
#include "minigames/pavlune/panel_watch.h"

#include <algorithm>

namespace zembrel::pavlune {
namespace {

bool IsPausing(const Ref<ui::UIPanel>& panel) {
  return NameHas(panel, "PausePanel_Pavlune") || NameHas(panel, "TimeUpPanel_Pavlune") ||
         NameHas(panel, "OutOfSlotsPanel_Pavlune");
}

}  // namespace

bool NameHas(const Ref<ui::UIPanel>& panel, std::string_view name) {
  return panel && panel->GetObject().Name().find(name) != std::string::npos;
}

void PanelWatch::Watch(const Ref<ui::UIStack>& stack) {
  // The old subscriptions go before the list, so a former stack can no longer add to it.
  watch.Clear();
  panels.clear();
  if (!stack) return;
  watch.Add(stack->OnBeginPush().Subscribe([this](const Ref<ui::UIPanel>& panel) { panels.push_back(panel); }));
  watch.Add(stack->OnBeginPop().Subscribe([this](const Ref<ui::UIPanel>& panel) { std::erase(panels, panel); }));
}

bool PanelWatch::TopIs(std::string_view name) const { return !panels.empty() && NameHas(panels.back(), name); }

bool PanelWatch::Holds(std::string_view name) const {
  return std::ranges::any_of(panels, [name](const Ref<ui::UIPanel>& panel) { return NameHas(panel, name); });
}

bool PanelWatch::PausingPanelBelowTop() const {
  if (panels.size() < 2) return false;
  // Leaves out the top panel: of three panels, the first two are tested.
  return std::any_of(panels.begin(), panels.end() - 1, IsPausing);
}

}  // namespace zembrel::pavlune
