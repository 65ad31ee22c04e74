#include "minigames/droviq/events.h"

#include <array>

#include "engine/core/shared.h"

namespace zembrel::minigames::droviq {
namespace {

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

EventCache& EventCache::Get() { return Shared<EventCache>(); }

GameState CurrentGameState() { return EventCache::Get().OnGameStateChanged.state; }

void WriteGameState(GameState state) { EventCache::Get().OnGameStateChanged.state = state; }

void PublishGameState(IEventBus& bus, GameState state) {
  OnGameStateChangedEvemt& event = EventCache::Get().OnGameStateChanged;
  event.state = state;
  bus.Publish(event);
}

}  // namespace zembrel::minigames::droviq
