#pragma once

#include <functional>
#include <string>

#include "engine/async/task.h"

namespace zembrel::roads {

// How far the start-up under the boot has come: `Shared<BootStartup>()`. The game's manager fills it in; the loading
// screen that the frame fits follows it.
struct BootStartup {
  float totalInitProgress = 0;  // grows from 0 to 1 and a little beyond
  bool selfInited = false;      // every start-up step is done
  bool InitOvertime = false;    // start-up takes too long, or has failed
  std::string failure;          // why start-up failed, for the player; empty while it has not
  // Set by the loading screen once its bar shows: the task it gives shows the network-error window until the player
  // presses Retry. Nothing runs until it is called.
  std::function<Task<>()> taskForRetry;
  // Set by the game's manager once start-up is done: what the player must answer before the home opens and would
  // cover it. The loading screen awaits it, out of the way, before it opens the first screen.
  std::function<Task<>()> beforeFirstScreen;
};

// The older build's loading screen as its start screens see it: `Shared<BootLoading>()`, filled in by the screen.
struct BootLoading {
  bool showing = false;  // the loading screen is up; the start screens wait while it is
  // A start screen of its own, opened by the loading screen when start-up ran past its time, is up. The one hosted in
  // the home waits while it is; it clears this when it closes itself.
  bool startScreenStandAlone = false;
  // Shows the loading bar again over the home, filling it over that many seconds.
  std::function<void(float seconds)> waitHomePanelLoading;
};

}  // namespace zembrel::roads
