#include <glm/geometric.hpp>

#include "drive/triples.h"
#include "engine/render/viewport.h"
#include "engine/view/camera.h"
#include "headless/gestures.h"
#include "minigames/pavlune/game_play.h"
#include "minigames/pavlune/level_objects.h"
#include "minigames/pavlune/map_camera.h"
#include "minigames/pavlune/map_items.h"
#include "minigames/pavlune/quote_helper.h"
#include "minigames/pavlune/slot_bar.h"

// The city's level as its automatic player sees it: the items that a tap on the map would take, and drags of the map
// that bring the others into view.
namespace zembrel::drive {
namespace {

using pavlune::ClickableItem_Pavlune;
using pavlune::GamePlay_Pavlune;

// The longest drag of the map at a time, in pixels.
constexpr float kLongestPan = 500;
// Where on an item a finger goes, in world units above its foot, nearest first: walkers and buildings stand up from it.
constexpr float kHeightsOnItem[] = {0.5f, 1.0f, 1.6f, 0.2f};

GamePlay_Pavlune* City() { return pavlune::Service<GamePlay_Pavlune>(); }

bool IsRunning() {
  const GamePlay_Pavlune* city = City();
  return city && !city->IsDestroyed() && city->LevelObject() && !city->isPaused && city->GamePanel() &&
         city->pavluneCamera;
}

// Whether a press there would land on the interface (a bar, a button, a pop-up, a goal card), which picks nothing on
// the map.
bool IsOnInterface(const GamePlay_Pavlune& city, Vec2 point) {
  const auto picker = city.pavluneCamera->GetObject().Get<pavlune::RaycastWithSortingOrder2D>();
  return picker && picker->InterfaceAt(point);
}

// The map is seen in the interface's part of the screen, the whole screen in a window of the reference's shape or
// taller, and its middle 1080 units in a wider one.
Rect MapArea() { return InterfaceArea(ScreenSize()); }
bool IsOnScreen(Vec2 point) { return MapArea().Contains(point); }

// The kind that a tap on the item sends to the bar: a stand gives its members in their order, whatever is tapped.
std::string SentKind(const ClickableItem_Pavlune& item) {
  const Ref<pavlune::Item_MorvaneEditor> editor = item.Editor();
  if (!editor) return item.id;
  Ref<pavlune::Group_MorvaneEditor> group = editor->GroupItem();
  if (!group && editor->GetObject().Parent()) group = editor->GetObject().Parent()->Get<pavlune::Group_MorvaneEditor>();
  if (!group || std::ranges::find(group->collectOrder, editor) == group->collectOrder.end() ||
      std::ranges::find(group->noneCollectOrder, editor) != group->noneCollectOrder.end()) {
    return item.id;
  }
  for (const Ref<pavlune::Item_MorvaneEditor>& member : group->collectOrder) {
    const auto next = member ? member->Get<ClickableItem_Pavlune>() : nullptr;
    if (next && !next->isOnBar && !next->isGone) return next->id;
  }
  return item.id;
}

// Every item still on the map, goals first.
std::vector<Ref<ClickableItem_Pavlune>> ItemsOnTheMap(const GamePlay_Pavlune& city) {
  std::vector<Ref<ClickableItem_Pavlune>> items;
  for (const auto* registry : {&city.GoalItems(), &city.BoardItems()}) {
    for (const auto& [id, listed] : registry->Lists()) {
      for (const Ref<ClickableItem_Pavlune>& item : listed) {
        if (item && item->clickable && !item->isOnBar && !item->isGone) items.push_back(item);
      }
    }
  }
  return items;
}

Vec2 ScreenPointOf(const GamePlay_Pavlune& city, const ClickableItem_Pavlune& item, float height) {
  return Vec2(city.pavluneCamera->WorldToScreenPoint(item.GetObject().WorldPosition() + Vec3(0, height, 0)));
}

TripleView Look() {
  const GamePlay_Pavlune& city = *City();
  TripleView view;
  if (const auto bar = city.GamePanel()->Containers()) {
    for (const Ref<ClickableItem_Pavlune>& item : bar->GetItemList()) view.bar.push_back(item->id);
  }
  for (const auto& [id, items] : city.GoalItems().Lists()) view.goals.insert(id);
  const auto picker = city.pavluneCamera->GetObject().Get<pavlune::RaycastWithSortingOrder2D>();
  if (!picker) return view;
  for (const Ref<ClickableItem_Pavlune>& item : ItemsOnTheMap(city)) {
    for (const float height : kHeightsOnItem) {
      const Vec2 point = ScreenPointOf(city, *item, height);
      if (!IsOnScreen(point) || IsOnInterface(city, point)) continue;
      const auto under = picker->ItemsAt(point);
      if (under.empty() || under.front() != item) continue;
      view.reachable.push_back({.id = SentKind(*item), .at = point});
      break;
    }
  }
  return view;
}

// Drags the map so that the first item still to find, a goal if any is left, comes towards the middle of the screen.
bool LookFurther(headless::HeadlessHost& host) {
  const GamePlay_Pavlune& city = *City();
  const std::vector<Ref<ClickableItem_Pavlune>> items = ItemsOnTheMap(city);
  if (items.empty()) return false;
  const Vec2 middle = MapArea().Center();
  Vec2 towards = middle - ScreenPointOf(city, *items.front(), kHeightsOnItem[0]);
  if (glm::length(towards) < 1) return false;
  if (glm::length(towards) > kLongestPan) towards = glm::normalize(towards) * kLongestPan;
  // The finger goes down on the map, where the drag pans it, and never on the bars.
  Vec2 from = middle - towards / 2.f;
  if (IsOnInterface(city, from) || IsOnInterface(city, from + towards)) from = middle - towards;
  const Vec3 before = city.pavluneCamera->GetObject().WorldPosition();
  headless::Drag(host, from, from + towards);
  return IsRunning() && City()->pavluneCamera->GetObject().WorldPosition() != before;
}

}  // namespace

std::optional<TripleGame> CityTriples(headless::HeadlessHost& host) {
  if (!City() || City()->IsDestroyed()) return std::nullopt;
  return TripleGame{
      .isRunning = IsRunning,
      .look = Look,
      .lookFurther = [&host] { return LookFurther(host); },
      .secondsPerPick = 0.6,
  };
}

}  // namespace zembrel::drive
