#pragma once

#include <functional>

// The older build's screens on the current build's panel stack, for when the older build does not run alone: the
// push, push-with-set-up and pop callbacks that the game registers in the global pool for the cross invocation. The
// game calls this from its registration, beside its sound switches.
namespace zembrel::frame {

// `suspendGroupRefresh` switches off, and back on, the refresh that UI groups run when they come back on, so that of
// several pops only the group left on top refreshes.
void RegisterPanelStackCallbacks(std::function<void(bool suspended)> suspendGroupRefresh = {});

}  // namespace zembrel::frame
