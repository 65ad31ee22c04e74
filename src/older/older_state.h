#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "older/rule_tables.h"

namespace zembrel::older {

// One entry per day of the year, 31 December of a leap year included.
inline constexpr int kDaysInCompletes = 366;

// What the older build's screens share for the length of a launch.
struct OlderState {
  bool gameRunning = false;  // The play screen has a game to go on with.
  bool firstPlay = true;     // Until the tutorial's last step begins, the play screen opens on its first.
  int classicBestScore = 0;
  int classicPlayCount = 0;
  std::int64_t timestampLastAppearRateUs = 0;
  bool soundON = true;
  bool bgmON = true;
  bool btnHomeClicked = false;
  bool hasNewRecordExcludeFirstTime = false;  // A record was beaten in a classic game other than the first.
  bool btnAdventureClicked = false;
  std::string language;  // The code chosen in the settings under the current build; empty until one is.
  // Daily levels won, by day of this local year from 0.
  std::vector<int> completes = std::vector<int>(kDaysInCompletes, 0);
  int gemCollectCount = 0;              // Gems asked for by the gem levels won.
  std::int64_t timestampStartGame = 0;  // The first launch, in Unix milliseconds.

  // The operator's switches. Under the boot the loading screen copies all nine from remote configuration once start-up
  // is done (`CopyRemoteSwitches`); alone, the older build keeps these values.
  int interADInterval = 0;          // An interstitial for one request in this many (every request at 1 or less).
  int classicDifficultyConfig = 0;  // Names the classic difficulty table "ClassicDifficultyConfig_<n>".
  int firstGameWithEmptyBoard = 1;  // Kept for the record; nothing in the older build reads it.
  int randomUsePutable = 1;         // Once start-up is done, 1 deals random pieces only from shapes that fit.
  int enterGameAnimation = 1;       // 1 opens a classic game with a board intro, else with the board's fill.
  int pixelArtBoard = 1;            // 1 lets a new classic game open on a pixel picture.
  int customizeVFX = 0;             // 1 lets the player choose a clear-effect theme.
  int nativeADSwitch = 1;           // 1: a native ad has the result screens' room, and no rating is asked for.
  int showBgInter = 0;              // 1 offers a revive for ad coins beside the ad revive.
};

OlderState& State();

// Outside the older build alone and once start-up is done, the nine switches of remote configuration; while that is
// not ready, its fallbacks: 1 for `firstGameWithEmptyBoard` and `randomUsePutable`, 0 for the other seven.
void CopyRemoteSwitches(OlderState& state);

// More than five classic games, or a best above 1999: the start screen is no longer skipped.
bool CanToHome();

// The tables and levels through the frame's data services (older_tables.h). Throws std::runtime_error for a damaged
// table.
RuleTables LoadRuleTables();
// The same, read once for the launch.
const RuleTables& LoadedRuleTables();

}  // namespace zembrel::older
