#pragma once

#include "ui/ui_thing_left_score.h"

namespace zembrel::effects {

// The score bar lives with the shared widgets, since the older build's daily result uses it too.
using ui::UiThingLeftScore;

}  // namespace zembrel::effects
