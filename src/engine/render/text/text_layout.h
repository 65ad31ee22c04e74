#pragma once

#include <vector>

#include "engine/render/text/shaping.h"

namespace zembrel {

enum class TextOverflow {
  Overflow,  // spills out of the box
  Ellipsis,  // is cut, and ends in "..."
  Shrink,    // gets smaller down to the least size, and only then is cut
};

// Every font shares these, in ems, so that a line keeps its place whatever its script. Capitals are centred in a line.
inline constexpr float kLineHeight = 1.25f;
inline constexpr float kCapHeight = 0.73f;

struct TextBox {
  Rect rect;  // a side that is not positive sets no limit
  float size = 40;
  float minSize = 20;
  bool wrap = true;
  TextOverflow overflow = TextOverflow::Overflow;
  Vec2 align{0.5f};  // 0 is left and bottom, 1 right and top
  float lineSpacing = 1;
  // The text of a field being edited shows every character where it stands, for its caret.
  bool keepsEveryCharacter = false;
};

struct PlacedCluster {
  const Cluster* cluster;
  float x;
};

struct TextLine {
  std::vector<PlacedCluster> clusters;  // left to right
  Rect rect;                            // without the spaces at its end
  float baseline = 0;
  int begin = 0;  // offsets into the text; meaningful for text in logical order
  int end = 0;
  bool rightToLeft = false;
};

// Points into the ShapedText that it was made from.
struct TextLayout {
  const TextLine& LineAt(int offset) const;
  // A line-high rectangle without width where a character typed at this offset would appear.
  Rect CaretAt(int offset) const;
  // The offset whose caret is nearest.
  int OffsetAt(Vec2 point) const;
  // The areas that the characters in [begin, end) cover.
  std::vector<Rect> RangeRects(int begin, int end) const;

  std::vector<TextLine> lines;  // at least one
  float size = 0;
  Rect bounds;
  bool truncated = false;
};

TextLayout LayOut(const ShapedText& text, const TextBox& box);

}  // namespace zembrel
