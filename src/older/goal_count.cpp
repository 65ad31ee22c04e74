/*
 * Turns a daily level's targets into a running goal, counts gems off it and decides when it is
 * met, and holds the score rules for revives, deals and records. The functions keep no state:
 * callers pass in the game's data and store what comes back.
 */
#include "older/goal_count.h"

#include <algorithm>
#include <numeric>

#include "older/game_const.h"
#include "puzzle/rules/game.h"

namespace zembrel::older {

AdventureGoal GoalOf(const LevelInfo& level, bool isGem) {
  AdventureGoal goal;
  if (isGem) {
    // The three lists run in step, one entry per colour. `targetGemLeft` counts down in play,
    // while `targetGemNeed` keeps the full number for `GemsAsked`.
    GemModeData& gems = goal.gems.emplace();
    for (const auto& [colour, need] : level.target) {
      if (colour == kScoreTarget) continue;
      gems.targetGemTypes.push_back("gem_" + colour);
      gems.targetGemLeft.push_back(need);
      gems.targetGemNeed.push_back(need);
    }
    return goal;
  }
  // Stays 0 when the level names no score, a target that any score from 0 up meets.
  int target = 0;
  for (const auto& [key, value] : level.target) {
    if (key == kScoreTarget) target = value;
  }
  goal.score = ScoreModeData{target};
  return goal;
}

std::optional<int> CountGem(GemModeData& goal, std::string_view blockType) {
  if (!IsGem(blockType)) return std::nullopt;
  const auto found = std::ranges::find(goal.targetGemTypes, blockType);
  if (found == goal.targetGemTypes.end()) return std::nullopt;
  const auto i = static_cast<size_t>(found - goal.targetGemTypes.begin());
  if (i >= goal.targetGemLeft.size()) return std::nullopt;
  // Stops at 0, yet a surplus gem still returns its index, so a result does not mean that the
  // count changed.
  goal.targetGemLeft[i] = std::max(goal.targetGemLeft[i] - 1, 0);
  return static_cast<int>(i);
}

bool LevelWon(const std::optional<GemModeData>& gems, const std::optional<ScoreModeData>& score, int normalScore) {
  // A gem goal decides alone, whatever the score. An empty list counts as won.
  if (gems) return std::ranges::all_of(gems->targetGemLeft, [](int left) { return left <= 0; });
  return score && normalScore >= score->targetScore;
}

int GemsLeft(const GemModeData& goal) {
  return std::accumulate(goal.targetGemLeft.begin(), goal.targetGemLeft.end(), 0);
}

std::vector<std::string> WantedGems(const GemModeData& goal) {
  std::vector<std::string> wanted;
  for (size_t t = 0; t < goal.targetGemTypes.size() && t < goal.targetGemLeft.size(); ++t) {
    if (goal.targetGemLeft[t] > 0) wanted.push_back(goal.targetGemTypes[t]);
  }
  return wanted;
}

int GemsAsked(const GemModeData& goal) {
  return std::accumulate(goal.targetGemNeed.begin(), goal.targetGemNeed.end(), 0);
}

int ClassicDealScore(int normalScore, int leftReviveTimes) {
  // No reduction while all revives are left; each one used takes off one
  // `kDifficultyPerReviveOffer`, down to 0 at the lowest.
  return std::max(0, normalScore - kDifficultyPerReviveOffer * (kClassicRevives - leftReviveTimes));
}

bool OffersRevive(const GameData& data, bool classic, int classicPlayCount, int classicBestScore) {
  if (data.leftReviveTimes < 1) return false;
  return !classic || puzzle::ClassicScoreEarnsRevive(data.normalScore, classicPlayCount, classicBestScore);
}

BestScore RaiseBest(int normalScore, int best, bool newRecord) {
  // Equalling the best is no record. From a best of 100, a score of 120 is announced; a later 130
  // in the same game raises the best silently, because `newRecord` is already set. A first best,
  // from 0, is not announced either.
  if (normalScore <= best) return {.best = best, .newRecord = newRecord};
  return {.best = normalScore, .newRecord = true, .passed = true, .announce = best != 0 && !newRecord};
}

}  // namespace zembrel::older
