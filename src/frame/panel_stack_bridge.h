#pragma once

#include <functional>

#include "ui/ui_panel.h"

// The older build's screens on the current build's panel stack, for when the older build does not run alone: the
// push, push-with-set-up and pop callbacks that the game registers in the global pool for the cross invocation. The
// game calls this from its registration, beside its sound switches.
namespace zembrel::frame {

// `suspendGroupRefresh` switches off, and back on, the refresh that UI groups run when they come back on, so that of
// several pops only the group left on top refreshes. By default it is the UI frame's own switch.
void RegisterPanelStackCallbacks(std::function<void(bool suspended)> suspendGroupRefresh = {});

// The panel that hosts one UI group of the older build on the current panel stack, on the group's own object, so the
// group enters, leaves and comes back like any other panel: it initialises on its first entry, and refreshes on every
// entry and every return to the top. Its steps complete at once; the panel's own animations run beside them.
class MyUiAdapter : public ui::UIPanel {
 protected:
  Task<> OnEnter(CancellationToken token) override;
  Task<> OnExit(CancellationToken token) override;
  Task<> OnEnterBackground(Ref<ui::UIPanel> pushPanel, CancellationToken token) override { return {}; }
  Task<> OnEnterForeground(Ref<ui::UIPanel> popPanel, CancellationToken token) override;
};

}  // namespace zembrel::frame
