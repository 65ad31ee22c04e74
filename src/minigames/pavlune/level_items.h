#pragma once

#include <deque>
#include <string>
#include <vector>

#include "minigames/pavlune/item_book.h"
#include "minigames/pavlune/panel_links.h"

namespace zembrel::pavlune {

class ItemAliasManager;
class Item_MorvaneEditor;

// Not destroyed by a match or a strike.
bool IsPresent(const Ref<ClickableItem_Pavlune>& item);
// Still on the map, where the player or a booster may take it.
bool IsOnMap(const Ref<ClickableItem_Pavlune>& item);

using ItemRegistry = Registry<Ref<ClickableItem_Pavlune>>;

// Puts a level's items on the map: each gets its clickable component, its id, its frozen grass pose and its path, and
// goes into the board or the goal registry.
class LevelItemMapper {
 public:
  // `levelContainer` holds the instantiated level, under which the paths are looked up.
  LevelItemMapper(Ref<ItemAliasManager> aliases, Ref<Object> levelContainer)
      : aliases(std::move(aliases)), levelContainer(std::move(levelContainer)) {}

  // The children of the map's "Board", then of "Target", then the members of each group under "Group".
  void Map(Object& levelObject, ItemRegistry& board, ItemRegistry& goals) const;
  // The alias table's name of the item, else its own.
  std::string ItemId(const Item_MorvaneEditor& editor) const;

 private:
  void MapGroupItem(Object& groups, ItemRegistry& board, ItemRegistry& goals) const;
  Ref<ClickableItem_Pavlune> AddItem(Object& itemObject, const Item_MorvaneEditor& editor) const;
  void PresetGrassUnderBuilding(Object& item) const;
  void SetItemMovingPath(Object& item) const;

  Ref<ItemAliasManager> aliases;
  Ref<Object> levelContainer;
};

// The compass: a queue of goal items still on the map and the needle that bobs over the first of them, riding along
// as a child of that item.
class CompassNeedle {
 public:
  CompassNeedle() = default;
  // `needle` is parked, hidden, under `home` while it points at nothing.
  CompassNeedle(Ref<Object> needle, Ref<Object> home) : needle(std::move(needle)), home(std::move(home)) {}

  bool Pointing() const { return pointing; }
  // Queues up to `count` goal items on the map, at most `count` of one id, in registry order, and points at the
  // first of them.
  void Point(const ItemLists& goals, int count);
  // The item under the needle was taken: on to the next queued item still on the map, or parked.
  void MoveOn();
  // Parked, and the queue emptied.
  void Clear();

 private:
  void PointAt(ClickableItem_Pavlune& item);
  void Park();

  Ref<Object> needle;
  Ref<Object> home;
  std::deque<Ref<ClickableItem_Pavlune>> queue;
  Ref<ClickableItem_Pavlune> target;
  bool pointing = false;
};

}  // namespace zembrel::pavlune
