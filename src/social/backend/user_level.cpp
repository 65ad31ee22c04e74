#include <algorithm>
#include <limits>
#include <memory>

#include "engine/async/wait.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/host/stored_settings.h"
#include "platform/database.h"
#include "social/backend/clan.h"
#include "social/backend/commit.h"
#include "social/backend/db_cache.h"
#include "social/backend/keys.h"
#include "social/backend/leaderboards.h"
#include "social/backend/period_scores.h"
#include "social/backend/readers.h"
#include "social/backend/turns.h"
#include "social/backend/update_builders.h"
#include "social/backend/user.h"

namespace zembrel::social::User {
namespace {

// Stored settings that say this installation has made sure of the country rows. Each holds its own key.
constexpr const char* kClanCountryRowChecked = "countryClansLeaderboard";
constexpr const char* kUserCountryRowChecked = "countryUsersLeaderboard";

bool IsChecked(const char* flag) { return Shared<StoredSettings>().HasKey(flag); }
void MarkChecked(const char* flag) { Shared<StoredSettings>().SetString(flag, flag); }

Task<> EnsureCountryClanRow(ClanInfo clan) {
  const auto country = CountryKey(clan.Region());
  if (!country || IsChecked(kClanCountryRowChecked)) co_return;
  const Snapshot row =
      co_await GetValueAsync(DBCache::CountryClansLeaderboard().Child(JoinKeys({*country, clan.Id()})));
  if (!row.Exists()) {
    const Snapshot worldRow = co_await GetValueAsync(ChildByKey(DBCache::ClansLeaderboard(), clan.Id()));
    if (worldRow.Exists()) {
      co_await CreateCountryClanLeaderboardAsync(worldRow, *country, clan.Id());
      LogInfo("CreateCountryClanLeaderboardAsync ");
    } else {
      LogError("CreateCountryClanLeaderboardAsync error !!!");
    }
  }
  MarkChecked(kClanCountryRowChecked);
}

// `player` holds the new level.
void FillBoardRows(const UpdateDictionary& update, const UserBriefInfo& player, int threshold) {
  if (player.level < threshold) return;
  if (player.level == threshold || (!IsChecked(kUserCountryRowChecked) && CountryKey(player.region))) {
    CreateUsersLeaderboard(update, player);
    MarkChecked(kUserCountryRowChecked);
  }
  UpdateUsersLeaderboardField(update, "level", player.level, player.region);
}

// `scored` says whether the change has counted in the period scores, at a try before this one or at this one; a first
// try that the service refused before it came so far has not.
Task<> ChangeLevel(Turn turn, std::function<int(int)> levelAfter, DateTime timestamp, std::shared_ptr<bool> scored) {
  const std::string id = Id();
  const auto playerRead = GetUserBriefInfoAsync();
  const auto thresholdRead = GetIntValueAsync(DBCache::UsersLeaderboardThresholdLevel());
  const auto clanRead = GetOwnClanAsync();
  co_await WhenAll(playerRead, thresholdRead, clanRead);
  UserBriefInfo player = playerRead.Result();
  const int threshold = thresholdRead.Result();
  const ClanInfo clan = clanRead.Result().value_or(ClanInfo());
  const bool inClan = !clan.Id().empty();
  const int oldLevel = std::exchange(player.level, levelAfter(player.level));
  if (inClan) co_await EnsureCountryClanRow(clan);
  if (Id() != id) co_return;
  // A clan founded offline whose game quit before the link came back was never listed under its name.
  if (inClan && !clan.Name().empty()) SendUnawaited(Clan::UpdateClanName(clan.Name(), clan.Id()));

  const UpdateDictionary update;
  if (inClan) TryAddClanInfoToUserLeaderboard(update, player.level, clan.Name(), clan.Icon(), threshold, player.region);
  FillBoardRows(update, player, threshold);
  LevelUp(update, player.level, oldLevel, clan.Id(), clan.Region());

  if (!std::exchange(*scored, true)) {
    if (player.level >= threshold) {
      SendUnawaited(UpdateUserMonthlyScore(id, timestamp, 1));
      if (inClan) SendUnawaited(UpdateClansMonthlyScore(clan.Id(), timestamp, 1));
    }
    SendUnawaited(UpdateUserWeeklyScore(id, timestamp, 1));
  }
  const Task<> committed = CommitAsync(DBCache::Root(), update);
  // Below the threshold a change's copy onto the rows goes only once the service has taken the change: one whose game
  // quit before that, offline or on a link that stalled, left the rows as they were.
  if (player.level < threshold) SendUnawaited(CopyRecordOntoRowsAsync());
  co_await turn.EndWith(committed);
}

// In turn, because the clan's score moves by the difference from the level that was read. The service refuses a change
// that carries the level into a clan that the player is no longer in (a kick, or a leave on another device, that this
// device had not heard of): it is made once more from what the service holds now, so that the player keeps the level,
// unless a newer change has been made since.
struct LevelChanges {
  int made = 0;
  // Those of them that this run's game asked for, and not the ones made again for an earlier run.
  int asked = 0;
};

// `isStep`: the change moves the level on from what it reads, so that its second try, made after any newer one, undoes
// nothing.
// `scoredAlready`: the change has counted in the period scores already, as one of an earlier run did when it was
// queued.
Task<> ChangeLevelInTurn(std::function<int(int)> levelAfter, DateTime timestamp, bool isStep, bool scoredAlready) {
  const std::string account = Id();
  const int made = ++Shared<LevelChanges>().made;
  if (!scoredAlready) ++Shared<LevelChanges>().asked;
  const auto scored = std::make_shared<bool>(scoredAlready);
  const auto change = [=] {
    return RunInTurn(GetPath(Level()), [=](Turn turn) { return ChangeLevel(turn, levelAfter, timestamp, scored); });
  };
  try {
    co_await change();
    co_return;
  } catch (const platform::ServiceError& error) {
    if (error.Code() != realtime::ErrorCode::PermissionDenied || Id() != account) throw;
    // A newer level set, which this one made again would undo, stands.
    if (!isStep && Shared<LevelChanges>().made != made) co_return;
    LogInfo("A level change that the service refused is made again: {}", error.what());
  }
  // A step reads the level through the level writes that still await their answers, and another that the service is
  // about to refuse as well would carry it one too far: it waits until the service has answered them.
  if (isStep) co_await WaitUntil([] { return !platform::RealtimeClient().AwaitsAnswerFor({Level().GetPath()}); });
  co_await change();
}

// The same refusal for a change that an earlier run left unsent, where that run can no longer hear it: the level it
// wrote is set once more from what the service holds now, in the order the refusals come, unless this run has changed
// the level since. Only a level change writes the level together with the player's member record.
void ChangeAgainALevelOfAnEarlierRun(realtime::Client&, const realtime::Changes& changes,
                                     const realtime::Error& error) {
  if (error.Code() != realtime::ErrorCode::PermissionDenied) return;
  const std::string id = Id();
  const auto isLevel = [&](const realtime::Change& change) {
    return change.path.Size() == 3 && change.path[0] == "users" && change.path[1] == id && change.path[2] == "level";
  };
  const auto isMemberLevel = [&](const realtime::Change& change) {
    return change.path.Size() == 4 && change.path[0] == "members" && change.path[2] == id && change.path[3] == "level";
  };
  const auto level = std::ranges::find_if(changes, isLevel);
  if (id.empty() || level == changes.end() || !level->value.IsInt() || std::ranges::none_of(changes, isMemberLevel)) {
    return;
  }
  if (Shared<LevelChanges>().asked > 0) {
    LogInfo("A level change of an earlier run was refused, and a newer one stands: {}", level->path.ToString());
    return;
  }
  LogInfo("A level change of an earlier run that the service refused is made again: {}", error.what());
  const int written = ToInt(level->value);
  // As a raise: another device may have raised the level past it since that run, as the game's other writes of the
  // level allow for.
  SendUnawaited(
      ChangeLevelInTurn([written](int level) { return std::max(level, written); }, DateTime::MinValue(), false, true));
}

// Set before the first connection is made, whose first answers may be such refusals.
[[maybe_unused]] const bool kLevelsOfEarlierRunsAreMadeAgain =
    (platform::OnUnheardRefusal(ChangeAgainALevelOfAnEarlierRun), true);

}  // namespace

Task<> SetLevelAsync(int newLevel, DateTime timestamp) {
  return ChangeLevelInTurn([newLevel](int) { return newLevel; }, timestamp, false, false);
}

Task<> LevelUpAsync(DateTime timestamp) {
  // A record that no honest service holds, at the greatest level there is, stays there.
  return ChangeLevelInTurn([](int level) { return level < std::numeric_limits<int>::max() ? level + 1 : level; },
                           timestamp, true, false);
}

void RecheckCountryRows() {
  Shared<StoredSettings>().DeleteKey(kClanCountryRowChecked);
  Shared<StoredSettings>().DeleteKey(kUserCountryRowChecked);
}

}  // namespace zembrel::social::User
