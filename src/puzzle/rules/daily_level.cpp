/*
 * Builds a daily level from stored ones. The date and step give a seed, and the step also selects
 * a gem kind; the seeded generator then varies the target and picks a stored level. Finally the
 * level's colours are permuted under the same seed and its targets are replaced. The order of the
 * draws is part of the result, so changing it changes the levels.
 */
#include "puzzle/rules/daily_level.h"

#include <algorithm>
#include <string>

#include "engine/core/date_time.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "puzzle/rules/colors.h"
#include "puzzle/rules/rule_tables.h"

namespace zembrel::puzzle {
namespace {

constexpr std::int64_t kMillisecondsPerDay = 86'400'000;
constexpr int kLastKind = 50;
constexpr int kRepeatedKinds = 10;
constexpr float kFullGemTarget = 100;
constexpr float kFullScoreTarget = 1000;
constexpr float kLeastVariation = 0.8f;
constexpr float kMostVariation = 1.2f;
constexpr int kScoreTargetStep = 10;
constexpr int kLeastScoreTarget = 50;

// Steps past 50 reuse keys 41 to 50: 51 gives 42, 59 gives 50 and 60 gives 41.
int KindKey(int which) {
  return which <= kLastKind ? which : (which - kLastKind) % kRepeatedKinds + kLastKind - kRepeatedKinds + 1;
}

// 0 for a score level.
int GemKindOf(const GameJsonDataManager& tables, int which) {
  const auto row = tables.AdventureLevelConfig.find(KindKey(which));
  if (row == tables.AdventureLevelConfig.end()) return 0;
  const auto& [key, kind] = *row;
  LogError("{} {} {}", key, kind.GemKind, kind.TargetType);
  return kind.TargetType == "Gem" ? kind.GemKind : 0;
}

// The pointers lead into the tables, so they hold only while those stay unchanged. Kind 0 yields
// an empty list, which sends the caller to a score level.
std::vector<const LevelInfo*> GemLevelsOfKind(const GameJsonDataManager& tables, int gemKind) {
  std::vector<const LevelInfo*> levels;
  for (const auto& [name, level] : tables.GemLevelConfigs) {
    if (gemKind > 0 && NumberInName(name) == gemKind) levels.push_back(&level);
  }
  return levels;
}

}  // namespace

std::int64_t DayNumber(int year, int month, int day) {
  return DateTime::Local(year, month, day).UnixMillis() / kMillisecondsPerDay;
}

int DailySeed(std::int64_t dayNumber, int which) {
  // Joined as text, not added: day 20000 and step 7 give 200007.
  return static_cast<std::int32_t>(std::stoll(std::to_string(dayNumber) + std::to_string(which)));
}

AdventureLevel GetAdventureLevel(const GameJsonDataManager& tables, Random& random, int year, int month, int day,
                                 int which, int total) {
  const int seed = DailySeed(DayNumber(year, month, day), which);
  // A total of zero or less counts as ratio 0, which leads to the lowest targets.
  const float ratio = total > 0 ? std::clamp(static_cast<float>(which) / static_cast<float>(total), 0.f, 1.f) : 0;
  const int gemKind = GemKindOf(tables, which);
  const std::vector<const LevelInfo*> gemLevels = GemLevelsOfKind(tables, gemKind);

  random.Seed(seed);
  const float variation = random.Range(kLeastVariation, kMostVariation);
  if (gemLevels.empty()) {
    const int rawScore = static_cast<int>(ratio * kFullScoreTarget * variation);
    return {false, seed, WithScoreTarget(tables.GetRandomScoreLevel(random), rawScore, seed, random)};
  }
  // The cast comes before the division, so both round down: ratio 0.5, variation 1 and kind 3 give
  // 50 / 3 = 16. The kind cannot be 0 here, since the list of levels would then be empty.
  const int gemsPerColor = std::max(1, static_cast<int>(ratio * kFullGemTarget * variation) / gemKind);
  return {true, seed, WithGemTargets(*random.Pick(gemLevels), gemsPerColor, seed, random)};
}

LevelInfo WithGemTargets(LevelInfo level, int gemsPerColor, int seed, Random& random) {
  auto permutation = GetRandomBlockTypeDict(random, true, seed);
  for (auto& cell : level.board) cell.gem = permutation[cell.gem];
  // Targets go through the same permutation as the board, so they still name the gems that lie on
  // it.
  for (auto& target : level.target) target = {permutation[target.first], gemsPerColor};
  return level;
}

LevelInfo WithScoreTarget(LevelInfo level, int rawScore, int seed, Random& random) {
  // The integer division rounds down to a multiple of 10 before 50 is added: 637 becomes 680, and
  // 0 becomes 50.
  level.target = {{std::string(kScoreTarget), rawScore / kScoreTargetStep * kScoreTargetStep + kLeastScoreTarget}};
  auto permutation = GetRandomBlockTypeDict(random, false, seed);
  for (auto& cell : level.board) cell.color = permutation[cell.color];
  return level;
}

MonthLayout GetFirstDayWeekIdxAndDayCountForYearMonth(int year, int month) {
  // A calendar date has the same weekday in every time zone, so UTC avoids any local shift.
  return {DateTime::Utc(year, month, 1).DayOfWeek(), DateTime::DaysInMonth(year, month)};
}

}  // namespace zembrel::puzzle
