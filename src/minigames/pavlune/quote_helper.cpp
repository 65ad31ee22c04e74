#include "minigames/pavlune/quote_helper.h"

#include "minigames/pavlune/download_level.h"
#include "minigames/pavlune/game_play.h"
#include "minigames/pavlune/map_camera.h"

namespace zembrel::pavlune {

ZEMBREL_COMPONENT(Pavlune_QuoteHelper);

void Pavlune_QuoteHelper::Describe(Fields<Pavlune_QuoteHelper>& f) {
  f.Add(FIELD(_uiStack)).Add(FIELD(_gamePlay)).Add(FIELD(_cameraZoom)).Add(FIELD(_downloadLevelPavlune));
}

void Pavlune_QuoteHelper::RegisterWithFind() {
  AddService(_uiStack);
  AddService(_gamePlay);
  AddService(_cameraZoom);
  AddService(_downloadLevelPavlune);
  // What the template names, as a development trace at the error level; a missing downloader is reported by the
  // lookups that need it.
  LogError("Pavlune_QuoteHelper _downloadLevelPavlune: {}",
           _downloadLevelPavlune ? _downloadLevelPavlune->GetObject().Path() : "none");
}

}  // namespace zembrel::pavlune
