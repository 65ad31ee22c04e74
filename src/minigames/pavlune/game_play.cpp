#include "minigames/pavlune/game_play.h"

#include <algorithm>

#include "engine/async/wait.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/shared.h"
#include "engine/scene/scene.h"
#include "minigames/kit/remote_writes.h"
#include "minigames/pavlune/download_level.h"
#include "minigames/pavlune/map_camera.h"
#include "minigames/pavlune/map_items.h"
#include "minigames/pavlune/mini_game_pavlune.h"
#include "minigames/pavlune/player_data.h"
#include "minigames/pavlune/quote_helper.h"
#include "minigames/pavlune/skeletal_hit_areas.h"
#include "minigames/pavlune/slot_bar.h"
#include "shell/save/game_config_dao.h"
#include "social/backend/readers.h"

namespace zembrel::pavlune {
namespace {

constexpr int kTickMs = 1000;
constexpr int kVictoryClearMs = 1200;
constexpr int kGrassPoses = 3;
constexpr int kSelectSounds = 4;
constexpr int kGoalSounds = 2;
constexpr std::string_view kHomePanel = "HomePanel_Pavlune";
constexpr std::string_view kGamePanel = "GamePanel_Pavlune";
constexpr std::string_view kTimeUpPanel = "TimeUpPanel_Pavlune";
constexpr std::string_view kOutOfSlotsPanel = "OutOfSlotsPanel_Pavlune";
constexpr std::string_view kPausePanel = "PausePanel_Pavlune";
constexpr std::string_view kVictoryPanel = "VictoryPanel_Pavlune";

bool NameHas(const Ref<ui::UIPanel>& panel, std::string_view name) {
  return panel && panel->GetObject().Name().find(name) != std::string::npos;
}

bool IsPausing(const Ref<ui::UIPanel>& panel) {
  return NameHas(panel, kPausePanel) || NameHas(panel, kTimeUpPanel) || NameHas(panel, kOutOfSlotsPanel);
}

// The sound name, then the number after it: 1 to `count` in turn.
std::string Rotate(std::string_view stem, int& number, int count) {
  std::string name = fmt::format("{}{}", stem, number);
  number = number >= count ? 1 : number + 1;
  return name;
}

}  // namespace

ZEMBREL_COMPONENT(GamePlay_Pavlune);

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

bool ItemRegistry::Has(const std::string& id) const {
  return std::ranges::any_of(lists, [&](const auto& entry) { return entry.first == id; });
}

std::vector<Ref<ClickableItem_Pavlune>>* ItemRegistry::Find(const std::string& id) {
  for (auto& [key, items] : lists) {
    if (key == id) return &items;
  }
  return nullptr;
}

void ItemRegistry::DropIfEmpty(const std::string& id) {
  std::erase_if(lists, [&](const auto& entry) { return entry.first == id && entry.second.empty(); });
}

void ItemRegistry::Append(const std::string& id, Ref<ClickableItem_Pavlune> item) {
  if (auto* items = Find(id)) {
    items->push_back(item);
  } else {
    lists.emplace_back(id, std::vector{item});
  }
}

bool ItemRegistry::Remove(const std::string& id, const ClickableItem_Pavlune& item, bool dropEmptyKey) {
  for (auto entry = lists.begin(); entry != lists.end(); ++entry) {
    if (entry->first != id) continue;
    auto& items = entry->second;
    const auto found = std::ranges::find_if(items, [&](const auto& held) { return held.Get() == &item; });
    if (found == items.end()) return false;
    items.erase(found);
    if (dropEmptyKey && items.empty()) lists.erase(entry);
    return true;
  }
  return false;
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
  _audioManager = FindShared<shell::IAudioManager>();
  _templateCenter = Service<TemplateCenter_Pavlune>();
  _audioCenter = Service<AudioCenter_Pavlune>();
  _levelAssetAssetContainer = Service<LevelAssetContainerPavlune>();
  if (canvas) _uiStack = canvas->Get<ui::UIStack>();
  if (!_uiStack) _uiStack = GetObject().GetInChildren<ui::UIStack>(Inactive::Include);
  _pavlune = pavlune;
  if (!itemAliasManager) itemAliasManager = Get<ItemAliasManager>();
  if (itemAliasManager) itemAliasManager->Init();
  if (!_map) _map = World::Current().FindComponent<Map_MorvaneEditor>(Inactive::Include);
  WatchStack();
  LanguageSet().Forget();
  PreloadLevel().Forget();
}

void GamePlay_Pavlune::WatchStack() {
  stackWatch.Clear();
  openPanels.clear();
  if (!_uiStack) return;
  stackWatch.Add(
      _uiStack->OnBeginPush().Subscribe([this](const Ref<ui::UIPanel>& panel) { openPanels.push_back(panel); }));
  stackWatch.Add(
      _uiStack->OnBeginPop().Subscribe([this](const Ref<ui::UIPanel>& panel) { std::erase(openPanels, panel); }));
}

bool GamePlay_Pavlune::TopPanelIs(std::string_view name) const {
  return !openPanels.empty() && NameHas(openPanels.back(), name);
}

bool GamePlay_Pavlune::PausingPanelRemains() const {
  if (openPanels.size() < 2) return false;
  return std::any_of(openPanels.begin(), openPanels.end() - 1, IsPausing);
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

Task<> GamePlay_Pavlune::PreloadLevel() { preloadLevelObject = co_await LoadLevel(); }

Task<Ref<Object>> GamePlay_Pavlune::LoadLevel() {
  namespace db = PlayerDB_Pavlune;
  int level = std::max(0, co_await social::GetIntValueAsync(db::Qzv_Level()));
  int real = std::max(0, co_await social::GetIntValueAsync(db::Qzv_RealLevel()));
  // The visit that asked has ended while the service answered: its list and its levels are gone with it.
  if (IsDestroyed()) co_return nullptr;
  const Ref<LevelManagerData> list = _pavlune ? _pavlune->LevelList() : nullptr;
  const int count = list ? static_cast<int>(list->levelEntries.size()) : 0;
  if (count == 0) {
    LogError("The city's level list is empty; there is no level to play");
    co_return nullptr;
  }
  const int wrapTo = std::min(kWrapLevelIndex, count - 1);
  for (int skipped = 0;; ++real) {
    if (real >= count) {
      real = wrapTo;
      minigames::UpdateDataAsync(db::Qzv_RealLevel(), real);
    }
    if (!list->levelEntries[real].levelName.empty()) break;
    LogError("未加载到levelName  index: {}", real);
    minigames::UpdateDataAsync(db::Qzv_Level(), ++level);
    minigames::UpdateDataAsync(db::Qzv_RealLevel(), real + 1);
    if (++skipped >= count) {
      LogError("No entry of the city's level list names a level; there is no level to play");
      co_return nullptr;
    }
  }
  const std::string name = list->levelEntries[real].levelName;
  LogInfo("levelName: {}, realLevel: {}", name, real);
  if (!_levelAssetAssetContainer) co_return nullptr;
  co_return co_await _levelAssetAssetContainer->GetLevelAsync(name, DestroyToken());
}

void GamePlay_Pavlune::InitPavluneGamePlayCamera() {
  if (!pavluneCamera) return;
  pavluneCamera->SetOrthographicSize(kMapCameraSize);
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
  if (_cts) _cts->Cancel();
  _cts.emplace();
  const CancellationToken token = _cts->Token();
  isPaused = false;
  levelWon = false;
  if (pavluneCamera) pavluneCamera->GetObject().SetActive(true);
  if (pavluneCanvasCamera) pavluneCanvasCamera->GetObject().SetActive(true);
  co_await WaitUntil([this] { return HasPreloadedLevel(); }, token);

  _levelObject = Instantiate(preloadLevelObject, levelContainer);
  if (downloadLevel_Pavlune) downloadLevel_Pavlune->PredownloadLevel().Forget();
  const Ref<LevelSettings> settings = _levelObject->Get<LevelSettings>();
  const LevelSettings defaults;
  const LevelSettings& level = settings ? *settings : defaults;
  gamePlayDifficulty = GetGamePlayDifficulty(level.difficulty);
  turnOnGrassEffect = level.turnOn_GrassEffect;
  levelTime = level.timeLimit;
  remainTime.Set(level.timeLimit);
  mapClickDetection = _levelObject->GetInChildren<MapClickDetection>(Inactive::Include);
  MapBoardItem(*_levelObject);
  MapGoalItem(*_levelObject);
  MapGroupItem(*_levelObject);
  StartCountdown();
  co_await _uiStack->PushAsync(std::string(kGamePanel), false, token);
  if (mapClickDetection) mapClickDetection->Init();
  if (IGoalsBar* goals = GoalsBar()) co_await goals->Init(goalItemDic.Lists());
  if (lightningUsed) {
    Lightning(kLightningGroups).Forget();
    lightningUsed = false;
  }
  if (extraTimeUsed) {
    ExtraTime(kExtraTimeSeconds);
    extraTimeUsed = false;
  }
}

void GamePlay_Pavlune::MapBoardItem(Object& levelObject) {
  const Ref<Object> root = levelObject.ChildCount() > 0 ? levelObject.Child(0) : nullptr;
  const Ref<Object> board = root ? root->Find("Board") : nullptr;
  if (!board) return;
  for (const Ref<Object>& child : board->Children()) RegisterItem(*child, false);
}

void GamePlay_Pavlune::MapGoalItem(Object& levelObject) {
  const Ref<Object> root = levelObject.ChildCount() > 0 ? levelObject.Child(0) : nullptr;
  const Ref<Object> target = root ? root->Find("Target") : nullptr;
  if (!target) return;
  for (const Ref<Object>& child : target->Children()) RegisterItem(*child, true);
}

void GamePlay_Pavlune::MapGroupItem(Object& levelObject) {
  const Ref<Object> root = levelObject.ChildCount() > 0 ? levelObject.Child(0) : nullptr;
  const Ref<Object> groups = root ? root->Find("Group") : nullptr;
  if (!groups) return;
  for (const Ref<Object>& group : groups->Children()) {
    const auto editor = group->Get<Item_MorvaneEditor>();
    if (!editor || editor->GetItemType() != ItemType::GroupItem) continue;
    PresetGrassUnderBuilding(*group);
    for (const Ref<Object>& member : group->Children()) {
      const auto memberEditor = member->Get<Item_MorvaneEditor>();
      if (!memberEditor || memberEditor->EditType() == Item_EditType::Patch) continue;
      const auto item = memberEditor->GetItemType() == ItemType::SkeletalItem
                            ? Ref<ClickableItem_Pavlune>(member->Add<ClickableItem_Pavlune_Skeletal>())
                            : member->Add<ClickableItem_Pavlune>();
      item->id = ItemId(*memberEditor);
      (memberEditor->EditType() == Item_EditType::Target ? goalItemDic : boardItemDic).Append(item->id, item);
      if (const auto hits = member->GetInChildren<SkeletalClickDetection>(Inactive::Include)) hits->Init();
    }
    SetItemMovingPath(*group);
  }
}

Ref<ClickableItem_Pavlune> GamePlay_Pavlune::RegisterItem(Object& itemObject, bool isGoal) {
  const auto editor = itemObject.Get<Item_MorvaneEditor>();
  if (!editor) {
    LogError("{} is in the level's items but has no Item_MorvaneEditor; it is left out", itemObject.Path());
    return nullptr;
  }
  PresetGrassUnderBuilding(itemObject);
  const auto item = editor->GetItemType() == ItemType::SkeletalItem
                        ? Ref<ClickableItem_Pavlune>(itemObject.Add<ClickableItem_Pavlune_Skeletal>())
                        : itemObject.Add<ClickableItem_Pavlune>();
  item->id = ItemId(*editor);
  (isGoal ? goalItemDic : boardItemDic).Append(item->id, item);
  if (const auto hits = itemObject.GetInChildren<SkeletalClickDetection>(Inactive::Include)) hits->Init();
  SetItemMovingPath(itemObject);
  return item;
}

std::string GamePlay_Pavlune::ItemId(const Item_MorvaneEditor& editor) const {
  if (itemAliasManager && itemAliasManager->ItemAlias()) {
    std::string alias = itemAliasManager->ItemAlias()->GetItemName(editor);
    if (!alias.empty()) return alias;
  }
  return editor.ItemName();
}

void GamePlay_Pavlune::PresetGrassUnderBuilding(Object& item) {
  const auto editor = item.Get<Item_MorvaneEditor>();
  if (!editor || !editor->hasGrassEffect) return;
  for (const Ref<Object>& child : item.Children()) {
    if (!child->IsActive() || child->Name().find("GrassUnderBuilding") == std::string::npos) continue;
    const auto skeleton = child->GetInChildren<SkeletonAnimation>(Inactive::Include);
    if (!skeleton || !skeleton->Player().IsLoaded()) continue;
    const std::string pose = fmt::format("Glass{}", Shared<Random>().Range(1, kGrassPoses + 1));
    if (!skeleton->Player().HasAnimation(pose)) continue;
    skeleton->Player().SetAnimation(0, pose, false);
    skeleton->Player().SetTimeScale(0);
  }
}

void GamePlay_Pavlune::SetItemMovingPath(Object& item) {
  const auto editor = item.Get<Item_MorvaneEditor>();
  if (!editor || !editor->HaveMovingPath()) return;
  const Ref<Object> level = levelContainer && levelContainer->ChildCount() > 0 ? levelContainer->Child(0) : nullptr;
  const Ref<Object> root = level && level->ChildCount() > 0 ? level->Child(0) : nullptr;
  const Ref<Object> node = root ? root->Find("PathRoot/" + editor->selectedPathID) : nullptr;
  if (!node) {
    LogError("{}: no path \"{}\" under PathRoot, so it stands still", item.Path(), editor->selectedPathID);
    return;
  }
  std::vector<Vec3> points;
  for (const Ref<Object>& point : node->Children()) points.push_back(point->WorldPosition());
  editor->SetPath(std::move(points));
}

void GamePlay_Pavlune::StartCountdown() {
  if (countdownCts) countdownCts->Cancel();
  countdownCts.emplace();
  Countdown(countdownCts->Token()).Forget();
}

Task<> GamePlay_Pavlune::Countdown(CancellationToken token) {
  const CancellationToken level = _cts ? _cts->Token() : CancellationToken();
  while (remainTime.Get() >= 1 && !isPaused && !level.IsCancelled() && !token.IsCancelled() && !_isFreezing) {
    remainTime.Set(remainTime.Get() - 1);
    co_await DelayMs(kTickMs, token);
    if (level.IsCancelled()) co_return;
    if (remainTime.Get() == 0) TimeUp();
  }
}

void GamePlay_Pavlune::Pause() {
  isPaused = true;
  SetButtonCanClicked(false);
}

void GamePlay_Pavlune::Resume() {
  // Time up over the pause panel: its offer asks to resume, but the pause panel below still holds the level.
  if (PausingPanelRemains()) {
    LogInfo("The level stays paused: a pause or an offer is still open");
    return;
  }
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

IGoalsBar* GamePlay_Pavlune::GoalsBar() const { return goalsBar ? dynamic_cast<IGoalsBar*>(goalsBar.Get()) : nullptr; }

void GamePlay_Pavlune::OnItemClicked(Ref<ClickableItem_Pavlune> item) {
  IGamePanel* panel = GamePanel();
  const Ref<ItemContainers_Pavlune> bar = panel ? panel->Containers() : nullptr;
  if (isPaused || !item || !bar || bar->VacantContainerCount() <= 0 || !item->clickable) return;
  Ref<ClickableItem_Pavlune> sent = item;
  const Ref<Item_MorvaneEditor> editor = item->Editor();
  Ref<Group_MorvaneEditor> group = editor ? editor->GroupItem() : nullptr;
  // A member that does not name its group belongs to the group it stands in.
  if (!group && editor && editor->GetObject().Parent())
    group = editor->GetObject().Parent()->Get<Group_MorvaneEditor>();
  if (group) {
    const bool ordered = std::ranges::find(group->collectOrder, editor) != group->collectOrder.end() &&
                         std::ranges::find(group->noneCollectOrder, editor) == group->noneCollectOrder.end();
    if (ordered) {
      for (const Ref<Item_MorvaneEditor>& member : group->collectOrder) {
        const auto clickable = member ? member->Get<ClickableItem_Pavlune>() : nullptr;
        if (clickable && std::ranges::find(undoStack, clickable) == undoStack.end()) {
          sent = clickable;
          break;
        }
      }
    }
  }
  bar->OnItemClicked(sent);
}

bool GamePlay_Pavlune::IsWinningPick(const ClickableItem_Pavlune& item) const {
  if (goalItemDic.KeyCount() != 1) return false;
  const auto& [id, items] = goalItemDic.Lists().front();
  return id == item.id && items.size() == 1 && items.front().Get() == &item;
}

void GamePlay_Pavlune::PickItem(Ref<ClickableItem_Pavlune> item) {
  if (goalItemDic.Has(item->id)) {
    goalItemDic.Remove(item->id, *item, false);
    if (IGoalsBar* goals = GoalsBar()) goals->OnGoalItemClicked(item->id);
    goalItemDic.DropIfEmpty(item->id);
    if (goalItemDic.IsEmpty()) Victory();
    if (item->isUnderCompass) {
      item->isUnderCompass = false;
      OnCompassItemClicked();
    }
  } else if (boardItemDic.Has(item->id)) {
    boardItemDic.Remove(item->id, *item, true);
  }
  undoStack.push_back(item);
}

void GamePlay_Pavlune::Victory() {
  isPaused = true;
  levelWon = true;
  SetButtonCanClicked(false);
  VictorySequence().Forget();
}

Task<> GamePlay_Pavlune::VictorySequence() {
  namespace db = PlayerDB_Pavlune;
  Task<> levelWrite = social::IncAsync(db::Qzv_Level(), 1);
  Task<> realWrite = social::IncAsync(db::Qzv_RealLevel(), 1);
  minigames::IncDataAsync(db::winningStreak(), 1);
  co_await DelayMs(kVictoryClearMs);
  ClearGame();
  if (_uiStack) _uiStack->PushAsync(std::string(kVictoryPanel), false).Forget();
  preloadLevelObject = nullptr;
  // The next level is read once both counters have moved on.
  try {
    co_await WhenAll(std::move(levelWrite), std::move(realWrite));
  } catch (const Error& error) {
    LogWarning("The city's level counters were not written: {}", error.what());
  }
  preloadLevelObject = co_await LoadLevel();
}

void GamePlay_Pavlune::TimeUp() {
  LogError("GamePlay TimeUp");
  if (levelWon || TopPanelIs(kTimeUpPanel)) return;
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
  for (const Ref<ItemSingleContainer_Pavlune>& slot : bar->Containers()) {
    const Ref<ClickableItem_Pavlune> item = slot ? slot->Item() : nullptr;
    if (!item || item->isGone) continue;
    if (auto* goals = goalItemDic.Find(item->id)) {
      goals->push_back(item);
      if (IGoalsBar* goalsBarLink = GoalsBar()) goalsBarLink->OnGoalItemUndo(item->id);
    } else if (auto* boards = boardItemDic.Find(item->id)) {
      boards->push_back(item);
    }
  }
  while (!undoStack.empty()) {
    const Ref<ClickableItem_Pavlune> item = undoStack.back();
    undoStack.pop_back();
    if (item && !item->isGone) bar->OnUndo(item);
  }
}

void GamePlay_Pavlune::ExtraTime(int seconds) { remainTime.Set(remainTime.Get() + seconds); }

void GamePlay_Pavlune::ClearGame() {
  if (_cts) _cts->Cancel();
  _cts.reset();
  if (countdownCts) countdownCts->Cancel();
  countdownCts.reset();
  isPaused = true;
  if (IGamePanel* panel = GamePanel()) panel->DisableFreezeEffect();
  _isFreezing = false;
  _freezeCountdown = 0;
  ClearCompass();
  _isCompassing = false;
  undoStack.clear();
  goalItemDic.Clear();
  boardItemDic.Clear();
  if (IGoalsBar* goals = GoalsBar()) goals->Clear();
  if (_levelObject) _levelObject->Destroy();
  _levelObject = nullptr;
}

void GamePlay_Pavlune::QuitGame() {
  ClearGame();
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
  co_await quitting;
  co_await StartGame();
}

void GamePlay_Pavlune::PlaySfx(const std::string& name) const {
  if (_audioCenter) _audioCenter->PlaySfx(name);
}

std::string GamePlay_Pavlune::selectSFXName() {
  return Rotate("gameplay_item_select_0", _selectSFXIndex, kSelectSounds);
}

std::string GamePlay_Pavlune::mergeSFXName() { return Rotate("gameplay_item_merge_0", _mergeSFXIndex, kSelectSounds); }

std::string GamePlay_Pavlune::goalCollectedSFXName() {
  return Rotate("ui_goal_collect_0", _goalCollectedSFXIndex, kGoalSounds);
}

std::string GamePlay_Pavlune::increaseTimeSFXName() {
  return Shared<Random>().Range(1, 3) == 1 ? "gameplay_timer_increase_long" : "gameplay_timer_increase_short";
}

void GamePlay_Pavlune::OnUpdate() {
  if (_remainSkillCD > 0) _remainSkillCD -= Time::Delta();
  if (!_isFreezing || isPaused) return;
  _freezeCountdown -= Time::Delta();
  if (_freezeCountdown > 0) return;
  _isFreezing = false;
  _freezeCountdown = 0;
  if (IGamePanel* panel = GamePanel()) panel->DisableFreezeEffect();
  StartCountdown();
}

void GamePlay_Pavlune::OnDestroy() {
  if (_cts) _cts->Cancel();
  if (countdownCts) countdownCts->Cancel();
  stackWatch.Clear();
}

}  // namespace zembrel::pavlune
