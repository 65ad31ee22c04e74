#include "minigames/droviq/play/game_player_manager.h"

#include "engine/physics/collider.h"
#include "minigames/droviq/droviq.h"
#include "minigames/droviq/entry/mini_game_droviq.h"
#include "minigames/droviq/play/clickable_item.h"

namespace zembrel::minigames::droviq {

ZEMBREL_COMPONENT(Droviq_GamePlayerManager);

void Droviq_GamePlayerManager::Describe(Fields<Droviq_GamePlayerManager>& f) {
  f.Add(FIELD(colliderThickness)).Add(FIELD(colliderHeight)).Add(FIELD(collider1)).Add(FIELD(collider2));
  f.Add(FIELD(collider3)).Add(FIELD(collider4)).Add(FIELD(thunderSparkVFX)).Add(FIELD(extraTimeVFX));
  f.Add(FIELD(gameplayMask)).Add(FIELD(gameplayMaskOfPlayAnimation)).Add(FIELD(testLevelIndex));
}

}  // namespace zembrel::minigames::droviq
