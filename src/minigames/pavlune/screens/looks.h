#pragma once

#include <string>

#include "engine/core/math.h"
#include "minigames/pavlune/game_play.h"
#include "minigames/pavlune/mini_game_pavlune.h"  // before the play, which names its level container

namespace zembrel {
class Image;
class Text;
}  // namespace zembrel

// What the city's panels show, as pure functions of the play's values, and the colour theme that every pop-up takes
// from the level's difficulty.
namespace zembrel::pavlune {

// The victory's stars for the time left: 3 from 0.6 of the level's time, 2 from 0.3, else 1.
int VictoryStars(int remainTime, int levelTime);

// The continue offers' star row: 3 when the whole seconds left divided by the level's are at least 1, else 1.
int LoseRowStars(int remainTime, int levelTime);

// The colour of a pop-up's description text, and of the game panel's safe area, for a theme.
struct PopupTheme {
  std::string name;  // "" for a difficulty outside the four
  std::optional<Color> description;
  Color safeArea;
};
PopupTheme ThemeFor(E_GamePlayDifficulty difficulty);

// The name of the title font material of a theme.
std::string TitleMaterial(const std::string& theme);
// The title texts of a theme: its outline, the way its material draws it. Unknown names leave the text as it is.
void ApplyTextMaterial(Text& text, const std::string& material);
// Gives the image the interface picture `prefix` + theme from the sprite catalogue; a missing picture is logged.
void SetThemedSprite(const Ref<Image>& image, const std::string& prefix, const std::string& theme);

}  // namespace zembrel::pavlune
