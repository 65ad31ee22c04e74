#pragma once

#include <string>
#include <string_view>

#include "engine/assets/assets.h"
#include "engine/scene/component.h"
#include "puzzle/rules/level_info.h"

namespace zembrel::shell {

// Named sprites and board-sized pixel pictures: `Provided<MapReaderManager>()`.
class MapReaderManager : public Component {
 public:
  // Each answers no sprite for an unknown name. Sprite names are global, so they differ only in what they say.
  Sprite GetIcon(std::string_view name) const { return FindSprite(name); }
  Sprite GetUIIcon(std::string_view name) const { return FindSprite(name); }
  Sprite GetAnimIcon(std::string_view name) const { return FindSprite(name); }
  Sprite GetFontSprite(std::string_view name) const { return FindSprite(name); }
  // "#ff8800".
  Sprite GetNewTile(std::string_view name) const { return FindSprite(name); }

  // The maps are the rule tables' glyphs ("1" to "9", "A" to "Z", "Z+"), as boards. Null for an unknown name.
  const puzzle::LevelInfo* GetMap(std::string_view mapName) const;
  const puzzle::LevelInfo& GetRandomMap() const;
  int GetMapsCount() const;

  // A board cell for each pixel that is not fully transparent, column by column from the bottom.
  static puzzle::LevelInfo ReadRandomTexture2D(const Bitmap& map);
  // "ff8800".
  static std::string Color32ToHex(Rgba8 color);
};

}  // namespace zembrel::shell
