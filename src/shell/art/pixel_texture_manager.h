#pragma once

#include <string>
#include <vector>

#include "engine/assets/sprite.h"
#include "engine/scene/component.h"

namespace zembrel::shell {

struct PixelTile {
  std::string colorKey;  // "#ff8800", the name of its tile sprite.
  Vec2Int position;      // From the picture's bottom left.
};

// A picture as tiles, in the order in which they are revealed: the most frequent colour first.
struct PixelTiles {
  std::vector<PixelTile> tiles;
  Vec2Int size{0};
};

struct PixelTextureInfo {
  int pageIndex = 0;
  int tileIndex = 0;  // How many tiles of that page are revealed.
};

// The daily challenge's pictures, one a page, and the player's progress through them:
// `Provided<PixelTextureManager>()`. The asset named by `pictures` draws them in letters, top row first; a letter
// that the palette lacks is transparent:
//
//   {"palette": {"r": "#ff5a6e"}, "pictures": [{"name": "heart", "rows": ["r.r", "rrr", ".r."]}]}
class PixelTextureManager : public Component {
 public:
  static void Describe(Fields<PixelTextureManager>& f);

  // The pictures repeat. A negative page has none: no sprite, and no tiles.
  Sprite GetPixelSprite(int index);
  PixelTiles AnalyzePixelColors(int pageIndex);
  // A colour that has no tile sprite is left out.
  static PixelTiles AnalyzePixelColors(const Bitmap& picture);
  static Sprite GetColorSprite(std::string_view colorKey);
  static std::string ColorToHex(Color color) { return color.ToHex(); }

  // In the player's cloud record. Both numbers travel together, and nobody waits for the write. The service refuses a
  // place behind the one that it holds, so a device with an old copy cannot undo another's wins.
  static Task<PixelTextureInfo> GetPixelTextureInfo();
  static void SetPixelTextureInfo(int pageIndex, int tileIndex);
  // Moves on from the finished page `pageIndex`, on which this device shows `tilesShown` tiles, to the next page's
  // first tile, only where the service holds at least those tiles there: where it holds fewer, having refused a win
  // whose tiles this device showed before the answer, it refuses the turn, and the place stays where it holds it. Tiles
  // that it holds beyond those shown, from another device, go on to the next page. Tiles held as a text or a fraction
  // that reads as those shown turn the page too, as nothing can be taken from them.
  static void TurnPage(int pageIndex, int tilesShown);

 private:
  struct Picture {
    std::string name;
    Bitmap pixels;
  };

  const Picture* FindPage(int index);

  std::string pictures;
  std::vector<Picture> loaded;
};

}  // namespace zembrel::shell
