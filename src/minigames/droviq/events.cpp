/*
 * Keeps the visit's current game state and announces its changes on the bus. The free functions
 * find the visit's `GameStates` through the locator, so callers need no reference to it, and they
 * still work while there is none.
 */
#include "minigames/droviq/events.h"

#include <array>

#include "minigames/droviq/quote_helper.h"

namespace zembrel::minigames::droviq {
namespace {

// Indexed by the enum's value, so the order here must follow `GameState`; a state added without a
// name reads as "Unknown".
constexpr std::array<std::string_view, 18> kStateNames = {
    "BeforeStart",
    "Start",
    "Pause",
    "Resume",
    "Restart",
    "Victory",
    "Failure",
    "OutOfSpace",
    "TimeUp",
    "Quit",
    "Freeze",
    "Defreeze",
    "BackToHome",
    "StartCoinLevel",
    "CoinLevelTimeUp",
    "CoinLevelOutOfSpace",
    "CoinLevelVictory",
    "EmberTrailResult",
};

}  // namespace

std::string_view GameStateName(GameState state) {
  const auto index = static_cast<std::size_t>(state);
  return index < kStateNames.size() ? kStateNames[index] : "Unknown";
}

void GameStates::Publish(IEventBus& bus, GameState state) {
  current = state;
  bus.Publish(OnGameStateChangedEvemt{state});
}

GameState CurrentGameState() {
  const GameStates* states = ServiceIfAny<GameStates>();
  return states ? states->Current() : GameState::BeforeStart;
}

bool LevelInPlay() {
  const GameState state = CurrentGameState();
  return state == GameState::Start || state == GameState::Resume;
}

void WriteGameState(GameState state) {
  if (GameStates* states = ServiceIfAny<GameStates>()) states->Write(state);
}

void PublishGameState(IEventBus& bus, GameState state) {
  // Without a visit's registry the event still goes out, but `CurrentGameState` stays at
  // `BeforeStart`.
  if (GameStates* states = ServiceIfAny<GameStates>()) return states->Publish(bus, state);
  bus.Publish(OnGameStateChangedEvemt{state});
}

}  // namespace zembrel::minigames::droviq
