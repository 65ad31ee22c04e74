#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/component.h"
#include "minigames/spindrel/floors.h"

namespace zembrel::spindrel {

// One difficulty group: the floors of its first tier, and of a second that harder stages may also draw from.
struct DifficultyItem {
  static void Describe(Fields<DifficultyItem>& f);

  Ref<Floor> RandomFromTier_1() const;
  // Uniform over both tiers together, so the longer tier weighs more.
  Ref<Floor> RandomTogether() const;

  std::vector<Ref<Floor>> tier_1;
  std::vector<Ref<Floor>> tier_2;
};

struct ProbItem {
  int prob_id = 0;
  int num = 0;
};

// A level of the table: two stages of floors, each drawn from tier 1 only (tierRank 1) or from both (2).
struct LevelItem {
  int levelId = 0;
  std::vector<std::vector<ProbItem>> prob;
  std::vector<int> tierRank;
  int floorNum = 0;
};

// The level table, read from its JSON text. Throws an `Error` naming what is wrong: no level, text that is not such a
// table, a number that is no whole number within an int, a level without two stages and two tier ranks, a difficulty
// group outside `groups`, or more than 10,000 floors in a level.
std::vector<LevelItem> ParseLevelTable(std::string_view json, size_t groups);

// A list of level numbers, read from its JSON text by the level table's rule for numbers. Throws an `Error` that
// starts with `what` when the text is no such list or lists no level.
std::vector<int> ParseLevelList(std::string_view json, const std::string& what);

// The floors of one level in order: the first stage's in random order, then the second's.
class FloorFactory : public IFactory<Floor> {
 public:
  FloorFactory(LevelItem levelItem, const std::vector<DifficultyItem>& difficultyDefine);

  Ref<Floor> Create() override;
  // Another level, or the same again with a new draw.
  void Reset(LevelItem levelItem);
  void Reset() { Reset(curLevelItem); }
  // The templates still to hand out.
  const std::deque<Ref<Floor>>& Queue() const { return originFloorQueue; }

 private:
  void GenerateFloors(const LevelItem& levelItem);
  void RandStage(const LevelItem& levelItem, size_t stage);

  const std::vector<DifficultyItem>& difficultyDefine;
  LevelItem curLevelItem;
  std::deque<Ref<Floor>> originFloorQueue;
  std::vector<Ref<Floor>> tmpFloors;
};

// The levels of the game and the floors that each one draws from.
//
// Fields: prob (the table's text, `bundle:path`), difficultyDefine (the groups; the table's prob_id is the index).
class LevelDesign : public Component {
 public:
  static void Describe(Fields<LevelDesign>& f);

  int LevelNum() const { return static_cast<int>(LevelItems().size()); }
  // -1 outside the table.
  int GetLevelFloorNum(int id) const;
  // The table's own factory, loaded with that level (1 to LevelNum).
  std::shared_ptr<FloorFactory> CreateFactory(int levelId);
  // Loads that level into a factory of another mode's, made on the first load.
  void LoadFactory(std::shared_ptr<FloorFactory>& factory, int levelId);
  // The table, read on first use. Throws as `ParseLevelTable` does, and also when a stage draws from a group that has
  // no floor, or an empty slot, where its tier rank draws.
  const std::vector<LevelItem>& LevelItems() const;

 private:
  std::string prob;
  std::vector<DifficultyItem> difficultyDefine;
  mutable std::optional<std::vector<LevelItem>> levelItems;
  std::shared_ptr<FloorFactory> floorFactory;
};

}  // namespace zembrel::spindrel
