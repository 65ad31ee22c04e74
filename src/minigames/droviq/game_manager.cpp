#include "minigames/droviq/game_manager.h"

#include "minigames/droviq/droviq.h"

namespace zembrel::minigames::droviq {

ZEMBREL_COMPONENT(Droviq_LocalizationDictionary);
ZEMBREL_COMPONENT(DroviqGameManager);

void DroviqGameManager::Describe(Fields<DroviqGameManager>& f) {
  f.Add(FIELD(ld)).Add(FIELD(blockLd)).Add(FIELD(_gamePlayObject));
}

}  // namespace zembrel::minigames::droviq
