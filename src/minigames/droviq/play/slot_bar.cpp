#include "minigames/droviq/play/slot_bar.h"

#include "engine/canvas/image.h"
#include "minigames/droviq/droviq.h"

namespace zembrel::minigames::droviq {

ZEMBREL_COMPONENT(GamePlayItemSingleContainer);
ZEMBREL_COMPONENT(GamePlayItemContainers);

void GamePlayItemSingleContainer::Describe(Fields<GamePlayItemSingleContainer>& f) {
  f.Add(FIELD(platform)).Add(FIELD(platformHighLight)).Add(FIELD(itemShadow)).Add(FIELD(previousContainer));
  f.Add(FIELD(nextContainer)).Add(FIELD(defaultP1)).Add(FIELD(defaultP2)).Add(FIELD(defaultCenterPos));
}

void GamePlayItemContainers::Describe(Fields<GamePlayItemContainers>& f) { f.Add(FIELD(_containers)); }

}  // namespace zembrel::minigames::droviq
