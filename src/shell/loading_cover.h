#pragma once

#include "engine/async/task.h"

namespace zembrel::shell {

// Whether the start-up's loading screen still lies over the screens below it: `Shared<LoadingCover>()`. The loading
// screen holds it up while its object is shown, that is until it has faded out.
struct LoadingCover {
  bool up = false;
};

// Completes once no loading screen lies over the game: at once when none does.
Task<> WhenLoadingCoverLifted(CancellationToken token = {});

}  // namespace zembrel::shell
