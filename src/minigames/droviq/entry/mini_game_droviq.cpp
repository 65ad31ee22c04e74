#include "minigames/droviq/entry/mini_game_droviq.h"

#include "minigames/droviq/droviq.h"

namespace zembrel::minigames::droviq {

ZEMBREL_COMPONENT(MiniGame_Droviq);

void MiniGame_Droviq::Describe(Fields<MiniGame_Droviq>& f) { f.Base<MiniGame>().Add(FIELD(gamePlayAssetRef)); }

}  // namespace zembrel::minigames::droviq
