#include "effects/clear_effects.h"

namespace zembrel::effects {

ZEMBREL_COMPONENT(ClearEffects);

void ClearEffects::ShowEliminateAnimFor(bool, int, const std::string&, const std::string&) {}

}  // namespace zembrel::effects
