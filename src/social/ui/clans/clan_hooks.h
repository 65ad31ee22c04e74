#pragma once

#include "engine/async/task.h"
#include "social/backend/records.h"
#include "social/backend/update_dictionary.h"

// Where a game adds its own entries to the commit that changes who is in a clan. A hook may read first, sends nothing
// itself, and fails the whole commit if it fails. Templates choose the implementations by class name.
namespace zembrel::social {

class IOnJoinClan {
 public:
  virtual ~IOnJoinClan() = default;
  virtual Task<> ExecuteAsync(ClanInfo clan, UpdateDictionary update) = 0;
};

class IOnLeaveClan : public IOnJoinClan {};

class IOnChangeClan {
 public:
  virtual ~IOnChangeClan() = default;
  virtual Task<> ExecuteAsync(ClanInfo fromClan, ClanInfo toClan, UpdateDictionary update) = 0;
};

class IOnKickClanMember {
 public:
  virtual ~IOnKickClanMember() = default;
  virtual Task<> ExecuteAsync(ClanMemberInfo member, ClanInfo clan, UpdateDictionary update) = 0;
};

// The filler that calls the hook, if there is one, with `known` before its own arguments. It holds all that it needs,
// so the commit may outlast the screen.
template <class Hook, class... Known>
auto FillerOf(std::shared_ptr<Hook> hook, Known... known) {
  return [=](auto... rest) { return hook ? hook->ExecuteAsync(known..., rest...) : Task<>(); };
}

}  // namespace zembrel::social
