#pragma once

#include "realtime/store/tree.h"

namespace zembrel::realtime {

// Whatever the tree still lacks of the demonstration data: players and clans with their rows on every board, a third
// of them in this machine's region, and their scores for this week and month and for the ones before.
Update MissingDemoData(const Tree& tree, int64_t now);

}  // namespace zembrel::realtime
