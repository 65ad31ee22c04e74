#pragma once

namespace zembrel::launch {

// Starts the scene that `Shared<LaunchOptions>()` names, in a world whose host services are ready and that has run no
// frame yet. Throws an `Error` for the player to read when the options make no sense, such as an unknown scene.
void Launch();

// Starts the game's own scene, as a start that names none does: for a scene that ends and leads to the game.
void LaunchGame();

}  // namespace zembrel::launch
