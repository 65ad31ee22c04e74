#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/async/observable.h"
#include "social/backend/values.h"

// What the social screens ask of the game. Templates choose the implementations by class name.
namespace zembrel::social {

class IAction {
 public:
  virtual ~IAction() = default;
  virtual Task<> ExecuteAsync() = 0;
};

class ICensorWordsDetector {
 public:
  virtual ~ICensorWordsDetector() = default;
  virtual bool IsCensored(std::string_view text) = 0;
};

class IExternalVariables {
 public:
  virtual ~IExternalVariables() = default;
  virtual const Property<int>& MaxLife() const = 0;
  virtual const Property<int>& ClanUnlockLevel() const = 0;
};

// The statistics that a profile shows, by name. The map tests false when there are none.
class IUserStatsProvider {
 public:
  virtual ~IUserStatsProvider() = default;
  virtual Task<FieldMap> GetStatsAsync() = 0;
  // Only for a player who has no statistics node yet.
  virtual Task<FieldMap> GetOtherStatsAsync(std::string userId) { return FromResult(FieldMap()); }
};

// A candidate is known by its id alone: equality and the hash ignore the counts.
struct UserRecommendData {
  bool operator==(const UserRecommendData& other) const { return userId == other.userId; }
  std::string ToString() const {
    return "userId: " + userId + ", mutualFriendsCount: " + std::to_string(mutualFriendsCount) +
           ", latestLogin: " + std::to_string(latestLogin);
  }

  std::string userId;
  int mutualFriendsCount = 0;
  // Unix milliseconds; 0 if unknown.
  std::int64_t latestLogin = 0;
};

// Chooses whom to suggest as friends. A failed read raises; writes are not awaited.
class IUserRecommend {
 public:
  virtual ~IUserRecommend() = default;
  // Finds the candidates again, unless that has been done on this UTC day.
  virtual Task<> RefreshUserRecommendList() = 0;
  // Tidies the offers in userRecommend/<player>/friendsRecommend, which the friends view shows, and makes new ones.
  virtual Task<> UpdateRecommendListToBackend() = 0;
  // The candidates as last found, best first.
  virtual std::vector<UserRecommendData> GetRecommendList() const = 0;
};

class IHandleCard {
 public:
  virtual ~IHandleCard() = default;
  // How many of that card the player holds.
  virtual Task<int> SearchCard(int setId, int cardId, std::string userId) = 0;
  virtual void AddCard(int setId, int cardId, int count) = 0;
  virtual void DeleteCard(int setId, int cardId, int count) = 0;
};

class IReceiveCard {
 public:
  virtual ~IReceiveCard() = default;
  virtual void ReceiveCard(const std::string& cardKey, const std::string& receiverId) = 0;
};

}  // namespace zembrel::social

// 0 for a candidate without an id.
template <>
struct std::hash<zembrel::social::UserRecommendData> {
  size_t operator()(const zembrel::social::UserRecommendData& candidate) const noexcept {
    return candidate.userId.empty() ? 0 : std::hash<std::string>()(candidate.userId);
  }
};
