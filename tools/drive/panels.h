#pragma once

#include <string>

#include "engine/async/ref.h"

namespace zembrel::ui {
class UIPanel;
class UIStack;
}  // namespace zembrel::ui

namespace zembrel::drive {

// The stack that the player is looking at: the last active one that holds a panel, or else the first. Empty if the
// scene has none.
Ref<ui::UIStack> FrontStack();
// Empty if there is none.
Ref<ui::UIPanel> TopPanel();
std::string TopPanelName();

}  // namespace zembrel::drive
