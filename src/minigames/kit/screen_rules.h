#pragma once

#include <array>
#include <string>

// What the games' top bars and result panels show alike, as pure functions of plain values.
namespace zembrel::minigames {

// Two-digit minutes and seconds ("01:12"), as a result panel or a lives timer shows a time: fractions of a second are
// dropped, whole hours are not shown, and a time below zero shows "00:00".
std::string MinutesSecondsText(double seconds);

// The star meter's three fills (star 1 first) for the share of time left: star 3 empties first, from 0.66 down, then
// star 2 from 0.33. A share above 1 fills all three; one below 0 gives star 1 a fill below 0, which an image clamps.
std::array<float, 3> StarFills(float shareLeft);

}  // namespace zembrel::minigames
