#pragma once

#include "realtime/store/tree.h"

namespace zembrel::realtime {

inline constexpr std::string_view kRemoteConfigNode = "remoteConfig";

// The starting values of those limits under `env` and those remote switches that the tree lacks. The game has no
// defaults for the limits.
Update MissingSeeds(const Tree& tree);

}  // namespace zembrel::realtime
