#pragma once

#include "engine/async/scheduler.h"
#include "engine/core/date_time.h"

namespace zembrel::social {

// The device's local time, which the player can change. Periods and allowances go by `INetworkTimestamp` instead.
inline DateTime DeviceNow() { return DateTime::Local(Time::Now()); }

}  // namespace zembrel::social
