#pragma once

#include <cstdint>

#include "older/rule_tables.h"

namespace zembrel::older {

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
};

OlderState& State();

// More than five classic games, or a best above 1999: the start screen is no longer skipped.
bool CanToHome();

// The shipped tables and levels under "data/older" of the assets. Throws std::runtime_error for a damaged table.
RuleTables LoadRuleTables();

}  // namespace zembrel::older
