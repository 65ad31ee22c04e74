#pragma once

#include <map>
#include <string>

#include "engine/scene/component.h"
#include "minigames/droviq/extensions.h"

namespace zembrel {
class Image;
class Text;
}  // namespace zembrel

namespace zembrel::minigames::droviq {

class GameDataManager_Droviq;

// One row of what giving a level up costs: an icon and "x" with a count. Fields: icon, countText.
class LoseItem : public Component, public DroviqExtensions::ILoseItem {
 public:
  static void Describe(Fields<LoseItem>& f);

  void Init(const Sprite& sprite, int count) override;

 private:
  Ref<Image> icon;
  Ref<Text> countText;
};

// The six rows that the quit pop-up and the two offers show. Each holding panel places them as it likes.
struct LoseItemGroup {
  static void Describe(Fields<LoseItemGroup>& f);

  // Fills the rows from the level's record and the stored win streak. An icon that the dictionary lacks stops the
  // filling at its row, and the rows after it keep their look.
  Task<> SetAllLoseItem(std::map<std::string, Sprite> iconDic, GameDataManager_Droviq* gameData);

  Ref<LoseItem> _eventItems, _heart, _star, _crown, _lightning, _extraTime;
};

}  // namespace zembrel::minigames::droviq
