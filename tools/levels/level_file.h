#pragma once

#include <string>
#include <vector>

#include "levels/level.h"

namespace zembrel::levels {

// The scope of the city game's components, which level templates name in full.
inline constexpr std::string_view kScope = "pavlune";

// The level as an object template: `LevelSettings` and the map's drag area on the root, whose first child is the map
// with "Board", "Target", "Group" and "PathRoot", and the lawns and roads under them.
std::string LevelTemplate(const Level& level);

// An item of a kind on its own, at the origin: what the goal cards copy to show a goal.
std::string ItemTemplate(const ItemKind& kind);

// The level list and the level container of the game's bundle, in the order of play.
std::string LevelListTemplate(const std::vector<Level>& levels);

}  // namespace zembrel::levels
