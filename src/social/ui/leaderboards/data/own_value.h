#pragma once

#include "engine/async/observable_ops.h"
#include "social/backend/readers.h"
#include "social/ui/leaderboards/data/ranking.h"

// How every board follows the value of the player's own entry. Entries are highest first.
namespace zembrel::social {

// What places a row on a board, as its row shows it. The service orders the rows by the number itself, so one past an
// int stands at the int's bound, above or below every row that shows less or more, rather than as 0.
int PlaceOnBoard(const Value& value);

// Every value of the node after its present one, as it places the own row.
Observable<int> OnLaterValues(DbRef node);

template <class T>
bool ReachesBoard(const std::vector<T>& entries, int value) {
  return !entries.empty() && value >= entries.back().OrderBy();
}

// Leaves the entry in its place. False, and no change, for a value below the lowest entry's or an id that is not there.
template <class T>
bool SetOwnValue(std::vector<T>& entries, const std::string& ownId, int value) {
  const int index = IndexOfId(entries, ownId);
  if (index < 0 || !ReachesBoard(entries, value)) return false;
  entries[index].SetOrderBy(value);
  return true;
}

}  // namespace zembrel::social
