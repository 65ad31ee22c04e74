#pragma once

#include "engine/async/task.h"
#include "engine/core/date_time.h"

// What a player may ask of friends in a day. Each is refilled at most once per UTC day of the network's clock; the
// writes are not awaited.
namespace zembrel::social {

// The requests for lives.
Task<> InitFriendAskLife();
// The requests for cards.
Task<> InitRequestData();

// Midnight UTC at the start of today, by the network's clock.
DateTime NetworkToday();

}  // namespace zembrel::social
