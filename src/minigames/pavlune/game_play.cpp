/*
 * Runs a city level from the choice of its entry to its win, loss or exit. A level is fetched
 * ahead and kept; StartGame waits for it, places a copy in the scene, books its items and starts
 * the clock, after which picks go through the book until the last goal is taken or time or slots
 * run out. Much of this is coroutines that can outlive the level they began in, so they carry
 * cancellation tokens or look at IsDestroyed after a wait. The isPaused flag is shared by taps,
 * the countdown and the freeze, and ClearGame takes a level down both after a win and on quitting.
 */
#include "minigames/pavlune/game_play.h"

#include <algorithm>
#include <cstdint>

#include "engine/async/wait.h"
#include "engine/core/int_range.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/shared.h"
#include "engine/scene/scene.h"
#include "minigames/kit/remote_writes.h"
#include "minigames/pavlune/download_level.h"
#include "minigames/pavlune/level_progress.h"
#include "minigames/pavlune/map_camera.h"
#include "minigames/pavlune/map_items.h"
#include "minigames/pavlune/mini_game_pavlune.h"
#include "minigames/pavlune/player_data.h"
#include "minigames/pavlune/quote_helper.h"
#include "minigames/pavlune/slot_bar.h"
#include "shell/save/game_config_dao.h"

namespace zembrel::pavlune {
namespace {

constexpr int kTickMs = 1000;
constexpr int kVictoryClearMs = 1200;
constexpr std::string_view kHomePanel = "HomePanel_Pavlune";
constexpr std::string_view kGamePanel = "GamePanel_Pavlune";
constexpr std::string_view kTimeUpPanel = "TimeUpPanel_Pavlune";
constexpr std::string_view kOutOfSlotsPanel = "OutOfSlotsPanel_Pavlune";
constexpr std::string_view kVictoryPanel = "VictoryPanel_Pavlune";
constexpr std::string_view kFailedPanel = "FailedPanel_Pavlune";

}  // namespace

ZEMBREL_COMPONENT(GamePlay_Pavlune);

// Stored values 0 to 2 move up by one, so 2 becomes the enumerator with value 3; a value outside
// that range counts as Easy instead of being cast to something undefined.
E_GamePlayDifficulty GetGamePlayDifficulty(Difficulty difficulty) {
  const int value = static_cast<int>(difficulty);
  return value >= 0 && value <= 2 ? static_cast<E_GamePlayDifficulty>(value + 1) : E_GamePlayDifficulty::Easy;
}

std::string ThemeName(E_GamePlayDifficulty difficulty) {
  switch (difficulty) {
    case E_GamePlayDifficulty::Easy: return "Blue";
    case E_GamePlayDifficulty::Normal: return "Grey";
    case E_GamePlayDifficulty::Hard: return "Red";
    case E_GamePlayDifficulty::ExtremeHard: return "Purple";
  }
  return "";
}

void GamePlay_Pavlune::Describe(Fields<GamePlay_Pavlune>& f) {
  f.Add(FIELD(flowerAnimation))
      .Add(FIELD(itemAliasManager))
      .Add(FIELD(_map))
      .Add(FIELD(pavluneCamera))
      .Add(FIELD(pavluneCanvasCamera))
      .Add(FIELD(canvas))
      .Add(FIELD(goalsBar))
      .Add(FIELD(compassNeedle))
      .Add(FIELD(levelContainer))
      .Add(FIELD(textMaterials))
      .Add(FIELD(eventItemCount));
}

void GamePlay_Pavlune::Init(Ref<MiniGame_Pavlune> pavlune) {
  _templateCenter = Service<TemplateCenter_Pavlune>();
  _audioCenter = Service<AudioCenter_Pavlune>();
  _levelAssetAssetContainer = Service<LevelAssetContainerPavlune>();
  if (canvas) _uiStack = canvas->Get<ui::UIStack>();
  if (!_uiStack) _uiStack = GetObject().GetInChildren<ui::UIStack>(Inactive::Include);
  _pavlune = pavlune;
  if (!itemAliasManager) itemAliasManager = Get<ItemAliasManager>();
  if (itemAliasManager) itemAliasManager->Init();
  if (!_map) _map = World::Current().FindComponent<Map_MorvaneEditor>(Inactive::Include);
  compass = CompassNeedle(compassNeedle, GetObject());
  // The stack has to be resolved before it is watched, and the services and the game set before
  // PreloadLevel starts, because ChooseLevel reads them.
  panels.Watch(_uiStack);
  LanguageSet().Forget();
  PreloadLevel().Forget();
}

Task<> GamePlay_Pavlune::ShowBoosterSelectPanel() {
  homePanel = co_await _uiStack->PushAsync(std::string(kHomePanel), true);
}

Task<> GamePlay_Pavlune::LanguageSet() {
  const auto* gcd = FindShared<shell::GameConfigDao>();
  LogInfo("gcd.language: {}", gcd ? gcd->language : "");
  // The city's dictionary is loaded in that language by the entry.
  if (const auto* texts = Service<PavluneLocalizationDictionary>()) {
    ld = texts->dictionary;
  }
  co_return;
}

Task<> GamePlay_Pavlune::PreloadLevel() { KeepPreloaded(co_await ChooseLevel()); }

Task<Ref<Object>> GamePlay_Pavlune::LoadLevel() { co_return (co_await ChooseLevel()).level; }

// Reads the stored counters, picks the entry they lead to and fetches it. The result is empty when
// the list, a named entry or the container is missing. The entry's `won` value travels with the
// level, because Victory later hands it to RecordWin.
Task<GamePlay_Pavlune::ChosenLevel> GamePlay_Pavlune::ChooseLevel() {
  const StoredLevel stored = co_await ReadStoredLevel();
  // The visit that asked has ended while the service answered: its list and its levels are gone with it.
  if (IsDestroyed()) co_return {};
  const Ref<LevelManagerData> list = _pavlune ? _pavlune->LevelList() : nullptr;
  const NextEntry next = list ? TakeNextLevel(*list, stored) : NextEntry{};
  if (!list) LogError("The city's level list is empty; there is no level to play");
  if (next.name.empty() || !_levelAssetAssetContainer) co_return {};
  co_return ChosenLevel{co_await _levelAssetAssetContainer->GetLevelAsync(next.name, DestroyToken()), next.won};
}

// Both fields change together, so the win that gets recorded belongs to the level that was played.
// An empty choice clears both.
void GamePlay_Pavlune::KeepPreloaded(ChosenLevel chosen) {
  preloadLevelObject = chosen.level;
  preloadedAt = chosen.won;
}

Task<> GamePlay_Pavlune::UpdateLevel() { co_await MoveOnOneLevel(); }

// Unlike ChooseLevel, this goes on to the next entry when a level does not load. It writes the
// counters forward and reads them again, so the next round starts past the entry that failed.
Task<Ref<Object>> GamePlay_Pavlune::LoadLevel_Old() {
  const Ref<LevelManagerData> list = _pavlune ? _pavlune->LevelList() : nullptr;
  if (!list || !_levelAssetAssetContainer) co_return nullptr;
  StoredLevel stored = co_await ReadStoredLevel();
  if (IsDestroyed()) co_return nullptr;
  // Each entry passed over, unnamed or not loaded, counts once, and the walk ends where it would come back round.
  int left = EntriesOnceRound(static_cast<int>(list->levelEntries.size()), stored.real, kWrapLevelIndex);
  while (left > 0) {
    const NextEntry next = TakeNextLevel(*list, stored, left);
    if (next.name.empty()) co_return nullptr;
    if (const Ref<Object> level = co_await _levelAssetAssetContainer->GetLevelAsync(next.name, DestroyToken())) {
      co_return level;
    }
    if (IsDestroyed()) co_return nullptr;
    LogError("未加载到对应资源 levelName: {}", next.name);
    co_await MoveOnOneLevel();
    // Takes off the unnamed entries passed over and the one that failed to load: with 20 left, two
    // skipped and one failed, 17 remain.
    left -= next.skipped + 1;
    if (left <= 0) break;
    stored = co_await ReadStoredLevel();
    if (IsDestroyed()) co_return nullptr;
  }
  co_return nullptr;
}

Task<std::vector<std::string>> GamePlay_Pavlune::LevelLoadTest() { return LoadEveryLevelFrom(0); }

Task<std::vector<std::string>> GamePlay_Pavlune::LevelCircleTest() {
  const Ref<LevelManagerData> list = _pavlune ? _pavlune->LevelList() : nullptr;
  const int count = list ? static_cast<int>(list->levelEntries.size()) : 0;
  // Starts where play wraps to: a list shorter than the wrap index starts at its last entry, so 30
  // entries start at 29, and an empty list gives 0 instead of -1.
  return LoadEveryLevelFrom(std::max(0, std::min(kWrapLevelIndex, count - 1)));
}

// Returns the names that did not load, with an unnamed entry given as # and its index. An empty
// result also comes back when there was no list or container; only the log tells the two apart.
Task<std::vector<std::string>> GamePlay_Pavlune::LoadEveryLevelFrom(int first) {
  std::vector<std::string> failed;
  const Ref<LevelManagerData> list = _pavlune ? _pavlune->LevelList() : nullptr;
  if (!list || !_levelAssetAssetContainer) {
    LogError("There is no level list or level container to load the levels from");
    co_return failed;
  }
  // A copy, so the walk does not depend on the shared list staying unchanged across the awaits.
  const std::vector<LevelEntry> entries = list->levelEntries;
  for (int index = first; index < static_cast<int>(entries.size()); ++index) {
    const std::string& name = entries[static_cast<size_t>(index)].levelName;
    if (name.empty()) {
      LogError("未加载到levelName  index: {}", index);
      failed.push_back(fmt::format("#{}", index));
      continue;
    }
    if (co_await _levelAssetAssetContainer->GetLevelAsync(name, DestroyToken())) continue;
    // Looked at before the failure is noted: a fetch that came back empty because the component
    // went away says nothing about the level.
    if (IsDestroyed()) co_return failed;
    LogError("未加载到对应资源 levelName: {}", name);
    failed.push_back(name);
  }
  co_return failed;
}

void GamePlay_Pavlune::InitPavluneGamePlayCamera() {
  if (!pavluneCamera) return;
  pavluneCamera->SetOrthographicSize(kMapCameraSize);
  // The first call with a camera records where it stands, and later calls put it back there,
  // undoing any move made during play.
  if (startGameTimes++ == 0) {
    gameCameraPos = pavluneCamera->GetObject().WorldPosition();
  } else {
    pavluneCamera->GetObject().SetWorldPosition(gameCameraPos);
  }
}

Task<> GamePlay_Pavlune::StartGame() {
  if (homePanel) homePanel->GetObject().SetActive(false);
  if (pavluneCanvasCamera) pavluneCanvasCamera->GetObject().SetActive(false);
  if (!downloadLevel_Pavlune) {
    if (Pavlune_QuoteHelper* quote = Pavlune_QuoteHelper::Instance()) {
      downloadLevel_Pavlune = quote->GetService<DownloadLevel_Pavlune>();
    }
  }
  if (downloadLevel_Pavlune) downloadLevel_Pavlune->CancelCTS();
  // Ends what still runs under the last start's token before a new one is made; a countdown left
  // over from it would otherwise go on in this level.
  if (_cts) _cts->Cancel();
  _cts.emplace();
  const CancellationToken token = _cts->Token();
  isPaused = false;
  levelWon = false;
  if (pavluneCamera) pavluneCamera->GetObject().SetActive(true);
  if (pavluneCanvasCamera) pavluneCanvasCamera->GetObject().SetActive(true);
  // The level may still be on its way, above all after a win, when VictorySequence empties the
  // preload and fetches the next one.
  co_await WaitUntil([this] { return HasPreloadedLevel(); }, token);

  // The scene gets a copy and the preloaded level is kept, so a restart can place it again without
  // another fetch.
  _levelObject = Instantiate(preloadLevelObject, levelContainer);
  if (downloadLevel_Pavlune) downloadLevel_Pavlune->PredownloadLevel().Forget();
  const Ref<LevelSettings> settings = _levelObject->Get<LevelSettings>();
  const LevelSettings defaults;
  const LevelSettings& level = settings ? *settings : defaults;
  gamePlayDifficulty = GetGamePlayDifficulty(level.difficulty);
  turnOnGrassEffect = level.turnOn_GrassEffect;
  // A level without a second on its clock could be neither lost by time nor scored by it: it gets the usual clock.
  levelTime = level.timeLimit > 0 ? level.timeLimit : defaults.timeLimit;
  if (level.timeLimit <= 0)
    LogWarning("{} has a time limit of {}; it is played with {} s", _levelObject->Name(), level.timeLimit, levelTime);
  remainTime.Set(levelTime);
  mapClickDetection = _levelObject->GetInChildren<MapClickDetection>(Inactive::Include);
  // Fills the book from the placed copy, which must happen before the goals bar is given the goal
  // lists below.
  LevelItemMapper(itemAliasManager, levelContainer).Map(*_levelObject, book.board, book.goals);
  StartCountdown();
  co_await _uiStack->PushAsync(std::string(kGamePanel), false, token);
  if (mapClickDetection) mapClickDetection->Init();
  if (IGoalsBar* goals = GoalsBar()) co_await goals->Init(book.goals.Lists());
  // A level left while its cards were dealt applies nothing: a chosen booster is spent only as it is applied, and
  // stays chosen for the next start.
  if (token.IsCancelled()) co_return;
  if (lightningUsed) {
    minigames::SpendAsRead(PlayerDB_Pavlune::lightningInv());
    Lightning(kLightningGroups).Forget();
    lightningUsed = false;
  }
  if (extraTimeUsed) {
    minigames::SpendAsRead(PlayerDB_Pavlune::extraTimeInv());
    ExtraTime(kExtraTimeSeconds);
    extraTimeUsed = false;
  }
}

// At most one loop may count: the old one is cancelled before the new one starts, or the clock
// would lose two seconds in each second.
void GamePlay_Pavlune::StartCountdown() {
  // No second is left to count: a loop still waiting out the last one ends it in time up, as it would unpaused.
  if (remainTime.Get() < 1) return;
  if (countdownCts) countdownCts->Cancel();
  countdownCts.emplace();
  Countdown(countdownCts->Token()).Forget();
}

// Takes the second off first and waits it out afterwards, so the clock shows 0 during the last
// second: from 2 it goes to 1, waits, goes to 0, waits, and then time is up. A pause or a freeze
// does not cut a wait short; the loop ends at its next check, and StartCountdown has to begin a
// new one.
Task<> GamePlay_Pavlune::Countdown(CancellationToken token) {
  const CancellationToken level = _cts ? _cts->Token() : CancellationToken();
  while (remainTime.Get() >= 1 && !isPaused && !level.IsCancelled() && !token.IsCancelled() &&
         !boosterClock.Freezing()) {
    remainTime.Set(remainTime.Get() - 1);
    co_await DelayMs(kTickMs, token);
    // The delay listens only to the countdown's own token, so the end of the level is checked by
    // hand; otherwise a level already left could still run out of time.
    if (level.IsCancelled()) co_return;
    // Time added during the last wait lifts the clock above 0, and the level does not end.
    if (remainTime.Get() == 0) TimeUp();
  }
}

void GamePlay_Pavlune::Pause() {
  isPaused = true;
  SetButtonCanClicked(false);
}

void GamePlay_Pavlune::Resume() {
  // Time up over the pause panel: its offer asks to resume, but the pause panel below still holds the level.
  if (panels.PausingPanelBelowTop()) {
    LogInfo("The level stays paused: a pause or an offer is still open");
    return;
  }
  // Cleared before StartCountdown, as the loop does not run while the flag is set.
  isPaused = false;
  SetButtonCanClicked(true);
  StartCountdown();
}

void GamePlay_Pavlune::SetButtonCanClicked(bool canClick) {
  if (IGamePanel* panel = GamePanel()) panel->SetButtonsInteractable(canClick);
}

void GamePlay_Pavlune::SetGamePanel(Ref<ui::UIPanel> panel, IGamePanel* link) {
  gamePanel = panel;
  gamePanelLink = link;
}

// Null when the field is unset or its component is not a goals bar, so callers test the result
// before using it.
IGoalsBar* GamePlay_Pavlune::GoalsBar() const { return goalsBar ? dynamic_cast<IGoalsBar*>(goalsBar.Get()) : nullptr; }

void GamePlay_Pavlune::OnItemClicked(Ref<ClickableItem_Pavlune> item) {
  IGamePanel* panel = GamePanel();
  const Ref<ItemContainers_Pavlune> bar = panel ? panel->Containers() : nullptr;
  if (isPaused || !item || !bar || bar->VacantContainerCount() <= 0 || !item->clickable) return;
  if (const Ref<ClickableItem_Pavlune> sent = InCollectOrder(item)) bar->OnItemClicked(sent);
}

// Gives the item to send in place of the one tapped. In a group with the order A, B, C where A is
// already picked, a tap on C sends B. Items outside a group, missing from the order or listed in
// noneCollectOrder are sent as tapped; null means nothing may be taken now.
Ref<ClickableItem_Pavlune> GamePlay_Pavlune::InCollectOrder(Ref<ClickableItem_Pavlune> item) const {
  const Ref<Item_MorvaneEditor> editor = item->Editor();
  Ref<Group_MorvaneEditor> group = editor ? editor->GroupItem() : nullptr;
  // A member that does not name its group belongs to the group it stands in.
  if (!group && editor && editor->GetObject().Parent())
    group = editor->GetObject().Parent()->Get<Group_MorvaneEditor>();
  if (!group) return item;
  const bool ordered = std::ranges::find(group->collectOrder, editor) != group->collectOrder.end() &&
                       std::ranges::find(group->noneCollectOrder, editor) == group->noneCollectOrder.end();
  if (!ordered) return item;
  for (const Ref<Item_MorvaneEditor>& member : group->collectOrder) {
    const auto clickable = member ? member->Get<ClickableItem_Pavlune>() : nullptr;
    if (!IsPresent(clickable) || std::ranges::find(book.picked, clickable) != book.picked.end()) continue;
    // The next in order may be on its way back from the bar: nothing of the stand is taken until it has landed.
    return clickable->isFlyingBack ? nullptr : clickable;
  }
  return item;
}

// Answers before the pick is booked: a single goal id must be left, with a single item, and that
// item must be this very object, not just one with the same id.
bool GamePlay_Pavlune::IsWinningPick(const ClickableItem_Pavlune& item) const {
  if (book.goals.KeyCount() != 1) return false;
  const auto& [id, items] = book.goals.Lists().front();
  return id == item.id && items.size() == 1 && items.front().Get() == &item;
}

void GamePlay_Pavlune::PickItem(Ref<ClickableItem_Pavlune> item) {
  // Taken from the pick on: one that still waits for room in the bar is not sent a second time, by a tap or a magnet.
  item->SetClickable(false);
  const Booked booked = book.Pick(item->id, item);
  if (!booked.goal) return;
  if (IGoalsBar* goals = GoalsBar()) goals->OnGoalItemClicked(item->id);
  // Victory only starts its sequence, and the level is cleared after a delay, so the item and the
  // compass are still there for the lines below.
  if (booked.won) Victory();
  if (item->isUnderCompass) {
    item->isUnderCompass = false;
    OnCompassItemClicked();
  }
}

void GamePlay_Pavlune::Victory() {
  isPaused = true;
  // From here on TimeUp and OutOfSlots do nothing, which matters because the countdown may still
  // be waiting out a second when the last goal is taken.
  levelWon = true;
  SetButtonCanClicked(false);
  VictorySequence().Forget();
}

Task<> GamePlay_Pavlune::VictorySequence() {
  // Called while preloadedAt still holds this level's value, which is cleared further down. It is
  // awaited only after the victory panel has been asked for, so a slow write does not hold the
  // panel back.
  Task<> written = RecordWin(preloadedAt);
  co_await DelayMs(kVictoryClearMs);
  ClearGame();
  if (_uiStack) _uiStack->PushAsync(std::string(kVictoryPanel), false).Forget();
  // The won level must not be offered again: a start that comes before the next one is fetched
  // waits in StartGame instead of replaying it.
  KeepPreloaded({});
  // The next level is read once both counters have moved on.
  try {
    co_await written;
  } catch (const Error& error) {
    LogWarning("The city's level counters were not written: {}", error.what());
  }
  KeepPreloaded(co_await ChooseLevel());
}

void GamePlay_Pavlune::TimeUp() {
  // Besides a won or lost level, an offer already on top ends the call here, so it is not pushed
  // twice.
  LogError("GamePlay TimeUp");
  // A level already lost (its bar full in the last second, the offer turned down) is offered no time.
  if (levelWon || panels.TopIs(kTimeUpPanel) || panels.Holds(kFailedPanel)) return;
  isPaused = true;
  SetButtonCanClicked(false);
  if (_uiStack)
    _uiStack->PushAsync<E_GamePlayDifficulty>(std::string(kTimeUpPanel), gamePlayDifficulty, false).Forget();
}

void GamePlay_Pavlune::OutOfSlots() {
  if (levelWon) return;
  isPaused = true;
  SetButtonCanClicked(false);
  if (_uiStack) {
    _uiStack->PushAsync<E_GamePlayDifficulty>(std::string(kOutOfSlotsPanel), gamePlayDifficulty, false).Forget();
  }
}

void GamePlay_Pavlune::UndoAllItems() {
  IGamePanel* panel = GamePanel();
  const Ref<ItemContainers_Pavlune> bar = panel ? panel->Containers() : nullptr;
  if (!bar) return;
  // Those still waiting for their slot go back to the map too, so their goal cards count them again.
  std::vector<Ref<ClickableItem_Pavlune>> held = bar->GetItemList();
  held.insert(held.end(), bar->Waiting().begin(), bar->Waiting().end());
  // The goal counts are put right first, from a list taken before OnUndo starts to move items out
  // of the bar. Where the book reports nothing returned, the goals bar is left alone.
  for (const Ref<ClickableItem_Pavlune>& item : held) {
    if (!item || item->isGone) continue;
    if (!book.Return(item->id, item)) continue;
    if (IGoalsBar* goals = GoalsBar()) goals->OnGoalItemUndo(item->id);
  }
  // Goes back from the latest pick to the earliest. Each entry leaves the list before anything is
  // done with it, so a null or gone item cannot keep the loop running, and InCollectOrder no
  // longer counts a returning item as picked.
  while (!book.picked.empty()) {
    const Ref<ClickableItem_Pavlune> item = book.picked.back();
    book.picked.pop_back();
    if (item && !item->isGone) bar->OnUndo(item);
  }
}

void GamePlay_Pavlune::ExtraTime(int seconds) {
  // A level file's clock may stand anywhere in the int range; the sum stops at its ends.
  remainTime.Set(SaturatedSum(remainTime.Get(), seconds));
}

// Cancels the tokens before it destroys anything, so waiting coroutines find their level ended.
// StopFreeze is called directly, which keeps Tick from reporting an end that would restart the
// countdown. The preloaded level is left as it is, and a second call finds the sources and the
// level object already empty.
void GamePlay_Pavlune::ClearGame() {
  if (_cts) _cts->Cancel();
  _cts.reset();
  if (countdownCts) countdownCts->Cancel();
  countdownCts.reset();
  isPaused = true;
  if (IGamePanel* panel = GamePanel()) panel->DisableFreezeEffect();
  boosterClock.StopFreeze();
  ClearCompass();
  book.Clear();
  if (IGoalsBar* goals = GoalsBar()) goals->Clear();
  if (_levelObject) _levelObject->Destroy();
  _levelObject = nullptr;
}

void GamePlay_Pavlune::QuitGame() {
  ClearGame();
  // Kept in a member so that RestartSequence can wait until the panels are gone.
  quitting = QuitSequence();
}

Task<> GamePlay_Pavlune::QuitSequence() {
  // One pop at a time, looking again after each, so a pop that the calling pop-up asked for is never doubled.
  while (_uiStack && _uiStack->Count() > 1 && !NameHas(_uiStack->TopPanel(), kHomePanel)) {
    co_await _uiStack->Pop(1);
  }
  if (homePanel) homePanel->GetObject().SetActive(true);
  if (pavluneCamera) pavluneCamera->GetObject().SetActive(false);
  if (pavluneCanvasCamera) {
    pavluneCanvasCamera->GetObject().SetActive(false);
    pavluneCanvasCamera->GetObject().SetActive(true);
  }
}

void GamePlay_Pavlune::Restart() { RestartSequence().Forget(); }

Task<> GamePlay_Pavlune::RestartSequence() {
  QuitGame();
  // Starting earlier would push the game panel onto a stack that QuitSequence is still popping,
  // and the new panel could be popped as well.
  co_await quitting;
  co_await StartGame();
}

void GamePlay_Pavlune::PlaySfx(const std::string& name) const {
  if (_audioCenter) _audioCenter->PlaySfx(name);
}

std::string GamePlay_Pavlune::selectSFXName() { return selectSounds.Next(); }

std::string GamePlay_Pavlune::mergeSFXName() { return mergeSounds.Next(); }

std::string GamePlay_Pavlune::goalCollectedSFXName() { return goalCollectedSounds.Next(); }

std::string GamePlay_Pavlune::increaseTimeSFXName() {
  return Shared<Random>().Range(1, 3) == 1 ? "gameplay_timer_increase_long" : "gameplay_timer_increase_short";
}

void GamePlay_Pavlune::OnUpdate() {
  // The countdown loop ends by itself while the clock is frozen, so the one frame on which the
  // freeze runs out has to start it again. A pause holds the freeze, so that frame cannot fall
  // within one.
  if (!boosterClock.Tick(Time::Delta(), isPaused)) return;
  if (IGamePanel* panel = GamePanel()) panel->DisableFreezeEffect();
  StartCountdown();
}

void GamePlay_Pavlune::OnDestroy() {
  if (_cts) _cts->Cancel();
  if (countdownCts) countdownCts->Cancel();
  panels.Stop();
}

}  // namespace zembrel::pavlune
