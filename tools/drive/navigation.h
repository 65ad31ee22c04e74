#pragma once

#include <functional>
#include <span>
#include <string>

#include "headless/headless_host.h"

namespace zembrel::drive {

// Taps its way from wherever the game is until `hasArrived` holds. `buttons` are the paths of those that lead there,
// the likeliest first; a tap that changes nothing gives way to the next. Throws `TimedOut`, naming the destination, if
// there is no way.
void TapAlong(headless::HeadlessHost& host, std::span<const char* const> buttons,
              const std::function<bool()>& hasArrived, const std::string& destination);

}  // namespace zembrel::drive
