#pragma once

#include <memory>
#include <string>
#include <vector>

#include "social/backend/records.h"

// The public records of players and clans as the device remembers them (see data_cache_manager.h). They are values.
// An empty name means "not found".
namespace zembrel::social {

class IDataCache : public virtual IIdProvider, public IInfo, public IOrderBy {
 public:
  std::string Id() const override { return id; }
  FieldMap Dic() const override { return dic; }
  int OrderBy() const override { return orderBy; }
  void SetOrderBy(int value) override { orderBy = value; }
  bool IsFound() const { return !name.empty(); }

  std::string name;
  // When a lookup last served or stored it, by the device's clock.
  DateTime latestUpdateTime = DateTime::MinValue();

  // These three are not kept in the file.
  std::string id;
  FieldMap dic;     // the raw fields that a lookup was last given
  int orderBy = 0;  // its value on the board that it was read for
};

struct ClanDataCache : IDataCache {
  std::string icon;
  int nom = 0;
  std::string region;
  int score = 0;
};

struct UserDataCache : IDataCache, IUserInfo, IUserClanInfo {
  std::string Name() const override { return name; }
  int Level() const override { return level; }
  std::string Avatar() const override { return avatar; }
  std::string Frame() const override { return frame; }
  std::string ClanId() const override { return clanId; }
  std::string ClanName() const override { return clanData.name; }
  std::string ClanIcon() const override { return clanData.icon; }

  std::string frame;
  std::string avatar;
  std::string clanId;
  int level = 0;
  // Filled by every lookup; not kept in the file.
  ClanDataCache clanData;
};

// The rows of a board of either kind.
using DataCachePtr = std::shared_ptr<const IDataCache>;
using DataCacheList = std::vector<DataCachePtr>;

// A copy of the record; an empty R if it is of the other kind, or null.
template <class R>
R RecordAs(const IDataCache* record) {
  const R* own = dynamic_cast<const R*>(record);
  return own ? *own : R();
}

template <class R>
std::vector<R> RecordsAs(const DataCacheList& records) {
  std::vector<R> copies;
  for (const DataCachePtr& record : records) copies.push_back(RecordAs<R>(record.get()));
  return copies;
}

}  // namespace zembrel::social
