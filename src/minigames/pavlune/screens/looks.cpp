/*
 * Turns a level's difficulty and remaining time into what the panels show: star counts, colours,
 * title outlines and themed pictures. One table holds the look of each difficulty. `ThemeFor`
 * gives out the row's name, and the material and sprite helpers build their own names from it, so
 * the table's names must match those of the sprites.
 */
#include "minigames/pavlune/screens/looks.h"
#include "minigames/pavlune/quote_helper.h"

#include <fmt/format.h>

#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"

namespace zembrel::pavlune {

namespace {

constexpr std::string_view kMaterialPrefix = "Nunito-Black SDF Underlay";

struct ThemeRow {
  E_GamePlayDifficulty difficulty;
  const char* name;
  Color description;
  Color safeArea;
  Color outline;  // of the theme's title material
};

const ThemeRow kThemes[] = {
    {E_GamePlayDifficulty::Easy, "Blue", Color::FromRgb(0x1b3084), Color::FromRgb(0x0d3a98), Color::FromRgb(0x1d3f9e)},
    {E_GamePlayDifficulty::Normal, "Grey", Color::FromRgb(0x2c3252), Color::FromRgb(0x23273b),
     Color::FromRgb(0x3a2466)},
    {E_GamePlayDifficulty::Hard, "Red", Color::FromRgb(0x74122c), Color::FromRgb(0x881431), Color::FromRgb(0x8a1838)},
    {E_GamePlayDifficulty::ExtremeHard, "Purple", Color::FromRgb(0x36258c), Color::FromRgb(0x4f1786),
     Color::FromRgb(0x4a2190)},
};

}  // namespace

// A level time of 0 counts as a full ratio and gives 3 stars, which also avoids the division. With
// 45 of 100 seconds left the ratio is 0.45, so 2 stars.
int VictoryStars(int remainTime, int levelTime) {
  const float ratio = levelTime == 0 ? 1 : static_cast<float>(remainTime) / static_cast<float>(levelTime);
  return ratio >= 0.6f ? 3 : ratio >= 0.3f ? 2 : 1;
}

// Whole-number division, as the offers have always counted it: 3 stars only with the full time still left.
int LoseRowStars(int remainTime, int levelTime) {
  // 59 / 60 is 0 and gives 1 star; 60 / 60 is 1 and gives 3. A level time of 0 gives 1 star here,
  // unlike in `VictoryStars`.
  const int quotient = levelTime == 0 ? 0 : remainTime / levelTime;
  return quotient >= 1 ? 3 : 1;
}

PopupTheme ThemeFor(E_GamePlayDifficulty difficulty) {
  for (const ThemeRow& row : kThemes) {
    if (row.difficulty == difficulty) return {row.name, row.description, row.safeArea};
  }
  // The empty name makes `SetThemedSprite` leave its image alone; the safe area takes the same
  // colour as Normal.
  return {"", std::nullopt, Color::FromRgb(0x23273b)};
}

std::string TitleMaterial(const std::string& theme) { return fmt::format("{}{}", kMaterialPrefix, theme); }

// Finds the row by rebuilding each full material name, so a bare theme name such as "Red" does not
// match.
void ApplyTextMaterial(Text& text, const std::string& material) {
  for (const ThemeRow& row : kThemes) {
    if (TitleMaterial(row.name) == material) return text.SetOutlineColor(row.outline);
  }
  Log(LogLevel::Warning, fmt::format("There is no text material \"{}\"; the text keeps its look", material));
}

void SetThemedSprite(const Ref<Image>& image, const std::string& prefix, const std::string& theme) {
  const auto* sprites = Service<SpriteCenter_Pavlune>();
  if (!image || !sprites || theme.empty()) return;
  if (const Sprite sprite = sprites->UIIcon(prefix + theme)) image->SetSprite(sprite);
}

}  // namespace zembrel::pavlune
