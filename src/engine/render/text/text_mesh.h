#pragma once

#include "engine/render/mesh.h"
#include "engine/render/text/text_layout.h"

namespace zembrel {

class GlyphAtlas;

// How letters are dressed. Lengths are in canvas units at the label's own size, and shrink with it.
struct TextEffects {
  float outline = 0;  // how far it reaches beyond the letter; at most about 0.13 of the size
  Color outlineColor = Color::Black();
  Vec2 shadow{0};                    // the offset of a copy of the outlined letter, drawn behind it
  std::optional<Color> shadowColor;  // the outline's colour when absent
  float shadowBlur = 0;
  // Multiplied into the letters from the top of the capitals down to the baseline.
  Color gradientTop;
  Color gradientBottom;

  bool operator==(const TextEffects&) const = default;
};

// Appends shadows, then outlines, then letters. `fullSize` is the size before any shrinking.
void BuildTextMesh(const ShapedText& text, const TextLayout& layout, const TextEffects& effects, float fullSize,
                   GlyphAtlas& atlas, Mesh& mesh);

}  // namespace zembrel
