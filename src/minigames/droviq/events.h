#pragma once

#include <string>
#include <string_view>

#include "engine/scene/object.h"
#include "minigames/kit/event_bus.h"

// The game's events. Every publisher fills the one shared instance of its class in `EventCache` and publishes that.
namespace zembrel::minigames::droviq {

using minigames::EventBus;
using minigames::IEventBus;

// The value last published in `EventCache::OnGameStateChanged` is the current game state.
enum class GameState {
  BeforeStart = 0,
  Start = 1,
  Pause = 2,
  Resume = 3,
  Restart = 4,
  Victory = 5,
  Failure = 6,
  OutOfSpace = 7,
  TimeUp = 8,
  Quit = 9,
  Freeze = 10,
  Defreeze = 11,
  BackToHome = 12,
  StartCoinLevel = 13,
  CoinLevelTimeUp = 14,
  CoinLevelOutOfSpace = 15,
  CoinLevelVictory = 16,
  EmberTrailResult = 17,
};
std::string_view GameStateName(GameState state);

struct OnGameStateChangedEvemt {
  GameState state = GameState::BeforeStart;
};
// The object under the finger, whenever that changes (to none too).
struct OnTouchObjectEvent {
  Ref<Object> obj;
};
// The object under the finger as it lifts.
struct OnTouchedObjectEvent {
  Ref<Object> obj;
};
// A goal item was collected: `count` of `id` are still to collect.
struct OnGoalItemClickEvent {
  int count = 0;
  std::string id;
};
// A level's items are laid out, so `goalDic` holds its goals. After a restart it comes before the new items exist.
struct OnInGameObjectGenerateCompleted {};
// An event item of the pile was collected.
struct OnEventItemClicked {};
// The bottom bar's announcement on `Start` and `Restart`.
struct OnInGameObjectAfterClicked {};

// Coin levels, the hammer counter and the temple's animation have their events ready; no level of the game raises them
// yet.
struct OnCoinLevelBoxDestroy {};
struct OnCoinLevelGamePanelInitCompleted {};
struct OnCoinItemClicked {};
struct OnCoinLevelItemGenerateCompleted {};
struct OnPlayOldShrineAnimationEvent {};
struct OnHammerCountChangedEvent {
  int count = 0;
};

// The shared event objects of a run.
struct EventCache {
  static EventCache& Get();

  OnGameStateChangedEvemt OnGameStateChanged;
  OnTouchObjectEvent OnTouchObject;
  OnTouchedObjectEvent OnTouchedObject;
  OnGoalItemClickEvent OnGoalItemClickEvent;
  OnInGameObjectGenerateCompleted OnInGameObjectGenerateCompleted;
  OnInGameObjectAfterClicked OnInGameObjectAfterClicked;
  OnEventItemClicked OnEventItemClicked;
  OnCoinLevelBoxDestroy OnCoinLevelBoxDestroy;
  OnCoinLevelGamePanelInitCompleted OnCoinLevelGamePanelInitCompleted;
  OnCoinItemClicked OnCoinItemClicked;
  OnCoinLevelItemGenerateCompleted OnCoinLevelItemGenerateCompleted;
  OnHammerCountChangedEvent OnHammerCountChanged;
  OnPlayOldShrineAnimationEvent OnPlayOldShrineAnimation;
};

GameState CurrentGameState();
// Writes the state into the shared event without telling anyone.
void WriteGameState(GameState state);
// Writes the state and publishes the shared event on the bus.
void PublishGameState(IEventBus& bus, GameState state);

}  // namespace zembrel::minigames::droviq
