/*
 * Moves two records between the device's stored settings and memory, and reads two tables from
 * loaded assets. The records come first and need no configuration; the tables need the addresses
 * that the gameplay configuration holds, and are skipped without one. Each text is parsed under
 * its own guard, so one that is damaged does not keep the others from loading.
 */
#include "minigames/droviq/data/game_data_manager.h"

#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/host/stored_settings.h"
#include "minigames/droviq/config.h"
#include "minigames/droviq/quote_helper.h"
#include "services/assets/loaded_asset.h"

namespace zembrel::minigames::droviq {
namespace {

// A record that does not parse is kept aside for a look, and the game goes on from the defaults.
template <class T>
void LoadRecord(T& record, void (*parse)(const std::string&, T&)) {
  StoredSettings& settings = Shared<StoredSettings>();
  const std::string key(T::kKey);
  const std::string text = settings.GetString(key);
  try {
    parse(text, record);
  } catch (const std::exception& error) {
    LogError("{}; kept as {}.bad, starting a new record", error.what(), key);
    // The next save writes over the key itself, so the damaged text is copied first.
    settings.SetString(key + ".bad", text);
    // An empty text counts as an object without members: the fields keep their values and `others`
    // gets its defaults.
    parse(std::string(), record);
  }
}

std::string ReadText(const std::string& address) {
  if (address.empty()) return {};
  return services::LoadedAsset::Load(address).As<std::string>();
}

}  // namespace

void GameDataManager_Droviq::Init() {
  LoadData();
  DroviqGamePlayConfig* config = GamePlayConfig();
  if (!config) return;
  try {
    // The assignment happens only after a parse that succeeds, so a throw leaves `RewardData` as
    // it was.
    RewardData = RewardData_Droviq::Parse(ReadText(config->rewardsJsonFile));
  } catch (const std::exception& error) {
    LogError("The reward table {} is unusable: {}", config->rewardsJsonFile, error.what());
  }
  try {
    DynamicDifficultyConfig = DynamicDifficultyConfig::Parse(ReadText(config->DynamicDifficultyConfigFile));
  } catch (const std::exception& error) {
    LogError("The dynamic-difficulty table {} is unusable: {}", config->DynamicDifficultyConfigFile, error.what());
  }
}

void GameDataManager_Droviq::LoadData() {
  LoadRecord(PlayerData, ParsePlayerData);
  LoadRecord(GameData, ParseGameData);
}

Task<> GameDataManager_Droviq::AsyncSave() {
  StoredSettings& settings = Shared<StoredSettings>();
  settings.SetString(std::string(GameData_Droviq::kKey), ToJson(GameData));
  settings.SetString(std::string(PlayerData_Droviq::kKey), ToJson(PlayerData));
  // One `Save` follows both texts.
  settings.Save();
  return {};
}

DroviqGamePlayConfig* GameDataManager_Droviq::GamePlayConfig() { return Service<DroviqGamePlayConfig>(); }

}  // namespace zembrel::minigames::droviq
