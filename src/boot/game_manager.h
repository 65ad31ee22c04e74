#pragma once

#include <functional>
#include <string>

#include "engine/async/task.h"

namespace zembrel::boot {

// The boot road's start-up: it races the game's start-up work against a timer and keeps, in
// `Shared<roads::BootStartup>()`, how far it has come for the loading screen to follow.
class GameManager {
 public:
  using Work = std::function<Task<>()>;
  static constexpr float kOvertimeSeconds = 6;

  // Starts `work` and returns when it ends or after `kOvertimeSeconds`, whichever comes first. The work goes on after
  // that: `selfInited` is set when it ends, `InitOvertime` when the timer wins. A failure is logged and leaves, in
  // `failure`, the message for the player that `failureMessage` gives; the work then waits for the loading screen's
  // `taskForRetry`, which shows that message until the player presses Retry, and runs again against a new timer.
  static Task<> Init(Work work, std::function<std::string()> failureMessage);
  // Adds a step's weight to the progress that the loading bar follows.
  static void AddTotalInitProgress(float add);
};

}  // namespace zembrel::boot
