#pragma once

#include <functional>

#include "engine/async/task.h"

namespace zembrel::platform {

// Runs the step, and whenever it fails with `Offline` runs it again once the service is back. Once the token is
// cancelled it waits no more and starts no step: it raises `Cancelled`.
Task<> RepeatWhileOffline(std::function<Task<>()> step, CancellationToken token = {});

}  // namespace zembrel::platform
