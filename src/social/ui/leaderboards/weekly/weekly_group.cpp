/*
 * Locates the signed-in player's weekly data, loads one week's group from it under a time limit,
 * and turns the failure of a weekly step into a logged false. Both the saved group and its scores
 * are looked up by the week key, so callers settle that key first.
 */
#include "social/ui/leaderboards/weekly/weekly_group.h"

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "social/backend/db_cache.h"
#include "social/backend/keys.h"
#include "social/backend/user.h"
#include "social/ui/core/call_wrappers.h"
#include "social/ui/leaderboards/data/leaderboard_info_provider.h"

namespace zembrel::social {
namespace {

constexpr int kMonthlyCandidates = 500;

}  // namespace

DbRef OwnWeeklyData() { return DBCache::WeeklyUserLeaderboard().Child(JoinKeys({"user", User::Id(), "data"})); }

Task<WeeklyGroup> LoadWeeklyGroup(std::string weekKey, int groupSize, int monthlyPicks) {
  const DbRef savePath = ChildByKey(OwnWeeklyData(), weekKey).Child("userGroup");
  const auto scoreOf = [weekKey](const std::string& id) { return DBCache::WeeklyScore(id, weekKey); };
  co_return co_await DefaultTimeout(LeaderboardInfoProvider::GetUserGroupAsync(
      savePath, scoreOf, groupSize, monthlyPicks, kMonthlyCandidates, "level"));
}

Task<bool> TryWeeklyStep(Task<> step) {
  try {
    co_await step;
  } catch (const Cancelled&) {
    // Cancellation and a destroyed screen are rethrown ahead of the general handler, which could
    // otherwise log them as load failures.
    throw;
  } catch (const ObjectDestroyed&) {
    throw;
  } catch (const std::exception& error) {
    const LogLevel level = IsLinkFailure(std::current_exception()) ? LogLevel::Warning : LogLevel::Error;
    Log(level, fmt::format("The weekly leaderboard could not be loaded: {}", error.what()));
    co_return false;
  }
  co_return true;
}

}  // namespace zembrel::social
