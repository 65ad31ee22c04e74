#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace zembrel::levels {

// How a kind of map item is drawn and where it may stand.
enum class Placement { Building, Garden, Street, Road, Walker };

// One kind of map item. Its sprite (or skeleton) is drawn with the item's foot at the item's origin; sizes are canvas
// units, as the art's viewBox gives them.
struct ItemKind {
  std::string name;    // the item id of every item of this kind
  std::string sprite;  // a sprite of the city's art, or the skeleton's skin for a walker
  Vec2 size{0};
  Placement placement = Placement::Garden;
  // The hit outline, as fractions of the size around the sprite's centre.
  std::vector<Vec2> outline;
};

// The kinds that levels are made of, in a fixed order (levels depend on it).
const std::vector<ItemKind>& ItemKinds();
const ItemKind* FindKind(std::string_view name);

// Canvas units to a world unit: world sprites are as large in the world as on the canvas.
inline constexpr float kPixelsPerUnit = 78;
// The game panel's slot bar: the ratio of its length to the reference length, and the most that an item may measure
// across on one of its slots, in world units.
inline constexpr float kBarSizeRatio = 4.5f;
inline constexpr float kBarFit = 1.3f;

// The skeleton of people, with one bounding box per walking direction.
inline constexpr std::string_view kWalkerSkeleton = "data/skeletons/pavlune_walker.json";
// The skeleton of the grass tufts that stand under buildings.
inline constexpr std::string_view kGrassSkeleton = "data/skeletons/pavlune_grass.json";
inline constexpr std::string_view kWalkerDirections[] = {"LeftIn", "LeftOut", "RightIn", "RightOut"};
// Where a walker's bounding boxes lie in its skeleton's space, which has its origin at the feet.
inline constexpr float kWalkerHalfWidth = 36;
inline constexpr float kWalkerHeight = 150;

}  // namespace zembrel::levels
