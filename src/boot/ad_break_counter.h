#pragma once

#include "realtime/client/reference.h"

namespace zembrel::boot {

// Counts, per UTC day and for all players together, the ad breaks shown on a return to the game:
// backgroundToForegroundADShowTimes/<yyyyMMdd>. The day is fixed at the first count of a run. Others reach it by the
// name "ZembrelAssembly" "BackgroundToForegroundADLogger" "Inc".
class BackgroundToForegroundADLogger {
 public:
  static realtime::DbRef backgroundToForegroundADShowTimes();
  static realtime::DbRef date();
  // Adds one, without waiting: a read and a write, so counts made at the same moment elsewhere may be lost.
  static void Inc();
};

}  // namespace zembrel::boot
