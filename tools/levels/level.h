#pragma once

#include <string>
#include <vector>

#include "levels/catalogue.h"

namespace zembrel::levels {

enum class EditType { Board, Patch, Target };

// One item of a level, in the map's space: x across from the map's centre, y up, in world units.
struct PlacedItem {
  std::string objectName;
  const ItemKind* kind = nullptr;
  Vec2 position{0};
  float scale = 1;
  bool flip = false;
  EditType editType = EditType::Board;
  int sortingOrder = 0;
  std::string pathId;  // empty for an item that stands
  float elapsedTimeRate = 0;
};

struct MapPath {
  std::string id;
  std::vector<Vec2> points;
};

// Items that are collected in the order of `collectOrder` (indices into `members`), whichever of them is tapped.
struct ItemGroup {
  std::string objectName;
  Vec2 position{0};
  std::vector<PlacedItem> members;  // positions relative to the group
  std::vector<int> collectOrder;
};

// Scenery under the items: lawns, roads and squares. Never tapped.
struct GroundPiece {
  std::string sprite;
  Vec2 position{0};
  Vec2 size{0};  // canvas units
  int sortingOrder = 0;
};

enum class Difficulty { Normal, Hard, VeryHard };

struct Level {
  int number = 1;  // counted from 1
  std::string name;
  int timeLimit = 180;
  Difficulty difficulty = Difficulty::Normal;
  bool grassEffect = true;
  Vec2 mapSize{36, 66};
  std::vector<GroundPiece> ground;
  std::vector<PlacedItem> board;
  std::vector<PlacedItem> target;
  std::vector<ItemGroup> groups;
  std::vector<MapPath> paths;
};

// The map's centre in the world: the map camera looks at x = 100.
inline constexpr float kMapCentreX = 100;
// Items stand on the map with sorting orders below the picked item's bar look.
inline constexpr int kHighestMapOrder = 39;

const char* DifficultyName(Difficulty difficulty);
const char* EditTypeName(EditType type);
// "PavluneLevel007".
std::string LevelName(int number);
// "pavlune_level_007": the bundle that holds that level.
std::string LevelBundle(int number);

}  // namespace zembrel::levels
