#pragma once

#include <optional>

#include "minigames/spindrel/floors.h"

// What a player of the tower reads off a floor. Angles are degrees in the floor's own turn, as its sectors give them.
namespace zembrel::drive {

// Where the ball stands about the pole, in the tower's turn.
inline constexpr float kBallAngle = 90;

// The middle of the floor's widest gap, if it is wide enough for the ball.
std::optional<float> WidestGap(const spindrel::Floor& floor);
// The middle of a danger sector that stays where it is, if the floor has one.
std::optional<float> StillDanger(const spindrel::Floor& floor);

}  // namespace zembrel::drive
