#pragma once

#include "levels/level.h"

namespace zembrel::levels {

// How an automatic player fared on a level, under the rules of the slot bar: seven slots, three equal items clear,
// a full bar with no triple to make loses, and picking the last goal item wins.
struct PlayResult {
  bool won = false;
  bool barFilled = false;
  int picks = 0;
  float seconds = 0;  // the time its picks took
};

// A greedy player that finishes a pair on the bar when it can, and otherwise takes the goal whose items the bar
// already holds most of, then board items to clear room. Finding an item takes it longer the fuller the map is:
// `secondsPerPick` plus `secondsPerItemOnMap` for every item still there. It takes no booster and no continue.
PlayResult AutoPlay(const Level& level, float secondsPerPick = 1.2f, float secondsPerItemOnMap = 0.01f);

}  // namespace zembrel::levels
