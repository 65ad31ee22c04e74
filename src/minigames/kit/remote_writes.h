#pragma once

#include <cstdint>
#include <limits>
#include <optional>

#include "engine/async/task.h"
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
// holds one, or else the service's (`SpendUsedWithLvAsync`), and the service takes it only when it finds one there
// too, so a stock never goes below zero. Of two devices that spend the last one, the later is refused.
void SpendStock(DbRef stock);
// Changes of a count under a game's root (a booster stock, a streak) from what this device reads there. The game reads
// a text such as "3", or a flag, as that number (a record written by hand or by another build), but the service's own
// addition takes such a value for 0, and its take finds nothing in it. Such a value is first raised to the number it
// reads as, and the service's own addition or take goes on from there: a raise, unlike a write of the result, keeps
// what another device added meanwhile, and a second change started before the first is written goes on from the
// first. A number, nothing, or a node that cannot be read now goes to the service's addition or take alone. The
// addition and the take are written with the player's level.
//
// Sends that raise, when the node needs one, and ends once it is sent, so that a write sent after it goes on from it.
Task<> SettleAsNumber(DbRef node);
// Adds `amount`, up to `most` when there is a ceiling. Started, not awaited.
void AddAsRead(DbRef node, std::int64_t amount, std::optional<std::int64_t> most = std::nullopt);
// The most that a booster stock is raised to: a stock past the int range would read as none at all.
inline constexpr std::int64_t kMostStock = std::numeric_limits<int>::max();
// An addition of `amount` to a booster stock, up to `kMostStock`, for a write that goes with others (a pack queued with
// its price, a gift with its flag).
Value StockAddition(std::int64_t amount);
// Adds `amount` to a booster stock from what this device reads there (see `AddAsRead`), up to `kMostStock`. Started,
// not awaited.
void AddToStock(DbRef stock, std::int64_t amount);
// Takes one from a stock, only when this device reads one there (see `SpendStock`). Started, not awaited.
void SpendAsRead(DbRef stock);
// A plain write of one node.
void UpdateDataAsync(DbRef dbRef, Value value);
// A write of one node and the player's level together.
void UpdateDataWithLvAsync(DbRef dbRef, Value value);

}  // namespace zembrel::minigames
