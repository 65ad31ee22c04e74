#pragma once

#include <optional>
#include <string>
#include <utility>

#include "engine/async/task.h"
#include "social/ui/leaderboards/data/data_cache.h"

namespace zembrel::social {

// Where one board gets its rows. A template chooses the class by name: leaderBoardView="UserLeaderboardViewer".
class ILeaderBoardView {
 public:
  virtual ~ILeaderBoardView() = default;

  // The field of a row by which the board is ranked.
  virtual std::string OrderBy() const = 0;
  virtual Task<> Preload() = 0;
  // Highest first.
  virtual Task<DataCacheList> GetLeaderboardDataAsync() = 0;
  // The node that holds the value of the player's own row, if there can be one.
  virtual Task<std::optional<DbRef>> GetHighlightOrderByReference() = 0;
  // The record with that ranking value, and whether it was found.
  virtual Task<std::pair<DataCachePtr, bool>> IdToLeaderboardItem(std::string id, int orderByValue) = 0;
  // The player's id, or the player's clan's; empty if there is none.
  virtual Task<std::string> GetHighlightIdAsync() = 0;
  // Where the own row stood at the previous visit; -1 if that is not known.
  virtual Task<int> GetLastIndex() = 0;
  // Forgets the rows that it has kept, so that the next call reads them again.
  virtual void Reset() {}
};

}  // namespace zembrel::social
