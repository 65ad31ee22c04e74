/*
 * Builds a glyph's picture when it is first asked for and keeps it, so later requests are a map
 * lookup. Colour faces go through AddEmoji and others through AddLetter, and both hand their
 * texels to Pages::Add, which fills rows from left to right and opens a new page when the last is
 * full. Blanks are kept as well, without a texture.
 */
#include "engine/render/text/glyph_atlas.h"

#include "engine/render/text/font_face.h"

namespace zembrel {

const GlyphAtlas::Glyph& GlyphAtlas::Get(FontFace& face, unsigned glyph) {
  const auto [entry, added] = glyphs.try_emplace({&face, glyph});
  if (added) entry->second = face.IsColor() ? AddEmoji(face, glyph) : AddLetter(face, glyph);
  return entry->second;
}

GlyphAtlas::Glyph GlyphAtlas::AddLetter(FontFace& face, unsigned glyph) {
  std::vector<OutlineSegment> outline = face.Outline(glyph, kTexelsPerEm);
  if (outline.empty()) return {};

  Vec2 low = outline.front().from;
  Vec2 high = low;
  for (const OutlineSegment& segment : outline) {
    // Looking at the ends is enough: in a closed contour each start is also the end of another
    // segment.
    low = glm::min(low, segment.to);
    high = glm::max(high, segment.to);
  }
  low = glm::floor(low) - Vec2(kDistanceFieldReach);
  high = glm::ceil(high) + Vec2(kDistanceFieldReach);
  for (OutlineSegment& segment : outline) segment = {segment.from - low, segment.to - low};

  const Vec2Int size(high - low);
  // Turns y up again: an outline reaching 10 texels below the baseline gets its lower edge at
  // -10/72 em.
  const Rect bounds{Vec2(low.x, -high.y) / kTexelsPerEm, (high - low) / kTexelsPerEm};
  return fields.Add(size.x, size.y, BuildDistanceField(outline, size.x, size.y).data(), bounds);
}

GlyphAtlas::Glyph GlyphAtlas::AddEmoji(FontFace& face, unsigned glyph) {
  const auto [bitmap, bounds] = face.ColorPicture(glyph);
  if (bitmap.pixels.empty()) return {};
  return pictures.Add(bitmap.width, bitmap.height, bitmap.pixels.data(), bounds);
}

GlyphAtlas::Glyph GlyphAtlas::Pages::Add(int width, int height, const void* texels, const Rect& bounds) {
  if (width > size || height > size) return {};
  // Must come before the page test, since moving to a new row lowers the pen.
  if (pen.x + width > size) {
    pen = {0, pen.y + rowHeight + gap};
    rowHeight = 0;
  }
  if (textures.empty() || pen.y + height > size) {
    textures.push_back(std::make_shared<Texture>(kind, size, size));
    pen = {0, 0};
    rowHeight = 0;
  }
  textures.back()->Write({pen.x, pen.y, width, height}, texels);
  // The lower corner of `bounds` goes with the picture's last row, as rows run downwards.
  const Glyph glyph{textures.back().get(), bounds, Vec2(pen.x, pen.y + height) / Vec2(size),
                    Vec2(pen.x + width, pen.y) / Vec2(size)};
  pen.x += width + gap;
  rowHeight = std::max(rowHeight, height);
  return glyph;
}

}  // namespace zembrel
