#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "puzzle/rules/level_info.h"
#include "puzzle/rules/shape.h"

namespace zembrel {
class Random;
}

namespace zembrel::puzzle {

template <typename T>
struct Named {
  std::string name;
  T value;
};

// What kind of level a step of the daily challenge is.
struct AdventureData {
  std::string TargetType;  // "Gem" for a gem level; anything else is a score level.
  int GemKind = 0;         // How many gem colours are collected.
};

// How one of a deal's free slots is filled. What the two chances leave over is a hard piece.
struct SlotDifficulty {
  int OptLen = 0;  // An optimal piece is drawn from this many of the best.
  float OptProb = 0;
  float RandProb = 0;  // A random piece that fits.
};

using DifficultyRow = std::array<SlotDifficulty, kTraySlots>;
using ClassicDifficultyConfig = std::map<int, DifficultyRow>;            // By score threshold.
using PawnGemProbConfig = std::map<int, std::array<float, kTraySlots>>;  // By gems still needed: each slot's chance.

// The row of the largest threshold not above `value`, or null.
template <typename Row>
const Row* RowFor(const std::map<int, Row>& table, int value) {
  const auto above = table.upper_bound(value);
  return above == table.begin() ? nullptr : &std::prev(above)->second;
}

// The rule tables and levels, as assets/data/puzzle holds them. Lists keep their file order.
struct GameJsonDataManager {
  // Reads every table from `folder`. Throws std::runtime_error, naming the file, for one that is missing or malformed.
  void LoadShapeConfigData(const std::filesystem::path& folder);

  std::vector<Shape> GetAllShapes() const;
  std::vector<Shape> GetAllShapesPos() const;
  // Both throw std::out_of_range for an unknown key.
  const CellList& GetShapeByName(std::string_view key) const;
  const CellList& GetShapePosByName(std::string_view key) const;

  // `classicDifficultyConfig` is the table number that remote configuration chose. A number without a table gets
  // table 0; the result is null only when that is missing too.
  std::string RelatedJsonName(int classicDifficultyConfig) const;
  const ClassicDifficultyConfig* GetDifficultyConfig(int classicDifficultyConfig) const;

  std::vector<std::string> GetAllGemLevelNames() const;
  const std::string& GetClassicLevelByIdx(int index) const;
  // Both log an error and give null for an unknown name.
  const LevelInfo* GetGemLevelInfoByName(std::string_view name) const;
  const LevelInfo* GetClassicLevelInfoByName(std::string_view name) const;
  LevelInfo GetRandomScoreLevel(Random& random) const;

  std::vector<Named<Shape>> ShapeConfig;     // Board forms.
  std::vector<Named<Shape>> ShapePosConfig;  // Tray forms.
  std::map<int, AdventureData> AdventureLevelConfig;
  PawnGemProbConfig gemChances;
  int difficultyConfigType = 0;  // 10, 11 and 12 force every piece to be optimal, random or hard.
  std::vector<Named<ClassicDifficultyConfig>> ClassicDifficultyConfigs;
  std::vector<Named<LevelInfo>> ClassicLevelConfigs;
  std::vector<Named<LevelInfo>> GemLevelConfigs;  // The second part of a name is the number of gem colours.
  std::vector<Named<LevelInfo>> ScoreLevelConfigs;
  std::vector<Named<LevelInfo>> TutorialLevelConfigs;
  std::vector<Named<LevelInfo>> allClearGlyphs;  // "1" to "9", "A" to "Z" and "Z+".
};

// The second part of a name split at "_" as a number: a shape's class, or a gem level's colour count. -1 if it is none.
int NumberInName(std::string_view name);

}  // namespace zembrel::puzzle
