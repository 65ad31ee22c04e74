/*
 * Turns the object tree of an instantiated level into clickable items filed by id in the board and
 * goal registries, and steers the compass needle over goal items. `Map` walks the map root's
 * folders, adds and registers a clickable component for each item it accepts, and sets still grass
 * poses and moving paths on the way. The needle works on lists of the same item handles: `Point`
 * fills a queue, `MoveOn` takes the next usable entry from it, and `Park` hides the needle when
 * none is left.
 */
#include "minigames/pavlune/level_items.h"

#include <algorithm>

#include "engine/async/tween.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/scene/object_tweens.h"
#include "minigames/pavlune/catalogues.h"
#include "minigames/pavlune/map_items.h"
#include "minigames/pavlune/skeletal_hit_areas.h"

namespace zembrel::pavlune {
namespace {

constexpr int kGrassPoses = 3;
constexpr Vec3 kNeedleOffset{0, -1, -10};
constexpr float kNeedleBob = -0.5f;
constexpr float kNeedleBobSeconds = 0.3f;

// The map root's folder of that name: the root is the level object's first child.
Ref<Object> MapFolder(Object& levelObject, const std::string& name) {
  const Ref<Object> root = levelObject.ChildCount() > 0 ? levelObject.Child(0) : nullptr;
  return root ? root->Find(name) : nullptr;
}

}  // namespace

bool IsPresent(const Ref<ClickableItem_Pavlune>& item) { return item && !item->isGone; }

bool IsOnMap(const Ref<ClickableItem_Pavlune>& item) { return IsPresent(item) && item->clickable && !item->isOnBar; }

void LevelItemMapper::Map(Object& levelObject, ItemRegistry& board, ItemRegistry& goals) const {
  // A registry keeps its ids in the order they were first added, so this walk, with groups last,
  // also sets the order in which the compass meets the goals.
  for (const auto& [folder, registry] : {std::pair{"Board", &board}, std::pair{"Target", &goals}}) {
    const Ref<Object> items = MapFolder(levelObject, folder);
    if (!items) continue;
    for (const Ref<Object>& child : items->Children()) {
      const auto editor = child->Get<Item_MorvaneEditor>();
      if (!editor) {
        LogError("{} is in the level's items but has no Item_MorvaneEditor; it is left out", child->Path());
        continue;
      }
      PresetGrassUnderBuilding(*child);
      const Ref<ClickableItem_Pavlune> item = AddItem(*child, *editor);
      registry->Append(item->id, item);
      SetItemMovingPath(*child);
    }
  }
  if (const Ref<Object> groups = MapFolder(levelObject, "Group")) MapGroupItem(*groups, board, goals);
}

void LevelItemMapper::MapGroupItem(Object& groups, ItemRegistry& board, ItemRegistry& goals) const {
  for (const Ref<Object>& group : groups.Children()) {
    const auto editor = group->Get<Item_MorvaneEditor>();
    if (!editor || editor->GetItemType() != ItemType::GroupItem) continue;
    PresetGrassUnderBuilding(*group);
    for (const Ref<Object>& member : group->Children()) {
      const auto memberEditor = member->Get<Item_MorvaneEditor>();
      // A Patch member gets no clickable component and no registry entry here, so it does not
      // count towards the board or the goals.
      if (!memberEditor || memberEditor->EditType() == Item_EditType::Patch) continue;
      const Ref<ClickableItem_Pavlune> item = AddItem(*member, *memberEditor);
      (memberEditor->EditType() == Item_EditType::Target ? goals : board).Append(item->id, item);
    }
    // Members move with their group and get no path of their own.
    SetItemMovingPath(*group);
  }
}

Ref<ClickableItem_Pavlune> LevelItemMapper::AddItem(Object& itemObject, const Item_MorvaneEditor& editor) const {
  const auto item = editor.GetItemType() == ItemType::SkeletalItem
                        ? Ref<ClickableItem_Pavlune>(itemObject.Add<ClickableItem_Pavlune_Skeletal>())
                        : itemObject.Add<ClickableItem_Pavlune>();
  item->id = ItemId(editor);
  // Inactive children are searched too, so hit areas that start switched off are still
  // initialised.
  if (const auto hits = itemObject.GetInChildren<SkeletalClickDetection>(Inactive::Include)) hits->Init();
  return item;
}

// The id is the registry key: two items whose aliases are the same share one list, even if their
// own names differ. An empty alias falls back to the item's own name.
std::string LevelItemMapper::ItemId(const Item_MorvaneEditor& editor) const {
  if (aliases && aliases->ItemAlias()) {
    std::string alias = aliases->ItemAlias()->GetItemName(editor);
    if (!alias.empty()) return alias;
  }
  return editor.ItemName();
}

void LevelItemMapper::PresetGrassUnderBuilding(Object& item) const {
  const auto editor = item.Get<Item_MorvaneEditor>();
  if (!editor || !editor->hasGrassEffect) return;
  for (const Ref<Object>& child : item.Children()) {
    if (!child->IsActive() || child->Name().find("GrassUnderBuilding") == std::string::npos) continue;
    const auto skeleton = child->GetInChildren<SkeletonAnimation>(Inactive::Include);
    if (!skeleton || !skeleton->Player().IsLoaded()) continue;
    const std::string pose = fmt::format("Glass{}", Shared<Random>().Range(1, kGrassPoses + 1));
    // A skeleton without the drawn pose is left as it was; no other pose is tried.
    if (!skeleton->Player().HasAnimation(pose)) continue;
    skeleton->Player().SetAnimation(0, pose, false);
    // With a time scale of zero the animation does not advance, so it serves as a still picture.
    skeleton->Player().SetTimeScale(0);
  }
}

void LevelItemMapper::SetItemMovingPath(Object& item) const {
  const auto editor = item.Get<Item_MorvaneEditor>();
  if (!editor || !editor->HaveMovingPath()) return;
  // Paths are looked up through the container, not through the object given to `Map`, so the level
  // must already be the container's first child when `Map` runs.
  const Ref<Object> level = levelContainer && levelContainer->ChildCount() > 0 ? levelContainer->Child(0) : nullptr;
  const Ref<Object> root = level && level->ChildCount() > 0 ? level->Child(0) : nullptr;
  const Ref<Object> node = root ? root->Find("PathRoot/" + editor->selectedPathID) : nullptr;
  if (!node) {
    LogError("{}: no path \"{}\" under PathRoot, so it stands still", item.Path(), editor->selectedPathID);
    return;
  }
  std::vector<Vec3> points;
  // The order of the child objects is the order of travel; `SetPath` then shifts the points to
  // where the item stands.
  for (const Ref<Object>& point : node->Children()) points.push_back(point->WorldPosition());
  editor->SetPath(std::move(points));
}

// With a count of 3, two items of the first id on the map and five of the second, the queue
// becomes two of the first and one of the second. A count of zero, or no item on the map, ends in
// `Park` through `MoveOn`.
void CompassNeedle::Point(const ItemLists& goals, int count) {
  queue.clear();
  for (const auto& [id, items] : goals) {
    int queuedOfId = 0;
    for (const auto& item : items) {
      if (static_cast<int>(queue.size()) >= count || queuedOfId >= count) break;
      if (!IsOnMap(item)) continue;
      queue.push_back(item);
      ++queuedOfId;
    }
    if (static_cast<int>(queue.size()) >= count) break;
  }
  MoveOn();
}

void CompassNeedle::MoveOn() {
  // Items that were picked or struck while they waited in the queue are passed over.
  while (!queue.empty() && !IsOnMap(queue.front())) queue.pop_front();
  if (queue.empty()) {
    Park();
    return;
  }
  const Ref<ClickableItem_Pavlune> next = queue.front();
  // The item leaves the queue before the needle goes to it, so the queue holds just the items
  // still to come and `target` holds the current one.
  queue.pop_front();
  PointAt(*next);
}

void CompassNeedle::PointAt(ClickableItem_Pavlune& item) {
  item.isUnderCompass = true;
  target = &item;
  pointing = true;
  // Without a needle object the target and `Pointing()` are still kept up to date; there is just
  // nothing to draw.
  if (!needle) return;
  // The previous bob loops forever and would go on pulling at the needle beside the new one.
  KillTweens(needle);
  needle->SetActive(true);
  needle->SetWorldPosition(item.GetObject().WorldPosition() + kNeedleOffset);
  // The needle is placed in world space first and keeps that pose when it changes parent; the bob
  // then runs in the item's local space, so it rides along with a moving item.
  needle->SetParent(item.GetObject(), KeepPose::World);
  TweenY(needle, Space::Local, kNeedleBob, kNeedleBobSeconds)
      .SetEase(Ease::InOutSine)
      .SetLoops(kLoopForever, LoopType::Yoyo);
}

void CompassNeedle::Park() {
  if (target) target->isUnderCompass = false;
  target = nullptr;
  pointing = false;
  if (!needle) return;
  KillTweens(needle);
  // Leaving the item's object matters even though the needle is hidden next: as its child, it
  // would stay tied to whatever happens to that item.
  if (home) needle->SetParent(home, KeepPose::World);
  needle->SetActive(false);
}

void CompassNeedle::Clear() {
  Park();
  queue.clear();
}

}  // namespace zembrel::pavlune
