#include "launch/boot_road.h"

#include "frame/panel_stack_bridge.h"
#include "services/roads/named_entries.h"

namespace zembrel::launch {

void PrepareBootRoad() {
  constexpr auto kAssembly = "MyGame";
  constexpr auto kClass = "GameUtils";
  constexpr auto kMethod = "RegCrossToFrame";
  if (roads::HasStatic(kAssembly, kClass, kMethod)) return;
  roads::RegisterStaticCall(kAssembly, kClass, kMethod, [] { frame::RegisterPanelStackCallbacks(); });
}

}  // namespace zembrel::launch
