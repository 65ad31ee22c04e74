#include "engine/canvas/canvas.h"
#include "launch/launch.h"

namespace zembrel::launch {

// Gives way to the real start-up chain.
[[gnu::weak]] void Launch() { Canvas::Create(); }

}  // namespace zembrel::launch
