/*
 * Finds glyph boards in the rule tables of the provided data manager, and turns bitmaps into
 * boards of the same type. It keeps no copy of the tables: lookups go to them directly, and what
 * GetMap and GetRandomMap answer lives inside them.
 */
#include "shell/art/map_reader_manager.h"

#include "engine/core/random.h"
#include "engine/core/shared.h"
#include "puzzle/rules/rule_tables.h"

namespace zembrel::shell {
namespace {

const auto& Maps() { return Provided<puzzle::GameJsonDataManager>().allClearGlyphs; }

}  // namespace

ZEMBREL_COMPONENT(MapReaderManager);

const puzzle::LevelInfo* MapReaderManager::GetMap(std::string_view mapName) const {
  for (const auto& [name, level] : Maps()) {
    if (name == mapName) return &level;
  }
  return nullptr;
}

const puzzle::LevelInfo& MapReaderManager::GetRandomMap() const {
  const auto& [name, level] = Shared<Random>().Pick(Maps());
  return level;
}

int MapReaderManager::GetMapsCount() const { return static_cast<int>(Maps().size()); }

puzzle::LevelInfo MapReaderManager::ReadRandomTexture2D(const Bitmap& map) {
  puzzle::LevelInfo level;
  for (int x = 0; x < map.width; ++x) {
    for (int y = 0; y < map.height; ++y) {
      const Rgba8 pixel = map.GetPixel(x, y);
      // The colour text leaves alpha out, so a half-transparent pixel gives the same cell as an
      // opaque one.
      if (pixel.a != 0) level.board.push_back({{x, y}, Color32ToHex(pixel), ""});
    }
  }
  return level;
}

std::string MapReaderManager::Color32ToHex(Rgba8 color) {
  // Padded to two digits each, so that the text has six characters: (255, 136, 0) gives "ff8800".
  return fmt::format("{:02x}{:02x}{:02x}", color.r, color.g, color.b);
}

}  // namespace zembrel::shell
