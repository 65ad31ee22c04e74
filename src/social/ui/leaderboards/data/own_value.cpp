#include "social/ui/leaderboards/data/own_value.h"

#include <limits>

namespace zembrel::social {

int PlaceOnBoard(const Value& value) {
  if (!PastAnInt(value)) return ToInt(value);
  return value.AsDouble() > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
}

}  // namespace zembrel::social
