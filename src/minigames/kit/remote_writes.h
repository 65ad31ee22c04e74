#pragma once

#include <cstdint>

#include "social/backend/writers.h"

// Writes that a game starts and does not wait for. A failure is logged by the task's own rules and changes nothing
// else; the node keeps its value.
namespace zembrel::minigames {

using realtime::DbRef;
using social::Value;

// An addition that the service makes to what the node holds, so that two devices adding at once both count.
void IncDataAsync(DbRef dbRef, std::int64_t amount);
// The same, up to `most`, which the service keeps however many devices add at once.
void IncDataUpToAsync(DbRef dbRef, std::int64_t amount, std::int64_t most);
// The same, with the player's level written in the same update.
void IncDataWithLvAsync(DbRef dbRef, std::int64_t amount);
// The same, up to `most`, which the service keeps however many devices add at once.
void IncDataWithLvUpToAsync(DbRef dbRef, std::int64_t amount, std::int64_t most);
// Takes one from a stock, such as a booster's, with the player's level in the same update: only when this device's copy
// holds one, and the service takes it only when it finds one there too, so a stock never goes below zero. Of two
// devices that spend the last one, the later is refused.
void SpendStock(DbRef stock);
// A plain write of one node.
void UpdateDataAsync(DbRef dbRef, Value value);
// A write of one node and the player's level together.
void UpdateDataWithLvAsync(DbRef dbRef, Value value);

}  // namespace zembrel::minigames
