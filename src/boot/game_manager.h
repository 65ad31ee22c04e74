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
  // that: `selfInited` is set when it ends, `InitOvertime` when the timer wins. A failure before the timer is logged,
  // leaves in `failure` the message that `failureMessage` gives, and sets `InitOvertime` too, so that the loading ends.
  static Task<> Init(Work work, std::function<std::string()> failureMessage);
  // Adds a step's weight to the progress that the loading bar follows.
  static void AddTotalInitProgress(float add);
};

}  // namespace zembrel::boot
