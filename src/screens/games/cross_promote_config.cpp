/*
 * Fills the sister games' data from JSON text, matching keys to members by name.
 */
#include "screens/games/cross_promote_config.h"

#include <nlohmann/json.hpp>

#include "engine/assets/assets.h"
#include "engine/core/shared.h"

namespace zembrel::screens {

// These names are also the JSON keys, so renaming a member changes the key that is read.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(CrossPromoteData, Rank, TitleAndroid, TitleiOSWorld, TitleiOSChina,
                                                UrlAndroid, UrliOSWorld, UrliOSChina, Icon, Poster, AndroidPrefix,
                                                iOSPrefix)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(CrossPromoteConfig, Tarnwick, Droviq, Marzipo)

void CrossPromoteConfigManager::LoadCrossPromoteConfig() {
  // Malformed text raises from `parse`, before `config` is touched.
  nlohmann::json::parse(Shared<Assets>().ReadText("data/cross_promote.json")).get_to(config);
}

}  // namespace zembrel::screens
