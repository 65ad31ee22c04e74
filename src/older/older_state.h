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
  int enterGameAnimation = 1;           // 1 opens a classic game with a board intro, else with the board's fill.
  int pixelArtBoard = 1;                // 1 lets a new classic game open on a pixel picture.
  // Remote switches, which only the game under the boot receives: 1 lets the player choose a clear-effect theme, and
  // 1 offers a revive for ad coins beside the ad revive.
  int customizeVFX = 0;
  int showBgInter = 0;
};

OlderState& State();

// Outside the older build alone, the current build's remote switches, as start-up has them now.
void CopyRemoteSwitches(OlderState& state);

// More than five classic games, or a best above 1999: the start screen is no longer skipped.
bool CanToHome();

// The shipped tables and levels under "data/older" of the assets. Throws std::runtime_error for a damaged table.
RuleTables LoadRuleTables();
// The same, read once for the launch.
const RuleTables& LoadedRuleTables();

}  // namespace zembrel::older
