#pragma once

#include <functional>

#include "engine/async/task.h"

namespace zembrel::launch {

// Runs the start-up steps that need the realtime service, so that a dead or slow server never keeps a signed-in
// player from the game.
class CloudSteps {
 public:
  using Step = std::function<Task<>()>;

  // Waits for the step while the service answers. Otherwise the step goes on in the background, and is repeated when
  // the connection is back if it failed with `Offline`. Any other failure within the wait reaches the caller.
  Task<> Run(Step step);

 private:
  bool isServiceSlow = false;
};

}  // namespace zembrel::launch
