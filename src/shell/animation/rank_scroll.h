#pragma once

#include <functional>

#include "engine/canvas/scroll_view.h"

namespace zembrel::shell {

// Shows a row, or the floating copy, with that rank.
using RankRefresher = std::function<void(Ref<Object> row, int rank)>;

// The player's row lifts out of a column of rows, rises past each one that it has overtaken while the list scrolls
// along, and settles. Ranks count from 1, and the row of rank r is the content's child r - 1. `scrollItem` is a copy of
// the row outside the content; it is shown only meanwhile.
//
// However it ends, the player's row is then child `endRank` - 1 and every row shows its rank. The exception is a list
// that is filled anew meanwhile: that stops it, and is left as it is.
Task<> PlayScrollAnim(Ref<ScrollView> scrollRect, Ref<Object> scrollItem, int startRank, int endRank,
                      RankRefresher refreshView, CancellationToken token = {});

// The seconds that step `index` of `count` takes: the first and the last steps are slow.
float GenerateScrollAnimTime(int index, int count);

}  // namespace zembrel::shell
