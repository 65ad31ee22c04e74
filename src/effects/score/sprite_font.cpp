/*
 * Turns numbers and praise words into lists of sprites, and lays such lists out in a row. A sprite
 * is found by name: a digit or a word, followed by a suffix for the style or colour. A list
 * without glyphs stands for nothing to draw, and WriteGlyphs accepts it.
 */
#include "effects/score/sprite_font.h"

#include "engine/assets/assets.h"

namespace zembrel::effects {
namespace {

constexpr int kCentered = 0;
constexpr float kScoreSpace = -150;
constexpr float kComboSpace = -12;
constexpr float kPlusSpace = -90;
constexpr const char* kScoreSuffix = "_1";
constexpr const char* kComboSuffix = "";
constexpr const char* kPlusSign = "+";

constexpr std::pair<std::string_view, const char*> kWordSuffixes[] = {
    {"red", "__1"},    {"green", "__2"},  {"cyan", "__3"}, {"yellow", "__4"},
    {"purple", "__5"}, {"orange", "__6"}, {"blue", "_"}};

// Writes 12 with the suffix "_1" as the sprites "1_1" and "2_1". Numbers must not be negative, as
// the minus sign would be looked up as a digit.
Glyphs Digits(int number, const std::string& suffix, float spaceLen) {
  Glyphs glyphs;
  for (char digit : std::to_string(number))
    glyphs.push_back({.sprite = GetSprite(digit + suffix), .spaceLen = spaceLen});
  return glyphs;
}

}  // namespace

Glyphs ScoreGlyphs(int score, bool showPlusSign) {
  Glyphs glyphs = Digits(score, kScoreSuffix, kScoreSpace);
  if (showPlusSign) glyphs.insert(glyphs.begin(), {.sprite = GetSprite(kPlusSign), .spaceLen = kPlusSpace});
  return glyphs;
}

Glyphs ComboGlyphs(int combo) { return Digits(combo, kComboSuffix, kComboSpace); }

// Gives 21 sprites: the plus sign, and ten digits in two styles. A new suffix for numbers has to
// be added here too, or its sprites are not read ahead.
std::vector<Sprite> NumeralSprites() {
  std::vector<Sprite> sprites = {GetSprite(kPlusSign)};
  for (char digit = '0'; digit <= '9'; ++digit) {
    // The suffix is made a string first, because a char added to a plain pointer would move the
    // pointer.
    for (const char* suffix : {kScoreSuffix, kComboSuffix}) sprites.push_back(GetSprite(digit + std::string(suffix)));
  }
  return sprites;
}

Glyphs WordGlyphs(const std::string& word, std::string_view blockType) {
  for (const auto& [color, suffix] : kWordSuffixes) {
    if (color == blockType && !word.empty()) return {{GetSprite(word + suffix)}};
  }
  return {};
}

// The width is the right edge of the last glyph: one at 300 that is 80 wide gives 380. Leaving
// early on an empty list ensures that there is a last child.
float WriteGlyphs(const Ref<Object>& parent, const Glyphs& glyphs, float sizeFactor) {
  if (glyphs.empty()) return 0;
  const Ref<Object> row = shell::ShowUiSprites(parent, kCentered, kCentered, Vec2(0), sizeFactor, glyphs);
  const Ref<Object> last = row->Child(row->ChildCount() - 1);
  return last->LocalPosition().x + last->Size().x;
}

}  // namespace zembrel::effects
