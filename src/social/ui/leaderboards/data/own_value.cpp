/*
 * Clamps a ranking value to the int that places its row, and applies the same clamp to the changes
 * that a followed node reports.
 */
#include "social/ui/leaderboards/data/own_value.h"

#include <limits>

namespace zembrel::social {

int PlaceOnBoard(const Value& value) {
  if (!PastAnInt(value)) return ToInt(value);
  return value.AsDouble() > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
}

Observable<int> OnLaterValues(DbRef node) {
  return Skip(Select(OnValueChangedAsObservable(std::move(node)),
                     [](const Snapshot& value) { return PlaceOnBoard(value.GetValue()); }),
              1);
}

}  // namespace zembrel::social
