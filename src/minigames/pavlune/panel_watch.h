#pragma once

#include <string_view>
#include <vector>

#include "engine/async/observable.h"
#include "ui/ui_panel.h"
#include "ui/ui_stack.h"

namespace zembrel::pavlune {

// The panels on the city stack, bottom first, as the stack announces them: a panel counts from the start of its push
// to the start of its pop, so a pop-up that is closing no longer holds the level.
class PanelWatch {
 public:
  void Watch(const Ref<ui::UIStack>& stack);
  void Stop() { watch.Clear(); }

  const std::vector<Ref<ui::UIPanel>>& List() const { return panels; }
  bool TopIs(std::string_view name) const;
  bool Holds(std::string_view name) const;
  // A pause, time-up or out-of-slots pop-up below the top one (the one that asks to resume).
  bool PausingPanelBelowTop() const;

 private:
  std::vector<Ref<ui::UIPanel>> panels;
  Subscriptions watch;
};

// Whether the panel's object name holds `name`.
bool NameHas(const Ref<ui::UIPanel>& panel, std::string_view name);

}  // namespace zembrel::pavlune
