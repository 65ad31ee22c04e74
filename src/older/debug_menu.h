#pragma once

#include <string>
#include <vector>

#include "frame/selectors.h"

namespace zembrel::older {

// The developer's menu of a screen, shown with the developer's keys: one labelled option a line, made once.
void FillDebugMenu(frame::UiSelect& menu, const std::vector<std::string>& labels);
// Switches the menu off when it is on, else on, one step above the screen.
void ToggleDebugMenu(frame::UiSelect& menu);
// Ends the launch as a quit would; the state is not written again on the way out.
void QuitWithoutSaving();
bool QuittingWithoutSaving();

}  // namespace zembrel::older
