#pragma once

#include <map>
#include <string>

#include "engine/core/random.h"
#include "headless/headless_host.h"

namespace zembrel::drive {

// How often the monkey has tapped each control in this run. Controls whose paths differ only in digits, such as the
// rows of a list, count as one.
using MonkeyTaps = std::map<std::string, int>;

// Taps, drags, types and plays at random for that long, often without waiting for a transition to end. It prefers what
// it has tapped least, so that it gets everywhere. What it does follows from the launch seed and the frame.
// Held to a subtree, it touches only what lies under an object of that name, and waits while none is on screen.
// The draws of the monkey and the automatic players, their own so that the game's do not depend on them: they follow
// from the launch seed and the frame.
Random PlayersRandom();

const MonkeyTaps& MonkeyAround(headless::HeadlessHost& host, double seconds, const std::string& within = {});

}  // namespace zembrel::drive
