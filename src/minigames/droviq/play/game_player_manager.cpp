#include "minigames/droviq/play/game_player_manager.h"

#include <algorithm>
#include <utility>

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
#include "minigames/droviq/levels/level_info.h"
#include "minigames/droviq/play/clickable_item.h"
#include "minigames/droviq/play/hud.h"
#include "minigames/droviq/play/slot_bar.h"
#include "minigames/droviq/play/sound_names.h"
#include "minigames/droviq/quote_helper.h"
#include "minigames/droviq/timer.h"
#include "minigames/kit/remote_writes.h"
#include "social/backend/progress.h"
#include "social/backend/readers.h"

namespace zembrel::minigames::droviq {
namespace {

constexpr float kWideScale = 1.8f;
constexpr float kNarrowScale = 1.55f;
constexpr float kPreLevelExtraTime = 90;
constexpr int kPreLevelLightningGroups = 3;

// A level without a goal could never be won, and one without time would be up at once: a damaged file.
bool Playable(const LevelInfo_Droviq& info) {
  return info.duration > 0 &&
         std::ranges::any_of(info.goals, [](const ItemInfo_Droviq& goal) { return goal.count > 0; });
}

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

}  // namespace

ZEMBREL_COMPONENT(Droviq_GamePlayerManager);

void Droviq_GamePlayerManager::Describe(Fields<Droviq_GamePlayerManager>& f) {
  f.Add(FIELD(colliderThickness)).Add(FIELD(colliderHeight)).Add(FIELD(collider1)).Add(FIELD(collider2));
  f.Add(FIELD(collider3)).Add(FIELD(collider4)).Add(FIELD(thunderSparkVFX)).Add(FIELD(extraTimeVFX));
  f.Add(FIELD(gameplayMask)).Add(FIELD(gameplayMaskOfPlayAnimation)).Add(FIELD(testLevelIndex));
}

ITopBar* Droviq_GamePlayerManager::GamePanelTopBar() { return FindComponentOf<ITopBar>(hud.topBar); }
IBottomBar* Droviq_GamePlayerManager::GamePanelBottomBar() { return FindComponentOf<IBottomBar>(hud.bottomBar); }
IGoalsBar* Droviq_GamePlayerManager::GoalsBar() { return FindComponentOf<IGoalsBar>(hud.goalsBar); }
IRuntimeGamePlayPanel* Droviq_GamePlayerManager::GamePanel() {
  return FindComponentOf<IRuntimeGamePlayPanel>(hud.panel);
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
  IEventBus* bus = Service<IEventBus>();
  if (!bus) return;
  registeredVisit = CurrentVisit();
  bus->Register(this, &Droviq_GamePlayerManager::StartGame);
}

void Droviq_GamePlayerManager::OnDestroy() {
  if (level.cancellation) level.cancellation->Cancel();
  if (IEventBus* bus = Bus()) {
    bus->Remove(this, &Droviq_GamePlayerManager::StartGame);
  }
}

Timer* Droviq_GamePlayerManager::LevelTimer() { return ServiceIfAny<Timer>(); }
DroviqGamePlayConfig* Droviq_GamePlayerManager::GamePlayConfig() { return ServiceIfAny<DroviqGamePlayConfig>(); }
LevelManager_Droviq* Droviq_GamePlayerManager::Levels() { return ServiceIfAny<LevelManager_Droviq>(); }
GameDataManager_Droviq* Droviq_GamePlayerManager::GameDataManager() { return ServiceIfAny<GameDataManager_Droviq>(); }
IEventBus* Droviq_GamePlayerManager::Bus() const {
  return registeredVisit != 0 && registeredVisit == CurrentVisit() ? ServiceIfAny<IEventBus>() : nullptr;
}
float Droviq_GamePlayerManager::FloorY() {
  DroviqGamePlayConfig* config = GamePlayConfig();
  return config ? config->FloorY() : 0;
}

FieldWalls Droviq_GamePlayerManager::Walls() const {
  return {collider1, collider2, collider3, collider4, colliderThickness, colliderHeight};
}

// Building a level.

void Droviq_GamePlayerManager::StartGame(const OnGameStateChangedEvemt& event) {
  if (event.state == GameState::Start) StartLevel().Forget();
}

Task<> Droviq_GamePlayerManager::StartLevel() {
  Clear();
  _countingDown = false;
  level.freezing = false;
  builder.InitializeSurrounding();
  const int stored = std::max(0, (co_await Progress().Read(social::Level::Droviq)).value_or(0));
  builder.PrepareAnimalKey(stored);
  // The game may have been left during the read.
  const auto* cache = ServiceIfAny<PlayerDBCache_Droviq>();
  if (!cache) co_return;
  const int index = testLevelIndex != -1 ? testLevelIndex : std::max(0, cache->level);
  co_await InitializeLevel(index);
  if (IEventBus* bus = Bus()) bus->Publish(OnInGameObjectGenerateCompleted{});
}

Task<> Droviq_GamePlayerManager::InitializeLevel(int levelIndex) {
  level.SetAllClickable(false);
  if (IBottomBar* bar = GamePanelBottomBar()) bar->SetInteractable(false);
  const int serial = ++level.serial;
  LevelManager_Droviq* levels = Levels();
  if (!levels) co_return;  // The game has been left.
  std::shared_ptr<LevelInfo_Droviq> info;
  try {
    info = co_await levels->GetLevelInfo(levelIndex);
  } catch (const std::exception& error) {
    // Its file gone or unreadable, or its number below the first: played as a damaged level is, not left unbuilt.
    LogError("Level {} could not be read: {}", levelIndex, error.what());
  }
  // A later start or a clear has taken over while the level was read.
  if (serial != level.serial) co_return;
  if (info && !Playable(*info)) {
    LogError("Level {} has no goal to collect or no time to play it in", levelIndex);
    info = nullptr;
  }
  // A level played in place of another is laid out as the first level is, in its grid and without cookies.
  int laidOut = levelIndex;
  if (!info) {
    LogError("Level {} cannot be played; playing the first level instead", levelIndex);
    levels = Levels();
    info = levels ? co_await levels->GetLevelInfo(0) : nullptr;
    if (serial != level.serial || !info) co_return;
    laidOut = 0;
  }
  level.info = info;
  if (DroviqGamePlayConfig* config = GamePlayConfig()) config->CurrentLevelInfo = info;
  level.cancellation.emplace();
  level.won = false;
  builder.Build(laidOut, *info);
  _countingDown = true;
  DropIn(level.Token()).Forget();
}

Task<> Droviq_GamePlayerManager::DropIn(CancellationToken token) {
  co_await Delay(1, token);
  for (const Ref<ClickableInGameItem>& item : level.items) {
    if (item) item->GetObject().SetWorldPosition(item->GetObject().WorldPosition() + Vec3(0, 2, 0));
  }
  if (gameplayMask) gameplayMask->SetActive(false);
  if (gameplayMaskOfPlayAnimation) gameplayMaskOfPlayAnimation->SetActive(false);
  picking.Clear();
  PlayEffect("DropOBJ");
  co_await DelayMs(15 * static_cast<int>(level.items.size()), token);
  if (IBottomBar* bar = GamePanelBottomBar()) bar->SetInteractable(true);
  if (ITopBar* bar = GamePanelTopBar()) bar->SetInteractable(true);
  // Both choices are taken at once: the visit may end while a read of an unlimited period waits, and its records with
  // it. A booster given is paid for even then; one not given yet is neither given nor paid.
  bool lightning = false, extraTime = false;
  if (GameDataManager_Droviq* data = GameDataManager()) {
    InGamePlayData_Droviq& play = data->InGamePlayData();
    lightning = std::exchange(play.useBoosterLightning, false);
    extraTime = std::exchange(play.useBoosterExtraTime, false);
  }
  const auto keep = weak_from_this().lock();
  const std::uint64_t visit = CurrentVisit();
  if (lightning) {
    boosters.Lightning(kPreLevelLightningGroups).Forget();
    const std::int64_t end = co_await social::GetLongValueAsync(PlayerDB_Droviq::unlimitedLightningEndingTime());
    if (DroviqExtensions::IsExpired(DroviqExtensions::ConvertLongToDateTimeUtc(end))) {
      SpendAsRead(PlayerDB_Droviq::lightningInv());
    }
    if (token.IsCancelled() || CurrentVisit() != visit) co_return;
  } else {
    level.SetAllClickable(true);
  }
  if (extraTime) {
    boosters.AddExtraTime(kPreLevelExtraTime);
    const std::int64_t end = co_await social::GetLongValueAsync(PlayerDB_Droviq::unlimitedExtraTimeEndingTime());
    if (DroviqExtensions::IsExpired(DroviqExtensions::ConvertLongToDateTimeUtc(end))) {
      SpendAsRead(PlayerDB_Droviq::extraTimeInv());
    }
  }
  if (token.IsCancelled() || CurrentVisit() != visit) co_return;
  for (const Ref<ClickableInGameItem>& item : level.items) {
    const Ref<RigidBody> body = item ? item->Body() : nullptr;
    if (!body || body->IsKinematic()) continue;
    body->SetVelocity({0, body->Velocity().y, 0});
    body->SetAngularVelocity(body->AngularVelocity() * 0.8f);
  }
  const int winStreak = co_await social::GetIntValueAsync(PlayerDB_Droviq::winStreak());
  if (token.IsCancelled() || !Levels()) co_return;
  const int stored = (co_await Progress().Read(social::Level::Droviq)).value_or(0);
  if (token.IsCancelled() || !Levels()) co_return;
  builder.GenerateBonusItem(stored, winStreak);
}

void Droviq_GamePlayerManager::RestartGame() {
  Clear();
  _countingDown = false;
  builder.InitializeSurrounding();
  RestartLevel(testLevelIndex).Forget();
  if (Timer* timer = LevelTimer()) timer->CurrentLevelTime = 0;
  if (IEventBus* bus = Bus()) {
    PublishGameState(*bus, GameState::Resume);
    PublishGameState(*bus, GameState::Restart);
  }
  WriteGameState(GameState::Start);
}

Task<> Droviq_GamePlayerManager::RestartLevel(int levelIndex) {
  const int serial = level.serial;
  if (levelIndex == -1) levelIndex = std::max(0, (co_await Progress().Read(social::Level::Droviq)).value_or(0));
  if (serial != level.serial) co_return;
  co_await InitializeLevel(levelIndex);
  // The goals bar reads the counts of the new level, so it hears of it once the level stands.
  IEventBus* bus = Bus();
  if (bus && serial + 1 == level.serial) bus->Publish(OnInGameObjectGenerateCompleted{});
}

void Droviq_GamePlayerManager::Clear() {
  ++level.serial;
  if (level.cancellation) level.cancellation->Cancel();
  level.cancellation.reset();
  picking.Clear();
  for (const Ref<ClickableInGameItem>& item : std::vector(level.items)) {
    if (item) item->GetObject().Destroy();
  }
  if (GamePlayItemContainers* bar = Containers()) {
    // Every slot is free again, also one whose item was still flying in or hopping aside: left to its routine, such a
    // slot would wait for good for an item that went with the level, and the next level's bar would have no room.
    for (const Ref<GamePlayItemSingleContainer>& slot : bar->Slots()) {
      if (const Ref<ClickableInGameItem> item = slot->Item()) item->GetObject().Destroy();
      slot->SwitchState(E_ContainerState::Vacant);
    }
  }
  level.history.clear();
  level.items.clear();
  level.counts.Clear();
  if (gameplayMask) gameplayMask->SetActive(true);
  _countingDown = false;
  level.freezing = false;
  level.won = false;
  level.lightnings = 0;
  level.info = nullptr;
  if (DroviqGamePlayConfig* config = GamePlayConfig()) config->CurrentLevelInfo = nullptr;
}

// The end of a level.

bool Droviq_GamePlayerManager::CompletesLevel(const ClickableInGameItem& item) const {
  return level.counts.CompletesLevel(item.id);
}

Task<> Droviq_GamePlayerManager::SetGameVictory() {
  if (level.won) co_return;
  level.won = true;
  // The level is won: its clock no longer counts.
  _countingDown = false;
  level.SetAllClickable(false);
  if (IBottomBar* bar = GamePanelBottomBar()) bar->SetInteractable(false);
  if (ITopBar* bar = GamePanelTopBar()) bar->SetInteractable(false);
  picking.Clear();
  // Counted before the show, so that a game closed or cut off during it still has the level won.
  if (IEventBus* bus = Bus()) bus->Publish(OnLevelWonEvent{});
  const CancellationToken token = level.Token();
  co_await Delay(1.2f, token);
  if (token.IsCancelled()) co_return;
  PlayEffect("Complete");
  if (IEventBus* bus = Bus()) PublishGameState(*bus, GameState::Victory);
}

void Droviq_GamePlayerManager::OnTimeUp() {
  if (IEventBus* bus = Bus()) PublishGameState(*bus, GameState::TimeUp);
}

void Droviq_GamePlayerManager::OnOutOfSpace() {
  if (IEventBus* bus = Bus()) PublishGameState(*bus, GameState::OutOfSpace);
}

void Droviq_GamePlayerManager::OnFixedStep() {
  boosters.Step(Time::Delta());
  const Timer* timer = LevelTimer();
  if (_countingDown && timer && level.info && timer->CurrentLevelTime >= level.info->duration) {
    _countingDown = false;
    OnTimeUp();
  }
  if (devKeys && Shared<Input>().WasKeyPressed("b")) {
    LogInfo("Goals left: {}", level.counts.goals.size());
    for (const auto& [id, count] : level.counts.goals) LogInfo("{}: {}", id, count);
  }
}

}  // namespace zembrel::minigames::droviq
