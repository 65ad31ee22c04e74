#pragma once

#include <string>
#include <vector>

#include "engine/scene/component.h"
#include "minigames/pavlune/scope.h"

// What the play, the slot bar, the map items and the map camera need of the panels that show a level. The panels
// implement these; the play engine holds them while they live.
namespace zembrel::pavlune {

class ClickableItem_Pavlune;
class ItemContainers_Pavlune;

// Item ids and the items of each on the map, in the order the ids were first registered.
using ItemLists = std::vector<std::pair<std::string, std::vector<Ref<ClickableItem_Pavlune>>>>;

// The game panel: the bars over the map, the booster buttons and the freeze overlay.
class IGamePanel {
 public:
  virtual ~IGamePanel() = default;

  // The magnet, undo, compass, freeze and pause buttons together.
  virtual void SetButtonsInteractable(bool value) = 0;
  // Fades the freeze overlay out.
  virtual void DisableFreezeEffect() = 0;
  // The share of the panel's height that the top (bottom) bar covers; -1 when the panel's rectangles are missing.
  virtual float GetTopPartial() const = 0;
  virtual float GetBottomPartial() const = 0;
  virtual Ref<ItemContainers_Pavlune> Containers() const = 0;
  // A slot's item size is its stored bar size times this.
  virtual float BarsizeRatio() const = 0;
  // Points as near to and as far from the first slot as items that fly for the shortest and the longest time.
  virtual Ref<Object> MinFlytimeAnchor() const = 0;
  virtual Ref<Object> MaxFlytimeAnchor() const = 0;
};

// The goal cards over the map, one per goal id.
class IGoalsBar {
 public:
  virtual ~IGoalsBar() = default;

  // Builds a card per id, with the number of items of that id to collect.
  virtual Task<> Init(ItemLists goalDic) = 0;
  virtual void OnGoalItemClicked(const std::string& id) = 0;
  virtual void OnGoalItemUndo(const std::string& id) = 0;
  virtual void Clear() = 0;
};

}  // namespace zembrel::pavlune
