#pragma once

#include "social/backend/db_cache.h"
#include "social/ui/leaderboards/data/leader_board_view.h"

namespace zembrel::social {

// Players p0, p1, ... whose levels go down from 200 in steps of 10. The own entry is `ownId`, whose value the board
// follows at usersLeaderboard/<ownId>/level.
struct FixedBoardSource : ILeaderBoardView {
  std::string OrderBy() const override { return "level"; }
  Task<> Preload() override { return {}; }
  Task<DataCacheList> GetLeaderboardDataAsync() override {
    if (fails) throw InvalidOperation("no board");
    DataCacheList records;
    for (int i = 0; i < count; ++i) {
      const auto record = std::make_shared<UserDataCache>();
      record->id = record->name = fmt::format("p{}", i);
      record->orderBy = 200 - 10 * i;
      records.push_back(record);
    }
    co_return records;
  }
  Task<std::optional<DbRef>> GetHighlightOrderByReference() override {
    co_return DBCache::UsersLeaderboard().Child(ownId).Child("level");
  }
  Task<std::pair<DataCachePtr, bool>> IdToLeaderboardItem(std::string, int) override { co_return {nullptr, false}; }
  Task<std::string> GetHighlightIdAsync() override { co_return ownId; }
  Task<int> GetLastIndex() override { co_return lastIndex; }

  int count = 20;
  std::string ownId = "p15";
  int lastIndex = -1;
  bool fails = false;
};

}  // namespace zembrel::social
