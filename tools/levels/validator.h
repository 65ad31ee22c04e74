#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace zembrel::levels {

// What a level may use: the sprites of the city's art with their sizes (canvas units), and its skeletons.
struct Art {
  std::map<std::string, Vec2> sprites;
  struct Skeleton {
    std::vector<std::string> animations;
    // Bounding boxes shown in the set-up pose: slot name and the lowest y of its box.
    std::map<std::string, float> boxes;
  };
  std::map<std::string, Skeleton> skeletons;  // by the path that a template names
};

// Reads the symbols of every SVG file under `bundle`/art (repeated for their colours), and the skeletons under
// `bundle`/data/skeletons. Throws std::runtime_error naming the file when one cannot be read.
Art ReadArt(const std::filesystem::path& bundle, const std::filesystem::path& palette);

// Every way in which a level template breaks the rules of a playable level; empty when it keeps them all:
// - a `LevelSettings` with a time limit, and a map whose first child holds "Board", "Target", "Group" and "PathRoot";
// - at least one goal and one board item; no id among both; every id's count a multiple of three;
// - each item's visual as its first child, with a sprite of the art and a polygon collider inside the sprite, or a
//   skeleton with bounding boxes (four, one per direction, for a walker on a path); its origin at its foot;
//   a bar size and offset; sorting orders under 40;
// - paths of two or more diagonal legs, under "PathRoot" by the id that the item names;
// - groups whose order names all their members and can be followed with seven slots.
std::vector<std::string> ValidateLevel(const std::string& templateText, const Art& art);

}  // namespace zembrel::levels
