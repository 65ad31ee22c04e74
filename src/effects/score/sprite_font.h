#pragma once

#include "shell/ui_layout.h"

// Numbers and words that are drawn as pictures (assets/art/effects/font.svg).
namespace zembrel::effects {

using Glyphs = std::vector<shell::ShowingSpriteInfo>;

Glyphs ScoreGlyphs(int score, bool showPlusSign);
Glyphs ComboGlyphs(int combo);
// Every sprite that those two write with.
std::vector<Sprite> NumeralSprites();
// A praise word in a piece's colour. There is none for an empty word or any other colour.
Glyphs WordGlyphs(const std::string& word, std::string_view blockType);

// Lays the glyphs out in the middle of `parent`, and answers the width of their row.
float WriteGlyphs(const Ref<Object>& parent, const Glyphs& glyphs, float sizeFactor = 1);

}  // namespace zembrel::effects
