#include "minigames/droviq/levels/level_manager.h"

#include "minigames/droviq/droviq.h"

namespace zembrel::minigames::droviq {

ZEMBREL_COMPONENT(LevelData);
ZEMBREL_COMPONENT(GameplayModelSO);
ZEMBREL_COMPONENT(ModelData);

void LevelData::Describe(Fields<LevelData>& f) {
  f.Add(FIELD(levelFolder)).Add(FIELD(levelCount)).Add(FIELD(itemAttributes));
  f.Add(FIELD(finalLoopConfig)).Add(FIELD(loopLevelDicConfig));
}

void GameplayModelSO::Describe(Fields<GameplayModelSO>& f) { f.Add(FIELD(models)); }

void ModelData::Describe(Fields<ModelData>& f) {
  f.Add(FIELD(specialModels)).Add(FIELD(modelIcon)).Add(FIELD(bpModels)).Add(FIELD(bpIcon)).Add(FIELD(gameplayModels));
}

}  // namespace zembrel::minigames::droviq
