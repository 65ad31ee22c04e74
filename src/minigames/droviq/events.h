#pragma once

#include <string>
#include <string_view>

#include "engine/scene/object.h"
#include "minigames/kit/event_bus.h"

// The game's events, published as values on the game's bus.
namespace zembrel::minigames::droviq {

using minigames::EventBus;
using minigames::IEventBus;

// Where a visit of the game stands; its registry keeps the current one (`GameStates`).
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
// A goal item was collected: `count` of `id` are still to collect.
struct OnGoalItemClickEvent {
  int count = 0;
  std::string id;
};
// The running level's goals are all collected: the win counts from here, ahead of the show that ends with `Victory`.
struct OnLevelWonEvent {};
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

// The current state of one visit, kept by the visit's registry. A published state is set before the bus's listeners
// hear it; a written one is heard by nobody (the freeze booster puts the state back under its own announcement).
class GameStates {
 public:
  GameState Current() const { return current; }
  void Write(GameState state) { current = state; }
  void Publish(IEventBus& bus, GameState state);

 private:
  GameState current = GameState::BeforeStart;
};

// The running visit's state; `BeforeStart` while no visit runs.
GameState CurrentGameState();
// Whether the level is being played: started or resumed, and not under a pop-up that stops it.
bool LevelInPlay();
// Sets the visit's state without telling anyone.
void WriteGameState(GameState state);
// Sets the visit's state and announces it on the bus.
void PublishGameState(IEventBus& bus, GameState state);

}  // namespace zembrel::minigames::droviq
