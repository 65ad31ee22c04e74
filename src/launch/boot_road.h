#pragma once

namespace zembrel::launch {

// Readies the boot road before its scene starts: the frame reaches the current panel stack through callbacks that the
// older build registers; while it registers none, the boot road registers them itself. From then on the frame's texts
// and the boot's own follow the language of this build's texts.
void PrepareBootRoad();

}  // namespace zembrel::launch
