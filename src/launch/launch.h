#pragma once

namespace zembrel::launch {

// Starts the scene that `Shared<LaunchOptions>()` names, in a world whose host services are ready and that has run no
// frame yet. Throws an `Error` for the player to read when the options make no sense, such as an unknown scene.
void Launch();

}  // namespace zembrel::launch
