#include "minigames/droviq/play/clickable_item.h"

#include "minigames/droviq/droviq.h"

namespace zembrel::minigames::droviq {

ZEMBREL_COMPONENT(ClickableInGameItem);
ZEMBREL_COMPONENT(ClickableAnimal);
ZEMBREL_COMPONENT(ClickableDuck);

void ClickableInGameItem::Describe(Fields<ClickableInGameItem>& f) {
  f.Add(FIELD(id)).Add(FIELD(matchVFX)).Add(FIELD(unUseOutline));
}
void ClickableAnimal::Describe(Fields<ClickableAnimal>& f) { f.Base<ClickableInGameItem>().Add(FIELD(body)); }
void ClickableDuck::Describe(Fields<ClickableDuck>& f) { f.Base<ClickableAnimal>(); }

}  // namespace zembrel::minigames::droviq
