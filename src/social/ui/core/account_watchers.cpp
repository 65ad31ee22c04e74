#include "social/ui/core/account_watchers.h"

#include "engine/async/observable_ops.h"
#include "engine/async/wait.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/host/device.h"
#include "platform/database.h"
#include "social/backend/db_cache.h"
#include "social/backend/keys.h"
#include "social/backend/turns.h"
#include "social/backend/user_stats_db.h"
#include "social/backend/values.h"
#include "social/backend/writers.h"

namespace zembrel::social {
namespace {

Subscription KeepOnDevice(const DbRef& node) {
  return OnValueChangedAsObservable(node).Subscribe([] {});
}

Task<> CountLife(Task<> count, std::string item) {
  if (!co_await IsTaken(std::move(count))) LogInfo("The banked life {} was counted on another device", item);
}

// The record lists the banked lives that have been counted, so that neither a restart nor a second device counts one
// again, and those that arrived while the game was closed are not missed. Each is counted in a write of its own that
// lists it, which the service refuses where the list holds it already: two devices that see it at once count it once.
// Those no longer banked leave the list with the first that arrives after them. The bank is read after the list, so
// that it is at least as new: a life that another device has just counted is in it, and stays in the list.
Task<> CountNewLives(Turn turn) {
  const DbRef countedRef = User::GetReference("countedLives");
  const DbRef total = UserStatsDB::HelpsReceived();
  const Snapshot counted = co_await GetValueAsync(countedRef);
  const Snapshot items = co_await GetValueAsync(User::LivesBankItems());
  std::vector<std::string> arrived;
  for (const Snapshot& item : items.Children()) {
    if (!counted.HasChild(item.Key())) arrived.push_back(item.Key());
  }
  if (arrived.empty()) co_return;
  BatchSubmitter gone(DBCache::Root());
  bool isAnyGone = false;
  for (const Snapshot& entry : counted.Children()) {
    if (items.HasChild(entry.Key())) continue;
    gone.UpdateChild(GetPath(countedRef.Child(entry.Key())), Value());
    isAnyGone = true;
  }
  if (isAnyGone) SendUnawaited(gone.CommitAsync());
  std::vector<Task<>> counts;
  for (const std::string& item : arrived) {
    counts.push_back(CountLife(Batch(DBCache::Root())
                                   .UpdateChild(GetPath(countedRef.Child(item)), true)
                                   .UpdateChild(GetPath(total), CreateServerValueIncrement(1))
                                   .CommitAsync(),
                               item));
  }
  co_await turn.EndWith(WhenAll(counts));
}

Subscription CountHelpsReceived() {
  return OnValueChangedAsObservable(User::LivesBankItems()).Subscribe([](const Snapshot& items) {
    if (!items.Exists()) return;
    SendUnawaited(RunInTurn("countedLives", CountNewLives));
  });
}

}  // namespace

AccountWatchers::AccountWatchers(Options options) : options(std::move(options)), userId(User::Id()) {
  // The client itself keeps the limits, the record and the statistics.
  accountWatches.Add(KeepOnDevice(DBCache::UsersLeaderboard().Child(userId)));
  accountWatches.Add(KeepOnDevice(User::WeeklyKey().Parent()));
  WatchDevice();
  accountWatches.Add(OnStrValueChangedAsObservable(User::ClanId()).Subscribe([this](const std::string& clanId) {
    FollowClan(clanId);
  }));
  AddKickedOutListener();
  AddInClanListener();
  if (this->options.countHelps) accountWatches.Add(CountHelpsReceived());
}

void AccountWatchers::WatchDevice() {
  const std::string thisDevice = Shared<Device>().UniqueId();
  SendUnawaited(SetValueAsync(User::LastConnectedDevice(), thisDevice));
  const auto isOther = [thisDevice](const std::string& device) { return !device.empty() && device != thisDevice; };
  const auto otherDevices = Where(OnStrValueChangedAsObservable(User::LastConnectedDevice()), isOther);
  accountWatches.Add(Take(otherDevices, 1).Subscribe(options.onOtherDevice));
}

// A kick is what the service stores. The player's own join clears the flag at once on this device, and puts it back
// when it is refused: that is the kick that was told already, or that the player heard of on another device. A join
// that the service took is heard once its answer comes, so a kick after it is one. A kick made while the answer to
// the player's join was lost, before the game sent the join again, may go untold.
void AccountWatchers::AddKickedOutListener() {
  const auto changes = Skip(platform::OnStoredValueChangedAsObservable(User::IsKickedOutOfClan()), 1);
  accountWatches.Add(changes.Subscribe([this](const Snapshot& flag) {
    if (flag.Exists() && !User::IsDeleting()) options.onKickedOut(lastClanId);
  }));
}

// Only what the service took: a join that it refuses after a kick is no way back into the clan.
void AccountWatchers::AddInClanListener() {
  if (!options.onInClan) return;
  const auto clanIds = platform::OnStoredValueChangedAsObservable(User::ClanId());
  accountWatches.Add(clanIds.Subscribe([this](const Snapshot& clanId) {
    const std::string id = ToStringValue(clanId);
    if (realtime::IsValidKey(id) && User::Id() == userId) options.onInClan(id);
  }));
}

void AccountWatchers::FollowClan(const std::string& clanId) {
  clanWatches.Clear();
  if (!realtime::IsValidKey(clanId) || User::Id() != userId) return;
  lastClanId = clanId;
  clanWatches.Add(KeepOnDevice(DBCache::Clans().Child(clanId)));
}

}  // namespace zembrel::social
