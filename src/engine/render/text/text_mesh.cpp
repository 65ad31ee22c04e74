/*
 * Turns text that has been shaped and laid out into quads at the end of a mesh. BuildTextMesh
 * sends one Builder over the whole layout up to three times, once a layer, and the layers differ
 * only in colour, offset, growth and blur. Glyphs come from the atlas either as distance fields,
 * so that one image serves letter, outline and shadow, or as pictures, which appear in the
 * letters' layer alone. PrepareGlyphs takes the same road through Shape and the atlas ahead of
 * time, without building a mesh.
 */
#include "engine/render/text/text_mesh.h"

#include "engine/core/unicode.h"
#include "engine/render/text/font_library.h"
#include "engine/render/text/glyph_atlas.h"
#include "engine/render/text/shaping.h"

namespace zembrel {
namespace {

// The shift to the right for each unit above the baseline: a corner 30 units up moves by 6, and
// one below the baseline moves left.
constexpr float kItalicSlant = 0.2f;
constexpr float kUnderlineDrop = 0.17f;
constexpr float kUnderlineThickness = 0.07f;
// Texels kept around a letter for its smooth edge, enough for the smallest text in the smallest window.
constexpr float kEdgeTexels = 4;

// One pass over the text. Lengths are in canvas units.
struct Layer {
  std::optional<Color> color;  // absent for the letters themselves
  Vec2 offset{0};
  float grow = 0;
  float blur = 0;
};

class Builder {
 public:
  Builder(const ShapedText& text, const TextLayout& layout, const TextEffects& effects, GlyphAtlas& atlas, Mesh& mesh,
          std::vector<int>* lines)
      : text(text), layout(layout), effects(effects), atlas(atlas), mesh(mesh), lines(lines) {}

  void Add(const Layer& layer) {
    for (int index = 0; const TextLine& line : layout.lines) {
      const size_t before = mesh.size();
      for (const auto& [cluster, x] : line.clusters) {
        const Vec2 pen = Vec2(x, line.baseline) + layer.offset;
        const SpanStyle& style = text.styles[cluster->style];
        for (int i = 0; i < cluster->glyphCount; ++i) AddGlyph(text.glyphs[cluster->firstGlyph + i], pen, style, layer);
        if (style.underline) AddUnderline(*cluster, pen, style, layer);
        if (cluster->sprite && !layer.color) AddSprite(*cluster, pen, style);
      }
      // Keeps one entry a quad: 12 quads from the first line append twelve zeros. The mesh's
      // growth is counted, not the glyphs, as a glyph without a texture adds no quad.
      if (lines) lines->insert(lines->end(), mesh.size() - before, index);
      ++index;
    }
  }

 private:
  void AddGlyph(const ShapedGlyph& shaped, Vec2 pen, const SpanStyle& style, const Layer& layer) {
    const GlyphAtlas::Glyph& glyph = atlas.Get(*shaped.face, shaped.id);
    if (!glyph.texture) return;
    const float em = layout.size * style.scale;
    // The offset is in ems of the label and the bounds are in ems of the glyph, so only the bounds
    // take the span's scale.
    const Rect rect{pen + shaped.offset * layout.size + glyph.bounds.min * em, glyph.bounds.size * em};
    if (glyph.texture->Kind() == TextureKind::Picture) {
      if (!layer.color) AddPicture(Quad::FromRect(rect, glyph.texture, glyph.uvMin, glyph.uvMax));
      return;
    }

    const float texelsPerUnit = GlyphAtlas::kTexelsPerEm / em;
    const float blur = std::min<float>(layer.blur * texelsPerUnit, kDistanceFieldReach);
    // The field holds no distances past its reach, so growth stops where half of the soft edge
    // still lies inside it.
    const float grow = std::min(shaped.grow * GlyphAtlas::kTexelsPerEm + layer.grow * texelsPerUnit,
                                kDistanceFieldReach - std::max(blur, kEdgeTexels) / 2);
    // The blank part of the field costs pixels and shows nothing.
    const float trim = std::max(0.0f, kDistanceFieldReach - grow - blur / 2 - kEdgeTexels);
    // The trim as a share of each side. Position and texture coordinates lose the same share, so
    // the letter keeps its size and place: 0.1 leaves the middle 0.8 of both.
    const Vec2 inset = trim / texelsPerUnit / rect.size;
    Quad quad = Quad::FromRect({rect.min + rect.size * inset, rect.size * (1.0f - 2.0f * inset)}, glyph.texture,
                               glm::mix(glyph.uvMin, glyph.uvMax, inset), glm::mix(glyph.uvMax, glyph.uvMin, inset));
    quad.grow = grow;
    quad.blur = blur;
    if (style.italic) {
      for (MeshVertex& corner : quad.corners) corner.position.x += (corner.position.y - pen.y) * kItalicSlant;
    }
    AddInk(quad, pen, style, layer);
  }

  // Depth and thickness follow the label's size and not the span's scale, so the bars of
  // neighbouring clusters line up. At size 40 the bar runs from 6.8 to 4 units below the baseline,
  // before the layer's growth.
  void AddUnderline(const Cluster& cluster, Vec2 pen, const SpanStyle& style, const Layer& layer) {
    const Rect bar{pen - Vec2(0, kUnderlineDrop * layout.size),
                   Vec2(cluster.advance, kUnderlineThickness) * layout.size};
    AddInk(Quad::FromRect({bar.min - layer.grow, bar.size + 2 * layer.grow}), pen, style, layer);
  }

  void AddSprite(const Cluster& cluster, Vec2 pen, const SpanStyle& style) {
    const Sprite& sprite = cluster.sprite;
    const float em = layout.size * style.scale;
    // The width follows from the height, which keeps the proportions. At size 40 and scale 1 the
    // picture is 42 high, and its middle sits 14.6 above the baseline, halfway up the capitals.
    const Vec2 size = sprite.Size() * (kInlineSpriteHeight * em / sprite.Size().y);
    const Vec2 center = pen + Vec2(cluster.advance * layout.size, kCapHeight * em) / 2.0f;
    AddPicture(Quad::FromRect({center - size / 2.0f, size}, sprite.GetTexture(), sprite.Uv({0, 0}), sprite.Uv({1, 1})));
  }

  void AddPicture(Quad quad) {
    quad.keepsHue = true;
    mesh.push_back(quad);
  }

  void AddInk(Quad quad, Vec2 pen, const SpanStyle& style, const Layer& layer) {
    // The layer's colour wins over the span's, and the span's over the gradient.
    const std::optional<Color>& fixed = layer.color ? layer.color : style.color;
    quad.keepsHue = fixed.has_value();
    for (MeshVertex& corner : quad.corners) {
      // 0 at the baseline and 1 at the top of the capitals, 29.2 units up at size 40. Corners may
      // lie beyond both ends, and clamping them would bend the gradient inside the letter.
      const float height = (corner.position.y - pen.y) / (kCapHeight * layout.size * style.scale);
      corner.color = ToRgba8(fixed.value_or(LerpUnclamped(effects.gradientBottom, effects.gradientTop, height)));
    }
    mesh.push_back(quad);
  }

  const ShapedText& text;
  const TextLayout& layout;
  const TextEffects& effects;
  GlyphAtlas& atlas;
  Mesh& mesh;
  std::vector<int>* lines;
};

}  // namespace

void BuildTextMesh(const ShapedText& text, const TextLayout& layout, const TextEffects& effects, float fullSize,
                   GlyphAtlas& atlas, Mesh& mesh, std::vector<int>* lines) {
  // With a full size of 40 and a layout shrunk to 20, an outline of 4 is drawn as 2. The full size
  // must not be zero.
  const float shrink = layout.size / fullSize;
  Builder builder(text, layout, effects, atlas, mesh, lines);
  // Each layer covers all lines before the next begins, so an outline never hides the letter
  // beside it.
  if (effects.shadow != Vec2(0) || effects.shadowBlur > 0) {
    builder.Add({effects.shadowColor.value_or(effects.outlineColor), effects.shadow * shrink, effects.outline * shrink,
                 effects.shadowBlur * shrink});
  }
  if (effects.outline > 0) builder.Add({effects.outlineColor, {0, 0}, effects.outline * shrink});
  builder.Add({});
}

int PrepareGlyphs(FontLibrary& fonts, std::string_view font, std::string_view characters) {
  // One character a paragraph, so that each is shaped on its own, as a changing text may hold it beside any other.
  std::u32string lines;
  for (const char32_t character : ToUtf32(characters)) (lines += character) += U'\n';
  const ShapedText shaped = Shape(PlainText(ToUtf8(lines)), fonts, font, TextOrder::Display);
  GlyphAtlas& atlas = fonts.Atlas();
  const size_t before = atlas.Count();
  // Get builds what the atlas lacks, so a glyph that is already there leaves the count as it was.
  for (const ShapedGlyph& glyph : shaped.glyphs) atlas.Get(*glyph.face, glyph.id);
  return static_cast<int>(atlas.Count() - before);
}

}  // namespace zembrel
