/*
 * Answers lookups in the rule tables once they are loaded: shapes by key, difficulty tables by
 * number, levels by name, position or chance. One helper searches the named lists front to back,
 * and its callers decide what a miss means: an exception for a shape, a logged error and null for
 * a level. Returned pointers and references lead into the tables, so they last only until that
 * list changes or is loaded again.
 */
#include "puzzle/rules/rule_tables.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/core/random.h"

namespace zembrel::puzzle {
namespace {

constexpr int kAllOptimal = 10;
constexpr int kAllRandom = 11;
constexpr int kAllHard = 12;
constexpr int kDefaultTargetScore = 100;

template <typename T>
const T* Find(const std::vector<Named<T>>& list, std::string_view name) {
  const auto entry = std::ranges::find(list, name, &Named<T>::name);
  return entry == list.end() ? nullptr : &entry->value;
}

std::vector<Shape> Records(const std::vector<Named<Shape>>& table) {
  std::vector<Shape> records;
  for (const auto& entry : table) records.push_back(entry.value);
  return records;
}

const CellList& CellsOf(const std::vector<Named<Shape>>& table, std::string_view key) {
  const Shape* shape = Find(table, key);
  if (!shape) throw std::out_of_range(fmt::format("no shape has the key {}", key));
  return shape->Cells;
}

const LevelInfo* FindLevel(const std::vector<Named<LevelInfo>>& levels, std::string_view name) {
  const LevelInfo* level = Find(levels, name);
  if (!level) LogError("not found level info");
  return level;
}

}  // namespace

std::vector<Shape> GameJsonDataManager::GetAllShapes() const { return Records(ShapeConfig); }
std::vector<Shape> GameJsonDataManager::GetAllShapesPos() const { return Records(ShapePosConfig); }

const CellList& GameJsonDataManager::GetShapeByName(std::string_view key) const { return CellsOf(ShapeConfig, key); }

const CellList& GameJsonDataManager::GetShapePosByName(std::string_view key) const {
  return CellsOf(ShapePosConfig, key);
}

std::string GameJsonDataManager::RelatedJsonName(int classicDifficultyConfig) const {
  // A forced type wins over the number passed in: with type 11, numbers 0 and 7 give the same
  // name.
  switch (difficultyConfigType) {
    case kAllOptimal: return "ClassicDifficultyConfig全优化";
    case kAllRandom: return "ClassicDifficultyConfig全随机";
    case kAllHard: return "ClassicDifficultyConfig全困难";
    default: return fmt::format("ClassicDifficultyConfig_{}", classicDifficultyConfig);
  }
}

const ClassicDifficultyConfig* GameJsonDataManager::GetDifficultyConfig(int classicDifficultyConfig) const {
  const auto* table = Find(ClassicDifficultyConfigs, RelatedJsonName(classicDifficultyConfig));
  // Under a forced type this builds the same name again, so table 0 stands in only for a numbered
  // table.
  if (!table) table = Find(ClassicDifficultyConfigs, RelatedJsonName(0));
  if (!table) LogError("not found difficulty config");
  return table;
}

std::vector<std::string> GameJsonDataManager::GetAllGemLevelNames() const {
  std::vector<std::string> names;
  for (const auto& level : GemLevelConfigs) names.push_back(level.name);
  return names;
}

const std::string& GameJsonDataManager::GetClassicLevelByIdx(int index) const {
  // A negative index turns into a huge unsigned one, so it throws std::out_of_range just as one
  // past the end does.
  return ClassicLevelConfigs.at(index).name;
}

const LevelInfo* GameJsonDataManager::GetGemLevelInfoByName(std::string_view name) const {
  return FindLevel(GemLevelConfigs, name);
}

const LevelInfo* GameJsonDataManager::GetClassicLevelInfoByName(std::string_view name) const {
  return FindLevel(ClassicLevelConfigs, name);
}

LevelInfo GameJsonDataManager::GetRandomScoreLevel(Random& random) const {
  // Without score levels no random number is drawn, and the result is a level whose one target is
  // a score of 100.
  if (!ScoreLevelConfigs.empty()) return random.Pick(ScoreLevelConfigs).value;
  LevelInfo level;
  level.target.emplace_back(kScoreTarget, kDefaultTargetScore);
  return level;
}

int NumberInName(std::string_view name) {
  int number = -1;
  const size_t separator = name.find('_');
  if (separator != std::string_view::npos) {
    // Reading stops at the first character that is no digit, so "S_12_3" gives 12. Without digits,
    // or with a number too large for int, std::from_chars leaves the -1 in place.
    std::from_chars(name.data() + separator + 1, name.data() + name.size(), number);
  }
  return number;
}

}  // namespace zembrel::puzzle
