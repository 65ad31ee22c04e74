#pragma once

#include <map>
#include <memory>
#include <vector>

#include "engine/assets/texture.h"
#include "engine/core/math.h"

namespace zembrel {

class FontFace;

// Pictures of the glyphs drawn so far. Letters are distance fields, so one picture serves every size, outline and
// shadow; emoji are colour pictures.
class GlyphAtlas {
 public:
  static constexpr int kFieldPageSize = 1024;
  static constexpr float kTexelsPerEm = 72;

  struct Glyph {
    const Texture* texture = nullptr;  // none for a blank; lives as long as the atlas
    Rect bounds;                       // in ems from the pen, y up; includes a field's reach
    Vec2 uvMin{0};
    Vec2 uvMax{0};
  };

  const Glyph& Get(FontFace& face, unsigned glyph);
  // The glyphs built so far, blanks included.
  size_t Count() const { return glyphs.size(); }

 private:
  // Fills pages of one kind in rows.
  struct Pages {
    Glyph Add(int width, int height, const void* texels, const Rect& bounds);

    TextureKind kind;
    int size;
    int gap;
    std::vector<std::shared_ptr<Texture>> textures{};
    Vec2Int pen{0};
    int rowHeight = 0;
  };

  Glyph AddLetter(FontFace& face, unsigned glyph);
  Glyph AddEmoji(FontFace& face, unsigned glyph);

  Pages fields{TextureKind::DistanceField, kFieldPageSize, 1};
  Pages pictures{TextureKind::Picture, 512, 8};
  std::map<std::pair<const FontFace*, unsigned>, Glyph> glyphs;
};

}  // namespace zembrel
