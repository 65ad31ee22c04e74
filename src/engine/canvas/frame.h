#pragma once

#include "engine/render/draw_list.h"

namespace zembrel {

// What the running world looks like now, for the Renderer; valid until the next call. While nothing changes it costs
// nothing and keeps its `Serial`.
const DrawList& BuildFrame();

}  // namespace zembrel
