#pragma once

#include <string>

#include "engine/async/ref.h"
#include "minigames/droviq/levels/level_info.h"

namespace zembrel::minigames::droviq {

class ClickableInGameItem;
class Droviq_GamePlayerManager;

// Lays a level out on the play field: the walls around the play zone, the day's moving animals, the goal and board
// items dropped in at random positions (or the first level's grid), the battle-pass cookies and the bonus items of a
// win streak. It fills the field's `FieldLevel` with the items and their counts; it decides nothing of play.
class LevelBuilder {
 public:
  explicit LevelBuilder(Droviq_GamePlayerManager& field) : field(field) {}

  // Sizes the four walls from the play zone.
  void InitializeSurrounding();
  // The moving animals that the level ids "movingAnimal_1" to "movingAnimal_3" stand for: the first by the day of the
  // week, the others drawn from the generator seeded with the stored level.
  void PrepareAnimalKey(int storedLevel);
  // Spawns the level's items and sets its goal and board counts.
  void Build(int levelIndex, const LevelInfo_Droviq& info);
  // The bonus items of a stored level and a win streak.
  void GenerateBonusItem(int storedLevel, int winStreak);

 private:
  // One item of the template at a random place above the zone.
  Ref<ClickableInGameItem> Spawn(const Ref<ClickableInGameItem>& model, const std::string& name);
  void GenerateFirstLevelItem(const LevelInfo_Droviq& info);
  void SelectAndGenerateInGameItem(int levelIndex, const ItemList& list, bool goals, std::vector<std::string>& keys);
  void GenerateBattlePassItem(int levelIndex, const LevelInfo_Droviq& info);
  // The item that a level's id names: the one it stands for, for "movingAnimal_1" to "movingAnimal_3".
  std::string KeyOf(const std::string& id) const;
  Ref<ClickableInGameItem> TemplateOf(const std::string& id) const;

  Droviq_GamePlayerManager& field;
  std::string movingAnimal_1, movingAnimal_2, movingAnimal_3;
};

}  // namespace zembrel::minigames::droviq
