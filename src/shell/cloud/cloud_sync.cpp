#include "shell/cloud/cloud_sync.h"

#include <algorithm>
#include <compare>

#include "engine/async/wait.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/core/unicode.h"
#include "engine/host/device.h"
#include "platform/reconnect.h"
#include "shell/art/vfx_themes.h"
#include "shell/cloud/cloud_formats.h"
#include "shell/cloud/player_db.h"
#include "shell/random_name.h"
#include "shell/save/game_config_dao.h"
#include "social/backend/commit.h"
#include "social/backend/keys.h"
#include "social/backend/readers.h"
#include "social/backend/user_stats_db.h"

namespace zembrel::shell {
namespace {

using social::DbRef;
using social::Snapshot;

constexpr int kStartingCoins = 1000;

// Offline, a read answers from the cache. Writing on the strength of that could undo what another device has done
// since.
Task<Snapshot> ReadCurrent(DbRef node) {
  const std::string userId = social::User::Id();
  Snapshot snapshot = co_await social::GetValueAsync(node);
  if (!platform::RealtimeClient().IsConnected()) throw Offline("The service cannot be reached");
  if (userId != social::User::Id()) throw Cancelled("Another player has signed in");
  co_return snapshot;
}

Snapshot NodeOf(const Snapshot& player, const DbRef& node) { return player.Child(node.Key()); }

// While the disk refuses the record's saves, what the record has counted since its last good save is on no disk: a
// kill takes it back, to be counted again when the game that counted it comes back. The cloud hears of it once a save
// lands; until then a merge only takes from the cloud.
bool IsOnTheDisk(const GameConfigDao& record) { return !record.IsSaveFailing().Get(); }

template <class Number>
void MergeCounter(const Snapshot& player, const DbRef& node, Number& local, const ProgressWriter& writeProgress) {
  const Snapshot stored = NodeOf(player, node);
  const Number cloud = std::is_same_v<Number, int> ? social::ToInt(stored) : social::ToLong(stored);
  if (cloud != 0 && cloud >= local) {
    local = cloud;
  } else if (!IsOnTheDisk(Provided<GameConfigDao>())) {
    return;
  } else if (local > cloud) {
    social::SendUnawaited(writeProgress(node.Key(), local));
  } else {
    node.Set(local);
  }
}

// The last login is stamped as a device in UTC stamps it, whatever this one's zone. From each device's own local epoch,
// one moment would read as hours apart on two devices of the player's in different zones, and a day would be counted
// twice on one and not at all on the other.
std::int64_t LoginStamp(DateTime now) { return now.UnixMillis(); }

DateTime LastLogin(const Snapshot& player) {
  return DateTime::FromUnixMillis(social::ToLong(NodeOf(player, PlayerDB::LastLoginDate())));
}

// The last login says which year the cloud's list of wins belongs to: its local year against this one's. Without a
// login the list is of no year, and neither earlier, nor the same, nor later.
std::partial_ordering ListYear(const Snapshot& player, DateTime now) {
  if (social::ToLong(NodeOf(player, PlayerDB::LastLoginDate())) == 0) return std::partial_ordering::unordered;
  return LastLogin(player).ToLocalTime().Year() <=> now.ToLocalTime().Year();
}

// Such a login was left by a clock that was ahead. One of tomorrow may be a device's a little ahead, or further east.
bool IsBeyondTomorrow(const Snapshot& player, DateTime now) { return LastLogin(player).Date() > now.Date().AddDays(1); }

void MergeCompletes(const Snapshot& player, GameConfigDao& record, DateTime now) {
  record.TurnYearIfDue();
  const std::string cloudText = social::ToStringValue(NodeOf(player, PlayerDB::Complete()));
  const std::partial_ordering listYear = ListYear(player, now);
  if (std::is_gt(listYear)) {
    if (!IsOnTheDisk(record)) return;
    // The cloud's list is that year's: its wins are kept for it, and none counts in this year's, nor one of this year's
    // in it. Within a day, another device a little ahead, or this one's clock set back over New Year, has begun that
    // year: the year comes to this device soon, and the login stays, so that the day is not counted twice.
    if (!IsBeyondTomorrow(player, now)) return;
    // Left by a clock set a year ahead. One without a win keeps nothing, and this year's takes its place, with the
    // login, which says whose year the list is, in the same update.
    if (std::ranges::any_of(ConvertStrToList(cloudText), [](int wins) { return wins > 0; })) return;
    social::User::GetRecordReference().UpdateChildren(
        {{PlayerDB::Complete().Key(), ConvertCompleteToJson(record.completes)},
         {PlayerDB::LastLoginDate().Key(), LoginStamp(now)}});
    return;
  }
  if (!std::is_lt(listYear)) {
    const std::vector<int> cloud = ConvertStrToList(cloudText);
    record.completes.resize(cloud.size());
    for (size_t day = 0; day < cloud.size(); ++day) record.completes[day] = std::max(record.completes[day], cloud[day]);
  }
  const std::string merged = ConvertCompleteToJson(record.completes);
  if (merged != cloudText && IsOnTheDisk(record)) PlayerDB::Complete().Set(merged);
}

Task<> ReadAndMergeCompletes() {
  const Snapshot player = co_await ReadCurrent(social::User::GetRecordReference());
  auto& record = Provided<GameConfigDao>();
  MergeCompletes(player, record, DateTime::Utc(Time::Now()));
  LimitProgress(record);
}

// Another device writes the list of wins whole, as it had read it: where it had not yet heard of a win of this one's,
// the list goes back to holding both. Only a list of this year's is merged so; the others wait for a start or a win.
Task<> MergeChangedCompletes() {
  try {
    const Snapshot player = co_await ReadCurrent(social::User::GetRecordReference());
    const DateTime now = DateTime::Utc(Time::Now());
    if (!std::is_eq(ListYear(player, now))) co_return;
    auto& record = Provided<GameConfigDao>();
    MergeCompletes(player, record, now);
    LimitProgress(record);
  } catch (const Offline&) {
    // The list that the service holds comes with the link, and is merged then.
  } catch (const Cancelled&) {
    // Another player has signed in.
  }
}

bool IsNewLoginDay(const Snapshot& player, DateTime now) { return LastLogin(player).Date() < now.Date(); }

// Left by a clock that was ahead. Kept, it would hold the count until that day came. One of tomorrow is kept: it may be
// a day that a device a little ahead, or in a zone further east, has counted already. One of a later year is kept,
// since it says which year the cloud's wins belong to, until the merge of the wins finds none to keep.
bool IsLaterThisYear(const Snapshot& player, DateTime now) {
  return IsBeyondTomorrow(player, now) && std::is_eq(ListYear(player, now));
}

int LoginDays(const Snapshot& player) { return social::ToInt(NodeOf(player, PlayerDB::LogindDays())); }

void CountLogin(const Snapshot& player, DateTime now) {
  const bool isNewDay = IsNewLoginDay(player, now);
  if (isNewDay) {
    // One update, so that a day is neither counted twice nor lost when the game is killed.
    const std::int64_t days = LoginDays(player);
    social::User::GetRecordReference().UpdateChildren(
        {{PlayerDB::LastLoginDate().Key(), LoginStamp(now)}, {PlayerDB::LogindDays().Key(), days + 1}});
  } else if (std::is_lt(ListYear(player, now)) || IsLaterThisYear(player, now)) {
    // Away from Greenwich, the local year turns within a UTC day. A day after today counts as today, not again.
    PlayerDB::LastLoginDate().Set(LoginStamp(now));
  }
  if (isNewDay || social::ToStringValue(NodeOf(player, PlayerDB::UsedMatchVFX())).empty()) {
    PlayerDB::UsedMatchVFX().Set(kDefaultTheme);
  }
}

// What a lost or damaged save would have told, beyond what the merge brings. None of it is lowered.
void SetDefaultData(const Snapshot& player, GameConfigDao& record, DateTime now) {
  const int classicStarts = social::ToInt(NodeOf(player, PlayerDB::ClassicTotalClickCount()));
  // Past the tutorial: it ends in a classic game.
  if (classicStarts > 0 || social::ToInt(NodeOf(player, PlayerDB::BestScore())) > 0) record.firstPlay = false;
  record.classicPlayCount = std::max(record.classicPlayCount, classicStarts);
  // Today's login is counted after this, and the first day is as early as the days counted with it allow.
  record.EstimateStartDate(LimitCount(std::int64_t{LoginDays(player)} + (IsNewLoginDay(player, now) ? 1 : 0)));
  record.needsCloudDefaults = false;
}

}  // namespace

Task<> SetCloudDataSync(ProgressWriter writeProgress) {
  const Snapshot player = co_await ReadCurrent(social::User::GetRecordReference());
  auto& record = Provided<GameConfigDao>();
  const DateTime now = DateTime::Utc(Time::Now());
  const auto merge = [&](const DbRef& node, auto& local) { MergeCounter(player, node, local, writeProgress); };

  if (record.needsCloudDefaults) SetDefaultData(player, record, now);
  merge(PlayerDB::BestScore(), record.classicBestScore);
  merge(PlayerDB::Gem(), record.gemCollectCount);
  // Before the login is counted, which marks the cloud's list as this year's. A record of another year, which has
  // started its days afresh, merges only with a list that the last login dates to this year or an earlier one.
  if (!record.findSaveInLastYear || std::is_lteq(ListYear(player, now))) {
    MergeCompletes(player, record, now);
  }
  CountLogin(player, now);
  merge(PlayerDB::TotalScore(), record.totalScore);
  merge(PlayerDB::AdventureLevel(), record.adventureLevel);
  // Nothing bounds the cloud's counts, and the rules add to these.
  LimitProgress(record);
}

Task<> RaiseCountersFromCache() {
  if (platform::RealtimeClient().IsConnected()) co_return;
  try {
    const Snapshot player = co_await social::GetValueAsync(social::User::GetRecordReference());
    auto& record = Provided<GameConfigDao>();
    const auto raise = [&](const DbRef& node, int& local) {
      local = std::max(local, social::ToInt(NodeOf(player, node)));
    };
    raise(PlayerDB::BestScore(), record.classicBestScore);
    raise(PlayerDB::Gem(), record.gemCollectCount);
    raise(PlayerDB::AdventureLevel(), record.adventureLevel);
    record.totalScore = std::max(record.totalScore, social::ToLong(NodeOf(player, PlayerDB::TotalScore())));
    LimitProgress(record);
  } catch (const Offline&) {
    // This device has never seen the record.
  }
}

Task<> PublishCompletes() { return platform::RepeatWhileOffline(ReadAndMergeCompletes); }

Subscriptions SubscribeData() {
  namespace Stats = social::UserStatsDB;
  using social::OnIntValueChangedAsObservable;
  Subscriptions watches;
  const auto copy = [&](const auto& source, DbRef statistic) {
    watches.Add(source.Subscribe([statistic](std::int64_t value) { statistic.Set(value); }));
  };
  // The total and the level are sent as this device's own values once a game adds to them, so each must first take in
  // what another device has added, or the service would keep the higher value and this game's part would be lost.
  const auto raise = [&]<class Number>(const Observable<Number>& source, Number SaveRecord::* counter) {
    watches.Add(source.Subscribe([counter](Number value) {
      GameConfigDao& record = Provided<GameConfigDao>();
      record.*counter = std::max(record.*counter, value);
      LimitProgress(record);
    }));
  };

  const auto bestScore = OnIntValueChangedAsObservable(PlayerDB::BestScore());
  const auto gems = OnIntValueChangedAsObservable(PlayerDB::Gem());
  const auto totalScore = social::OnLongValueChangedAsObservable(PlayerDB::TotalScore());
  raise(bestScore, &SaveRecord::classicBestScore);
  raise(gems, &SaveRecord::gemCollectCount);
  raise(totalScore, &SaveRecord::totalScore);
  raise(OnIntValueChangedAsObservable(PlayerDB::AdventureLevel()), &SaveRecord::adventureLevel);
  copy(bestScore, Stats::BestScore());
  copy(gems, Stats::Gem());
  copy(totalScore, Stats::TotalScore());
  copy(OnIntValueChangedAsObservable(PlayerDB::LogindDays()), Stats::LoginDays());
  watches.Add(social::OnStrValueChangedAsObservable(PlayerDB::Complete()).Subscribe([](const std::string&) {
    social::SendUnawaited(MergeChangedCompletes());
  }));
  watches.Add(OnIntValueChangedAsObservable(PlayerDB::FocusADCoin()).Subscribe([](int coins) {
    Provided<GameConfigDao>().FocusADCoin = coins;
  }));
  return watches;
}

Task<> FirstTimeRename() {
  const std::string name = social::ToStringValue(co_await ReadCurrent(social::User::Name()));
  if (name.find("Player_") == std::string::npos && name.find("Manager") == std::string::npos) co_return;
  // On a slow link this goes on after the start, and the player may take a name meanwhile: that one stays.
  social::User::RenameFromAsync(name, Split(RandomName().Generate(Sex::Female), ' ').front()).Forget();
}

namespace {

// A raise from nothing, which the service refuses where the purse exists: another device of the account, which found it
// missing in the same moment, has given the coins already, and may have spent some of them since.
Task<> GiveStartingCoins() {
  if (!co_await social::IsTaken(social::SetValueAsync(PlayerDB::Coins(), social::Value::Raise(kStartingCoins)))) {
    LogInfo("Another device of the account has given the first coins already");
  }
}

}  // namespace

Task<> GrantStartingCoins() {
  const Snapshot coins = co_await ReadCurrent(PlayerDB::Coins());
  if (!coins.Exists()) social::SendUnawaited(GiveStartingCoins());
}

Task<> LoadWinningStreak() {
  const int streak = co_await social::GetIntValueAsync(PlayerDB::WinningStreak());
  Provided<GameConfigDao>().winningStreak.Set(LimitCount(streak));
}

Task<> LoadCurrentWinningStreak() {
  co_await LoadWinningStreak();
  // Offline the streak came from the cache, and another device may have won or lost since.
  if (!platform::RealtimeClient().IsConnected()) throw Offline("The service cannot be reached");
}

namespace PlayerDB {

// Keyed by the device, so that another device's game ended in between leaves this device's note as it stood.
DbRef ClassicGameCountedHere() {
  return social::ChildByKey(social::User::GetReference("classicGameCounted"), Shared<Device>().UniqueId());
}

}  // namespace PlayerDB

}  // namespace zembrel::shell
