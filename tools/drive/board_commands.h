#pragma once

#include "headless/headless_host.h"

namespace zembrel::drive {

// Whether the play screen is open and a piece can be dragged.
bool IsBoardReady();
// Drags a piece to where it fits, well or badly. Only while the board is ready.
void PlayOneMove(headless::HeadlessHost& host, bool badly);

}  // namespace zembrel::drive
