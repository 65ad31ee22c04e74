#include <map>
#include <nlohmann/json.hpp>

#include "drive/command.h"
#include "drive/triples.h"
#include "engine/core/errors.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/world.h"
#include "engine/view/camera.h"
#include "headless/gestures.h"
#include "minigames/droviq/events.h"
#include "minigames/droviq/play/clickable_item.h"
#include "minigames/droviq/play/game_player_manager.h"
#include "minigames/droviq/play/slot_bar.h"
#include "minigames/droviq/quote_helper.h"
#include "minigames/droviq/timer.h"

// Droviq's pile, for tests and the automatic player: what lies where, and picks through real pointer events.
namespace zembrel::drive {
namespace {

using minigames::droviq::ClickableInGameItem;
using minigames::droviq::Droviq_GamePlayerManager;

Droviq_GamePlayerManager& Field() {
  auto* field = minigames::droviq::ServiceIfAny<Droviq_GamePlayerManager>();
  if (!field) throw InvalidOperation("Droviq is not running");
  return *field;
}

Vec2 ScreenPoint(const ClickableInGameItem& item) {
  const Ref<Camera> camera = Camera::Main();
  if (!camera) throw InvalidOperation("there is no camera");
  return Vec2(camera->WorldToScreenPoint(item.GetObject().WorldPosition()));
}

// Whether a finger on the item's middle touches that item, and not one above it.
bool IsReachable(const ClickableInGameItem& item) {
  const Ref<Camera> camera = Camera::Main();
  const auto hit = Shared<PhysicsWorld>().Raycast(camera->ScreenPointToRay(ScreenPoint(item)), 1000, 1 << 8);
  return hit && hit->body && &hit->body->GetObject() == &item.GetObject();
}

std::vector<Ref<ClickableInGameItem>> FieldItems() {
  std::vector<Ref<ClickableInGameItem>> items;
  for (const Ref<ClickableInGameItem>& item : Field().AllObjList()) {
    if (item && !item->inBar && item->_isClickable) items.push_back(item);
  }
  return items;
}

std::vector<std::string> BarIds() {
  std::vector<std::string> ids;
  if (auto* bar = Field().Containers()) {
    for (const auto& item : bar->GetItemList()) ids.push_back(item->id);
  }
  return ids;
}

Json Pile(const Call&) {
  Droviq_GamePlayerManager& field = Field();
  Json items = Json::array();
  for (const Ref<ClickableInGameItem>& item : FieldItems()) {
    const Vec2 at = ScreenPoint(*item);
    items.push_back({{"name", item->GetObject().Name()},
                     {"id", item->id},
                     {"reachable", IsReachable(*item)},
                     {"at", {at.x, at.y}}});
  }
  const auto* timer = minigames::droviq::ServiceIfAny<minigames::droviq::Timer>();
  const auto& level = field.CurrentLevel();
  return {{"state", minigames::droviq::GameStateName(minigames::droviq::CurrentGameState())},
          {"timeLeft", level && timer ? level->duration - timer->CurrentLevelTime : 0},
          {"goals", field.GoalDic()},
          {"board", field.BoardDic()},
          {"bar", BarIds()},
          {"items", items}};
}

Ref<ClickableInGameItem> Named(const std::string& name) {
  for (const Ref<ClickableInGameItem>& item : FieldItems()) {
    if (item->GetObject().Name() == name || item->id == name) return item;
  }
  throw InvalidArgument(fmt::format("no pickable item of the pile is named {}", name));
}

Json Pick(const Call& call) {
  const Ref<ClickableInGameItem> item = Named(call.Text(0));
  headless::Tap(call.host, ScreenPoint(*item));
  call.host.Wait(0.1);
  return item->inBar;
}

Json Slide(const Call& call) {
  const Ref<ClickableInGameItem> from = Named(call.Text(0));
  const Ref<ClickableInGameItem> to = Named(call.Text(1));
  headless::Hold(call.host, ScreenPoint(*from), ScreenPoint(*to));
  headless::LetGo(call.host);
  call.host.Wait(0.1);
  return {{"picked", to->inBar}, {"passedOver", from->inBar}};
}

// Plays one of an animal's four animations, as its idle calls and the game's own callers do.
Json Animal(const Call& call) {
  auto* animal = dynamic_cast<minigames::droviq::ClickableAnimal*>(Named(call.Text(0)).Get());
  if (!animal) throw InvalidArgument(fmt::format("{} is no animal of the pile", call.Text(0)));
  const std::string animation = call.Text(1);
  using Play = void (minigames::droviq::ClickableAnimal::*)();
  const std::pair<std::string_view, Play> plays[] = {
      {"Howl", &minigames::droviq::ClickableAnimal::PlayHowlAnimation},
      {"DriveLeg", &minigames::droviq::ClickableAnimal::PlayDriveLegAnimation},
      {"Walk", &minigames::droviq::ClickableAnimal::PlayWalkAnimation},
      {"Empty", &minigames::droviq::ClickableAnimal::SetEmptyAnimation},
  };
  for (const auto& [name, play] : plays) {
    if (name == animation) {
      (animal->*play)();
      return animation;
    }
  }
  throw InvalidArgument(fmt::format("an animal plays Howl, DriveLeg, Walk or Empty, not {}", animation));
}

}  // namespace

std::optional<TripleGame> DroviqTriples() {
  if (!minigames::droviq::ServiceIfAny<Droviq_GamePlayerManager>()) return std::nullopt;
  return TripleGame{
      .isRunning =
          [] {
            const minigames::droviq::GameState state = minigames::droviq::CurrentGameState();
            return minigames::droviq::ServiceIfAny<Droviq_GamePlayerManager>() &&
                   (state == minigames::droviq::GameState::Start || state == minigames::droviq::GameState::Resume);
          },
      .look =
          [] {
            TripleView view{.bar = BarIds()};
            for (const auto& [id, count] : Field().GoalDic()) view.goals.insert(id);
            for (const Ref<ClickableInGameItem>& item : FieldItems()) {
              if (IsReachable(*item)) view.reachable.push_back({.id = item->id, .at = ScreenPoint(*item)});
            }
            return view;
          },
  };
}

std::vector<Command> PileCommands() {
  return {
      {"pile", "", "Droviq's pile: the state, the time left, goals, board, bar and the pickable items on screen", Pile},
      {"pick", "NAME", "taps that item of the pile (its object's name or its id)", Pick},
      {"slide", "FROM TO", "presses on one item, slides onto another and lets go there", Slide},
      {"animal", "NAME ANIMATION", "plays an animal's Howl, DriveLeg, Walk or Empty (its pose at rest)", Animal},
  };
}

}  // namespace zembrel::drive
