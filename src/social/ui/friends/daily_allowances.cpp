#include "social/ui/friends/daily_allowances.h"

#include "social/backend/commit.h"
#include "social/backend/db_cache.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"
#include "social/ui/core/container.h"

namespace zembrel::social {
namespace {

constexpr int kFirstCardRequests = 3;

// `firstAmount` stands in for the operator's total the very first time.
Task<> Refill(DbRef count, DbRef time, DbRef total, std::optional<int> firstAmount) {
  const DateTime now = NetworkNow();
  const int amount = co_await GetIntValueAsync(total);
  const Snapshot storedTime = co_await GetValueAsync(time);
  const Snapshot storedCount = co_await GetValueAsync(count);
  if (storedCount.Exists() && DateTime::FromUnixMillis(ToLong(storedTime)).Date() == now.Date()) co_return;
  SendUnawaited(SetValueAsync(count, storedTime.Exists() ? amount : firstAmount.value_or(amount)));
  SendUnawaited(SetValueAsync(time, now.UnixMillis()));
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
