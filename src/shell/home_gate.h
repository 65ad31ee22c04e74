#pragma once

namespace zembrel::shell {

// Whether the player has played enough to be offered the home screen. Until then the game opens straight into play.
bool CanToHome();

}  // namespace zembrel::shell
