#pragma once

#include <functional>

#include "engine/host/launch_options.h"

namespace zembrel {

// Opens the window, calls `start` in the new world and runs frames until the player quits. Returns the exit status,
// which is 1 if something could not be saved. Throws an `Error` for the player to read when the game cannot start.
int RunInWindow(const LaunchOptions& options, const std::function<void()>& start);

}  // namespace zembrel
