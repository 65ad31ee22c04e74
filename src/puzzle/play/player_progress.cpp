#include "puzzle/play/player_progress.h"

#include <numeric>

#include "engine/async/scheduler.h"
#include "engine/host/data_folder.h"
#include "puzzle/play/play_services.h"
#include "shell/art/pixel_texture_manager.h"
#include "shell/cloud/cloud_sync.h"
#include "shell/cloud/player_db.h"
#include "social/backend/commit.h"
#include "social/backend/db_cache.h"
#include "social/backend/period_scores.h"
#include "social/backend/readers.h"
#include "social/backend/user_stats_db.h"
#include "social/game/stats_bridge.h"
#include "social/ui/core/container.h"

namespace zembrel::puzzle {
namespace {

namespace PlayerDB = shell::PlayerDB;
using social::IfLower;
using social::SendUnawaited;

constexpr int kDailyWinScore = 1000;
constexpr int kTilesPerWin = 2;

// For counters that the save record has no copy of. With nothing to read first, the addition is in the queue at once,
// whatever the link, and takes nothing from what another device has added.
void AddInCloud(const social::DbRef& counter, int amount) {
  SendUnawaited(social::SetValueAsync(counter, social::CreateServerValueIncrement(amount)));
}

void AddToTotalScore(int score) {
  Dao().totalScore += score;
  SendUnawaited(social::SetTotalScoreAsync(Dao().totalScore, IfLower::Skip));
}

void UpdateWinningStreak(bool win) {
  Property<int>& streak = Dao().winningStreak;
  streak.Set(win ? streak.Get() + 1 : 0);
  if (win) {
    AddInCloud(PlayerDB::WinningStreak(), 1);
  } else {
    SendUnawaited(social::SetValueAsync(PlayerDB::WinningStreak(), 0));
  }
}

void CountWinOnItsDay() {
  const TempRuntimeDate& chosen = Shared<TempRuntimeDate>();
  // A level begun on New Year's Eve has no day in the new calendar.
  if (chosen.currYearMonthDay.year != DateTime::Local(Time::Now()).Year()) return;
  Dao().TurnYearIfDue();
  std::vector<int>& completes = Dao().completes;
  const int day = chosen.daysFromCurrYear;
  if (day < 1 || day > shell::kDaysInCompletes) return;
  if (std::ssize(completes) < day) completes.resize(shell::kDaysInCompletes);
  ++completes[day - 1];
  SendUnawaited(shell::PublishCompletes());
}

void UncoverTiles() {
  AdventurePixelInfo& place = Shared<TempRuntimeDate>().adventurePixelInfo;
  place.index += kTilesPerWin;
  shell::PixelTextureManager::SetPixelTextureInfo(place.page, place.index);
}

void CountGems(const GemModeData& gems) {
  Dao().gemCollectCount += std::reduce(gems.targetGemNeed.begin(), gems.targetGemNeed.end());
  SendUnawaited(social::SetGemAsync(Dao().gemCollectCount, IfLower::Skip));
}

void CountFirstTry() {
  AddInCloud(PlayerDB::FirstTryWin(), 1);
  AddInCloud(social::UserStatsDB::FirstTryWins(), 1);
}

void CloseGame(const Game& game) {
  RecordCombo(game.gameData.combo).Forget();
  Shared<TempRuntimeDate>().isFirstPlayThisLevel = false;
  Dao().ClearUnfinishedGame();
  Dao().Save();
  // The stats bridge queues the new totals a frame from now. Were they on disk first, a kill would bring the game back
  // to be added to them again.
  Shared<DataFolder>().WaitUntilIdle();
}

// By the clock that the weekly event reads, or a device with a wrong date would score in a week that is not shown.
void CountWeeklyPoint() {
  const DateTime now = social::Container::NetworkTimestamp().SystemDate();
  SendUnawaited(social::User::UpdateUserWeeklyScore(social::User::Id(), now, 1));
}

}  // namespace

bool RecordBestScore(Game& game) {
  shell::GameConfigDao& dao = Dao();
  const int score = game.gameData.normalScore;
  if (!game.classicData) return false;
  // A better game on another device may have overtaken this one.
  if (score < dao.classicBestScore) game.classicData->newRecord = false;
  if (score <= dao.classicBestScore) return false;

  const bool isNews = dao.classicBestScore != 0 && !game.classicData->newRecord;
  dao.classicBestScore = score;
  game.classicData->newRecord = true;
  if (dao.classicPlayCount > 0) dao.hasNewRecordExcludeFirstTime = true;
  SendUnawaited(social::SetBestScoreAsync(score, IfLower::Skip));
  return isNews;
}

Task<> RecordCombo(int combo) {
  if (combo <= 0 || combo <= co_await social::GetIntValueAsync(PlayerDB::HighestCombo())) co_return;
  // Together, so that the statistics keep their value if the service refuses this one as out of date.
  SendUnawaited(social::Batch(social::DBCache::Root())
                    .UpdateChild(social::GetPath(PlayerDB::HighestCombo()), combo)
                    .UpdateChild(social::GetPath(social::UserStatsDB::HighestCombo()), combo)
                    .CommitAsync());
}

void RecordLoss(const Game& game) {
  if (game.classicData) {
    ++Dao().classicPlayCount;
    AddInCloud(PlayerDB::ClassicScore(), game.gameData.normalScore);
    AddToTotalScore(game.gameData.normalScore);
  } else {
    UpdateWinningStreak(false);
  }
  CloseGame(game);
}

void RecordDailyWin(const Game& game) {
  CountWinOnItsDay();
  UpdateWinningStreak(true);
  AddInCloud(social::UserStatsDB::Level(), 1);
  AddToTotalScore(kDailyWinScore);
  SendUnawaited(social::SetAdventureLevelAsync(++Dao().adventureLevel, IfLower::Skip));
  UncoverTiles();
  if (game.gemModeData) CountGems(*game.gemModeData);
  if (Shared<TempRuntimeDate>().isFirstPlayThisLevel) CountFirstTry();
  CountWeeklyPoint();
  CloseGame(game);
}

}  // namespace zembrel::puzzle
