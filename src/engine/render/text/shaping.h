#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "engine/assets/sprite.h"
#include "engine/render/text/markup.h"

namespace zembrel {

class FontFace;
class FontLibrary;

enum class TextOrder {
  Display,  // already arranged to be drawn left to right: what labels are given
  Logical,  // as typed: right-to-left stretches are joined and reversed here
};

// Lengths in this file are in ems of the label's size, so one shaping serves every size.
struct ShapedGlyph {
  FontFace* face;
  unsigned id;
  Vec2 offset;  // from the cluster's left end on the baseline
  float grow;   // fattens a lighter fallback face to the font's weight
};

// The smallest piece that a line is made of: usually one character.
struct Cluster {
  int begin = 0;  // UTF-16 offsets into the text without tags
  int end = 0;
  int firstGlyph = 0;
  int glyphCount = 0;
  int style = 0;
  float advance = 0;
  uint8_t level = 0;  // odd when it reads right to left
  bool isSpace = false;
  bool breakBefore = false;
  Sprite sprite{};  // drawn in place of glyphs
};

struct Paragraph {
  int begin = 0;
  bool rightToLeft = false;
  std::vector<Cluster> clusters{};  // in reading order
};

struct ShapedText {
  std::vector<Paragraph> paragraphs;  // at least one
  std::vector<ShapedGlyph> glyphs;
  std::vector<SpanStyle> styles;
  Cluster ellipsis;
};

inline constexpr float kInlineSpriteHeight = 1.05f;

// `findSprite` is asked for each inline picture.
ShapedText Shape(StyledText text, FontLibrary& fonts, std::string_view font, TextOrder order,
                 const std::function<Sprite(const std::string&)>& findSprite = {});

}  // namespace zembrel
