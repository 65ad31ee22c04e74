#include "puzzle/play/player_progress.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <numeric>
#include <random>

#include "engine/async/wait.h"
#include "engine/core/log.h"
#include "engine/core/unicode.h"
#include "engine/host/data_folder.h"
#include "engine/host/stored_settings.h"
#include "puzzle/play/play_services.h"
#include "puzzle/rules/daily_level.h"
#include "shell/art/pixel_texture_manager.h"
#include "shell/cloud/cloud_sync.h"
#include "shell/cloud/player_db.h"
#include "social/backend/commit.h"
#include "social/backend/user.h"

namespace zembrel::puzzle {
namespace {

using social::Counter;
using social::Peak;

constexpr int kDailyWinScore = 1000;
constexpr int kTilesPerWin = 2;
constexpr int kWeeklyPointsPerWin = 1;
constexpr size_t kSpentLevelsKept = 16;

// The picture levels whose first try this player spent last, most recent first. Another account on the device has its
// own.
std::string SpentLevelsKey() { return "DailyLevelsTried/" + social::User::Id(); }

std::vector<std::string> SpentLevels() {
  return Split(Shared<StoredSettings>().GetString(SpentLevelsKey()), ' ', EmptyParts::Drop);
}

// A save that holds a count above the score, damaged or edited, takes nothing away from the sum.
int ScoreNotCounted(const Game& game) {
  return std::max(game.gameData.normalScore - std::max(game.classicData->scoreCounted, 0), 0);
}

// The cloud's streak steps with the rest of a win (`CountedByWin`). A loss ends it: wins that wait to be sent, which
// would step it after the loss's reset, no longer do.
void UpdateWinningStreak(bool win) {
  Property<int>& streak = Dao().winningStreak;
  streak.Set(win ? streak.Get() + 1 : 0);
  if (win) return;
  Progress().Reset(Counter::WinningStreak);
  const std::string userId = social::User::Id();
  for (shell::DailyWinToSend& waiting : Dao().dailyWinsToSend) {
    if (waiting.userId == userId) waiting.stepsStreak = false;
  }
}

// What only the cloud counts of a daily win, each up by one.
std::vector<Counter> CountedByWin(bool firstTry, bool stepsStreak = true) {
  std::vector<Counter> counted{Counter::WinningStreak, Counter::AdventureWins};
  if (!stepsStreak) counted.erase(counted.begin());
  if (firstTry) counted.push_back(Counter::FirstTryWins);
  return counted;
}

// Counts the day's win in the record. Its list goes to the cloud once the save has taken the level out.
bool CountWinOnItsDay() {
  const TempRuntimeDate& chosen = Shared<TempRuntimeDate>();
  // A level begun on New Year's Eve has no day in the new calendar.
  if (chosen.currYearMonthDay.year != Progress().LocalNow().Year()) return false;
  Dao().TurnYearIfDue();
  std::vector<int>& completes = Dao().completes;
  const int day = chosen.daysFromCurrYear;
  if (day < 1 || day > shell::kDaysInCompletes) return false;
  if (std::ssize(completes) < day) completes.resize(shell::kDaysInCompletes);
  ++completes[day - 1];
  return true;
}

int GetPagePixelTextureCount(int page) {
  return static_cast<int>(Provided<shell::PixelTextureManager>().AnalyzePixelColors(page).tiles.size());
}

// On the place noted here. A win's own write takes them on the record's place; other tiles are written here.
void UncoverTiles(int tiles, bool written) {
  AdventurePixelInfo& place = Shared<TempRuntimeDate>().adventurePixelInfo;
  place.index += tiles;
  if (written) shell::PixelTextureManager::SetPixelTextureInfo(place.page, place.index);
}

// Tiles that an earlier version of the game kept on the device for a win whose place was stale, until a read of the
// record's place uncovered them. Another account on the device has its own.
std::string OwedTilesKey(const std::string& userId) { return "DailyTilesOwed/" + userId; }

// On the place just read for `userId`. The place's write is queued before the debt is cleared: a quit in between
// uncovers the tiles again at the next read, rather than lose them.
bool UncoverOwedTiles(const std::string& userId) {
  StoredSettings& settings = Shared<StoredSettings>();
  const std::string key = OwedTilesKey(userId);
  if (!settings.HasKey(key)) return false;
  const int owed = settings.GetInt(key);
  if (owed > 0) UncoverTiles(owed, true);
  settings.DeleteKey(key);
  settings.Save();
  return owed > 0;
}

// A win refused as one that another device of the account has counted already, from the same place: this device then
// shows the streak as the cloud holds it, and chooses the next level where the cloud's place stands.
Task<> ReadBackIfRefused(Task<bool> win) {
  try {
    if (co_await win) co_return;
    Shared<TempRuntimeDate>().pictureProgressStale = true;
    co_await shell::LoadWinningStreak();
    // A turn of the page that this win's tiles seemed to finish follows it, and is refused with them: until then this
    // device would show the next page at the tile that the service holds on this one.
    co_await WaitUntil([] {
      return !platform::RealtimeClient().AwaitsAnswerFor({social::User::GetReference("pageIndex").GetPath()});
    });
    co_await LoadPictureProgress();
  } catch (const std::exception& error) {
    LogWarning("What the cloud holds after a daily win counted elsewhere could not be read back: {}", error.what());
  }
}

// Whether a daily win sent with its tiles onto the place that the service holds waits for the service's answer, in
// this run or in one before it, whose write the queue keeps: the place read meanwhile shows those tiles before the
// service has taken them.
bool TilesAwaitAnswer() {
  return platform::RealtimeClient().AwaitsAnswerFor(
      {shell::PlayerDB::DailyWins().GetPath(), shell::PlayerDB::TileIndex().GetPath()});
}

// The level being won, by the place that it was chosen at and its day, with the tiles that it uncovers from the
// record's place as the service takes the win.
social::DailyWin LevelWon(int tiles) {
  const TempRuntimeDate& playing = Shared<TempRuntimeDate>();
  const YearMonthDay& day = playing.currYearMonthDay;
  return {.page = playing.adventurePixelInfo.page,
          .tile = playing.adventurePixelInfo.index,
          .day = fmt::format("{:04}-{:02}-{:02}", day.year, day.month, day.day),
          .tiles = tiles};
}

// For a level chosen by its place in the pictures.
void SpendTryOf(int levelId) {
  const std::string id = std::to_string(levelId);
  std::vector<std::string> spent = SpentLevels();
  std::erase(spent, id);
  spent.insert(spent.begin(), id);
  if (spent.size() > kSpentLevelsKept) spent.resize(kSpentLevelsKept);
  StoredSettings& settings = Shared<StoredSettings>();
  settings.SetString(SpentLevelsKey(), Join(spent, " "));
  // Written before the save that follows takes the game out, so that no quit in between gives the try back.
  settings.Save();
}

// The pictures offer only today's levels, and a level's id begins with the number of its day. A level of another day,
// which the calendar offers, must take none of the places kept for the pictures' levels.
bool IsOfToday(int levelId) {
  const DateTime today = Progress().LocalNow();
  const std::int64_t day = DayNumber(today.Year(), today.Month(), today.Day());
  return std::to_string(levelId).starts_with(std::to_string(day));
}

// False when the disk refused the save.
bool CloseGame(const Game& game) {
  Progress().RaiseHighestCombo(game.gameData.combo).Forget();
  Shared<TempRuntimeDate>().isFirstPlayThisLevel = false;
  Dao().ClearUnfinishedGame();
  // The stats bridge queues the new totals a frame from now. Were they not on disk first, a kill would bring the game
  // back to be added to them again.
  return Dao().SaveAndWait();
}

// The wins of the account signed in that wait for a save that the disk takes before they are sent.
std::ptrdiff_t WinsWaitingForTheDisk() {
  const std::string userId = social::User::Id();
  return std::ranges::count(Dao().dailyWinsToSend, userId, &shell::DailyWinToSend::userId);
}

bool WinsAwaitTheDisk() { return WinsWaitingForTheDisk() > 0; }

// Whether the win's tiles reach the end of the picture that it was won from, which the device then turned.
bool FinishedItsPage(const shell::DailyWinToSend& win) {
  return win.tile + kTilesPerWin >= GetPagePixelTextureCount(win.page);
}

Task<> RaiseTotalOnceSaved() {
  co_await WaitUntil([] { return !Dao().IsSaveFailing().Get(); });
  Progress().Raise(Peak::TotalScore, Dao().totalScore);
}

// Once a save that holds the wins is on the disk, the cloud hears of them and of the record's counters that they
// raised.
Task<> SendOnceSaved() {
  co_await WaitUntil([] { return !Dao().IsSaveFailing().Get(); });
  if (!WinsAwaitTheDisk()) co_return;
  social::SendUnawaited(shell::PublishCompletes());
  Progress().Raise(Peak::TotalScore, Dao().totalScore);
  Progress().Raise(Peak::AdventureLevel, Dao().adventureLevel);
  Progress().Raise(Peak::Gems, Dao().gemCollectCount);
  SendDailyWinLeftUnsent();
  // The service may refuse them, as counted elsewhere, and hold the place where this device's is not.
  Shared<TempRuntimeDate>().pictureProgressStale = true;
}

// The weekly points go by the clock that the weekly event reads, or a device with a wrong date would score in a week
// that is not shown.
//
// The save that takes the level out holds the win, and notes it as one to send (`dailyWinsToSend`); the cloud hears of
// it only once that save is on the disk. A kill before then brings the level back, to be won again, and the cloud has
// counted nothing. One after it leaves the note: the next start sends the win again, and the service, which finds the
// level's place noted with its day where the first one reached it, counts it once. Sent first, a win killed before its
// save would count again when the level came back, as a calendar day's does, which offers it again from another place.
void RecordWin(const Game& game, bool uncoverTiles) {
  // Noted with the level won, so that a level won from its place on two devices counts once, as its tiles do. They go
  // in the same write, onto the place that the service holds, so that no kill parts them from the win, and a win that
  // another device's of another day has moved the place past adds its own. A device that knows the place shows them
  // on it. A level in play as the place went stale is still the level of the place noted as it began: this device may
  // know neither another device's tiles nor whether the service takes this win, and reads the place again.
  const social::DailyWin won = LevelWon(kTilesPerWin);
  const bool firstTry = Shared<TempRuntimeDate>().isFirstPlayThisLevel;
  const bool countedOnItsDay = CountWinOnItsDay();
  UpdateWinningStreak(true);
  Dao().totalScore += kDailyWinScore;
  ++Dao().adventureLevel;
  if (game.gemModeData) {
    Dao().gemCollectCount +=
        std::reduce(game.gemModeData->targetGemNeed.begin(), game.gemModeData->targetGemNeed.end());
  }
  Dao().dailyWinsToSend.push_back(
      {.userId = social::User::Id(), .page = won.page, .tile = won.tile, .day = won.day, .firstTry = firstTry});
  if (!CloseGame(game)) {
    // A kill now would bring the level back, on a cloud that must then not have counted it. The win waits in the
    // record, this device's place moved on by its tiles, until a save that the disk takes holds it.
    if (uncoverTiles) UncoverTiles(kTilesPerWin, false);
    SendOnceSaved().Forget();
    return;
  }

  if (countedOnItsDay) social::SendUnawaited(shell::PublishCompletes());
  Progress().Raise(Peak::TotalScore, Dao().totalScore);
  Progress().Raise(Peak::AdventureLevel, Dao().adventureLevel);
  if (game.gemModeData) Progress().Raise(Peak::Gems, Dao().gemCollectCount);
  if (uncoverTiles) UncoverTiles(kTilesPerWin, false);
  // The save that held it holds the wins that waited for the disk before it too. They go first, in the order in which
  // they were won, and this one with them: a picture that they finished turns on the service before the tiles of a win
  // from the next one land on its place.
  if (WinsWaitingForTheDisk() > 1) {
    SendDailyWinLeftUnsent();
    // The service may refuse them, as counted elsewhere, and hold the place where this device's is not.
    Shared<TempRuntimeDate>().pictureProgressStale = true;
    return;
  }
  ReadBackIfRefused(Progress().CountDailyWin(won, CountedByWin(firstTry), kWeeklyPointsPerWin)).Forget();
  // Its write is on the disk. The next save forgets it; a start before then finds the write in the queue, or sends it
  // again where the service has answered it, which counts nothing more.
  Dao().dailyWinsToSend.pop_back();
}

// Whatever the service answers, the start goes on. A refused win was counted by the run that left it, and the streak
// read meanwhile showed it as taken a second time: it is read again. The place read meanwhile is stale until the answer
// (`TilesAwaitAnswer`), and is not read here, where a level chosen from it may be in play.
Task<> SendAgain(Task<bool> win) {
  try {
    if (!co_await win) co_await shell::LoadWinningStreak();
  } catch (const std::exception& error) {
    LogWarning("A daily win that an earlier run left unsent could not be sent again: {}", error.what());
  }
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
  Progress().Raise(Peak::BestScore, score);
  return isNews;
}

// Drawn apart from the game's own random numbers, which a seed repeats: two devices of one account never make the same.
std::string NewGameId() {
  std::random_device entropy;
  const std::uint64_t id = (std::uint64_t{entropy()} << 32) | entropy();
  return fmt::format("{:016x}", id);
}

// The device's total counts what the cloud's sum counts, so that a revived game given up later leaves the two alike.
void RecordRevive(Game& game) {
  if (!game.classicData) return;
  ClassicData& classic = *game.classicData;
  const int notCounted = ScoreNotCounted(game);
  Progress().CountClassicGame(classic.gameId, notCounted);
  Dao().totalScore += notCounted;
  classic.gameId = NewGameId();
  classic.scoreCounted = game.gameData.normalScore;
}

void RecordLoss(const Game& game) {
  if (game.classicData) {
    ++Dao().classicPlayCount;
    // Queued before the save that closes the game: a kill between the two brings the game back to end again, and the
    // service counts its id once.
    Progress().CountClassicGame(game.classicData->gameId, ScoreNotCounted(game));
    Dao().totalScore += ScoreNotCounted(game);
  } else {
    UpdateWinningStreak(false);
    SpendFirstTry();
  }
  const bool saved = CloseGame(game);
  if (game.classicData) RaiseTotalScore(saved);
}

void RaiseTotalScore(bool saved) {
  if (saved) {
    Progress().Raise(Peak::TotalScore, Dao().totalScore);
  } else {
    RaiseTotalOnceSaved().Forget();
  }
}

namespace {

// The read shows the win's tiles on the record's place, as the queued win holds them.
Task<> UncoverTilesFromTheRecordsPlace() {
  try {
    co_await LoadPictureProgress();
  } catch (const Error& error) {
    LogWarning("The picture's place could not be read, so this win's tiles show at the next read: {}", error.what());
  }
}

}  // namespace

Task<> RecordDailyWin(const Game& game) {
  const bool stale = Shared<TempRuntimeDate>().pictureProgressStale;
  RecordWin(game, !stale);
  if (!stale) return {};
  return UncoverTilesFromTheRecordsPlace();
}

void SpendFirstTry() {
  auto& playing = Shared<TempRuntimeDate>();
  if (!playing.isAdventure) return;
  playing.isFirstPlayThisLevel = false;
  if (!playing.adventureDayInfo) SpendTryOf(playing.adventureLevelId);
}

void RecordLevelLeftLost(const Game& level) {
  UpdateWinningStreak(false);
  if (IsOfToday(level.gameData.adventureLevelId)) SpendTryOf(level.gameData.adventureLevelId);
  Progress().RaiseHighestCombo(level.gameData.combo).Forget();
  Dao().ClearUnfinishedGame();
  Dao().Save();
}

bool IsFirstTry(int levelId) { return std::ranges::count(SpentLevels(), std::to_string(levelId)) == 0; }

void SendDailyWinLeftUnsent() {
  shell::GameConfigDao& record = Dao();
  if (!WinsAwaitTheDisk()) return;
  // Those that a reload finds while the disk refuses the saves go once it takes one that holds them.
  if (record.IsSaveFailing().Get()) return SendOnceSaved().Forget();
  const std::string userId = social::User::Id();
  std::vector<shell::DailyWinToSend> left;
  std::erase_if(record.dailyWinsToSend, [&](const shell::DailyWinToSend& win) {
    if (win.userId != userId) return false;
    left.push_back(win);
    return true;
  });
  const shell::DailyWinToSend* before = nullptr;
  for (const shell::DailyWinToSend& win : left) {
    const shell::DailyWinToSend* previous = std::exchange(before, &win);
    // A write that the queue still holds for the level's place is the win's own, which the run left queued: it goes
    // as it is. Sent again beside it, the win would show twice on this device until the service refused the second.
    const auto note = shell::PlayerDB::DailyWins().Child(std::to_string(win.page)).Child(std::to_string(win.tile));
    if (platform::RealtimeClient().AwaitsAnswerFor({note.GetPath()})) continue;
    // Won from the next picture, which this device turned to as the win before it finished the last: the service's
    // page turns first, taking the tiles that this device showed on it, or the turn at the next read would take these
    // too. Where it holds fewer, another device has been elsewhere, and the page stays. A picture that the win before
    // did not finish is not turned, whatever place this one was won from.
    if (previous && win.page > previous->page && FinishedItsPage(*previous)) {
      shell::PixelTextureManager::TurnPage(previous->page, previous->tile + kTilesPerWin);
    }
    // Its tiles go with it, onto the place that the service holds, and are refused with it where it counted already.
    const social::DailyWin won{.page = win.page, .tile = win.tile, .day = win.day, .tiles = kTilesPerWin};
    SendAgain(Progress().CountDailyWin(won, CountedByWin(win.firstTry, win.stepsStreak), kWeeklyPointsPerWin)).Forget();
  }
  // The last of them finished the picture, and this device shows the next one, where a level may be in play: it turns
  // on the service too, before that level's win goes. The place shown may be another player's, read before this one
  // signed in again: it turns no picture that the last win left unfinished.
  if (before && FinishedItsPage(*before) && Shared<TempRuntimeDate>().adventurePixelInfo.page > before->page) {
    shell::PixelTextureManager::TurnPage(before->page, before->tile + kTilesPerWin);
  }
  record.Save();
}

namespace {

// A waiting win that finished the picture turns it on this device only; the service's page turns as the wins go
// (`SendDailyWinLeftUnsent`).
shell::PixelTextureInfo TurnedHereIfFinished() {
  AdventurePixelInfo& place = Shared<TempRuntimeDate>().adventurePixelInfo;
  if (place.index >= GetPagePixelTextureCount(place.page) && place.page < std::numeric_limits<int>::max()) {
    place = {.index = 0, .totle = GetPagePixelTextureCount(place.page + 1), .page = place.page + 1};
  }
  return {place.page, place.index};
}

}  // namespace

Task<shell::PixelTextureInfo> LoadPictureProgress(CancellationToken token) {
  // The place that the service holds lacks the tiles of wins that wait for the disk; this device's has them, and stays
  // until they go. A place that this run has not read for the player signed in, such as another player's, is read, and
  // so is a stale one: a win from it shows no tiles on it, and a level chosen from it would be the one just won again.
  const TempRuntimeDate& noted = Shared<TempRuntimeDate>();
  if (WinsAwaitTheDisk() && noted.pictureProgressOf == social::User::Id() && !noted.pictureProgressStale) {
    co_return TurnedHereIfFinished();
  }
  // Cleared before the read, so that a reload while it is under way marks the place again.
  bool& stale = Shared<TempRuntimeDate>().pictureProgressStale;
  const bool wasStale = std::exchange(stale, false);
  const std::string reader = social::User::Id();
  shell::PixelTextureInfo progress;
  try {
    progress = co_await WithCancellation(shell::PixelTextureManager::GetPixelTextureInfo(), token);
  } catch (...) {
    stale = stale || wasStale;
    throw;
  }
  stale = stale || TilesAwaitAnswer();
  progress = NotePictureProgress(progress);
  // Read for another account than the one signed in now, the place is stale already, and the tiles wait for its read.
  // It lacks the tiles of that account's waiting wins too, so it is no one's place: the next look reads again.
  if (social::User::Id() != reader) {
    Shared<TempRuntimeDate>().pictureProgressOf.clear();
    co_return progress;
  }
  Shared<TempRuntimeDate>().pictureProgressOf = reader;
  const AdventurePixelInfo& uncovered = Shared<TempRuntimeDate>().adventurePixelInfo;
  // They may finish the page.
  if (UncoverOwedTiles(reader)) progress = NotePictureProgress({uncovered.page, uncovered.index});
  // The player's wins that wait for the disk show their tiles on this device only, after the owed ones, which are
  // written: the wins take theirs onto the service's place as they go.
  for (std::ptrdiff_t waiting = WinsWaitingForTheDisk(); waiting > 0; --waiting) {
    UncoverTiles(kTilesPerWin, false);
    progress = TurnedHereIfFinished();
  }
  co_return progress;
}

shell::PixelTextureInfo NotePictureProgress(shell::PixelTextureInfo progress) {
  progress = {std::max(progress.pageIndex, 0), std::max(progress.tileIndex, 0)};
  const int count = GetPagePixelTextureCount(progress.pageIndex);
  if (progress.tileIndex >= count) {
    // A record can name the last page that there can be; that picture stays finished.
    if (progress.pageIndex == std::numeric_limits<int>::max()) {
      progress.tileIndex = count;
    } else {
      shell::PixelTextureManager::TurnPage(progress.pageIndex, progress.tileIndex);
      progress = {progress.pageIndex + 1, 0};
    }
  }
  Shared<TempRuntimeDate>().adventurePixelInfo = {
      .index = progress.tileIndex, .totle = GetPagePixelTextureCount(progress.pageIndex), .page = progress.pageIndex};
  return progress;
}

}  // namespace zembrel::puzzle
