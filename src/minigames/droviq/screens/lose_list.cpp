#include "minigames/droviq/screens/lose_list.h"

#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "engine/core/log.h"
#include "minigames/droviq/data/game_data_manager.h"
#include "minigames/droviq/data/player_db.h"
#include "social/backend/readers.h"

namespace zembrel::minigames::droviq {
namespace {

// Throws `KeyNotFound`, which ends the filling, for a name the dictionary lacks.
const Sprite& IconOf(const std::map<std::string, Sprite>& icons, const std::string& name) {
  const auto found = icons.find(name);
  if (found == icons.end()) throw KeyNotFound("The lose list has no icon \"" + name + "\"");
  return found->second;
}

}  // namespace

ZEMBREL_COMPONENT(LoseItem);

void LoseItem::Describe(Fields<LoseItem>& f) { f.Add(FIELD(icon)).Add(FIELD(countText)); }

void LoseItem::Init(const Sprite& sprite, int count) {
  icon->SetSprite(sprite);
  countText->SetText("x" + std::to_string(count));
}

void LoseItemGroup::Describe(Fields<LoseItemGroup>& f) {
  f.Add(FIELD(_eventItems)).Add(FIELD(_heart)).Add(FIELD(_star)).Add(FIELD(_crown)).Add(FIELD(_lightning));
  f.Add(FIELD(_extraTime));
}

Task<> LoseItemGroup::SetAllLoseItem(std::map<std::string, Sprite> iconDic, GameDataManager_Droviq* gameData) {
  try {
    const int collected = gameData ? gameData->InGamePlayData().battlePassItemCollectedCount : 0;
    if (collected == 0) _eventItems->GetObject().SetActive(false);
    _eventItems->Init(IconOf(iconDic, "bp_cookie"), collected);
    _star->Init(IconOf(iconDic, "stars"), 1);
    _heart->GetObject().SetActive(false);
    // The group lives in the panel that shows it, which may go during the read, and the group with it: the rows still
    // to fill are held here, and what has gone is not filled.
    const Ref<LoseItem> crown = _crown, lightning = _lightning, extraTime = _extraTime;
    const int streak = co_await social::GetIntValueAsync(PlayerDB_Droviq::winStreak());
    if (!crown || !lightning || !extraTime) co_return;
    DroviqExtensions::Init(*crown, iconDic, streak);
    lightning->Init(IconOf(iconDic, "Reward_Shadow_SuperLightning"), streak);
    extraTime->Init(IconOf(iconDic, "Reward_Shadow_ExtraTime"), streak);
  } catch (const KeyNotFound& missing) {
    LogError("{}", missing.what());
  }
}

}  // namespace zembrel::minigames::droviq
