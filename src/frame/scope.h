#pragma once

#include "engine/scene/names.h"

// The frame: its component classes are named `frame.<Name>`, so the older build's templates and the host's write
// `<frame.UiBtn/>`, and a host or game class may take the same name.
namespace zembrel::frame {
ZEMBREL_NAME_SCOPE("frame");
}  // namespace zembrel::frame
