#pragma once

#include <memory>
#include <string>

#include "minigames/droviq/data/local_records.h"

// The packs that the purchase pop-ups sell. The pusher fixes the price and the size; the pop-up only shows and sells.
// The in-level offer, `InGameItemInputParameter`, is kept in the level's scratch record and lives there.
namespace zembrel::minigames::droviq {

// The boosters chosen before a level, paid for with the social currency.
enum class BoosterType { ExtraTime = 0, Lightning = 1 };

struct BoosterInputParameter {
  int Cost = 0;
  int ItemCount = 0;
  std::string ItemName;  // A key of the host's dictionary.
  std::string IconName;  // A name of the sprite catalogue's UI icons.
  BoosterType Type = BoosterType::ExtraTime;
};

class LevelInfo_Droviq;

// What the home screen hands the booster choice: the cached level (from 0), the stored win streak (0 to 3) and the
// level's record, which may be null when it could not be read.
struct BoosterSelectParameter {
  int level = 0;
  int winStreak = 0;
  std::shared_ptr<LevelInfo_Droviq> levelInfo;
};

}  // namespace zembrel::minigames::droviq
