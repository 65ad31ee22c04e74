#pragma once

#include <vector>

#include "engine/canvas/image.h"
#include "engine/canvas/text.h"

namespace zembrel::social {

// The texts of the player's own row, and their captions.
inline constexpr Color kOwnRowMain = Color::FromRgb(0x1D580B);
inline constexpr Color kOwnRowMinor = Color::FromRgb(0x2C7914);

// On a row of a board, of players or of clans: it writes the rank, picks its badge and recolours the own row.
//
// Fields, all optional: offsetIndex, rankText, rankBgImg; rank2Sprite (the badges of places 1 to 3, then optionally the
// others'), highlightRankSprite (the own row's beyond place 3), tmpText (shown only beyond place 3), userNameText (it
// makes this a player's row), clanNameText, scoreHeader, scoreText, capacityHeader, capacityText, capacityBg with
// highlightClanCapacitySprite and normalClanCapacitySprite; mainColor and minorColor, for the rows of others.
class CustomRankStyle : public Component {
 public:
  static void Describe(Fields<CustomRankStyle>& f);

 private:
  void OnCreate() override;
  void UpdateView();
  void ShowBadge(int index, bool isOwn) const;
  void ShowColors(bool isOwn) const;

  int offsetIndex = 0;
  Ref<Text> rankText;
  Ref<Text> tmpText;
  Ref<Image> rankBgImg;
  std::vector<Sprite> rank2Sprite;
  Sprite highlightRankSprite;
  Ref<Text> userNameText;
  Ref<Text> clanNameText;
  Ref<Text> scoreHeader;
  Ref<Text> scoreText;
  Ref<Text> capacityHeader;
  Ref<Text> capacityText;
  Ref<Image> capacityBg;
  Sprite highlightClanCapacitySprite;
  Sprite normalClanCapacitySprite;
  std::optional<Color> mainColor;
  std::optional<Color> minorColor;
};

}  // namespace zembrel::social
