/*
 * Detects virtual time from the current clock's dynamic type.
 */
#include "engine/host/application.h"

#include "engine/async/scheduler.h"

namespace zembrel {

// Looked up afresh at each call; classes publicly derived from `VirtualClock` count too.
bool IsClockVirtual() { return dynamic_cast<const VirtualClock*>(&Time::GetClock()) != nullptr; }

}  // namespace zembrel
