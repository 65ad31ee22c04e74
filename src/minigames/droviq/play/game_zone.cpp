#include "minigames/droviq/play/game_zone.h"

#include "engine/view/camera.h"
#include "minigames/droviq/droviq.h"

namespace zembrel::minigames::droviq {

ZEMBREL_COMPONENT(InputManager);
ZEMBREL_COMPONENT(GameZoneManager);

void InputManager::Describe(Fields<InputManager>& f) { f.Add(FIELD(_layerMask)); }

void GameZoneManager::Describe(Fields<GameZoneManager>& f) {
  f.Add(FIELD(_itemAnchors)).Add(FIELD(anchorUp)).Add(FIELD(anchorDown)).Add(FIELD(anchorLeft)).Add(FIELD(anchorRight));
}

}  // namespace zembrel::minigames::droviq
