#pragma once

#include "drawing.h"
#include "oven.h"

namespace zembrel::bake {

// Orders the atlas pages and standalone pictures of an art folder, and answers the text of sprites.json.
// Each SVG file gets pages of its own, so a screen loads only the art that it shows.
std::string BakeArt(const fs::path& folder, const Palette& palette, Oven& oven);

// A PNG that shows the drawings on the game's sky, with their names.
std::string ContactSheet(const std::vector<Drawing>& drawings);

}  // namespace zembrel::bake
