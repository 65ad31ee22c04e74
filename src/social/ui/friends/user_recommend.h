#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/async/task.h"

namespace zembrel::social {

struct UserRecommendData {
  bool operator==(const UserRecommendData& other) const { return userId == other.userId; }

  std::string userId;
  int mutualFriendsCount = 0;
  // Unix milliseconds; 0 if unknown.
  std::int64_t latestLogin = 0;
};

// Whom to suggest as friends: the friends of friends, then their friends and the player's clan mates. The candidates
// are kept in two stored settings, and those on offer in userRecommend/<player>/friendsRecommend. A failed read raises;
// writes are not awaited.
namespace UserRecommend {

// Finds the candidates again, unless that has been done on this UTC day.
Task<> RefreshUserRecommendList();
// The stored candidates: most mutual friends first, then the most recently seen.
std::vector<UserRecommendData> GetRecommendList();
// Tidies the offers and, if none is left and the last ones are a day old, makes new ones.
Task<> UpdateRecommendListToBackend();

// The offers to show, with their `mutualFriendsCount`. Those of friends and dismissed players are removed instead.
Task<std::vector<UserRecommendData>> GetOffersAsync();
// The offer comes back in a later week if the request is not accepted.
void MarkRequestSent(const std::string& userId);
void Dismiss(const std::string& userId);

}  // namespace UserRecommend
}  // namespace zembrel::social
