#include "minigames/droviq/play/game_player_manager.h"

#include <algorithm>

#include "engine/async/wait.h"
#include "engine/canvas/input.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/shared.h"
#include "engine/host/launch_options.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/object_tweens.h"
#include "engine/scene/world.h"
#include "engine/view/view.h"
#include "minigames/droviq/config.h"
#include "minigames/droviq/data/game_data_manager.h"
#include "minigames/droviq/data/player_db.h"
#include "minigames/droviq/droviq.h"
#include "minigames/droviq/entry/mini_game_droviq.h"
#include "minigames/droviq/extensions.h"
#include "minigames/droviq/play/clickable_item.h"
#include "minigames/droviq/play/hud.h"
#include "minigames/droviq/play/slot_bar.h"
#include "minigames/droviq/quote_helper.h"
#include "minigames/droviq/timer.h"
#include "minigames/kit/remote_writes.h"
#include "shell/audio/audio_manager.h"
#include "social/backend/readers.h"

namespace zembrel::minigames::droviq {
namespace {

constexpr float kWideScale = 1.8f;
constexpr float kNarrowScale = 1.55f;
constexpr float kDropHeight = 8;
constexpr float kGridSpacing = 2.8f;
constexpr float kGridHeight = 3;
constexpr float kPreLevelExtraTime = 90;
constexpr int kPreLevelLightningGroups = 3;
constexpr std::string_view kMovingAnimals[] = {"movingChicken", "movingDuck", "movingGoose"};

shell::IAudioManager* Audio() { return Service<shell::IAudioManager>(); }

void Play(const std::string& clip) {
  if (auto* audio = Audio()) audio->PlaySfx(clip);
}

Random& Draws() { return Shared<Random>(); }

float Uniform(float min, float max) { return min < max ? Draws().Range(min, max) : (min + max) / 2; }

template <class T>
T* FindComponentOf(Ref<Object>& kept) {
  if (kept) {
    if (T* found = kept->GetPtr<T>()) return found;
  }
  for (const Ref<Component>& candidate : World::Current().Root().GetAllInChildren<Component>(Inactive::Include)) {
    if (auto* found = dynamic_cast<T*>(candidate.Get())) {
      kept = &candidate->GetObject();
      return found;
    }
  }
  return nullptr;
}

// Found once by type, and again once destroyed.
struct Hud {
  Ref<Object> topBar, bottomBar, goalsBar, panel;
};

Hud& Bars() { return Shared<Hud>(); }

}  // namespace

ZEMBREL_COMPONENT(Droviq_GamePlayerManager);

void Droviq_GamePlayerManager::Describe(Fields<Droviq_GamePlayerManager>& f) {
  f.Add(FIELD(colliderThickness)).Add(FIELD(colliderHeight)).Add(FIELD(collider1)).Add(FIELD(collider2));
  f.Add(FIELD(collider3)).Add(FIELD(collider4)).Add(FIELD(thunderSparkVFX)).Add(FIELD(extraTimeVFX));
  f.Add(FIELD(gameplayMask)).Add(FIELD(gameplayMaskOfPlayAnimation)).Add(FIELD(testLevelIndex));
}

ITopBar* Droviq_GamePlayerManager::GamePanelTopBar() { return FindComponentOf<ITopBar>(Bars().topBar); }
IBottomBar* Droviq_GamePlayerManager::GamePanelBottomBar() { return FindComponentOf<IBottomBar>(Bars().bottomBar); }
IGoalsBar* Droviq_GamePlayerManager::GoalsBar() { return FindComponentOf<IGoalsBar>(Bars().goalsBar); }
IRuntimeGamePlayPanel* Droviq_GamePlayerManager::GamePanel() {
  return FindComponentOf<IRuntimeGamePlayPanel>(Bars().panel);
}
GamePlayItemContainers* Droviq_GamePlayerManager::Containers() {
  IRuntimeGamePlayPanel* panel = GamePanel();
  return panel ? panel->Containers().Get() : nullptr;
}

void Droviq_GamePlayerManager::Init(Ref<Object>) {
  const float aspect = ScreenSize().x / ScreenSize().y;
  defaultScale = aspect > 0.5625f + 1e-6f ? kWideScale : kNarrowScale;
  devKeys = Shared<LaunchOptions>().dev;
  Register();
  // The item templates are built now, before the first level asks for them.
  if (LevelManager_Droviq* levels = Levels()) {
    levels->GetModelDic();
    levels->GetSpecialModelDic();
    levels->GetBPModelDic();
  }
  if (auto* sprites = Service<SpriteCenter_Droviq>()) sprites->Init();
}

void Droviq_GamePlayerManager::Register() {
  registeredBus = Service<IEventBus>();
  if (!registeredBus) return;
  registeredBus->Register(this, &Droviq_GamePlayerManager::StartGame);
  registeredBus->Register(this, &Droviq_GamePlayerManager::OnTouchObject);
  registeredBus->Register(this, &Droviq_GamePlayerManager::OnTouchedObject);
}

void Droviq_GamePlayerManager::OnDestroy() {
  if (_cancellationTokenSource) _cancellationTokenSource->Cancel();
  if (IEventBus* bus = Bus()) {
    bus->Remove(this, &Droviq_GamePlayerManager::StartGame);
    bus->Remove(this, &Droviq_GamePlayerManager::OnTouchObject);
    bus->Remove(this, &Droviq_GamePlayerManager::OnTouchedObject);
  }
}

Timer* Droviq_GamePlayerManager::LevelTimer() { return ServiceIfAny<Timer>(); }
DroviqGamePlayConfig* Droviq_GamePlayerManager::GamePlayConfig() { return ServiceIfAny<DroviqGamePlayConfig>(); }
LevelManager_Droviq* Droviq_GamePlayerManager::Levels() { return ServiceIfAny<LevelManager_Droviq>(); }
GameDataManager_Droviq* Droviq_GamePlayerManager::GameDataManager() { return ServiceIfAny<GameDataManager_Droviq>(); }
IEventBus* Droviq_GamePlayerManager::Bus() const {
  IEventBus* bus = ServiceIfAny<IEventBus>();
  return bus == registeredBus ? bus : nullptr;
}
float Droviq_GamePlayerManager::FloorY() {
  DroviqGamePlayConfig* config = GamePlayConfig();
  return config ? config->FloorY() : 0;
}

CancellationToken Droviq_GamePlayerManager::LevelToken() const {
  if (_cancellationTokenSource) return _cancellationTokenSource->Token();
  // Outside a level, steps have nothing to wait under: they are cancelled from the start.
  CancellationSource none;
  none.Cancel();
  return none.Token();
}

// Names of cycling sounds.

std::string Droviq_GamePlayerManager::selectSFXName() {
  const int n = std::exchange(_selectSFXIndex, _selectSFXIndex % 4 + 1);
  return fmt::format("gameplay_item_select_0{}", n);
}

std::string Droviq_GamePlayerManager::mergeSFXName() {
  const int n = std::exchange(_mergeSFXIndex, _mergeSFXIndex % 4 + 1);
  return fmt::format("gameplay_item_merge_0{}", n);
}

std::string Droviq_GamePlayerManager::goalCollectedSFXName() {
  const int n = std::exchange(_goalCollectedSFXIndex, _goalCollectedSFXIndex % 2 + 1);
  return fmt::format("ui_goal_collect_0{}", n);
}

// Building a level.

void Droviq_GamePlayerManager::StartGame(const OnGameStateChangedEvemt& event) {
  if (event.state == GameState::Start) StartLevel().Forget();
}

Task<> Droviq_GamePlayerManager::StartLevel() {
  Clear();
  _countingDown = false;
  _isFreezing = false;
  InitializeSurrounding();
  const int stored = std::max(0, co_await social::GetIntValueAsync(PlayerDB_Droviq::level()));
  PrepareAnimalKey(stored);
  const int index = testLevelIndex != -1 ? testLevelIndex : std::max(0, PlayerDBCache_Droviq::Get().level);
  co_await InitializeLevel(index);
  if (IEventBus* bus = Bus()) bus->Publish(EventCache::Get().OnInGameObjectGenerateCompleted);
}

void Droviq_GamePlayerManager::PrepareAnimalKey(int storedLevel) {
  std::vector<std::string> candidates(std::begin(kMovingAnimals), std::end(kMovingAnimals));
  Draws().Seed(storedLevel);
  const int day = DateTime::Utc(Time::Now()).DayOfWeek();
  std::size_t first = 0;
  if (day == 1 || day == 2) {
    first = 0;
  } else if (day == 3 || day == 4) {
    first = 1;
  } else if (day == 5 || day == 6) {
    first = 2;
  } else {
    first = static_cast<std::size_t>(Draws().Index(candidates.size()));
  }
  movingAnimal_1 = candidates[first];
  candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(first));
  const std::size_t second = static_cast<std::size_t>(Draws().Index(candidates.size()));
  movingAnimal_2 = candidates[second];
  candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(second));
  movingAnimal_3 = candidates.front();
}

void Droviq_GamePlayerManager::InitializeSurrounding() {
  DroviqGamePlayConfig* config = GamePlayConfig();
  const Vec2 zone = config ? config->GamePlayZone : Vec2(8, 10);
  const float t = colliderThickness;
  const float h = colliderHeight;
  const float floor = FloorY();
  const auto place = [&](const Ref<BoxCollider>& wall, Vec3 centre, Vec3 size) {
    if (!wall) return;
    wall->GetObject().SetWorldPosition(centre + Vec3(0, floor + h / 2, 0));
    wall->SetSize(size);
  };
  place(collider1, {0, 0, -zone.y / 2 - t / 2}, {2 * zone.x, h, t});
  place(collider2, {-zone.x / 2 - 0.3f * t, 0, 0}, {t, h, 2 * zone.y});
  place(collider3, {0, 0, zone.y / 2 + t / 2}, {2 * zone.x, h, t});
  place(collider4, {zone.x / 2 + 0.3f * t, 0, 0}, {t, h, 2 * zone.y});
}

Ref<ClickableInGameItem> Droviq_GamePlayerManager::Spawn(const Ref<ClickableInGameItem>& model,
                                                         const std::string& name) {
  const auto inner = [](const Ref<BoxCollider>& wall, bool minSide, bool alongX) {
    const Vec3 centre = wall->GetObject().WorldPosition();
    const Vec3 size = wall->Size();
    return alongX ? centre.x + (minSide ? 1 : -1) * size.x / 2 : centre.z + (minSide ? 1 : -1) * size.z / 2;
  };
  const float x =
      collider2 && collider4 ? Uniform(inner(collider2, true, true), inner(collider4, false, true)) : Uniform(-3, 3);
  const float z =
      collider1 && collider3 ? Uniform(inner(collider1, true, false), inner(collider3, false, false)) : Uniform(-4, 4);
  const Ref<ClickableInGameItem> item = Instantiate(model, &GetObject());
  Object& object = item->GetObject();
  object.SetName(name);
  object.SetWorldPosition({x, FloorY() + kDropHeight, z});
  object.SetLocalScale(defaultScale);
  const float a = static_cast<float>(Draws().Range(0, 360));
  const float b = static_cast<float>(Draws().Range(0, 360));
  const float c = static_cast<float>(Draws().Range(0, 360));
  object.SetLocalRotation(Vec3(a, b, c));
  allObjList.push_back(item);
  return item;
}

Task<> Droviq_GamePlayerManager::InitializeLevel(int levelIndex) {
  SetAllClickable(false);
  if (IBottomBar* bar = GamePanelBottomBar()) bar->SetInteractable(false);
  const int serial = ++levelSerial;
  LevelManager_Droviq* levels = Levels();
  if (!levels) co_return;  // The game has been left.
  std::shared_ptr<LevelInfo_Droviq> level = co_await levels->GetLevelInfo(levelIndex);
  // A later start or a clear has taken over while the level was read.
  if (serial != levelSerial) co_return;
  if (!level) {
    LogError("Level {} cannot be played; playing the first level instead", levelIndex);
    levels = Levels();
    level = levels ? co_await levels->GetLevelInfo(0) : nullptr;
    if (serial != levelSerial || !level) co_return;
  }
  _levelInfo = level;
  if (DroviqGamePlayConfig* config = GamePlayConfig()) config->CurrentLevelInfo = level;
  _cancellationTokenSource.emplace();
  _isWon = false;
  levels = Levels();
  const ModelData::ModelDic* normalModels = levels ? &levels->GetModelDic() : nullptr;
  const ModelData::ModelDic* battlePassModels = levels ? &levels->GetBPModelDic() : nullptr;
  std::vector<std::string> keys;
  if (normalModels) {
    for (const auto& [id, model] : *normalModels) keys.push_back(id);
  }
  const auto templateOf = [&](const std::string& id) -> Ref<ClickableInGameItem> {
    if (!normalModels) return nullptr;
    std::string key = id;
    if (id == "movingAnimal_1") key = movingAnimal_1;
    if (id == "movingAnimal_2") key = movingAnimal_2;
    if (id == "movingAnimal_3") key = movingAnimal_3;
    const auto found = normalModels->find(key);
    return found == normalModels->end() ? nullptr : found->second;
  };
  if (levelIndex == 0) {
    int k = 0;
    for (const ItemInfo_Droviq& goal : level->goals) {
      const Ref<ClickableInGameItem> model = templateOf(goal.id);
      if (!model) {
        LogError("The first level names {}, which has no item", goal.id);
        continue;
      }
      for (int i = 0; i < goal.count; ++i) {
        const Ref<ClickableInGameItem> item = Instantiate(model, &GetObject());
        Object& object = item->GetObject();
        object.SetName(goal.id);
        object.SetLocalScale(defaultScale);
        object.SetWorldPosition({kGridSpacing * static_cast<float>(i) - kGridSpacing, FloorY() + kGridHeight,
                                 kGridSpacing * static_cast<float>(k) - kGridSpacing});
        object.SetLocalRotation(Vec3(0));
        allObjList.push_back(item);
      }
      goalCount.goals[model->id] = goal.count;
      ++k;
    }
  } else {
    const auto place = [&](const ItemList& list, bool goals) {
      std::set<std::string> named;
      for (const ItemInfo_Droviq& entry : list) named.insert(entry.id);
      for (const ItemInfo_Droviq& entry : list) {
        Ref<ClickableInGameItem> model = entry.id == kAnyItemId ? nullptr : templateOf(entry.id);
        if (!model) {
          // "?" and unknown ids draw from the items this list does not name.
          std::vector<std::string> eligible;
          for (const std::string& key : keys) {
            if (!named.contains(key) && !IsMovingAnimalId(key)) eligible.push_back(key);
          }
          if (eligible.empty()) {
            LogError("Level {} has no item left for its entry {}", levelIndex, entry.id);
            continue;
          }
          const std::string key = Draws().Pick(eligible);
          std::erase(keys, key);
          named.insert(key);
          model = normalModels->at(key);
        }
        if (goals) {
          goalCount.goals[model->id] += entry.count;
        } else {
          goalCount.board[model->id] += entry.count;
        }
        for (int i = 0; i < entry.count; ++i) Spawn(model, entry.id);
      }
    };
    place(level->goals, true);
    const GameDataManager_Droviq* data = GameDataManager();
    const int played = data ? data->GameData.currentLevelHasBeenPlayedCount : 0;
    place(level->DeserializedBoard(played), false);
    if (battlePassModels && battlePassModels->contains(std::string(kEventItemId))) {
      int cookies = 0;
      if (levelIndex == 10) {
        cookies = 3;
      } else if (levelIndex > 10) {
        const float r = Draws().Value();
        cookies = r >= 0.9f ? 5 : r >= 0.7f ? 4 : r >= 0.4f ? 3 : r >= 0.3f ? 2 : r >= 0.2f ? 1 : 0;
        if (level->badge == Badge_Droviq::extreme) cookies += 3;
        if (level->badge == Badge_Droviq::hard) cookies += 2;
      }
      for (int i = 0; i < cookies; ++i) {
        Spawn(battlePassModels->at(std::string(kEventItemId)), fmt::format("{}{}", kEventItemId, i));
      }
    }
  }
  _countingDown = true;
  DropIn(LevelToken()).Forget();
}

Task<> Droviq_GamePlayerManager::DropIn(CancellationToken token) {
  co_await Delay(1, token);
  for (const Ref<ClickableInGameItem>& item : allObjList) {
    if (item) item->GetObject().SetWorldPosition(item->GetObject().WorldPosition() + Vec3(0, 2, 0));
  }
  if (gameplayMask) gameplayMask->SetActive(false);
  if (gameplayMaskOfPlayAnimation) gameplayMaskOfPlayAnimation->SetActive(false);
  ClearSelection();
  Play("DropOBJ");
  co_await DelayMs(15 * static_cast<int>(allObjList.size()), token);
  if (IBottomBar* bar = GamePanelBottomBar()) bar->SetInteractable(true);
  if (ITopBar* bar = GamePanelTopBar()) bar->SetInteractable(true);
  GameDataManager_Droviq* data = GameDataManager();
  InGamePlayData_Droviq* play = data ? &data->InGamePlayData() : nullptr;
  if (play && play->useBoosterLightning) {
    play->useBoosterLightning = false;
    Lightning(kPreLevelLightningGroups).Forget();
    const std::int64_t end = co_await social::GetLongValueAsync(PlayerDB_Droviq::unlimitedLightningEndingTime());
    if (DroviqExtensions::IsExpired(DroviqExtensions::ConvertLongToDateTimeUtc(end))) {
      IncDataWithLvAsync(PlayerDB_Droviq::lightningInv(), -1);
    }
  } else {
    SetAllClickable(true);
  }
  if (play && play->useBoosterExtraTime) {
    play->useBoosterExtraTime = false;
    AddExtraTime(kPreLevelExtraTime);
    const std::int64_t end = co_await social::GetLongValueAsync(PlayerDB_Droviq::unlimitedExtraTimeEndingTime());
    if (DroviqExtensions::IsExpired(DroviqExtensions::ConvertLongToDateTimeUtc(end))) {
      IncDataWithLvAsync(PlayerDB_Droviq::extraTimeInv(), -1);
    }
  }
  if (token.IsCancelled()) co_return;
  for (const Ref<ClickableInGameItem>& item : allObjList) {
    const Ref<RigidBody> body = item ? item->Body() : nullptr;
    if (!body || body->IsKinematic()) continue;
    body->SetVelocity({0, body->Velocity().y, 0});
    body->SetAngularVelocity(body->AngularVelocity() * 0.8f);
  }
  const int winStreak = co_await social::GetIntValueAsync(PlayerDB_Droviq::winStreak());
  if (token.IsCancelled() || !Levels()) co_return;
  const int stored = co_await social::GetIntValueAsync(PlayerDB_Droviq::level());
  LevelManager_Droviq* levels = Levels();
  if (token.IsCancelled() || !levels) co_return;
  const ModelData::ModelDic* specialModels = &levels->GetSpecialModelDic();
  const auto special = [&](std::string_view id, int number) {
    const auto found = specialModels->find(std::string(id));
    if (found == specialModels->end()) return;
    const Ref<ClickableInGameItem> item = Spawn(found->second, fmt::format("{}{}", id, number));
    if (!_isWon) item->_isClickable = true;
  };
  if (stored == 15) special(kLightningId, 0);
  if (stored == 16) special(kExtraTimeId, 0);
  for (int i = 0; i < std::min(winStreak, 3); ++i) {
    special(kLightningId, i);
    special(kExtraTimeId, i);
    Play("gameplay_booster_appear");
  }
}

void Droviq_GamePlayerManager::RestartGame() {
  Clear();
  _countingDown = false;
  InitializeSurrounding();
  RestartLevel(testLevelIndex).Forget();
  if (Timer* timer = LevelTimer()) timer->CurrentLevelTime = 0;
  if (IEventBus* bus = Bus()) {
    PublishGameState(*bus, GameState::Resume);
    PublishGameState(*bus, GameState::Restart);
  }
  WriteGameState(GameState::Start);
}

Task<> Droviq_GamePlayerManager::RestartLevel(int levelIndex) {
  const int serial = levelSerial;
  if (levelIndex == -1) levelIndex = std::max(0, co_await social::GetIntValueAsync(PlayerDB_Droviq::level()));
  if (serial != levelSerial) co_return;
  co_await InitializeLevel(levelIndex);
  // The goals bar reads the counts of the new level, so it hears of it once the level stands.
  IEventBus* bus = Bus();
  if (bus && serial + 1 == levelSerial) bus->Publish(EventCache::Get().OnInGameObjectGenerateCompleted);
}

void Droviq_GamePlayerManager::Clear() {
  ++levelSerial;
  if (_cancellationTokenSource) _cancellationTokenSource->Cancel();
  _cancellationTokenSource.reset();
  ClearSelection();
  for (const Ref<ClickableInGameItem>& item : std::vector(allObjList)) {
    if (item) item->GetObject().Destroy();
  }
  if (GamePlayItemContainers* bar = Containers()) {
    for (const Ref<GamePlayItemSingleContainer>& slot : bar->Slots()) {
      if (const Ref<ClickableInGameItem> item = slot->Item()) item->GetObject().Destroy();
    }
  }
  _itemAddedList.clear();
  allObjList.clear();
  goalCount.Clear();
  if (gameplayMask) gameplayMask->SetActive(true);
  _countingDown = false;
  _isFreezing = false;
  _isWon = false;
  _levelInfo = nullptr;
  if (DroviqGamePlayConfig* config = GamePlayConfig()) config->CurrentLevelInfo = nullptr;
}

void Droviq_GamePlayerManager::Forget(ClickableInGameItem& item) {
  std::erase_if(allObjList, [&](const Ref<ClickableInGameItem>& kept) { return kept.Get() == &item || !kept; });
}

void Droviq_GamePlayerManager::SetAllClickable(bool value) {
  for (const Ref<ClickableInGameItem>& item : allObjList) {
    // Items that the bar holds stay out of reach.
    if (item && (!value || !item->inBar)) item->_isClickable = value;
  }
}

// Picking.

void Droviq_GamePlayerManager::ClearSelection() {
  _currentSelectedObj = nullptr;
  EventCache::Get().OnTouchObject.obj = nullptr;
  EventCache::Get().OnTouchedObject.obj = nullptr;
}

void Droviq_GamePlayerManager::DropSelection() {
  if (!_currentSelectedObj) return;
  _currentSelectedObj->CloseOutLine();
  _currentSelectedObj->StopDrag();
  Play("DropOBJ");
  _currentSelectedObj = nullptr;
}

static bool Playing() {
  const GameState state = CurrentGameState();
  return state == GameState::Start || state == GameState::Resume;
}

void Droviq_GamePlayerManager::OnTouchObject(const OnTouchObjectEvent& event) {
  if (!Playing()) return;
  const Ref<ClickableInGameItem> item = event.obj ? event.obj->GetInParents<ClickableInGameItem>() : nullptr;
  if (!item) return DropSelection();
  if (item == _currentSelectedObj) return;
  DropSelection();
  _currentSelectedObj = item;
  if (!item->_isClickable) {
    _currentSelectedObj = nullptr;
    return;
  }
  item->ActiveOutLine();
  item->StartDrag({0, 1, 0.01f});
}

void Droviq_GamePlayerManager::OnTouchedObject(const OnTouchedObjectEvent& event) {
  if (!Playing()) return;
  GamePlayItemContainers* bar = Containers();
  const int held = bar ? static_cast<int>(bar->GetItemList().size()) : 0;
  const Ref<ClickableInGameItem> item = event.obj ? event.obj->GetInParents<ClickableInGameItem>() : nullptr;
  if (held >= kSlots || !event.obj) {
    DropSelection();
  } else {
    if (_currentSelectedObj) {
      _currentSelectedObj->CloseOutLine();
      _currentSelectedObj->StopDrag();
    }
    if (item && item->_isClickable) {
      _currentSelectedObj = item;
      bool hand = true;
      if (item->id != kLightBallId) {
        item->StopMove();
        if (!item->HasOutline()) {
          hand = false;
        } else {
          item->SetOutlineWidth(0);
          item->CloseOutLine();
        }
      }
      if (hand && held <= 6 && bar) bar->OnItemClicked(item);
    }
  }
  ClearSelection();
}

bool Droviq_GamePlayerManager::CompletesLevel(const ClickableInGameItem& item) const {
  return goalCount.CompletesLevel(item.id);
}

void Droviq_GamePlayerManager::AddItemIntoList(Ref<ClickableInGameItem> item) {
  GamePlayItemContainers* bar = Containers();
  if (bar && bar->GetItemList().size() > 6) return;
  const GoalCount::Taken taken = goalCount.Take(item->id);
  if (taken.counted) _itemAddedList.push_back(item);
  if (taken.goal) {
    OnGoalItemClickEvent& event = EventCache::Get().OnGoalItemClickEvent;
    event.count = taken.left;
    event.id = item->id;
    if (IEventBus* bus = Bus()) bus->Publish(event);
    if (goalCount.Won()) SetGameVictory().Forget();
  }
}

Task<> Droviq_GamePlayerManager::SetGameVictory() {
  if (_isWon) co_return;
  _isWon = true;
  // The level is won: its clock no longer counts.
  _countingDown = false;
  SetAllClickable(false);
  if (IBottomBar* bar = GamePanelBottomBar()) bar->SetInteractable(false);
  if (ITopBar* bar = GamePanelTopBar()) bar->SetInteractable(false);
  ClearSelection();
  const CancellationToken token = LevelToken();
  co_await Delay(1.2f, token);
  if (token.IsCancelled()) co_return;
  Play("Complete");
  if (IEventBus* bus = Bus()) PublishGameState(*bus, GameState::Victory);
}

void Droviq_GamePlayerManager::OnTimeUp() {
  if (IEventBus* bus = Bus()) PublishGameState(*bus, GameState::TimeUp);
}

void Droviq_GamePlayerManager::OnOutOfSpace() {
  if (IEventBus* bus = Bus()) PublishGameState(*bus, GameState::OutOfSpace);
}

void Droviq_GamePlayerManager::OnFixedStep() {
  if (_remainSkillCD > 0) _remainSkillCD -= Time::Delta();
  const Timer* timer = LevelTimer();
  if (_countingDown && timer && _levelInfo && timer->CurrentLevelTime >= _levelInfo->duration) {
    _countingDown = false;
    OnTimeUp();
  }
  if (devKeys && Shared<Input>().WasKeyPressed("b")) {
    LogInfo("Goals left: {}", goalCount.goals.size());
    for (const auto& [id, count] : goalCount.goals) LogInfo("{}: {}", id, count);
  }
}

}  // namespace zembrel::minigames::droviq
