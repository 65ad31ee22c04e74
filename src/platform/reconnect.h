#pragma once

#include <functional>

#include "engine/async/task.h"

namespace zembrel::platform {

// Runs the step, and whenever it fails with `Offline` runs it again once the service is back.
Task<> RepeatWhileOffline(std::function<Task<>()> step);

}  // namespace zembrel::platform
