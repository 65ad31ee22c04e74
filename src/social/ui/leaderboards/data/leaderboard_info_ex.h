#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/async/task.h"
#include "social/ui/leaderboards/data/data_cache.h"

// The entries of the entry-based boards. They are values.
namespace zembrel::social {

// An entry is made from a board row, with its id and its ranking value, and is then built: what it shows is filled in
// from the record cache. A record without a name builds nothing.
class LeaderboardInfoEx : public virtual IIdProvider, public IInfo, public IOrderBy {
 public:
  std::string Id() const override { return id; }
  FieldMap Dic() const override { return dic; }
  int OrderBy() const override { return orderBy; }
  void SetOrderBy(int value) override { orderBy = value; }

  // Sets `isBuild`. The entry must stay where it is until the task has ended.
  virtual Task<> BuildDataAsync() = 0;
  // Takes the record's id too, and leaves `isBuild` alone.
  virtual void BuildData(const IDataCache& record) = 0;

  bool isBuild = false;
  // The node that it was made from.
  Snapshot leaderboardData;
  std::string id;
  FieldMap dic;
  Snapshot orderByDataSnapshot;
  // Where the ranking value lives, for following it; none if the row had no such child.
  std::optional<DbRef> orderByReference;
  int orderBy = 0;
};

class ClanLeaderboardInfoEx : public LeaderboardInfoEx, public IClanInfo {
 public:
  std::string Name() const override { return name; }
  std::string Icon() const override { return icon; }

  Task<> BuildDataAsync() override;
  void BuildData(const IDataCache& record) override;

  int score = 0;
  int nom = 0;
  std::string region;
  std::string name;
  std::string icon;
};

class UserLeaderboardInfoEx : public LeaderboardInfoEx, public IUserInfo, public IUserClanInfo {
 public:
  std::string Name() const override { return name; }
  int Level() const override { return level; }
  std::string Avatar() const override { return avatar; }
  std::string Frame() const override { return frame; }
  std::string ClanId() const override { return clanId; }
  std::string ClanName() const override { return clanName; }
  std::string ClanIcon() const override { return clanIcon; }

  Task<> BuildDataAsync() override;
  void BuildData(const IDataCache& record) override;

  std::string clanIcon;
  std::string clanId;
  std::string clanName;
  std::string name;
  int level = 0;
  std::string avatar;
  std::string frame;
};

// In the same order. Neither takes a score or a ranking value.
std::vector<ClanLeaderboardInfoEx> GetClanInfoEx(const std::vector<ClanLeaderboardInfo>& rows);
std::vector<ClanDataCache> GetClanDataCaches(const std::vector<ClanLeaderboardInfo>& rows);
// Writes what the record shows into its raw fields, which the row then shares.
UserLeaderboardInfo ToUserLeaderboardInfo(const UserDataCache& record);

}  // namespace zembrel::social
