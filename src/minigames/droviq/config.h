#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/assets/sprite.h"
#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace zembrel::minigames::droviq {

class LevelInfo_Droviq;

// The gameplay settings of the bundle, and the values of the level in play that several components share.
class DroviqGamePlayConfig : public Component {
 public:
  static void Describe(Fields<DroviqGamePlayConfig>& f);

  // Links of the settings panels' privacy and terms buttons.
  std::string privacyPage;
  std::string termsConditions;
  // Addresses of the reward and dynamic-difficulty tables.
  std::string rewardsJsonFile;
  std::string DynamicDifficultyConfigFile;

  // Width (x) and depth (z) of the play zone, measured by the game zone.
  Vec2 GamePlayZone{0};
  // The scale of an item in a slot of the bar.
  float ObjectScale = 1;
  // The level in play; null outside a level.
  std::shared_ptr<LevelInfo_Droviq> CurrentLevelInfo;

  // The height of the floor object "BGBoxDown"; 0 without one.
  float FloorY();
  void SetFloorY(float y);
  // Whether the device reports any way onto the internet.
  bool InternetReachable() const;

 private:
  Ref<Object> floor;
};

// The game's sprites by name.
class SpriteCenter_Droviq : public Component {
 public:
  static void Describe(Fields<SpriteCenter_Droviq>& f);

  // Fills the dictionaries; throws `InvalidOperation` on a name twice in one list, or when already filled.
  void Init();
  void ClearDic();

  const std::map<std::string, Sprite>& GetUIIconDic() const { return uiIconDic; }
  const std::map<std::string, Sprite>& GetActivityImageDic() const { return activityImageDic; }
  const std::map<std::string, Sprite>& GetChestIconDic() const { return chestIconDic; }
  const std::map<std::string, Sprite>& GetBadgeDic() const { return badgeDic; }

  std::vector<Sprite> uiIcons;
  std::vector<Sprite> activityImages;
  std::vector<Sprite> chestIcons;
  std::vector<Sprite> badges;

 private:
  std::map<std::string, Sprite> uiIconDic;
  std::map<std::string, Sprite> activityImageDic;
  std::map<std::string, Sprite> chestIconDic;
  std::map<std::string, Sprite> badgeDic;
};

}  // namespace zembrel::minigames::droviq
