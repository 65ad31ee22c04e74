#pragma once

namespace zembrel::roads {

// How far the start-up under the boot has come: `Shared<BootStartup>()`. The game's manager fills it in; the loading
// screen that the frame fits follows it.
struct BootStartup {
  float totalInitProgress = 0;  // grows from 0 to 1 and a little beyond
  bool selfInited = false;      // every start-up step is done
  bool InitOvertime = false;    // start-up took too long or failed: the game goes on without waiting
};

}  // namespace zembrel::roads
