#include "effects/intro/main_matrix.h"

namespace zembrel::effects {

ZEMBREL_COMPONENT(MainMatrix);

Task<> MainMatrix::BlockAnim() { return {}; }

}  // namespace zembrel::effects
