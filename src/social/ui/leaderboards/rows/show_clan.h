#pragma once

#include <string>

#include "engine/async/task.h"

namespace zembrel::social {

// Opens a clan's page behind the loading overlay. False if there is no such clan; any other failure is shown as a
// toast.
Task<bool> ShowClanIfFoundAsync(std::string clanId);

}  // namespace zembrel::social
