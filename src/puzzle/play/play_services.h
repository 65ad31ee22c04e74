/*
 * Gives the play code short accessors to shared services; each looks its service up through
 * Provided on every call and returns a reference, so no pointer is kept here.
 */
#pragma once

#include <string>

#include "engine/core/random.h"
#include "engine/core/shared.h"
#include "puzzle/rules/rule_tables.h"
#include "puzzle/rules/temp_runtime_date.h"
#include "shell/ads/ad_manager.h"
#include "shell/audio/play_sfx.h"
#include "shell/save/game_config_dao.h"
#include "social/game/progress.h"

// Short names for the services that the play screen and the screens around it lean on.
namespace zembrel::puzzle {

inline constexpr auto kGameMusic = "ZembrelClassicBGM";

inline shell::GameConfigDao& Dao() { return Provided<shell::GameConfigDao>(); }
inline shell::AdManager& Ads() { return Provided<shell::AdManager>(); }
inline shell::IAudioManager& Audio() { return Provided<shell::IAudioManager>(); }
inline social::IProgress& Progress() { return Provided<social::IProgress>(); }
// Const, so callers can read the tables but not change them through it.
inline const GameJsonDataManager& Tables() { return Provided<GameJsonDataManager>(); }

using shell::PlaySfx;

// The task is dropped, so the caller neither waits for the banner nor learns its result.
inline void ShowBanner() { Ads().ShowBannerAd(shell::kBannerBottomCenter).Forget(); }

}  // namespace zembrel::puzzle
