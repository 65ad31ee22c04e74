#pragma once

#include <string>

namespace zembrel::roads {

// How far the start-up under the boot has come: `Shared<BootStartup>()`. The game's manager fills it in; the loading
// screen that the frame fits follows it.
struct BootStartup {
  float totalInitProgress = 0;  // grows from 0 to 1 and a little beyond
  bool selfInited = false;      // every start-up step is done
  bool InitOvertime = false;    // start-up takes too long, or has failed
  std::string failure;          // why start-up failed, for the player; empty while it has not
};

}  // namespace zembrel::roads
