#include "minigames/droviq/play/slot_bar.h"

#include <map>

#include "engine/async/wait.h"
#include "engine/canvas/graphic_tweens.h"
#include "engine/canvas/image.h"
#include "engine/canvas/input.h"
#include "engine/core/log.h"
#include "engine/host/launch_options.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/object_tweens.h"
#include "minigames/droviq/config.h"
#include "minigames/droviq/droviq.h"
#include "minigames/droviq/levels/level_info.h"
#include "minigames/droviq/play/clickable_item.h"
#include "minigames/droviq/play/game_player_manager.h"
#include "minigames/droviq/quote_helper.h"
#include "shell/audio/audio_manager.h"

namespace zembrel::minigames::droviq {
namespace {

constexpr float kHopSeconds = 0.083f;
constexpr int kShiftDelayMs = 33;
constexpr int kPullReadyMs = 50;
constexpr int kMiddleWaitMs = 58;
constexpr int kSettleMs = 200;

void PlayHit() {
  if (auto* audio = Service<shell::IAudioManager>()) audio->PlaySfx("gameplay_item_container_hit");
}

bool IsCoinLevelState(GameState state) {
  return state == GameState::StartCoinLevel || state == GameState::CoinLevelTimeUp ||
         state == GameState::CoinLevelOutOfSpace || state == GameState::CoinLevelVictory;
}

bool CanMatch(std::string_view id) { return !id.empty() && !IsSpecialId(id); }

}  // namespace

// One state of a slot. A new object is made on every switch.
class ContainerState {
 public:
  virtual ~ContainerState() = default;
  void Init(GamePlayItemSingleContainer& container, E_ContainerState id) {
    _container = &container;
    state = id;
  }
  virtual void Enter() {}
  virtual void Exit() { exiting = true; }
  virtual void Refresh() {}
  virtual void LogicUpdate() {}

  Ref<GamePlayItemSingleContainer> _container;
  bool exiting = false;
  bool standby = false;
  E_ContainerState state = E_ContainerState::Vacant;
};

class ContainerState_Vacant : public ContainerState {
 public:
  void Enter() override {
    if (_container->itemShadow) _container->itemShadow->SetActive(false);
    _container->_item = nullptr;
    const int delay = std::exchange(_container->animationDelay, 0);
    BecomeReady(_container, delay, ready).Forget();
  }
  void LogicUpdate() override {
    if (!*ready || exiting) return;
    const Ref<GamePlayItemSingleContainer> next = _container->nextContainer;
    if (next && next->Item() && next->GetContainerState() == E_ContainerState::Occupied) {
      _container->SwitchState(E_ContainerState::GetItemFromNext);
    }
  }
  void Refresh() override {
    if (_container->nextContainer && _container->nextContainer->Item()) {
      _container->SwitchState(E_ContainerState::GetItemFromNext);
    }
  }

 private:
  static Task<> BecomeReady(Ref<GamePlayItemSingleContainer> slot, int delayMs, std::shared_ptr<bool> ready) {
    if (delayMs != 0) {
      co_await DelayMs(delayMs, slot->DestroyToken());
    } else {
      co_await NextFrame(slot->DestroyToken());
    }
    *ready = true;
  }

  std::shared_ptr<bool> ready = std::make_shared<bool>(false);
};

class ContainerState_Occupied : public ContainerState {
 public:
  void Enter() override {
    if (_container->itemShadow) _container->itemShadow->SetActive(true);
  }
  void LogicUpdate() override {
    GamePlayItemSingleContainer& slot = *_container;
    if (!slot.Item()) {
      slot.SwitchState(E_ContainerState::Vacant);
      return;
    }
    const Ref<GamePlayItemSingleContainer> next = slot.nextContainer;
    const Ref<GamePlayItemSingleContainer> after = next ? next->nextContainer : nullptr;
    if (!next || !after || !next->Item() || !after->Item()) return;
    const std::string id = slot.GetItemKey();
    if (!CanMatch(id) || next->GetItemKey() != id || after->GetItemKey() != id) return;
    if (next->GetContainerState() != E_ContainerState::Occupied ||
        after->GetContainerState() != E_ContainerState::Occupied) {
      return;
    }
    const Vec3 p2 = next->GetMatchPositions().second;
    slot._matchP2 = p2;
    after->_matchP2 = p2;
    slot.matchOrder = 0;
    next->matchOrder = 1;
    after->matchOrder = 2;
    slot.SwitchState(E_ContainerState::Match);
    next->SwitchState(E_ContainerState::Match);
    after->SwitchState(E_ContainerState::Match);
  }
};

class ContainerState_GetItem : public ContainerState {
 public:
  void Enter() override {
    if (const Ref<ClickableInGameItem> item = _container->Item()) {
      item->_isClickable = false;
      item->_isDestroyable = false;
      if (const Ref<RigidBody> body = item->Body()) {
        body->SetUseGravity(false);
        body->SetKinematic(true);
      }
      item->SetInBar(true);
    }
    Land(_container).Forget();
  }
  void Exit() override {
    ContainerState::Exit();
    KillTweens(&_container->GetObject());
  }

 private:
  static Task<> Land(Ref<GamePlayItemSingleContainer> slot) {
    const Ref<ClickableInGameItem> flying = slot->Item();
    co_await slot->PutItemIntoContainer(E_ItemAnimationType::FLY);
    // The slot may have let the item go (an undo) while it flew.
    if (!slot || slot->Item() != flying || !flying) co_return;
    slot->PlayHighlightAnimation().Forget();
    PlayHit();
    const Ref<GamePlayItemSingleContainer> previous = slot->previousContainer;
    const Ref<GamePlayItemSingleContainer> first = previous ? previous->previousContainer : nullptr;
    const std::string id = slot->GetItemKey();
    if (CanMatch(id) && previous && first && previous->GetContainerState() == E_ContainerState::Occupied &&
        first->GetContainerState() == E_ContainerState::Occupied && previous->GetItemKey() == id &&
        first->GetItemKey() == id) {
      slot->_matchP2 = slot->defaultP2 ? slot->defaultP2->WorldPosition() : slot->_matchP2;
      slot->_matchP1 = (slot->defaultP1 ? slot->defaultP1->WorldPosition() : slot->_matchP1) + Vec3(1, 0, 0);
      first->_matchP1 = (first->defaultP1 ? first->defaultP1->WorldPosition() : first->_matchP1) + Vec3(-1, 0, 0);
      slot->matchOrder = 2;
      previous->matchOrder = 1;
      first->matchOrder = 0;
      slot->SwitchState(E_ContainerState::Match);
      previous->SwitchState(E_ContainerState::Match);
      first->SwitchState(E_ContainerState::Match);
      co_return;
    }
    flying->PlayFlyIntoContainerBounceAnimation();
    slot->BounceDeeply();
    co_await DelayMs(kSettleMs, slot->DestroyToken());
    if (slot->GetContainerState() == E_ContainerState::GetItem) slot->SwitchState(E_ContainerState::Occupied);
  }
};

class ContainerState_Match : public ContainerState {
 public:
  void Enter() override { Clear(_container).Forget(); }
  void Exit() override {
    ContainerState::Exit();
    _container->matchOrder = 0;
    _container->animationDelay = 0;
  }

 private:
  static Task<> Clear(Ref<GamePlayItemSingleContainer> slot) {
    co_await slot->Match();
    if (slot && slot->GetContainerState() == E_ContainerState::Match) slot->SwitchState(E_ContainerState::Vacant);
  }
};

class ContainerState_GetItemFromNext : public ContainerState {
 public:
  void Enter() override {
    if (!_container->nextContainer || !_container->nextContainer->Item()) {
      _container->SwitchState(E_ContainerState::Vacant);
      return;
    }
    Pull(_container).Forget();
  }

 private:
  static Task<> Pull(Ref<GamePlayItemSingleContainer> slot) {
    slot->GetItemFromNextContainer();
    const Ref<ClickableInGameItem> item = slot->Item();
    co_await slot->PutItemIntoContainer(E_ItemAnimationType::JUMP);
    if (!slot) co_return;
    slot->PlayHighlightAnimation().Forget();
    PlayHit();
    if (item && slot->Item() == item) item->PlayGoDownAnimation(0.1f, 0.03f, 0.03f).Forget();
    co_await slot->PlatformGoDown(0.1f, 0.03f, 0.03f);
    if (slot && slot->GetContainerState() == E_ContainerState::GetItemFromNext) {
      slot->SwitchState(E_ContainerState::Occupied);
    }
  }
};

class ContainerState_GetItemFromPrevious : public ContainerState {
 public:
  void Enter() override {
    if (!_container->previousContainer || !_container->previousContainer->Item()) {
      _container->SwitchState(E_ContainerState::Vacant);
      return;
    }
    Push(_container).Forget();
  }
  void Exit() override {
    ContainerState::Exit();
    _container->animationDelay = 0;
  }

 private:
  static Task<> Push(Ref<GamePlayItemSingleContainer> slot) {
    slot->GetItemFromPreviousContainer();
    co_await DelayMs(slot->animationDelay, slot->DestroyToken());
    const Ref<ClickableInGameItem> item = slot->Item();
    if (item) {
      co_await slot->PutItemIntoContainer(E_ItemAnimationType::JUMP);
      if (!slot) co_return;
      slot->PlayHighlightAnimation().Forget();
      PlayHit();
    }
    if (item && slot->Item() == item) item->PlayGoDownAnimation(0.125f, 0.03f, 0.03f).Forget();
    co_await slot->PlatformGoDown(0.125f, 0.03f, 0.03f);
    if (!slot) co_return;
    slot->animationDelay = 0;
    if (slot->GetContainerState() == E_ContainerState::GetItemFromPrevious) {
      slot->SwitchState(E_ContainerState::Occupied);
    }
  }
};

namespace {

std::shared_ptr<ContainerState> MakeState(E_ContainerState state) {
  switch (state) {
    case E_ContainerState::Vacant: return std::make_shared<ContainerState_Vacant>();
    case E_ContainerState::Occupied: return std::make_shared<ContainerState_Occupied>();
    case E_ContainerState::GetItem: return std::make_shared<ContainerState_GetItem>();
    case E_ContainerState::Match: return std::make_shared<ContainerState_Match>();
    case E_ContainerState::GetItemFromNext: return std::make_shared<ContainerState_GetItemFromNext>();
    case E_ContainerState::GetItemFromPrevious: return std::make_shared<ContainerState_GetItemFromPrevious>();
  }
  return std::make_shared<ContainerState_Vacant>();
}

constexpr std::string_view StateName(E_ContainerState state) {
  constexpr std::string_view kNames[] = {"Vacant", "Occupied",        "GetItem",
                                         "Match",  "GetItemFromNext", "GetItemFromPrevious"};
  return kNames[static_cast<int>(state)];
}

}  // namespace

ZEMBREL_COMPONENT(GamePlayItemSingleContainer);
ZEMBREL_COMPONENT(GamePlayItemContainers);

void GamePlayItemSingleContainer::Describe(Fields<GamePlayItemSingleContainer>& f) {
  f.Add(FIELD(platform)).Add(FIELD(platformHighLight)).Add(FIELD(itemShadow)).Add(FIELD(previousContainer));
  f.Add(FIELD(nextContainer)).Add(FIELD(defaultP1)).Add(FIELD(defaultP2)).Add(FIELD(defaultCenterPos));
}

void GamePlayItemSingleContainer::Init() {
  if (auto* config = Service<DroviqGamePlayConfig>()) objScale = config->ObjectScale;
  SwitchState(E_ContainerState::Vacant);
  TakePositions().Forget();
}

Task<> GamePlayItemSingleContainer::TakePositions() {
  co_await DelayFrames(2, DestroyToken());
  ResetMatchPoints();
  _centerPos = defaultCenterPos ? defaultCenterPos->WorldPosition() : GetObject().WorldPosition();
  _platformOriginalPos = platform ? platform->WorldPosition() : GetObject().WorldPosition();
  positioned = true;
}

void GamePlayItemSingleContainer::ResetMatchPoints() {
  _matchP1 = defaultP1 ? defaultP1->WorldPosition() : GetObject().WorldPosition();
  _matchP2 = defaultP2 ? defaultP2->WorldPosition() : GetObject().WorldPosition();
}

E_ContainerState GamePlayItemSingleContainer::GetContainerState() const {
  return _currentState ? _currentState->state : E_ContainerState::Vacant;
}

void GamePlayItemSingleContainer::SwitchState(E_ContainerState state) {
  if (_currentState) _currentState->Exit();
  const std::shared_ptr<ContainerState> next = MakeState(state);
  next->Init(*this, state);
  _currentState = next;
  next->Enter();
}

void GamePlayItemSingleContainer::StateMachineUpdate() {
  if (const std::shared_ptr<ContainerState> state = _currentState) state->LogicUpdate();
}

Ref<ClickableInGameItem> GamePlayItemSingleContainer::Item() const { return _item ? _item : nullptr; }

void GamePlayItemSingleContainer::SetItem(Ref<ClickableInGameItem> item) { _item = std::move(item); }

std::string GamePlayItemSingleContainer::GetItemKey() const { return _item ? _item->id : std::string(); }

Task<> GamePlayItemSingleContainer::PutItemIntoContainer(E_ItemAnimationType animationType) {
  const Ref<ClickableInGameItem> item = _item;
  if (!item) co_return;
  if (!positioned) co_await WaitUntil([this] { return positioned; }, DestroyToken());
  // Measured by the game zone after the bar was made.
  if (auto* config = Service<DroviqGamePlayConfig>()) objScale = config->ObjectScale;
  if (animationType == E_ItemAnimationType::FLY) {
    co_await item->DoPutIntoContainerAnimation(objScale, _centerPos);
  } else {
    co_await item->StartJump(_centerPos, kHopSeconds);
  }
  if (item) item->_isClickable = false;
}

Task<> GamePlayItemSingleContainer::PlayHighlightAnimation() {
  if (!platformHighLight) co_return;
  co_await TweenAlpha(platformHighLight, 1, 0.125f);
  co_await TweenAlpha(platformHighLight, 0, 0.125f);
}

void GamePlayItemSingleContainer::BounceDeeply() {
  if (!platform) return;
  _bounceTween.Kill();
  const Vec3 rest = _platformOriginalPos;
  const Vec3 up = Vec3(platform->WorldMatrix()[1]) * 0.5f;
  _bounceTween = Bounce(platform, rest, up);
}

Task<> GamePlayItemSingleContainer::PlatformGoDown(float amplitude, float goDownDuration, float recoverDuration) {
  if (!platform) co_return;
  const Vec3 rest = _platformOriginalPos;
  const Vec3 up = Vec3(platform->WorldMatrix()[1]) * 0.5f;
  co_await TweenWorldPosition(platform, rest - up * amplitude, goDownDuration).SetEase(Ease::Linear);
  co_await TweenWorldPosition(platform, rest, recoverDuration).SetEase(Ease::Linear);
}

void GamePlayItemSingleContainer::GetItemFromNextContainer() {
  if (!nextContainer || !nextContainer->Item()) return;
  nextContainer->animationDelay = kPullReadyMs;
  _item = nextContainer->Item();
  nextContainer->SwitchState(E_ContainerState::Vacant);
}

void GamePlayItemSingleContainer::GetItemFromPreviousContainer() {
  if (!previousContainer || !previousContainer->Item()) return;
  _item = previousContainer->Item();
  previousContainer->SwitchState(E_ContainerState::Vacant);
}

Task<> GamePlayItemSingleContainer::Match() {
  if (_item) _item->cleared = true;
  Vec3 centre = _matchP2;
  if (matchOrder == 0 && nextContainer) centre = nextContainer->_matchP2;
  if (matchOrder == 2 && previousContainer) centre = previousContainer->_matchP2;
  if (matchOrder == 1) co_await DelayMs(kMiddleWaitMs, DestroyToken());
  if (const Ref<ClickableInGameItem> item = _item) {
    item->cleared = true;
    item->PlayMatchAnimation(matchOrder, _matchP1, _matchP2, centre).Forget();
  }
  _item = nullptr;
  ResetMatchPoints();
  matchOrder = 0;
  BounceDeeply();
}

void GamePlayItemContainers::Describe(Fields<GamePlayItemContainers>& f) { f.Add(FIELD(_containers)); }

void GamePlayItemContainers::Init() {
  for (const Ref<GamePlayItemSingleContainer>& slot : _containers) slot->Init();
  _initCompleted = true;
  _gamePlayerManager = Service<Droviq_GamePlayerManager>();
  devKeys = Shared<LaunchOptions>().dev;
}

Ref<Object> GamePlayItemContainers::FlightTarget() const {
  return _containers.empty() ? Ref<Object>() : Ref<Object>(&_containers.front()->GetObject());
}

std::vector<Ref<ClickableInGameItem>> GamePlayItemContainers::GetItemList() const {
  std::vector<Ref<ClickableInGameItem>> items;
  for (const Ref<GamePlayItemSingleContainer>& slot : _containers) {
    const Ref<ClickableInGameItem> item = slot->Item();
    if (item && !item->cleared) items.push_back(item);
  }
  return items;
}

void GamePlayItemContainers::OnUndo(Ref<ClickableInGameItem> item) {
  for (const Ref<GamePlayItemSingleContainer>& slot : _containers) {
    if (slot->Item() == item) {
      slot->SwitchState(E_ContainerState::Vacant);
      return;
    }
  }
}

int GamePlayItemContainers::GetFirstVacantIndex() const {
  const int n = static_cast<int>(_containers.size());
  for (int i = n - 1; i >= 0; --i) {
    const GamePlayItemSingleContainer& slot = *_containers[static_cast<std::size_t>(i)];
    const Ref<GamePlayItemSingleContainer> next = slot.nextContainer;
    if (slot.GetContainerState() != E_ContainerState::Vacant &&
        (!next || next->GetContainerState() != E_ContainerState::Vacant)) {
      return n;
    }
    if (slot.Item() && next && next->GetContainerState() == E_ContainerState::Vacant) return i + 1;
    if (i == 0) return slot.Item() ? n : 0;
  }
  return 0;
}

void GamePlayItemContainers::CheckCanContinue(const ClickableInGameItem& item) {
  const std::vector<Ref<ClickableInGameItem>> held = GetItemList();
  if (held.size() < 6) return;
  std::map<std::string, int> counts;
  ++counts[item.id];
  for (const Ref<ClickableInGameItem>& other : held) {
    if (++counts[other->id] >= 3) return;
  }
  if (counts[item.id] >= 3) return;
  // A pick that collects the last goal wins, whatever room is left.
  if (_gamePlayerManager && _gamePlayerManager->CompletesLevel(item)) return;
  IEventBus* bus = Service<IEventBus>();
  if (CurrentGameState() == GameState::StartCoinLevel) {
    if (bus) PublishGameState(*bus, GameState::CoinLevelOutOfSpace);
  } else if (_gamePlayerManager) {
    _gamePlayerManager->OnOutOfSpace();
  }
}

bool GamePlayItemContainers::CheckInsert(const ClickableInGameItem& item, int& index) const {
  const int first = GetFirstVacantIndex();
  index = first;
  if (first == 0) return false;
  for (int j = static_cast<int>(_containers.size()) - 2; j >= 0; --j) {
    if (_containers[static_cast<std::size_t>(j)]->GetItemKey() == item.id) {
      index = j + 1;
      break;
    }
  }
  return index != GetFirstVacantIndex();
}

Task<> GamePlayItemContainers::DoInsert(Ref<ClickableInGameItem> item, int index) {
  const int n = static_cast<int>(_containers.size());
  for (int j = n - 1; j >= index + 1; --j) {
    const Ref<GamePlayItemSingleContainer>& slot = _containers[static_cast<std::size_t>(j)];
    if (slot->previousContainer && slot->previousContainer->Item()) {
      slot->animationDelay = (j - index) * kShiftDelayMs;
      slot->SwitchState(E_ContainerState::GetItemFromPrevious);
    }
  }
  const Ref<GamePlayItemSingleContainer> target = _containers[static_cast<std::size_t>(index)];
  co_await WaitUntil([target] { return !target->Item(); }, target->DestroyToken());
  if (!item) co_return;
  target->SetItem(item);
  target->SwitchState(E_ContainerState::GetItem);
}

void GamePlayItemContainers::DoAppend(Ref<ClickableInGameItem> item, int index) {
  if (index < 0 || index >= static_cast<int>(_containers.size())) return;
  const Ref<GamePlayItemSingleContainer>& slot = _containers[static_cast<std::size_t>(index)];
  slot->SetItem(std::move(item));
  slot->SwitchState(E_ContainerState::GetItem);
}

void GamePlayItemContainers::OnItemClicked(Ref<ClickableInGameItem> item) {
  if (!item) return;
  if (GetFirstVacantIndex() >= static_cast<int>(_containers.size())) return;
  if (item->id == kLightningId) return item->OnLightningItemClicked();
  if (item->id == kExtraTimeId) return item->OnExtraTimeItemClicked();
  if (item->id == kEventItemId) return item->OnEventItemItemClicked();
  item->inBar = true;
  CheckCanContinue(*item);
  if (!IsCoinLevelState(CurrentGameState()) && _gamePlayerManager) _gamePlayerManager->AddItemIntoList(item);
  int index = 0;
  if (CheckInsert(*item, index)) {
    DoInsert(item, index).Forget();
  } else {
    DoAppend(item, GetFirstVacantIndex());
  }
}

void GamePlayItemContainers::OnLateUpdate() {
  if (!_initCompleted) return;
  if (devKeys && Shared<Input>().WasKeyPressed("p")) {
    for (const Ref<GamePlayItemSingleContainer>& slot : _containers) {
      LogInfo("{} state is: {}", slot->GetObject().Name(), StateName(slot->GetContainerState()));
      if (const Ref<ClickableInGameItem> item = slot->Item()) {
        LogInfo("{} item is: {}", slot->GetObject().Name(), item->GetObject().Name());
      }
    }
  }
  for (const Ref<GamePlayItemSingleContainer>& slot : std::vector(_containers)) {
    if (slot) slot->StateMachineUpdate();
  }
}

}  // namespace zembrel::minigames::droviq
