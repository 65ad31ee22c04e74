#pragma once

#include <span>

#include "engine/assets/sprite.h"
#include "engine/core/math.h"
#include "engine/scene/object.h"

namespace zembrel {
class Text;
}

// Rows of sprites and the colour of a label that draws its text on a child, shared by both builds' screens.
namespace zembrel::ui {

// One image of a row: its sprite at `sizeFactor` times its own size, and `spaceLen` after it (negative overlaps the
// next).
struct ShowingSpriteInfo {
  Sprite sprite;
  float sizeFactor = 1;
  float spaceLen = 0;
};

// A new row "Area-SpriteImgs" of the images under `parent`, each at its own size times `sizeFactor`. `layout` -1 ends
// the row at the parent's right edge, 0 centres it, anything else starts it at the left edge; then it moves by
// `offset`. `align` -1 lines the images up with the first one's bottom, 1 with its top, anything else with its middle.
Ref<Object> ShowUiSprites(Object& parent, int layout, int align, Vec2 offset, float sizeFactor,
                          std::span<const ShowingSpriteInfo> spriteInfos);

// Colours the label, or its first child instead when that is named "Main".
void SetColorForRichText(Text& richText, Color color);

}  // namespace zembrel::ui
