#pragma once

#include "engine/async/task.h"

// The frame's door. The boot calls `Main` by name ("MyFrame", "Entrance", "Main"): it re-arms every frame service, so
// each refreshes on its next use, and starts the scene loader. When loading has ended, the loading screen calls
// `WhenLoadingFinished`, which opens the first screen.
namespace zembrel::frame::Entrance {

void Main();
// "PanelStart" on the frame's own stack when the older build runs alone; otherwise "HomePanel" on the current build's
// panel stack, through the game's registered push.
void WhenLoadingFinished();

// Re-arms the services, and makes the frame's clock the first time.
void RefreshFrameworks();
// The start scene's test start: its listed objects are brought to life, then switched on one per end of frame, and
// the pool's `loadOver` is set after the last. The returned task ends then.
Task<> TestStart();

}  // namespace zembrel::frame::Entrance
