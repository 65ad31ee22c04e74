#include "minigames/droviq/game_manager.h"

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <optional>
#include <utility>

#include "engine/async/observable_ops.h"
#include "engine/async/wait.h"
#include "engine/canvas/canvas.h"
#include "engine/canvas/input.h"
#include "engine/canvas/text.h"
#include "engine/core/int_range.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/host/data_folder.h"
#include "engine/host/launch_options.h"
#include "engine/scene/templates.h"
#include "engine/view/camera.h"
#include "minigames/droviq/data/game_data_manager.h"
#include "minigames/droviq/data/player_db.h"
#include "minigames/droviq/droviq.h"
#include "minigames/droviq/entry/mini_game_droviq.h"
#include "minigames/droviq/extensions.h"
#include "minigames/droviq/levels/level_manager.h"
#include "minigames/droviq/play/game_player_manager.h"
#include "minigames/droviq/play/game_zone.h"
#include "minigames/droviq/quote_helper.h"
#include "minigames/droviq/screens/screen_kit.h"
#include "minigames/droviq/timer.h"
#include "minigames/kit/remote_writes.h"
#include "realtime/model/path.h"
#include "services/localization/localization.h"
#include "shell/ads/ad_manager.h"
#include "shell/audio/audio_manager.h"
#include "shell/save/game_config_dao.h"
#include "social/backend/commit.h"
#include "social/backend/db_cache.h"
#include "social/backend/progress.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"
#include "social/ui/core/container.h"
#include "ui/ui_stack.h"

namespace zembrel::minigames::droviq {
namespace {

constexpr std::string_view kHomePanel = "Droviq_HomePanel";
constexpr std::string_view kEffectPanel = "GamePlayEffectPanel";
constexpr std::string_view kLoading = "Loading";
constexpr std::string_view kMusic = "DroviqBGM";
constexpr std::string_view kMainCamera = "Main Camera";
constexpr std::string_view kEffectCamera = "EffectCamera";
constexpr std::string_view kFallbackLanguage = "EN";
// From the 17th level on, wins in a row earn bonus items, up to three pairs.
constexpr int kWinStreakFromLevel = 17;
constexpr int kMostWinStreak = 3;
constexpr int kMatchGroupsOfAPlay = 3;

Task<> LoadLanguage(Ref<Droviq_LocalizationDictionary> dictionary, std::string language) {
  if (!dictionary) co_return;
  bool loaded = false;
  try {
    co_await dictionary->LoadAsync(language);
    loaded = true;
  } catch (const std::exception& error) {
    LogError("The game's texts in {} are unusable ({}); showing {}", language, error.what(), kFallbackLanguage);
  }
  if (!loaded) co_await dictionary->LoadAsync(std::string(kFallbackLanguage));
}

// Waits until the database reports that value at the node.
Task<> WaitForValue(DbRef node, int value) {
  co_await Where(social::OnIntValueChangedAsObservable(node), [value](int seen) { return seen == value; }).Next();
}

// Waits until the database reports `least` or more at the node: an addition from another device may land with ours.
Task<> WaitForValueFrom(DbRef node, int least, CancellationToken token) {
  co_await Where(social::OnIntValueChangedAsObservable(node), [least](int seen) { return seen >= least; }).Next(token);
}

// Waits until this device knows the level at `level` or higher: a device that was behind shows the higher one.
Task<> WaitForLevel(int level, CancellationToken token) {
  co_await Where(Progress().Watch(social::Level::Droviq), [level](int seen) { return seen >= level; }).Next(token);
}

// The level that a start or restart lays out, as the play field reads it from the same cache.
void NoteLevelPlayed(InGamePlayData_Droviq& play) {
  const auto* cache = ServiceIfAny<PlayerDBCache_Droviq>();
  play.levelPlayed = cache ? std::optional(cache->level) : std::nullopt;
}

// The stamps of the lives that levels take, which their give-backs name.
DbRef LifeTakeStamps() { return PlayerDB_Droviq::GetReference("lifeTaken"); }

// A level's end settles its life: the stamp goes, and no record of this device names it any more. A damaged record may
// name something that is no key of the player's node, which no take of this game has stamped: it is only forgotten.
void ForgetStamp(PlayerData_Droviq& player, const std::string& stamp) {
  if (stamp.empty()) return;
  if (realtime::IsValidKey(stamp)) UpdateDataAsync(LifeTakeStamps().Child(stamp), Value());
  if (player.lifeTakeStamp == stamp) player.lifeTakeStamp.clear();
}

// The life taken for a level given back, where the service took it: also a take that it refuses in a later run.
void GiveBack(PlayerData_Droviq& player, const LifeTaken& life) {
  Progress().GiveBack(social::Counter::Lives, 1, LifeTakeStamps().Child(life.stamp));
  if (player.lifeTakeStamp == life.stamp) player.lifeTakeStamp.clear();
}

// The stamps whose lives the marks say are owed back: a key of its own for each, so that another device's win leaves
// this one's standing; an earlier build held one stamp's key as the node's text.
std::vector<std::string> MarkedStamps(const Value& marks) {
  std::vector<std::string> stamps;
  if (marks.IsString() && realtime::IsValidKey(marks.AsString())) stamps.push_back(marks.AsString());
  if (marks.IsMap()) {
    for (const auto& [key, mark] : marks.Children()) {
      if (!mark.IsNull()) stamps.push_back(key);
    }
  }
  return stamps;
}

// The mark of a won level's life goes once this device shows its stamp gone: the give-back is in the queue then, ahead
// of this, or the service refused the take that it names. A game left or killed first leaves it to a later visit.
Task<> ForgetMarkOnceGivenBack(DbRef mark, std::string stamp, CancellationToken left) {
  co_await Where(social::OnIntValueChangedAsObservable(LifeTakeStamps().Child(stamp)), [](int held) {
    return held < 1;
  }).Next(std::move(left));
  UpdateDataAsync(std::move(mark), Value());
}

// What a game killed after a win left: a marked stamp that still stands is a level won whose life never went back, and
// it goes back now, once, as the service takes one give-back of a stamp; so also another device's, whose give-back may
// be on its way too. The record's own stamp, unmarked, is a level that was never won: it keeps its life, and only the
// stamp goes. Where the marks cannot be read, the record keeps naming the stamp for the next visit, until a level of
// this one names its own.
Task<> SettleStampLeft(std::shared_ptr<GameDataManager_Droviq> data, std::string stamp, std::uint64_t visit,
                       CancellationToken left) {
  Value marks;
  std::vector<std::pair<std::string, bool>> owed;  // the stamp, and whether it stands
  try {
    marks = (co_await social::GetValueAsync(PlayerDB_Droviq::lifeToGiveBack())).GetValue();
    for (std::string& marked : MarkedStamps(marks)) {
      const bool stands = co_await social::GetIntValueAsync(LifeTakeStamps().Child(marked)) >= 1;
      owed.emplace_back(std::move(marked), stands);
    }
  } catch (const std::exception& error) {
    LogWarning("Could not read whether a won level's life is owed back ({}); it is settled at a later visit",
               error.what());
    co_return;
  }
  // The exit saved the records as they were then; a later visit settles what is left.
  if (CurrentVisit() != visit) co_return;
  bool recordOwed = false;
  for (const auto& [marked, stands] : owed) {
    const DbRef mark = PlayerDB_Droviq::lifeToGiveBack().Child(marked);
    // An earlier build's text gives way to the mark of its stamp while that is owed, else to nothing.
    if (marks.IsString())
      UpdateDataAsync(stands ? mark : PlayerDB_Droviq::lifeToGiveBack(), stands ? Value(1) : Value());
    if (stands) {
      LogInfo("A level was won in a game killed before its life went back");
      GiveBack(data->PlayerData, LifeTaken{.stamp = marked});
    }
    if (stands || !marks.IsString()) ForgetMarkOnceGivenBack(mark, marked, left).Forget();
    recordOwed = recordOwed || marked == stamp;
  }
  if (!recordOwed) ForgetStamp(data->PlayerData, stamp);
  if (data->PlayerData.lifeTakeStamp == stamp) data->PlayerData.lifeTakeStamp.clear();
  data->AsyncSave().Forget();
}

// An ad's life that reached the service's queue in a game killed before the day's count reached the record is counted
// at the next visit, from the moment that went with the life. Out of the service's reach the device's copy answers,
// which holds the write that the queue kept. Another device's ad, found there as well, is counted on that device.
Task<> CountLifeAdLeftUncounted(std::shared_ptr<GameDataManager_Droviq> data, std::uint64_t visit) {
  // An ad of this visit counted while the read was on its way is newer than what the read found.
  const std::int64_t countedBefore = data->PlayerData.lifeAdCounted;
  std::int64_t givenAt = 0;
  try {
    givenAt = co_await social::GetLongValueAsync(PlayerDB_Droviq::lastLifeAdTime());
  } catch (const std::exception& error) {
    LogWarning("Could not read the last ad's life ({}); the day's ads count as this device saved them", error.what());
    co_return;
  }
  if (CurrentVisit() != visit || data->PlayerData.lifeAdCounted != countedBefore) co_return;
  if (givenAt != data->PlayerData.lifeAdWatched) co_return;
  if (Screens::CountLifeAd(data->PlayerData, givenAt, Screens::NowMillis())) data->AsyncSave().Forget();
}

// The level that a play's plays are counted for, as its win moves it on: a level below zero is played as the first.
int LevelOf(const InGamePlayData_Droviq& play) {
  return std::max(play.levelPlayed.value_or(PlayerDBCache_Droviq::Get().level), 0);
}

// A loss's changes on the service go in one write, so that a game killed just after it keeps all of them or none: the
// bonus streak's reset among them, which waited a frame for the player's level to be read. That level goes beside the
// reset, as ever, once it is read.
void SendLoss() {
  social::SendUnawaited(social::Batch(social::DBCache::Root())
                            .UpdateChild(social::GetPath(PlayerDB_Droviq::diff_FailStreak()), Value::Increment(1))
                            .UpdateChild(social::GetPath(PlayerDB_Droviq::diff_WinStreak()), 0)
                            .UpdateChild(social::GetPath(PlayerDB_Droviq::winStreak()), 0)
                            .UpdateChild(social::GetPath(PlayerDB_Droviq::winningStreak()), 0)
                            .CommitAsync());
  UpdateDataWithLvAsync(PlayerDB_Droviq::winStreak(), 0);
}

// The losses that still wait for the disk are sent before anything that comes after them: the next level reads the
// streaks that they reset, and a win's steps must land after them. Only a disk slower than the whole of the failed
// panel holds this frame.
void SendWaitingLosses(InGamePlayData_Droviq& play) {
  if (play.unsentLosses == 0) return;
  Shared<DataFolder>().WaitUntilIdle();
  for (; play.unsentLosses > 0; --play.unsentLosses) SendLoss();
}

}  // namespace

// Keeps lives, streaks, level and statistics in step with the game states. Each routine holds the data service for as
// long as it runs, and stops touching the visit's state once the visit that started it is over.
class DroviqGameManager::GameStateController {
 public:
  GameStateController()
      : _eventBus(HoldService<IEventBus>()),
        _gameDataManager(HoldService<GameDataManager_Droviq>()),
        _visit(CurrentVisit()) {
    Register();
  }
  ~GameStateController() {
    Remove();
    _left.Cancel();
  }

  void Register() {
    if (!_eventBus) return;
    _eventBus->Register(this, &GameStateController::OnGameStateChanged);
    _eventBus->Register(this, &GameStateController::OnLevelWon);
  }
  void Remove() {
    if (!_eventBus) return;
    _eventBus->Remove(this, &GameStateController::OnGameStateChanged);
    _eventBus->Remove(this, &GameStateController::OnLevelWon);
  }

 private:
  using Data = std::shared_ptr<GameDataManager_Droviq>;

  void OnGameStateChanged(const OnGameStateChangedEvemt& event) {
    Handle(event.state, _gameDataManager, _visit, _left.Token()).Forget();
  }
  void OnLevelWon(const OnLevelWonEvent&) { CountWin(_gameDataManager, _visit, _left.Token()).Forget(); }

  // `left` is cancelled as the game is left.
  static Task<> Handle(GameState state, Data data, std::uint64_t visit, CancellationToken left);
  static Task<> CountWin(Data data, std::uint64_t visit, CancellationToken left);
  static Task<> TakeLife(Data data, std::uint64_t visit, int attempt);
  static Task<> SettleTake(Data data, std::shared_ptr<LifeTaken> life, Task<bool> answered);
  static Task<> Won(Data data, std::uint64_t visit, CancellationToken left);
  static Task<> Lost(Data data, std::uint64_t visit);

  std::shared_ptr<IEventBus> _eventBus;
  Data _gameDataManager;
  std::uint64_t _visit;
  CancellationSource _left;
};

Task<> DroviqGameManager::GameStateController::Handle(GameState state, Data data, std::uint64_t visit,
                                                      CancellationToken left) {
  if (!data) co_return;
  if (state == GameState::Start || state == GameState::Restart) SendWaitingLosses(data->InGamePlayData());
  switch (state) {
    case GameState::Start:
      data->PlayerData.lastGameFail = false;
      data->GameData.MatchGroupCount = 0;
      data->InGamePlayData().battlePassItemCollectedCount = 0;
      data->PlayerData.isInGame.Set(true);
      data->InGamePlayData().winCounted = false;
      NoteLevelPlayed(data->InGamePlayData());
      co_await TakeLife(data, visit, ++data->InGamePlayData().attempt);
      break;
    case GameState::Restart:
      // A level played again after its failure is played as any other: the player is in it until it ends.
      data->PlayerData.isInGame.Set(true);
      data->InGamePlayData().winCounted = false;
      NoteLevelPlayed(data->InGamePlayData());
      co_await TakeLife(data, visit, ++data->InGamePlayData().attempt);
      break;
    case GameState::Victory:
      // A level picked to its end was counted as its show began, and stays won until the next level starts or this
      // one restarts: the show's own victory, or the developer's Win tapped during it, counts nothing more, and a
      // failure announced after it (the developer's Pause, then Quit) loses nothing. A victory announced alone counts.
      if (!data->InGamePlayData().winCounted) co_await Won(data, visit, left);
      break;
    case GameState::Failure:
      if (!data->InGamePlayData().winCounted) co_await Lost(data, visit);
      break;
    case GameState::BackToHome: data->PlayerData.isInGame.Set(false); break;
    case GameState::Quit:
      // Nothing counts the groups that a play matches: the quit only asks, the player may stay, and a quit given is a
      // failure, which counts the play itself. A count here as well would count a play twice, or one still going on.
      if (data->GameData.MatchGroupCount > kMatchGroupsOfAPlay)
        CountAPlay(data->GameData, LevelOf(data->InGamePlayData()));
      break;
    default: break;
  }
  // The exit saved the records as they were then; a later visit has its own.
  if (CurrentVisit() == visit) data->AsyncSave().Forget();
}

Task<> DroviqGameManager::GameStateController::CountWin(Data data, std::uint64_t visit, CancellationToken left) {
  if (!data) co_return;
  data->InGamePlayData().winCounted = true;
  co_await Won(data, visit, left);
  if (CurrentVisit() == visit) data->AsyncSave().Forget();
}

Task<> DroviqGameManager::GameStateController::TakeLife(Data data, std::uint64_t visit, int attempt) {
  // Settled before the reads, so that a failure during them gives back nothing. A life that a level left without an
  // end kept stays taken.
  data->InGamePlayData().reserveLives = 0;
  if (const auto left = std::exchange(data->InGamePlayData().lifeTaken, nullptr))
    ForgetStamp(data->PlayerData, left->stamp);
  const int lives = co_await Progress().Read(social::Counter::Lives);
  const std::int64_t unlimitedEnd = co_await social::GetLongValueAsync(PlayerDB_Droviq::unlimitedLivesEndingTime());
  if (CurrentVisit() != visit) co_return;
  if (!DroviqExtensions::IsExpired(DroviqExtensions::ConvertLongToDateTimeUtc(unlimitedEnd))) co_return;
  // A life taken from full lives starts the period of the next one, by the network's clock, which the player cannot
  // set; below the most a period runs already. At the start of a level as at its restart: else the next life would
  // count from whenever the lives were last full, and come back at once.
  const Timer* timer = ServiceIfAny<Timer>();
  if (lives >= (timer ? timer->LifeLimits().mostLives : LifeClock::kMostLives)) {
    UpdateDataAsync(PlayerDB_Droviq::lastLifeRecoveryTime(),
                    social::Container::NetworkTimestamp().SystemDate().UnixMillis());
  }
  // A take, so that two devices starting levels at once never leave the lives below zero. Its stamp stands where the
  // service stores it, so that the win gives back only a life that was taken, however late the service answers.
  if (lives < 1) co_return;
  auto life = std::make_shared<LifeTaken>(LifeTaken{.stamp = LifeTakeStamps().Push().Key()});
  const CompletionSource<bool> answered;
  if (!co_await Progress().TrySpend(social::Counter::Lives, 1, {}, answered, LifeTakeStamps().Child(life->stamp)))
    co_return;
  InGamePlayData_Droviq& play = data->InGamePlayData();
  if (play.endedAttempt < attempt) {
    play.reserveLives = 1;
    play.lifeTaken = life;
    data->PlayerData.lifeTakeStamp = life->stamp;
  } else if (play.endedAttempt == attempt && play.endedWon) {
    // Won while the life was being taken: it goes back as a win gives it back.
    GiveBack(data->PlayerData, *life);
  } else {
    ForgetStamp(data->PlayerData, life->stamp);
  }
  SettleTake(std::move(data), std::move(life), answered.GetTask()).Forget();
}

// The service refuses the take where another device of the account has taken the last life first: this level took
// nothing, so its win gives nothing back, and the service refuses a give-back sent before the answer came, as it
// refuses one that a later run of the game sends it.
Task<> DroviqGameManager::GameStateController::SettleTake(Data data, std::shared_ptr<LifeTaken> life,
                                                          Task<bool> answered) {
  const std::string player = social::User::Id();
  bool taken = true;
  try {
    taken = co_await std::move(answered);
  } catch (const std::exception&) {
    // No answer in this run of the game, or a take that failed otherwise: kept as taken.
  }
  if (taken || social::User::Id() != player) co_return;
  LogInfo("The life that a level took was taken on another device first");
  InGamePlayData_Droviq& play = data->InGamePlayData();
  if (play.lifeTaken == life) {
    play.reserveLives = 0;
    play.lifeTaken.reset();
    ForgetStamp(data->PlayerData, life->stamp);
  }
}

Task<> DroviqGameManager::GameStateController::Won(Data data, std::uint64_t visit, CancellationToken left) {
  InGamePlayData_Droviq& play = data->InGamePlayData();
  SendWaitingLosses(play);
  play.endedAttempt = play.attempt;
  play.endedWon = true;
  // The give-back is a write of its own, after the win's. The stamp is marked as owed back in a write of its own ahead
  // of both, so that a game killed before the give-back gives the life back at the next visit: also where the service
  // refuses the win, the same level won on another device first, and where another device's win comes meanwhile.
  std::optional<LifeTaken> owed;
  if (play.reserveLives > 0 && play.lifeTaken) owed = *play.lifeTaken;
  play.reserveLives = 0;
  play.lifeTaken.reset();
  data->PlayerData.isInGame.Set(false);
  const PlayerDBCache_Droviq& cache = PlayerDBCache_Droviq::Get();
  // The level after the one played: another device that has won it meanwhile has moved the cache on already, and a
  // second step from there would skip a level that nobody played. Kept in the int range, whatever the service holds; a
  // level below zero is played as the first, as it is shown.
  const int played = LevelOf(play);
  const int nextLevel = SaturatedSum(played, 1);
  // At the int range's end the level stays where it is, and records no win to refuse a second one for.
  const bool levelRises = nextLevel > played;
  const int winningStreak = cache.winningStreak;
  const int newWinningStreak = SaturatedSum(winningStreak, 1);
  const bool streakAdds = cache.winningStreakAdds;
  // Another device of the account that this one has heard from has won this level, or one past it, and given what
  // the win gives: the service would refuse the win whole, and no streak of this device's moves for it.
  const bool wonElsewhere = levelRises && cache.level >= nextLevel;
  LogInfo("newWinningStreak: {}", newWinningStreak);
  // A streak stored as something else than a number, which the service would add to as 0, is first raised to what it
  // reads as; unlike a write of the sum, that keeps a win added on another device meanwhile.
  if (!streakAdds) UpdateDataAsync(PlayerDB_Droviq::winningStreak(), Value::Raise(winningStreak));
  const bool bonusStreakCounts = nextLevel >= kWinStreakFromLevel;
  if (bonusStreakCounts && !cache.winStreakAdds) {
    UpdateDataAsync(PlayerDB_Droviq::winStreak(), Value::Raise(cache.winStreak));
  }
  // The level, the streaks' steps and a first try's win go in one write, in the frame of the win, so that a game killed
  // just after it keeps all of them or none, and the same level won on two devices counts once. Each step is an
  // addition that the service makes up to its cap: the winning streak up to the int range's end, past which it would
  // read as no streak at all, and the bonus streak up to its own. The first try of a level is one whose play count a
  // failure has not raised; it starts again for the next level.
  social::Goods steps = {
      {PlayerDB_Droviq::winningStreak(), Value::IncrementUpTo(1, std::numeric_limits<int>::max())},
      {PlayerDB_Droviq::diff_WinStreak(), Value::Increment(1)},
      {PlayerDB_Droviq::diff_FailStreak(), 0},
  };
  if (bonusStreakCounts) steps.emplace_back(PlayerDB_Droviq::winStreak(), Value::IncrementUpTo(1, kMostWinStreak));
  std::vector<social::Counter> counted;
  if (PlaysOf(data->GameData, played) == 0) counted.push_back(social::Counter::GameFirstTryWins);
  data->GameData.currentLevelHasBeenPlayedCount = 0;
  data->GameData.playedCountLevel = nextLevel;
  if (owed) UpdateDataAsync(PlayerDB_Droviq::lifeToGiveBack().Child(owed->stamp), 1);
  if (wonElsewhere) {
    // Not sent: until the service refused it, which out of its reach may take long, this device would show its steps
    // and its count on the result and at home as though they were the player's.
    LogInfo("Level {} was won on another device of the account already", nextLevel);
  } else if (levelRises) {
    Progress().RaiseForWin(social::Level::Droviq, nextLevel, std::move(steps), std::move(counted));
  } else {
    for (auto& [node, step] : steps) UpdateDataAsync(node, std::move(step));
    for (const social::Counter counter : counted) Progress().Add(counter, 1);
  }
  if (owed) {
    GiveBack(data->PlayerData, *owed);
    ForgetMarkOnceGivenBack(PlayerDB_Droviq::lifeToGiveBack().Child(owed->stamp), owed->stamp, left).Forget();
  }
  // The player's level goes beside the bonus streak once read, with an addition of nothing.
  if (bonusStreakCounts) UpdateDataWithLvAsync(PlayerDB_Droviq::winStreak(), Value::Increment(0));
  // The level's plays are settled on the device before the waits, which may last until the network's timeout: a game
  // killed meanwhile would carry them into the next level, to its easier board and out of its first-try win.
  if (CurrentVisit() == visit) data->AsyncSave().Forget();
  // The root that shows the prompt, and not the prompt itself: the root and its prompt may go while this still waits.
  const Ref<social::Container> root = social::Container::Instance();
  if (root) root->GetGlobalPrompt().ShowLoading(true);
  const Finally hide([root] {
    if (root) root->GetGlobalPrompt().ShowLoading(false);
  });
  // The level shows at once as a rule. One stored past what a take can bring down never shows, so the overlay waits no
  // longer than the network's timeout, the game's exit or the root that shows it; the win is in the streak then, once,
  // and a level that shows up later counts nothing more.
  const float timeout = root ? root->NetworkTimeout() : 0;
  const CancellationSource gone = CancellationSource::Linked(left, root ? root->DestroyToken() : CancellationToken());
  co_await WaitAtMost([nextLevel](CancellationToken token) { return WaitForLevel(nextLevel, std::move(token)); },
                      timeout, gone.Token());
  if (wonElsewhere) co_return;
  co_await WaitAtMost(
      [newWinningStreak](CancellationToken token) {
        return WaitForValueFrom(PlayerDB_Droviq::winningStreak(), newWinningStreak, std::move(token));
      },
      timeout, gone.Token());
}

Task<> DroviqGameManager::GameStateController::Lost(Data data, std::uint64_t visit) {
  data->PlayerData.latestWinStreak = 0;
  data->PlayerData.isInGame.Set(false);
  data->InGamePlayData().battlePassItemCollectedCount = 0;
  // The life taken at the start stays taken.
  data->InGamePlayData().reserveLives = 0;
  if (const auto life = std::exchange(data->InGamePlayData().lifeTaken, nullptr))
    ForgetStamp(data->PlayerData, life->stamp);
  data->InGamePlayData().endedAttempt = data->InGamePlayData().attempt;
  data->InGamePlayData().endedWon = false;
  CountAPlay(data->GameData, LevelOf(data->InGamePlayData()));
  data->PlayerData.lastGameFail = true;
  // The level's plays and the failure are saved on the device first, and reach the disk before the service hears of
  // the loss: a game killed between the two keeps the play with its streak, as a game killed in the level keeps its
  // streak, where the other way round it lost the play and brought the easier board a failure late, and counted a
  // later win as a first try. The game goes on meanwhile, the failed panel showing, however slow the disk.
  if (CurrentVisit() == visit) {
    data->AsyncSave().Forget();
    InGamePlayData_Droviq& play = data->InGamePlayData();
    ++play.unsentLosses;
    co_await Shared<DataFolder>().IdleAsync();
    // A level started or won meanwhile has sent it, and what comes after it.
    if (play.unsentLosses == 0) co_return;
    --play.unsentLosses;
  }
  SendLoss();
  co_await WaitForValue(PlayerDB_Droviq::winningStreak(), 0);
}

ZEMBREL_COMPONENT(Droviq_LocalizationDictionary);
ZEMBREL_COMPONENT(DroviqGameManager);

void DroviqGameManager::Describe(Fields<DroviqGameManager>& f) {
  f.Add(FIELD(ld)).Add(FIELD(blockLd)).Add(FIELD(_gamePlayObject));
}

void DroviqGameManager::OnCreate() {
  devKeys = Shared<LaunchOptions>().dev;
  services::Localization::Instance().Changed().Subscribe(this, [this] { FollowLanguage(Ref(this)).Forget(); });
}

Task<> DroviqGameManager::Init() {
  const std::string language = Provided<shell::GameConfigDao>().language;
  LogInfo("Droviq in the language {}", language.empty() ? kFallbackLanguage : language);
  co_await LoadLanguage(ld, language.empty() ? std::string(kFallbackLanguage) : language);
  co_await LoadLanguage(blockLd, language.empty() ? std::string(kFallbackLanguage) : language);

  WireCanvases();
  Register();
  if (_gameDataManager) {
    _gameDataManager->Init();
    // A visit opens at the home: a level that the last one left running, killed in the middle of it, is over, and its
    // life stays taken.
    _gameDataManager->PlayerData.isInGame.Set(false);
    const std::string stamp = _gameDataManager->PlayerData.lifeTakeStamp;
    if (!realtime::IsValidKey(stamp)) ForgetStamp(_gameDataManager->PlayerData, stamp);
    if (!social::User::Id().empty()) {
      SettleStampLeft(_gameDataManager, realtime::IsValidKey(stamp) ? stamp : std::string(), CurrentVisit(),
                      DestroyToken())
          .Forget();
    }
  }
  if (_playerCache) PlayerDBCache_Droviq::InitCache(_playerCache).Forget();
  if (_levelManager) _levelManager->Init();
  if (_timer) _timer->Init();
  if (auto* field = Service<Droviq_GamePlayerManager>()) field->Init(_gamePlayObject);
  _gameStateController = std::make_shared<GameStateController>();
  if (_navigationView) _navigationView->Init(_gamePlayObject);
  if (auto* zone = Service<GameZoneManager>()) co_await zone->Init();
  AudioSet();
  if (auto* audio = ServiceIfAny<shell::IAudioManager>()) {
    try {
      audio->PlayLoopBGM(std::string(kMusic));
    } catch (const InvalidOperation&) {
      // Still playing from the last entry.
    }
  }
  isInit = true;
  co_await WaitUntil([this] { return _playerCache && _playerCache->initCompleted; });
  if (_gameDataManager && !social::User::Id().empty())
    CountLifeAdLeftUncounted(_gameDataManager, CurrentVisit()).Forget();
  // The records may be a long time coming on a link that does not answer; until then the game's stack shows that it is
  // loading, and the home opens over that.
  if (auto* stack = Service<ui::UIStack>()) PushHome(Ref(this), stack, /*overLoading=*/true).Forget();
}

void DroviqGameManager::WireCanvases() {
  if (!_gamePlayObject) return;
  const auto seenBy = [this](std::string_view canvasName, std::string_view cameraName) -> Ref<Canvas> {
    const Ref<Object> object = _gamePlayObject->FindDeep(canvasName);
    const Ref<Canvas> canvas = object ? object->Get<Canvas>() : nullptr;
    const Ref<Object> camera = _gamePlayObject->FindDeep(cameraName);
    if (canvas && camera && camera->Get<Camera>()) canvas->SetCamera(camera->Get<Camera>());
    return canvas;
  };
  seenBy("GamePlayCanvas", kMainCamera);
  seenBy("Pointer", kMainCamera);
  // The frost lies over the running level on a stack of its own, so that it neither hides the level nor takes the
  // place of the game's top panel.
  const Ref<Canvas> effects = seenBy("GamePlayEffectCanvas", kEffectCamera);
  if (const Ref<ui::UIStack> stack = effects ? effects->Get<ui::UIStack>() : nullptr) {
    stack->PushAsync(std::string(kEffectPanel), false).Forget();
  }
}

void DroviqGameManager::Register() {
  _gameDataManager = HoldService<GameDataManager_Droviq>();
  _timer = HoldService<Timer>();
  _navigationView = HoldService<NavigationView>();
  _levelManager = HoldService<LevelManager_Droviq>();
  _playerCache = HoldService<PlayerDBCache_Droviq>();
}

void DroviqGameManager::PushHomePanel() {
  auto* stack = Service<ui::UIStack>();
  if (!stack) return;
  PushHome(Ref(this), stack, /*overLoading=*/false).Forget();
}

Task<> DroviqGameManager::FollowLanguage(Ref<DroviqGameManager> self) {
  const std::string language = services::Localization::Instance().Language();
  if (!self || !self->ld || language.empty() || self->ld->CurrentLanguage().Get() == language) co_return;
  LogInfo("Droviq in the language {}", language);
  co_await LoadLanguage(self->ld, language);
  if (self && self->blockLd) co_await LoadLanguage(self->blockLd, language);
  if (self) self->textsChanged.Emit();
}

Task<> DroviqGameManager::PushHome(Ref<DroviqGameManager> self, Ref<ui::UIStack> stack, bool overLoading) {
  const Ref<ui::UIPanel> panel = co_await stack->PushAsync(std::string(kHomePanel), true);
  if (self && panel) self->homePanelObject = &panel->GetObject();
  if (const Ref<Object> loading = overLoading && stack ? stack->GetObject().Find(kLoading) : nullptr)
    loading->Destroy();
}

void DroviqGameManager::ExitGame() {
  auto* field = Service<Droviq_GamePlayerManager>();
  if (field && field->MiniGame) field->MiniGame->ExitGame().Forget();
}

Task<> DroviqGameManager::TryShowAd(std::function<void()> shown) {
  auto* ads = FindShared<shell::AdManager>();
  if (!ads || !ads->CanShowInterstitialAd()) co_return;
  // What the ad grants may come after the game has been left; each grant checks what it still needs.
  if (co_await ads->ShowInterstitialAd(true) && shown) shown();
}

void DroviqGameManager::AudioSet() {
  auto* audio = ServiceIfAny<shell::IAudioManager>();
  if (!audio || !_gameDataManager) return;
  audio->SetBgmVolume(_gameDataManager->GameData.bgm ? 1 : 0);
  audio->SetSfxVolume(_gameDataManager->GameData.sfx ? 1 : 0);
}

void DroviqGameManager::OnUpdate() {
  if (!devKeys) return;
  const Input& input = Shared<Input>();
  auto* stack = Service<ui::UIStack>();
  if (!stack) return;
  // Opened over the level as the game opens them: the panel below is the home, which the level hides, and an offer
  // that hid it would show it again over the level as it closes.
  if (input.WasKeyPressed("l")) stack->PushAsync("TimeUpPanel", false).Forget();
  if (input.WasKeyPressed("j")) stack->PushAsync("OutOfSpacePanel", false).Forget();
}

void DroviqGameManager::OnFixedStep() {
  if (isInit && _timer && _timer->elapse) _timer->CurrentLevelTime += Time::Delta();
  if (isInit && _timer) _timer->TickLifeClock();
}

void DroviqGameManager::Shutdown() {
  if (shutDown) return;
  shutDown = true;
  LogInfo("DroviqGameManager shuts down");
  if (_gameDataManager) _gameDataManager->AsyncSave().Forget();
  Clear();
}

void DroviqGameManager::OnDestroy() { Shutdown(); }

void DroviqGameManager::Clear() {
  if (_timer) _timer->Clear();
  if (auto* audio = ServiceIfAny<shell::IAudioManager>()) audio->StopLoopBGM(std::string(kMusic));
  _gameStateController.reset();
  if (_navigationView) _navigationView->Remove();
  if (_levelManager) _levelManager->Clear();
  if (_playerCache) _playerCache->Clear();
  _gameDataManager.reset();
  _timer.reset();
  _navigationView.reset();
  _levelManager.reset();
  _playerCache.reset();
  isInit = false;
}

void NavigationView::Init(Ref<Object> gamePlay) {
  _eventBus = HoldService<IEventBus>();
  _uiStack = Service<ui::UIStack>();
  if (gamePlay) {
    if (const Ref<Object> canvas = gamePlay->FindDeep("GamePlayCanvas")) {
      _gamePlayUIStack = canvas->Get<ui::UIStack>();
      _runtimeGamePanel = canvas->FindDeep("RuntimeGamePanel");
      // The in-level panel is a template of the game's screens, made here once an entry.
      if (!_runtimeGamePanel && Shared<Templates>().Has("RuntimeGamePanel", kNameScope.name)) {
        _runtimeGamePanel = Instantiate("RuntimeGamePanel", canvas, kNameScope.name);
        _runtimeGamePanel->SetName("RuntimeGamePanel");
        _runtimeGamePanel->SetActive(false);
      }
    }
  }
  Register();
}

void NavigationView::Register() {
  if (_eventBus) _eventBus->Register(this, &NavigationView::OnGameStateChanged);
}

void NavigationView::Remove() {
  if (_eventBus) _eventBus->Remove(this, &NavigationView::OnGameStateChanged);
  picturesAhead.LetGo();
}

void NavigationView::PrepareWhatPicksShow() {
  // A slot's shadow under the item that lands in it, a goal card's check mark, and the won level's panel with the
  // bursts of its stars.
  constexpr std::array kShownAmidPicks{"DqSlot", "DqGoalCard", "VictoryPanel", "DqStarBurst"};
  auto& templates = Shared<Templates>();
  std::vector<Sprite> sprites;
  for (const char* name : kShownAmidPicks) {
    if (!templates.Has(name, kNameScope.name)) continue;
    const Ref<Object> prototype = templates.Prototype(name, kNameScope.name);
    std::ranges::copy(SpritesUnder(*prototype), std::back_inserter(sprites));
    for (const Ref<Text>& label : prototype->GetAllInChildren<Text>(Inactive::Include)) {
      const std::optional<std::string> gameText = Screens::GameTextOf(*label);
      label->PrepareGlyphsFor(gameText ? *gameText : label->GetText());
    }
  }
  picturesAhead.Hold(sprites);
}

void NavigationView::Push(const std::string& panelName) {
  if (_uiStack) _uiStack->PushAsync(panelName, false).Forget();
}

void NavigationView::OnTimeUp(const std::string& panelName) { Push(panelName); }

void NavigationView::OnGameStateChanged(const OnGameStateChangedEvemt& event) {
  LogInfo("-------> OnGameStateChanged: {}", GameStateName(event.state));
  auto* manager = Service<DroviqGameManager>();
  const Ref<Object> home = manager ? manager->homePanelObject : nullptr;
  switch (event.state) {
    case GameState::Start: PrepareWhatPicksShow(); break;
    case GameState::BeforeStart:
      if (home) home->SetActive(false);
      if (_runtimeGamePanel) _runtimeGamePanel->SetActive(true);
      break;
    case GameState::Restart:
      if (_runtimeGamePanel) _runtimeGamePanel->SetActive(true);
      break;
    case GameState::Victory: Push("VictoryPanel"); break;
    case GameState::Failure: Push("LevelFailedPanel"); break;
    case GameState::OutOfSpace: Push("OutOfSpacePanel"); break;
    case GameState::TimeUp: OnTimeUp("TimeUpPanel"); break;
    case GameState::Quit: Push("QuitLevelPopupPanel"); break;
    case GameState::BackToHome:
      picturesAhead.LetGo();
      if (auto* field = ServiceIfAny<Droviq_GamePlayerManager>()) field->Clear();
      if (home) {
        home->SetActive(true);
      } else if (manager) {
        manager->PushHomePanel();
      }
      if (_runtimeGamePanel) _runtimeGamePanel->SetActive(false);
      break;
    case GameState::EmberTrailResult:
      if (_runtimeGamePanel) _runtimeGamePanel->SetActive(false);
      if (auto* field = ServiceIfAny<Droviq_GamePlayerManager>()) field->Clear();
      break;
    default: break;
  }
}

}  // namespace zembrel::minigames::droviq
