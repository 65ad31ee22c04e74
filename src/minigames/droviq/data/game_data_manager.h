#pragma once

#include "engine/async/task.h"
#include "minigames/droviq/data/local_records.h"

namespace zembrel::minigames::droviq {

class DroviqGamePlayConfig;

// The game's local records and configuration tables. Made by the locator on each entry.
class GameDataManager_Droviq {
 public:
  // Loads both records and parses the reward and difficulty tables of the gameplay configuration. A damaged record
  // is logged, kept aside under "<key>.bad", and replaced by its defaults; a damaged table is logged and left empty.
  void Init();
  void LoadData();
  // Writes `GameData` and then `PlayerData`.
  Task<> AsyncSave();

  PlayerData_Droviq PlayerData;
  GameData_Droviq GameData;
  RewardData_Droviq RewardData;
  DynamicDifficultyConfig DynamicDifficultyConfig;

  InGamePlayData_Droviq& InGamePlayData() { return inGamePlayData; }
  // From the locator; null while it has none.
  DroviqGamePlayConfig* GamePlayConfig();

 private:
  InGamePlayData_Droviq inGamePlayData;
};

}  // namespace zembrel::minigames::droviq
