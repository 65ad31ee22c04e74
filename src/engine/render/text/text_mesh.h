#pragma once

#include "engine/render/mesh.h"
#include "engine/render/text/text_layout.h"

namespace zembrel {

class FontLibrary;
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

// Appends shadows, then outlines, then letters. `fullSize` is the size before any shrinking. With `lines`, appends
// there the index of the layout's line that each quad added belongs to.
void BuildTextMesh(const ShapedText& text, const TextLayout& layout, const TextEffects& effects, float fullSize,
                   GlyphAtlas& atlas, Mesh& mesh, std::vector<int>* lines = nullptr);

// Builds the atlas's pictures of every glyph that `characters` are drawn with in `font`, in the fonts' current
// language, so that a label showing any text made of them builds none. A label whose text changes in play, such as a
// clock or a count, would otherwise build each glyph in the frame that first shows it. Returns how many were built.
int PrepareGlyphs(FontLibrary& fonts, std::string_view font, std::string_view characters);

}  // namespace zembrel
