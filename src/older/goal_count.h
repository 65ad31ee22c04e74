#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "older/level_info.h"
#include "older/main_matrix.h"

// The counting of the play screen's games, as plain values: what a daily level asks for and how much of it is done,
// the classic best as the score rises, and the score that a classic deal is made for. The screen shows what these say.
namespace zembrel::older {

// A classic game offers this many revives; each offer already made eases the next deals.
inline constexpr int kClassicRevives = 2;
inline constexpr int kDifficultyPerReviveOffer = 1000;

// A daily level's target: gems to collect or a score to reach, exactly one of them.
struct AdventureGoal {
  std::optional<GemModeData> gems;
  std::optional<ScoreModeData> score;
};

// The target that a level's record asks for: its gem colours in file order ("blue" becomes "gem_blue"), or its "score"
// entry (0 when it has none).
AdventureGoal GoalOf(const LevelInfo& level, bool isGem);

// Counts one cleared block against the gem targets: a gem of a target kind takes one off that target, never below 0.
// The index of that target, or none for a block that counts for nothing.
std::optional<int> CountGem(GemModeData& goal, std::string_view blockType);

// All gem targets at 0, or the score at the target score. A classic game or the tutorial is never won.
bool LevelWon(const std::optional<GemModeData>& gems, const std::optional<ScoreModeData>& score, int normalScore);

// The gems still to collect, over every target.
int GemsLeft(const GemModeData& goal);
// The gem kinds still wanted, in target order.
std::vector<std::string> WantedGems(const GemModeData& goal);
// The gems that a won level adds to the player's collection: all that it asked for.
int GemsAsked(const GemModeData& goal);

// The score that a classic deal is made for: the game's score, less 1000 for every revive offer already made.
int ClassicDealScore(int normalScore, int leftReviveTimes);

// Whether a board where nothing fits makes a revive offer: while the game has revives left, always in a daily level,
// and in a classic game when its score earns one (`puzzle::ClassicScoreEarnsRevive`, on the games counted before it).
bool OffersRevive(const GameData& data, bool classic, int classicPlayCount, int classicBestScore);

// The classic best as a game's score rises. The best follows the score once it passes it; the first pass in a game of a
// best above 0 plays the new-record banner.
struct BestScore {
  int best = 0;
  bool newRecord = false;  // This game has passed the best.
  bool passed = false;     // This rise passed it.
  bool announce = false;   // This rise plays the banner.
};
BestScore RaiseBest(int normalScore, int best, bool newRecord);

}  // namespace zembrel::older
