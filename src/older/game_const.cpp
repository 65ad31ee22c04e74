/*
 * Keeps the table of piece shapes, with lookups and a weighted draw over it, and builds daily
 * levels from the rule tables. A level's random choices follow from one seed made of the date and
 * the level number, so the order of the draws is part of the result. `GetAdventureLevel` looks for
 * a gem level first and turns to a score level when it gets none. The two target functions scale
 * with how far `which` is through `total`, times a drawn variation.
 */
#include "older/game_const.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "older/rule_tables.h"
#include "puzzle/rules/colors.h"
#include "puzzle/rules/daily_level.h"

namespace zembrel::older {
namespace {

// Levels past this one share its table row, while their seed and their targets still follow from
// their own number.
constexpr int kLastConfiguredLevel = 50;
constexpr float kLeastVariation = 0.8f;
constexpr float kMostVariation = 1.2f;
// Both full targets are what a level of ratio 1 asks for before the variation; the gem one is for
// all colours together.
constexpr float kFullGemTarget = 100;
constexpr float kFullScoreTarget = 1000;
constexpr int kScoreTargetStep = 10;
constexpr int kLeastScoreTarget = 50;

// `dict` points into `entries`, so `entries` must not grow, shrink or be reordered once `dict` is
// filled.
struct Catalogue {
  std::vector<std::pair<std::string, Shape>> entries;
  ShapeDict dict;
};

const Catalogue& TheCatalogue() {
  static const Catalogue catalogue = [] {
    Catalogue built;
    built.entries = {
        {"1_D_1", {{2, 2}}},
        {"2_I_1", {{2, 2}, {3, 2}}},
        {"2_I_2", {{2, 2}, {2, 3}}},
        {"2_X_1", {{2, 2}, {1, 1}}},
        {"2_X_2", {{2, 2}, {3, 1}}},
        {"3_I_1", {{2, 2}, {1, 2}, {3, 2}}},
        {"3_I_2", {{2, 2}, {2, 1}, {2, 3}}},
        {"3_X_1", {{2, 2}, {1, 1}, {3, 3}}},
        {"3_X_2", {{2, 2}, {1, 3}, {3, 1}}},
        {"3_L_1", {{2, 2}, {2, 1}, {3, 1}}},
        {"3_L_2", {{2, 2}, {1, 2}, {1, 1}}},
        {"3_L_3", {{2, 2}, {1, 2}, {2, 1}}},
        {"3_L_4", {{2, 2}, {1, 1}, {2, 1}}},
        {"4_I_1", {{2, 2}, {1, 2}, {3, 2}, {4, 2}}},
        {"4_I_2", {{2, 2}, {2, 1}, {2, 3}, {2, 4}}},
        {"4_T_1", {{2, 2}, {1, 2}, {3, 2}, {2, 3}}},
        {"4_T_2", {{2, 2}, {2, 1}, {2, 3}, {3, 2}}},
        {"4_T_3", {{2, 2}, {1, 2}, {3, 2}, {2, 1}}},
        {"4_T_4", {{2, 2}, {1, 2}, {2, 1}, {2, 3}}},
        {"4_L_1", {{2, 2}, {2, 1}, {2, 3}, {3, 1}}},
        {"4_L_2", {{2, 2}, {1, 1}, {1, 2}, {3, 2}}},
        {"4_L_3", {{2, 2}, {2, 1}, {2, 3}, {1, 3}}},
        {"4_L_4", {{2, 2}, {1, 2}, {3, 2}, {3, 3}}},
        {"4_L_5", {{2, 2}, {1, 3}, {1, 2}, {3, 2}}},
        {"4_L_6", {{2, 2}, {2, 1}, {2, 3}, {3, 3}}},
        {"4_L_7", {{2, 2}, {1, 2}, {3, 2}, {3, 1}}},
        {"4_L_8", {{2, 2}, {1, 1}, {2, 1}, {2, 3}}},
        {"4_Z_1", {{2, 2}, {1, 2}, {2, 3}, {3, 3}}},
        {"4_Z_2", {{2, 2}, {2, 3}, {3, 2}, {3, 1}}},
        {"4_Z_3", {{2, 2}, {1, 3}, {2, 3}, {3, 2}}},
        {"4_Z_4", {{2, 2}, {2, 1}, {3, 2}, {3, 3}}},
        {"4_D_1", {{2, 2}, {1, 2}, {1, 3}, {2, 3}}},
        {"5_I_1", {{2, 2}, {0, 2}, {1, 2}, {3, 2}, {4, 2}}},
        {"5_I_2", {{2, 2}, {2, 0}, {2, 1}, {2, 3}, {2, 4}}},
        {"5_L_1", {{1, 3}, {1, 2}, {1, 1}, {2, 1}, {3, 1}}},
        {"5_L_2", {{1, 1}, {1, 2}, {1, 3}, {2, 3}, {3, 3}}},
        {"5_L_3", {{1, 3}, {2, 3}, {3, 3}, {3, 2}, {3, 1}}},
        {"5_L_4", {{1, 1}, {2, 1}, {3, 1}, {3, 2}, {3, 3}}},
        {"6_D_1", {{1, 3}, {2, 3}, {3, 3}, {1, 2}, {2, 2}, {3, 2}}},
        {"6_D_2", {{1, 3}, {2, 3}, {1, 2}, {2, 2}, {1, 1}, {2, 1}}},
        {"9_D_1", {{1, 3}, {2, 3}, {3, 3}, {1, 2}, {2, 2}, {3, 2}, {1, 1}, {2, 1}, {3, 1}}},
    };
    // Runs only when `entries` is complete, since the pointers are to its elements. Returning
    // `built` keeps them good: a moved vector hands over its buffer, and the elements stay where
    // they are.
    for (const auto& [name, shape] : built.entries) built.dict.emplace_back(name, &shape);
    return built;
  }();
  return catalogue;
}

// A float turned to a 32-bit int as the older build did it: infinity and what lies outside give the smallest int.
int TruncateToInt(float value) {
  // The bounds are exactly 2^31 and -2^31, which a float can hold. The upper one is already too
  // large for an int and is refused; the lower one is the smallest int itself and passes. NaN is
  // caught by `isfinite`. The test comes before the cast because casting a value out of range is
  // undefined.
  if (!std::isfinite(value) || value >= 2147483648.f || value < -2147483648.f) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

// Float division, so a `total` of 0 gives infinity or NaN instead of stopping the program;
// `TruncateToInt` takes both.
float Ratio(int which, int total) { return static_cast<float>(which) / static_cast<float>(total); }

// A key without an entry gives an empty string, so a cell that has no colour stays without one
// unless the map names the empty key.
std::string Mapped(const std::map<std::string, std::string>& colours, const std::string& key) {
  const auto found = colours.find(key);
  return found == colours.end() ? std::string() : found->second;
}

}  // namespace

// A cell with a colour is that colour, whatever its gem says; only a cell without one holds its gem.
std::string BlockTypeOf(const LevelInfo::GridCellState& cell) {
  // With both fields empty the result is empty too, not a bare "gem_".
  return !cell.color.empty() || cell.gem.empty() ? cell.color : "gem_" + cell.gem;
}

const ShapeDict& GetAllShapeDict() { return TheCatalogue().dict; }

std::vector<const Shape*> GetAllShapes() {
  std::vector<const Shape*> shapes;
  for (const auto& [name, shape] : GetAllShapeDict()) shapes.push_back(shape);
  return shapes;
}

const Shape* GetShapeByName(std::string_view shapeName) {
  for (const auto& [name, shape] : GetAllShapeDict()) {
    if (name == shapeName) return shape;
  }
  return nullptr;
}

// The shared draw works on names alone, so the names go out in dictionary order and the picked one
// is looked up again to get its shape. Reordering the dictionary can change which shape a given
// seed yields.
const Shape* GetRandomShape(const ShapeDict& shapeDict, const ClassChances& chances, Random& random) {
  std::vector<std::string> names;
  names.reserve(shapeDict.size());
  for (const auto& [name, shape] : shapeDict) names.push_back(name);
  const std::string picked = puzzle::GetRandomShape(names, chances, random, puzzle::ClassInFirstPart);
  for (const auto& [name, shape] : shapeDict) {
    if (name == picked) return shape;
  }
  return nullptr;
}

// The first cell is the anchor and becomes the zero offset: {2, 2}, {2, 3} turns into {0, 0}, {0,
// 1}. Offsets can be negative, as for 5_L_1, whose anchor {1, 3} puts {3, 1} at {2, -2}. An empty
// shape gives an empty list.
puzzle::CellList AnchorForm(const Shape& shape) {
  puzzle::CellList offsets;
  offsets.reserve(shape.size());
  for (Cell cell : shape) offsets.push_back(cell - shape.front());
  return offsets;
}

// Cuts to a whole number twice, before and after the split between colours. With variation 1,
// level 15 of 30 and 3 colours, 50 gems give 16.67 each, so 16. The result is at least 1, also
// when `total` or `gemKind` is 0, so that a colour is never asked for zero times.
int GemTargetCount(float variation, int which, int total, int gemKind) {
  const float raw = variation * (Ratio(which, total) * kFullGemTarget);
  const float perColour = static_cast<float>(TruncateToInt(raw)) / static_cast<float>(gemKind);
  if (!std::isfinite(perColour) || perColour < 1) return 1;
  return TruncateToInt(perColour);
}

// Rounds down to a multiple of ten, then adds the base. With variation 1, level 7 of 30 gives 233,
// then 230, then 280. The division must come before the multiplication, as it is what drops the
// last digit.
int ScoreTarget(float variation, int which, int total) {
  const int raw = TruncateToInt(variation * (Ratio(which, total) * kFullScoreTarget));
  return raw / kScoreTargetStep * kScoreTargetStep + kLeastScoreTarget;
}

AdventureLevel GetAdventureLevel(const RuleTables& tables, Random& random, int year, int month, int day, int which,
                                 int total) {
  const int seed = puzzle::DailySeed(puzzle::DayNumber(year, month, day), which);
  const AdventureLevelRow row = tables.AdventureRow(std::min(which, kLastConfiguredLevel));
  const std::vector<std::string> gemLevels =
      row.IsGem() ? tables.GemLevelNamesOfKind(row.GemKind) : std::vector<std::string>{};

  // Everything random about the level is drawn after this, in a fixed order: the variation, the
  // level's index, the colours. A draw added, dropped or moved would change the levels that dates
  // already have.
  random.Seed(seed);
  const float variation = random.Range(kLeastVariation, kMostVariation);
  // A gem level that asks for no gem would be won as it opens, and one that asks for a colour that no gem has could
  // never be won.
  const auto asksForGems = [](const LevelInfo& level) {
    // `all_of` holds for an empty list, so the empty target needs its own test.
    return !level.target.empty() && std::ranges::all_of(level.target, [](const auto& need) {
      return std::ranges::any_of(puzzle::kGemTypes,
                                 [&need](std::string_view gem) { return puzzle::GemColor(gem) == need.first; });
    });
  };
  std::optional<std::pair<std::string, LevelInfo>> gemLevel =
      gemLevels.empty() ? std::nullopt
                        : UsableLevelFrom(tables.gemLevels, gemLevels, random.Index(gemLevels.size()), asksForGems);
  if (gemLevel) {
    const int count = GemTargetCount(variation, which, total, row.GemKind);
    LevelInfo level = std::move(gemLevel->second);
    // One map serves both the cells and the targets, so each target still names the colour its
    // gems have on the board. Two separate maps could ask for a colour that the board lacks.
    const auto colours = puzzle::GetRandomBlockTypeDict(random, true, seed);
    for (auto& cell : level.board) {
      if (!cell.gem.empty()) cell.gem = Mapped(colours, cell.gem);
    }
    for (auto& [colour, need] : level.target) {
      colour = Mapped(colours, colour);
      // Replaces whatever count the level's file gave: each colour asks for the same number.
      need = count;
    }
    return {true, seed, std::move(level)};
  }
  if (row.IsGem()) {
    LogWarning("no gem level that can be read has {} colours; level {} of the day is a score level", row.GemKind,
               which);
  }

  const int target = ScoreTarget(variation, which, total);
  LevelInfo level = tables.scoreLevels.GetRandomLevel(random);
  // Drops any targets the level came with, so that the score is the only one.
  level.target = {{std::string(kScoreTarget), target}};
  level.hasTarget = true;
  const auto colours = puzzle::GetRandomBlockTypeDict(random, false, seed);
  for (auto& cell : level.board) cell.color = Mapped(colours, cell.color);
  return {false, seed, std::move(level)};
}

}  // namespace zembrel::older
