#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "older/level_info.h"

namespace zembrel {
class Random;
class Sprite;
}  // namespace zembrel

namespace zembrel::older {

// Pixel pictures that a classic game may open on: every visible pixel a block of its colour, as six lowercase hex
// digits. The pictures are "data/older/PixelMaps.json": rows from the top, one letter of the palette a pixel, "." none.
class MapReader {
 public:
  struct PixelMap {
    std::string name;
    std::vector<std::string> rows;
  };

  // Throws std::runtime_error, naming the file, when it does not parse.
  static MapReader FromText(const std::string& text);
  // The shipped pictures, read once for the launch; none when the file is missing.
  static const MapReader& Shipped();

  int GetPixelMapCount() const { return static_cast<int>(maps.size()); }
  // The first picture of exactly that name; none when no picture has it.
  const PixelMap* GetMap(std::string_view name) const;
  LevelInfo ReadRandomTexture2D(Random& random) const;
  // Columns from the left, each from the bottom row up.
  LevelInfo ReadTexture2D(const PixelMap& map) const;
  // Channels from 0 to 1, each to the nearest of 0 to 255 (a half to the even one).
  static std::string Color32ToHex(float r, float g, float b);
  // The tile that paints a picture's colour, named "#" and its six lowercase hex digits; the name is compared exactly,
  // and none answers a name that no tile has.
  static Sprite GetTile(std::string_view name);

 private:
  std::vector<PixelMap> maps;
  std::vector<std::pair<char, std::string>> palette;
};

}  // namespace zembrel::older
