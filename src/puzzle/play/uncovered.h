#pragma once

#include "ui/ui_panel.h"

namespace zembrel::puzzle {

// Whether the panel is on top of its stack and takes input. Under a dialog, a timed offer would run out unseen, and a
// result screen would take the dialog's place.
bool IsUncovered(const Ref<ui::UIPanel>& panel);
Task<> WaitUntilUncovered(Ref<ui::UIPanel> panel, CancellationToken token);

}  // namespace zembrel::puzzle
