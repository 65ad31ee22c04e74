#pragma once

#include <string>

#include "engine/core/random.h"
#include "engine/core/shared.h"
#include "puzzle/rules/rule_tables.h"
#include "puzzle/rules/temp_runtime_date.h"
#include "shell/ads/ad_manager.h"
#include "shell/audio/play_sfx.h"
#include "shell/save/game_config_dao.h"
#include "shell/service_locator.h"
#include "social/game/progress.h"

// Short names for the services that the play screen and the screens around it lean on.
namespace zembrel::puzzle {

inline constexpr auto kGameMusic = "ZembrelClassicBGM";

inline shell::GameConfigDao& Dao() { return shell::GetService<shell::GameConfigDao>(); }
inline shell::AdManager& Ads() { return shell::GetService<shell::AdManager>(); }
inline shell::IAudioManager& Audio() { return shell::GetService<shell::IAudioManager>(); }
inline social::IProgress& Progress() { return shell::GetService<social::IProgress>(); }
inline const GameJsonDataManager& Tables() { return shell::GetService<GameJsonDataManager>(); }

using shell::PlaySfx;

inline void ShowBanner() { Ads().ShowBannerAd(shell::kBannerBottomCenter).Forget(); }

}  // namespace zembrel::puzzle
