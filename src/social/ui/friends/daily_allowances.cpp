#include "social/ui/friends/daily_allowances.h"

#include "engine/core/log.h"
#include "social/backend/commit.h"
#include "social/backend/db_cache.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"
#include "social/ui/core/container.h"

namespace zembrel::social {
namespace {

constexpr int kFirstCardRequests = 3;

// The service refuses it where another device has refilled the allowance that day already; then this device shows what
// the service holds.
Task<> WriteRefill(DbRef count, int amount, DbRef time, DateTime now) {
  const bool taken = co_await IsTaken(Batch(DBCache::Root())
                                          .UpdateChild(GetPath(count), amount)
                                          .UpdateChild(GetPath(time), now.UnixMillis())
                                          .CommitAsync());
  if (!taken) LogInfo("{} was refilled on another device of the account today already", GetPath(count));
}

// `firstAmount` stands in for the operator's total the very first time. The count and its time go in one write, which
// the service refuses where another device has refilled that day already: the requests used since stay used.
Task<> Refill(DbRef count, DbRef time, DbRef total, std::optional<int> firstAmount) {
  const DateTime now = NetworkNow();
  const int amount = co_await GetIntValueAsync(total);
  const Snapshot storedTime = co_await GetValueAsync(time);
  const Snapshot storedCount = co_await GetValueAsync(count);
  if (storedCount.Exists() && DateTime::FromUnixMillis(ToLong(storedTime)).Date() == now.Date()) co_return;
  SendUnawaited(WriteRefill(count, storedTime.Exists() ? amount : firstAmount.value_or(amount), time, now));
}

}  // namespace

Task<> InitFriendAskLife() {
  return Refill(User::FriendLifeDonationRequestsCount(), User::LatestFriendLifeDonationRequestsTime(),
                DBCache::FriendLifeDonationRequestsTotal(), std::nullopt);
}

Task<> InitRequestData() {
  return Refill(User::FriendCardDonationRequestsCount(), User::LatestFriendCardDonationRequestsTime(),
                DBCache::FriendCardDonationRequestsTotal(), kFirstCardRequests);
}

DateTime NetworkToday() { return Container::NetworkTimestamp().SystemDate().Date(); }

}  // namespace zembrel::social
