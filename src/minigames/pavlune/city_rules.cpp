/*
 * Turns plain counts, ids and stored counters into decisions. The free functions keep nothing
 * between calls, while the clock and the sound cycle carry state from one call to the next.
 * NextLevel takes its loop bound from EntriesOnceRound, so both must wrap in the same way; the two
 * booster planners tally ids first and choose from the tally.
 */
#include "minigames/pavlune/city_rules.h"

#include <algorithm>
#include <limits>
#include <map>

#include <fmt/format.h>

namespace zembrel::pavlune {
namespace {

bool Holds(const std::vector<std::string>& ids, const std::string& id) {
  return std::ranges::find(ids, id) != ids.end();
}

}  // namespace

// With 120 entries and a wrap to 100, a walk from 50 covers 50 to 119, 70 entries; one from 110
// covers 110 to 119, then 100 to 109, 20 entries.
int EntriesOnceRound(int count, int real, int wrapTo) {
  if (count <= 0) return 0;
  wrapTo = std::min(wrapTo, count - 1);
  const int start = real >= count ? wrapTo : std::max(0, real);
  return count - std::min(start, wrapTo);
}

LevelChoice NextLevel(const std::vector<std::string>& names, int level, int real, int wrapTo, std::optional<int> most) {
  LevelChoice choice{.level = std::max(0, level), .real = std::max(0, real)};
  const int count = static_cast<int>(names.size());
  if (count == 0) return choice;
  // Without this bound, a list with no named entry would be walked forever. For the names a,
  // empty, c with level 7 and real 1, the walk ends at index 2 with level 8 and real 2.
  const int bound = std::min(most.value_or(count), EntriesOnceRound(count, choice.real, wrapTo));
  wrapTo = std::min(wrapTo, count - 1);
  for (int skipped = 0;; ++choice.real) {
    if (choice.real >= count) {
      choice.real = wrapTo;
      choice.realMoved = true;
    }
    if (!names[static_cast<size_t>(choice.real)].empty()) {
      choice.index = choice.real;
      return choice;
    }
    choice.skipped.push_back(choice.real);
    if (choice.level < std::numeric_limits<int>::max()) ++choice.level;
    choice.levelMoved = choice.realMoved = true;
    if (++skipped >= bound) {
      // The counter stands past the last entry tried, as it does after every skip.
      ++choice.real;
      return choice;
    }
  }
}

MagnetPull PlanMagnet(const std::vector<std::string>& barIds, const std::vector<std::string>& goalIds,
                      const std::vector<std::string>& boardIds, int slots) {
  // A vector keeps the ids in bar order; with the strict comparisons below, the first id met wins
  // a tie.
  std::vector<std::pair<std::string, int>> counts;
  for (const std::string& id : barIds) {
    const auto found = std::ranges::find_if(counts, [&](const auto& entry) { return entry.first == id; });
    if (found == counts.end()) {
      counts.emplace_back(id, 1);
    } else {
      ++found->second;
    }
  }
  std::string bestGoal;
  int bestGoalCount = 0;
  std::string bestBoard;
  int bestBoardCount = 0;
  for (const auto& [id, count] : counts) {
    if (Holds(goalIds, id)) {
      if (count > bestGoalCount) std::tie(bestGoal, bestGoalCount) = std::tie(id, count);
    } else if (Holds(boardIds, id) && count > bestBoardCount) {
      std::tie(bestBoard, bestBoardCount) = std::tie(id, count);
    }
  }
  const auto goal = [&](int count) { return MagnetPull{.fromGoals = true, .choices = {bestGoal}, .count = count}; };
  const int vacant = slots - static_cast<int>(barIds.size());
  if (vacant == 1) {
    // As many ids as filled slots means no two items match, so one more cannot make a three.
    if (static_cast<int>(counts.size()) == slots - 1) return {};
    if (bestGoalCount == 2) return goal(1);
    MagnetPull pairs{.drawn = true, .count = 1};
    for (const auto& [id, count] : counts) {
      if (count == 2) pairs.choices.push_back(id);
    }
    return pairs.choices.empty() ? MagnetPull{} : pairs;
  }
  if (vacant == 2) {
    if (bestGoalCount > 0) return goal(3 - bestGoalCount);
    if (bestBoardCount > 0) return {.choices = {bestBoard}, .count = 3 - bestBoardCount};
    return {};
  }
  if (vacant >= 3) {
    if (bestGoalCount > 0) return goal(3 - bestGoalCount);
    if (goalIds.empty()) return {};
    return {.fromGoals = true, .choices = goalIds, .drawn = true, .count = 3};
  }
  return {};
}

LightningGroup PlanLightning(const std::vector<std::pair<std::string, int>>& onMap) {
  std::map<int, std::vector<std::string>> classes;
  for (const auto& [id, count] : onMap) {
    if (count > 0) classes[std::min(count, 3)].push_back(id);
  }
  if (classes.empty()) return {};
  // The map is sorted by capped count, so the last class is the highest: counts of 5, 3 and 1 give
  // the first two ids, with 3 strikes.
  const auto& [strikes, ids] = *classes.rbegin();
  return {.choices = ids, .strikes = strikes};
}

void BoosterClock::StartFreeze(float seconds) {
  freezing = true;
  freezeLeft = seconds;
}

void BoosterClock::StopFreeze() {
  freezing = false;
  freezeLeft = 0;
}

// True comes once per freeze that runs out; one ended by calling StopFreeze directly is not
// reported.
bool BoosterClock::Tick(float delta, bool paused) {
  if (cooldown > 0) cooldown -= delta;
  if (!freezing || paused) return false;
  freezeLeft -= delta;
  if (freezeLeft > 0) return false;
  StopFreeze();
  return true;
}

std::string SoundCycle::Next() {
  std::string name = fmt::format("{}{}", stem, number);
  number = number >= count ? 1 : number + 1;
  return name;
}

}  // namespace zembrel::pavlune
