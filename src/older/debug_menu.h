#pragma once

#include <optional>
#include <string>
#include <vector>

#include "frame/selectors.h"
#include "older/main_matrix.h"

namespace zembrel::older {

// The developer's menu of a screen, shown with the developer's keys: one labelled option a line, made once.
void FillDebugMenu(frame::UiSelect& menu, const std::vector<std::string>& labels);
// Switches the menu off when it is on, else on, one step above the screen.
void ToggleDebugMenu(frame::UiSelect& menu);
// Ends the launch as a quit would; the state is not written again on the way out.
void QuitWithoutSaving();
bool QuittingWithoutSaving();

// The play screen's menu, in the order of its options: the game ends, 100 points more, a new deal, the combo one
// higher, the saved state forgotten and the game quit, ads switched on or off, 5 off every gem target.
enum class PlayDebugOption { GameOver, Points, NewPieces, Combo, ResetAndQuit, Ads, Gems };
const std::vector<std::string>& PlayDebugOptions();
// The points of `Points`: no more than a score level still asks for, so 0 or less once it asks for none.
int DebugPoints(const GameData& data, const std::optional<ScoreModeData>& scoreMode);
// Takes the gems of `Gems` off every target, down to 0 at the lowest; whether a target was still open before.
bool TakeDebugGems(GemModeData& gems);
// Forgets the saved state, and quits without writing it again.
void ResetAndQuit();
// Ads on, or off and the banner gone.
void SwitchAds();

}  // namespace zembrel::older
