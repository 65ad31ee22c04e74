/*
 * Gives the game's components the height of a floor object, the state of the network and the
 * sprites by name. The floor is looked up by name when first needed, and the found object then
 * serves both the getter and the setter. Each sprite dictionary is filled from its own list in one
 * pass, and has to be cleared before it can be filled again.
 */
#include "minigames/droviq/config.h"

#include "engine/core/shared.h"
#include "engine/host/device.h"
#include "engine/scene/world.h"
#include "minigames/droviq/droviq.h"

namespace zembrel::minigames::droviq {
namespace {

constexpr std::string_view kFloorName = "BGBoxDown";

// A repeated name throws after the sprites before it have gone in, so the dictionary stays part
// filled and the next call throws at once until it is cleared.
void Fill(std::map<std::string, Sprite>& dictionary, const std::vector<Sprite>& sprites, std::string_view list) {
  if (!dictionary.empty()) throw InvalidOperation(fmt::format("The sprites of {} are already in place", list));
  for (const Sprite& sprite : sprites) {
    if (!dictionary.emplace(sprite.Name(), sprite).second) {
      throw InvalidOperation(fmt::format("Two sprites of {} are named {}", list, sprite.Name()));
    }
  }
}

}  // namespace

ZEMBREL_COMPONENT(DroviqGamePlayConfig);
ZEMBREL_COMPONENT(SpriteCenter_Droviq);

void DroviqGamePlayConfig::Describe(Fields<DroviqGamePlayConfig>& f) {
  f.Add(FIELD(privacyPage)).Add(FIELD(termsConditions));
  f.Add(FIELD(rewardsJsonFile)).Add(FIELD(DynamicDifficultyConfigFile));
}

float DroviqGamePlayConfig::FloorY() {
  if (!floor) floor = World::Current().FindByName(kFloorName);
  return floor ? floor->WorldPosition().y : 0;
}

void DroviqGamePlayConfig::SetFloorY(float y) {
  if (!floor) floor = World::Current().FindByName(kFloorName);
  if (!floor) return;
  // The whole position is read and written back, so x and z stay as they are.
  Vec3 position = floor->WorldPosition();
  position.y = y;
  floor->SetWorldPosition(position);
}

bool DroviqGamePlayConfig::InternetReachable() const {
  return Shared<Device>().Reachability() != NetworkReachability::NotReachable;
}

void SpriteCenter_Droviq::Describe(Fields<SpriteCenter_Droviq>& f) {
  f.Add(FIELD(uiIcons)).Add(FIELD(activityImages)).Add(FIELD(chestIcons)).Add(FIELD(badges));
}

void SpriteCenter_Droviq::Init() {
  Fill(uiIconDic, uiIcons, "uiIcons");
  Fill(activityImageDic, activityImages, "activityImages");
  Fill(chestIconDic, chestIcons, "chestIcons");
  Fill(badgeDic, badges, "badges");
}

void SpriteCenter_Droviq::ClearDic() {
  uiIconDic.clear();
  activityImageDic.clear();
  chestIconDic.clear();
  badgeDic.clear();
}

}  // namespace zembrel::minigames::droviq
